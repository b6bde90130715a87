// The platform layer: the show hook, the work area, dialog keys and the
// guard against a held key, on forms of the test's own.
#include "forms/application.h"
#include "forms/controls.h"
#include "forms/qtcompat.h"
#include "forms/tform.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

class HookedForm : public forms::TForm
{
public:
    using forms::TForm::TForm;

    int shows = 0;
    bool visibleDuringHook = true;
    QList<forms::TButton *> buttons;

protected:
    void FormShow() override
    {
        ++shows;
        visibleDuringHook = isVisible();
    }
};

// Sends one key event with an X server timestamp, as a real keyboard does.
void sendKey(QWidget *to, QEvent::Type type, int key, quint64 stamp, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_qs : QString(),
                    autoRepeat);
    // Qt 5 keeps it in an unsigned long, 32 bits on Windows.
    event.setTimestamp(static_cast<decltype(event.timestamp())>(stamp));
    QApplication::sendEvent(to, &event);
}

// Waits until the window system has given the form the focus. Qt 5 counts a
// secondary window as active while its owner has the focus, so
// QTest::qWaitForWindowActive returns before the focus has moved.
bool waitForFocus(QWidget *form)
{
    return QTest::qWaitFor(
        [form] { return QGuiApplication::focusWindow() == form->windowHandle(); });
}

} // namespace

class TestForms : public QObject
{
    Q_OBJECT

    HookedForm *main = nullptr;
    HookedForm *owned = nullptr;

private slots:
    void initTestCase()
    {
        forms::Application::Initialize();
        forms::Application::CreateForm(main);
        forms::Application::CreateForm(owned);
        for (HookedForm *form : {main, owned}) {
            for (int i = 0; i < 3; ++i) {
                auto *button = new forms::TButton(form);
                button->setGeometry(8, 8 + 30 * i, 100, 25);
                form->buttons.append(button);
            }
        }
        main->Show();
    }

    void showHookRunsOnEachShowBeforeVisible()
    {
        QCOMPARE(owned->shows, 0);
        owned->Show();
        QCOMPARE(owned->shows, 1);
        QVERIFY(!owned->visibleDuringHook);
        QVERIFY(owned->isVisible());
        owned->Show(); // already visible: no hook
        owned->raise();
        QCOMPARE(owned->shows, 1);
        owned->Close();
        QVERIFY(owned->isHidden());
        owned->Show();
        QCOMPARE(owned->shows, 2);
        owned->Close();
    }

    void formsFillTheWorkArea()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(main->geometry(), area);
        QCOMPARE(owned->geometry(), area);
        QVERIFY(main->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(owned->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(owned->parentWidget(), main);
        QVERIFY(owned->isWindow());
    }

    void formFollowsAChangedGeometryBack()
    {
        // Anything that moves a form off the work area is undone when it is shown.
        owned->setGeometry(10, 10, 200, 100);
        owned->Show();
        QCOMPARE(owned->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        owned->Close();
    }

    void speedButtonNeverTakesFocus()
    {
        auto *speed = new forms::TSpeedButton(main);
        speed->setGeometry(200, 8, 100, 25);
        speed->show();
        main->buttons[1]->setFocus();
        QSignalSpy clicks(speed, &QPushButton::clicked);
        QTest::mouseClick(speed, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(main->focusWidget(), main->buttons[1]);
        QVERIFY(!main->tabControls().contains(speed));
        delete speed;
    }

    void hiddenAndDisabledControlsAreSkipped()
    {
        main->buttons[1]->hide();
        QCOMPARE(main->tabControls(), (QList<QWidget *> {main->buttons[0], main->buttons[2]}));
        main->buttons[1]->show();
        main->buttons[2]->setEnabled(false);
        QCOMPARE(main->tabControls(), (QList<QWidget *> {main->buttons[0], main->buttons[1]}));
        main->buttons[2]->setEnabled(true);
    }

    void activationFocusesTheFirstControl()
    {
        owned->Show();
        QApplication::setActiveWindow(owned);
        QCOMPARE(QApplication::focusWidget(), owned->buttons[0]);
        owned->Close();
        QApplication::setActiveWindow(main);
    }

    // Qt connects a window to the application when it gains the focus and
    // disconnects it when the focus moves on, but not when the window is
    // closed with the focus. A form shown and closed run after run must still
    // report a focus change once, not once per run so far.
    void focusChangeReportedOnceAfterManyRuns()
    {
        for (int run = 0; run < 5; ++run) {
            owned->Show();
            QVERIFY(waitForFocus(owned));
            owned->Close();
        }
        owned->Show();
        QVERIFY(waitForFocus(owned));
        owned->buttons[0]->setFocus();
        QSignalSpy changes(qApp, &QGuiApplication::focusObjectChanged);
        owned->buttons[1]->setFocus();
        QCOMPARE(changes.size(), 1);
        owned->Close();
        main->Show();
        QVERIFY(waitForFocus(main));
    }

    void heldKeyPressesOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("Return, X11 pairs unflagged") << int(Qt::Key_Return) << false;
        QTest::newRow("Return, flagged as repeat") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter, X11 pairs unflagged") << int(Qt::Key_Enter) << false;
        QTest::newRow("Space, X11 pairs unflagged") << int(Qt::Key_Space) << false;
        QTest::newRow("Space, flagged as repeat") << int(Qt::Key_Space) << true;
    }

    // A held key arrives as press, (release, press) pairs sharing a
    // timestamp, then a last release; only the first press counts.
    void heldKeyPressesOnce()
    {
        QFETCH(int, key);
        QFETCH(bool, flagged);
        QWidget *button = main->buttons[0];
        button->setFocus();
        QSignalSpy clicks(main->buttons[0], &QPushButton::clicked);
        quint64 stamp = 1000;
        sendKey(button, QEvent::KeyPress, key, stamp);
        for (int i = 0; i < 10; ++i) {
            stamp += 33;
            sendKey(button, QEvent::KeyRelease, key, stamp, flagged);
            sendKey(button, QEvent::KeyPress, key, stamp, flagged);
        }
        sendKey(button, QEvent::KeyRelease, key, stamp + 50);
        QCOMPARE(clicks.size(), 1);

        // A fresh press afterwards counts again.
        sendKey(button, QEvent::KeyPress, key, stamp + 400);
        sendKey(button, QEvent::KeyRelease, key, stamp + 480);
        QCOMPARE(clicks.size(), 2);
    }

    void modifiedKeysAreNotOurs()
    {
        QWidget *button = main->buttons[0];
        button->setFocus();
        QSignalSpy clicks(main->buttons[0], &QPushButton::clicked);
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(button, Qt::Key_Space, Qt::AltModifier);
        QCOMPARE(clicks.size(), 0);
    }

    void titleGoesOnEveryNativeWindow()
    {
        forms::Application::setTitle(u"Тамвирон. Версия 2 NEW!"_qs);
        owned->Show();
        QCOMPARE(main->windowHandle()->title(), u"Тамвирон. Версия 2 NEW!"_qs);
        QCOMPARE(owned->windowHandle()->title(), u"Тамвирон. Версия 2 NEW!"_qs);
        owned->Close();
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
