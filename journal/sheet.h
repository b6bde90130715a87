// A group's sheet for the dean's office: a row for each student of the
// group in the roster (those who took nothing too), a column for each
// work, in each cell the grade the teacher's rule takes from the student's
// attempts at the work, how many there were and the day of the one shown.
#pragma once

#include "results.h"
#include "roster.h"

#include <QDate>
#include <QString>

#include <vector>

namespace journal {

// Which attempt's grade a cell shows.
enum class SheetRule {
    Best, // the best grade of any attempt
    Last, // the latest attempt that reached a grade
    First, // the earliest attempt that reached a grade
};
QString sheetRuleName(SheetRule rule); // best, last, first: the command line's words
std::optional<SheetRule> sheetRuleFromName(const QString &name);

struct SheetCell
{
    int attempts = 0; // every attempt at the work, those left half-way too
    int grade = -1; // gradeRank of the grade shown (0 Отлично .. 3); -1: none reached
    int entry = -1; // the entry of the attempt shown, or -1
    QDate day; // when that attempt started
    bool passed = false; // grade at the pass mark or better
    std::vector<int> tried; // the entries of every attempt, as the results hold them

    bool hasGrade() const { return grade >= 0; }
};

struct SheetRow
{
    int rosterEntry = -1; // into the roster; -1 for a student the roster lacks
    QString name; // the roster's full name, or the name as typed
    // A typed name of the group that no roster entry agrees with: shown
    // after the roster's students, for the teacher to assign.
    bool unlisted = false;
    std::vector<SheetCell> cells; // one per column
    int passed = 0; // works passed
    int attempted = 0; // works with any attempt
};

struct SheetColumnTotals
{
    int passed = 0; // students who passed the work
    int attempted = 0; // students with any attempt at it
    int grades[GradeCount] = {}; // the cells' grades, Отлично first
};

struct SheetOptions
{
    QString group; // as the roster writes it
    SheetRule rule = SheetRule::Best;
    int passFrom = 2; // the worst grade that passes: 2 Удовлетворительно
    QDate from, to; // the days counted; invalid: open
    // The works to show, in this order; empty: every work any student of the
    // group attempted, in the bank's order.
    std::vector<int> works;
};

struct Sheet
{
    SheetOptions options;
    std::vector<int> works; // the columns: works' numbers
    std::vector<SheetRow>
        rows; // the roster's students of the group, in its order, then the unlisted
    std::vector<SheetColumnTotals> totals; // one per column
    int students = 0;
};

// The sheet of a group: its students from the results' roster (with the
// teachers' additions), their attempts from the results (only what counts:
// records that add up or that the teacher accepted), each cell by the rule.
Sheet groupSheet(const Results &results, const SheetOptions &options);

// The grade as a number, 5 Отлично to 2 Неудовлетворительно; 0 for none.
int gradeNumber(int rank);

} // namespace journal
