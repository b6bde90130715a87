/*
 * Feeds two table views: one row per test, and one row per question with its figures. The results
 * model holds no copies of records; it keeps a list of entry numbers into a shared Results object,
 * which does the filtering and sorting, and looks each cell up when a view asks. New results or a
 * new filter rebuild that list inside a model reset, while a sort reorders it in place and carries
 * the selection along. The questions model owns its items outright, keeps them in the order given
 * and offers raw values under SortRole, so that ordering need not rely on the displayed text.
 */
#include "models.h"

#include <QBrush>
#include <QColor>
#include <QFont>

using journal::Column;
using journal::Record;

// --- Results ----------------------------------------------------------------

const QString ResultsModel::ArrivedMark = QStringLiteral("● ");
const QString ResultsModel::ArrivedText = QStringLiteral("новый: пришел, пока окно открыто");

ResultsModel::ResultsModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// The row list holds entry numbers that mean something only within one Results object, so
// replacing the object has to be followed by refill(). A null pointer is accepted and leaves the
// table empty.
void ResultsModel::setResults(std::shared_ptr<const journal::Results> results,
                              std::vector<bool> arrived)
{
    m_results = std::move(results);
    m_arrived = std::move(arrived);
    refill();
}

void ResultsModel::setFilter(const journal::Filter &filter)
{
    m_filter = filter;
    refill();
}

// Selects and then sorts by the remembered column and order, so the teacher's sorting outlasts a
// new filter or a reload. The reset invalidates persistent indexes, so selections do not survive
// it, unlike in sort().
void ResultsModel::refill()
{
    beginResetModel();
    m_rows.clear();
    if (m_results) {
        m_rows = m_results->select(m_filter);
        m_results->sort(m_rows, Columns[m_sortColumn], m_sortOrder);
    }
    endResetModel();
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent gets 0; a view could otherwise take the
    // table for a tree.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(std::size(Columns));
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_results) {
        return {};
    }
    const int entry = entryAt(index.row());
    const journal::RecordRef r = m_results->at(entry);
    const journal::Grading graded = m_results->grading(entry);
    const bool counts = m_results->counts(entry);
    const bool arrived = isArrived(entry);
    const Column column = Columns[index.column()];
    if (role == Qt::ToolTipRole) {
        // The cell's text whole, where the column cuts it; as typed, never HTML.
        QString tip = data(index, Qt::DisplayRole).toString();
        // A test that does not count shows why instead of the cell's text; this case comes first,
        // so the regrading note is added only to a test that counts.
        if (column == Column::Grade && !counts) {
            tip = journalview::notAddingUpText(m_results->problemsOf(entry));
        } else if (column == Column::Grade && m_results->isRegraded(entry)) {
            tip += u'\n' + journalview::regradedText(r.record());
        } else if (column == Column::Student
                   && m_results->identity(entry).match != journal::Match::NoRoster) {
            tip += u'\n' + journalview::identityText(*m_results, entry);
        } else if (column == Column::Started && arrived) {
            tip += u'\n' + ArrivedText;
        }
        return journalview::plainToolTip(tip);
    }
    // Replaces the dot shown in the cell with words, since a screen reader may say nothing useful
    // for the symbol.
    if (role == Qt::AccessibleTextRole && column == Column::Started && arrived) {
        return ArrivedText + QStringLiteral(", ") + journalview::timeText(r.started());
    }
    if (role == Qt::DisplayRole) {
        switch (column) {
        case Column::Started:
            return arrived ? ArrivedMark + journalview::timeText(r.started())
                           : journalview::timeText(r.started());
        case Column::Student:
            return r.student();
        case Column::Work:
            return journalview::workText(r.work(), r.title());
        case Column::Right:
            return graded.right;
        case Column::Wrong:
            return graded.wrong;
        case Column::Grade:
            if (!counts) {
                return QStringLiteral("не сходится");
            }
            // By the bank's key; marked where the record itself says otherwise.
            return journalview::gradeText(journal::gradeWord(graded.grade))
                + (m_results->isRegraded(entry) ? QStringLiteral(" *") : QString());
        case Column::Ending:
            return journalview::endingText(r.endedBy());
        case Column::Computer:
            return r.computer();
        }
    }
    if (role == Qt::TextAlignmentRole && (column == Column::Right || column == Column::Wrong)) {
        return int(Qt::AlignRight | Qt::AlignVCenter); // an int, as Qt 5 reads it
    }
    // Tested before the ending, so a test that is both uncounted and unfinished takes this colour.
    // Neither check looks at the column: the whole row is coloured.
    if (role == Qt::ForegroundRole && !counts) {
        // Counted nowhere until a teacher accepts it.
        return QBrush(QColor(0xa0, 0x00, 0x00));
    }
    if (role == Qt::ForegroundRole && r.endedBy() != journal::Ending::Grade) {
        // Left half-way: seen at a glance, read the same.
        return QBrush(QColor(0x8a, 0x4b, 0x00));
    }
    // A newly arrived test is bold across its row; otherwise only the grade cell is, and only when
    // the record itself carries a grade.
    if (role == Qt::FontRole && (arrived || (column == Column::Grade && !r.grade().isEmpty()))) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < columnCount()) {
        return journalview::columnTitle(Columns[section]);
    }
    // Dates latest first at the first click, as a journal is read.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole && section == 0) {
        return Qt::DescendingOrder;
    }
    // Numbers are positions in the current order, from 1, so they stay put when the tests are
    // sorted.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        return section + 1;
    }
    return {};
}

void ResultsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    // Remembered even before there are results, so that the first refill() already uses this
    // order.
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_results) {
        return;
    }
    // Has to come before persistentIndexList() is read: views answer this signal by storing their
    // selection as persistent indexes, which would otherwise be missed.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Entry numbers are taken while the rows still have their old order. With rows {4, 7, 2} and
    // row 1 selected, 7 is kept; if sorting gives {7, 2, 4}, the selection moves to row 0.
    std::vector<int> entries;
    for (const QModelIndex &index : before) {
        entries.push_back(entryAt(index.row()));
    }
    m_results->sort(m_rows, Columns[column], order);
    // Selections and the current row follow their tests.
    if (!before.isEmpty()) {
        QHash<int, int> rowOf;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            rowOf.insert(m_rows[i], static_cast<int>(i));
        }
        QModelIndexList after;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // An entry missing from the map would silently become row 0, so sorting may only
            // reorder the rows, not add or drop any. The cast follows the list's size type, which
            // differs between Qt 5 and Qt 6.
            after << index(rowOf.value(entries[i]),
                           before[static_cast<decltype(before.size())>(i)].column());
        }
        // The two lists are matched by position, so they need the same length and order.
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- Questions --------------------------------------------------------------

ItemsModel::ItemsModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void ItemsModel::setItems(std::vector<journalview::Item> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int ItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int ItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const journalview::Item &it = item(index.row());
    const journal::ItemStatistics &f = it.figures;
    if (role == SortRole) {
        switch (index.column()) {
        case Place:
            // Orders by work, then by question: work 3, question 12 gives 3012. This holds while
            // question numbers stay below 1000.
            return f.work * 1000 + f.number;
        case Asked:
            return f.asked;
        case Facility:
            return f.facility();
        case Discrimination:
            // A question without this figure sorts as -2.0, next to the low end, though its cell
            // shows a dash.
            return f.discrimination ? *f.discrimination : -2.0;
        case Timeouts:
            return f.timeouts;
        case Median:
            // Times are not negative, so -1.0 puts questions without a median below those that
            // have one, even a median of 0.
            return f.medianSeconds ? *f.medianSeconds : -1.0;
        case Flags:
            return static_cast<int>(it.flags.size());
        }
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Place:
            return journalview::questionLabel(f);
        case Asked:
            return f.asked;
        case Facility:
            return journalview::percent(f.right, f.asked);
        case Discrimination:
            return f.discrimination ? journalview::decimal(*f.discrimination) : QStringLiteral("—");
        case Timeouts:
            return f.timeouts;
        case Median:
            return f.medianSeconds ? journalview::decimal(*f.medianSeconds, 1)
                                   : QStringLiteral("—");
        case Flags: {
            QStringList flags;
            for (const journalview::Flag flag : it.flags) {
                flags << journalview::flagLabel(flag);
            }
            // Put ahead of the flags for display only: it is not an element of the flag list, so
            // it affects neither the sort value nor the colour.
            if (!it.question) {
                flags.prepend(QStringLiteral("нет в банке"));
            }
            return flags.join(QStringLiteral("; "));
        }
        }
    }
    if (role == Qt::ToolTipRole) {
        if (!it.question) {
            return QStringLiteral("Этого вопроса нет в банке этой версии программы");
        }
        return journalview::plainToolTip(journalview::questionText(it.question));
    }
    if (role == Qt::TextAlignmentRole && index.column() != Place && index.column() != Flags) {
        return int(Qt::AlignRight | Qt::AlignVCenter); // an int, as Qt 5 reads it
    }
    if (role == Qt::ForegroundRole && index.column() == Flags && !it.flags.empty()) {
        return QBrush(QColor(0xa0, 0x10, 0x10));
    }
    return {};
}

QVariant ItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get nothing, which replaces Qt's default row numbers with blanks.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Place:
        return QStringLiteral("Вопрос");
    case Asked:
        return QStringLiteral("Задан");
    case Facility:
        return QStringLiteral("Верно");
    case Discrimination:
        return QStringLiteral("Различает");
    // Two lines: the figures' columns stay narrow, the flags get the room.
    case Timeouts:
        return QStringLiteral("Время\nистекло");
    case Median:
        return QStringLiteral("Медиана,\nс");
    case Flags:
        return QStringLiteral("Отметки");
    }
    return {};
}
