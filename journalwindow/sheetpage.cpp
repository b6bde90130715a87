/*
 * Shows a group's grades as a table of students against works, with totals, and lets the user open
 * a cell's attempts or add a student to the roster. SheetPage takes a loaded folder in setData,
 * fills its choices and calls refresh, which computes a new sheet from those choices, hands it to
 * SheetModel and emits sheetChanged. The model turns the sheet into texts and roles, and
 * SheetDelegate paints them on two lines. Changes to the choices lead back to refresh, so the
 * sheet's options and the table agree. The two dialogs are modal and run from the page.
 */
#include "sheetpage.h"

#include "journalview/folderloader.h"
#include "testdialog.h"

#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In the window's own settings, beside the folder and the roster.
QVariant setting(const QString &key, const QVariant &otherwise = {})
{
    // Scope and both names must match those in remember(), or nothing it wrote is found here. A
    // key never written gives the fallback; without one that is an invalid QVariant, which reads
    // as 0 or as an empty string.
    const QSettings settings(QSettings::UserScope, QStringLiteral("tamviron"),
                             QStringLiteral("tamviron-journal"));
    return settings.value(key, otherwise);
}

// Tab leaves the field for the next control, as everywhere in a form; the
// arrows and the mouse still move between the day, month and year.
class DayEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    // QDateEdit's own version steps through the sections before it lets the focus go; calling
    // QWidget's directly skips that.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// A name as long as a student typed it is cut in the row's head, on one
// line; the tooltip has it whole.
QString headName(const QString &name)
{
    // Counted in QString's UTF-16 units, the ellipsis included: a name of 60 stays whole, one of
    // 61 becomes its first 59 and the ellipsis. simplified() comes first, so line breaks and runs
    // of spaces don't use up the length.
    constexpr int Longest = 60;
    const QString line = name.simplified();
    return line.size() > Longest ? line.left(Longest - 1) + QChar(0x2026) : line;
}

// Both the delegate's painting and fitColumns() take the small font from here, so the widths
// measured are those of the text drawn. A 10 point font gives 8.5.
QFont detailFont(const QFont &font)
{
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.85);
    return small;
}

// The grade on the first line, in bold where it passes; the attempts and
// the day under it, smaller and paler, so that the grade reads first.
class SheetDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the cell's background, selection and focus with no text in it, then both
    // lines are drawn over that by hand. Row heights must leave room for two lines; fitColumns()
    // sets them so.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        // Fills in the text and applies the model's FontRole, so opt.font is bold for a passed
        // cell while option.font stays the view's own.
        initStyleOption(&opt, index);
        const QString grade = opt.text;
        const QString detail = index.data(SheetModel::DetailRole).toString();
        // The grade is already copied out. Left in, it would be drawn once by the style and again
        // below.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                              .adjusted(2, 2, -2, -2);
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor text
            = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Text and base are both taken from the selected pair or both from the plain one, so the
        // mix below suits either background. Black on white gives 0.38 in each channel, a dark
        // grey.
        const QColor base = opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        // Paler, still well above the contrast text needs.
        const QColor pale = QColor::fromRgbF(text.redF() * 0.62f + base.redF() * 0.38f,
                                             text.greenF() * 0.62f + base.greenF() * 0.38f,
                                             text.blueF() * 0.62f + base.blueF() * 0.38f);
        // The view paints its cells with this same painter, so the clip, font and pen set here
        // have to be undone by restore() before the next one.
        painter->save();
        painter->setClipRect(opt.rect);
        const QFontMetrics metrics(opt.font);
        painter->setFont(opt.font);
        painter->setPen(text);
        painter->drawText(QRect(box.left(), box.top(), box.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(grade, Qt::ElideRight, box.width()));
        // The Passed column and the totals row have no detail and keep a single line at the top.
        // The small font comes from option, not opt, so the detail isn't bold under a bold grade.
        if (!detail.isEmpty()) {
            const QFont small = detailFont(option.font);
            const QFontMetrics smallMetrics(small);
            painter->setFont(small);
            painter->setPen(pale);
            painter->drawText(
                QRect(box.left(), box.top() + metrics.height(), box.width(), smallMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                smallMetrics.elidedText(detail, Qt::ElideRight, box.width()));
        }
        painter->restore();
    }
};

} // namespace

// --- The model ---------------------------------------------------------------

SheetModel::SheetModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// The reset makes the view drop its current cell and selection along with all old indexes. A
// caller that wants to keep the place has to note it first, as refresh() does. An empty sheet
// clears the table.
void SheetModel::setSheet(journal::Sheet sheet)
{
    beginResetModel();
    m_sheet = std::move(sheet);
    endResetModel();
}

// Gives null for everything that isn't one student's work: the Passed column, the totals row, an
// invalid index. The other methods rely on that to tell the cases apart. The pointer leads into
// m_sheet and must not be kept past the next setSheet().
const journal::SheetCell *SheetModel::cellAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= totalsRow() || index.column() < FirstWork
        || index.column() >= columnCount()) {
        return nullptr;
    }
    // The sheet's cells count works from 0 while the table has FirstWork columns before them,
    // hence the subtraction; the checks above keep both positions in range.
    return &m_sheet.rows[std::size_t(index.row())].cells[std::size_t(index.column() - FirstWork)];
}

// The totals row is one more than the students, but a sheet without students has no rows at all
// rather than a lone row of totals. A valid parent has no children, as a table model must answer.
int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_sheet.rows.empty() ? 0 : totalsRow() + 1;
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FirstWork + static_cast<int>(m_sheet.works.size());
}

// Turns a column into the number of its work, which need not follow the position: with works 3 and
// 7, column FirstWork + 1 gives 7. Outside the works' columns the answer is 0.
int SheetModel::workAt(int column) const
{
    return column >= FirstWork && column < columnCount()
        ? m_sheet.works[std::size_t(column - FirstWork)]
        : 0;
}

// The row must be a student's: the totals row has no entry in m_sheet.rows, and there is no check
// here.
QString SheetModel::rowName(int row) const
{
    return journalview::sheetName(m_sheet.rows[std::size_t(row)]);
}

// The cell whole, as a screen reader says it and the tooltip shows it:
// who, which work, the grade, the attempts and the day, and whether it passed.
QString SheetModel::cellText(const QModelIndex &index) const
{
    // The order of the cases matters. The Passed column goes first, its corner with the totals
    // being empty, then the totals row; only after both is cellAt() sure to return a cell. The
    // index has to be valid, which data() checks before it calls.
    const bool totals = index.row() == totalsRow();
    if (index.column() == Passed) {
        if (totals) {
            return {};
        }
        const journal::SheetRow &row = m_sheet.rows[std::size_t(index.row())];
        return QStringLiteral("%1: зачтено работ %2 из %3")
            .arg(rowName(index.row()))
            .arg(row.passed)
            .arg(row.attempted);
    }
    const int work = workAt(index.column());
    if (totals) {
        const journal::SheetColumnTotals &total
            = m_sheet.totals[std::size_t(index.column() - FirstWork)];
        return QStringLiteral("ЛР %1: зачтено у %2 из %3 сдававших")
            .arg(work)
            .arg(total.passed)
            .arg(total.attempted);
    }
    // Dereferenced without a test, since the two cases where cellAt() gives null for a valid index
    // have returned above.
    const journal::SheetCell &cell = *cellAt(index);
    QString text = QStringLiteral("%1, ЛР %2: ").arg(rowName(index.row())).arg(work);
    // With no attempts there is no grade to name and nothing to pass or fail, so the detail alone
    // follows the name and the work.
    if (cell.attempts == 0) {
        return text + journalview::cellDetail(cell);
    }
    text += journalview::cellGrade(cell) + QStringLiteral(", ") + journalview::cellDetail(cell);
    return text + (cell.passed ? QStringLiteral(" — зачтено") : QStringLiteral(" — не зачтено"));
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const bool totals = index.row() == totalsRow();
    // Null here means the Passed column or the totals row, and each role below handles that in its
    // own way.
    const journal::SheetCell *cell = cellAt(index);
    switch (role) {
    case Qt::DisplayRole:
        if (cell) {
            return journalview::cellGrade(*cell);
        }
        // The corner where the Passed column meets the totals is left blank. Elsewhere in this
        // column the count is the student's, out of the works attempted and not of all works: 5
        // passed of 7 attempted reads "5 из 7", however many works the sheet has.
        if (index.column() == Passed) {
            if (totals) {
                return {};
            }
            const journal::SheetRow &row = m_sheet.rows[std::size_t(index.row())];
            return QStringLiteral("%1 из %2").arg(row.passed).arg(row.attempted);
        } else {
            // What is left is a work's column in the totals row; totals are indexed like the
            // cells, from the first work.
            const journal::SheetColumnTotals &total
                = m_sheet.totals[std::size_t(index.column() - FirstWork)];
            return QStringLiteral("%1 из %2").arg(total.passed).arg(total.attempted);
        }
    case DetailRole:
        return cell ? journalview::cellDetail(*cell) : QString();
    case PassedRole:
        // A plain false, not an empty value, for the totals and the Passed column, so a caller can
        // read it as a bool anywhere.
        return cell && cell->passed;
    case Qt::FontRole:
        if ((cell && cell->passed) || totals) {
            // Only the weight is set. The delegate's initStyleOption() resolves this font against
            // the view's, so family and size remain those of the window.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::AccessibleTextRole:
        return cellText(index);
    case Qt::ToolTipRole:
        return journalview::plainToolTip(cellText(index));
    default:
        return {};
    }
}

// Columns are named by work number and rows by position and student, counted from 1 for the
// reader. The row's number is its place in this sheet and may change with the next one.
QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) {
            return {};
        }
        const bool passed = section == Passed;
        if (role == Qt::DisplayRole) {
            return passed ? QStringLiteral("Зачтено")
                          : QStringLiteral("ЛР %1").arg(workAt(section));
        }
        if (role == Qt::ToolTipRole) {
            return journalview::plainToolTip(
                passed ? QStringLiteral("Работ зачтено из тех, что студент сдавал")
                       : journalview::workText(workAt(section)));
        }
        return {};
    }
    // The section equal to totalsRow() is let through, since the totals have a head of their own;
    // it must not reach rowName().
    if (section < 0 || section > totalsRow()) {
        return {};
    }
    const bool totals = section == totalsRow();
    if (role == Qt::DisplayRole) {
        return totals ? QStringLiteral("Зачтено из сдававших")
                      : QStringLiteral("%1. %2").arg(section + 1).arg(headName(rowName(section)));
    }
    // The head shows the name shortened by headName(), the tooltip the full one. The totals row
    // has no student to name.
    if (role == Qt::ToolTipRole && !totals) {
        return journalview::plainToolTip(rowName(section));
    }
    return {};
}

// --- The page ----------------------------------------------------------------

SheetPage::SheetPage(QWidget *parent) : JournalPage(QStringLiteral("&Ведомость"), parent)
{
    setObjectName(QStringLiteral("SheetPage"));
    // Lets studentAdded carry its entry through a queued connection, where Qt has to copy the
    // argument by its registered type.
    qRegisterMetaType<journal::RosterEntry>();
    auto *layout = new QVBoxLayout(this);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("sheetMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setText(QStringLiteral("Откройте папку журнала: «Файл» → «Открыть папку…»"));
    layout->addWidget(m_message);

    // Both rows of choices share this one parent, so refresh() can enable or disable them
    // together.
    m_choices = new QWidget(this);
    auto *choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    // The buddy is what makes the letter after & in a label move the focus to its field; a plain
    // label would only show it underlined.
    const auto label = [this](const QString &text, QWidget *field) {
        auto *l = new QLabel(text, m_choices);
        l->setBuddy(field);
        return l;
    };

    // What the sheet is of, above; what its head says, below: two rows fit
    // a screen 1024 pixels wide. The tabs' and the menus' letters are not
    // taken here.
    auto *what = new QHBoxLayout;
    m_group = new QComboBox(m_choices);
    m_group->setObjectName(QStringLiteral("group"));
    m_group->setAccessibleName(QStringLiteral("Группа"));
    m_group->setMinimumContentsLength(8);
    // The width follows the eight characters above and not the items, so a folder with long group
    // names doesn't widen the row.
    m_group->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    what->addWidget(label(QStringLiteral("&Группа:"), m_group));
    what->addWidget(m_group);
    m_rule = new QComboBox(m_choices);
    m_rule->setObjectName(QStringLiteral("rule"));
    // The rule's value travels as the item's data: refresh() casts it back and the settings store
    // it, so neither depends on the order of the items.
    m_rule->addItem(QStringLiteral("лучшая попытка"), int(journal::SheetRule::Best));
    m_rule->addItem(QStringLiteral("последняя попытка"), int(journal::SheetRule::Last));
    m_rule->addItem(QStringLiteral("первая попытка"), int(journal::SheetRule::First));
    what->addSpacing(8);
    what->addWidget(label(QStringLiteral("Прави&ло:"), m_rule));
    what->addWidget(m_rule);
    m_passFrom = new QComboBox(m_choices);
    m_passFrom->setObjectName(QStringLiteral("passFrom"));
    // Highest rank first, so position and rank run opposite ways: index 0 holds rank 2 and index 2
    // holds rank 0. Read the rank from the item's data, never from the index.
    for (int rank = 2; rank >= 0; --rank) {
        m_passFrom->addItem(journal::gradeWord(rank), rank);
    }
    what->addSpacing(8);
    what->addWidget(label(QStringLiteral("&Зачтено от:"), m_passFrom));
    what->addWidget(m_passFrom);
    m_from = new DayEdit(m_choices);
    m_to = new DayEdit(m_choices);
    // Today is only a start; setData() puts in a term's days when a folder is opened.
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setDate(QDate::currentDate());
    }
    m_from->setObjectName(QStringLiteral("sheetFrom"));
    m_to->setObjectName(QStringLiteral("sheetTo"));
    m_from->setAccessibleName(QStringLiteral("Дни с"));
    m_to->setAccessibleName(QStringLiteral("Дни по"));
    what->addSpacing(8);
    what->addWidget(label(QStringLiteral("&Дни с"), m_from));
    what->addWidget(m_from);
    what->addWidget(label(QStringLiteral("п&о"), m_to));
    what->addWidget(m_to);
    what->addStretch();
    choices->addLayout(what);

    auto *head = new QHBoxLayout;
    m_discipline = new QLineEdit(m_choices);
    m_discipline->setObjectName(QStringLiteral("discipline"));
    m_term = new QLineEdit(m_choices);
    m_term->setObjectName(QStringLiteral("term"));
    m_term->setMinimumWidth(
        m_term->fontMetrics().horizontalAdvance(QStringLiteral("осенний семестр 2026/2027")) + 16);
    m_teacher = new QLineEdit(m_choices);
    m_teacher->setObjectName(QStringLiteral("teacher"));
    m_teacher->setPlaceholderText(QStringLiteral("фамилия и инициалы"));
    head->addWidget(label(QStringLiteral("Дисципл&ина:"), m_discipline));
    head->addWidget(m_discipline, 3);
    head->addSpacing(8);
    head->addWidget(label(QStringLiteral("Се&местр:"), m_term));
    head->addWidget(m_term, 2);
    head->addSpacing(8);
    head->addWidget(label(QStringLiteral("Преподават&ель:"), m_teacher));
    head->addWidget(m_teacher, 2);
    choices->addLayout(head);
    // On a screen narrower than the choices (large fonts, a small screen)
    // they scroll sideways rather than push the window past the screen.
    auto *choicesArea = new QScrollArea(this);
    choicesArea->setObjectName(QStringLiteral("choicesArea"));
    choicesArea->setFrameShape(QFrame::NoFrame);
    // The area itself is no stop for Tab; the focus goes straight to the fields inside it.
    choicesArea->setFocusPolicy(Qt::NoFocus);
    choicesArea->setWidgetResizable(true);
    choicesArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    choicesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    choicesArea->setWidget(m_choices);
    choicesArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar's height is added in advance. Without it, a sideways bar would appear over the lower
    // row of fields, and with the vertical bar off they couldn't be scrolled into view.
    choicesArea->setFixedHeight(m_choices->sizeHint().height()
                                + choicesArea->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(choicesArea);

    m_model = new SheetModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("sheet"));
    m_view->setAccessibleName(QStringLiteral("Ведомость"));
    m_view->setModel(m_model);
    // The view doesn't take ownership of a delegate set on it, so the view is given as its parent
    // to have it deleted in time.
    m_view->setItemDelegate(new SheetDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control, as in a form; the arrows move in it.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    // Rows don't resize by content or by hand; their height is the default section size that
    // fitColumns() computes for two lines.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_view, &QTableView::activated, this, &SheetPage::showAttempts);
    layout->addWidget(m_view, 1);

    auto *foot = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("sheetSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    foot->addWidget(m_summary, 1);
    m_add = new QPushButton(QStringLiteral("Добавить с&тудента…"), this);
    m_add->setObjectName(QStringLiteral("addStudent"));
    m_add->setToolTip(
        QStringLiteral("Добавить в список группы студента, которого в нем нет; решение "
                       "сохраняется в папке журнала"));
    connect(m_add, &QPushButton::clicked, this, &SheetPage::addStudent);
    foot->addWidget(m_add);
    layout->addLayout(foot);

    // The form's order, then the table, then what is under it.
    QWidget *order[] = {m_group,      m_rule, m_passFrom, m_from, m_to,
                        m_discipline, m_term, m_teacher,  m_view, m_add};
    // Each call links just two neighbours, so the pairs are joined in turn from first to last:
    // group to rule, rule to pass mark, and so on.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // What a teacher chose stays for the next sheet, and the next time.
    const int rule = m_rule->findData(setting(QStringLiteral("sheet/rule")).toInt());
    // findData() gives -1 for a value the list doesn't have, and the first item is then chosen.
    // This and the next choices are made before refresh is connected, so they don't compute a
    // sheet each.
    m_rule->setCurrentIndex(std::max(0, rule));
    // The fallback of 2 is needed: an absent key would otherwise read as 0, which is a real rank
    // here and would quietly choose the lowest.
    const int pass = m_passFrom->findData(setting(QStringLiteral("sheet/passFrom"), 2).toInt());
    m_passFrom->setCurrentIndex(std::max(0, pass));
    m_discipline->setText(
        setting(QStringLiteral("sheet/discipline"), journalview::defaultDiscipline()).toString());
    m_teacher->setText(setting(QStringLiteral("sheet/teacher")).toString());

    // Only what the teacher chose is written: a window merely opened leaves
    // no settings.
    connect(m_group, qOverload<int>(&QComboBox::activated), this,
            [this] { remember(QStringLiteral("sheet/group"), m_group->currentText()); });
    // activated comes from the user's own choice, while setCurrentIndex() from code raises only
    // currentIndexChanged. So restoring a choice or refilling the groups writes nothing.
    connect(m_rule, qOverload<int>(&QComboBox::activated), this,
            [this] { remember(QStringLiteral("sheet/rule"), m_rule->currentData()); });
    connect(m_passFrom, qOverload<int>(&QComboBox::activated), this,
            [this] { remember(QStringLiteral("sheet/passFrom"), m_passFrom->currentData()); });
    // Written when the teacher leaves a field changed, not when Tab passes it.
    const auto rememberField = [this](QLineEdit *field, const QString &key) {
        connect(field, &QLineEdit::editingFinished, this, [this, field, key] {
            // editingFinished also comes when an untouched field loses the focus. The modified
            // flag is set by typing and cleared by setText(), so it tells the two apart; it is
            // cleared here so that one edit is written once.
            if (field->isModified()) {
                field->setModified(false);
                remember(key, field->text().trimmed());
            }
        });
    };
    rememberField(m_discipline, QStringLiteral("sheet/discipline"));
    rememberField(m_teacher, QStringLiteral("sheet/teacher"));
    // The term follows the days until the teacher writes one; emptied, it
    // follows them again.
    connect(m_term, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_termTyped = !text.trimmed().isEmpty(); });
    // Unlike the writing above, this has to follow changes made by code too. setData() blocks
    // these signals while it changes several choices.
    for (QComboBox *box : {m_group, m_rule, m_passFrom}) {
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &SheetPage::refresh);
    }
    for (QDateEdit *edit : {m_from, m_to}) {
        connect(edit, &QDateEdit::dateChanged, this, &SheetPage::refresh);
    }
    // No folder is loaded yet, so this first call shows the message, disables the choices and
    // hides the table.
    refresh();
}

void SheetPage::remember(const QString &key, const QVariant &value)
{
    QSettings settings(QSettings::UserScope, QStringLiteral("tamviron"),
                       QStringLiteral("tamviron-journal"));
    settings.setValue(key, value);
}

// With sameFolder the days stay as the teacher left them; for another folder they are set anew. In
// both cases the group is kept if it is still there. The folder must come with its results, which
// are used at once.
void SheetPage::setData(const LoadedFolder &folder, bool sameFolder)
{
    m_data = folder.results;
    // Ends in a space because refresh() puts its own sentence right after it. It is empty when the
    // roster was read without an error, and shown only while there is no roster.
    m_rosterProblem = folder.context.roster.error.isEmpty()
        ? QString()
        : QStringLiteral("Список студентов %1 не прочитан: %2. ")
              .arg(QDir::toNativeSeparators(folder.context.rosterPath),
                   folder.context.roster.error);

    // The roster's groups in the order a reader looks for them: ИБ-9
    // before ИБ-10.
    QStringList groups = m_data->directory().roster().groups();
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(groups.begin(), groups.end(), collator);
    // Read before clear(), which empties the current text.
    const QString current = m_group->currentText();
    {
        // Each change below would otherwise run refresh(), with a new list of groups but old days,
        // or with one day changed and the other not. The blocks end with the braces, and one
        // refresh() follows.
        const QSignalBlocker a(m_group), b(m_from), c(m_to);
        m_group->clear();
        m_group->addItems(groups);
        // Groups are compared by groupKey() and not letter by letter, so a group whose spelling
        // changed but whose key didn't is still found. The first match wins; -1 means none.
        const auto findGroup = [&](const QString &group) {
            const QString key = journal::groupKey(group);
            for (int i = 0; i < groups.size(); ++i) {
                if (journal::groupKey(groups[i]) == key) {
                    return i;
                }
            }
            return -1;
        };
        // The group shown now comes first, then the one remembered in the settings, then the first
        // in the list. Without groups the index is -1, and hasSheet() is then false.
        int chosen = current.isEmpty() ? -1 : findGroup(current);
        if (chosen < 0) {
            chosen = findGroup(setting(QStringLiteral("sheet/group")).toString());
        }
        m_group->setCurrentIndex(chosen >= 0 ? chosen : groups.isEmpty() ? -1 : 0);
        if (!sameFolder) {
            const journalview::Days term = journalview::latestTerm(*m_data);
            const journalview::Days now = journalview::termDays(QDate::currentDate());
            // Each end falls back by itself: where the results give no valid day, the term of
            // today's date supplies it.
            m_from->setDate(term.from.isValid() ? term.from : now.from);
            m_to->setDate(term.to.isValid() ? term.to : now.to);
        }
    }
    refresh();
}

// The order matters: m_data is null until the first setData(), so it is tested before it is used.
// A roster without groups leaves the index at -1 and makes no sheet either.
bool SheetPage::hasSheet() const
{
    return m_data && m_data->directory().hasRoster() && m_group->currentIndex() >= 0;
}

// Group, rule and pass mark come from the options the sheet was computed with. Discipline, term
// and teacher are read from the fields at the moment of the call, since editing them doesn't make
// a new sheet.
journalview::SheetHeading SheetPage::heading() const
{
    journalview::SheetHeading heading;
    heading.discipline = m_discipline->text().trimmed();
    heading.group = sheet().options.group;
    heading.term = m_term->text().trimmed();
    heading.teacher = m_teacher->text().trimmed();
    heading.made = QDate::currentDate();
    heading.ruleText = journalview::ruleText(sheet().options.rule);
    heading.passText = journalview::passText(sheet().options.passFrom);
    return heading;
}

// The one place where the table is brought in line with the choices; it may be called at any time,
// folder or not. It emits sheetChanged on both ways out, so listeners also hear that there is no
// sheet any more.
void SheetPage::refresh()
{
    if (!m_termTyped) {
        // setText() doesn't raise textEdited, so writing the term here isn't taken for the
        // teacher's typing and m_termTyped stays false.
        m_term->setText(journalview::termOf(m_to->date()));
    }
    // False also when no folder is open. The two cases differ only in the message; the table,
    // summary and button are hidden in both.
    const bool roster = m_data && m_data->directory().hasRoster();
    if (!m_data) {
        m_message->setText(QStringLiteral("Откройте папку журнала: «Файл» → «Открыть папку…»"));
    } else if (!roster) {
        m_message->setText(m_rosterProblem
                           + QStringLiteral("Чтобы составить ведомость, откройте список "
                                            "студентов: «Файл» → «Открыть список студентов…»"));
    }
    m_message->setVisible(!roster);
    m_choices->setEnabled(roster);
    m_view->setVisible(roster);
    m_summary->setVisible(roster);
    m_add->setVisible(roster);
    if (!hasSheet()) {
        // Clears the model first, so that whoever answers the signal finds an empty sheet and not
        // the last group's.
        m_model->setSheet({});
        emit sheetChanged();
        return;
    }

    journal::SheetOptions options;
    options.group = m_group->currentText();
    options.rule = static_cast<journal::SheetRule>(m_rule->currentData().toInt());
    options.passFrom = m_passFrom->currentData().toInt();
    options.from = m_from->date();
    options.to = m_to->date();
    // Taken before the reset, which makes the view forget it. Afterwards only its row and column
    // numbers are used, never the index itself.
    const QModelIndex current = m_view->currentIndex();
    m_model->setSheet(journal::groupSheet(*m_data, options));
    fitColumns();
    if (current.isValid()) {
        // The place is kept by position, not by student, and drawn in to fit: from row 30, a new
        // sheet of 21 rows gives row 20. With no rows the result is -1, an invalid index, and no
        // cell is current.
        m_view->setCurrentIndex(
            m_model->index(std::min(current.row(), m_model->rowCount() - 1),
                           std::min(current.column(), m_model->columnCount() - 1)));
    }

    // Refers to the sheet now held by the model, since the one computed above was moved there.
    const journal::Sheet &made = m_model->sheet();
    int unlisted = 0;
    int none = 0;
    for (const journal::SheetRow &row : made.rows) {
        unlisted += row.unlisted ? 1 : 0;
        none += row.attempted == 0 ? 1 : 0;
    }
    QString summary = QStringLiteral("Студентов: %1; работ: %2; ни одной работы не сдавали: %3")
                          .arg(made.students)
                          .arg(made.works.size())
                          .arg(none);
    if (unlisted > 0) {
        summary += QStringLiteral("; нет в списке группы: %1 (их можно добавить или указать, кто "
                                  "это, на вкладке «Неполадки»)")
                       .arg(unlisted);
    }
    m_summary->setText(summary + u'.');
    // Last, when model, columns and summary all belong to the new sheet.
    emit sheetChanged();
}

// Each work's column as wide as its longest word in the window's faces, so
// that every grade reads whole; the names stay in the rows' heads as the
// table scrolls sideways.
void SheetPage::fitColumns()
{
    // Passed grades are drawn bold and the rest plain, so both faces are measured and the wider
    // counts. The width comes from all possible grades, not those present, so columns don't jump
    // from one sheet to another.
    QFont bold = m_view->font();
    bold.setBold(true);
    const QFontMetrics plain(m_view->font());
    const QFontMetrics strong(bold);
    const QFontMetrics small(detailFont(m_view->font()));
    const QFontMetrics heads(m_view->horizontalHeader()->font());
    // The first part is the room the style keeps on both sides of a text; of the other 8 pixels
    // the delegate's own inset takes 2 on each side. With a style margin of 2 this makes 2 * 3 + 8
    // = 14.
    const int margins = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 8;
    int work = 0;
    for (int rank = 0; rank < journal::GradeCount; ++rank) {
        work = std::max({work, plain.horizontalAdvance(journal::gradeWord(rank)),
                         strong.horizontalAdvance(journal::gradeWord(rank))});
    }
    // Rarer longer details («3 попытки, не закончены») are cut, whole in
    // the tooltip.
    work = std::max(work, small.horizontalAdvance(QStringLiteral("10 попыток, 28.12.2026")));
    QHeaderView *header = m_view->horizontalHeader();
    for (int column = SheetModel::FirstWork; column < m_model->columnCount(); ++column) {
        header->resizeSection(column, work + margins);
    }
    // The heading is measured too, in the header's own font: it may be wider than the counts below
    // it.
    header->resizeSection(SheetModel::Passed,
                          std::max(strong.horizontalAdvance(QStringLiteral("18 из 18")),
                                   heads.horizontalAdvance(QStringLiteral("Зачтено")) + 12)
                              + margins);
    // One line of each font and 8 pixels over, of which the delegate's inset takes 2 above and 2
    // below. Fonts 16 and 14 pixels high give rows of 38.
    m_view->verticalHeader()->setDefaultSectionSize(plain.height() + small.height() + 8);
}

// Activating the Passed column, the totals row or a work never attempted does nothing.
void SheetPage::showAttempts(const QModelIndex &index)
{
    const journal::SheetCell *cell = m_model->cellAt(index);
    if (!cell || cell->attempts == 0) {
        return;
    }
    // The dialog counts works from 0, as the sheet does, so FirstWork is taken off. It gets its
    // own share of the results, which therefore live as long as it is open.
    AttemptsDialog dialog(m_data, m_model->sheet(), index.row(),
                          index.column() - SheetModel::FirstWork, this);
    dialog.exec();
}

void SheetPage::addStudent()
{
    if (!hasSheet()) {
        return;
    }
    AddStudentDialog dialog(m_group->currentText(), this);
    // The entry is only passed on: neither the roster nor the sheet changes here. The new student
    // appears once setData() brings a roster that has him.
    if (dialog.exec() == QDialog::Accepted) {
        emit studentAdded(dialog.entry());
    }
}

// --- A student added ---------------------------------------------------------

AddStudentDialog::AddStudentDialog(const QString &group, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddStudentDialog"));
    setWindowTitle(QStringLiteral("Добавить студента"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Студент, которого нет в списке деканата. Он "
                                           "добавляется к списку в папке журнала и виден всем "
                                           "преподавателям, которые ее открывают."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    // addRow() makes the label and sets the field as its buddy, so the letters after & work
    // without further code.
    const auto field = [&](const QString &label, const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        // A roster keeps no longer names.
        edit->setMaxLength(200);
        form->addRow(label, edit);
        return edit;
    };
    m_group = field(QStringLiteral("&Группа:"), QStringLiteral("group"));
    m_group->setText(group);
    m_surname = field(QStringLiteral("&Фамилия:"), QStringLiteral("surname"));
    m_name = field(QStringLiteral("&Имя:"), QStringLiteral("name"));
    m_patronymic = field(QStringLiteral("&Отчество:"), QStringLiteral("patronymic"));
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("Добавить"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Judges the entry as it will be sent, not the raw text, so a surname of spaces alone keeps
    // the button off. The patronymic may stay empty, as not everyone has one.
    const auto check = [this] {
        const journal::RosterEntry e = entry();
        m_ok->setEnabled(!e.group.isEmpty() && !e.surname.isEmpty() && !e.name.isEmpty());
    };
    for (QLineEdit *edit : {m_group, m_surname, m_name, m_patronymic}) {
        connect(edit, &QLineEdit::textChanged, this, check);
    }
    // Nothing has been typed yet and so no signal has come; without this call the button would
    // start enabled with the names empty.
    check();
    m_surname->setFocus();
    resize(std::max(sizeHint().width(), 420), sizeHint().height());
}

// Trims each field and makes inner runs of spaces one, so stray spaces don't reach the roster. It
// reads the fields live, so it has to be called while the dialog exists.
journal::RosterEntry AddStudentDialog::entry() const
{
    return {m_group->text().simplified(), m_surname->text().simplified(),
            m_name->text().simplified(), m_patronymic->text().simplified()};
}

// --- A cell's attempts -------------------------------------------------------

AttemptsDialog::AttemptsDialog(std::shared_ptr<const journal::Results> results,
                               const journal::Sheet &sheet, int row, int column, QWidget *parent)
    : QDialog(parent), m_data(std::move(results))
{
    // Row and column are positions in the sheet, not table sections, and aren't checked here;
    // showAttempts() passes only those for which cellAt() gave a cell. Cells and works run in the
    // same order, so one column serves both.
    const journal::SheetRow &student = sheet.rows[std::size_t(row)];
    const journal::SheetCell &cell = student.cells[std::size_t(column)];
    const int work = sheet.works[std::size_t(column)];
    setObjectName(QStringLiteral("AttemptsDialog"));
    setWindowTitle(QStringLiteral("Попытки: %1, ЛР %2").arg(student.name.simplified()).arg(work));
    auto *layout = new QVBoxLayout(this);
    auto *about = new QLabel(this);
    // Names come as students typed them; as plain text, anything like markup in one is shown and
    // not interpreted.
    about->setTextFormat(Qt::PlainText);
    about->setWordWrap(true);
    about->setText(QStringLiteral("%1\n%2\nВ ведомости: %3 (%4), %5")
                       .arg(journalview::sheetName(student), journalview::workText(work),
                            journalview::cellGrade(cell), journalview::ruleText(sheet.options.rule),
                            journalview::cellDetail(cell)));
    layout->addWidget(about);

    m_entries = cell.tried;
    // Earliest first. From here on, table row i stands for m_entries[i], and the handler below
    // opens tests by that, so the table's rows must not be sorted or moved on their own.
    std::sort(m_entries.begin(), m_entries.end(),
              [this](int a, int b) { return m_data->startedMs(a) < m_data->startedMs(b); });
    // The grade by the bank's key, as the sheet takes it; the name as the
    // student typed it, which may be spelt otherwise than the roster's.
    const QStringList heads {QStringLiteral("Начало"),    QStringLiteral("Имя, как введено"),
                             QStringLiteral("Верно"),     QStringLiteral("Неверно"),
                             QStringLiteral("Оценка"),    QStringLiteral("Как закончен"),
                             QStringLiteral("Компьютер"), QStringLiteral("В ведомости")};
    m_attempts = new QTableWidget(static_cast<int>(m_entries.size()), int(heads.size()), this);
    m_attempts->setObjectName(QStringLiteral("attempts"));
    m_attempts->setAccessibleName(QStringLiteral("Попытки"));
    m_attempts->setHorizontalHeaderLabels(heads);
    m_attempts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_attempts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_attempts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_attempts->setTabKeyNavigation(false);
    m_attempts->verticalHeader()->hide();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const int entry = m_entries[i];
        const journal::Record &r = m_data->record(entry);
        const journal::Grading &g = m_data->grading(entry);
        // In the order of the heads above; the loop below pairs them by position, so a column
        // added to one needs its place in the other. A negative grade means there is none and is
        // shown as a dash.
        const QString cells[] = {
            journalview::timeText(r.started),
            r.student,
            QString::number(g.right),
            QString::number(g.wrong),
            g.grade >= 0 ? journal::gradeWord(g.grade) : QStringLiteral("—"),
            journalview::endingText(r.endedBy),
            r.computer,
            entry == cell.entry ? QStringLiteral("✓ эта") : QString(),
        };
        for (int c = 0; c < int(heads.size()); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(journalview::plainToolTip(cells[c]));
            // cell.entry is the attempt the sheet's grade was taken from. Its whole row is bold,
            // besides the mark in the last column.
            if (entry == cell.entry) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_attempts->setItem(static_cast<int>(i), c, item);
        }
    }
    m_attempts->resizeColumnsToContents();
    // A name typed as long as a page stays within the dialog.
    for (int c = 0; c < m_attempts->columnCount(); ++c) {
        // Runs after the columns were sized to their contents, and only narrows: 180 stays 180,
        // 900 becomes 260. A text cut by this is whole in its tooltip.
        m_attempts->setColumnWidth(c, std::min(m_attempts->columnWidth(c), 260));
    }
    m_attempts->horizontalHeader()->setStretchLastSection(true);
    connect(m_attempts, &QTableWidget::activated, this, [this](const QModelIndex &index) {
        if (index.isValid()) {
            // Two steps: the table's row gives the attempt's number, and that number gives the
            // entry in the results.
            TestDialog test(m_data->entries()[std::size_t(m_entries[std::size_t(index.row())])],
                            this);
            test.exec();
        }
    });
    layout->addWidget(m_attempts, 1);
    auto *hint = new QLabel(QStringLiteral("Enter или двойной щелчок — тест целиком."), this);
    layout->addWidget(hint);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // With the focus in the table and the first row current, Enter opens the earliest attempt at
    // once.
    m_attempts->setFocus();
    if (!m_entries.empty()) {
        m_attempts->setCurrentCell(0, 0);
    }
    // As wide as its columns, within the screen.
    int width = 2 * m_attempts->frameWidth()
        + m_attempts->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // The frame, a vertical scroll bar and a little slack are already counted, so a long list
    // doesn't force the columns to scroll sideways.
    for (int c = 0; c < m_attempts->columnCount(); ++c) {
        width += m_attempts->columnWidth(c);
    }
    const QMargins margins = layout->contentsMargins();
    width += margins.left() + margins.right();
    // The parent's screen, where there is one, so that with several screens the limit is that of
    // the one the window is on.
    const QRect screen
        = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // At least 560 wide, but the screen has the last word: on one 1024 wide, columns needing 1200
    // get 1024 * 9 / 10 = 921, and the table scrolls for the rest.
    resize(std::min(std::max(width, 560), screen.width() * 9 / 10), 360);
}
