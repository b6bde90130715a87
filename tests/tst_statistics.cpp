// With fixed seeds: the first question and the place of the right answer
// are spread evenly.
#include "support.h"

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        support::createWindows();
        Form2->Show();
    }

    void cleanupTestCase() { setSeedSource({}); }

    void firstQuestionIsEven_data()
    {
        QTest::addColumn<int>("lab");
        QTest::newRow("six questions") << 9;
        QTest::newRow("nine questions") << 30;
        QTest::newRow("twenty-two questions") << 18;
    }

    void firstQuestionIsEven()
    {
        QFETCH(int, lab);
        QMap<int, int> firsts;
        const int runs = 4000;
        for (int run = 0; run < runs; ++run) {
            setSeedSource([run] { return std::uint64_t(1000003) * std::uint64_t(run + 1); });
            support::chooseLab(lab);
            ++firsts[CurrentQuestion];
            support::leaveTest();
        }
        QCOMPARE(firsts.size(), QuestionCount);
        const double expected = double(runs) / QuestionCount;
        for (auto it = firsts.cbegin(); it != firsts.cend(); ++it) {
            QVERIFY2(it.value() > expected * 0.7 && it.value() < expected * 1.3,
                     qPrintable(QStringLiteral("question %1 came first %2 times")
                                    .arg(it.key())
                                    .arg(it.value())));
        }
    }

    void rightAnswerLandsOnEachButton()
    {
        int on[4] = {};
        const int questions = 8000;
        support::chooseLab(21);
        for (int n = 0; n < questions; ++n) {
            setSeedSource([n] { return std::uint64_t(n) * 2654435761u + 17; });
            Randomize();
            Form3->ShowQuestion();
            for (int b = 0; b < 4; ++b) {
                on[b] += support::answerButton(b)->caption() == Answers[CurrentQuestion].field[0];
            }
        }
        for (int b = 0; b < 4; ++b) {
            QVERIFY2(on[b] > questions / 4 * 0.85 && on[b] < questions / 4 * 1.15,
                     qPrintable(QStringLiteral("Button%1: %2").arg(b + 1).arg(on[b])));
        }
        support::leaveTest();
    }
};

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
