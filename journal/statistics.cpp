/*
 * Turns rows of tests into figures for each question in two steps. The first piles up counts,
 * sums, times and answers in one Item per work, number and revision; the second finishes each Item
 * with its correlation, median and answer texts. The result is sorted by that key, as the map is.
 */
#include "statistics.h"

#include <QMap>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace journal {

namespace {

// Sums for Pearson's r, kept as integers: marks and counts are whole.
struct Sums
{
    qint64 n = 0, x = 0, y = 0, xy = 0, xx = 0, yy = 0;

    void add(int mark, int rest)
    {
        ++n;
        x += mark;
        y += rest;
        xy += qint64(mark) * rest;
        xx += qint64(mark) * mark;
        yy += qint64(rest) * rest;
    }
    std::optional<double> r() const
    {
        // Both are n squared times a variance, so the factor cancels in the quotient below. Marks
        // 1 and 0 with rests 5 and 2 give sx = 2*1 - 1 = 1, sy = 2*29 - 49 = 9 and 2*5 - 7 = 3
        // over the root of 9: r is 1.
        const double sx = double(n * xx - x * x);
        const double sy = double(n * yy - y * y);
        if (sx <= 0 || sy <= 0) {
            return std::nullopt;
        }
        return double(n * xy - x * y) / std::sqrt(sx * sy);
    }
};

struct Item
{
    ItemStatistics figures;
    Sums sums;
    std::vector<double> seconds;
    // Answers as their records hold them: one text is one object in a block.
    QHash<const QString *, int> chosen;
};

// Needs at least one value and leaves the vector reordered.
double median(std::vector<double> &values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) {
        return upper;
    }
    // After nth_element nothing before the middle exceeds it, so the largest there is the lower of
    // the two: 4, 1, 3, 2 gives upper 3, lower 2 and the median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle));
    return (lower + upper) / 2;
}

} // namespace

std::vector<ItemStatistics> itemStatistics(const Results &results, const std::vector<int> &rows)
{
    QMap<std::tuple<int, int, int>, Item> items;
    for (const int row : rows) {
        const RecordRef r = results.at(row);
        if (r.endedBy() != Ending::Grade || !results.counts(row)) {
            continue;
        }
        // Marked by the bank's key: the figures are the questions', whatever
        // a record says or a teacher cancelled.
        QVarLengthArray<QuestionRef, 8> questions;
        QVarLengthArray<int, 8> marks;
        int total = 0;
        const int count = r.questionCount();
        for (int i = 0; i < count; ++i) {
            questions.push_back(r.question(i));
            const QuestionRef &q = questions.back();
            // Without a key mark the record's own verdict stands in.
            marks.push_back(q.keyMark >= 0 ? q.keyMark : (q.right ? 1 : 0));
            total += marks.back();
        }
        // A second pass, because the total must be complete before a question's own mark is taken
        // out of it.
        for (int i = 0; i < count; ++i) {
            const QuestionRef &q = questions[i];
            const int revision = std::max(q.revision, 1);
            Item &item = items[{q.work, q.number, revision}];
            ItemStatistics &f = item.figures;
            f.work = q.work;
            f.number = q.number;
            f.revision = revision;
            ++f.asked;
            const int mark = marks[i];
            f.right += mark;
            item.sums.add(mark, total - mark);
            if (q.timedOut) {
                ++f.timeouts;
            } else {
                // Keyed by pointer, so equal texts from different blocks stay apart here; they are
                // added together by text at the end.
                ++item.chosen[q.answer];
                item.seconds.push_back(q.seconds);
            }
        }
    }
    std::vector<ItemStatistics> all;
    all.reserve(static_cast<std::size_t>(items.size()));
    for (Item &item : items) {
        for (auto it = item.chosen.cbegin(); it != item.chosen.cend(); ++it) {
            item.figures.chosen[*it.key()] += it.value();
        }
        item.figures.discrimination = item.sums.r();
        if (!item.seconds.empty()) {
            item.figures.medianSeconds = median(item.seconds);
        }
        all.push_back(std::move(item.figures));
    }
    return all;
}

} // namespace journal
