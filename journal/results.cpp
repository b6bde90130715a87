#include "results.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace journal {

const char16_t *const GradeWords[GradeCount]
    = {u"Отлично", u"Хорошо", u"Удовлетворительно", u"Неудовлетворительно"};

int gradeRank(const QString &grade)
{
    for (int i = 0; i < GradeCount; ++i) {
        if (grade == QStringView(GradeWords[i])) {
            return i;
        }
    }
    return grade.isEmpty() ? GradeCount + 1 : GradeCount;
}

namespace {

QString folded(const QString &text)
{
    return text.simplified().toCaseFolded();
}

} // namespace

Results::Results(std::vector<Entry> entries) : m_entries(std::move(entries))
{
    const std::size_t n = m_entries.size();
    m_student.resize(n);
    m_nameRank.resize(n);
    m_searchText.resize(n);
    m_started.resize(n);

    QHash<QString, int> students;
    std::vector<QString> names; // one spelling of each, to order them
    for (std::size_t i = 0; i < n; ++i) {
        const Record &r = m_entries[i].record;
        const QString key = folded(r.student);
        auto it = students.find(key);
        if (it == students.end()) {
            it = students.insert(key, static_cast<int>(names.size()));
            names.push_back(r.student.simplified());
        }
        m_student[i] = *it;
        m_searchText[i] = key + u'\n' + folded(r.account) + u'\n' + folded(r.computer);
        m_started[i] = r.started.toMSecsSinceEpoch();
    }

    // Ordered once per name, not once per comparison; as Russian, whatever
    // the reader's own language.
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

std::vector<int> Results::select(const Filter &filter) const
{
    const QString text = folded(filter.text);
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
        if (!text.isEmpty() && !m_searchText[i].contains(text)) {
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
            return r.right;
        case Column::Wrong:
            return r.wrong;
        case Column::Grade:
            return gradeRank(r.grade);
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
        const Record &r = results.record(row);
        if (r.endedBy != Ending::Grade) {
            ++totals.unfinished;
            continue;
        }
        const int rank = gradeRank(r.grade);
        if (rank < GradeCount) {
            ++totals.grades[rank];
        }
    }
    return totals;
}

} // namespace journal
