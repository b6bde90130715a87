// The cost of one answer on the test window: the click, the scoring and the
// next question's captions. A run has six questions, so each iteration starts
// a fresh run (leave, choose the work again) and answers the five questions
// that are followed by another; restart() times the fresh start alone, and
// bench/run takes the difference over five as the cost of one answer.
// With TAMVIRON_BENCH_JOURNAL naming a folder, the runs are recorded into it
// (the account's name, no question asked), as a lab's journal does. answer()
// times single answers, each run's record copied before its answers: a
// student answers seconds apart, and the journal's threads are done by then,
// where the loop above runs its answers into the copying of the run before.
#include "tests/support.h"

#include "journal/config.h"
#include "start/journalrecorder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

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

    std::unique_ptr<JournalRecorder> m_recorder;
    std::vector<char> m_elsewhere = std::vector<char>(32 * 1024 * 1024);

private slots:
    void initTestCase()
    {
        support::createWindows();
        const QString folder = qEnvironmentVariable("TAMVIRON_BENCH_JOURNAL");
        if (!folder.isEmpty()) {
            journal::Config config;
            config.on = true;
            config.folder = folder;
            config.student = journal::StudentFrom::Account;
            m_recorder = std::make_unique<JournalRecorder>(config, Form2, Form3,
                                                           folder + QStringLiteral("/spool"));
        }
    }

    void cleanupTestCase()
    {
        support::leaveTest();
        m_recorder.reset();
        forms::Application::Finish();
    }

    void restart()
    {
        QBENCHMARK
        {
            startRun();
        }
        // Paints and window events queued by the loop; outside the clock.
        QCoreApplication::processEvents();
    }

    void answer()
    {
        std::vector<qint64> times;
        // Run again for each of -median N: a few runs each time are enough.
        for (int run = 0; run < 41; ++run) {
            startRun();
            if (m_recorder) {
                m_recorder->waitIdle();
            }
            QCoreApplication::processEvents();
            // A student's pause, the same with the journal or without: time
            // passes and the machine does other things, so that the answer
            // finds the caches as cold either way.
            QThread::msleep(2);
            std::fill(m_elsewhere.begin(), m_elsewhere.end(), static_cast<char>(run));
            for (int i = 1; i < QuestionsPerTest; ++i) {
                QElapsedTimer clock;
                clock.start();
                Form3->Button1->click();
                times.push_back(clock.nsecsElapsed());
            }
        }
        std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2),
                         times.end());
        QTest::setBenchmarkResult(static_cast<qreal>(times[times.size() / 2]) / 1e6,
                                  QTest::WalltimeMilliseconds);
    }

    void answers()
    {
        QBENCHMARK
        {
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
