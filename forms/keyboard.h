// Dialog-style keyboard navigation among the push buttons of a form.
#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;
class QWidget;
class QWindow;

namespace forms {

class TForm;

// One per application, installed on the application object, so that keys
// reach it before the focused button interprets them in its own way:
// Right/Down/Tab go to the next control in tab order, Left/Up/Shift+Tab to the
// previous one, wrapping; Enter, Return and Space press the focused button once.
class DialogKeys : public QObject
{
    Q_OBJECT
public:
    static void install();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    bool keyPress(TForm *form, QKeyEvent *event);
    bool keyRelease(QKeyEvent *event);
    bool isRepeat(QKeyEvent *event) const;
    void forgetReleasedKeys(QWindow *focusWindow);

    // Keys seen going down and not yet up, with their native scan codes, and
    // when each last came up. X11 delivers a held key as release/press pairs
    // with one timestamp, and Qt does not flag every one of them as a repeat.
    QHash<int, quint32> m_down;
    QHash<int, quint64> m_releasedAt;
};

} // namespace forms
