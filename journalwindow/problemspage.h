// «Неполадки»: what the teacher must look at before the figures can be
// believed. The tests whose records do not add up by the bank (they count
// nowhere until accepted), the names the roster does not know (to say who
// they are), the files of the folder that are not tests, and whether this
// computer's own journal, its bank file, its roster and the teachers'
// decisions were read.
#pragma once

#include "page.h"

#include "journal/config.h"
#include "journal/regrade.h"
#include "journal/results.h"

#include <memory>

struct LoadedFolder;
class QLabel;
class QPushButton;
class QTableWidget;

class ProblemsPage : public JournalPage
{
    Q_OBJECT

public:
    explicit ProblemsPage(QWidget *parent = nullptr);

    // The page's title counts what is there to look at. bank: the bank file
    // the records are checked against, as the program took it at start.
    void setData(const LoadedFolder &folder, const journal::Config &config,
                 const journal::BankFileUse &bank);

    QTableWidget *table() const { return m_problems; }
    QTableWidget *unsound() const { return m_unsound; }
    QTableWidget *unknown() const { return m_unknown; }
    QLabel *setup() const { return m_setup; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *assignButton() const { return m_assign; }

signals:
    // Count these records (ids) after all, or no longer.
    void acceptRequested(const QStringList &ids, const QStringList &files, bool accept);
    // The name of this key (TypedName::key), as typed, is this roster entry.
    void assignRequested(const QString &key, const QString &typed,
                         const journal::RosterEntry &entry);
    void testActivated(int entry);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void accept(bool accept);
    void selectAlike();
    void assign();

    std::shared_ptr<const journal::Results> m_data;
    std::vector<int> m_unsoundRows; // entries, in the table's order
    std::vector<journal::UnknownName> m_names;

    QLabel *m_setup = nullptr;
    QLabel *m_unsoundHead = nullptr;
    QTableWidget *m_unsound = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_unaccept = nullptr;
    QPushButton *m_alike = nullptr;
    QLabel *m_unknownHead = nullptr;
    QTableWidget *m_unknown = nullptr;
    QPushButton *m_assign = nullptr;
    QLabel *m_problemsHead = nullptr;
    QTableWidget *m_problems = nullptr;
};
