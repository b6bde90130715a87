// Who a name the roster does not know is: the entries it is near first,
// then every student of the roster, narrowed by what the teacher types.
#pragma once

#include "journal/results.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

class AssignDialog : public QDialog
{
    Q_OBJECT

public:
    AssignDialog(const journal::Roster &roster, const journal::UnknownName &name,
                 QWidget *parent = nullptr);

    // The roster's entry chosen, or -1.
    int chosen() const;

    QLineEdit *search() const { return m_search; }
    QListWidget *list() const { return m_list; }

private:
    void narrow();

    const journal::Roster &m_roster;
    std::vector<int> m_near;
    QString m_group; // the typed name's, folded
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
};
