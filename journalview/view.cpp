/*
 * Turns journal statistics and test records into what a person reads: HTML for one question's
 * panel, CSV bytes or chunks, and a printed PDF table. Question figures go through items(), which
 * joins them to the bank's question, counts each wrong answer and sets the flags; itemPanelHtml()
 * and itemsCsv() only show what it decided. Result rows are indexes into journal::Results, written
 * in the order given. Both CSV exports gather their lines in CsvLines, which either keeps the
 * bytes whole or hands them to a sink in chunks, and then needs finish() at the end. A question
 * the bank lacks is a null pointer, and its figures are still shown.
 */
#include "view.h"

#include "bank/bank.h"
#include "bank/current.h"
#include "bank/exportdocuments.h"
#include "bank/records.h"
#include "paper/paper.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>

using journal::Ending;
using journal::Record;

namespace journalview {

// --- The bank's side of a question -------------------------------------------

const bank::BankQuestion *findQuestion(int work, int number)
{
    // A bank revision below 1 is raised to 1, so the lookup never asks for revision 0.
    return findQuestion(work, number, std::max(bank::inUse().revision(work, number), 1));
}

// The result is null when neither lookup finds the revision; callers must test it or pass it to a
// function here that accepts null.
const bank::BankQuestion *findQuestion(int work, int number, int revision)
{
    // Figures mix records of every bank: the file this program was given
    // first, where it keeps that revision, then the compiled bank.
    const bank::Bank &used = bank::inUse();
    const bank::BankQuestion *q = bank::askedQuestion(used.id(), work, number, revision);
    return q ? q : bank::askedQuestion(QString(), work, number, revision);
}

// Looks only in the bank the record names, at the revision it was asked in, with no second lookup
// in the bank in use.
const bank::BankQuestion *findQuestion(const journal::Record &record, const journal::Question &q)
{
    return bank::askedQuestion(record.bankId, q.work, q.number, q.revision);
}

QString questionLabel(const journal::ItemStatistics &figures)
{
    const QString place = QStringLiteral("%1.%2").arg(figures.work).arg(figures.number);
    // Revision 1 goes unmentioned: work 3, number 12 reads "3.12", and its second revision "3.12,
    // ред. 2".
    return figures.revision > 1 ? QStringLiteral("%1, ред. %2").arg(place).arg(figures.revision)
                                : place;
}

QString questionText(const bank::BankQuestion *q)
{
    return q ? bank::toQString(q->text) : QString();
}

QString rightAnswer(const bank::BankQuestion *q)
{
    // Field 0 of the answers is the right one; items() relies on the same order and starts the
    // wrong answers at field 1.
    return q ? bank::toQString(q->answers.field[0]) : QString();
}

// One line for each cited document the question rests on, in the order of bank::CitedDocuments.
// The text is plain, so an HTML caller has to escape it.
QStringList registerEntries(const bank::BankQuestion &question, bank::Date day)
{
    QStringList entries;
    for (const bank::CitedDocument &document : bank::CitedDocuments) {
        if (!bank::restsOn(question, document)) {
            continue;
        }
        // Both values go into one arg() call, which substitutes them in a single pass: a "%1" or
        // "%2" inside a number or title stays as it is.
        QString entry = document.number.empty()
            ? bank::toQString(document.title)
            : QStringLiteral("%1 «%2»").arg(bank::toQString(document.number),
                                            bank::toQString(document.title));
        // The day matters only here: a document with nothing to say about its validity on that day
        // is listed without the dash.
        const QString validity = bank::validityOn(document, day);
        if (!validity.isEmpty()) {
            entry += QStringLiteral(" — ") + validity;
        }
        entries << entry;
    }
    return entries;
}

// --- Questions that do not work ---------------------------------------------

std::vector<Item> items(const journal::Results &results, const std::vector<int> &rows)
{
    std::vector<Item> all;
    // The reference is not const because the figures are moved into the item at the end of the
    // pass; everything that reads them must come before that.
    for (journal::ItemStatistics &figures : journal::itemStatistics(results, rows)) {
        Item item;
        item.question = findQuestion(figures.work, figures.number, figures.revision);
        // Sums the choices that match an answer in the bank, to be taken from all the answers
        // given further down.
        int known = 0;
        if (item.question) {
            const QString right = bank::toQString(item.question->answers.field[0]);
            // value() gives 0 for an answer nobody chose, so it adds nothing and needs no separate
            // check.
            known += figures.chosen.value(right);
            for (std::size_t f = 1; f < item.question->answers.field.size(); ++f) {
                const QString text = bank::toQString(item.question->answers.field[f]);
                // Two wrong answers with the same text share one count in the figures. Listing the
                // text twice would add that count to known twice and make otherAnswers too small.
                const bool listed
                    = std::any_of(item.wrong.begin(), item.wrong.end(),
                                  [&](const WrongAnswer &w) { return w.text == text; });
                if (!listed) {
                    item.wrong.push_back({text, figures.chosen.value(text)});
                    known += figures.chosen.value(text);
                }
            }
        }
        int answered = 0;
        // as_const keeps the loop from detaching, and so copying, the shared Qt container.
        for (const int times : std::as_const(figures.chosen)) {
            answered += times;
        }
        // Answers recorded with a text the bank does not have. With 12 right, 5, 3 and 1 wrong,
        // known is 21; if 23 answers were given, 2 are left over. Without a question there is
        // nothing to compare with, so the count stays 0.
        item.otherAnswers = item.question ? answered - known : 0;

        // Below this number of askings no flag is set at all, and unusedAnswers stays empty too.
        // The flags are added in a fixed order, which the panel and the CSV keep.
        if (figures.asked >= FlagMinAsked) {
            const double facility = figures.facility();
            if (facility >= EasyFacilityFrom) {
                item.flags.push_back(Flag::AlmostAllRight);
            }
            if (facility <= HardFacilityTo) {
                item.flags.push_back(Flag::AlmostAllWrong);
            }
            // An absent coefficient counts as weak: a question for which none could be given is
            // flagged as well.
            if (!figures.discrimination || *figures.discrimination < WeakDiscriminationBelow) {
                item.flags.push_back(Flag::WeakDiscrimination);
            }
            for (const WrongAnswer &w : item.wrong) {
                // The share is taken of all askings, expired ones included, and the comparison is
                // strict. Were the limit 0.05 with 40 askings, an answer chosen once would be
                // listed and one chosen twice would not.
                if (w.chosen < UnusedShareBelow * figures.asked) {
                    item.unusedAnswers << w.text;
                }
            }
            // One flag stands for however many such answers there are; their texts are in
            // unusedAnswers, by which the panel marks the rows.
            if (!item.unusedAnswers.isEmpty()) {
                item.flags.push_back(Flag::UnusedWrongAnswer);
            }
        }
        item.figures = std::move(figures);
        all.push_back(std::move(item));
    }
    return all;
}

QString flagText(Flag flag)
{
    // The wording takes its limits from the constants items() tests against, so changing a
    // constant changes both. With no default label, a compiler can warn when a new flag has no
    // text.
    switch (flag) {
    case Flag::AlmostAllRight:
        return QStringLiteral("почти все отвечают верно (верных %1 и больше)")
            .arg(percent(int(EasyFacilityFrom * 100), 100));
    case Flag::AlmostAllWrong:
        return QStringLiteral("почти все ошибаются (верных %1 и меньше)")
            .arg(percent(int(HardFacilityTo * 100), 100));
    case Flag::WeakDiscrimination:
        return QStringLiteral("не отличает знающих (различающая способность ниже %1): проверить "
                              "ключ и формулировку")
            .arg(decimal(WeakDiscriminationBelow));
    case Flag::UnusedWrongAnswer:
        return QStringLiteral("неправильный ответ, который почти никто не выбирает (реже %1 "
                              "ответов)")
            .arg(percent(int(UnusedShareBelow * 100), 100));
    }
    return {};
}

// The short form carries no limits; flagText() gives the full explanation.
QString flagLabel(Flag flag)
{
    switch (flag) {
    case Flag::AlmostAllRight:
        return QStringLiteral("почти все верно");
    case Flag::AlmostAllWrong:
        return QStringLiteral("почти все неверно");
    case Flag::WeakDiscrimination:
        return QStringLiteral("не различает");
    case Flag::UnusedWrongAnswer:
        return QStringLiteral("ответ не выбирают");
    }
    return {};
}

QString methodText()
{
    // Only the minimum number of askings follows its constant. The rest, including the "five other
    // questions" of a test, is fixed wording and has to be changed by hand if the calculation or
    // the test's length changes.
    return QStringLiteral(
               "Считаются только тесты, доведенные до оценки. Доля верных — сколько раз на "
               "вопрос ответили верно из всех раз, когда он был задан; время ответа истекло — "
               "неверно. Различающая способность — коэффициент корреляции Пирсона между "
               "ответом на вопрос (1 — верно, 0 — нет) и числом верных ответов на остальные "
               "пять вопросов того же теста: около нуля или меньше нуля — вопрос не отличает "
               "тех, кто знает тему, от тех, кто не знает. Медиана времени — по данным ответам, "
               "без истекших. Отметки ставятся вопросу, заданному не меньше %1 раз.")
        .arg(FlagMinAsked);
}

// --- A question's panel -------------------------------------------------------

namespace {

QString esc(const QString &text)
{
    // The panel is HTML: a "<" or "&" in a question or a document's title would otherwise be read
    // as markup.
    return text.toHtmlEscaped();
}

// A line of the answers' table: the text, the times chosen, the share.
QString answerRow(const QString &text, int chosen, const QString &share)
{
    // The text is put in as HTML, so that callers can pass bold or italic; they escape the bank's
    // words before adding their tags.
    return QStringLiteral("<tr><td>%1</td><td align=right>%2</td><td align=right>%3</td></tr>")
        .arg(text)
        .arg(chosen)
        .arg(share);
}

} // namespace

QString itemPanelHtml(const Item &item, bank::Date day)
{
    const journal::ItemStatistics &f = item.figures;
    QString html = QStringLiteral("<h3>Вопрос %1</h3>").arg(questionLabel(f));
    // Without the bank's question the answers' table and the source are left out, but the figures
    // below are still printed, since they come from the records alone.
    if (!item.question) {
        html += QStringLiteral("<p><i>Этого вопроса нет в банке этой версии программы: запись "
                               "сделана по прежнему банку.</i></p>");
    } else {
        html += QStringLiteral("<p><b>%1</b></p>").arg(esc(bank::toQString(item.question->text)));
        const QString right = bank::toQString(item.question->answers.field[0]);
        html += QStringLiteral("<table cellspacing=0 cellpadding=2>");
        // Shares here, as in the rows for wrong answers and expired time, are of all askings, not
        // of answers given. With 40 askings and 24 right answers the share is that of 24 in 40,
        // even if 4 ran out of time.
        html += answerRow(QStringLiteral("✓ <b>%1</b>").arg(esc(right)), f.chosen.value(right),
                          percent(f.chosen.value(right), f.asked));
        for (const WrongAnswer &w : item.wrong) {
            // The mark repeats the decision of items() instead of comparing shares again, so rows
            // and flags agree.
            const bool unused = item.unusedAnswers.contains(w.text);
            html += answerRow(QStringLiteral("–  %1%2").arg(
                                  esc(w.text), unused ? QStringLiteral(" ⚑") : QString()),
                              w.chosen, percent(w.chosen, f.asked));
        }
        // Shown only when there are such answers, and without a share: the column then does not
        // account for all the askings.
        if (item.otherAnswers > 0) {
            html += answerRow(QStringLiteral("<i>ответы, которых в банке нет</i>"),
                              item.otherAnswers, QString());
        }
        html += answerRow(QStringLiteral("<i>время истекло</i>"), f.timeouts,
                          percent(f.timeouts, f.asked));
        html += QStringLiteral("</table>");
    }
    html += QStringLiteral("<p>Задан %1; верно %2 (%3); различающая способность %4; медиана "
                           "времени ответа %5 с.</p>")
                .arg(timesText(f.asked))
                .arg(f.right)
                .arg(percent(f.right, f.asked))
                .arg(f.discrimination ? decimal(*f.discrimination) : QStringLiteral("—"))
                .arg(f.medianSeconds ? decimal(*f.medianSeconds, 1) : QStringLiteral("—"));
    // Three cases: flags are listed; too few askings are explained, so that silence is not taken
    // for approval; enough askings and no flags print nothing.
    if (!item.flags.empty()) {
        html += QStringLiteral("<p><b>Отметки:</b></p><ul>");
        for (const Flag flag : item.flags) {
            html += QStringLiteral("<li>⚑ %1</li>").arg(esc(flagText(flag)));
        }
        html += QStringLiteral("</ul>");
    } else if (f.asked < FlagMinAsked) {
        html += QStringLiteral("<p><i>Задан меньше %1: отметок нет, ответов слишком мало, "
                               "чтобы судить.</i></p>")
                    .arg(timesText(FlagMinAsked));
    }
    if (item.question) {
        html += QStringLiteral("<p><b>Источник:</b> %1</p>")
                    .arg(esc(bank::toQString(item.question->source)));
        // The heading is printed only with something under it: a question that rests on no listed
        // document shows its source alone.
        const QStringList entries = registerEntries(*item.question, day);
        if (!entries.isEmpty()) {
            html += QStringLiteral("<p><b>В реестре документов:</b></p><ul>");
            for (const QString &entry : entries) {
                html += QStringLiteral("<li>%1</li>").arg(esc(entry));
            }
            html += QStringLiteral("</ul>");
        }
    }
    html += QStringLiteral("<p><small>%1</small></p>").arg(esc(methodText()));
    return html;
}

QString itemPanelIntroHtml()
{
    return QStringLiteral("<p>%1</p>").arg(esc(methodText()));
}

// --- Exports ----------------------------------------------------------------

QString csvText(const QString &text)
{
    // The apostrophe comes before the quoting, so that it ends up inside the quotes: =A1;B1
    // becomes '=A1;B1 and then "'=A1;B1". Without it a spreadsheet would take text with such a
    // first character for a formula. The empty check guards field[0].
    QString field = text;
    if (!field.isEmpty()
        && (field[0] == u'=' || field[0] == u'+' || field[0] == u'-' || field[0] == u'@'
            || field[0] == u'\t' || field[0] == u'\r')) {
        field.prepend(u'\'');
    }
    // Besides the separator, quotes and line breaks, spaces at either end call for quotes, as a
    // reader may trim them off a bare field. Quotes inside are doubled: a"b becomes "a""b".
    if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n')
        || field.contains(u'\r') || field != field.trimmed()) {
        field = u'"' + field.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    }
    return field;
}

// The bytes are the UTF-8 byte order mark, by which Excel knows the encoding; without it Cyrillic
// may come out garbled. With no sink, all lines stay in m_bytes.
CsvLines::CsvLines() : m_bytes("\xEF\xBB\xBF")
{
}

// The mark waits in the buffer like any other bytes, so it reaches the sink once, at the head of
// the first chunk.
CsvLines::CsvLines(Sink sink) : m_bytes("\xEF\xBB\xBF"), m_sink(std::move(sink))
{
}

// Fields are joined as they come: text that may hold a separator or a quote must go through
// csvText() first.
void CsvLines::add(const QStringList &fields)
{
    m_bytes += fields.join(u';').toUtf8();
    m_bytes += "\r\n";
    // Checked after a whole line, so a chunk never splits one and may run slightly over 1 MiB.
    if (m_sink && m_bytes.size() >= 1024 * 1024) {
        // After one failure the sink is not called again, yet the buffer is still emptied, so a
        // long export does not pile up in memory.
        m_ok = m_ok && m_sink(m_bytes);
        m_bytes.clear();
    }
}

// Passes on what is left below the chunk size; without this call the end of the export would never
// reach the sink. An export with no lines still sends the mark. The result covers the earlier
// chunks too.
bool CsvLines::finish()
{
    if (m_sink && !m_bytes.isEmpty()) {
        m_ok = m_ok && m_sink(m_bytes);
        m_bytes.clear();
    }
    return m_ok;
}

namespace {

QString csvTime(const QDateTime &time)
{
    // A fixed pattern, year first, so the column sorts by time even as text. An invalid time gives
    // an empty field.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

namespace {

// Shared by both resultsCsv() overloads, so their bytes agree. The fields must keep the order of
// the headings. Right, wrong and grade are the record's own, whereas resultsPdf() prints those of
// the grading.
void addResults(CsvLines &lines, const journal::Results &results, const std::vector<int> &rows)
{
    lines.add(QStringList {
        QStringLiteral("Начало"), QStringLiteral("Окончание"), QStringLiteral("Студент"),
        QStringLiteral("Работа"), QStringLiteral("Название работы"), QStringLiteral("Верно"),
        QStringLiteral("Неверно"), QStringLiteral("Оценка"), QStringLiteral("Как закончен"),
        QStringLiteral("Компьютер"), QStringLiteral("Учетная запись"), QStringLiteral("Запись"),
        QStringLiteral("Не учтен")});
    for (const int row : rows) {
        // Two or more problems are joined with the separator character itself, so csvText() has to
        // quote them to keep them in one column.
        const journal::RecordRef r = results.at(row);
        // The record as written, and why it counts nowhere where it does not.
        const QString notCounted = results.counts(row)
            ? QString()
            : csvText(results.problemsOf(row).join(QStringLiteral("; ")));
        lines.add({csvTime(r.started()), csvTime(r.ended()), csvText(r.student()),
                   QString::number(r.work()), csvText(shortTitle(r.work(), r.title())),
                   QString::number(r.right()), QString::number(r.wrong()), csvText(r.grade()),
                   csvText(endingText(r.endedBy())), csvText(r.computer()), csvText(r.account()),
                   r.id(), notCounted});
    }
}

} // namespace

QByteArray resultsCsv(const journal::Results &results, const std::vector<int> &rows)
{
    CsvLines lines;
    addResults(lines, results, rows);
    return lines.bytes();
}

// For large exports: the sink gets the lines in chunks. False means that some chunk was refused,
// and what the sink received before that is incomplete.
bool resultsCsv(const journal::Results &results, const std::vector<int> &rows,
                const CsvLines::Sink &sink)
{
    CsvLines lines(sink);
    addResults(lines, results, rows);
    return lines.finish();
}

QByteArray itemsCsv(const std::vector<Item> &all)
{
    CsvLines lines;
    QStringList head {QStringLiteral("Вопрос"),        QStringLiteral("Текст вопроса"),
                      QStringLiteral("Задан"),         QStringLiteral("Верно"),
                      QStringLiteral("Доля верных"),   QStringLiteral("Различающая способность"),
                      QStringLiteral("Время истекло"), QStringLiteral("Медиана времени, с")};
    // The same count of three governs the padding loop below; change both together, or the last
    // two columns slip from under their headings.
    for (int i = 1; i <= 3; ++i) {
        head << QStringLiteral("Неправильный ответ %1").arg(i) << QStringLiteral("Выбран");
    }
    head << QStringLiteral("Другие ответы") << QStringLiteral("Отметки");
    lines.add(head);
    for (const Item &item : all) {
        const journal::ItemStatistics &f = item.figures;
        // An absent coefficient or median leaves an empty cell, not the panel's dash, so the
        // column holds nothing but numbers.
        QStringList line {questionLabel(f),
                          csvText(item.question ? bank::toQString(item.question->text)
                                                : QStringLiteral("(нет в банке программы)")),
                          QString::number(f.asked),
                          QString::number(f.right),
                          decimal(f.facility()),
                          f.discrimination ? decimal(*f.discrimination) : QString(),
                          QString::number(f.timeouts),
                          f.medianSeconds ? decimal(*f.medianSeconds, 1) : QString()};
        // Missing wrong answers are filled with empty pairs. A question with two has its third
        // pair blank, and the line still comes to 16 fields: 8, then 6, then 2.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i < item.wrong.size()) {
                line << csvText(item.wrong[i].text) << QString::number(item.wrong[i].chosen);
            } else {
                line << QString() << QString();
            }
        }
        QStringList flags;
        for (const Flag flag : item.flags) {
            flags << flagText(flag);
        }
        line << QString::number(item.otherAnswers) << csvText(flags.join(QStringLiteral("; ")));
        lines.add(line);
    }
    return lines.bytes();
}

bool resultsPdf(const QString &path, const journal::Results &results, const std::vector<int> &rows,
                const journal::Filter &filter, QString *error, const Progress &progress)
{
    paper::Sheet sheet;
    sheet.title = QStringLiteral("Тамвирон: результаты тестов");
    sheet.creator = QStringLiteral("Тамвирон, журнал");
    // One line a test: the work's title needs the width.
    sheet.orientation = QPageLayout::Landscape;

    paper::Table table;
    table.heading = QStringLiteral("Результаты тестов");
    table.preface << QStringLiteral("Отбор: ") + filterText(filter)
                  << QStringLiteral("Составлено: %1")
                         .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The widths are shares of the table and add up to 1.00, so widening one column means
    // narrowing another. Each row below must push its eight cells in this order.
    table.columns = {{QStringLiteral("№"), 0.04, true},
                     {columnTitle(journal::Column::Started), 0.10},
                     {columnTitle(journal::Column::Student), 0.21},
                     {columnTitle(journal::Column::Work), 0.34},
                     {columnTitle(journal::Column::Right), 0.05, true},
                     {columnTitle(journal::Column::Wrong), 0.06, true},
                     {columnTitle(journal::Column::Grade), 0.11},
                     {columnTitle(journal::Column::Ending), 0.09}};
    table.rows.reserve(rows.size());
    int line = 0;
    for (const int row : rows) {
        const Record &r = results.record(row);
        // As the window shows it: by the bank's key, and a test that does
        // not add up said so on its own line, not only in the totals.
        const journal::Grading graded = results.grading(row);
        // The plus binds tighter than the conditional, so the star for a changed grade is added
        // only to a test that counts; one that does not add up shows just its notice.
        const QString grade = !results.counts(row) ? QStringLiteral("не сходится")
                                                   : gradeText(journal::gradeWord(graded.grade))
                + (results.isRegraded(row) ? QStringLiteral(" *") : QString());
        // Numbers follow the printed order, not the record's index: rows 7 and 2 are printed as 1
        // and 2.
        table.rows.push_back({QString::number(++line), timeText(r.started), r.student,
                              workText(r.work, r.title), QString::number(graded.right),
                              QString::number(graded.wrong), grade, endingText(r.endedBy)});
    }
    // Totals are taken over the same rows as the table, so the closing line speaks of this
    // selection and not of the whole journal.
    const journal::Totals totals = journal::totalsOf(results, rows);
    table.closing = QStringLiteral("Тестов: %1. ").arg(totals.tests) + gradeShares(totals) + u'.';
    table.signatures = QStringList {QStringLiteral("Преподаватель:")};
    return paper::printTable(path, sheet, table, error, progress);
}

} // namespace journalview
