// The name dialog with a roster of a faculty's size: opening it (the groups
// listed), a group chosen (its students listed, sorted), a letter typed in a
// long list, and the file read as the watch reads it. One line of key=value
// figures, milliseconds.
//
// Usage: bench_studentform [GROUPS [STUDENTS-A-GROUP]]   (offscreen unless told)
#include "Labi/studentform.h"
#include "forms/application.h"
#include "forms/qtcompat.h"
#include "journal/rosterwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

double ms(QElapsedTimer &clock)
{
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int groups = argc > 1 ? std::atoi(argv[1]) : 200;
    const int perGroup = argc > 2 ? std::atoi(argv[2]) : 25;
    QApplication app(argc, argv);
    forms::Application::Initialize();

    // The roster as a CSV file, read as at start.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("students.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        file.write("Группа;ФИО\n");
        const QStringList surnames {u"Гончарова"_qs,           u"Алёшин"_qs, u"Петров"_qs,
                                    u"Константинопольская"_qs, u"Ёлкина"_qs, u"Сидоров"_qs};
        for (int g = 0; g < groups; ++g) {
            for (int s = 0; s < perGroup; ++s) {
                file.write(QStringLiteral("ХТ-%1;%2%3 Анна Петровна\n")
                               .arg(g)
                               .arg(surnames.at(s % surnames.size()))
                               .arg(s)
                               .toUtf8());
            }
        }
    }
    QElapsedTimer clock;
    clock.start();
    journal::RosterWatch watch(path);
    QSignalSpy read(&watch, &journal::RosterWatch::changed);
    if (!read.wait(600000) || !watch.roster()) {
        return 1;
    }
    const double readMs = ms(clock);

    forms::TForm owner;
    StudentForm form(&owner);
    form.setRoster(watch.roster(), false);
    clock.restart();
    form.Ask(9, {});
    const double openMs = ms(clock);
    form.ListBox1->choose(groups - 1);
    const double groupMs = ms(clock);
    form.ListBox2->setFocus();
    QKeyEvent letter(QEvent::KeyPress, 0x41A, Qt::NoModifier, u"к"_qs);
    QApplication::sendEvent(form.ListBox2, &letter);
    const double letterMs = ms(clock);
    form.Close();
    std::printf("students=%d groups=%d read_ms=%.1f open_ms=%.1f group_ms=%.1f letter_ms=%.1f\n",
                groups * perGroup, groups, readMs, openMs, groupMs, letterMs);
    return 0;
}
