// Whole test runs one after another on a real X server with Qt's
// accessibility bridge on, as in a desktop session with accessibility
// switched on (tests/x11/desktop.sh): what a run leaves behind must not add
// up. It counts the objects of the application's windows and every signal
// connection going out of them, after a first run and after many more.
#include "support.h"

#include <QAccessible>

using support::rightButton;
using support::tick;

namespace {

constexpr int ActivationWait = 20000; // ms

// QObject::receivers is protected; a pointer to it taken through a subclass is not.
struct SignalReceivers : QObject
{
    static int count(const QObject *object, const QMetaMethod &signal)
    {
        const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
        return (object->*(&SignalReceivers::receivers))(code.constData());
    }
};

struct Census
{
    qsizetype objects = 0;
    int connections = 0;
    QString detail; // objects with connections, for a failure message

    bool operator==(const Census &other) const
    {
        return objects == other.objects && connections == other.connections;
    }
};

char *toString(const Census &census)
{
    return QTest::toString(QStringLiteral("%1 objects, %2 connections out of them:%3")
                               .arg(census.objects)
                               .arg(census.connections)
                               .arg(census.detail));
}

Census census()
{
    // A secondary window is a top-level widget and a child of its owner too.
    QList<QObject *> objects {qApp};
    const auto add = [&objects](QObject *object) {
        if (!objects.contains(object)) {
            objects << object;
        }
    };
    for (QWidget *top : QApplication::topLevelWidgets()) {
        add(top);
        for (QObject *child : top->findChildren<QObject *>()) {
            add(child);
        }
    }
    for (QWindow *window : QGuiApplication::allWindows()) {
        add(window);
        for (QObject *child : window->findChildren<QObject *>()) {
            add(child);
        }
    }
    Census result;
    result.objects = objects.size();
    for (const QObject *object : std::as_const(objects)) {
        const QMetaObject *meta = object->metaObject();
        int out = 0;
        for (int i = 0; i < meta->methodCount(); ++i) {
            // A signal's clones for default arguments share its connections.
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal
                && !(method.attributes() & QMetaMethod::Cloned)) {
                out += SignalReceivers::count(object, method);
            }
        }
        result.connections += out;
        if (out > 0) {
            const QString name = object->objectName();
            result.detail += QStringLiteral(" %1 %2;")
                                 .arg(name.isEmpty() ? QLatin1String(meta->className()) : name)
                                 .arg(out);
        }
    }
    return result;
}

} // namespace

class TestDesktopRuns : public QObject
{
    Q_OBJECT

public:
    // How each answer is given: a click on the right one, Enter on the
    // focused one, or the question left to time out.
    enum class Answer { Click, Enter, TimeOut };
    Q_ENUM(Answer)

private:
    static void answer(Answer how)
    {
        switch (how) {
        case Answer::Click:
            QTest::mouseClick(rightButton(), Qt::LeftButton);
            break;
        case Answer::Enter:
            QTest::keyClick(Form3->focusWidget(), Qt::Key_Return);
            break;
        case Answer::TimeOut:
            tick(45);
            break;
        }
    }

    // From the selection window to the grade and back, as a student does;
    // each window is waited for until the window manager has activated it,
    // with room for a busy machine.
    static void wholeRun(int run, Answer how)
    {
        const TForm2::LabButton &row = TForm2::LabButtons[run % 18];
        QTest::mouseClick(Form2->*row.member, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Form3->isActiveWindow(), ActivationWait);
        QCOMPARE(LabNumber, row.labNumber);
        for (int k = 0; k < 6; ++k) {
            answer(how);
        }
        QVERIFY(!Form3->Label10->caption().isEmpty());
        QTest::mouseClick(Form3->Button5, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(Form2->isActiveWindow(), ActivationWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == u"xcb"_qs,
                 "runs on X11 with an accessibility bus: tests/x11/desktop.sh");
        support::createWindows();
        Form2->Show();
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(),
                                  "the accessibility bridge did not come on", ActivationWait);
        QTRY_VERIFY_WITH_TIMEOUT(Form2->isActiveWindow(), ActivationWait);
    }

    void runsLeaveNothingBehind_data()
    {
        QTest::addColumn<Answer>("how");
        QTest::addColumn<int>("runs");
        QTest::newRow("clicks") << Answer::Click << 40;
        QTest::newRow("keys") << Answer::Enter << 40;
        QTest::newRow("time-outs") << Answer::TimeOut << 40;
    }

    void runsLeaveNothingBehind()
    {
        QFETCH(Answer, how);
        QFETCH(int, runs);
        // The first run builds what every run uses from then on.
        wholeRun(0, how);
        const Census first = census();
        for (int run = 1; run <= runs; ++run) {
            wholeRun(run, how);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        QCOMPARE(census(), first);
    }
};

QTEST_MAIN(TestDesktopRuns)
#include "tst_desktopruns.moc"
