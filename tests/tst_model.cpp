// Seeded random sequences of events (clicks on any button, ticks, exits,
// choosing a work again, keys) against the real windows, with a small model
// of the run checked after every event.
//
// A million events by default, a thousand to a seed; TAMVIRON_MODEL_EVENTS
// asks for more (or fewer), rounded up to whole seeds. Each seed goes on from
// the state the one before left, so a failure in seed N is replayed by
// running N thousand events.
#include "support.h"

#include "LRN1/selection.h"

#include <QRandomGenerator>

#include <bitset>

namespace {

constexpr qint64 EventsPerSeed = 1000;
constexpr qint64 DefaultEvents = 1000 * EventsPerSeed;

qint64 requestedEvents()
{
    bool ok = false;
    const qint64 events = qEnvironmentVariable("TAMVIRON_MODEL_EVENTS").toLongLong(&ok);
    return ok && events > 0 ? events : DefaultEvents;
}

struct Model
{
    bool started = false;
    int ordinal = 0;
    int right = 0;
    int wrong = 0;
    int seconds = 0;
};

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

    Model model;
    QString failure;
    qint64 eventsRun = 0;

    // Called a few dozen times per event: the text is only made into a
    // string when the check fails.
    void expect(bool ok, const char *what)
    {
        if (!ok && failure.isEmpty()) {
            failure = QString::fromUtf8(what);
        }
    }

    // Predicts what an answer click does, from what is on screen before it.
    void modelAnswer(const QString &caption)
    {
        model.seconds = 0;
        if (model.ordinal <= QuestionsPerTest + 1) {
            ++model.ordinal;
        }
        if (model.ordinal >= 1 && model.ordinal <= QuestionsPerTest + 1) {
            caption == Answers[CurrentQuestion].field[0] ? ++model.right : ++model.wrong;
        }
    }

    void modelTick()
    {
        if (model.ordinal >= 1 && model.ordinal <= QuestionsPerTest) {
            ++model.seconds;
        }
        if (model.seconds == AnswerTimeLimit) {
            model.seconds = 0;
            ++model.ordinal;
            ++model.wrong;
        }
    }

    void checkInvariants()
    {
        expect(QuestionOrdinal == model.ordinal, "ordinal");
        expect(RightCount == model.right && WrongCount == model.wrong, "counts");
        expect(SecondsElapsed == model.seconds, "seconds");
        expect(Form3->Label11->caption() != u"45"_qs, "Label11 shows 45");
        if (!model.started) {
            return;
        }
        expect(RightCount + WrongCount == std::min(QuestionOrdinal - 1, QuestionsPerTest),
               "counts add up to the questions done");
        expect(Form3->Label6->caption() == QString::number(RightCount), "Label6");
        expect(Form3->Label7->caption() == QString::number(WrongCount), "Label7");
        expect(Form3->SpeedButton1->isVisibleTo(Form3) != Form3->Button5->isVisibleTo(Form3),
               "exactly one exit");
        expect(Form3->Button5->isVisibleTo(Form3) == (QuestionOrdinal >= QuestionsPerTest),
               "the keyboard exit from the sixth question on");
        expect(CurrentQuestion >= 1 && CurrentQuestion <= QuestionCount, "question in range");
        const int filled = std::min(QuestionOrdinal, QuestionsPerTest);
        std::bitset<BankSlots + 1> asked;
        bool distinct = true;
        for (int k = 1; k <= QuestionsPerTest; ++k) {
            const int question = AskedQuestions[k];
            if (k > filled) {
                expect(question == 0, "later slots empty");
            } else if (question >= 1 && question <= QuestionCount && question <= BankSlots) {
                distinct = distinct && !asked[question];
                asked.set(question);
            } else {
                expect(false, "asked slot");
            }
        }
        expect(distinct, "questions distinct within a run");
        const QString grade = Form3->Label10->caption();
        expect(grade.isEmpty() == (QuestionOrdinal <= QuestionsPerTest), "grade shown after six");
        if (!grade.isEmpty()) {
            expect(grade == gradeFor(RightCount), "grade word matches");
        }
        expect(Form3->Label4->caption() == Questions[CurrentQuestion].text, "question on show");
    }

    void chooseRandomLab(QRandomGenerator &random)
    {
        const auto &row = TForm2::LabButtons[random.bounded(18)];
        QTest::mouseClick(Form2->*row.member, Qt::LeftButton);
        QApplication::setActiveWindow(Form3);
        model = Model {true, 1, 0, 0, 0};
    }

    void step(QRandomGenerator &random)
    {
        if (Form3->isHidden()) {
            // Only the selection window is there: choose a work, or let time pass.
            if (random.bounded(4) == 0) {
                modelTick();
                support::tick();
            } else {
                chooseRandomLab(random);
            }
            return;
        }
        switch (random.bounded(10)) {
        case 0:
        case 1:
        case 2: {
            forms::TButton *button = support::answerButton(random.bounded(4));
            modelAnswer(button->caption());
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case 3:
        case 4:
        case 5: {
            const int ticks = random.bounded(2) ? 1 : random.bounded(60);
            for (int i = 0; i < ticks; ++i) {
                modelTick();
                support::tick();
            }
            break;
        }
        case 6: {
            static const Qt::Key moves[] = {Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Left,
                                            Qt::Key_Right, Qt::Key_Up,      Qt::Key_Down};
            QTest::keyClick(QApplication::focusWidget(), moves[random.bounded(6)]);
            break;
        }
        case 7: {
            auto *focused = qobject_cast<forms::TButton *>(QApplication::focusWidget());
            if (!focused) {
                break;
            }
            if (focused == Form3->Button5) {
                QTest::keyClick(focused, Qt::Key_Return);
            } else {
                modelAnswer(focused->caption());
                QTest::keyClick(focused, random.bounded(2) ? Qt::Key_Return : Qt::Key_Space);
            }
            break;
        }
        case 8:
            if (random.bounded(3) == 0) {
                // Leave through whichever exit is there.
                QTest::mouseClick(Form3->SpeedButton1->isVisible()
                                      ? static_cast<QWidget *>(Form3->SpeedButton1)
                                      : Form3->Button5,
                                  Qt::LeftButton);
            }
            break;
        default:
            // A click on the exit that is hidden does nothing.
            Form3->SpeedButton1->isVisible() ? Form3->Button5->click()
                                             : Form3->SpeedButton1->click();
            break;
        }
    }

private slots:
    void initTestCase()
    {
        support::createWindows();
        Form2->Show();
        QApplication::setActiveWindow(Form2);
    }

    void randomSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        const qint64 seeds = (requestedEvents() + EventsPerSeed - 1) / EventsPerSeed;
        for (quint32 seed = 1; seed <= seeds; ++seed) {
            QTest::addRow("seed %u", seed) << seed;
        }
    }

    void randomSequences()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        setSeedSource([&random] { return random.generate64(); });
        failure.clear();
        if (Form3->isVisible()) {
            support::leaveTest();
        }
        // Nothing spins the event loop here, so the events the widgets post
        // (update and layout requests) would pile up, over 100 bytes an event.
        // Posted events only: no timer fires, and the windows stay unexposed,
        // so nothing is painted.
        QCoreApplication::sendPostedEvents();
        for (int event = 0; event < EventsPerSeed && failure.isEmpty(); ++event) {
            step(random);
            checkInvariants();
            ++eventsRun;
            if (!failure.isEmpty()) {
                failure += QStringLiteral(" (after event %1)").arg(event);
            }
        }
        setSeedSource({});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void cleanupTestCase() { qInfo("%lld events", eventsRun); }
};

QTEST_MAIN(TestModel)
#include "tst_model.moc"
