// One test whole: who, which work, when, how it ended, and each question
// with the answer given, the right one and the seconds.
#pragma once

#include "journal/reader.h"

#include <QDialog>

class QTableWidget;

class TestDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TestDialog(const journal::Entry &entry, QWidget *parent = nullptr);

    QTableWidget *questions() const { return m_questions; }

private:
    QTableWidget *m_questions = nullptr;
};
