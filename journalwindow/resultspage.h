// «Результаты»: the tests the filters choose, one line a test, sorted by
// any column, the totals under them.
#pragma once

#include "models.h"
#include "page.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

Q_DECLARE_METATYPE(journal::Filter)

class ResultsPage : public JournalPage
{
    Q_OBJECT

public:
    explicit ResultsPage(QWidget *parent = nullptr);

    // The filter's days are set to span the tests, so that none is left
    // out at first (a folder read again, or seen anew after a decision,
    // keeps them); the other choices stay.
    // The test chosen, the sort and the place scrolled to are kept where the
    // same folder is seen again (a look found new tests). arrived: the
    // entries marked as come while the window was open.
    void setData(std::shared_ptr<const journal::Results> results, bool keepDays = false,
                 std::vector<bool> arrived = {});

    const journal::Filter &filter() const { return m_model->filter(); }
    // The tests shown, in the table's order.
    const std::vector<int> &rows() const { return m_model->rows(); }
    ResultsModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    // The search field, its text chosen to be typed over.
    void focusSearch();

signals:
    void filterChanged(const journal::Filter &filter);
    // Enter or a double click on a test: its index in the results.
    void testActivated(int entry);

private:
    void applyFilter();
    void fitColumns();
    void shareTheRest();

    bool eventFilter(QObject *watched, QEvent *event) override;

    std::shared_ptr<const journal::Results> m_data;
    QComboBox *m_work = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_text = nullptr;
    QCheckBox *m_lastOnly = nullptr;
    QCheckBox *m_unfinishedOnly = nullptr;
    QTimer *m_textDelay = nullptr;
    ResultsModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_totals = nullptr;
    // The columns that share what the others leave, until the teacher
    // sizes one of them by hand.
    int m_studentColumn = -1;
    int m_workColumn = -1;
    bool m_sharing = true;
    bool m_sizing = false;
};
