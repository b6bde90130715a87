#include "journalwindow.h"

#include "testdialog.h"

#include "bank/bank.h"
#include "bank/exportdocuments.h"
#include "bank/records.h"
#include "forms/accessibility.h"
#include "journal/spool.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <thread>

namespace {

constexpr auto SettingsOrganization = "tamviron";
constexpr auto SettingsApplication = "tamviron-journal";
constexpr int ResultsTab = 0;
constexpr int ItemsTab = 1;
constexpr int ProblemsTab = 2;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString problemKindText(journal::Problem::Kind kind)
{
    switch (kind) {
    case journal::Problem::Unreadable:
        return QStringLiteral("не читается");
    case journal::Problem::Malformed:
        return QStringLiteral("не запись журнала");
    case journal::Problem::Unfinished:
        return QStringLiteral("копия не закончена");
    case journal::Problem::Duplicate:
        return QStringLiteral("повтор");
    }
    return {};
}

bank::Date today()
{
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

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

// What a reading in progress shares with its thread. The thread holds it
// too: the window may close before a slow share answers.
struct JournalWindow::Loading
{
    QString folder;
    std::atomic<bool> cancel {false};
    std::atomic<int> found {-1};
    std::atomic<int> done {0};
    journal::Reading reading;
    std::shared_ptr<journal::Results> results;
    int spoolWaiting = 0;

    std::mutex mutex;
    QObject *receiver = nullptr; // cleared when the window goes
};

JournalWindow::JournalWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("JournalWindow"));
    m_config = journal::systemConfig();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(buildResultsTab(), QStringLiteral("&Результаты"));
    m_tabs->addTab(buildItemsTab(), QStringLiteral("&Вопросы"));
    m_tabs->addTab(buildProblemsTab(), QStringLiteral("&Неполадки"));
    setCentralWidget(m_tabs);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == ItemsTab) {
            refreshItems();
        }
    });

    buildMenus();
    // A text field tells screen readers of its caret before its focus, and
    // Orca then moves to it without a word: once both are out, it is told
    // of the focus again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (qobject_cast<QLineEdit *>(now) && isAncestorOf(now)) {
            QTimer::singleShot(0, now, [now] { forms::readFocusAgain(now); });
        }
    });
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, &JournalWindow::showProgress);
    resize(1260, 760);
    m_status->setText(QStringLiteral("Папка журнала не выбрана: «Файл» → «Открыть папку…»"));
}

JournalWindow::~JournalWindow()
{
    if (m_loading) {
        m_loading->cancel = true;
        std::lock_guard lock(m_loading->mutex);
        m_loading->receiver = nullptr;
    }
}

QString JournalWindow::startFolder()
{
    const QSettings settings(QSettings::UserScope, QLatin1String(SettingsOrganization),
                             QLatin1String(SettingsApplication));
    const QString chosen = settings.value(QStringLiteral("folder")).toString();
    if (!chosen.isEmpty()) {
        return chosen;
    }
    return journal::systemConfig().folder;
}

void JournalWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    QAction *open
        = file->addAction(QStringLiteral("&Открыть папку…"), this, &JournalWindow::chooseFolder);
    open->setShortcut(QKeySequence::Open);
    QAction *reread = file->addAction(QStringLiteral("О&бновить"), this, &JournalWindow::reload);
    reread->setShortcut(QKeySequence::Refresh);
    file->addSeparator();
    QAction *csv = file->addAction(QStringLiteral("Результаты для &таблицы (CSV)…"), this,
                                   &JournalWindow::saveResultsCsv);
    csv->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    QAction *pdf = file->addAction(QStringLiteral("&Лист для подписи (PDF)…"), this,
                                   &JournalWindow::saveResultsPdf);
    pdf->setShortcut(QKeySequence::Print);
    QAction *itemsCsv = file->addAction(QStringLiteral("&Вопросы для таблицы (CSV)…"), this,
                                        &JournalWindow::saveItemsCsv);
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("В&ыход"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    m_needData = {reread, csv, pdf, itemsCsv};
    for (QAction *action : std::as_const(m_needData)) {
        action->setEnabled(false);
    }
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Правка"));
    QAction *find = edit->addAction(QStringLiteral("&Найти…"), this, [this] {
        m_tabs->setCurrentIndex(ResultsTab);
        m_text->setFocus(Qt::ShortcutFocusReason);
        m_text->selectAll();
    });
    find->setShortcut(QKeySequence::Find);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->addAction(QStringLiteral("&О программе"), this, &JournalWindow::about);
}

QWidget *JournalWindow::buildResultsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);

    auto *filters = new QHBoxLayout;
    auto *choices = new QHBoxLayout;
    const auto labelled = [&](const QString &text, QWidget *field) {
        auto *label = new QLabel(text, tab);
        label->setBuddy(field);
        filters->addWidget(label);
        filters->addWidget(field);
    };
    m_work = new QComboBox(tab);
    m_work->setObjectName(QStringLiteral("work"));
    m_work->addItem(QStringLiteral("все работы"), 0);
    for (const bank::LabBlock *block : bank::LabBlocks) {
        m_work->addItem(journalview::workText(block->labNumber), block->labNumber);
    }
    m_work->setMinimumContentsLength(30);
    m_work->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    labelled(QStringLiteral("Ра&бота:"), m_work);

    m_from = new DayEdit(tab);
    m_to = new DayEdit(tab);
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setDate(QDate::currentDate());
    }
    m_from->setObjectName(QStringLiteral("from"));
    m_to->setObjectName(QStringLiteral("to"));
    labelled(QStringLiteral("&с"), m_from);
    labelled(QStringLiteral("&по"), m_to);

    m_text = new QLineEdit(tab);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setPlaceholderText(QStringLiteral("фамилия, группа, компьютер"));
    m_text->setClearButtonEnabled(true);
    m_text->setAccessibleName(QStringLiteral("Поиск"));
    m_text->setAccessibleDescription(m_text->placeholderText());
    labelled(QStringLiteral("П&оиск:"), m_text);

    m_lastOnly = new QCheckBox(QStringLiteral("только &последняя попытка"), tab);
    m_lastOnly->setObjectName(QStringLiteral("lastOnly"));
    m_lastOnly->setToolTip(
        QStringLiteral("Последний из отобранных тестов каждого студента по каждой работе"));
    m_unfinishedOnly = new QCheckBox(QStringLiteral("только &незаконченные"), tab);
    m_unfinishedOnly->setObjectName(QStringLiteral("unfinishedOnly"));
    m_text->setMinimumWidth(240);
    filters->addStretch();
    choices->addWidget(m_lastOnly);
    choices->addWidget(m_unfinishedOnly);
    choices->addStretch();
    layout->addLayout(filters);
    layout->addLayout(choices);

    m_results = new ResultsModel(this);
    m_resultsView = new QTableView(tab);
    m_resultsView->setObjectName(QStringLiteral("results"));
    m_resultsView->setAccessibleName(QStringLiteral("Результаты тестов"));
    m_resultsView->setModel(m_results);
    m_resultsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultsView->setAlternatingRowColors(true);
    // Tab leaves the table for the next control, as in a form; the arrows move in it.
    m_resultsView->setTabKeyNavigation(false);
    m_resultsView->setWordWrap(false);
    m_resultsView->setSortingEnabled(true);
    m_resultsView->sortByColumn(0, Qt::DescendingOrder);
    m_resultsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_resultsView->verticalHeader()->setDefaultSectionSize(m_resultsView->fontMetrics().height()
                                                           + 6);
    m_resultsView->horizontalHeader()->setHighlightSections(false);
    m_resultsView->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {125, 250, 310, 55, 70, 165, 135, 100};
    for (int column = 0; column < int(std::size(widths)); ++column) {
        m_resultsView->setColumnWidth(column, widths[column]);
    }
    connect(m_resultsView, &QTableView::activated, this, &JournalWindow::showTest);
    layout->addWidget(m_resultsView, 1);

    m_totals = new QLabel(tab);
    m_totals->setObjectName(QStringLiteral("totals"));
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_totals->setWordWrap(true);
    layout->addWidget(m_totals);

    m_textDelay = new QTimer(this);
    m_textDelay->setSingleShot(true);
    m_textDelay->setInterval(150);
    connect(m_textDelay, &QTimer::timeout, this, &JournalWindow::applyFilter);
    connect(m_text, &QLineEdit::textChanged, m_textDelay, qOverload<>(&QTimer::start));
    connect(m_work, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &JournalWindow::applyFilter);
    connect(m_from, &QDateEdit::dateChanged, this, &JournalWindow::applyFilter);
    connect(m_to, &QDateEdit::dateChanged, this, &JournalWindow::applyFilter);
    connect(m_lastOnly, &QCheckBox::toggled, this, &JournalWindow::applyFilter);
    connect(m_unfinishedOnly, &QCheckBox::toggled, this, &JournalWindow::applyFilter);
    return tab;
}

QWidget *JournalWindow::buildItemsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *top = new QHBoxLayout;
    m_itemsBasis = new QLabel(tab);
    m_itemsBasis->setWordWrap(true);
    top->addWidget(m_itemsBasis, 1);
    m_flaggedOnly = new QCheckBox(QStringLiteral("только с &отметками"), tab);
    m_flaggedOnly->setObjectName(QStringLiteral("flaggedOnly"));
    top->addWidget(m_flaggedOnly);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Horizontal, tab);
    m_items = new ItemsModel(this);
    m_itemsSorted = new QSortFilterProxyModel(this);
    m_itemsSorted->setSourceModel(m_items);
    m_itemsSorted->setSortRole(ItemsModel::SortRole);
    m_itemsSorted->setFilterKeyColumn(ItemsModel::Flags);
    m_itemsView = new QTableView(split);
    m_itemsView->setObjectName(QStringLiteral("items"));
    m_itemsView->setAccessibleName(QStringLiteral("Вопросы"));
    m_itemsView->setModel(m_itemsSorted);
    m_itemsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_itemsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemsView->setAlternatingRowColors(true);
    m_itemsView->setTabKeyNavigation(false);
    m_itemsView->setSortingEnabled(true);
    m_itemsView->sortByColumn(ItemsModel::Place, Qt::AscendingOrder);
    m_itemsView->verticalHeader()->hide();
    m_itemsView->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {60, 60, 60, 75, 95, 85, 200};
    for (int column = 0; column < int(std::size(widths)); ++column) {
        m_itemsView->setColumnWidth(column, widths[column]);
    }
    m_itemText = new QTextBrowser(split);
    m_itemText->setObjectName(QStringLiteral("itemText"));
    m_itemText->setAccessibleName(QStringLiteral("Вопрос и его ответы"));
    split->addWidget(m_itemsView);
    split->addWidget(m_itemText);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({660, 480});
    layout->addWidget(split, 1);

    connect(m_itemsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalWindow::showItem);
    connect(m_flaggedOnly, &QCheckBox::toggled, this, [this](bool on) {
        m_itemsSorted->setFilterRegularExpression(on ? QStringLiteral(".") : QString());
    });
    return tab;
}

QWidget *JournalWindow::buildProblemsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_setup = new QLabel(tab);
    m_setup->setObjectName(QStringLiteral("setup"));
    m_setup->setWordWrap(true);
    m_setup->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_setup);
    m_problems = new QTableWidget(0, 3, tab);
    m_problems->setObjectName(QStringLiteral("problems"));
    m_problems->setAccessibleName(QStringLiteral("Файлы, которые не стали записями"));
    m_problems->setHorizontalHeaderLabels(
        {QStringLiteral("Файл"), QStringLiteral("Что с ним"), QStringLiteral("Почему")});
    m_problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_problems->setWordWrap(false);
    m_problems->setTabKeyNavigation(false);
    m_problems->verticalHeader()->hide();
    m_problems->horizontalHeader()->setStretchLastSection(true);
    m_problems->setColumnWidth(0, 380);
    m_problems->setColumnWidth(1, 150);
    layout->addWidget(m_problems, 1);
    return tab;
}

void JournalWindow::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Папка журнала"), m_folder.isEmpty() ? startFolder() : m_folder);
    if (folder.isEmpty()) {
        return;
    }
    QSettings settings(QSettings::UserScope, QLatin1String(SettingsOrganization),
                       QLatin1String(SettingsApplication));
    settings.setValue(QStringLiteral("folder"), QDir::fromNativeSeparators(folder));
    openFolder(folder);
}

void JournalWindow::reload()
{
    if (!m_folder.isEmpty()) {
        openFolder(m_folder);
    }
}

void JournalWindow::openFolder(const QString &folder)
{
    if (m_loading) {
        m_loading->cancel = true;
        std::lock_guard lock(m_loading->mutex);
        m_loading->receiver = nullptr;
    }
    m_folder = QDir::fromNativeSeparators(folder);
    // The application's name follows it in the title.
    setWindowTitle(native(m_folder));
    auto loading = std::make_shared<Loading>();
    loading->folder = m_folder;
    loading->receiver = this;
    m_loading = loading;
    for (QAction *action : std::as_const(m_needData)) {
        action->setEnabled(false);
    }
    m_status->setText(QStringLiteral("Чтение папки %1…").arg(native(m_folder)));
    m_progress->start();

    std::thread([loading] {
        journal::ReadOptions options;
        options.cancel = &loading->cancel;
        options.found = &loading->found;
        options.done = &loading->done;
        loading->reading = journal::readFolder(loading->folder, options);
        loading->results = std::make_shared<journal::Results>(std::move(loading->reading.entries));
        loading->reading.entries.clear();
        // What this computer itself has not yet sent, for the teacher at a
        // lab's computer.
        journal::Spool spool(journal::Spool::defaultFolder());
        loading->spoolWaiting = static_cast<int>(spool.waiting().size());
        std::lock_guard lock(loading->mutex);
        if (loading->receiver) {
            QMetaObject::invokeMethod(
                loading->receiver,
                [loading] {
                    if (auto *window = qobject_cast<JournalWindow *>(loading->receiver)) {
                        window->loadingDone(loading);
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void JournalWindow::showProgress()
{
    if (!m_loading) {
        m_progress->stop();
        return;
    }
    const int found = m_loading->found;
    m_status->setText(found < 0 ? QStringLiteral("Чтение папки %1…").arg(native(m_folder))
                                : QStringLiteral("Чтение папки %1: %2 из %3 файлов…")
                                      .arg(native(m_folder))
                                      .arg(m_loading->done.load())
                                      .arg(found));
}

void JournalWindow::loadingDone(const std::shared_ptr<Loading> &loading)
{
    if (loading != m_loading) {
        return;
    }
    m_loading.reset();
    m_progress->stop();
    const journal::Reading &reading = loading->reading;
    m_data = loading->results;

    // The filter's days span the journal, so that nothing is left out at first.
    QDate first, last;
    for (const journal::Entry &entry : m_data->entries()) {
        const QDate day = entry.record.started.date();
        first = first.isValid() ? std::min(first, day) : day;
        last = last.isValid() ? std::max(last, day) : day;
    }
    {
        const QSignalBlocker a(m_from), b(m_to), c(m_work);
        m_from->setDate(first.isValid() ? first : QDate::currentDate());
        m_to->setDate(last.isValid() ? std::max(last, QDate::currentDate()) : QDate::currentDate());
        // Works the bank no longer has, from older records.
        for (const journal::Entry &entry : m_data->entries()) {
            if (m_work->findData(entry.record.work) < 0) {
                m_work->addItem(journalview::workText(entry.record.work, entry.record.title),
                                entry.record.work);
            }
        }
    }
    m_results->setResults(m_data);
    applyFilter();

    // The files that are not records, and why.
    m_problems->setRowCount(static_cast<int>(reading.problems.size()));
    int row = 0;
    for (const journal::Problem &problem : reading.problems) {
        const QString cells[] = {problem.file, problemKindText(problem.kind), problem.reason};
        for (int column = 0; column < 3; ++column) {
            auto *cell = new QTableWidgetItem(cells[column]);
            cell->setToolTip(cells[column]);
            m_problems->setItem(row, column, cell);
        }
        ++row;
    }
    const int faulty
        = reading.count(journal::Problem::Unreadable) + reading.count(journal::Problem::Malformed);
    const int duplicates = reading.count(journal::Problem::Duplicate);
    const int unfinished = reading.count(journal::Problem::Unfinished);
    m_tabs->setTabText(ProblemsTab,
                       reading.problems.empty()
                           ? QStringLiteral("&Неполадки")
                           : QStringLiteral("&Неполадки (%1)").arg(reading.problems.size()));

    QStringList setup;
    if (!reading.error.isEmpty()) {
        setup << QStringLiteral("<b>Папку %1 не удалось прочесть: %2.</b>")
                     .arg(native(m_folder).toHtmlEscaped(), reading.error.toHtmlEscaped());
    }
    if (m_config.on) {
        setup << QStringLiteral("Журнал этого компьютера (%1): папка %2.")
                     .arg(native(m_config.source).toHtmlEscaped(),
                          native(m_config.folder).toHtmlEscaped());
    } else {
        setup << QStringLiteral("На этом компьютере журнал не включен.");
    }
    for (const QString &problem : std::as_const(m_config.problems)) {
        setup << QStringLiteral("<b>Настройка журнала: %1.</b>").arg(problem.toHtmlEscaped());
    }
    if (loading->spoolWaiting > 0) {
        setup << QStringLiteral("<b>В очереди этого компьютера (%1) ждут отправки в папку "
                                "записей: %2.</b> Они уйдут, когда папка станет доступна.")
                     .arg(native(journal::Spool::defaultFolder()).toHtmlEscaped())
                     .arg(loading->spoolWaiting);
    }
    setup << QStringLiteral("Файлов записей: %1; прочитано тестов: %2; не прочитано: %3; "
                            "повторов (считаются один раз): %4; незаконченных копий: %5.")
                 .arg(reading.files)
                 .arg(m_data->size())
                 .arg(faulty)
                 .arg(duplicates)
                 .arg(unfinished);
    m_setup->setText(setup.join(QStringLiteral("<br>")));

    QString status = reading.error.isEmpty()
        ? QStringLiteral("Папка %1: тестов %2").arg(native(m_folder)).arg(m_data->size())
        : QStringLiteral("Папку %1 не удалось прочесть: %2").arg(native(m_folder), reading.error);
    if (faulty > 0) {
        status += QStringLiteral("; файлов с неполадками: %1 (вкладка «Неполадки»)").arg(faulty);
    }
    if (duplicates > 0) {
        status += QStringLiteral("; повторов: %1").arg(duplicates);
    }
    m_status->setText(status);
    for (QAction *action : std::as_const(m_needData)) {
        action->setEnabled(true);
    }
    emit loaded();
}

void JournalWindow::applyFilter()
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
    m_results->setFilter(filter);

    const journal::Totals totals = journal::totalsOf(*m_data, m_results->rows());
    QStringList parts;
    for (int g = 0; g < journal::GradeCount; ++g) {
        parts << QStringLiteral("%1 — %2 (%3)")
                     .arg(journal::gradeWord(g))
                     .arg(totals.grades[g])
                     .arg(journalview::percent(totals.grades[g], totals.tests));
    }
    parts << QStringLiteral("не закончено — %1 (%2)")
                 .arg(totals.unfinished)
                 .arg(journalview::percent(totals.unfinished, totals.tests));
    m_totals->setText(
        QStringLiteral("Показано тестов: %1 из %2. ").arg(totals.tests).arg(m_data->size())
        + parts.join(QStringLiteral("; ")) + u'.');
    m_itemsStale = true;
    if (m_tabs->currentIndex() == ItemsTab) {
        refreshItems();
    }
}

void JournalWindow::refreshItems()
{
    if (!m_itemsStale || !m_data) {
        return;
    }
    m_itemsStale = false;
    std::vector<journalview::Item> all = journalview::items(*m_data, m_results->rows());
    int graded = 0;
    for (const int row : m_results->rows()) {
        graded += m_data->record(row).endedBy == journal::Ending::Grade ? 1 : 0;
    }
    const auto flagged = std::count_if(all.begin(), all.end(),
                                       [](const journalview::Item &i) { return !i.flags.empty(); });
    m_itemsBasis->setText(QStringLiteral("Вопросов: %1, с отметками: %2. По %3 тестам, доведенным "
                                         "до оценки, из отобранных на вкладке «Результаты».")
                              .arg(all.size())
                              .arg(flagged)
                              .arg(graded));
    m_items->setItems(std::move(all));
    for (int column = 0; column < ItemsModel::Flags; ++column) {
        m_itemsView->resizeColumnToContents(column);
    }
    m_itemText->setHtml(QStringLiteral("<p>%1</p>").arg(journalview::methodText().toHtmlEscaped()));
    if (m_itemsSorted->rowCount() > 0) {
        m_itemsView->setCurrentIndex(m_itemsSorted->index(0, 0));
    }
}

void JournalWindow::showTest(const QModelIndex &index)
{
    if (!index.isValid() || !m_data) {
        return;
    }
    TestDialog dialog(m_data->entries()[static_cast<std::size_t>(m_results->entryAt(index.row()))],
                      this);
    dialog.exec();
}

void JournalWindow::showItem(const QModelIndex &current)
{
    if (!current.isValid()) {
        return;
    }
    const journalview::Item &item = m_items->item(m_itemsSorted->mapToSource(current).row());
    const journal::ItemStatistics &f = item.figures;
    const auto esc = [](const QString &text) { return text.toHtmlEscaped(); };
    QString html = QStringLiteral("<h3>Вопрос %1.%2</h3>").arg(f.work).arg(f.number);
    if (!item.question) {
        html += QStringLiteral("<p><i>Этого вопроса нет в банке этой версии программы: запись "
                               "сделана по прежнему банку.</i></p>");
    } else {
        html += QStringLiteral("<p><b>%1</b></p>").arg(esc(bank::toQString(item.question->text)));
        const QString right = bank::toQString(item.question->answers.field[0]);
        html += QStringLiteral("<table cellspacing=0 cellpadding=2>");
        html += QStringLiteral(
                    "<tr><td>✓ <b>%1</b></td><td align=right>%2</td><td align=right>%3</td></tr>")
                    .arg(esc(right))
                    .arg(f.chosen.value(right))
                    .arg(journalview::percent(f.chosen.value(right), f.asked));
        for (const journalview::WrongAnswer &w : item.wrong) {
            const bool unused = item.unusedAnswers.contains(w.text);
            html += QStringLiteral(
                        "<tr><td>–  %1%4</td><td align=right>%2</td><td align=right>%3</td></tr>")
                        .arg(esc(w.text))
                        .arg(w.chosen)
                        .arg(journalview::percent(w.chosen, f.asked))
                        .arg(unused ? QStringLiteral(" ⚑") : QString());
        }
        if (item.otherAnswers > 0) {
            html += QStringLiteral("<tr><td><i>ответы, которых в банке нет</i></td><td "
                                   "align=right>%1</td><td></td></tr>")
                        .arg(item.otherAnswers);
        }
        html += QStringLiteral("<tr><td><i>время истекло</i></td><td align=right>%1</td><td "
                               "align=right>%2</td></tr>")
                    .arg(f.timeouts)
                    .arg(journalview::percent(f.timeouts, f.asked));
        html += QStringLiteral("</table>");
    }
    html += QStringLiteral("<p>Задан %1; верно %2 (%3); различающая способность %4; медиана "
                           "времени ответа %5 с.</p>")
                .arg(journalview::timesText(f.asked))
                .arg(f.right)
                .arg(journalview::percent(f.right, f.asked))
                .arg(f.discrimination ? journalview::decimal(*f.discrimination)
                                      : QStringLiteral("—"))
                .arg(f.medianSeconds ? journalview::decimal(*f.medianSeconds, 1)
                                     : QStringLiteral("—"));
    if (!item.flags.empty()) {
        html += QStringLiteral("<p><b>Отметки:</b></p><ul>");
        for (const journalview::Flag flag : item.flags) {
            html += QStringLiteral("<li>⚑ %1</li>").arg(esc(journalview::flagText(flag)));
        }
        html += QStringLiteral("</ul>");
    } else if (f.asked < journalview::FlagMinAsked) {
        html += QStringLiteral("<p><i>Задан меньше %1: отметок нет, ответов слишком мало, "
                               "чтобы судить.</i></p>")
                    .arg(journalview::timesText(journalview::FlagMinAsked));
    }
    if (item.question) {
        html += QStringLiteral("<p><b>Источник:</b> %1</p>")
                    .arg(esc(bank::toQString(item.question->source)));
        const QStringList entries = journalview::registerEntries(*item.question, today());
        if (!entries.isEmpty()) {
            html += QStringLiteral("<p><b>В реестре документов:</b></p><ul>");
            for (const QString &entry : entries) {
                html += QStringLiteral("<li>%1</li>").arg(esc(entry));
            }
            html += QStringLiteral("</ul>");
        }
    }
    html += QStringLiteral("<p><small>%1</small></p>").arg(esc(journalview::methodText()));
    m_itemText->setHtml(html);
}

bool JournalWindow::saveFile(const QString &caption, const QString &suggested,
                             const QString &filter,
                             const std::function<bool(const QString &, QString *)> &write)
{
    const QString path
        = QFileDialog::getSaveFileName(this, caption, QDir::home().filePath(suggested), filter);
    if (path.isEmpty()) {
        return false;
    }
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = write(path, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        QMessageBox::warning(this, caption, error);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(native(path)), 8000);
    return true;
}

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Не удалось записать %1: %2").arg(native(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace

void JournalWindow::saveResultsCsv()
{
    if (!m_data) {
        return;
    }
    saveFile(QStringLiteral("Результаты для таблицы"), QStringLiteral("результаты.csv"),
             QStringLiteral("Таблица CSV (*.csv)"), [this](const QString &path, QString *error) {
                 return writeBytes(path, journalview::resultsCsv(*m_data, m_results->rows()),
                                   error);
             });
}

void JournalWindow::saveResultsPdf()
{
    if (!m_data) {
        return;
    }
    saveFile(QStringLiteral("Лист для подписи"), QStringLiteral("результаты.pdf"),
             QStringLiteral("PDF (*.pdf)"), [this](const QString &path, QString *error) {
                 return journalview::resultsPdf(path, *m_data, m_results->rows(),
                                                m_results->filter(), error);
             });
}

void JournalWindow::saveItemsCsv()
{
    if (!m_data) {
        return;
    }
    saveFile(QStringLiteral("Вопросы для таблицы"), QStringLiteral("вопросы.csv"),
             QStringLiteral("Таблица CSV (*.csv)"), [this](const QString &path, QString *error) {
                 return writeBytes(
                     path, journalview::itemsCsv(journalview::items(*m_data, m_results->rows())),
                     error);
             });
}

void JournalWindow::about()
{
    QMessageBox::about(
        this, QStringLiteral("О программе"),
        QStringLiteral("<p><b>Тамвирон — журнал</b>, версия %1</p>"
                       "<p>Результаты тестов, которые записывает Тамвирон, когда журнал "
                       "включен: таблица, листы для подписи, файлы для таблиц и то, что ответы "
                       "говорят о каждом вопросе банка.</p>")
            .arg(QApplication::applicationVersion()));
}
