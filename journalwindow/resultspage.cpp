#include "resultspage.h"

#include "bank/bank.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Tab leaves the field for the next control, as everywhere in a form; the
// arrows and the mouse still move between the day, month and year.
class DayEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

} // namespace

ResultsPage::ResultsPage(QWidget *parent) : JournalPage(QStringLiteral("&Результаты"), parent)
{
    setObjectName(QStringLiteral("ResultsPage"));
    qRegisterMetaType<journal::Filter>();
    auto *layout = new QVBoxLayout(this);

    // Two rows, so that the filters fit a screen 1024 pixels wide: what and
    // when above, who and which tests below.
    auto *filters = new QGridLayout;
    const auto label = [this](const QString &text, QWidget *field) {
        auto *l = new QLabel(text, this);
        l->setBuddy(field);
        return l;
    };
    m_work = new QComboBox(this);
    m_work->setObjectName(QStringLiteral("work"));
    m_work->addItem(QStringLiteral("все работы"), 0);
    for (const bank::LabBlock *block : bank::LabBlocks) {
        m_work->addItem(journalview::workText(block->labNumber), block->labNumber);
    }
    // Narrow enough for the two rows to fit 1024 pixels in a larger face;
    // the list opens as wide as its titles.
    m_work->setMinimumContentsLength(16);
    m_work->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filters->addWidget(label(QStringLiteral("Ра&бота:"), m_work), 0, 0);
    filters->addWidget(m_work, 0, 1);

    m_from = new DayEdit(this);
    m_to = new DayEdit(this);
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setDate(QDate::currentDate());
    }
    m_from->setObjectName(QStringLiteral("from"));
    m_to->setObjectName(QStringLiteral("to"));
    auto *days = new QHBoxLayout;
    days->addWidget(label(QStringLiteral("&с"), m_from));
    days->addWidget(m_from);
    days->addWidget(label(QStringLiteral("&по"), m_to));
    days->addWidget(m_to);
    days->addStretch();
    filters->addLayout(days, 0, 2);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setPlaceholderText(QStringLiteral("фамилия, группа, компьютер"));
    m_text->setClearButtonEnabled(true);
    m_text->setAccessibleName(QStringLiteral("Поиск"));
    m_text->setAccessibleDescription(m_text->placeholderText());
    filters->addWidget(label(QStringLiteral("П&оиск:"), m_text), 1, 0);
    filters->addWidget(m_text, 1, 1);

    m_lastOnly = new QCheckBox(QStringLiteral("только &последняя попытка"), this);
    m_lastOnly->setObjectName(QStringLiteral("lastOnly"));
    m_lastOnly->setToolTip(
        QStringLiteral("Последний из отобранных тестов каждого студента по каждой работе"));
    m_unfinishedOnly = new QCheckBox(QStringLiteral("только &незаконченные"), this);
    m_unfinishedOnly->setObjectName(QStringLiteral("unfinishedOnly"));
    auto *choices = new QHBoxLayout;
    choices->addWidget(m_lastOnly);
    choices->addWidget(m_unfinishedOnly);
    choices->addStretch();
    filters->addLayout(choices, 1, 2);
    filters->setColumnStretch(1, 3);
    filters->setColumnStretch(2, 2);
    // On a screen narrower than the filters (large fonts, a small screen)
    // they scroll sideways rather than push the window past the screen.
    auto *holder = new QWidget;
    filters->setContentsMargins(0, 0, 0, 0);
    holder->setLayout(filters);
    auto *filtersArea = new QScrollArea(this);
    filtersArea->setObjectName(QStringLiteral("filtersArea"));
    filtersArea->setFrameShape(QFrame::NoFrame);
    filtersArea->setFocusPolicy(Qt::NoFocus);
    filtersArea->setWidgetResizable(true);
    filtersArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filtersArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    filtersArea->setWidget(holder);
    filtersArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    filtersArea->setFixedHeight(holder->sizeHint().height()
                                + filtersArea->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(filtersArea);

    m_model = new ResultsModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("results"));
    m_view->setAccessibleName(QStringLiteral("Результаты тестов"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    // Tab leaves the table for the next control, as in a form; the arrows move in it.
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(0, Qt::DescendingOrder);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setHighlightSections(false);
    fitColumns();
    m_view->viewport()->installEventFilter(this);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (m_sizing) {
            return;
        }
        // The teacher sized the student or the work: both stay as they are
        // then. Another column: they share what is left of it.
        if (column == m_studentColumn || column == m_workColumn) {
            m_sharing = false;
        } else {
            shareTheRest();
        }
    });
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid()) {
            emit testActivated(m_model->entryAt(index.row()));
        }
    });
    layout->addWidget(m_view, 1);

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totals"));
    m_totals->setTextFormat(Qt::PlainText);
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_totals->setWordWrap(true);
    layout->addWidget(m_totals);

    m_textDelay = new QTimer(this);
    m_textDelay->setSingleShot(true);
    m_textDelay->setInterval(150);
    connect(m_textDelay, &QTimer::timeout, this, &ResultsPage::applyFilter);
    connect(m_text, &QLineEdit::textChanged, m_textDelay, qOverload<>(&QTimer::start));
    connect(m_work, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ResultsPage::applyFilter);
    connect(m_from, &QDateEdit::dateChanged, this, &ResultsPage::applyFilter);
    connect(m_to, &QDateEdit::dateChanged, this, &ResultsPage::applyFilter);
    connect(m_lastOnly, &QCheckBox::toggled, this, &ResultsPage::applyFilter);
    connect(m_unfinishedOnly, &QCheckBox::toggled, this, &ResultsPage::applyFilter);
}

// The short columns as wide as their longest text in the window's font;
// the student and the work share the rest, so that every column is in
// view on a screen 1024 pixels wide.
void ResultsPage::fitColumns()
{
    QHeaderView *header = m_view->horizontalHeader();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    QFont bold = m_view->font();
    bold.setBold(true);
    const QFontMetrics plain(m_view->font());
    const QFontMetrics strong(bold);
    // The cell's own margins on both sides, and a hair of air.
    QStyle *style = m_view->style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    // The head's text, its margins and the sort's arrow beside it: Qt 5's
    // own hint is wider by half as much again.
    const QFontMetrics heads(header->font());
    const int headMargins = 3 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
        + style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const auto fit = [&](int column, const QStringList &samples, const QFontMetrics &metrics) {
        int width = heads.horizontalAdvance(
                        m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
            + headMargins;
        for (const QString &sample : samples) {
            width = std::max(width, metrics.horizontalAdvance(sample) + margins);
        }
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    };
    QStringList grades;
    for (int g = 0; g < journal::GradeCount; ++g) {
        grades << journal::gradeWord(g);
    }
    QStringList endings;
    for (const journal::Ending ending :
         {journal::Ending::Grade, journal::Ending::Exit, journal::Ending::Quit}) {
        endings << journalview::endingText(ending);
    }
    for (int column = 0; column < m_model->columnCount(); ++column) {
        switch (ResultsModel::Columns[column]) {
        case journal::Column::Started:
            // Bold with its mark where the test came while the window was open.
            fit(column,
                {ResultsModel::ArrivedMark
                 + journalview::timeText(QDateTime(QDate(2026, 12, 28), QTime(20, 48)))},
                strong);
            break;
        case journal::Column::Student:
            m_studentColumn = column;
            break;
        case journal::Column::Work:
            m_workColumn = column;
            break;
        case journal::Column::Right:
        case journal::Column::Wrong:
            fit(column, {QStringLiteral("0")}, plain);
            break;
        case journal::Column::Grade:
            fit(column, grades, strong);
            break;
        case journal::Column::Ending:
            fit(column, endings, plain);
            break;
        case journal::Column::Computer:
            fit(column, {QStringLiteral("lab10-pc00")}, plain);
            break;
        }
    }
    header->setStretchLastSection(false);
    shareTheRest();
}

// The student and the work share what the other columns leave of the
// table's width: the name a little more on a narrow screen, as much as a
// long name takes on a wide one, and the work the rest.
void ResultsPage::shareTheRest()
{
    if (!m_sharing || m_studentColumn < 0 || m_workColumn < 0) {
        return;
    }
    QHeaderView *header = m_view->horizontalHeader();
    int rest = m_view->viewport()->width();
    for (int column = 0; column < header->count(); ++column) {
        if (column != m_studentColumn && column != m_workColumn) {
            rest -= header->sectionSize(column);
        }
    }
    const int least = header->minimumSectionSize();
    const int longName = m_view->fontMetrics().horizontalAdvance(
        QStringLiteral("Константинопольская Александра Владимировна"));
    const int student = std::max(least, std::min(rest * 11 / 20, longName));
    const int work = std::max(least, rest - student);
    m_sizing = true;
    header->resizeSection(m_studentColumn, student);
    header->resizeSection(m_workColumn, work);
    m_sizing = false;
}

bool ResultsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        shareTheRest();
    }
    return JournalPage::eventFilter(watched, event);
}

namespace {

// An entry by its file's name, in results read anew: the entries are in the
// order of their names.
int entryOfFile(const journal::Results &results, const QByteArray &name)
{
    const journal::Entries &entries = results.entries();
    const std::string_view wanted(name.constData(), std::size_t(name.size()));
    std::size_t low = 0, high = entries.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (entries.at(mid).fileBytes() < wanted) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low < entries.size() && entries.at(low).fileBytes() == wanted ? static_cast<int>(low)
                                                                         : -1;
}

} // namespace

void ResultsPage::setData(std::shared_ptr<const journal::Results> results, bool keepDays,
                          std::vector<bool> arrived)
{
    // What the teacher was looking at, by the files' names: the entries'
    // places change when files come or go.
    QByteArray current, top;
    const QScrollBar *bar = m_view->verticalScrollBar();
    const bool atTop = bar->value() == bar->minimum();
    const int horizontal = m_view->horizontalScrollBar()->value();
    if (keepDays && m_data) {
        const QModelIndex index = m_view->currentIndex();
        if (index.isValid()) {
            current = QByteArray(m_data->at(m_model->entryAt(index.row())).fileBytes().data(),
                                 int(m_data->at(m_model->entryAt(index.row())).fileBytes().size()));
        }
        const int topRow = m_view->rowAt(0);
        if (topRow >= 0 && !atTop) {
            const std::string_view name = m_data->at(m_model->entryAt(topRow)).fileBytes();
            top = QByteArray(name.data(), int(name.size()));
        }
    }
    const int currentColumn
        = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : 0;

    m_data = std::move(results);
    // The filter's days span the journal, so that nothing is left out at first.
    QDate first, last;
    QSet<int> works;
    for (std::size_t i = 0; i < m_data->entries().size(); ++i) {
        const journal::RecordRef r = m_data->at(static_cast<int>(i));
        const QDate day = r.startedDay();
        first = first.isValid() ? std::min(first, day) : day;
        last = last.isValid() ? std::max(last, day) : day;
        // Works the bank no longer has, from older records.
        if (!works.contains(r.work())) {
            works.insert(r.work());
            if (m_work->findData(r.work()) < 0) {
                const QSignalBlocker c(m_work);
                m_work->addItem(journalview::workText(r.work(), r.title()), r.work());
            }
        }
    }
    {
        const QSignalBlocker a(m_from), b(m_to);
        if (!keepDays) {
            m_from->setDate(first.isValid() ? first : QDate::currentDate());
            m_to->setDate(last.isValid() ? std::max(last, QDate::currentDate())
                                         : QDate::currentDate());
        } else if (last.isValid() && last > m_to->date()
                   && m_to->date() >= QDate::currentDate().addDays(-1)) {
            // A lab past midnight: the days still reach the latest test.
            m_to->setDate(last);
        }
    }
    m_model->setResults(m_data, std::move(arrived));
    applyFilter();

    if (!current.isEmpty() || !top.isEmpty()) {
        const auto rowOf = [&](const QByteArray &name) {
            const int entry = entryOfFile(*m_data, name);
            if (entry < 0) {
                return -1;
            }
            const std::vector<int> &rows = m_model->rows();
            const auto it = std::find(rows.begin(), rows.end(), entry);
            return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
        };
        if (const int row = current.isEmpty() ? -1 : rowOf(current); row >= 0) {
            const QModelIndex index = m_model->index(row, currentColumn);
            m_view->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        if (const int row = top.isEmpty() ? -1 : rowOf(top); row >= 0) {
            m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
        }
    }
    if (keepDays && atTop) {
        m_view->scrollToTop();
    }
    m_view->horizontalScrollBar()->setValue(horizontal);
}

void ResultsPage::focusSearch()
{
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void ResultsPage::applyFilter()
{
    if (!m_data) {
        return;
    }
    journal::Filter filter;
    filter.work = m_work->currentData().toInt();
    filter.from = m_from->date();
    filter.to = m_to->date();
    filter.text = m_text->text();
    filter.lastAttemptOnly = m_lastOnly->isChecked();
    filter.unfinishedOnly = m_unfinishedOnly->isChecked();
    m_model->setFilter(filter);

    const journal::Totals totals = journal::totalsOf(*m_data, m_model->rows());
    std::vector<bool> seen(static_cast<std::size_t>(m_data->studentCount()), false);
    int students = 0;
    for (const int row : m_model->rows()) {
        const auto student = static_cast<std::size_t>(m_data->studentOf(row));
        students += seen[student] ? 0 : 1;
        seen[student] = true;
    }
    m_totals->setText(QStringLiteral("Показано тестов: %1 из %2, студентов: %3. ")
                          .arg(totals.tests)
                          .arg(m_data->size())
                          .arg(students)
                      + journalview::gradeShares(totals) + u'.');
    emit filterChanged(filter);
}
