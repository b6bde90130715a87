// «Ведомость»: a group's sheet as the dean's office gets it, the choices
// it is made with on top (the group, the rule, the pass mark, the days and
// the heading's fields), a row a student of the roster's group and a column
// a work under them, a cell's attempts a key away, and a student the
// roster lacks added to it.
#pragma once

#include "journalview/sheetview.h"
#include "page.h"

#include "journal/sheet.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
struct LoadedFolder;

// A row a student, then the totals; «Зачтено» first, where it stays in
// view, then a column a work.
class SheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int Passed = 0;
    static constexpr int FirstWork = 1;
    // A cell's attempts and day, under its grade.
    static constexpr int DetailRole = Qt::UserRole + 1;
    // Whether the cell counts as passed: drawn in bold, and said.
    static constexpr int PassedRole = Qt::UserRole + 2;

    explicit SheetModel(QObject *parent = nullptr);

    void setSheet(journal::Sheet sheet);
    const journal::Sheet &sheet() const { return m_sheet; }
    // The row of the totals, after the students'.
    int totalsRow() const { return static_cast<int>(m_sheet.rows.size()); }
    // The student's cell at a work, or none (the totals, «Зачтено»).
    const journal::SheetCell *cellAt(const QModelIndex &index) const;
    // The work's number at a column, or 0.
    int workAt(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString cellText(const QModelIndex &index) const;
    QString rowName(int row) const;

    journal::Sheet m_sheet;
};

class SheetPage : public JournalPage
{
    Q_OBJECT

public:
    explicit SheetPage(QWidget *parent = nullptr);

    // The folder read anew keeps the group, the rule and the days chosen;
    // another folder starts from the term of its latest test.
    void setData(const LoadedFolder &folder, bool sameFolder);

    // A group of a roster chosen: there is a sheet to save and print.
    bool hasSheet() const;
    const journal::Sheet &sheet() const { return m_model->sheet(); }
    journalview::SheetHeading heading() const;
    std::shared_ptr<const journal::Results> results() const { return m_data; }

    SheetModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    // What the page says in place of the sheet, when it has none.
    QLabel *message() const { return m_message; }

signals:
    // The sheet was made anew, or there is none any more.
    void sheetChanged();
    // A student the teacher added to the roster, to keep with the decisions.
    void studentAdded(const journal::RosterEntry &entry);

private:
    void refresh();
    void fitColumns();
    void showAttempts(const QModelIndex &index);
    void addStudent();
    void remember(const QString &key, const QVariant &value);

    std::shared_ptr<const journal::Results> m_data;
    QString m_rosterProblem;
    bool m_termTyped = false;

    QWidget *m_choices = nullptr;
    QComboBox *m_group = nullptr;
    QComboBox *m_rule = nullptr;
    QComboBox *m_passFrom = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_discipline = nullptr;
    QLineEdit *m_term = nullptr;
    QLineEdit *m_teacher = nullptr;
    QLabel *m_message = nullptr;
    SheetModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_add = nullptr;
};

// A student the roster lacks: the group, the surname, the name and the
// patronymic; OK only once there are a group, a surname and a name.
class AddStudentDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddStudentDialog(const QString &group, QWidget *parent = nullptr);

    // As typed, the blanks around and between words tidied.
    journal::RosterEntry entry() const;
    QPushButton *okButton() const { return m_ok; }

private:
    QLineEdit *m_group = nullptr;
    QLineEdit *m_surname = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_patronymic = nullptr;
    QPushButton *m_ok = nullptr;
};

// A cell's attempts, in the order they were taken, the one the sheet shows
// marked; Enter on one shows it whole.
class AttemptsDialog : public QDialog
{
    Q_OBJECT

public:
    AttemptsDialog(std::shared_ptr<const journal::Results> results, const journal::Sheet &sheet,
                   int row, int column, QWidget *parent = nullptr);

    QTableWidget *attempts() const { return m_attempts; }

private:
    std::shared_ptr<const journal::Results> m_data;
    std::vector<int> m_entries;
    QTableWidget *m_attempts = nullptr;
};
