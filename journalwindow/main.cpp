// tamviron-journal: the teacher's window on the journal's folder, and the same
// tables for scripts.
//
//   tamviron-journal [FOLDER]                     the window
//   tamviron-journal --csv FOLDER [FILTER...]     the results, CSV on standard output
//   tamviron-journal --pdf FILE FOLDER [FILTER...] the sheet to print and sign
//   tamviron-journal --items FOLDER [FILTER...]   the questions' figures, CSV
//   tamviron-journal --sheet FOLDER --group G [--rule R] [--roster FILE] [--from D] [--to D]
//                    [--xlsx FILE | --pdf FILE]   a group's sheet, CSV unless a file is named
//   FILTER: --work N  --from YYYY-MM-DD  --to YYYY-MM-DD  --text TEXT  --last  --unfinished
//
// Exit 0; 1 when the folder or the roster cannot be read (a folder that is
// not there too) or the file written; 2 on a bad argument, with the usage,
// and for a sheet without a roster or of a group the roster lacks. Files
// that are not records are named on standard error, with why.
#include "commandline.h"
#include "journalview/sheetview.h"
#include "journalview/sheetxlsx.h"
#include "journalview/view.h"
#include "journalwindow.h"

#include "journal/config.h"
#include "journal/index.h"
#include "journal/regrade.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QFontInfo>
#include <QIcon>
#include <QTranslator>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void say(const QString &line)
{
    std::fputs(("tamviron-journal: " + line + u'\n').toLocal8Bit().constData(), stderr);
}

bool writeChunk(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    // The bytes as they are: the CSV's own CRLF, not CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout)
        == static_cast<std::size_t>(bytes.size());
}

bool writeOut(const QByteArray &bytes)
{
    return writeChunk(bytes) && std::fflush(stdout) == 0;
}

bool readFolder(const QString &folder, journal::Reading *reading, bool useIndex)
{
    QString note;
    journal::ReadOptions options;
    // Files in flight, for the benchmark to weigh (0: the reader's own).
    options.threads = qEnvironmentVariableIntValue("TAMVIRON_READ_THREADS");
    *reading = journal::readIndexed(folder, options, useIndex, &note);
    if (!note.isEmpty()) {
        say(note);
    }
    if (!reading->error.isEmpty()) {
        say(QStringLiteral("cannot read the folder %1: %2").arg(folder, reading->error));
        return false;
    }
    for (const journal::Problem &problem : reading->problems) {
        say(QStringLiteral("%1: %2: %3")
                .arg(problem.file, journalview::problemKindText(problem.kind), problem.reason));
    }
    return true;
}

// The group's sheet, of the roster given or the configuration's, its days
// the term of the latest test unless given.
int runSheet(const journalcli::Invocation &a)
{
    const journal::Config config = journal::systemConfig();
    const QString rosterPath = a.sheet.roster.isEmpty() ? config.roster : a.sheet.roster;
    if (rosterPath.isEmpty()) {
        say(QStringLiteral("a sheet needs a roster: --roster FILE, or roster= in the "
                           "configuration (%1)")
                .arg(config.source.isEmpty() ? QStringLiteral("none found") : config.source));
        return 2;
    }
    journal::Reading reading;
    if (!readFolder(a.folder, &reading, !a.noIndex)) {
        return 1;
    }
    journal::ContextReading context = journal::readContext(a.folder, rosterPath);
    if (!context.roster.error.isEmpty()) {
        say(QStringLiteral("cannot read the roster %1: %2").arg(rosterPath, context.roster.error));
        return 1;
    }
    if (!context.decisions.problem.isEmpty()) {
        say(QStringLiteral("the teachers' decisions are not taken: %1")
                .arg(context.decisions.problem));
    }
    const journal::Results results(std::move(reading.entries), std::move(context.context));
    const QStringList groups = results.directory().roster().groups();
    const QString key = journal::groupKey(a.sheet.group);
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const QString &g) { return journal::groupKey(g) == key; });
    if (group == groups.end()) {
        say(QStringLiteral("the roster %1 has no group %2; its groups: %3")
                .arg(rosterPath, a.sheet.group, groups.join(QStringLiteral(", "))));
        return 2;
    }

    journal::SheetOptions options;
    options.group = *group;
    options.rule = a.sheet.rule;
    if (a.filter.from.isValid() || a.filter.to.isValid()) {
        options.from = a.filter.from;
        options.to = a.filter.to;
    } else {
        const journalview::Days term = journalview::latestTerm(results);
        options.from = term.from;
        options.to = term.to;
    }
    const journal::Sheet sheet = journal::groupSheet(results, options);
    if (a.sheet.form == journalcli::SheetArguments::Form::Csv) {
        return writeOut(journalview::sheetCsv(sheet)) ? 0 : 1;
    }
    journalview::SheetHeading heading;
    heading.discipline = journalview::defaultDiscipline();
    heading.group = options.group;
    heading.term = journalview::termOf(options.to.isValid() ? options.to : options.from);
    heading.made = QDate::currentDate();
    heading.ruleText = journalview::ruleText(options.rule);
    heading.passText = journalview::passText(options.passFrom);
    QString error;
    const bool written = a.sheet.form == journalcli::SheetArguments::Form::Xlsx
        ? journalview::sheetXlsx(a.file, sheet, results.directory().roster(), heading, &error)
        : journalview::sheetPdf(a.file, sheet, heading, &error);
    if (!written) {
        say(error);
        return 1;
    }
    return 0;
}

int runCommand(const journalcli::Invocation &a)
{
    if (a.command == journalcli::Command::Sheet) {
        return runSheet(a);
    }
    journal::Reading reading;
    if (!readFolder(a.folder, &reading, !a.noIndex)) {
        return 1;
    }
    const journal::Results results(std::move(reading.entries));
    const std::vector<int> rows = results.select(a.filter);
    switch (a.command) {
    case journalcli::Command::ResultsCsv:
        // A department's years are a hundred megabytes: written as made.
        return journalview::resultsCsv(results, rows, writeChunk) && std::fflush(stdout) == 0 ? 0
                                                                                              : 1;
    case journalcli::Command::ItemsCsv:
        return writeOut(journalview::itemsCsv(journalview::items(results, rows))) ? 0 : 1;
    case journalcli::Command::ResultsPdf: {
        QString error;
        if (!journalview::resultsPdf(a.file, results, rows, a.filter, &error)) {
            say(error);
            return 1;
        }
        return 0;
    }
    case journalcli::Command::Sheet:
    case journalcli::Command::Window:
    case journalcli::Command::Help:
    case journalcli::Command::Version:
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    const journalcli::Invocation arguments = journalcli::parse(args);
    if (!arguments.error.isEmpty()) {
        say(arguments.error);
        std::fputs(journalcli::usage().toLocal8Bit().constData(), stderr);
        return 2;
    }
    switch (arguments.command) {
    case journalcli::Command::Help:
        std::fputs(journalcli::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case journalcli::Command::Version:
        std::fputs("tamviron-journal " TAMVIRON_VERSION "\n", stdout);
        return 0;
    case journalcli::Command::ResultsCsv:
    case journalcli::Command::ItemsCsv:
    case journalcli::Command::ResultsPdf:
    case journalcli::Command::Sheet:
    case journalcli::Command::Window:
        break;
    }
    // Records of the department's bank file are checked against it.
    const journal::BankFileUse bankUse = journal::useBankFile(journal::systemConfig().bankFile);
    if (!bankUse.problem.isEmpty()) {
        say(QStringLiteral("bank: %1: %2").arg(bankUse.path, bankUse.problem));
    }
    const bool pdf = arguments.command == journalcli::Command::ResultsPdf
        || (arguments.command == journalcli::Command::Sheet
            && arguments.sheet.form == journalcli::SheetArguments::Form::Pdf);
    if (arguments.command != journalcli::Command::Window && !pdf) {
        QCoreApplication app(argc, argv);
        return runCommand(arguments);
    }
    if (pdf) {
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
    window.setUseIndex(!arguments.noIndex);
    window.setBankFileUse(bankUse);
    window.show();
    const QString folder
        = arguments.folder.isEmpty() ? JournalWindow::startFolder() : arguments.folder;
    if (!folder.isEmpty()) {
        window.openFolder(folder);
    }
    return app.exec();
}
