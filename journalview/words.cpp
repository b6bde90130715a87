/*
 * Turns values from the journal and the bank into the Russian text a teacher reads, with no state
 * kept between calls. Enum values go through switches, numbers through percent, countText and
 * decimal, and longer phrases are assembled from the shorter ones: filterText calls workText,
 * which calls shortTitle, and gradeShares calls percent. Most functions depend on their arguments
 * alone; shortTitle also looks the work up in the bank, so its answer follows the bank in use.
 * Text taken from records or typed by people is put into a pattern last or together with the other
 * arguments, so a percent sign in it is not taken for a placeholder.
 */
#include "words.h"

#include "bank/bank.h"
#include "bank/records.h"

#include <QStringList>

#include <cmath>

namespace journalview {

using journal::Column;
using journal::Ending;

// --- Tests -------------------------------------------------------------------

QString endingText(Ending ending)
{
    switch (ending) {
    case Ending::Grade:
        return QStringLiteral("оценка");
    case Ending::Exit:
        return QStringLiteral("вышел из работы");
    case Ending::Quit:
        return QStringLiteral("программа закрыта");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks enum switches can point at an ending added without its words.
    return {};
}

QString timeText(const QDateTime &time)
{
    // An invalid time gives an empty string, not a date.
    return time.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString shortTitle(int work, const QString &recordTitle)
{
    // The bank's title wins over the record's whenever the bank has the work, so all records of
    // one work read alike.
    const bank::LabBlock *block = bank::findLabBlock(work);
    QString title = block ? bank::toQString(block->title) : recordTitle;
    const auto tag = title.lastIndexOf(QStringLiteral(" ЛР N"));
    // The last tag is cut with all that follows it: "Шум ЛР N 9" becomes "Шум". Found at position
    // 0 it is kept, since cutting there would leave an empty title.
    if (tag > 0) {
        title.truncate(tag);
    }
    return title.trimmed();
}

QString workText(int work, const QString &recordTitle)
{
    return QStringLiteral("%1. %2").arg(work).arg(shortTitle(work, recordTitle));
}

QString gradeText(const QString &grade)
{
    return grade.isEmpty() ? QStringLiteral("—") : grade;
}

QString outcomeText(bool right, bool timedOut)
{
    // Asked before the answer itself, so a question that ran out of time reads so whatever the
    // other flag says.
    if (timedOut) {
        return QStringLiteral("время истекло");
    }
    return right ? QStringLiteral("верно") : QStringLiteral("неверно");
}

QString columnTitle(Column column)
{
    switch (column) {
    case Column::Started:
        return QStringLiteral("Дата и время");
    case Column::Student:
        return QStringLiteral("Студент");
    case Column::Work:
        return QStringLiteral("Работа");
    case Column::Right:
        return QStringLiteral("Верно");
    case Column::Wrong:
        return QStringLiteral("Неверно");
    case Column::Grade:
        return QStringLiteral("Оценка");
    case Column::Ending:
        return QStringLiteral("Как закончен");
    case Column::Computer:
        return QStringLiteral("Компьютер");
    }
    return {};
}

// --- Choices and totals ------------------------------------------------------

QString filterText(const journal::Filter &filter)
{
    const QString day = QStringLiteral("dd.MM.yyyy");
    QStringList parts;
    // An invalid date means that end is open, so one date gives half the phrase and none gives
    // nothing.
    if (filter.from.isValid() && filter.to.isValid()) {
        parts
            << QStringLiteral("с %1 по %2").arg(filter.from.toString(day), filter.to.toString(day));
    } else if (filter.from.isValid()) {
        parts << QStringLiteral("с %1").arg(filter.from.toString(day));
    } else if (filter.to.isValid()) {
        parts << QStringLiteral("по %1").arg(filter.to.toString(day));
    }
    // Work 0 stands for no choice of work.
    if (filter.work != 0) {
        parts << QStringLiteral("работа %1").arg(workText(filter.work));
    }
    if (!filter.text.trimmed().isEmpty()) {
        parts << QStringLiteral("поиск «%1»").arg(filter.text.trimmed());
    }
    if (filter.lastAttemptOnly) {
        parts << QStringLiteral("только последняя попытка каждого студента по каждой работе");
    }
    if (filter.unfinishedOnly) {
        parts << QStringLiteral("только незаконченные тесты");
    }
    // No part added means nothing narrows the list, which is said in words so that a sheet's
    // heading is not blank.
    return parts.isEmpty() ? QStringLiteral("все тесты") : parts.join(QStringLiteral("; "));
}

QString gradeShares(const journal::Totals &totals)
{
    // One divisor for the grades and the unfinished tests: with 6 counted, 3 are 50 % and 1 is 17
    // %. Each share is rounded by itself, so they need not sum to 100. Tests outside the count get
    // a number without a share.
    const int counted = totals.counted();
    QStringList parts;
    for (int g = 0; g < journal::GradeCount; ++g) {
        parts << QStringLiteral("%1 — %2 (%3)")
                     .arg(journal::gradeWord(g))
                     .arg(totals.grades[g])
                     .arg(percent(totals.grades[g], counted));
    }
    parts << QStringLiteral("не закончено — %1 (%2)")
                 .arg(totals.unfinished)
                 .arg(percent(totals.unfinished, counted));
    if (totals.notCounted > 0) {
        parts << QStringLiteral("не сходятся с банком и не считаются — %1").arg(totals.notCounted);
    }
    return parts.join(QStringLiteral("; "));
}

QString cancellationText(const journal::Cancellation &cancellation)
{
    return QStringLiteral("Вопрос отменен: %1 (%2, %3)")
        .arg(cancellation.how == journal::Cancel::Right
                 ? QStringLiteral("засчитывается верным всем")
                 : QStringLiteral("не учитывается, тест оценивается по остальным вопросам"),
             cancellation.stamp.by, cancellation.stamp.at.toString(QStringLiteral("dd.MM.yyyy")));
}

QString entryText(const journal::RosterEntry &entry)
{
    return QStringLiteral("%1, %2").arg(entry.fullName(), entry.group);
}

QString identityText(const journal::Results &results, int row)
{
    const journal::Identity &id = results.identity(row);
    // Looks the entry up without a bounds check, so it is called only in the three cases that name
    // an entry; the others leave the index alone.
    const auto entry
        = [&](int e) { return entryText(results.directory().roster().entries[std::size_t(e)]); };
    switch (id.match) {
    case journal::Match::Chosen:
        return QStringLiteral("По списку: %1 (выбран из списка)").arg(entry(id.entry));
    case journal::Match::Matched:
        return QStringLiteral("По списку: %1").arg(entry(id.entry));
    case journal::Match::Assigned:
        return QStringLiteral("По списку: %1 (сопоставлен преподавателем)").arg(entry(id.entry));
    case journal::Match::Ambiguous:
        return QStringLiteral("В списке несколько таких студентов: сопоставьте на вкладке "
                              "«Неполадки»");
    case journal::Match::Unmatched:
        return QStringLiteral("Нет в списке студентов: сопоставьте на вкладке «Неполадки»");
    case journal::Match::NoRoster:
        return QStringLiteral("Список студентов не открыт");
    }
    return {};
}

QString notAddingUpText(const QStringList &problems)
{
    return QStringLiteral("Не сходится с банком вопросов и не считается, пока ее не примут на "
                          "вкладке «Неполадки»:\n")
        + problems.join(u'\n');
}

QString regradedText(const journal::Record &record)
{
    // The figures are the record's own, as stored, not recounted here; an empty grade is told in
    // words instead of empty quotes.
    return QStringLiteral("В записи: верно %1, неверно %2, %3; здесь — по ключу банка и с "
                          "отмененными вопросами")
        .arg(record.right)
        .arg(record.wrong)
        .arg(record.grade.isEmpty() ? QStringLiteral("без оценки")
                                    : QStringLiteral("«%1»").arg(record.grade));
}

// --- The folder --------------------------------------------------------------

QString problemKindText(journal::Problem::Kind kind)
{
    switch (kind) {
    case journal::Problem::Unreadable:
        return QStringLiteral("не читается");
    case journal::Problem::Malformed:
        return QStringLiteral("не запись журнала");
    case journal::Problem::Unfinished:
        return QStringLiteral("копия не закончена");
    case journal::Problem::Duplicate:
        return QStringLiteral("повтор");
    case journal::Problem::Conflict:
        return QStringLiteral("противоречие");
    case journal::Problem::Copy:
        return QStringLiteral("чужая копия");
    }
    return {};
}

// --- Numbers -----------------------------------------------------------------

QString percent(int part, int whole)
{
    // Nothing to divide by gives a dash, not 0 %, which would read as a measured result.
    if (whole <= 0) {
        return QStringLiteral("—");
    }
    // Rounded to the nearest whole, halves up for counts: 1 of 8 is 12.5 and shows as 13 %. The
    // 100.0 keeps the division out of integers.
    return QStringLiteral("%1 %").arg(std::lround(100.0 * part / whole));
}

QString countText(int count, const QString &one, const QString &few, const QString &many)
{
    const int tens = count % 100;
    const int ones = count % 10;
    // The teens are tested first, as their last digit would mislead: 12 and 111 take many, while
    // 21 takes one and 22 few. Zero falls through to many.
    const QString &word = tens >= 11 && tens <= 14 ? many
        : ones == 1                                ? one
        : ones >= 2 && ones <= 4                   ? few
                                                   : many;
    return QStringLiteral("%1 %2").arg(count).arg(word);
}

QString timesText(int count)
{
    return countText(count, QStringLiteral("раз"), QStringLiteral("раза"), QStringLiteral("раз"));
}

QString decimal(double value, int digits)
{
    return QString::number(value, 'f', digits).replace(u'.', u',');
}

// --- For the window ----------------------------------------------------------

QString plainToolTip(const QString &text)
{
    // Left empty, so that Qt shows no tooltip; a wrapped empty paragraph would count as text.
    if (text.isEmpty()) {
        return {};
    }
    // The paragraph tag makes Qt treat the whole as rich text, the escaping then shows a typed
    // "<b>" letter by letter, and pre-wrap keeps the line breaks that HTML would fold.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace journalview
