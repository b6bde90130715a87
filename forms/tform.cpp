#include "tform.h"

#include "accessibility.h"
#include "application.h"
#include "keyboard.h"
#include "nativewindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace forms {

namespace {

Qt::WindowFlags flagsFor(bool owned, TForm::FormStyle style)
{
    Qt::WindowFlags flags
        = (owned || style == TForm::Dialog ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
    if (style == TForm::StayOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

} // namespace

TForm::TForm(TForm *owner, FormStyle style)
    : QWidget(owner, flagsFor(owner != nullptr, style)), m_owned(owner != nullptr),
      m_dialog(style == Dialog)
{
    DialogKeys::install();
    if (m_dialog) {
        setWindowModality(Qt::ApplicationModal);
    }
    fitWorkArea();
    followScreens();
}

void TForm::setDialogButtons(QWidget *accept, QWidget *reject)
{
    m_accept = accept;
    m_reject = reject;
}

void TForm::setDialogSize(const QSize &size)
{
    resize(size);
    if (m_dialog) {
        centreInWorkArea();
    }
}

void TForm::setColor(const QColor &color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TForm::followScreens()
{
    // The work area changes when the task bar moves or the screen is
    // reconfigured; a hidden form follows too, so it shows at the right size.
    const auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &TForm::fitWorkArea);
        connect(screen, &QScreen::geometryChanged, this, &TForm::fitWorkArea);
    };
    for (QScreen *screen : QGuiApplication::screens()) {
        watch(screen);
    }
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        fitWorkArea();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &TForm::fitWorkArea, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &TForm::fitWorkArea);
}

void TForm::fitWorkArea()
{
    if (m_dialog) {
        centreInWorkArea();
        return;
    }
    QScreen *current = screen();
    if (!current) {
        current = QGuiApplication::primaryScreen();
    }
    if (current && geometry() != current->availableGeometry()) {
        setGeometry(current->availableGeometry());
    }
}

void TForm::setVisible(bool visible)
{
    if (visible && isHidden()) {
        fitWorkArea();
        FormShow();
        create();
        applyTaskBarTitle();
        if (m_owned) {
            // Set on every show: the window manager drops it when the window hides.
            nativewindow::skipTaskBar(windowHandle());
        }
        QWidget::setVisible(true);
        activateWindow();
        return;
    }
    QWidget::setVisible(visible);
}

void TForm::Show()
{
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

void TForm::centreInWorkArea()
{
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *current = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (current) {
        QRect frame(QPoint(), size());
        frame.moveCenter(current->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm::applyTaskBarTitle()
{
    // Only when it differs: on X11 Qt writes the title through Xlib, whose
    // record of each such request is never freed while XCB reads the events,
    // some 30 bytes for every show of the test window.
    QWindow *window = windowHandle();
    if (window && window->title() != Application::title()) {
        window->setTitle(Application::title());
    }
}

QList<QWidget *> TForm::tabControls() const
{
    QList<QWidget *> controls;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->window() == this && w->isEnabled() && w->isVisibleTo(this)
            && (w->focusPolicy() & Qt::TabFocus)) {
            controls.append(w);
        }
    }
    return controls;
}

void TForm::focusControl(Direction direction)
{
    const QList<QWidget *> controls = tabControls();
    if (controls.isEmpty()) {
        return;
    }
    using Index = decltype(controls.size()); // int in Qt 5
    const Index at = controls.indexOf(focusWidget());
    Index next = 0;
    if (at < 0) {
        next = direction == Next ? 0 : controls.size() - 1;
    } else if (direction == Next) {
        next = (at + 1) % controls.size();
    } else {
        next = (at + controls.size() - 1) % controls.size();
    }
    controls.at(next)->setFocus(direction == Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TForm::focusFirstIfNone()
{
    const QList<QWidget *> controls = tabControls();
    if (!controls.isEmpty() && !controls.contains(focusWidget())) {
        controls.first()->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TForm::announce(const QString &text, Then then)
{
    if (!m_announcer) {
        m_announcer = new Announcer(this);
    }
    m_announcement = text;
    if (isActiveWindow()) {
        sayAnnouncement();
        if (then == Then::FocusedControl) {
            readFocusAgain(focusWidget());
        }
    }
}

void TForm::sayAnnouncement()
{
    if (m_announcer && !m_announcement.isNull()) {
        m_announcer->say(m_announcement);
        m_announcement = QString();
    }
}

bool TForm::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) {
        // Screen readers read the window, then this, then the focus that follows.
        sayAnnouncement();
        focusFirstIfNone();
    }
    return handled;
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (Application::mainForm() == this) {
        event->accept();
        Application::Terminate();
        return;
    }
    // Any other form is hidden and kept, native window and all. An accepted
    // close would make Qt destroy the native window, to be built anew on the
    // next show; and a window destroyed while it has the focus leaves Qt's
    // focus connection to the application behind, one more every run.
    event->ignore();
    hide();
}

} // namespace forms
