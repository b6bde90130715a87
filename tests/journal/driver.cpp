// Takes whole tests in the real windows, as fast as they go, with the
// journal the system's configuration names: the fault tests kill it at
// random moments and count what reached the folder.
//
// Usage: tamviron-journal-driver RUNS [WORK]
// Prints "graded ID MS" as each grade shows, MS the milliseconds from the
// last answer to the grade, "done" at the end. With RUNS 0 it
// waits until the spool is sent, as long as that takes. Offscreen unless
// QT_QPA_PLATFORM names another platform.
#include "LRN1/teststate.h"
#include "LRN1/tform3.h"
#include "Labi/studentform.h"
#include "Labi/tform2.h"
#include "forms/application.h"
#include "journal/handin.h"
#include "start/journalrecorder.h"
#include "start/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

forms::TButton *rightButton()
{
    for (forms::TButton *b : {Form3->Button1, Form3->Button2, Form3->Button3, Form3->Button4}) {
        if (b->caption() == Answers[CurrentQuestion].field[0]) {
            return b;
        }
    }
    return Form3->Button1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless told otherwise: nothing to look at, and no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The tests' own service, or none: never the machine's.
    journal::setDeliverySocket(
        qEnvironmentVariable("TAMVIRON_DELIVER_SOCKET", QStringLiteral("/nonexistent")));
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    const int work = argc > 2 ? std::atoi(argv[2]) : 9;
    int done = 0;
    int run = 0;
    QElapsedTimer lastAnswer;
    return runTamviron(1, argv, [&] {
        auto *step = new QTimer(qApp);
        step->setInterval(1);
        QObject::connect(step, &QTimer::timeout, [&, step] {
            auto *student = Form2->findChild<StudentForm *>();
            if (done >= runs) {
                step->stop();
                if (runs == 0 && Journal) {
                    // A start that only sends what the spool holds.
                    Journal->waitIdle();
                }
                std::printf("done\n");
                std::fflush(stdout);
                forms::Application::Terminate();
            } else if (student && student->isVisible()) {
                if (student->choosing()) {
                    // A roster: its first group's first student.
                    student->ListBox1->choose(0);
                    const QAbstractItemModel *students = student->ListBox2->model();
                    if (students->rowCount() > 0) {
                        student->ListBox2->setCurrentIndex(students->index(0, 0));
                    }
                } else {
                    student->Edit1->setText(
                        QStringLiteral("Студент %1, группа %2").arg(run).arg(work));
                }
                student->Button1->click();
            } else if (!Form3->isVisible()) {
                for (const TForm2::LabButton &row : TForm2::LabButtons) {
                    if (row.labNumber == work) {
                        ++run;
                        (Form2->*row.member)->click();
                    }
                }
            } else if (!Form3->Label10->caption().isEmpty()) {
                std::printf("graded %s %lld\n", qPrintable(Journal ? Journal->lastId() : QString()),
                            static_cast<long long>(lastAnswer.elapsed()));
                std::fflush(stdout);
                ++done;
                Form3->Close();
            } else if (QuestionOrdinal <= QuestionsPerTest) {
                if (QuestionOrdinal == QuestionsPerTest) {
                    lastAnswer.start();
                }
                rightButton()->click();
            }
        });
        step->start();
    });
}
