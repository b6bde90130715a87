/*
 * Turns the program's arguments into an Invocation, and lists the options for --help. The Options
 * table drives all of it: parse() registers its entries with Qt's parser, then sorts those given
 * into commands, filters and sheet options by their roles, and usage() prints them. Checks run
 * from the general to the particular: syntax, help and version, a single command, its folder, then
 * the sheet's options and the filters' values. The first fault ends the reading with its text in
 * error, and other fields may be filled by then, so error has to be looked at first.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QDate>

#include <vector>

namespace journalcli {

namespace {

// What the options are for: a command, or what a command takes.
enum class Role { Command, Filter, Sheet, Other };

// Names are kept without dashes, as the parser wants them; dashed() adds them for messages. A null
// value makes parse() register a switch that takes no argument. The role decides where an option
// is refused, and one with Role::Other is accepted with any command and with the window.
struct Option
{
    const char *name;
    const char *value; // none for a switch
    const char *help;
    Role role;
};

// In the order --help lists them.
constexpr Option Options[] = {
    {"csv", "FOLDER", "the results, as CSV on standard output", Role::Command},
    {"pdf", "FILE",
     "the sheet to print and sign, of the tests in FOLDER, to FILE; with --sheet, the group's",
     Role::Command},
    {"items", "FOLDER", "the questions' figures, as CSV on standard output", Role::Command},
    {"sheet", "FOLDER",
     "a group's sheet of the tests in FOLDER, as CSV on standard output (--pdf FILE or --xlsx "
     "FILE: to FILE)",
     Role::Command},
    {"group", "GROUP", "the sheet's group, as the roster names it", Role::Sheet},
    {"rule", "RULE", "the attempt each cell of the sheet shows: best (default), last or first",
     Role::Sheet},
    {"roster", "FILE", "the roster the sheet's group is in (default: the configuration's)",
     Role::Sheet},
    {"xlsx", "FILE", "the sheet as an XLSX workbook, to FILE", Role::Sheet},
    {"work", "N", "only the tests of work N", Role::Filter},
    {"from", "YYYY-MM-DD", "only the tests started on that day or later", Role::Filter},
    {"to", "YYYY-MM-DD", "only the tests started on that day or earlier", Role::Filter},
    {"text", "TEXT", "only the tests whose student, group, login or computer has TEXT",
     Role::Filter},
    {"last", nullptr, "of those, only each student's last attempt at each work", Role::Filter},
    {"unfinished", nullptr, "only the tests left half-way", Role::Filter},
    {"no-index", nullptr,
     "read every file of the folder, not only those new or changed since the last reading "
     "(whose index is kept in the user's cache)",
     Role::Other},
    {"help", nullptr, "this text", Role::Other},
    {"version", nullptr, "the program's version", Role::Other},
};

// Written by hand, apart from the Options table, so a new command or sheet option has to be added
// in both. It is read as Latin-1, which keeps its characters to that set.
constexpr auto Synopsis
    = "usage: tamviron-journal [FOLDER]\n"
      "       tamviron-journal --csv FOLDER [FILTER...]\n"
      "       tamviron-journal --pdf FILE FOLDER [FILTER...]\n"
      "       tamviron-journal --items FOLDER [FILTER...]\n"
      "       tamviron-journal --sheet FOLDER --group GROUP [--rule best|last|first]\n"
      "                        [--roster FILE] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
      "                        [--xlsx FILE | --pdf FILE]\n"
      "FILTER: --work N  --from YYYY-MM-DD  --to YYYY-MM-DD  --text TEXT  --last  --unfinished\n"
      "A sheet's days are, unless given, the term of the latest test (1 September to\n"
      "31 January, 1 February to 31 August).\n";

// The form in which parse() gathers the options given, and so the one that the comparisons there
// and in readSheet() must use.
QString dashed(const char *name)
{
    return QStringLiteral("--") + QLatin1String(name);
}

// The parser's own words for a fault are Qt's; ours name the option as the
// teacher typed it.
QString faultOf(const QCommandLineParser &parser, const QStringList &arguments)
{
    // Unknown names come first, since the guess from the last argument below holds only when every
    // option is known. A name of one letter was typed with a single dash: x is reported as -x,
    // colour as --colour.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.first();
        return QStringLiteral("unknown option %1")
            .arg(name.size() == 1 ? u'-' + name : QStringLiteral("--") + name);
    }
    // Otherwise an option at the end wanting its value.
    const QString last = arguments.size() > 1 ? arguments.last() : QString();
    // These three take their folder as the option's own value, so one standing last with nothing
    // after it lacks the folder.
    if (last == QLatin1String("--csv") || last == QLatin1String("--items")
        || last == QLatin1String("--sheet")) {
        return QStringLiteral("a folder is needed");
    }
    if (last == QLatin1String("--pdf") || last == QLatin1String("--xlsx")) {
        return QStringLiteral("%1 needs a file").arg(last);
    }
    if (last.startsWith(QLatin1String("--"))) {
        return QStringLiteral("%1 needs a value").arg(last);
    }
    return parser.errorText();
}

// Fills the filter as it goes, so after a false return it may be half filled. The reason is then
// in error.
bool readFilter(const QCommandLineParser &parser, journal::Filter *filter, QString *error)
{
    if (parser.isSet(QStringLiteral("work"))) {
        const QString value = parser.value(QStringLiteral("work"));
        bool ok = false;
        filter->work = value.toInt(&ok);
        // Text that is not a number fails by ok, and a number outside 1 to 999 by the range: 0 and
        // 1000 are both refused.
        if (!ok || filter->work < 1 || filter->work > 999) {
            *error = QStringLiteral("not a work's number: %1").arg(value);
            return false;
        }
    }
    for (const char *name : {"from", "to"}) {
        const QString option = QLatin1String(name);
        if (!parser.isSet(option)) {
            continue;
        }
        const QDate day = QDate::fromString(parser.value(option), QStringLiteral("yyyy-MM-dd"));
        // A day that does not exist is refused like a wrong form: 2026-02-30 matches the pattern
        // but gives an invalid date.
        if (!day.isValid()) {
            *error
                = QStringLiteral("not a date of the form YYYY-MM-DD: %1").arg(parser.value(option));
            return false;
        }
        (option == QLatin1String("from") ? filter->from : filter->to) = day;
    }
    // Options not given read as empty text and false, so these three need no test of their own.
    filter->text = parser.value(QStringLiteral("text"));
    filter->lastAttemptOnly = parser.isSet(QStringLiteral("last"));
    filter->unfinishedOnly = parser.isSet(QStringLiteral("unfinished"));
    return true;
}

// What --sheet takes: its group, rule, roster, its days of the filters,
// and one file at most.
void readSheet(const QCommandLineParser &parser, const QStringList &filters, Invocation *a)
{
    // The names arrive dashed from parse(). Of the filters a sheet takes only the days, and their
    // values are read afterwards by readFilter(); --work 9 ends here with "--sheet takes no
    // --work".
    for (const QString &filter : filters) {
        if (filter != QLatin1String("--from") && filter != QLatin1String("--to")) {
            a->error = QStringLiteral("--sheet takes no %1").arg(filter);
            return;
        }
    }
    SheetArguments &sheet = a->sheet;
    // Trimmed before the test, so a group of nothing but spaces counts as not given.
    sheet.group = parser.value(QStringLiteral("group")).trimmed();
    if (sheet.group.isEmpty()) {
        a->error = QStringLiteral("--sheet needs --group");
        return;
    }
    // Without --rule the sheet keeps the rule that SheetArguments starts with.
    if (parser.isSet(QStringLiteral("rule"))) {
        const QString name = parser.value(QStringLiteral("rule"));
        const std::optional<journal::SheetRule> rule = journal::sheetRuleFromName(name);
        if (!rule) {
            a->error = QStringLiteral("not a rule: %1 (best, last or first)").arg(name);
            return;
        }
        sheet.rule = *rule;
    }
    sheet.roster = parser.value(QStringLiteral("roster"));
    const bool xlsx = parser.isSet(QStringLiteral("xlsx"));
    const bool pdf = parser.isSet(QStringLiteral("pdf"));
    // The invocation has room for one file path, so two forms at once cannot be carried out.
    if (xlsx && pdf) {
        a->error = QStringLiteral("one file at a time: --xlsx, --pdf");
        return;
    }
    if (xlsx || pdf) {
        sheet.form = xlsx ? SheetArguments::Form::Xlsx : SheetArguments::Form::Pdf;
        a->file = parser.value(QLatin1String(xlsx ? "xlsx" : "pdf"));
        // Reached by an explicitly empty value, such as --xlsx= with nothing after the sign.
        if (a->file.isEmpty()) {
            a->error = xlsx ? QStringLiteral("--xlsx needs a file")
                            : QStringLiteral("--pdf needs a file");
        }
    }
}

} // namespace

// The arguments must begin with the program's name, which Qt's parser skips. parse() is used and
// not process(), so a fault comes back to the caller and does not end the program.
Invocation parse(const QStringList &arguments)
{
    Invocation a;
    QCommandLineParser parser;
    for (const Option &option : Options) {
        parser.addOption(
            option.value
                ? QCommandLineOption(QLatin1String(option.name), QLatin1String(option.help),
                                     QLatin1String(option.value))
                : QCommandLineOption(QLatin1String(option.name), QLatin1String(option.help)));
    }
    if (!parser.parse(arguments)) {
        a.error = faultOf(parser, arguments);
        return a;
    }
    // Help and version are plain options here and answered before the checks below, so --help
    // works even beside two commands.
    if (parser.isSet(QStringLiteral("help"))) {
        a.command = Command::Help;
        return a;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        a.command = Command::Version;
        return a;
    }

    a.noIndex = parser.isSet(QStringLiteral("no-index"));

    // The command: one at most; none is the window. A command that writes a
    // file in a form the teacher picks takes --pdf as that file's option
    // (--sheet), and --pdf is then no command of its own. Each command then
    // reads its folder, its file and the options it takes, below.
    const bool sheet = parser.isSet(QStringLiteral("sheet"));
    // Filled in the order of the Options table, not as typed, so the messages name the first by
    // that order. With "--sheet F --pdf out.pdf" commands holds --sheet alone; with "--csv F --pdf
    // out.pdf" it holds two and is refused.
    QStringList commands;
    QStringList filters;
    QStringList sheetOptions;
    for (const Option &option : Options) {
        if (!parser.isSet(QLatin1String(option.name))) {
            continue;
        }
        const QString name = dashed(option.name);
        if (option.role == Role::Command && !(sheet && name == QLatin1String("--pdf"))) {
            commands << name;
        } else if (option.role == Role::Filter) {
            filters << name;
        } else if (option.role == Role::Sheet) {
            sheetOptions << name;
        }
    }
    if (commands.size() > 1) {
        a.error
            = QStringLiteral("one command at a time: %1").arg(commands.join(QStringLiteral(", ")));
        return a;
    }
    QStringList positional = parser.positionalArguments();
    // value(0) of an empty list is an empty string, which stands for the window.
    const QString command = commands.value(0);
    if (command.isEmpty()) {
        if (!filters.isEmpty()) {
            a.error = QStringLiteral("the window takes no filter: %1").arg(filters.first());
            return a;
        }
        if (!sheetOptions.isEmpty()) {
            a.error = QStringLiteral("the window takes no %1").arg(sheetOptions.first());
            return a;
        }
        if (positional.size() > 1) {
            a.error = QStringLiteral("one folder at a time: %1").arg(positional.join(u' '));
            return a;
        }
        // With no argument the folder stays empty, which is no fault for the window, unlike the
        // commands below.
        a.folder = positional.value(0);
        return a;
    }
    // Only --sheet takes these: "--csv F --group G" ends with "--csv takes no --group".
    if (!sheet && !sheetOptions.isEmpty()) {
        a.error = QStringLiteral("%1 takes no %2").arg(command, sheetOptions.first());
        return a;
    }
    // The value of --pdf is the file, so its folder is a positional argument: "--pdf out.pdf
    // results" gives the file out.pdf and the folder results.
    if (command == QLatin1String("--pdf")) {
        a.command = Command::ResultsPdf;
        a.file = parser.value(QStringLiteral("pdf"));
        if (a.file.isEmpty()) {
            a.error = QStringLiteral("--pdf needs a file");
            return a;
        }
        if (positional.isEmpty()) {
            a.error = QStringLiteral("a folder is needed");
            return a;
        }
        // Taken out of the list, so the check for unexpected arguments below sees only what is
        // left over.
        a.folder = positional.takeFirst();
    } else {
        a.command = command == QLatin1String("--csv") ? Command::ResultsCsv
            : command == QLatin1String("--items")     ? Command::ItemsCsv
                                                      : Command::Sheet;
        // Dropping the two dashes gives the option's name, whose value is the folder. The parser
        // takes the next argument as that value even when it begins with a dash, hence the test
        // that follows; a folder really named so can be given as ./-name.
        a.folder = parser.value(command.mid(2));
    }
    // An option where the folder should be: "--csv --work 9".
    if (a.folder.isEmpty() || a.folder.startsWith(u'-')) {
        a.error = QStringLiteral("a folder is needed");
        return a;
    }
    if (!positional.isEmpty()) {
        a.error = QStringLiteral("unexpected argument %1").arg(positional.first());
        return a;
    }
    // Before the filters' values are read, so a filter that a sheet does not take is refused as
    // such, whatever its value.
    if (a.command == Command::Sheet) {
        readSheet(parser, filters, &a);
        if (!a.error.isEmpty()) {
            return a;
        }
    }
    // The returned bool is not needed, as a failure has put its text in a.error.
    readFilter(parser, &a.filter, &a.error);
    return a;
}

QString usage()
{
    QString text = QString::fromLatin1(Synopsis) + QStringLiteral("options:\n");
    for (const Option &option : Options) {
        QString names = dashed(option.name);
        if (option.value) {
            names += u' ' + QLatin1String(option.value);
        }
        // Names are padded on the right to 20 characters; the longest, "--from YYYY-MM-DD", has
        // 17, so the help texts line up. A name over 20 would push its own text out of line.
        text += QStringLiteral("  %1 %2\n").arg(names, -20).arg(QLatin1String(option.help));
    }
    return text;
}

} // namespace journalcli
