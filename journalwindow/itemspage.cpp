/*
 * Shows the questions of the chosen tests in a table, with the current one's text and figures in a
 * panel beside it. setData only stores the results and marks them stale; refresh works out the
 * items once the page is visible and fills the model. The view sees the model through a sorting
 * and filtering proxy, so its rows are mapped to the source before an item is looked up. A new
 * current row goes to showItem, which fills the panel and sets the buttons. Cancelling and editing
 * are only asked for, by signals.
 */
#include "itemspage.h"

#include "canceldialog.h"
#include "journalview/words.h"

#include "bank/records.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

bank::Date today()
{
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

} // namespace

ItemsPage::ItemsPage(QWidget *parent) : JournalPage(QStringLiteral("&Вопросы"), parent)
{
    setObjectName(QStringLiteral("ItemsPage"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_basis = new QLabel(this);
    m_basis->setTextFormat(Qt::PlainText);
    m_basis->setWordWrap(true);
    top->addWidget(m_basis, 1);
    m_flaggedOnly = new QCheckBox(QStringLiteral("только с &отметками"), this);
    m_flaggedOnly->setObjectName(QStringLiteral("flaggedOnly"));
    top->addWidget(m_flaggedOnly);
    layout->addLayout(top);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_model = new ItemsModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(ItemsModel::SortRole);
    // The filter looks at the flags' text alone, for the check box.
    m_sorted->setFilterKeyColumn(ItemsModel::Flags);
    m_view = new QTableView(m_splitter);
    m_view->setObjectName(QStringLiteral("items"));
    m_view->setAccessibleName(QStringLiteral("Вопросы"));
    m_view->setModel(m_sorted);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    // Tab goes on to the next widget instead of from cell to cell.
    m_view->setTabKeyNavigation(false);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(ItemsModel::Place, Qt::AscendingOrder);
    m_view->setWordWrap(true);
    m_view->verticalHeader()->hide();
    // The figures as wide as their heads, which take two lines where they
    // are long; the flags the rest, each row as high as its flags need. The
    // question's column is sorted at first and keeps room for the arrow.
    QHeaderView *header = m_view->horizontalHeader();
    const QFontMetrics heads(header->font());
    // Room on both sides of the text: with a header margin of 4 pixels in the style, 2 * 4 + 6 =
    // 14.
    const int margins = 2 * m_view->style()->pixelMetric(QStyle::PM_HeaderMargin) + 6;
    for (int column = 0; column < ItemsModel::Flags; ++column) {
        // The least width is that of a full percentage; a longer line in the head widens it.
        int width = heads.horizontalAdvance(QStringLiteral("100 %"));
        for (const QString &line :
             m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().split(u'\n')) {
            width = std::max(width, heads.horizontalAdvance(line));
        }
        header->resizeSection(column,
                              column == ItemsModel::Place ? header->sectionSizeHint(column)
                                                          : width + margins);
    }
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // A narrower flags column wraps its text into more lines, so the rows' heights are worked
        // out again.
        if (column == ItemsModel::Flags) {
            fitRows();
        }
    });

    auto *side = new QWidget(m_splitter);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    m_panel = new QTextBrowser(side);
    m_panel->setObjectName(QStringLiteral("itemText"));
    m_panel->setAccessibleName(QStringLiteral("Вопрос и его ответы"));
    // A clicked link must not take the browser away from the question's text.
    m_panel->setOpenLinks(false);
    m_panel->setMinimumWidth(m_panel->fontMetrics().averageCharWidth() * 40);
    sideLayout->addWidget(m_panel, 1);
    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("&Отменить вопрос…"), side);
    m_cancel->setObjectName(QStringLiteral("cancelQuestion"));
    m_cancel->setToolTip(QStringLiteral("Ключ вопроса неверен: засчитать его верным всем или не "
                                        "учитывать, сначала посмотрев, чьи оценки изменятся"));
    m_cancel->setEnabled(false);
    buttons->addWidget(m_cancel);
    m_edit = new QPushButton(QStringLiteral("&Изменить в банке"), side);
    m_edit->setObjectName(QStringLiteral("editQuestion"));
    m_edit->setToolTip(QStringLiteral("Открыть отмеченный вопрос на вкладке «Банк»"));
    m_edit->setEnabled(false);
    buttons->addWidget(m_edit);
    buttons->addStretch();
    sideLayout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &ItemsPage::cancelCurrent);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid() || m_model->rowCount() == 0) {
            return;
        }
        // The view's row is the proxy's: sorted or filtered, its row 0 may be the model's row 7.
        const journalview::Item &item = m_model->item(m_sorted->mapToSource(current).row());
        // Without the bank's question there is no text to find it by, and nothing is emitted.
        if (item.question) {
            emit editRequested(item.figures.work, item.figures.number,
                               bank::toQString(item.question->text));
        }
    });
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(side);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);

    // Connected after setModel, which gives the view a new selection model; one taken earlier
    // would no longer be the view's.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ItemsPage::showItem);
    connect(m_flaggedOnly, &QCheckBox::toggled, this, [this](bool on) {
        // A dot needs one character, so only rows with some text under the flags pass; an empty
        // pattern lets every row through.
        m_sorted->setFilterRegularExpression(on ? QStringLiteral(".") : QString());
        fitRows();
    });
}

// The rows are indexes into these results, so the two are replaced together. While another tab is
// shown the work is put off, and showEvent makes up for it.
void ItemsPage::setData(std::shared_ptr<const journal::Results> results, std::vector<int> rows)
{
    m_data = std::move(results);
    m_rows = std::move(rows);
    m_stale = true;
    if (isVisible()) {
        refresh();
    }
}

void ItemsPage::showEvent(QShowEvent *event)
{
    JournalPage::showEvent(event);
    refresh();
}

// The table three fifths of the width at first, so that its flags read
// whole on a screen 1024 pixels wide; the teacher moves the split from there.
void ItemsPage::resizeEvent(QResizeEvent *event)
{
    JournalPage::resizeEvent(event);
    const int width = m_splitter->width() - m_splitter->handleWidth();
    if (!m_splitterPlaced && width > 0) {
        m_splitterPlaced = true;
        // Multiplied first, as 3 / 5 alone is 0 in whole numbers: 995 pixels give 597 to the table
        // and 398 to the panel.
        const int table = width * 3 / 5;
        m_splitter->setSizes({table, width - table});
    }
}

void ItemsPage::refresh()
{
    // Without new data since the last time, showing the tab again costs nothing and leaves the
    // current row alone.
    if (!m_stale || !m_data) {
        return;
    }
    m_stale = false;
    std::vector<journalview::Item> all = journalview::items(*m_data, m_rows);
    int graded = 0;
    for (const int row : m_rows) {
        // Both must hold: a test that ended otherwise adds 0, and so does a graded one that
        // counts() leaves out.
        graded
            += m_data->at(row).endedBy() == journal::Ending::Grade && m_data->counts(row) ? 1 : 0;
    }
    const auto flagged = std::count_if(all.begin(), all.end(),
                                       [](const journalview::Item &i) { return !i.flags.empty(); });
    m_basis->setText(QStringLiteral("Вопросов: %1, с отметками: %2. По %3 тестам, доведенным "
                                    "до оценки и сходящимся с банком (или принятым), из "
                                    "отобранных на вкладке «Результаты».")
                         .arg(all.size())
                         .arg(flagged)
                         .arg(graded));
    // The question looked at stays so when the figures change under it (a
    // decision, a filter): a teacher who cancelled it sees what came of it.
    const int place = currentPlace();
    // The place had to be read before this: currentPlace looks its row up in the items the model
    // holds at the time.
    m_model->setItems(std::move(all));
    fitRows();
    // This is what stays if the table comes out empty: the introduction, and neither button to
    // press.
    m_panel->setHtml(journalview::itemPanelIntroHtml());
    m_cancel->setEnabled(false);
    m_edit->setEnabled(false);
    // These are the proxy's rows, in the order shown. If the question is gone, is filtered out or
    // there was none, row 0 is taken.
    int row = 0;
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        const journalview::Item &item
            = m_model->item(m_sorted->mapToSource(m_sorted->index(r, 0)).row());
        if (journal::formOf(item.figures.work, item.figures.number, item.figures.revision)
            == place) {
            row = r;
            break;
        }
    }
    if (m_sorted->rowCount() > 0) {
        m_view->setCurrentIndex(m_sorted->index(row, 0));
    }
}

// The current question's form, or -1 without one. Cancellations are kept under this number, and
// unlike a row it still means the same question after a new sorting or new items.
int ItemsPage::currentPlace() const
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid() || m_model->rowCount() == 0) {
        return -1;
    }
    const journalview::Item &item = m_model->item(m_sorted->mapToSource(current).row());
    return journal::formOf(item.figures.work, item.figures.number, item.figures.revision);
}

void ItemsPage::cancelCurrent()
{
    const int place = currentPlace();
    if (place < 0 || !m_data) {
        return;
    }
    // The place is held over the dialog, not a row: events are still handled while it is open, and
    // setData may put other items in the table.
    CancelDialog dialog(m_data, place, this);
    if (dialog.exec() == QDialog::Accepted) {
        emit cancelRequested(place, dialog.choice());
    }
}

// Needed after whatever changes the flags' text or width: new items, the filter, the column
// resized.
void ItemsPage::fitRows()
{
    m_view->resizeRowsToContents();
}

// m_data is used here without a check: the rows come from refresh, which fills the model only when
// it is set.
void ItemsPage::showItem(const QModelIndex &current)
{
    if (!current.isValid()) {
        return;
    }
    const journalview::Item &item = m_model->item(m_sorted->mapToSource(current).row());
    const int place
        = journal::formOf(item.figures.work, item.figures.number, item.figures.revision);
    QString html;
    const auto cancelled = m_data->decisions().cancelled.constFind(place);
    if (cancelled != m_data->decisions().cancelled.constEnd()) {
        // The panel reads HTML, so the cancellation's text is escaped before it goes in.
        html = QStringLiteral("<p><b>⚠ %1.</b> Доля верных и различающая способность — по "
                              "ключу банка.</p>")
                   .arg(journalview::cancellationText(*cancelled).toHtmlEscaped());
    }
    m_panel->setHtml(html + journalview::itemPanelHtml(item, today()));
    m_cancel->setEnabled(true);
    // Cancelling is offered for any question shown, editing only for a flagged one that has its
    // bank question.
    m_edit->setEnabled(!item.flags.empty() && item.question);
    // One button does both: cancelCurrent passes on the dialog's choice, and an empty choice
    // restores the question.
    m_cancel->setText(cancelled != m_data->decisions().cancelled.constEnd()
                          ? QStringLiteral("&Вернуть вопрос…")
                          : QStringLiteral("&Отменить вопрос…"));
}
