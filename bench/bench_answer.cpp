// The cost of one answer on the test window: the click, the scoring and the
// next question's captions. A run has six questions, so each iteration starts
// a fresh run (leave, choose the work again) and answers the five questions
// that are followed by another; restart() times the fresh start alone, and
// bench/run takes the difference over five as the cost of one answer.
#include "tests/support.h"

#include <QApplication>
#include <QTest>

namespace {

// Any work would do; this is the first button.
constexpr int BenchedLab = 1;

void startRun()
{
    support::leaveTest();
    support::chooseLab(BenchedLab);
}

} // namespace

class BenchAnswer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        support::createWindows();
    }

    void cleanupTestCase()
    {
        support::leaveTest();
        forms::Application::Finish();
    }

    void restart()
    {
        QBENCHMARK {
            startRun();
        }
        // Paints and window events queued by the loop; outside the clock.
        QCoreApplication::processEvents();
    }

    void answers()
    {
        QBENCHMARK {
            startRun();
            for (int i = 1; i < QuestionsPerTest; ++i) {
                Form3->Button1->click();
            }
        }
        QCoreApplication::processEvents();
        // Every click above moved the run on to a new question.
        QCOMPARE(QuestionOrdinal, QuestionsPerTest);
    }
};

int main(int argc, char *argv[])
{
    // Off screen, the figure is the program's own work, not the X server's.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    BenchAnswer bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_answer.moc"
