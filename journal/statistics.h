// What the answers say about each question: how often it was asked, the
// share answered right (facility), whether the students who do well on the
// test get it right (discrimination), what was chosen, the time-outs and
// the time taken. Counted over graded tests only (a test left half-way has
// no total to compare a question with) that count (they add up by the bank,
// or a teacher accepted them), each mark by the bank's key.
#pragma once

#include "results.h"

#include <QHash>

#include <optional>
#include <vector>

namespace journal {

struct ItemStatistics
{
    int work = 0;
    int number = 0;
    // The revision asked: a bank file's question rewritten has figures of
    // its own. 1 for the compiled bank's and a file's first.
    int revision = 1;
    int asked = 0;
    int right = 0;
    int timeouts = 0;
    // The corrected item-total correlation: Pearson's r between the
    // question's mark (0 or 1) and the right answers to the other five of
    // its test. None when either does not vary.
    std::optional<double> discrimination;
    // To an answer given; time-outs are counted apart. None without answers.
    std::optional<double> medianSeconds;
    QHash<QString, int> chosen; // answer text: times chosen

    double facility() const { return asked > 0 ? double(right) / asked : 0; }
};

// For each question the rows' graded tests asked, by work, number and revision.
std::vector<ItemStatistics> itemStatistics(const Results &results, const std::vector<int> &rows);

} // namespace journal
