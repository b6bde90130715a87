// Fixtures shared by the suites that run the command-line tools and build
// journal records by hand.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace commandline {

struct Run
{
    int exitCode = -1; // -1: it did not end by itself within two minutes
    QByteArray out;
    QByteArray err;
};

inline Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The grade a whole test with this many right answers shows.
inline QString gradeFor(int right)
{
    static const char16_t *const grades[] = {u"Неудовлетворительно",
                                             u"Неудовлетворительно",
                                             u"Неудовлетворительно",
                                             u"Неудовлетворительно",
                                             u"Удовлетворительно",
                                             u"Хорошо",
                                             u"Отлично"};
    return QString::fromUtf16(grades[right]);
}

} // namespace commandline
