// The journal as the teacher reads it: the bank's side of each question,
// the flags on questions, a question's panel, and the exports; the words
// are in words.h. No widgets: the window, the command line and bank-export
// share it.
#pragma once

#include "words.h"

#include "bank/labblock.h"
#include "journal/results.h"
#include "journal/statistics.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace journalview {

// --- The bank's side of a question -------------------------------------------

// The question at work.number as the bank this program asks has it now,
// or none (a record from before a bank update may name one it no longer has).
const bank::BankQuestion *findQuestion(int work, int number);
// The question at that revision, for figures that mix banks: the bank file
// in use where it keeps that revision, else the compiled bank's.
const bank::BankQuestion *findQuestion(int work, int number, int revision);
// The question a record's question names, as it was asked; none where this
// program does not keep that bank or revision.
const bank::BankQuestion *findQuestion(const journal::Record &record, const journal::Question &q);
// "9.3", or "9.3, ред. 2" for a rewritten question of a bank file.
QString questionLabel(const journal::ItemStatistics &figures);
// Empty for none.
QString questionText(const bank::BankQuestion *question);
QString rightAnswer(const bank::BankQuestion *question);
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

// --- A question's panel -------------------------------------------------------

// The question beside its figures, as the window's «Вопросы» shows it: its
// text, every answer with how often it was chosen, the flags, its source
// and the register's entries valid on the day. Every text escaped: the
// answers counted come from the students' files.
QString itemPanelHtml(const Item &item, bank::Date day);
// Before a question is chosen: the method alone.
QString itemPanelIntroHtml();

// --- Exports ----------------------------------------------------------------

// A field as both spreadsheets read it. A text that starts like a formula
// gets an apostrophe before it, as spreadsheets themselves mark text: a name
// typed as "=HYPERLINK(…)" must not run when the teacher opens the file.
QString csvText(const QString &text);

// Lines of fields, as UTF-8 with its byte order mark, semicolons and CRLF,
// built as they come: a year's results are a few megabytes.
class CsvLines
{
public:
    // Where the lines go as they come, a megabyte at a time, for a file too
    // large to be held: false when it could not take them.
    using Sink = std::function<bool(const QByteArray &bytes)>;

    CsvLines();
    explicit CsvLines(Sink sink);
    void add(const QStringList &fields);
    QByteArray bytes() const { return m_bytes; }
    // What is left given to the sink; whether it took everything.
    bool finish();

private:
    QByteArray m_bytes;
    Sink m_sink;
    bool m_ok = true;
};

// For Excel and LibreOffice Calc: UTF-8 with a byte order mark, semicolons,
// CRLF, dates as 2026-12-15 10:42:07.
QByteArray resultsCsv(const journal::Results &results, const std::vector<int> &rows);
// The same given to the sink as it is made.
bool resultsCsv(const journal::Results &results, const std::vector<int> &rows,
                const CsvLines::Sink &sink);
QByteArray itemsCsv(const std::vector<Item> &items);

// Told how many of the steps are done, of how many; false stops the work.
using Progress = std::function<bool(int done, int total)>;

// The sheet to print and sign: the filter on top, one line a test, the
// totals and a place for the signature. Needs a QGuiApplication; runs on
// any thread. Stopped through progress, it leaves no file.
bool resultsPdf(const QString &path, const journal::Results &results, const std::vector<int> &rows,
                const journal::Filter &filter, QString *error, const Progress &progress = {});

} // namespace journalview
