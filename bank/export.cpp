// bank-export: the question bank for a teacher's review, as JSON on standard
// output or, with --pdf FILE, as a printable PDF; with --expired-on DATE, the
// questions that rest on a document no longer valid on that day.
#include "bankdate.h"
#include "exportdocuments.h"
#include "exportjson.h"
#include "exportpdf.h"

#include <QDate>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr auto Usage
    = "usage: bank-export [--pdf FILE [--date YYYY-MM-DD] | --expired-on YYYY-MM-DD]\n";

int writeJson()
{
    const QByteArray json = bank::exportJson();
    return std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout)
            == static_cast<std::size_t>(json.size())
        ? 0
        : 1;
}

int writePdf(char *program, const char *path, bank::Date printed)
{
    // Fonts need a GUI application; a PDF needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    QString error;
    if (!bank::exportPdf(QString::fromLocal8Bit(path),
                         {QStringLiteral(TAMVIRON_VERSION), QStringLiteral(BANK_DATE), printed},
                         &error)) {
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
    return lines.isEmpty() ? 0 : 1;
}

bank::Date today()
{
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
    const auto is = [&](int i, const char *option) { return std::strcmp(argv[i], option) == 0; };
    if (argc == 1) {
        return writeJson();
    }
    if (argc == 2 && is(1, "--help")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (argc == 3 && is(1, "--expired-on")) {
        const std::optional<bank::Date> day = bank::parseIsoDate(argv[2]);
        return day ? writeExpired(*day) : malformedDate(argv[2]);
    }
    if ((argc == 3 || (argc == 5 && is(3, "--date"))) && is(1, "--pdf") && argv[2][0] != '\0') {
        if (argc == 3) {
            return writePdf(argv[0], argv[2], today());
        }
        const std::optional<bank::Date> day = bank::parseIsoDate(argv[4]);
        return day ? writePdf(argv[0], argv[2], *day) : malformedDate(argv[4]);
    }
    std::fputs(Usage, stderr);
    return 2;
}
