// One test run through the real handlers and widgets: start, answering,
// grading, the exit buttons, the timer, question selection and layout.
#include "support.h"

#include "LRN1/selection.h"

#include <climits>

using support::rightButton;
using support::tick;
using support::wrongButton;

class TestTestRun : public QObject
{
    Q_OBJECT

    static void checkCounts(int right, int wrong)
    {
        QCOMPARE(RightCount, right);
        QCOMPARE(WrongCount, wrong);
        QCOMPARE(Form3->Label6->caption(), QString::number(right));
        QCOMPARE(Form3->Label7->caption(), QString::number(wrong));
    }

    static void checkExit(bool keyboardExit)
    {
        QCOMPARE(Form3->Button5->isVisibleTo(Form3), keyboardExit);
        QCOMPARE(Form3->Button5->isEnabled(), keyboardExit);
        QCOMPARE(Form3->SpeedButton1->isVisibleTo(Form3), !keyboardExit);
        QCOMPARE(Form3->SpeedButton1->isEnabled(), !keyboardExit);
    }

    // The question on show is the one the state names, with its answers laid
    // out by the rotation table.
    static void checkQuestionOnShow()
    {
        QVERIFY(CurrentQuestion >= 1 && CurrentQuestion <= QuestionCount);
        QCOMPARE(Form3->Label4->caption(), Questions[CurrentQuestion].text);
        for (int b = 0; b < 4; ++b) {
            const int fieldNumber = (AnswerShift - 1 + b) % 4;
            QCOMPARE(support::answerButton(b)->caption(),
                     Answers[CurrentQuestion].field[fieldNumber]);
        }
    }

private slots:
    void initTestCase()
    {
        support::createWindows();
        Form2->Show();
    }

    void cleanup()
    {
        setSeedSource({});
        support::leaveTest();
    }

    void showStartsAFreshRun()
    {
        support::chooseLab(11);
        checkCounts(0, 0);
        QCOMPARE(Form3->Label11->caption(), u"0"_qs);
        QCOMPARE(Form3->Label10->caption(), QString());
        QCOMPARE(Form3->Label5->caption(), u"6"_qs);
        QCOMPARE(Form3->Label1->caption(),
                 u"Анализ общей вибрации. Выбор средств виброзащиты. ЛР N11"_qs);
        QCOMPARE(QuestionOrdinal, 1);
        QCOMPARE(AskedQuestions[1], CurrentQuestion);
        for (int k = 2; k <= 6; ++k) {
            QCOMPARE(AskedQuestions[k], 0);
        }
        checkExit(false);
        checkQuestionOnShow();
        QCOMPARE(QApplication::focusWidget(), Form3->Button1);
    }

    void wholeRunByClicks_data()
    {
        QTest::addColumn<int>("lab");
        QTest::addColumn<QString>("pattern"); // R right, W wrong
        QTest::addColumn<QString>("grade");
        QTest::newRow("all right") << 18 << u"RRRRRR"_qs << u"Отлично"_qs;
        QTest::newRow("five right") << 2 << u"RRWRRR"_qs << u"Хорошо"_qs;
        QTest::newRow("four right") << 21 << u"WRRRWR"_qs << u"Удовлетворительно"_qs;
        QTest::newRow("three right") << 9 << u"RWRWRW"_qs << u"Неудовлетворительно"_qs;
        QTest::newRow("one right") << 10 << u"WWWWWR"_qs << u"Неудовлетворительно"_qs;
        QTest::newRow("all wrong") << 30 << u"WWWWWW"_qs << u"Неудовлетворительно"_qs;
    }

    void wholeRunByClicks()
    {
        QFETCH(int, lab);
        QFETCH(QString, pattern);
        QFETCH(QString, grade);
        support::chooseLab(lab);
        int right = 0;
        int wrong = 0;
        for (int k = 0; k < 6; ++k) {
            tick(7);
            const bool answerRight = pattern.at(k) == u'R';
            QTest::mouseClick(answerRight ? rightButton() : wrongButton(), Qt::LeftButton);
            answerRight ? ++right : ++wrong;
            checkCounts(right, wrong);
            QCOMPARE(Form3->Label11->caption(), u"0"_qs);
            QCOMPARE(QuestionOrdinal, k + 2);
            checkExit(k >= 4);
            if (k < 5) {
                QCOMPARE(Form3->Label10->caption(), QString());
                checkQuestionOnShow();
            }
        }
        QCOMPARE(Form3->Label10->caption(), grade);
        QCOMPARE(GradeText, grade);
        // The sixth question stays on screen under the grade.
        QCOMPARE(Form3->Label4->caption(), Questions[CurrentQuestion].text);
        QCOMPARE(AskedQuestions[6], CurrentQuestion);
    }

    void exitSwapsWithTheFifthAnswer()
    {
        support::chooseLab(16);
        for (int k = 1; k <= 4; ++k) {
            wrongButton()->click();
            checkExit(false);
            QVERIFY(!Form3->tabControls().contains(Form3->Button5));
        }
        rightButton()->click();
        checkExit(true);
        QCOMPARE(QuestionOrdinal, 6);
        QCOMPARE(Form3->tabControls().last(), Form3->Button5);
        Form3->Button5->click();
        QVERIFY(Form3->isHidden());
    }

    void clicksAfterTheGradeChangeNothing()
    {
        support::chooseLab(1);
        for (int k = 0; k < 6; ++k) {
            (k % 2 ? wrongButton() : rightButton())->click();
        }
        QCOMPARE(Form3->Label10->caption(), u"Неудовлетворительно"_qs);
        const QString question = Form3->Label4->caption();
        for (int i = 0; i < 1000; ++i) {
            tick(i % 3);
            support::answerButton(i % 4)->click();
            QCOMPARE(Form3->Label11->caption(), u"0"_qs);
        }
        checkCounts(3, 3);
        QCOMPARE(Form3->Label10->caption(), u"Неудовлетворительно"_qs);
        QCOMPARE(Form3->Label4->caption(), question);
        checkExit(true);
        QVERIFY(QuestionOrdinal >= 7);
    }

    // The ordinal stops once past the end, so no number of clicks overflows it.
    void ordinalStopsPastTheEnd()
    {
        support::chooseLab(1);
        for (int k = 0; k < 6; ++k) {
            rightButton()->click();
        }
        for (int i = 0; i < 100; ++i) {
            Form3->Button1->click();
        }
        QCOMPARE(QuestionOrdinal, 8);
        QCOMPARE(Form3->Label10->caption(), u"Отлично"_qs);
    }

    void aQuestionLeftAloneTimesOut()
    {
        support::chooseLab(15);
        const int first = CurrentQuestion;
        for (int s = 1; s <= 44; ++s) {
            tick();
            QCOMPARE(Form3->Label11->caption(), QString::number(s));
            QCOMPARE(CurrentQuestion, first);
        }
        tick();
        QCOMPARE(Form3->Label11->caption(), u"0"_qs);
        checkCounts(0, 1);
        QCOMPARE(QuestionOrdinal, 2);
        QVERIFY(CurrentQuestion != first);
        checkQuestionOnShow();
    }

    void anAnswerAtSecond44RestartsTheCount()
    {
        support::chooseLab(15);
        tick(44);
        rightButton()->click();
        QCOMPARE(Form3->Label11->caption(), u"0"_qs);
        tick(44);
        QCOMPARE(QuestionOrdinal, 2);
        QCOMPARE(Form3->Label11->caption(), u"44"_qs);
        tick();
        QCOMPARE(QuestionOrdinal, 3);
        checkCounts(1, 1);
    }

    void timeoutOnTheFifthSwapsAndOnTheSixthGrades()
    {
        support::chooseLab(20);
        rightButton()->click();
        rightButton()->click();
        rightButton()->click();
        rightButton()->click();
        QCOMPARE(QuestionOrdinal, 5);
        tick(45);
        checkExit(true);
        QCOMPARE(QuestionOrdinal, 6);
        checkCounts(4, 1);
        const QString sixth = Form3->Label4->caption();
        tick(45);
        checkCounts(4, 2);
        QCOMPARE(Form3->Label10->caption(), u"Удовлетворительно"_qs);
        QCOMPARE(Form3->Label4->caption(), sixth);
        QCOMPARE(QuestionOrdinal, 7);
    }

    void sixTimeoutsTake270Ticks()
    {
        support::chooseLab(4);
        tick(269);
        QCOMPARE(QuestionOrdinal, 6);
        QCOMPARE(Form3->Label10->caption(), QString());
        tick();
        checkCounts(0, 6);
        QCOMPARE(Form3->Label10->caption(), u"Неудовлетворительно"_qs);
        // After the grade a tick only shows "0".
        for (int i = 0; i < 100; ++i) {
            tick();
            QCOMPARE(Form3->Label11->caption(), u"0"_qs);
            QVERIFY(Form3->Label11->caption() != u"45"_qs);
        }
        QCOMPARE(QuestionOrdinal, 7);
        checkCounts(0, 6);
    }

    void aHiddenRunGoesOnAndAFreshOneStartsClean()
    {
        support::chooseLab(17);
        rightButton()->click();
        support::leaveTest();
        tick(45 * 5);
        QCOMPARE(QuestionOrdinal, 7);
        QCOMPARE(WrongCount, 5);
        QCOMPARE(GradeText, u"Неудовлетворительно"_qs);
        support::chooseLab(17);
        checkCounts(0, 0);
        QCOMPARE(Form3->Label10->caption(), QString());
        QCOMPARE(Form3->Label11->caption(), u"0"_qs);
        checkExit(false);
        QCOMPARE(QuestionOrdinal, 1);
    }

    void cyclicOrderInASixQuestionBlock_data()
    {
        QTest::addColumn<int>("lab");
        for (int lab : {9, 10, 12, 23}) {
            QTest::addRow("work %d", lab) << lab;
        }
    }

    void cyclicOrderInASixQuestionBlock()
    {
        QFETCH(int, lab);
        QSet<int> firsts;
        for (std::uint64_t seed = 1; seed <= 60; ++seed) {
            setSeedSource([seed] { return seed; });
            support::chooseLab(lab);
            const int first = CurrentQuestion;
            firsts.insert(first);
            for (int k = 2; k <= 6; ++k) {
                (seed % 2 ? rightButton() : wrongButton())->click();
                QCOMPARE(CurrentQuestion, (first - 1 + k - 1) % 6 + 1);
                QCOMPARE(AskedQuestions[k], CurrentQuestion);
            }
            support::leaveTest();
        }
        QCOMPARE(firsts.size(), 6);
    }

    void distinctQuestionsInALargerBlock_data()
    {
        QTest::addColumn<int>("lab");
        for (int lab : {1, 7, 11, 16, 18, 30}) {
            QTest::addRow("work %d", lab) << lab;
        }
    }

    void distinctQuestionsInALargerBlock()
    {
        QFETCH(int, lab);
        QSet<int> seen;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            setSeedSource([seed] { return seed * 7919; });
            support::chooseLab(lab);
            for (int k = 1; k <= 6; ++k) {
                if (k > 1) {
                    seed % 3 ? rightButton()->click() : tick(45);
                }
                seen.insert(CurrentQuestion);
            }
            QSet<int> asked(AskedQuestions.begin() + 1, AskedQuestions.end());
            QCOMPARE(asked.size(), 6);
            for (int q : asked) {
                QVERIFY(q >= 1 && q <= QuestionCount);
            }
            support::leaveTest();
        }
        // Over many runs every question of the block comes up, the last one too.
        QCOMPARE(seen.size(), QuestionCount);
    }

    void rotationTable_data()
    {
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("rightOn"); // button index 0..3
        QTest::newRow("shift 1: Button1") << 1 << 0;
        QTest::newRow("shift 2: Button4") << 2 << 3;
        QTest::newRow("shift 3: Button3") << 3 << 2;
        QTest::newRow("shift 4: Button2") << 4 << 1;
    }

    void rotationTable()
    {
        QFETCH(int, shift);
        QFETCH(int, rightOn);
        support::chooseLab(1);
        for (std::uint64_t seed = 1; AnswerShift != shift; ++seed) {
            setSeedSource([seed] { return seed; });
            Randomize();
            Form3->ShowQuestion();
            QVERIFY(seed < 1000);
        }
        checkQuestionOnShow();
        QCOMPARE(rightButton(), support::answerButton(rightOn));
        for (int b = 0; b < 4; ++b) {
            QVERIFY(support::answerButton(b)->caption() != u" "_qs);
        }
    }

    void equalWrongAnswersBothScoreWrong_data()
    {
        QTest::addColumn<int>("button");
        for (int b = 0; b < 4; ++b) {
            QTest::addRow("Button%d", b + 1) << b;
        }
    }

    // Work 16, question 10 shows one text on two buttons; only field 0 scores.
    void equalWrongAnswersBothScoreWrong()
    {
        QFETCH(int, button);
        support::chooseLab(16);
        CurrentQuestion = 10;
        Form3->ShowQuestion();
        const QString same = Answers[10].field[2];
        QCOMPARE(Answers[10].field[3], same);
        int showingSame = 0;
        for (int b = 0; b < 4; ++b) {
            showingSame += support::answerButton(b)->caption() == same;
        }
        QCOMPARE(showingSame, 2);
        const bool isRight = support::answerButton(button)->caption() == Answers[10].field[0];
        support::answerButton(button)->click();
        checkCounts(isRight ? 1 : 0, isRight ? 0 : 1);
    }

    void sharedAnswerRecordScoresForBothQuestions_data()
    {
        QTest::addColumn<int>("question");
        QTest::newRow("question 1") << 1;
        QTest::newRow("question 2") << 2;
    }

    void sharedAnswerRecordScoresForBothQuestions()
    {
        QFETCH(int, question);
        support::chooseLab(30);
        CurrentQuestion = question;
        Form3->ShowQuestion();
        QCOMPARE(rightButton()->caption(), u"дБА"_qs);
        rightButton()->click();
        checkCounts(1, 0);
    }

    // Scoring compares whole texts exactly.
    void nearMissesScoreWrong_data()
    {
        QTest::addColumn<QString>("caption");
        const QString right = u"дБА"_qs;
        QTest::newRow("case") << u"дба"_qs;
        QTest::newRow("trailing blank") << u"дБА "_qs;
        QTest::newRow("leading blank") << u" дБА"_qs;
        QTest::newRow("punctuation") << u"дБА."_qs;
        QTest::newRow("Latin A") << u"дБA"_qs;
    }

    void nearMissesScoreWrong()
    {
        QFETCH(QString, caption);
        support::chooseLab(30);
        CurrentQuestion = 1;
        Form3->ShowQuestion();
        Form3->Button2->setCaption(caption);
        Form3->Button2->click();
        checkCounts(0, 1);
    }

    void gradeTable_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("grade");
        const QString fail = u"Неудовлетворительно"_qs;
        QTest::newRow("0") << 0 << fail;
        QTest::newRow("1") << 1 << fail;
        QTest::newRow("2") << 2 << fail;
        QTest::newRow("3") << 3 << fail;
        QTest::newRow("4") << 4 << u"Удовлетворительно"_qs;
        QTest::newRow("5") << 5 << u"Хорошо"_qs;
        QTest::newRow("6") << 6 << u"Отлично"_qs;
        QTest::newRow("7 keeps the last word") << 7 << QString();
        QTest::newRow("-1 keeps the last word") << -1 << QString();
    }

    void gradeTable()
    {
        QFETCH(int, right);
        QFETCH(QString, grade);
        GradeText = u"Хорошо"_qs;
        RightCount = right;
        Form3->ShowGrade();
        const QString expected = grade.isEmpty() ? u"Хорошо"_qs : grade;
        QCOMPARE(GradeText, expected);
        QCOMPARE(Form3->Label10->caption(), expected);
    }
};

QTEST_MAIN(TestTestRun)
#include "tst_testrun.moc"
