#include "keyboard.h"

#include "listbox.h"
#include "nativewindow.h"
#include "tform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

namespace forms {

namespace {

bool isPressKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space
        || key == Qt::Key_Escape;
}

} // namespace

void DialogKeys::install()
{
    static DialogKeys *instance = nullptr;
    if (!instance && qApp) {
        instance = new DialogKeys(qApp);
        qApp->installEventFilter(instance);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, instance,
                         &DialogKeys::forgetReleasedKeys);
    }
}

// A key let go while none of our windows had the focus (the one it was
// pressed on had just hidden) sent its release elsewhere; without this the
// next press of it would be taken for a held key and do nothing.
void DialogKeys::forgetReleasedKeys(QWindow *focusWindow)
{
    if (!focusWindow) {
        return;
    }
    for (auto it = m_down.begin(); it != m_down.end();) {
        if (nativewindow::keyIsUp(it.value())) {
            it = m_down.erase(it);
        } else {
            ++it;
        }
    }
}

bool DialogKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget) {
        return false;
    }
    auto *form = qobject_cast<TForm *>(widget->window());
    if (!form) {
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    return type == QEvent::KeyPress ? keyPress(form, key) : keyRelease(key);
}

bool DialogKeys::isRepeat(QKeyEvent *event) const
{
    if (event->isAutoRepeat() || m_down.contains(event->key())) {
        return true;
    }
    const quint64 stamp = event->timestamp();
    return stamp != 0 && m_releasedAt.value(event->key()) == stamp;
}

bool DialogKeys::keyPress(TForm *form, QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    // In a dialog's text field Space and the sideways arrows edit the text,
    // Enter presses the dialog's accepting button; in a list Space is typed
    // and the arrows up and down move the choice, Enter is the list's own;
    // Escape anywhere in a dialog presses the rejecting button.
    auto *field = qobject_cast<QLineEdit *>(form->focusWidget());
    auto *list = qobject_cast<TListBox *>(form->focusWidget());
    if (key == Qt::Key_Escape && !form->rejectButton()) {
        return false;
    }
    if (isPressKey(key) && !((field || list) && key == Qt::Key_Space)) {
        const bool repeat = isRepeat(event);
        m_down.insert(key, event->nativeScanCode());
        if (repeat || (mods & ~Qt::ShiftModifier)) {
            return true;
        }
        QWidget *target = form->focusWidget();
        if (key == Qt::Key_Escape) {
            target = form->rejectButton();
        } else if (field) {
            target = form->acceptButton();
        } else if (list) {
            list->pressEnter();
            return true;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(target)) {
            if (button->isEnabled() && button->isVisible()) {
                button->click();
            }
        }
        return true;
    }
    if (field && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Space)) {
        return false;
    }
    if (list
        && (key == Qt::Key_Space || key == Qt::Key_Up || key == Qt::Key_Down
            || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home
            || key == Qt::Key_End)) {
        return false;
    }

    if (mods & ~Qt::ShiftModifier) {
        return false; // Alt+Tab, Ctrl+arrows and the like are not ours
    }
    switch (key) {
    case Qt::Key_Tab:
        form->focusControl(mods & Qt::ShiftModifier ? TForm::Previous : TForm::Next);
        return true;
    case Qt::Key_Backtab:
        form->focusControl(TForm::Previous);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        form->focusControl(TForm::Next);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        form->focusControl(TForm::Previous);
        return true;
    default:
        return false;
    }
}

bool DialogKeys::keyRelease(QKeyEvent *event)
{
    const int key = event->key();
    if (!isPressKey(key) || (key == Qt::Key_Escape && !m_down.contains(key))) {
        return false;
    }
    if (!event->isAutoRepeat()) {
        m_down.remove(key);
    }
    m_releasedAt.insert(key, event->timestamp());
    // The press already did the work; a button must not click again on release.
    return true;
}

} // namespace forms
