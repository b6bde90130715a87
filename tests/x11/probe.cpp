// The program with a window onto its state, for the real-window tests:
// prints one line to standard output whenever what it shows changes.
#include "LRN1/tform3.h"
#include "Labi/studentform.h"
#include "Labi/tform2.h"
#include "forms/qtcompat.h"
#include "start/journalrecorder.h"
#include "start/startup.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

QString stateLine()
{
    QString rightOn = u"-"_qs;
    const forms::TButton *buttons[]
        = {Form3->Button1, Form3->Button2, Form3->Button3, Form3->Button4};
    for (const forms::TButton *button : buttons) {
        if (QuestionOrdinal >= 1 && button->caption() == Answers[CurrentQuestion].field[0]) {
            rightOn = button->objectName();
            break;
        }
    }
    QWidget *focus = QApplication::focusWidget();
    // The journal's question of the student's name, where the journal asks it:
    // the lists or the field, and what is chosen in the lists (blanks as _).
    const auto *student = Form2->findChild<StudentForm *>();
    const auto chosen = [](const forms::TListBox *list) {
        const QString text = list->chosenText();
        return text.isEmpty() ? u"-"_qs : QString(text).replace(u' ', u'_');
    };
    QString dialog = u"dialog=- group=- chosen=-"_qs;
    if (student && student->isVisible()) {
        dialog = QStringLiteral("dialog=%1 group=%2 chosen=%3")
                     .arg(student->choosing() ? u"lists"_qs : u"field"_qs,
                          chosen(student->ListBox1), chosen(student->ListBox2));
    }
    // The question on show, blanks as _.
    const QString asked = Form3->isVisible() && QuestionOrdinal >= 1
        ? QString(Form3->Label4->caption()).replace(u' ', u'_')
        : u"-"_qs;
    // The roster as last read: its students, or - while there is none.
    const auto roster
        = Journal && Journal->rosterWatch() ? Journal->rosterWatch()->roster() : nullptr;
    return QStringLiteral("form3=%1 lab=%2 ordinal=%3 right=%4 wrong=%5 seconds=%6 grade=%7 "
                          "exit=%8 focus=%9 righton=%10 question=%11 student=%12 %13 "
                          "asked=%14 roster=%15 scale=%16")
        .arg(Form3->isVisible() ? u"shown"_qs : u"hidden"_qs)
        .arg(LabNumber)
        .arg(QuestionOrdinal)
        .arg(Form3->Label6->caption(), Form3->Label7->caption(), Form3->Label11->caption(),
             Form3->Label10->caption().isEmpty() ? u"-"_qs : Form3->Label10->caption(),
             Form3->Button5->isVisible() ? u"Button5"_qs : u"SpeedButton1"_qs,
             focus ? focus->window()->objectName() + u'.' + focus->objectName() : u"-"_qs)
        .arg(rightOn)
        .arg(CurrentQuestion)
        .arg(student && student->isVisible() ? u"shown"_qs : u"-"_qs)
        // The roster's and the bank's texts last, in one call: a later arg()
        // would read them for markers.
        .arg(dialog, asked, roster ? QString::number(roster->entries.size()) : u"-"_qs,
             QString::number(Form2->devicePixelRatioF()));
}

} // namespace

int main(int argc, char *argv[])
{
    return runTamviron(argc, argv, [] {
        auto *poll = new QTimer(Form2);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [] {
            static QString last;
            const QString line = stateLine();
            if (line != last) {
                last = line;
                std::fprintf(stdout, "%s\n", line.toUtf8().constData());
                std::fflush(stdout);
            }
        });
        poll->start();
    });
}
