/*
 * Ties the journal's pages, menus, status line and exports to one folder. openFolder and decide
 * give work to the loader's thread; the result comes back to folderLoaded, which replaces m_last
 * and m_data and hands them to the pages. Pages ask for decisions by signals, and these go through
 * decide, so the pages show one only after the loader has tried to write it. A filter changed on
 * the results page goes on to the items page. The actions in m_needData are off from openFolder or
 * decide until folderLoaded.
 */
#include "journalwindow.h"

#include "backgroundexport.h"
#include "bankpage.h"
#include "itemspage.h"
#include "problemspage.h"
#include "resultspage.h"
#include "sheetactions.h"
#include "sheetpage.h"
#include "testdialog.h"

#include "forms/accessibility.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {

// The same pair opens the settings wherever the folder and the roster are stored or read; with
// another pair a stored choice would not be found.
constexpr auto SettingsOrganization = "tamviron";
constexpr auto SettingsApplication = "tamviron-journal";
// What the pages are laid out for, less the frame: the results' columns,
// the filters and the question's panel at their ease.
constexpr QSize LaidOutFor(1260, 760);
// The frame the window managers draw, at most: a title bar and borders.
// Known only once the window is shown; the window is placed before.
constexpr QMargins FrameAllowance(8, 32, 8, 8);

// For showing only: paths are kept and stored with forward slashes.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The window's shortcuts before a text field's own keys: on X11 a line edit
// takes Ctrl+E for "end of line" (as Emacs has it) and the menu's Ctrl+E
// never came while the search field had the focus. The field keeps every
// key no action of the window claims.
class WindowShortcutsFirst : public QObject
{
public:
    // The window is the parent too, so the filter lives as long as the window it searches.
    explicit WindowShortcutsFirst(QWidget *window) : QObject(window), m_window(window) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt asks the focused widget with this event before it tries the shortcuts; a widget that
        // accepts it gets the key as ordinary typing.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Modifiers and key in one number, as a shortcut holds them: Ctrl+E is the control bit
            // joined with the code of E.
            const QKeySequence pressed(static_cast<int>(key->modifiers()) | key->key());
            // Searched at each key press, not kept from the start: the filters are installed
            // before buildMenus has made the actions.
            const QList<QAction *> actions = m_window->findChildren<QAction *>();
            for (const QAction *action : actions) {
                // A disabled action claims nothing: until a folder is loaded, Ctrl+E is left to
                // the field.
                if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                    // Not taken here, nor by the field: the shortcut has it.
                    event->ignore();
                    // True keeps the event from the field, which would accept it and so take the
                    // key from the shortcut.
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

JournalWindow::JournalWindow(QWidget *parent) : JournalWindow(journal::systemConfig(), parent)
{
}

// The order counts. The pages come before buildMenus, which gives the sheet page and the tabs to
// SheetActions; the loader is there before anything can ask for a folder. No folder is opened
// here: until openFolder is called, m_last and m_data are empty and the actions that need data are
// off.
JournalWindow::JournalWindow(const journal::Config &config, QWidget *parent)
    : QMainWindow(parent), m_config(config)
{
    setObjectName(QStringLiteral("JournalWindow"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    setCentralWidget(m_tabs);
    // Made without a parent: the tab widget takes each page over when addPage adds it.
    m_resultsPage = new ResultsPage;
    m_itemsPage = new ItemsPage;
    m_problemsPage = new ProblemsPage;
    addPage(m_resultsPage);
    addPage(m_itemsPage);
    addPage(m_problemsPage);
    m_sheetPage = new SheetPage;
    addPage(m_sheetPage);
    m_bankPage = new BankPage;
    addPage(m_bankPage);
    m_bankPage->setConfiguredFile(m_config.bankFile);
    // The lab's file saved here: the records are checked against it at once.
    connect(m_bankPage, &BankPage::saved, this, [this](const QString &path) {
        // Compared as absolute paths, so a relative spelling of the configured file matches too.
        // Another bank file saved on the page changes nothing here.
        if (!m_config.bankFile.isEmpty()
            && QFileInfo(path).absoluteFilePath()
                == QFileInfo(m_config.bankFile).absoluteFilePath()) {
            reload();
        }
    });
    connect(
        m_itemsPage, &ItemsPage::editRequested, this,
        [this](int work, int number, const QString &text) {
            m_tabs->setCurrentWidget(m_bankPage);
            // False when the open bank lacks the question; the teacher then stays on the bank's
            // tab and reads why in the status line.
            if (!m_bankPage->showQuestion(work, text, number)) {
                m_status->setText(
                    QStringLiteral("В открытом банке нет вопроса %1.%2.").arg(work).arg(number));
            }
        });
    connect(m_sheetPage, &SheetPage::studentAdded, this, [this](const journal::RosterEntry &entry) {
        // The change runs later, on the loader's thread. It therefore holds a copy of the entry
        // and must not touch the window or its pages; the same goes for the other changes given to
        // decide.
        decide([entry](journal::Decisions &d) { d.added.push_back({entry, journal::stampNow()}); });
    });
    connect(m_resultsPage, &ResultsPage::filterChanged, this, &JournalWindow::filterChanged);
    connect(m_resultsPage, &ResultsPage::testActivated, this, &JournalWindow::showTest);
    connect(m_problemsPage, &ProblemsPage::testActivated, this, &JournalWindow::showTest);
    connect(m_itemsPage, &ItemsPage::cancelRequested, this,
            [this](int place, std::optional<journal::Cancel> how) {
                decide([place, how](journal::Decisions &d) {
                    // With a way of cancelling, the question is cancelled so; with none, its entry
                    // is taken out, which restores it.
                    if (how) {
                        d.cancelled.insert(place, {*how, journal::stampNow()});
                    } else {
                        d.cancelled.remove(place);
                    }
                });
            });
    connect(m_problemsPage, &ProblemsPage::acceptRequested, this,
            [this](const QStringList &ids, const QStringList &files, bool accept) {
                decide([ids, files, accept](journal::Decisions &d) {
                    // One stamp for the whole batch, so that tests accepted together carry the
                    // same time.
                    const journal::Stamp stamp = journal::stampNow();
                    // The lists run side by side: ids[i] is the test and files[i] its file, so
                    // when accepting, files must be at least as long as ids. Withdrawing uses the
                    // ids alone.
                    for (decltype(ids.size()) i = 0; i < ids.size(); ++i) {
                        if (accept) {
                            d.accepted.insert(ids[i], {files[i], stamp});
                        } else {
                            d.accepted.remove(ids[i]);
                        }
                    }
                });
            });
    connect(m_problemsPage, &ProblemsPage::assignRequested, this,
            [this](const QString &key, const QString &typed, const journal::RosterEntry &entry) {
                decide([key, typed, entry](journal::Decisions &d) {
                    // What was typed is kept beside the roster's student.
                    d.assigned.insert(key,
                                      {typed,
                                       {entry.group, entry.surname, entry.name, entry.patronymic},
                                       journal::stampNow()});
                });
            });

    m_loader = new FolderLoader(this);
    connect(m_loader, &FolderLoader::progress, this, &JournalWindow::showProgress);
    connect(m_loader, &FolderLoader::loaded, this, &JournalWindow::folderLoaded);
    // The look is on the loader's thread: the window only starts it.
    m_look = new QTimer(this);
    // Only set here: the timer is started by folderLoaded, once there is a folder to look at.
    m_look->setInterval(LookInterval);
    connect(m_look, &QTimer::timeout, this, &JournalWindow::lookAgain);

    buildMenus();
    // A text field tells screen readers of its caret before its focus, and
    // Orca then moves to it without a word: once both are out, it is told
    // of the focus again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Only fields inside this window: isAncestorOf is false for those of a dialog, which is a
        // window of its own.
        if (qobject_cast<QLineEdit *>(now) && isAncestorOf(now)) {
            // A zero timer runs after the events now being handled. With the field as its context,
            // the call is dropped if the field is gone by then.
            QTimer::singleShot(0, now, [now] { forms::readFocusAgain(now); });
        }
    });
    m_status = new QLabel(this);
    // A folder's name goes into this label, and must not be read as markup.
    m_status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_status, 1);
    m_status->setText(QStringLiteral("Папка журнала не выбрана: «Файл» → «Открыть папку…»"));
    placeOnScreen();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::addPage(JournalPage *page)
{
    m_tabs->addTab(page, page->title());
    connect(page, &JournalPage::titleChanged, this, [this, page](const QString &title) {
        // The tab is looked up by its page each time, so its number need not be known here.
        m_tabs->setTabText(m_tabs->indexOf(page), title);
    });
    auto *shortcutsFirst = new WindowShortcutsFirst(this);
    // Only fields that exist now get the filter, so a page must have made its fields before it is
    // added.
    for (QWidget *field : page->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(field) || qobject_cast<QAbstractSpinBox *>(field)) {
            field->installEventFilter(shortcutsFirst);
        }
    }
}

// Fits the laid-out size and its frame into the work area, or asks for all of it. With margins of
// 8, 32, 8 and 8 the window needs 1276 × 800. A work area of 1366 × 768 leaves room for 1350 ×
// 728, too low, so it is maximized; one of 1920 × 1040 has the frame centred, with its corner at
// 322, 120.
JournalWindow::Placement JournalWindow::placement(const QRect &workArea, const QMargins &frame)
{
    const QSize room = workArea.size().shrunkBy(frame);
    if (room.width() < LaidOutFor.width() || room.height() < LaidOutFor.height()) {
        // A laptop's 1366 × 768, a lab's old 1024 × 768: all of it.
        return {workArea, true};
    }
    QRect outer(QPoint(0, 0), LaidOutFor.grownBy(frame));
    outer.moveCenter(workArea.center());
    return {outer, false};
}

void JournalWindow::placeOnScreen()
{
    const QRect workArea = screen()->availableGeometry();
    const Placement place = placement(workArea, FrameAllowance);
    // Restored from maximized, it keeps within the work area too.
    resize(place.frame.size().shrunkBy(FrameAllowance));
    // For a window, move counts the frame in and resize does not; that is why the allowance is
    // taken off the size but not off the position.
    move(place.frame.topLeft());
    if (place.maximized) {
        // Added to the present state, so that its other flags stay.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

// The user's own choice goes before the computer's configuration; an empty setting counts as no
// choice.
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

// True for either kind of export: the sheet for signing, kept in m_export, or one that
// SheetActions runs.
bool JournalWindow::isExporting() const
{
    return m_export != nullptr || m_sheetActions->isExporting();
}

bool JournalWindow::isLoading() const
{
    return m_loader->isLoading();
}

ResultsModel *JournalWindow::resultsModel() const
{
    return m_resultsPage->model();
}

QTableView *JournalWindow::resultsView() const
{
    return m_resultsPage->view();
}

// Called once, from the constructor. Actions that read the loaded folder are gathered in
// m_needData, to be turned on and off together; the rest can be used without a folder.
void JournalWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    QAction *open
        = file->addAction(QStringLiteral("&Открыть папку…"), this, &JournalWindow::chooseFolder);
    open->setShortcut(QKeySequence::Open);
    QAction *reread = file->addAction(QStringLiteral("О&бновить"), this, &JournalWindow::reload);
    reread->setShortcut(QKeySequence::Refresh);
    QAction *roster = file->addAction(QStringLiteral("Открыть с&писок студентов…"), this,
                                      &JournalWindow::chooseRoster);
    roster->setObjectName(QStringLiteral("chooseRoster"));
    file->addSeparator();
    QAction *csv = file->addAction(QStringLiteral("Результаты для &таблицы (CSV)…"), this,
                                   &JournalWindow::saveResultsCsv);
    csv->setObjectName(QStringLiteral("saveResultsCsv"));
    csv->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    QAction *pdf = file->addAction(QStringLiteral("&Лист для подписи (PDF)…"), this,
                                   &JournalWindow::saveResultsPdf);
    pdf->setObjectName(QStringLiteral("saveResultsPdf"));
    pdf->setShortcut(QKeySequence::Print);
    QAction *itemsCsv = file->addAction(QStringLiteral("&Вопросы для таблицы (CSV)…"), this,
                                        &JournalWindow::saveItemsCsv);
    file->addSeparator();
    m_sheetActions = new SheetActions(this, m_sheetPage);
    m_sheetActions->addTo(file);
    m_sheetActions->sharePrintKey(pdf, m_tabs);
    connect(m_sheetActions, &SheetActions::told, this,
            [this](const QString &message) { statusBar()->showMessage(message, 8000); });
    file->addSeparator();
    // Goes through close, so closeEvent can still ask about the bank's unsaved edits.
    QAction *quit = file->addAction(QStringLiteral("В&ыход"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // A new action that works on the loaded data belongs in this list, or it stays on while the
    // folder is being read.
    m_needData = {reread, roster, csv, pdf, itemsCsv};
    for (QAction *action : std::as_const(m_needData)) {
        action->setEnabled(false);
    }
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Правка"));
    QAction *find = edit->addAction(QStringLiteral("&Найти…"), this, [this] {
        // The search field is on this page, so its tab is brought up before the field is given the
        // focus.
        m_tabs->setCurrentWidget(m_resultsPage);
        m_resultsPage->focusSearch();
    });
    find->setShortcut(QKeySequence::Find);
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Справка"));
    help->addAction(QStringLiteral("&О программе"), this, &JournalWindow::about);
}

void JournalWindow::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Папка журнала"), m_folder.isEmpty() ? startFolder() : m_folder);
    // Empty when the dialog was cancelled: the setting and the open folder stay as they are.
    if (folder.isEmpty()) {
        return;
    }
    QSettings settings(QSettings::UserScope, QLatin1String(SettingsOrganization),
                       QLatin1String(SettingsApplication));
    // Stored before the folder is read, so the choice is remembered even if the reading fails.
    settings.setValue(QStringLiteral("folder"), QDir::fromNativeSeparators(folder));
    openFolder(folder);
}

// Zero or less turns the looking off; folderLoaded checks the interval too, and so does not start
// it again. Before a folder is loaded only the interval is kept.
void JournalWindow::setLookInterval(int ms)
{
    m_look->setInterval(ms);
    if (ms <= 0) {
        m_look->stop();
    } else if (m_last) {
        m_look->start();
    }
}

// Kept even without a folder: folderLoaded hands it to the problems page with the first one.
void JournalWindow::setBankFileUse(const journal::BankFileUse &use)
{
    m_bankUse = use;
    if (m_last) {
        m_problemsPage->setData(*m_last, m_config, m_bankUse);
    }
}

// A tick that comes at a bad time is passed over, not kept: the timer repeats, and the next one
// tries again.
void JournalWindow::lookAgain()
{
    // Not over a reading or a decision, nor while an export reads the data.
    if (!m_last || m_loader->isLoading() || m_last->folder != m_folder) {
        return;
    }
    m_loader->look(m_last, m_useIndex);
}

// Reads everything anew, the roster's path included. A bank file saved as the configured one and a
// newly chosen roster both take effect this way.
void JournalWindow::reload()
{
    // The lab's bank file read again too: another teacher may have saved it.
    // (On the window's thread: a share that hangs holds the window up here.)
    if (!m_config.bankFile.isEmpty()) {
        setBankFileUse(journal::useBankFile(m_config.bankFile));
    }
    if (!m_folder.isEmpty()) {
        openFolder(m_folder);
    }
}

// m_folder changes at once, while m_last and m_data stay those of the previous folder until
// folderLoaded.
void JournalWindow::openFolder(const QString &folder)
{
    m_folder = QDir::fromNativeSeparators(folder);
    // The application's name follows it in the title.
    setWindowTitle(native(m_folder));
    for (QAction *action : std::as_const(m_needData)) {
        // Otherwise an export could write the previous folder's results while the title names the
        // new one.
        action->setEnabled(false);
    }
    m_status->setText(QStringLiteral("Чтение папки %1…").arg(native(m_folder)));
    m_loader->load(m_folder, rosterPath(), m_useIndex);
}

// The roster chosen in the window goes before the configured one, and is asked for again at each
// opening.
QString JournalWindow::rosterPath() const
{
    const QSettings settings(QSettings::UserScope, QLatin1String(SettingsOrganization),
                             QLatin1String(SettingsApplication));
    const QString chosen = settings.value(QStringLiteral("roster")).toString();
    return chosen.isEmpty() ? m_config.roster : chosen;
}

void JournalWindow::chooseRoster()
{
    const QString current = rosterPath();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Список студентов"),
        current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath(),
        QStringLiteral("Списки студентов (*.xlsx *.csv *.txt);;Все файлы (*)"));
    if (path.isEmpty()) {
        return;
    }
    QSettings settings(QSettings::UserScope, QLatin1String(SettingsOrganization),
                       QLatin1String(SettingsApplication));
    settings.setValue(QStringLiteral("roster"), QDir::fromNativeSeparators(path));
    reload();
}

// Puts one change to the folder's decisions. It is not taken without a loaded folder, or while a
// load or another decision runs. The pages are not touched here: they change when the loader sends
// the new results to folderLoaded, which also turns the actions on again.
void JournalWindow::decide(std::function<void(journal::Decisions &)> change)
{
    // A look under way gives way to the decision (it looks again next time).
    if (!m_last || (m_loader->isLoading() && !m_loader->isLooking())) {
        return;
    }
    for (QAction *action : std::as_const(m_needData)) {
        action->setEnabled(false);
    }
    m_status->setText(QStringLiteral("Запись решения в папку %1…").arg(native(m_folder)));
    m_loader->decide(m_last, std::move(change));
}

// A found below zero means that the files are not counted yet, so only the folder is named; after
// that, 120 done of 3400 found shows as both numbers.
void JournalWindow::showProgress(int done, int found)
{
    m_status->setText(found < 0 ? QStringLiteral("Чтение папки %1…").arg(native(m_folder))
                                : QStringLiteral("Чтение папки %1: %2 из %3 файлов…")
                                      .arg(native(m_folder))
                                      .arg(done)
                                      .arg(found));
}

void JournalWindow::folderLoaded(const std::shared_ptr<const LoadedFolder> &folder)
{
    const journal::Reading &reading = folder->reading;
    // Worked out before m_last is replaced, or it would compare the folder with itself. True after
    // a refresh or a decision, false for the first folder or another one.
    const bool sameFolder = m_last && m_last->folder == folder->folder;
    m_last = folder;
    // Set before the results page gets its data: filterChanged passes m_data on together with that
    // page's rows, and the two must belong to each other.
    m_data = folder->results;
    m_resultsPage->setData(m_data, sameFolder, folder->arrived);
    m_problemsPage->setData(*folder, m_config, m_bankUse);
    m_sheetPage->setData(*folder, sameFolder);

    // Two kinds make one number: 2 unreadable files and 1 malformed give 3. Duplicates and
    // conflicts are told apart from them below.
    const int faulty
        = reading.count(journal::Problem::Unreadable) + reading.count(journal::Problem::Malformed);
    const int duplicates = reading.count(journal::Problem::Duplicate);
    QString status = reading.error.isEmpty()
        ? QStringLiteral("Папка %1: тестов %2").arg(native(m_folder)).arg(m_data->size())
        : QStringLiteral("Папку %1 не удалось прочесть: %2").arg(native(m_folder), reading.error);
    if (faulty > 0) {
        status += QStringLiteral("; файлов с неполадками: %1 (вкладка «Неполадки»)").arg(faulty);
    }
    if (duplicates > 0) {
        status += QStringLiteral("; повторов: %1").arg(duplicates);
    }
    if (const int conflicts = reading.count(journal::Problem::Conflict)) {
        status += QStringLiteral("; противоречий: %1 (не считаются)").arg(conflicts);
    }
    if (folder->arrivedCount > 0) {
        status += QStringLiteral("; новых, пока окно открыто: %1 (●)").arg(folder->arrivedCount);
    }
    if (!folder->indexNote.isEmpty()) {
        status += QStringLiteral("; ") + folder->indexNote;
    }
    m_status->setText(status);
    // Starting a running timer begins its interval anew, so the next look is a full interval after
    // this result. A folder that could not be read is not looked at again by itself.
    if (reading.error.isEmpty() && m_look->interval() > 0) {
        m_look->start();
    } else {
        m_look->stop();
    }
    // Turned on whatever came of it, an error included: m_data is set by now.
    for (QAction *action : std::as_const(m_needData)) {
        action->setEnabled(true);
    }
    // Comes after the pages and the status are up to date, since the box holds this method until
    // it is closed. The pages then show the decisions as they were before the failed one.
    if (!folder->decisionError.isEmpty()) {
        warn(QStringLiteral("Решение не записано"),
             QStringLiteral("Решение не удалось записать в папку %1: %2")
                 .arg(native(folder->folder), folder->decisionError));
    }
    emit loaded();
}

// The rows are indexes into m_data, so both go together. The items page does the counting only
// when it is visible.
void JournalWindow::filterChanged()
{
    m_itemsPage->setData(m_data, m_resultsPage->rows());
}

void JournalWindow::showTest(int entry)
{
    if (!m_data) {
        return;
    }
    // The index is not checked against the entries, so it must be one of the present m_data.
    TestDialog dialog(m_data->entries()[static_cast<std::size_t>(entry)], this);
    dialog.exec();
}

// Suggests the name in the home folder. An empty answer means the dialog was cancelled, and the
// callers then write nothing.
QString JournalWindow::askSavePath(const QString &caption, const QString &suggested,
                                   const QString &filter)
{
    return QFileDialog::getSaveFileName(this, caption, QDir::home().filePath(suggested), filter);
}

// The message covers the status label for 8 seconds, and the label then shows again.
void JournalWindow::saved(const QString &path)
{
    statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(native(path)), 8000);
}

void JournalWindow::warn(const QString &caption, const QString &text)
{
    // A path or a reason, never taken for HTML.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {

// Writes the whole file or leaves the old one: QSaveFile writes beside it and puts the new file in
// its place only at commit. error is set only on false.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Stops at the first step that fails, so commit is reached only when all the bytes were taken.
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
    const QString caption = QStringLiteral("Результаты для таблицы");
    const QString path = askSavePath(caption, QStringLiteral("результаты.csv"),
                                     QStringLiteral("Таблица CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // The rows are asked for after the dialog, so the file has the tests chosen at the moment of
    // writing.
    if (writeBytes(path, journalview::resultsCsv(*m_data, m_resultsPage->rows()), &error)) {
        saved(path);
    } else {
        warn(caption, error);
    }
}

void JournalWindow::saveItemsCsv()
{
    if (!m_data) {
        return;
    }
    const QString caption = QStringLiteral("Вопросы для таблицы");
    const QString path = askSavePath(caption, QStringLiteral("вопросы.csv"),
                                     QStringLiteral("Таблица CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // Worked out afresh from the chosen tests, not taken from the items page: its check box for
    // flagged questions and its sorting do not change the file.
    if (writeBytes(path, journalview::itemsCsv(journalview::items(*m_data, m_resultsPage->rows())),
                   &error)) {
        saved(path);
    } else {
        warn(caption, error);
    }
}

// A year's sheet is a thousand pages: laid out and written on a thread, with
// the rows done shown and a way to stop.
void JournalWindow::saveResultsPdf()
{
    // One such export at a time: m_export stays set until finished has been handled.
    if (!m_data || m_export) {
        return;
    }
    const QString caption = QStringLiteral("Лист для подписи");
    const QString path
        = askSavePath(caption, QStringLiteral("результаты.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) {
        return;
    }
    // The export keeps its own hold on the results and copies of the rows and the filter, so a
    // folder read again or a filter changed meanwhile does not alter the sheet being written.
    const std::shared_ptr<const journal::Results> results = m_data;
    const std::vector<int> rows = m_resultsPage->rows();
    const journal::Filter filter = m_resultsPage->filter();
    m_export = new BackgroundExport(
        this, caption, QStringLiteral("Сохраняется лист для подписи: тестов %1").arg(rows.size()),
        [path, results, rows, filter](const journalview::Progress &progress, QString *error) {
            return journalview::resultsPdf(path, *results, rows, filter, error, progress);
        });
    connect(m_export, &BackgroundExport::finished, this,
            [this, caption, path](bool ok, bool stopped, const QString &error) {
                // Not deleted at once: this runs inside a signal of that very object. Clearing the
                // pointer lets the next export start.
                m_export->deleteLater();
                m_export = nullptr;
                if (ok) {
                    saved(path);
                } else if (stopped) {
                    // Stopping was the teacher's own wish, so it gets a line in the status bar and
                    // no warning box.
                    statusBar()->showMessage(QStringLiteral("Лист не сохранен: остановлено"), 8000);
                } else {
                    warn(caption,
                         QStringLiteral("Не удалось записать %1.\n\n%2").arg(native(path), error));
                }
            });
    // Started only now, when finished is connected, so that its end cannot be missed.
    m_export->start();
}

// The bank's edits are settled first, as that can keep the window open; the exports are cancelled
// only after it, so a refused close leaves them running.
void JournalWindow::closeEvent(QCloseEvent *event)
{
    // The bank's edits live only in the page until saved.
    if (m_bankPage->isModified()) {
        // The bank's tab is shown so that the teacher sees which edits are asked about.
        m_tabs->setCurrentWidget(m_bankPage);
        // False means that the edits are not settled: the event is ignored and the window stays.
        if (!m_bankPage->settleEdits()) {
            event->ignore();
            return;
        }
    }
    // A sheet half-written is given up; its thread ends with the export.
    if (m_export) {
        m_export->cancel();
    }
    m_sheetActions->cancel();
    QMainWindow::closeEvent(event);
}

// The text is HTML, so the version is escaped before it is put in.
void JournalWindow::about()
{
    QMessageBox::about(
        this, QStringLiteral("О программе"),
        QStringLiteral("<p><b>Тамвирон — журнал</b>, версия %1</p>"
                       "<p>Результаты тестов, которые записывает Тамвирон, когда журнал "
                       "включен: таблица, листы для подписи, файлы для таблиц и то, что ответы "
                       "говорят о каждом вопросе банка.</p>")
            .arg(QApplication::applicationVersion().toHtmlEscaped()));
}
