// The selection window: start-up state, the lab buttons, the design, keys.
#include "support.h"

#include "bank/bank.h"

#include <QScreen>
#include <QTimer>

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        support::createWindows();
        Form2->Show();
        QApplication::setActiveWindow(Form2);
    }

    // Must run first: nothing has been chosen yet.
    void startUpState()
    {
        QVERIFY(Form2->isVisible());
        QVERIFY(Form3->isHidden());
        QCOMPARE(LabNumber, 0);
        QCOMPARE(QuestionOrdinal, 0);
        QCOMPARE(Form3->Label4->caption(), u"Label4"_qs);
        QCOMPARE(Form3->Label11->caption(), u"Label11"_qs);
        QCOMPARE(forms::Application::mainForm(), Form2);
        QCOMPARE(Form2->geometry(), Form2->screen()->availableGeometry());
        QCOMPARE(QApplication::focusWidget(), Form2->Button1);
        // Ticks before any run show "0" and change nothing else.
        support::tick(50);
        QCOMPARE(Form3->Label11->caption(), u"0"_qs);
        QCOMPARE(QuestionOrdinal, 0);
        QCOMPARE(WrongCount, 0);
        QVERIFY(Form3->isHidden());
    }

    void labButtonSetsNumberBeforeShow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("lab");
        const int numbers[] = {1, 2, 4, 7, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 30};
        const char *names[]
            = {"Button1",  "Button2",  "Button3",  "Button4",  "Button5",  "Button6",
               "Button7",  "Button8",  "Button9",  "Button10", "Button11", "Button12",
               "Button13", "Button14", "Button15", "Button16", "Button17", "Button19"};
        for (int i = 0; i < 18; ++i) {
            QTest::newRow(names[i]) << QString::fromLatin1(names[i]) << numbers[i];
        }
    }

    void labButtonSetsNumberBeforeShow()
    {
        QFETCH(QString, button);
        QFETCH(int, lab);
        auto *pushButton = Form2->findChild<forms::TButton *>(button);
        QVERIFY(pushButton);
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QCOMPARE(LabNumber, lab);
        QVERIFY(Form3->isVisible());
        // The show hook loaded the block of the number just set.
        QCOMPARE(Form3->Label1->caption(), bank::toQString(bank::findLabBlock(lab)->title));
        QCOMPARE(QuestionCount, bank::findLabBlock(lab)->questionCount());
        QCOMPARE(QuestionOrdinal, 1);
        support::leaveTest();
        QVERIFY(Form3->isHidden());
        QCOMPARE(LabNumber, lab);
    }

    void design_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pixelHeight");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("tabIndex"); // -1: not focusable

        struct Row
        {
            const char *name;
            int top;
            const char16_t *title;
            int blanks;
            const char *tag;
        };
        const Row rows[] = {
            {"Button1", 56, u"Исследование электробезопасности...", 122, "01"},
            {"Button2", 80, u"Анализ производственного шума и выбор средств шумозащиты.", 83, "02"},
            {"Button3", 104, u"Определение категории производства по пожаровзрывоопасности...", 76,
             "04"},
            {"Button4", 128, u"Исследование естественного и совмещенного освещения...", 89, "07"},
            {"Button5", 152, u"Определение концентрации пыли в воздухе рабочей зоны.", 92, "09"},
            {"Button6", 176, u"Защитные меры в электроустановках.", 122, "10"},
            {"Button7", 200, u"Анализ общей вибрации. Выбор средств виброзащиты.", 97, "11"},
            {"Button8", 224, u"Изучение средств пожаротушения, устройств сигнализации о пожаре.",
             74, "12"},
            {"Button9", 248, u"Механическая приточно-вытяжная вентиляционная система.", 89, "15"},
            {"Button10", 272, u"Исследование и выбор искусственного производственного освещения.",
             72, "16"},
            {"Button11", 296, u"Исследование электромагнитных полей...", 117, "17"},
            {"Button12", 320, u"Определение метеорологических параметров атмосферы.", 92, "18"},
            {"Button13", 344, u"Определение загрязненности продуктов питания...", 103, "19"},
            {"Button14", 368, u"Определение дозы радиоактивного облучения...", 108, "20"},
            {"Button15", 392, u"Исследование эффективности акустических экранов.", 99, "21"},
            {"Button16", 416, u"Исследование естественного освещения...", 115, "22"},
            {"Button17", 440, u"Определение концентрации пыли.", 129, "23"},
            {"Button19", 464, u"Определение шума транспортного потока.", 117, "30"},
        };
        int tab = 0;
        for (const Row &row : rows) {
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << QRect(8, row.top, 785, 25)
                                    << QString::fromUtf16(row.title) + QString(row.blanks, u' ')
                    + u"ЛР N"_qs + QLatin1String(row.tag)
                                    << 11 << true << QColor(Qt::black) << tab++;
        }
        QTest::newRow("Button20") << u"Button20"_qs << QRect(352, 496, 75, 25) << u"Выход"_qs << 11
                                  << true << QColor(Qt::black) << 18;
        QTest::newRow("Label1") << u"Label1"_qs << QRect(8, 16, 788, 33)
                                << QString(23, u' ') + u"Лабораторные работы по БЖД и Экологии"_qs
                                << 19 << false << QColor(0x80, 0, 0) << -1;
    }

    void design()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(int, pixelHeight);
        QFETCH(bool, bold);
        QFETCH(QColor, color);
        QFETCH(int, tabIndex);
        auto *widget = Form2->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        const QString text = widget->property("text").toString();
        QCOMPARE(text, caption);
        QCOMPARE(widget->font().pixelSize(), pixelHeight);
        QCOMPARE(widget->font().bold(), bold);
        QCOMPARE(widget->palette().color(QPalette::WindowText), color);
        QCOMPARE(Form2->tabControls().indexOf(widget), tabIndex);
    }

    void windowProperties()
    {
        QCOMPARE(Form2->windowTitle(), u"Выбор номера лабораторной работы."_qs);
        QVERIFY(Form2->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(Form2->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(Form2->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
        QCOMPARE(Form2->font().pixelSize(), 11);
        QVERIFY(Form2->Label1->alignment() & Qt::AlignHCenter);
    }

    void keyboardNavigation_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("step");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Right") << int(Qt::Key_Right) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << 1;
        QTest::newRow("Shift+Tab")
            << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << -1;
        QTest::newRow("Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers() << -1;
        QTest::newRow("Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers() << -1;
    }

    // Twenty presses from Button1 go once round all 19 buttons and on by one.
    void keyboardNavigation()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, step);
        const QList<QWidget *> order = Form2->tabControls();
        QCOMPARE(order.size(), 19);
        Form2->Button1->setFocus();
        for (int press = 1; press <= 20; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
            const int expected = ((press * step) % 19 + 19) % 19;
            QCOMPARE(QApplication::focusWidget(), order.at(expected));
        }
        QVERIFY(Form3->isHidden());
    }

    void enterAndSpacePressTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter (keypad)") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void enterAndSpacePressTheFocusedButton()
    {
        QFETCH(int, key);
        Form2->Button3->setFocus();
        QTest::keyClick(Form2->Button3, Qt::Key(key));
        QCOMPARE(LabNumber, 4);
        QVERIFY(Form3->isVisible());
        support::leaveTest();
    }

    void exitEndsTheEventLoop()
    {
        QTimer::singleShot(0, Form2->Button20,
                           [] { QTest::mouseClick(Form2->Button20, Qt::LeftButton); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
    }

    void closingTheMainWindowEndsTheEventLoop()
    {
        support::chooseLab(12);
        QTimer::singleShot(0, Form2, [] { Form2->close(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        Form2->Show();
    }

    // A close request from the window system, as the exit buttons: hidden,
    // not destroyed, its native window kept for the next run.
    void closingTheTestWindowHidesIt()
    {
        support::chooseLab(12);
        QWindow *native = Form3->windowHandle();
        QVERIFY(native && native->handle());
        Form3->close();
        QVERIFY(Form3->isHidden());
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form3->windowHandle(), native);
        QVERIFY(native->handle());
    }
};

QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
