// The teacher's window on a journal folder: the results with their filters
// and totals, each test whole, the questions' figures beside their text and
// source, the files that are not records, and the exports.
#pragma once

#include "models.h"

#include "journal/config.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTextBrowser;
class QTimer;

class JournalWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit JournalWindow(QWidget *parent = nullptr);
    ~JournalWindow() override;

    // Reads the folder on a thread of its own; the window stays responsive
    // however slow the share. loaded() follows.
    void openFolder(const QString &folder);
    QString folder() const { return m_folder; }
    bool isLoading() const { return m_loading != nullptr; }

    // The folder a teacher opens first: the one chosen last time, else the
    // one this computer's configuration names.
    static QString startFolder();

    ResultsModel *resultsModel() const { return m_results; }
    ItemsModel *itemsModel() const { return m_items; }
    QTableView *resultsView() const { return m_resultsView; }

signals:
    void loaded();

private:
    struct Loading;

    void buildMenus();
    QWidget *buildResultsTab();
    QWidget *buildItemsTab();
    QWidget *buildProblemsTab();

    void chooseFolder();
    void reload();
    void loadingDone(const std::shared_ptr<Loading> &loading);
    void showProgress();
    void applyFilter();
    void refreshItems();
    void showTest(const QModelIndex &index);
    void showItem(const QModelIndex &index);
    void saveResultsCsv();
    void saveResultsPdf();
    void saveItemsCsv();
    bool saveFile(const QString &caption, const QString &suggested, const QString &filter,
                  const std::function<bool(const QString &, QString *)> &write);
    void about();

    QString m_folder;
    journal::Config m_config;
    std::shared_ptr<Loading> m_loading;
    std::shared_ptr<const journal::Results> m_data;
    bool m_itemsStale = true;

    QTabWidget *m_tabs = nullptr;
    QComboBox *m_work = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_text = nullptr;
    QCheckBox *m_lastOnly = nullptr;
    QCheckBox *m_unfinishedOnly = nullptr;
    QTimer *m_textDelay = nullptr;
    ResultsModel *m_results = nullptr;
    QTableView *m_resultsView = nullptr;
    QLabel *m_totals = nullptr;

    ItemsModel *m_items = nullptr;
    QSortFilterProxyModel *m_itemsSorted = nullptr;
    QTableView *m_itemsView = nullptr;
    QCheckBox *m_flaggedOnly = nullptr;
    QLabel *m_itemsBasis = nullptr;
    QTextBrowser *m_itemText = nullptr;

    QLabel *m_setup = nullptr;
    QTableWidget *m_problems = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_progress = nullptr;
    QList<QAction *> m_needData;
};
