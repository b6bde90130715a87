// Cancelling a question whose key is wrong, or restoring one: how it is to
// count, and before anything is written, the grades that would change.
#pragma once

#include "journal/results.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QRadioButton;
class QTableWidget;

class CancelDialog : public QDialog
{
    Q_OBJECT

public:
    // Cancelling the question at place, or, when it is cancelled already,
    // restoring it.
    CancelDialog(std::shared_ptr<const journal::Results> results, int place,
                 QWidget *parent = nullptr);

    // What was chosen: how it counts from now on; none to restore it.
    std::optional<journal::Cancel> choice() const;

    QTableWidget *changes() const { return m_changes; }
    QLabel *summary() const { return m_summary; }
    QRadioButton *rightForAll() const { return m_right; }
    QRadioButton *leftOut() const { return m_omit; }

private:
    void dryRun();

    std::shared_ptr<const journal::Results> m_results;
    int m_place;
    bool m_restoring;
    QRadioButton *m_right = nullptr;
    QRadioButton *m_omit = nullptr;
    QLabel *m_summary = nullptr;
    QTableWidget *m_changes = nullptr;
};
