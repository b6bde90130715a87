// One tab of the journal window. A page builds itself from the data the
// window gives it and tells the window what the teacher does through its
// signals; the window keeps the menus, the wiring and the exports. A page
// that figures something out only when it is looked at does it in its
// showEvent.
#pragma once

#include <QWidget>

class JournalPage : public QWidget
{
    Q_OBJECT

public:
    explicit JournalPage(const QString &title, QWidget *parent = nullptr)
        : QWidget(parent), m_title(title)
    {
    }

    // The tab's text, with its mnemonic.
    QString title() const { return m_title; }

signals:
    void titleChanged(const QString &title);

protected:
    void setTitle(const QString &title)
    {
        if (title != m_title) {
            m_title = title;
            emit titleChanged(m_title);
        }
    }

private:
    QString m_title;
};
