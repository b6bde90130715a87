#include "results.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace journal {

QString gradeWord(int rank)
{
    if (rank < 0 || rank >= GradeCount) {
        return {};
    }
    const std::u16string_view word = bank::GradeWords[static_cast<std::size_t>(rank)];
    return QString::fromUtf16(word.data(), static_cast<int>(word.size()));
}

int gradeRank(const QString &grade)
{
    for (int i = 0; i < GradeCount; ++i) {
        if (grade == gradeWord(i)) {
            return i;
        }
    }
    return grade.isEmpty() ? GradeCount + 1 : GradeCount;
}

namespace {

QString folded(const QString &text)
{
    return foldText(text.simplified());
}

} // namespace

Results::Results(std::vector<Entry> entries, Context context)
    : m_entries(std::move(entries)), m_context(std::move(context))
{
    if (!m_context.directory) {
        m_context.directory = std::make_shared<const Directory>();
    }
    const Directory &directory = *m_context.directory;
    const Cancellations cancelled = m_context.decisions.cancellations();
    const std::size_t n = m_entries.size();
    m_student.resize(n);
    m_identity.resize(n);
    m_problems.resize(n);
    m_accepted.resize(n);
    m_grading.resize(n);
    m_nameRank.resize(n);
    m_searchText.resize(n);
    m_started.resize(n);

    // A student: a roster's entry, or else one spelling of a name and group.
    const int rostered = static_cast<int>(directory.roster().entries.size());
    std::vector<int> studentOfEntry(std::size_t(rostered), -1);
    QHash<QString, int> studentOfTyped;
    for (std::size_t i = 0; i < n; ++i) {
        const Record &r = m_entries[i].record;
        Identity &id = m_identity[i] = directory.identify(r);
        int student = -1;
        if (id.entry >= 0 && id.entry < rostered) {
            int &known = studentOfEntry[std::size_t(id.entry)];
            if (known < 0) {
                known = static_cast<int>(m_studentNames.size());
                m_studentNames.push_back(
                    directory.roster().entries[std::size_t(id.entry)].fullName());
            }
            student = known;
        } else {
            auto it = studentOfTyped.find(id.typedKey);
            if (it == studentOfTyped.end()) {
                it = studentOfTyped.insert(id.typedKey, static_cast<int>(m_studentNames.size()));
                m_studentNames.push_back(r.student.simplified());
            }
            student = *it;
        }
        m_student[i] = student;

        m_problems[i] = checkRecord(r) + m_entries[i].doubts;
        m_accepted[i] = !m_problems[i].isEmpty() && m_context.decisions.accepted.contains(r.id);
        m_grading[i] = gradeRecord(r, cancelled);

        QString search = folded(r.student) + u'\n' + folded(r.group) + u'\n' + groupKey(r.group)
            + u'\n' + folded(r.account) + u'\n' + folded(r.computer);
        if (id.entry >= 0) {
            const RosterEntry &e = directory.roster().entries[std::size_t(id.entry)];
            search += u'\n' + folded(e.fullName()) + u'\n' + folded(e.group) + u'\n'
                + groupKey(e.group);
        }
        m_searchText[i] = search;
        m_started[i] = r.started.toMSecsSinceEpoch();
    }

    // Ordered once per name, not once per comparison; as Russian, whatever
    // the reader's own language.
    const std::vector<QString> &names = m_studentNames;
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(names[std::size_t(a)], names[std::size_t(b)]) < 0;
    });
    std::vector<int> rank(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        rank[std::size_t(order[i])] = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < n; ++i) {
        m_nameRank[i] = rank[std::size_t(m_student[i])];
    }
}

ContextReading readContext(const QString &folder, const QString &rosterPath)
{
    ContextReading reading;
    reading.rosterPath = rosterPath;
    reading.decisions = readDecisions(folder);
    if (!rosterPath.isEmpty()) {
        reading.roster = readRoster(rosterPath);
    }
    Roster roster = reading.roster.error.isEmpty() ? reading.roster.roster : Roster();
    reading.context.decisions = reading.decisions.decisions;
    reading.context.directory
        = std::make_shared<const Directory>(std::move(roster), reading.context.decisions);
    return reading;
}

bool Results::isRegraded(int row) const
{
    const Record &r = record(row);
    const Grading &g = grading(row);
    return g.right != r.right || g.wrong != r.wrong || gradeWord(g.grade) != r.grade;
}

std::vector<int> Results::select(const Filter &filter) const
{
    const QStringList words = folded(filter.text).split(u' ', Qt::SkipEmptyParts);
    std::vector<int> rows;
    rows.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Record &r = m_entries[i].record;
        if (filter.work != 0 && r.work != filter.work) {
            continue;
        }
        if (filter.from.isValid() || filter.to.isValid()) {
            const QDate day = r.started.date();
            if ((filter.from.isValid() && day < filter.from)
                || (filter.to.isValid() && day > filter.to)) {
                continue;
            }
        }
        if (!std::all_of(words.begin(), words.end(),
                         [&](const QString &word) { return m_searchText[i].contains(word); })) {
            continue;
        }
        rows.push_back(static_cast<int>(i));
    }
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return m_started[std::size_t(a)] < m_started[std::size_t(b)];
    });

    if (filter.lastAttemptOnly) {
        // The latest start of each student at each work wins.
        QHash<qint64, int> last;
        last.reserve(static_cast<decltype(last.size())>(rows.size()));
        for (const int row : rows) {
            const qint64 key = qint64(m_student[std::size_t(row)]) * 1024 + record(row).work;
            last.insert(key, row);
        }
        std::vector<int> kept;
        kept.reserve(static_cast<std::size_t>(last.size()));
        for (const int row : rows) {
            const qint64 key = qint64(m_student[std::size_t(row)]) * 1024 + record(row).work;
            if (last.value(key) == row) {
                kept.push_back(row);
            }
        }
        rows = std::move(kept);
    }
    if (filter.unfinishedOnly) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [this](int row) { return record(row).endedBy == Ending::Grade; }),
                   rows.end());
    }
    return rows;
}

void Results::sort(std::vector<int> &rows, Column column, Qt::SortOrder order) const
{
    const auto key = [&](int row) -> qint64 {
        const Record &r = record(row);
        switch (column) {
        case Column::Started:
            return m_started[std::size_t(row)];
        case Column::Student:
            return m_nameRank[std::size_t(row)];
        case Column::Work:
            return r.work;
        case Column::Right:
            return grading(row).right;
        case Column::Wrong:
            return grading(row).wrong;
        case Column::Grade:
            // Those that do not count after every grade.
            return counts(row) ? (grading(row).grade >= 0 ? grading(row).grade : GradeCount + 1)
                               : GradeCount + 2;
        case Column::Ending:
            return static_cast<qint64>(r.endedBy);
        case Column::Computer:
            return 0;
        }
        return 0;
    };
    if (column == Column::Computer) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int c = record(a).computer.compare(record(b).computer, Qt::CaseInsensitive);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        return;
    }
    std::vector<std::pair<qint64, int>> keyed;
    keyed.reserve(rows.size());
    for (const int row : rows) {
        keyed.emplace_back(key(row), row);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [order](const auto &a, const auto &b) {
        return order == Qt::AscendingOrder ? a.first < b.first : a.first > b.first;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = keyed[i].second;
    }
}

Totals totalsOf(const Results &results, const std::vector<int> &rows)
{
    Totals totals;
    totals.tests = static_cast<int>(rows.size());
    for (const int row : rows) {
        if (!results.counts(row)) {
            ++totals.notCounted;
            continue;
        }
        if (results.record(row).endedBy != Ending::Grade) {
            ++totals.unfinished;
            continue;
        }
        const int rank = results.grading(row).grade;
        if (rank >= 0 && rank < GradeCount) {
            ++totals.grades[rank];
        }
    }
    return totals;
}

std::vector<UnknownName> unknownNames(const Results &results)
{
    std::vector<UnknownName> names;
    if (!results.directory().hasRoster()) {
        return names;
    }
    QHash<QString, std::size_t> byKey;
    for (int row = 0; row < results.size(); ++row) {
        const Identity &id = results.identity(row);
        if (id.match != Match::Unmatched && id.match != Match::Ambiguous) {
            continue;
        }
        auto it = byKey.constFind(id.typedKey);
        if (it == byKey.constEnd()) {
            it = byKey.insert(id.typedKey, names.size());
            names.push_back({id.typedKey, results.record(row).student.simplified(), id.match, 0,
                             id.candidates});
        }
        UnknownName &name = names[*it];
        ++name.tests;
        for (const int c : id.candidates) {
            if (std::find(name.candidates.begin(), name.candidates.end(), c)
                == name.candidates.end()) {
                name.candidates.push_back(c);
            }
        }
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const UnknownName &a, const UnknownName &b) { return a.tests > b.tests; });
    return names;
}

std::vector<GradeChange> cancellationChanges(const Results &results, int place,
                                             std::optional<Cancel> how)
{
    Cancellations cancelled = results.decisions().cancellations();
    if (how) {
        cancelled.insert(place, *how);
    } else {
        cancelled.remove(place);
    }
    std::vector<GradeChange> changes;
    for (int row = 0; row < results.size(); ++row) {
        const Record &r = results.record(row);
        if (r.endedBy != Ending::Grade || !results.counts(row)) {
            continue;
        }
        const bool asked
            = std::any_of(r.questions.begin(), r.questions.end(),
                          [&](const Question &q) { return placeOf(q.work, q.number) == place; });
        if (!asked) {
            continue;
        }
        const int after = gradeRecord(r, cancelled).grade;
        if (after != results.grading(row).grade) {
            changes.push_back({row, results.grading(row).grade, after});
        }
    }
    return changes;
}

} // namespace journal
