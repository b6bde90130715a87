// tamviron-journal: the teacher's window on the journal's folder, and the same
// tables for scripts.
//
//   tamviron-journal [FOLDER]                     the window
//   tamviron-journal --csv FOLDER [FILTER...]     the results, CSV on standard output
//   tamviron-journal --pdf FILE FOLDER [FILTER...] the sheet to print and sign
//   tamviron-journal --items FOLDER [FILTER...]   the questions' figures, CSV
//   FILTER: --work N  --from YYYY-MM-DD  --to YYYY-MM-DD  --text TEXT  --last  --unfinished
//
// Exit 0; 1 when the folder cannot be read or the file written; 2 on a bad
// argument. Files that are not records are named on standard error.
#include "journalwindow.h"
#include "view.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QTranslator>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr auto Usage
    = "usage: tamviron-journal [FOLDER]\n"
      "       tamviron-journal --csv FOLDER [FILTER...]\n"
      "       tamviron-journal --pdf FILE FOLDER [FILTER...]\n"
      "       tamviron-journal --items FOLDER [FILTER...]\n"
      "FILTER: --work N  --from YYYY-MM-DD  --to YYYY-MM-DD  --text TEXT  --last  --unfinished\n";

enum class Mode { Window, Csv, Pdf, Items };

struct Arguments
{
    Mode mode = Mode::Window;
    QString file;
    QString folder;
    journal::Filter filter;
    QString error; // a bad argument
};

Arguments parse(int argc, char *argv[])
{
    Arguments a;
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    decltype(args.size()) i = 0; // int in Qt 5
    const auto next = [&]() -> std::optional<QString> {
        if (i + 1 >= args.size()) {
            return std::nullopt;
        }
        return args[++i];
    };
    if (!args.isEmpty()) {
        const QString &first = args[0];
        if (first == QLatin1String("--csv")) {
            a.mode = Mode::Csv;
        } else if (first == QLatin1String("--items")) {
            a.mode = Mode::Items;
        } else if (first == QLatin1String("--pdf")) {
            a.mode = Mode::Pdf;
            const auto file = next();
            if (!file || file->isEmpty()) {
                a.error = QStringLiteral("--pdf needs a file");
                return a;
            }
            a.file = *file;
        } else if (first.startsWith(u'-')) {
            a.error = QStringLiteral("unknown option %1").arg(first);
            return a;
        } else {
            a.folder = first;
        }
        ++i;
    }
    if (a.mode != Mode::Window) {
        if (i >= args.size() || args[i].startsWith(u'-')) {
            a.error = QStringLiteral("a folder is needed");
            return a;
        }
        a.folder = args[i++];
    }
    for (; i < args.size(); ++i) {
        const QString &option = args[i];
        if (a.mode == Mode::Window) {
            a.error = QStringLiteral("the window takes no filter: %1").arg(option);
            return a;
        }
        if (option == QLatin1String("--last")) {
            a.filter.lastAttemptOnly = true;
        } else if (option == QLatin1String("--unfinished")) {
            a.filter.unfinishedOnly = true;
        } else if (option == QLatin1String("--work") || option == QLatin1String("--from")
                   || option == QLatin1String("--to") || option == QLatin1String("--text")) {
            const auto value = next();
            if (!value) {
                a.error = QStringLiteral("%1 needs a value").arg(option);
                return a;
            }
            if (option == QLatin1String("--text")) {
                a.filter.text = *value;
            } else if (option == QLatin1String("--work")) {
                bool ok = false;
                a.filter.work = value->toInt(&ok);
                if (!ok || a.filter.work < 1 || a.filter.work > 999) {
                    a.error = QStringLiteral("not a work's number: %1").arg(*value);
                    return a;
                }
            } else {
                const QDate day = QDate::fromString(*value, QStringLiteral("yyyy-MM-dd"));
                if (!day.isValid()) {
                    a.error = QStringLiteral("not a date of the form YYYY-MM-DD: %1").arg(*value);
                    return a;
                }
                (option == QLatin1String("--from") ? a.filter.from : a.filter.to) = day;
            }
        } else {
            a.error = QStringLiteral("unknown option %1").arg(option);
            return a;
        }
    }
    return a;
}

void say(const QString &line)
{
    std::fputs(("tamviron-journal: " + line + u'\n').toLocal8Bit().constData(), stderr);
}

bool writeOut(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    // The bytes as they are: the CSV's own CRLF, not CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
        == static_cast<std::size_t>(bytes.size())
        && std::fflush(stdout) == 0;
}

int runCommand(const Arguments &a)
{
    if (!QFileInfo(a.folder).isDir()) {
        say(QStringLiteral("not a folder: %1").arg(a.folder));
        return 2;
    }
    journal::Reading reading = journal::readFolder(a.folder);
    if (!reading.error.isEmpty()) {
        say(QStringLiteral("cannot read the folder %1: %2").arg(a.folder, reading.error));
        return 1;
    }
    for (const journal::Problem &problem : reading.problems) {
        say(QStringLiteral("%1: %2: %3")
                .arg(problem.file, journal::problemKindName(problem.kind), problem.reason));
    }
    const journal::Results results(std::move(reading.entries));
    const std::vector<int> rows = results.select(a.filter);
    switch (a.mode) {
    case Mode::Csv:
        return writeOut(journalview::resultsCsv(results, rows)) ? 0 : 1;
    case Mode::Items:
        return writeOut(journalview::itemsCsv(journalview::items(results, rows))) ? 0 : 1;
    case Mode::Pdf: {
        QString error;
        if (!journalview::resultsPdf(a.file, results, rows, a.filter, &error)) {
            say(error);
            return 1;
        }
        return 0;
    }
    case Mode::Window:
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(Usage, stdout);
        return 0;
    }
    const Arguments arguments = parse(argc, argv);
    if (!arguments.error.isEmpty()) {
        say(arguments.error);
        std::fputs(Usage, stderr);
        return 2;
    }
    if (arguments.mode == Mode::Csv || arguments.mode == Mode::Items) {
        QCoreApplication app(argc, argv);
        return runCommand(arguments);
    }
    if (arguments.mode == Mode::Pdf) {
        // Fonts need a GUI application; a PDF needs no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        return runCommand(arguments);
    }
    QApplication app(argc, argv);
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral(":/journal/qtbase_ru.qm"))) {
        QApplication::installTranslator(&qtTexts);
    }
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("tamviron-journal"),
                         QIcon(QStringLiteral(":/journal/tamviron-journal.png"))));
    // A system with the Liberation fonts alone gives its monospaced face for
    // "sans-serif": the window reads as a form, not as a listing.
    if (QFontInfo(QApplication::font()).fixedPitch()) {
        QFont font = QApplication::font();
        font.setFamily(QStringLiteral("Liberation Sans"));
        QApplication::setFont(font);
    }
    QApplication::setApplicationName(QStringLiteral("tamviron-journal"));
    QApplication::setApplicationDisplayName(QStringLiteral("Тамвирон — журнал"));
    QApplication::setApplicationVersion(QStringLiteral(TAMVIRON_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(TAMVIRON_JOURNAL_APP_ID));
    JournalWindow window;
    window.show();
    const QString folder
        = arguments.folder.isEmpty() ? JournalWindow::startFolder() : arguments.folder;
    if (!folder.isEmpty()) {
        window.openFolder(folder);
    }
    return app.exec();
}
