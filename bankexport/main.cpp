// bank-export: the question bank for a teacher's review, as JSON on standard
// output or, with --pdf FILE, as a printable PDF (with --journal FOLDER,
// what a journal of tests says of each question under it); with
// --expired-on DATE, the questions that rest on a document no longer valid
// on that day; with --bank, --moodle-xml or --gift FILE, as a bank file or
// in Moodle's forms; with --import FILE --bank OUT, a bank file from those.
#include "bankdate.h"
#include "exportpdf.h"

#include "bank/bankfile.h"
#include "bank/exportdocuments.h"
#include "bank/exportjson.h"
#include "bank/interchange.h"

#include "journalview/view.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Turns the command line into exactly one job and reports the outcome as the exit code. main
// parses and cross-checks the options first, then hands over to one writer: JSON when no job is
// named, a PDF, a list of expired questions, a bank or exchange file, or an import. Exit code 2
// stands for a bad command line, a malformed date or an import source that can't be opened; 1 for
// a failed job or for something found that the caller should look at. Messages go to standard
// error, so standard output carries just the requested data.
constexpr auto Usage = "usage: bank-export [--pdf FILE [--date YYYY-MM-DD] [--journal FOLDER] | "
                       "--expired-on YYYY-MM-DD | --bank FILE | --moodle-xml FILE | --gift FILE | "
                       "--import FILE.xml|FILE.gift --bank FILE | --version]\n";

// Whole or not at all.
int writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of path on commit(). Leaving early
    // without a commit discards the temporary file, and a previous file at path stays as it was.
    QSaveFile file(path);
    // The order matters: commit() comes last and is reached only after every byte was accepted, so
    // a short write can't replace the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "bank-export: %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}

// The questions of a Moodle XML or GIFT file as a bank file. 0: all of them
// went in; 1: some were left out (listed on standard error), or the rest
// makes no bank that keeps the rules (then no file is written).
int importInto(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bank-export: %s: %s\n", qPrintable(from),
                     qPrintable(file.errorString()));
        return 2;
    }
    // Reading stops one byte past the limit. Memory stays bounded, yet an oversized file still
    // reaches the importer longer than the limit instead of being cut to look acceptable.
    const QByteArray bytes = file.read(bank::ImportMaxBytes + 1);
    // The name alone decides the format: .xml in any letter case is read as Moodle XML, any other
    // name as GIFT.
    const bool xml = from.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive);
    bank::Imported imported = xml ? bank::importMoodleXml(bytes) : bank::importGift(bytes);
    for (const QString &line : imported.leftOut) {
        std::fprintf(stderr, "bank-export: не взят: %s\n", qUtf8Printable(line));
    }
    // Counted now because the works are moved into the bank below.
    int questions = 0;
    for (const bank::WorkText &work : imported.works) {
        questions += static_cast<int>(work.questions.size());
    }
    // The id is computed from the works, so it has to be taken before the move on the next line.
    const QString id = bank::contentId(imported.works);
    const auto made = bank::Bank::make(id, std::move(imported.works));
    const bank::Finding finding = bank::firstFault(*made);
    if (finding.rule != bank::Rule::none) {
        std::fprintf(stderr, "bank-export: %s: банк не составлен, файл не записан: %s\n",
                     qPrintable(from), qUtf8Printable(bank::findingText(finding)));
        return 1;
    }
    std::fprintf(stderr, "bank-export: %s: вопросов взято %d из %d\n", qPrintable(to), questions,
                 imported.questionsRead);
    const int written = writeFile(to, bank::bankFileJson(*made));
    // A failed write takes precedence. Otherwise skipped questions give 1 although the file was
    // written: with 10 read and 2 left out, the bank holds 8 and the exit code is 1.
    return written != 0 ? written : imported.leftOut.isEmpty() ? 0 : 1;
}

int writeJson()
{
    const QByteArray json = bank::exportJson();
    return std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout)
            == static_cast<std::size_t>(json.size())
        ? 0
        : 1;
}

// The journal's figures of a question, and its flags.
bank::QuestionNote noteOn(const journalview::Item *item)
{
    using journalview::decimal;
    using journalview::percent;
    // A null item means the journal has no figures for this question; the note then says it was
    // not asked and carries no flags.
    if (!item) {
        return {QStringLiteral("Журнал: не задавался."), {}};
    }
    const journal::ItemStatistics &f = item->figures;
    QStringList chosen;
    for (const journalview::WrongAnswer &w : item->wrong) {
        // The share is of all the times the question was asked, not of the wrong answers. Both
        // values go into one arg() call, so a "%2" inside an answer's text is not taken for a
        // placeholder.
        chosen << QStringLiteral("«%1» %2").arg(w.text, percent(w.chosen, f.asked));
    }
    // Discrimination and median time are optional; a dash is printed where there is no value, so
    // that it isn't read as zero.
    QString figures
        = QStringLiteral("Журнал: задан %1, верно %2, различающая способность %3, медиана "
                         "времени %4 с, время истекло %5")
              .arg(journalview::timesText(f.asked))
              .arg(percent(f.right, f.asked))
              .arg(f.discrimination ? decimal(*f.discrimination) : QStringLiteral("—"))
              .arg(f.medianSeconds ? decimal(*f.medianSeconds, 1) : QStringLiteral("—"))
              .arg(journalview::timesText(f.timeouts));
    if (!chosen.isEmpty()) {
        figures += QStringLiteral("; неправильные ответы выбирали: ")
            + chosen.join(QStringLiteral(", "));
    }
    QStringList flags;
    for (const journalview::Flag flag : item->flags) {
        flags << journalview::flagText(flag);
    }
    return {figures + u'.', flags};
}

// Builds the stamp, adds the journal's part if a folder is given, and calls exportPdf last, so an
// unreadable journal ends the job before path is touched. A null journalFolder means no journal
// was asked for.
int writePdf(char *program, const char *path, bank::Date printed, const char *journalFolder)
{
    // Fonts need a GUI application; a PDF needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must be set before QGuiApplication is constructed, which is when Qt picks its platform
        // plugin. A value the user has set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt gets the program name alone, not this tool's options. Both variables are declared before
    // app because QGuiApplication needs argc and argv for as long as it lives.
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    bank::PdfStamp stamp {
        QStringLiteral(TAMVIRON_VERSION), QStringLiteral(BANK_DATE), printed, {}, {}};
    // Declared outside the block because stamp.noteOn refers to it and is called later, from
    // exportPdf.
    std::vector<journalview::Item> items;
    if (journalFolder) {
        const QString folder = QString::fromLocal8Bit(journalFolder);
        journal::Reading reading = journal::readFolder(folder);
        // An error for the folder as a whole ends the job; problems with single files, below, are
        // only reported and the rest is still used.
        if (!reading.error.isEmpty()) {
            std::fprintf(stderr, "bank-export: cannot read the journal %s: %s\n", journalFolder,
                         qPrintable(reading.error));
            return 1;
        }
        for (const journal::Problem &problem : reading.problems) {
            std::fprintf(stderr, "bank-export: %s: %s: %s\n", qPrintable(problem.file),
                         qPrintable(journalview::problemKindText(problem.kind)),
                         qPrintable(problem.reason));
        }
        // With the teachers' decisions: records accepted count, records that
        // do not add up do not.
        const journal::ContextReading context = journal::readContext(folder, {});
        // Trouble with the decisions file is a warning too: the PDF is still made.
        if (!context.decisions.problem.isEmpty()) {
            std::fprintf(stderr, "bank-export: %s: %s\n", journal::DecisionsFileName,
                         qPrintable(context.decisions.problem));
        }
        // The entries are moved out of reading here, so reading.entries must not be used
        // afterwards.
        const journal::Results results(std::move(reading.entries), context.context);
        const std::vector<int> rows = results.select({});
        items = journalview::items(results, rows);
        int graded = 0;
        for (const int row : rows) {
            // A test is counted if it ended with a grade and also counts under the decisions; one
            // that meets just one of the two is left out.
            graded += results.record(row).endedBy == journal::Ending::Grade && results.counts(row)
                ? 1
                : 0;
        }
        stamp.journal = QStringLiteral("По журналу тестов: %1, тестов с оценкой: %2")
                            .arg(QDir::toNativeSeparators(folder))
                            .arg(graded);
        // Holds items by reference, so the vector must neither go out of scope nor change until
        // exportPdf returns.
        stamp.noteOn = [&items](int work, int number) {
            // Work and number are matched together, since a number alone doesn't identify a
            // question across works.
            const auto it
                = std::find_if(items.begin(), items.end(), [&](const journalview::Item &i) {
                      return i.figures.work == work && i.figures.number == number;
                  });
            return noteOn(it == items.end() ? nullptr : &*it);
        };
    }
    QString error;
    if (!bank::exportPdf(QString::fromLocal8Bit(path), stamp, &error)) {
        std::fprintf(stderr, "bank-export: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// 1 when any question rests on a document no longer valid on the day.
int writeExpired(bank::Date day)
{
    const QStringList lines = bank::questionsOnInvalidDocuments(day);
    // UTF-8, as the JSON.
    for (const QString &line : lines) {
        std::fputs((line + u'\n').toUtf8().constData(), stdout);
    }
    // Here 1 is a finding, not a failure: a script can tell from the exit code that the list is
    // not empty.
    return lines.isEmpty() ? 0 : 1;
}

bank::Date today()
{
    // Read from the clock once, so that year, month and day belong to the same day even around
    // midnight.
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

int malformedDate(const char *text)
{
    std::fprintf(stderr, "bank-export: not a date of the form YYYY-MM-DD: %s\n", text);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Parsed before any application is made: the PDF makes its own.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCommandLineParser parser;
    // Lets -pdf mean the same as --pdf; by default Qt would split it into the short options p, d
    // and f.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), {}, QStringLiteral("FILE"));
    const QCommandLineOption date(QStringLiteral("date"), {}, QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption journalOption(QStringLiteral("journal"), {}, QStringLiteral("FOLDER"));
    const QCommandLineOption expiredOn(QStringLiteral("expired-on"), {},
                                       QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption bankFile(QStringLiteral("bank"), {}, QStringLiteral("FILE"));
    const QCommandLineOption moodle(QStringLiteral("moodle-xml"), {}, QStringLiteral("FILE"));
    const QCommandLineOption giftOption(QStringLiteral("gift"), {}, QStringLiteral("FILE"));
    const QCommandLineOption import(QStringLiteral("import"), {}, QStringLiteral("FILE"));
    parser.addOptions(
        {help, version, pdf, date, journalOption, expiredOn, bankFile, moodle, giftOption, import});
    const auto bad = [] {
        std::fputs(Usage, stderr);
        return 2;
    };
    // parse() only reports failure, where process() would print its own message and exit. Stray
    // arguments without an option are refused too.
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        return bad();
    }
    const auto once
        = [&](const QCommandLineOption &option) { return parser.values(option).size() <= 1; };
    // A repeated option is refused, because value() would silently take the last one: --pdf a
    // --pdf b would write only b.
    if (!once(pdf) || !once(date) || !once(journalOption) || !once(expiredOn) || !once(bankFile)
        || !once(moodle) || !once(giftOption) || !once(import)) {
        return bad();
    }
    // Answered before the combinations are checked, so --help together with --pdf prints the usage
    // and writes nothing.
    if (parser.isSet(help)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("bank-export %s\n", TAMVIRON_VERSION);
        return 0;
    }
    // One file of the bank in one form at a time; an import writes a bank file.
    const int forms
        = int(parser.isSet(bankFile)) + int(parser.isSet(moodle)) + int(parser.isSet(giftOption));
    if (forms > 0 || parser.isSet(import)) {
        const bool others = parser.isSet(pdf) || parser.isSet(date) || parser.isSet(journalOption)
            || parser.isSet(expiredOn);
        // Examples: --bank A --gift B gives forms 2 and is refused; --import X alone gives 0 and
        // is refused; --import X --gift B gives 1 but has no --bank, so it is refused as well.
        if (others || forms != 1 || (parser.isSet(import) && !parser.isSet(bankFile))) {
            return bad();
        }
        // Has to stay a reference: the form is picked below by comparing its address with those of
        // the options.
        const QCommandLineOption &chosen = parser.isSet(bankFile) ? bankFile
            : parser.isSet(moodle)                                ? moodle
                                                                  : giftOption;
        const QString path = parser.value(chosen);
        if (path.isEmpty()) {
            return bad();
        }
        if (parser.isSet(import)) {
            return importInto(parser.value(import), path);
        }
        const bank::Bank &compiled = bank::compiled();
        return writeFile(path,
                         &chosen == &bankFile     ? bank::bankFileJson(compiled)
                             : &chosen == &moodle ? bank::moodleXml(compiled)
                                                  : bank::gift(compiled));
    }
    // No bank form or import can be set from here on; that branch has returned.
    if (parser.isSet(expiredOn)) {
        if (parser.isSet(pdf) || parser.isSet(date) || parser.isSet(journalOption)) {
            return bad();
        }
        // Kept in a variable because the pointer passed on is valid only while this array lives.
        const QByteArray text = parser.value(expiredOn).toLocal8Bit();
        const std::optional<bank::Date> day = bank::parseIsoDate(text.constData());
        return day ? writeExpired(*day) : malformedDate(text.constData());
    }
    // A date or a journal means something only for the PDF, so either without --pdf is an error;
    // with no job named at all, the JSON is written.
    if (!parser.isSet(pdf)) {
        return parser.isSet(date) || parser.isSet(journalOption) ? bad() : writeJson();
    }
    const QByteArray path = parser.value(pdf).toLocal8Bit();
    if (path.isEmpty()) {
        return bad();
    }
    const QByteArray folder = parser.value(journalOption).toLocal8Bit();
    // Null tells an absent option from a given one; an empty FOLDER still counts as given. The
    // pointer borrows from folder, which lives until main returns.
    const char *journalFolder = parser.isSet(journalOption) ? folder.constData() : nullptr;
    if (!parser.isSet(date)) {
        return writePdf(argv[0], path.constData(), today(), journalFolder);
    }
    const QByteArray text = parser.value(date).toLocal8Bit();
    const std::optional<bank::Date> day = bank::parseIsoDate(text.constData());
    return day ? writePdf(argv[0], path.constData(), *day, journalFolder)
               : malformedDate(text.constData());
}
