// «Вопросы»: each question the chosen tests asked, with its figures and
// flags, beside its text, its answers and its source.
#pragma once

#include "models.h"
#include "page.h"

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;
class QTextBrowser;

class ItemsPage : public JournalPage
{
    Q_OBJECT

public:
    explicit ItemsPage(QWidget *parent = nullptr);

    // The tests chosen on «Результаты». The figures are worked out when the
    // page is shown: a year's take a moment.
    void setData(std::shared_ptr<const journal::Results> results, std::vector<int> rows);

    ItemsModel *model() const { return m_model; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *editButton() const { return m_edit; }
    QTableView *view() const { return m_view; }
    QTextBrowser *panel() const { return m_panel; }

signals:
    // Cancel the question in that form (formOf) so, or with none restore it.
    void cancelRequested(int form, std::optional<journal::Cancel> how);
    // The flagged question asked as the work's number-th with this text, to
    // be edited in the bank.
    void editRequested(int work, int number, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void showItem(const QModelIndex &current);
    int currentPlace() const;
    void cancelCurrent();
    void fitRows();

    std::shared_ptr<const journal::Results> m_data;
    std::vector<int> m_rows;
    bool m_stale = false;
    bool m_splitterPlaced = false;

    ItemsModel *m_model = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    QTableView *m_view = nullptr;
    QCheckBox *m_flaggedOnly = nullptr;
    QLabel *m_basis = nullptr;
    QSplitter *m_splitter = nullptr;
    QTextBrowser *m_panel = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_edit = nullptr;
};
