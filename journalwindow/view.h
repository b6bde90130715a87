// The journal as the teacher reads it: the words, the bank's side of each
// question, the flags on questions, and the exports. No widgets: the window,
// the command line and bank-export share it.
#pragma once

#include "bank/labblock.h"
#include "journal/results.h"
#include "journal/statistics.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace journalview {

// --- Words -------------------------------------------------------------------

QString endingText(journal::Ending ending);
// 15.12.2026 10:42, on the clock of the computer the test was taken on.
QString timeText(const QDateTime &time);
// The work's title less its tag: "Определение концентрации пыли в воздухе
// рабочей зоны"; the record's own title for a work the bank no longer has.
QString shortTitle(int work, const QString &recordTitle = {});
// "9. Определение концентрации пыли…", as the table and the sheets show it.
QString workText(int work, const QString &recordTitle = {});
// "с 01.09.2026 по 31.12.2026; работа 9; «ИБ-21»; …", or "все тесты".
QString filterText(const journal::Filter &filter);
QString percent(int part, int whole);
// "1 раз", "3 раза", "12 раз".
QString timesText(int count);
// 0,34 — with the decimal comma of the teacher's sheets.
QString decimal(double value, int digits = 2);

// --- The bank's side of a question -------------------------------------------

// The question at work.number in the bank this program carries, or none
// (a record from before a bank update may name one it no longer has).
const bank::BankQuestion *findQuestion(int work, int number);
QString questionText(int work, int number);
QString rightAnswer(int work, int number);
// The register's entries the question's source cites: number, title and
// validity on the day.
QStringList registerEntries(const bank::BankQuestion &question, bank::Date day);

// --- Questions that do not work ---------------------------------------------

// Only a question asked at least this often is flagged: fewer answers say
// too little to tell.
inline constexpr int FlagMinAsked = 30;
inline constexpr double EasyFacilityFrom = 0.90; // at least: almost everyone right
inline constexpr double HardFacilityTo = 0.20; // at most: below guessing one of four
inline constexpr double WeakDiscriminationBelow = 0.10; // below: a key or a wording to check
inline constexpr double UnusedShareBelow = 0.02; // a wrong answer chosen by fewer than this

enum class Flag { AlmostAllRight, AlmostAllWrong, WeakDiscrimination, UnusedWrongAnswer };

struct WrongAnswer
{
    QString text;
    int chosen = 0;
};

struct Item
{
    journal::ItemStatistics figures;
    const bank::BankQuestion *question = nullptr; // none: the bank no longer has it
    std::vector<WrongAnswer> wrong; // the bank's wrong answers, in its order, each text once
    int otherAnswers = 0; // chosen texts the bank's question does not have
    std::vector<Flag> flags;
    QStringList unusedAnswers; // the wrong answers that raised UnusedWrongAnswer
};

std::vector<Item> items(const journal::Results &results, const std::vector<int> &rows);
// With its threshold: "почти все отвечают верно (верных 90 % и больше)".
QString flagText(Flag flag);
// For a table's cell: "почти все верно".
QString flagLabel(Flag flag);
// The thresholds and the method, a paragraph for the screen and the sheets.
QString methodText();

// --- Exports ----------------------------------------------------------------

// For Excel and LibreOffice Calc: UTF-8 with a byte order mark, semicolons,
// CRLF, dates as 2026-12-15 10:42:07.
QByteArray resultsCsv(const journal::Results &results, const std::vector<int> &rows);
QByteArray itemsCsv(const std::vector<Item> &items);

// The sheet to print and sign: the filter on top, one line a test, the
// totals and a place for the signature. Needs a QGuiApplication.
bool resultsPdf(const QString &path, const journal::Results &results, const std::vector<int> &rows,
                const journal::Filter &filter, QString *error);

} // namespace journalview
