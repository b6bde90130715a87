// The base of the program's windows: frameless, filling the screen's work
// area, with a show hook that runs before the window appears.
#pragma once

#include <QWidget>

namespace forms {

class Announcer;

class TForm : public QWidget
{
    Q_OBJECT
public:
    // A Dialog is small, not the work area: it has the size its maker
    // gives it, lies in the middle of the screen's work area above its
    // owner, and blocks the program's other windows while it is shown.
    enum FormStyle { Normal, StayOnTop, Dialog };
    enum Direction { Next, Previous };

    // A form with an owner is a secondary window of the application: it stays
    // above its owner, is minimised with it and has no task bar entry of its own.
    explicit TForm(TForm *owner = nullptr, FormStyle style = Normal);

    // Makes the form visible and brings it to the front.
    void Show();
    // Hides a secondary form, keeping it; on the main form ends the program.
    void Close() { close(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }
    void setColor(const QColor &color);
    // A dialog's size, kept in the middle of the work area as it changes.
    void setDialogSize(const QSize &size);

    // Focusable controls (enabled, not hidden, taking Tab focus) in tab order.
    QList<QWidget *> tabControls() const;
    void focusControl(Direction direction);

    void setVisible(bool visible) override;

    // Puts the application's title on the native window for the task bar.
    void applyTaskBarTitle();

    // The buttons that Enter in a text field and Escape anywhere press.
    void setDialogButtons(QWidget *accept, QWidget *reject);
    QWidget *acceptButton() const { return m_accept; }
    QWidget *rejectButton() const { return m_reject; }

    // What screen readers read after an announcement.
    enum class Then { Nothing, FocusedControl };

    // Has screen readers read a text out: at once if the form is active,
    // otherwise as it becomes active, just before its focused control.
    void announce(const QString &text, Then then = Then::Nothing);

protected:
    // Runs on every change from hidden to shown, inside Show(), before the
    // window is on screen; not when the window is already visible.
    virtual void FormShow() { }

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fitWorkArea();
    void centreInWorkArea();
    void followScreens();
    void focusFirstIfNone();
    void sayAnnouncement();

    bool m_owned = false;
    bool m_dialog = false;
    QWidget *m_accept = nullptr;
    QWidget *m_reject = nullptr;
    Announcer *m_announcer = nullptr;
    QString m_announcement;
};

} // namespace forms
