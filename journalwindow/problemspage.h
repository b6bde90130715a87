// «Неполадки»: the files of the folder that are not tests, and why; whether
// this computer's own journal is on, and what its spool still holds.
#pragma once

#include "page.h"

#include "journal/config.h"

struct LoadedFolder;
class QLabel;
class QTableWidget;

class ProblemsPage : public JournalPage
{
    Q_OBJECT

public:
    explicit ProblemsPage(QWidget *parent = nullptr);

    // The page's title counts the files.
    void setData(const LoadedFolder &folder, const journal::Config &config);

    QTableWidget *table() const { return m_problems; }
    QLabel *setup() const { return m_setup; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_setup = nullptr;
    QTableWidget *m_problems = nullptr;
};
