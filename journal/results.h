// The tests of a journal as a teacher looks through them: chosen by work,
// days, a piece of a name, the last attempt of each student, tests left
// half-way; sorted by any column; counted. Rows are indices into the
// entries, so that choosing and sorting a year's tests copies nothing.
#pragma once

#include "reader.h"

#include <QDate>
#include <QHash>

#include <vector>

namespace journal {

enum class Column { Started, Student, Work, Right, Wrong, Grade, Ending, Computer };

struct Filter
{
    int work = 0; // 0: every work
    QDate from, to; // the day the test started, on its computer's clock; invalid: open
    QString text; // a piece of the student's name or group, the login or the computer, any case
    bool lastAttemptOnly = false; // of each student at each work, among the others chosen
    bool unfinishedOnly = false; // left from the test window or cut short
};

class Results
{
public:
    Results() = default;
    explicit Results(std::vector<Entry> entries);

    const std::vector<Entry> &entries() const { return m_entries; }
    const Record &record(int row) const { return m_entries[static_cast<std::size_t>(row)].record; }
    int size() const { return static_cast<int>(m_entries.size()); }

    // The rows the filter keeps, in the order the tests started.
    std::vector<int> select(const Filter &filter) const;
    // Stable: rows equal in the column keep their order.
    void sort(std::vector<int> &rows, Column column, Qt::SortOrder order) const;

    // One student: the name as typed, less case and runs of blanks.
    int studentOf(int row) const { return m_student[static_cast<std::size_t>(row)]; }

private:
    std::vector<Entry> m_entries;
    std::vector<int> m_student;
    std::vector<int> m_nameRank; // the names' order in the reader's language
    std::vector<QString> m_searchText; // folded: student, login, computer
    std::vector<qint64> m_started; // milliseconds since 1970, UTC
};

// The grade's place from best to worst: the words the program shows, in
// that order; names it does not know come after them.
int gradeRank(const QString &grade);
inline constexpr int GradeCount = 4;
extern const char16_t *const GradeWords[GradeCount];

struct Totals
{
    int tests = 0;
    int unfinished = 0; // ended before the grade
    int grades[GradeCount] = {}; // Отлично first
};
Totals totalsOf(const Results &results, const std::vector<int> &rows);

} // namespace journal
