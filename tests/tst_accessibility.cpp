// What the test window gives screen readers, read from its accessibility
// tree: the window named after the chosen work while its caption stays as
// designed, and a status line that carries each question as it appears and
// the grade with the counts at the end, never drawn and never focused. The
// bank's Latin look-alike letters reach them as Cyrillic ones.
#include "support.h"

#include "LRN1/spokentext.h"
#include "forms/accessibility.h"

#include <QAccessible>

using support::rightButton;
using support::tick;
using support::wrongButton;

namespace {

const QString DesignCaption = QStringLiteral("Исследование электробезопасности...")
    + QString(30, u' ') + QStringLiteral("ЛР N01");

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The status line's notice, found as a screen reader finds it: a
// notification inside a status bar, read out without a role word.
QAccessibleInterface *notice()
{
    QAccessibleInterface *form = accessible(Form3);
    for (int i = 0; i < form->childCount(); ++i) {
        QAccessibleInterface *child = form->child(i);
        if (child->role() == QAccessible::StatusBar && child->childCount() == 1
            && child->child(0)->role() == QAccessible::Notification) {
            return child->child(0);
        }
    }
    return nullptr;
}

QString announced()
{
    QAccessibleInterface *line = notice();
    return line ? line->text(QAccessible::Name) : QString();
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        support::createWindows();
        Form2->Show();
    }

    void cleanup() { support::leaveTest(); }

    void windowIsNamedAfterTheWork_data()
    {
        QTest::addColumn<int>("lab");
        QTest::newRow("work 1") << 1;
        QTest::newRow("work 11") << 11;
        QTest::newRow("work 30") << 30;
    }

    void windowIsNamedAfterTheWork()
    {
        QFETCH(int, lab);
        support::chooseLab(lab);
        QCOMPARE(accessible(Form3)->text(QAccessible::Name), Form3->Label1->caption());
        QCOMPARE(Form3->caption(), DesignCaption);
        QCOMPARE(Form3->windowTitle(), DesignCaption);
    }

    // R and W are clicks on a right and a wrong answer, E is Enter on the
    // right answer, T a question left to time out.
    void eachQuestionThenTheGradeIsAnnounced_data()
    {
        QTest::addColumn<int>("lab");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("result");
        QTest::newRow("clicks")
            << 18 << u"RRWRRR"_qs
            << u"Оценка: Хорошо. Правильных ответов: 5. Не правильных ответов: 1"_qs;
        QTest::newRow("keys and time-outs")
            << 23 << u"TERTWT"_qs
            << u"Оценка: Неудовлетворительно. Правильных ответов: 2. Не правильных ответов: 4"_qs;
    }

    void eachQuestionThenTheGradeIsAnnounced()
    {
        QFETCH(int, lab);
        QFETCH(QString, steps);
        QFETCH(QString, result);
        support::chooseLab(lab);
        for (const QChar step : steps) {
            QCOMPARE(announced(), spokenText(Form3->Label4->caption()));
            // The seconds running on say nothing new.
            tick(10);
            QCOMPARE(announced(), spokenText(Form3->Label4->caption()));
            if (step == u'R') {
                QTest::mouseClick(rightButton(), Qt::LeftButton);
            } else if (step == u'W') {
                QTest::mouseClick(wrongButton(), Qt::LeftButton);
            } else if (step == u'E') {
                rightButton()->setFocus();
                QTest::keyClick(rightButton(), Qt::Key_Return);
            } else {
                tick(35);
            }
        }
        QCOMPARE(announced(), result);
        QVERIFY(!Form3->findChild<forms::Announcer *>()->isVisible());
        QVERIFY(!Form3->tabControls().contains(Form3->findChild<forms::Announcer *>()));
    }

    // The window is read first, then the question, then the focused answer:
    // a question put up before the window is active waits for it.
    void aQuestionWaitsForTheWindow()
    {
        support::chooseLab(2);
        const QString earlier = announced();
        support::leaveTest();
        QApplication::setActiveWindow(Form2);
        Form2->Button5->click();
        QVERIFY(!Form3->isActiveWindow());
        QCOMPARE(announced(), earlier);
        QApplication::setActiveWindow(Form3);
        QCOMPARE(announced(), spokenText(Form3->Label4->caption()));
        QCOMPARE(accessible(Form3)->text(QAccessible::Name), Form3->Label1->caption());
    }

    void latinLookAlikesAreSpokenInCyrillic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        const QString latinH = u"H"_qs;
        QTest::newRow("a Latin H starting a Russian word")
            << latinH + u"а какие классы подразделяются вредные вещества?"_qs
            << u"На какие классы подразделяются вредные вещества?"_qs;
        QTest::newRow("Latin letters inside and at the end of Russian words")
            << u"пpoвoдник и КОНТAКТ с Землeй"_qs << u"проводник и КОНТАКТ с Землей"_qs;
        QTest::newRow("every look-alike, in a Russian word") << QString::fromLatin1("ABCEHKMOPTXY")
                + u"ж ж"_qs + QString::fromLatin1("aceopxy") << u"АВСЕНКМОРТХУж жасеорху"_qs;
        QTest::newRow("Latin words stay")
            << u"система TN-C, PEN-проводник и PE"_qs << u"система TN-C, PEN-проводник и PE"_qs;
        QTest::newRow("a formula stays") << u"C = (m2 - m1) / V"_qs << u"C = (m2 - m1) / V"_qs;
        QTest::newRow("Roman numerals stay")
            << u"разряд VIII, класс II"_qs << u"разряд VIII, класс II"_qs;
        QTest::newRow("Roman numerals with a letter after them stay")
            << u"категории IIа, Iб и IIб"_qs << u"категории IIа, Iб и IIб"_qs;
        QTest::newRow("a look-alike numeral that is a Russian word") << u"Mы"_qs << u"Мы"_qs;
        QTest::newRow("the work's tag stays") << u"пыли. ЛР N09"_qs << u"пыли. ЛР N09"_qs;
    }

    void latinLookAlikesAreSpokenInCyrillic()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(spokenText(text), spoken);
    }

    // Work 9 asks its question with the Latin H in every test: drawn as
    // stored, read out in Cyrillic.
    void work9QuestionIsDrawnAsStoredAndReadInCyrillic()
    {
        support::chooseLab(9);
        const QString stored = u"H"_qs + u"а какие классы подразделяются вредные вещества?"_qs;
        const QString cyrillic = u"На какие классы подразделяются вредные вещества?"_qs;
        int seen = 0;
        for (int k = 1; k <= QuestionsPerTest; ++k) {
            if (Form3->Label4->caption() == stored) {
                ++seen;
                QCOMPARE(announced(), cyrillic);
                QCOMPARE(accessible(Form3->Label4)->text(QAccessible::Name), cyrillic);
                QCOMPARE(Questions[CurrentQuestion].text, stored);
            } else {
                QCOMPARE(accessible(Form3->Label4)->text(QAccessible::Name),
                         Form3->Label4->caption());
            }
            QTest::mouseClick(rightButton(), Qt::LeftButton);
        }
        QCOMPARE(seen, 2);
        QCOMPARE(RightCount, QuestionsPerTest);
    }

    // Answers are read out in Cyrillic too, while the buttons show the
    // stored texts and a click is scored by them.
    void answersAreReadInCyrillicAndScoredAsStored()
    {
        support::chooseLab(9);
        Answers[CurrentQuestion].field = {u"зануление Hейтрали"_qs, u"заземление кopпуса"_qs,
                                          u"изоляция TN-C"_qs, u"разряд VI"_qs, u" "_qs};
        const QStringList spoken {u"зануление Нейтрали"_qs, u"заземление корпуса"_qs,
                                  u"изоляция TN-C"_qs, u"разряд VI"_qs};
        Form3->ShowQuestion();
        for (int i = 0; i < 4; ++i) {
            forms::TButton *button = support::answerButton(i);
            const auto &fields = Answers[CurrentQuestion].field;
            const auto field = std::find(fields.begin(), fields.begin() + 4, button->caption());
            QVERIFY(field != fields.begin() + 4);
            QCOMPARE(accessible(button)->text(QAccessible::Name),
                     spoken.at(static_cast<int>(field - fields.begin())));
        }
        const int right = RightCount;
        QTest::mouseClick(rightButton(), Qt::LeftButton);
        QCOMPARE(RightCount, right + 1);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
