// The teacher's window on a journal folder: its pages (the results with
// their filters and totals, the questions' figures beside their text and
// source, the files that are not records), the menus that open a folder
// and save what the pages show, and the wiring between them.
#pragma once

#include "journalview/folderloader.h"

#include "journal/config.h"
#include "journal/regrade.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class BackgroundExport;
class BankPage;
class ItemsPage;
class JournalPage;
class ProblemsPage;
class QAction;
class QLabel;
class QTabWidget;
class QTableView;
class ResultsModel;
class ResultsPage;
class SheetActions;
class SheetPage;

class JournalWindow : public QMainWindow
{
    Q_OBJECT

public:
    // With the system's configuration, or the one given (tests).
    explicit JournalWindow(QWidget *parent = nullptr);
    explicit JournalWindow(const journal::Config &config, QWidget *parent = nullptr);
    ~JournalWindow() override;

    // Reads the folder on a thread of its own; the window stays responsive
    // however slow the share. loaded() follows.
    void openFolder(const QString &folder);
    QString folder() const { return m_folder; }
    bool isLoading() const;
    bool isExporting() const;
    // Whether the folder is read starting from the index of its last
    // reading (kept in the user's cache); --no-index turns it off.
    void setUseIndex(bool use) { m_useIndex = use; }
    // How often the open folder is looked at for new tests (a share sends
    // no notice of them); 0: never.
    void setLookInterval(int ms);
    // The bank file the records are checked against, as the program took it
    // at start: said on «Неполадки».
    void setBankFileUse(const journal::BankFileUse &use);
    static constexpr int LookInterval = 4000;

    // The folder a teacher opens first: the one chosen last time, else the
    // one this computer's configuration names.
    static QString startFolder();

    // The window's frame on a screen whose work area is this, the frame
    // around the window as wide as frame: the size it is laid out for, or
    // the whole work area where that does not fit (maximized then).
    struct Placement
    {
        QRect frame;
        bool maximized = false;
    };
    static Placement placement(const QRect &workArea, const QMargins &frame);

    ResultsPage *resultsPage() const { return m_resultsPage; }
    ItemsPage *itemsPage() const { return m_itemsPage; }
    ProblemsPage *problemsPage() const { return m_problemsPage; }
    SheetPage *sheetPage() const { return m_sheetPage; }
    BankPage *bankPage() const { return m_bankPage; }
    SheetActions *sheetActions() const { return m_sheetActions; }
    ResultsModel *resultsModel() const;
    QTableView *resultsView() const;

signals:
    void loaded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addPage(JournalPage *page);
    void buildMenus();
    void placeOnScreen();

    void chooseFolder();
    void reload();
    // The roster: the one the teacher chose last, else the configuration's.
    QString rosterPath() const;
    void chooseRoster();
    // A teacher's decision, written beside the records; the pages follow.
    void decide(std::function<void(journal::Decisions &)> change);
    void showProgress(int done, int found);
    void folderLoaded(const std::shared_ptr<const LoadedFolder> &folder);
    void filterChanged();
    void showTest(int entry);
    QString askSavePath(const QString &caption, const QString &suggested, const QString &filter);
    void saveResultsCsv();
    void saveResultsPdf();
    void saveItemsCsv();
    void saved(const QString &path);
    void warn(const QString &caption, const QString &text);
    void about();

    void lookAgain();

    QString m_folder;
    bool m_useIndex = true;
    QTimer *m_look = nullptr;
    journal::Config m_config;
    journal::BankFileUse m_bankUse;
    FolderLoader *m_loader = nullptr;
    std::shared_ptr<const LoadedFolder> m_last;
    std::shared_ptr<const journal::Results> m_data;
    BackgroundExport *m_export = nullptr;

    QTabWidget *m_tabs = nullptr;
    ResultsPage *m_resultsPage = nullptr;
    ItemsPage *m_itemsPage = nullptr;
    ProblemsPage *m_problemsPage = nullptr;
    SheetPage *m_sheetPage = nullptr;
    BankPage *m_bankPage = nullptr;
    SheetActions *m_sheetActions = nullptr;
    QLabel *m_status = nullptr;
    QList<QAction *> m_needData;
};
