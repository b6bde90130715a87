// The tests of a journal as a teacher looks through them: who took each,
// whether it adds up by the bank and its grade by the key; chosen by work,
// days, words of a name, the last attempt of each student, tests left
// half-way; sorted by any column; counted. Rows are indices into the
// entries, so that choosing and sorting a year's tests copies nothing.
#pragma once

#include "decisions.h"
#include "reader.h"
#include "regrade.h"
#include "students.h"

#include "bank/grades.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <vector>

namespace journal {

enum class Column { Started, Student, Work, Right, Wrong, Grade, Ending, Computer };

struct Filter
{
    int work = 0; // 0: every work
    QDate from, to; // the day the test started, on its computer's clock; invalid: open
    // Words, each to be found in the student's name as typed or in the
    // roster, the group, the login or the computer: any case, ё as е.
    QString text;
    bool lastAttemptOnly = false; // of each student at each work, among the others chosen
    bool unfinishedOnly = false; // left from the test window or cut short
};

// What the results are read against: the roster with the teachers'
// additions and assignments, and their decisions.
struct Context
{
    std::shared_ptr<const Directory> directory; // none: no roster
    Decisions decisions;
};

// A journal folder's context as a reader opens it: the roster (the
// configuration's, or one the teacher chose; none when empty) and the
// decisions kept in the folder. What could not be read is said, never in
// the way: without a roster names are read as typed.
struct ContextReading
{
    Context context;
    QString rosterPath;
    RosterReading roster; // roster.error: why it was not read
    DecisionsReading decisions; // decisions.problem: why they were not taken
};
ContextReading readContext(const QString &folder, const QString &rosterPath);

class Results
{
public:
    Results() = default;
    explicit Results(Entries entries, Context context = {});

    const Entries &entries() const { return m_entries; }
    // The test read in place; record() makes it whole.
    RecordRef at(int row) const { return m_entries.at(static_cast<std::size_t>(row)); }
    Record record(int row) const { return at(row).record(); }
    int size() const { return static_cast<int>(m_entries.size()); }
    // When it started: milliseconds since 1970, UTC.
    qint64 startedMs(int row) const { return m_started[static_cast<std::size_t>(row)]; }

    // The rows the filter keeps, in the order the tests started.
    std::vector<int> select(const Filter &filter) const;
    // Stable: rows equal in the column keep their order.
    void sort(std::vector<int> &rows, Column column, Qt::SortOrder order) const;

    // Who took it: one number per student, the same for every attempt of theirs.
    int studentOf(int row) const { return whoOf(row).student; }
    int studentCount() const { return static_cast<int>(m_studentNames.size()); }
    // The roster's full name, or the name as first typed.
    QString studentName(int student) const
    {
        return m_studentNames[static_cast<std::size_t>(student)];
    }
    const Identity &identity(int row) const
    {
        return m_identities[static_cast<std::size_t>(whoOf(row).identity)];
    }
    // The roster's entry the student is, or -1.
    int rosterEntryOf(int row) const { return identity(row).entry; }
    const Directory &directory() const { return *m_context.directory; }
    const Decisions &decisions() const { return m_context.decisions; }

    // What does not add up in the record by the bank; empty when it does.
    const QStringList &problemsOf(int row) const;
    bool isAccepted(int row) const { return m_accepted[static_cast<std::size_t>(row)]; }
    // Whether it counts in totals, figures and sheets: it adds up, or a
    // teacher accepted it.
    bool counts(int row) const { return problemsOf(row).isEmpty() || isAccepted(row); }
    // Its results by the bank's key, less what the teachers cancelled.
    Grading grading(int row) const;
    // The grade's rank of those (-1: none).
    int gradeOf(int row) const { return m_graded[static_cast<std::size_t>(row)].grade; }
    // Its questions as grading takes them.
    MarkedQuestions marksOf(int row) const;
    // Whether those differ from what the record says.
    bool isRegraded(int row) const;

private:
    // The texts that tell who took a test, shared by all of that student's
    // tests, and where: by all the tests of a login at a computer.
    struct Who
    {
        int identity = 0;
        int student = 0;
        QString search; // folded: student, group, roster's name and group
    };
    struct Where
    {
        int computerRank = 0;
        QString search; // folded: login, computer
    };
    struct Graded
    {
        qint8 right = 0, wrong = 0, counted = 0, grade = -1;
    };
    const Who &whoOf(int row) const { return m_who[m_whoOf[static_cast<std::size_t>(row)]]; }

    Entries m_entries;
    Context m_context;
    std::vector<Who> m_who;
    std::vector<quint32> m_whoOf;
    std::vector<Where> m_where;
    std::vector<quint32> m_whereOf;
    std::vector<Identity> m_identities;
    std::vector<QString> m_studentNames;
    std::vector<int> m_nameRank; // a student's name's place in the reader's language
    std::vector<QStringList> m_problemLists;
    std::vector<quint32> m_problemOf; // into m_problemLists, or none
    std::vector<bool> m_accepted;
    std::vector<Graded> m_graded;
    std::vector<qint64> m_started; // milliseconds since 1970, UTC
};

// The grade's place from best to worst: the words the program shows, in
// that order; names it does not know come after them.
int gradeRank(const QString &grade);
inline constexpr int GradeCount = bank::GradeCount;
// The grade's word at its place; empty outside 0..GradeCount-1.
QString gradeWord(int rank);

struct Totals
{
    int tests = 0; // the rows
    int notCounted = 0; // of them, those that do not add up and are not accepted
    // Of the others:
    int unfinished = 0; // ended before the grade
    int grades[GradeCount] = {}; // Отлично first

    int counted() const { return tests - notCounted; }
};
Totals totalsOf(const Results &results, const std::vector<int> &rows);

// The names of the tests that no roster entry is, each spelling once
// (as TypedName::key folds it): for a teacher to say who they are.
struct UnknownName
{
    QString key; // TypedName::key
    QString typed; // as first typed
    Match match = Match::Unmatched; // Unmatched or Ambiguous
    int tests = 0;
    std::vector<int> candidates; // entries it agrees with or is near
};
// Most tests first; none without a roster.
std::vector<UnknownName> unknownNames(const Results &results);

// What cancelling a question (or, with none, restoring it) would change:
// the graded tests that count whose grade would differ, before and after.
struct GradeChange
{
    int row = 0;
    int before = -1; // gradeRank
    int after = -1;
};
std::vector<GradeChange> cancellationChanges(const Results &results, int place,
                                             std::optional<Cancel> how);

} // namespace journal
