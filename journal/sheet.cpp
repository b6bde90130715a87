/*
 * Builds a group's grade table from the results in passes that depend on their order. Rows come
 * first from the roster, then from typed names met while the attempts are gathered; only when rows
 * and columns are both settled are the cells allocated. The attempts are then placed in cells,
 * where takes() decides which grade is shown, and a last pass marks passes and adds up the totals.
 * The small functions beside it turn rules into words and back, and ranks into numbers.
 */
#include "sheet.h"

#include "names.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace journal {

namespace {

struct RuleName
{
    SheetRule rule;
    const char *name;
};
constexpr RuleName RuleNames[] = {
    {SheetRule::Best, "best"},
    {SheetRule::Last, "last"},
    {SheetRule::First, "first"},
};

// Whether attempt a (its grade's rank, its start) is the one the rule takes over b.
bool takes(SheetRule rule, int rankA, qint64 startA, int rankB, qint64 startB)
{
    switch (rule) {
    case SheetRule::Best:
        // A lower rank is a better grade; among equal ranks the earlier attempt wins.
        return rankA < rankB || (rankA == rankB && startA < startB);
    case SheetRule::Last:
        return startA > startB;
    case SheetRule::First:
        return startA < startB;
    }
    return false;
}

} // namespace

QString sheetRuleName(SheetRule rule)
{
    for (const RuleName &row : RuleNames) {
        if (row.rule == rule) {
            return QLatin1String(row.name);
        }
    }
    return {};
}

std::optional<SheetRule> sheetRuleFromName(const QString &name)
{
    for (const RuleName &row : RuleNames) {
        if (name == QLatin1String(row.name)) {
            return row.rule;
        }
    }
    return std::nullopt;
}

int gradeNumber(int rank)
{
    // Rank 0 gives 5 and rank 3 gives 2; a rank outside the range, such as -1 for no grade, gives
    // 0.
    return rank >= 0 && rank < GradeCount ? 5 - rank : 0;
}

Sheet groupSheet(const Results &results, const SheetOptions &options)
{
    Sheet sheet;
    sheet.options = options;
    const Roster &roster = results.directory().roster();
    const QString group = groupKey(options.group);

    // The rows: the group's entries in the roster's order, then the typed
    // names of the group that match none.
    QHash<int, int> rowOfStudent; // results' student → row
    for (std::size_t e = 0; e < roster.entries.size(); ++e) {
        if (groupKey(roster.entries[e].group) == group) {
            SheetRow row;
            row.rosterEntry = static_cast<int>(e);
            row.name = roster.entries[e].fullName();
            sheet.rows.push_back(std::move(row));
        }
    }
    // Made while the rows are all roster rows, before unlisted ones with no entry are added.
    QHash<int, int> rowOfEntry;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
        rowOfEntry.insert(sheet.rows[i].rosterEntry, static_cast<int>(i));
    }

    struct Attempt
    {
        // An index and not a pointer, since rows may still be added and move the others.
        int row;
        int work;
        // The index in the results, not in the roster.
        int entry;
    };
    std::vector<Attempt> attempts;
    for (int r = 0; r < results.size(); ++r) {
        if (!results.counts(r)) {
            continue;
        }
        const RecordRef record = results.at(r);
        if (options.from.isValid() || options.to.isValid()) {
            const QDate day = record.startedDay();
            // Both end days are included, and an invalid bound leaves its side open.
            if ((options.from.isValid() && day < options.from)
                || (options.to.isValid() && day > options.to)) {
                continue;
            }
        }
        const Identity &id = results.identity(r);
        int row = -1;
        if (id.entry >= 0) {
            // A student of another group has no row here, so the attempt is dropped below.
            row = rowOfEntry.value(id.entry, -1);
        } else if (id.typedKey.endsWith(u'|' + group)) {
            const int student = results.studentOf(r);
            auto it = rowOfStudent.find(student);
            if (it == rowOfStudent.end()) {
                // The row appears with the student's first counted attempt within the dates, and
                // later ones find it through rowOfStudent.
                SheetRow unlisted;
                unlisted.name = results.studentName(student);
                unlisted.unlisted = true;
                it = rowOfStudent.insert(student, static_cast<int>(sheet.rows.size()));
                sheet.rows.push_back(std::move(unlisted));
            }
            row = *it;
        }
        if (row >= 0) {
            attempts.push_back({row, record.work(), r});
        }
    }

    if (options.works.empty()) {
        std::vector<int> works;
        for (const Attempt &a : attempts) {
            works.push_back(a.work);
        }
        std::sort(works.begin(), works.end());
        works.erase(std::unique(works.begin(), works.end()), works.end());
        sheet.works = works;
    } else {
        sheet.works = options.works;
    }
    std::map<int, std::size_t> columnOf;
    for (std::size_t c = 0; c < sheet.works.size(); ++c) {
        // emplace keeps the first column if a work is listed twice.
        columnOf.emplace(sheet.works[c], c);
    }
    // Only now are the rows and columns final, so each row gets exactly one cell per column.
    for (SheetRow &row : sheet.rows) {
        row.cells.resize(sheet.works.size());
    }

    for (const Attempt &a : attempts) {
        const auto column = columnOf.find(a.work);
        if (column == columnOf.end()) {
            continue;
        }
        SheetCell &cell = sheet.rows[std::size_t(a.row)].cells[column->second];
        // Counted before the grade is looked at, so that unfinished attempts show in the number.
        ++cell.attempts;
        cell.tried.push_back(a.entry);
        const int rank = results.gradeOf(a.entry);
        if (rank < 0) {
            continue; // left half-way: an attempt, no grade
        }
        const qint64 start = results.startedMs(a.entry);
        const qint64 shown = cell.entry >= 0 ? results.startedMs(cell.entry) : 0;
        // The first graded attempt is always taken, later ones only if the rule prefers them.
        // Under Best, ranks 2, 0, 0 started at 100, 200, 300 leave the one from 200: 0 beats 2,
        // and the last is equal but later.
        if (cell.entry < 0 || takes(options.rule, rank, start, cell.grade, shown)) {
            cell.grade = rank;
            cell.entry = a.entry;
            cell.day = results.at(a.entry).startedDay();
        }
    }

    sheet.totals.resize(sheet.works.size());
    for (SheetRow &row : sheet.rows) {
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            SheetCell &cell = row.cells[c];
            SheetColumnTotals &total = sheet.totals[c];
            // With passFrom 2, ranks 0 to 2 pass and 3 does not. hasGrade() is needed because -1
            // would also compare as low enough.
            cell.passed = cell.hasGrade() && cell.grade <= options.passFrom;
            if (cell.attempts > 0) {
                ++row.attempted;
                ++total.attempted;
            }
            if (cell.passed) {
                ++row.passed;
                ++total.passed;
            }
            if (cell.hasGrade()) {
                ++total.grades[cell.grade];
            }
        }
    }
    // Unlisted rows are included in the number.
    sheet.students = static_cast<int>(sheet.rows.size());
    return sheet;
}

} // namespace journal
