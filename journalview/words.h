// The journal's words as the teacher reads them, in one place: the window,
// its command line, the sheets and bank-export say a thing the same way.
// No widgets.
#pragma once

#include "journal/reader.h"
#include "journal/results.h"

#include <QDateTime>
#include <QString>

namespace journalview {

// --- Tests -------------------------------------------------------------------

QString endingText(journal::Ending ending);
// 15.12.2026 10:42, on the clock of the computer the test was taken on.
QString timeText(const QDateTime &time);
// The work's title less its tag: "Определение концентрации пыли в воздухе
// рабочей зоны"; the record's own title for a work the bank no longer has.
QString shortTitle(int work, const QString &recordTitle = {});
// "9. Определение концентрации пыли…", as the table and the sheets show it.
QString workText(int work, const QString &recordTitle = {});
// A grade as the record has it, "—" for a test left before it.
QString gradeText(const QString &grade);
// Of one question in a test: "верно", "неверно", "время истекло".
QString outcomeText(bool right, bool timedOut);
// The results table's column heads.
QString columnTitle(journal::Column column);

// --- Who, and whether it adds up ---------------------------------------------

// "По списку: Королёв Илья Сергеевич, ИБ-21 (выбран из списка)", or why the
// name is no one of the roster.
QString identityText(const journal::Results &results, int row);
// "Не сходится с банком, не считается, пока не принята: …" and the reasons.
QString notAddingUpText(const QStringList &problems);
// "В записи: 5 верно, 1 неверно, «Хорошо»; по ключу банка …".
QString regradedText(const journal::Record &record);
// "Вопрос отменен: засчитывается верным всем (ivanova, 16.12.2026)".
QString cancellationText(const journal::Cancellation &cancellation);
// "Королёв Илья Сергеевич, ИБ-21".
QString entryText(const journal::RosterEntry &entry);

// --- Choices and totals ------------------------------------------------------

// "с 01.09.2026 по 31.12.2026; работа 9; «ИБ-21»; …", or "все тесты".
QString filterText(const journal::Filter &filter);
// "Отлично — 3 (50 %); …; не закончено — 1 (17 %)", the shares of the tests
// that count; then "не сходятся с банком — 2" where some do not.
QString gradeShares(const journal::Totals &totals);

// --- The folder --------------------------------------------------------------

// "не запись журнала", "повтор", …: what is wrong with a file, in a word.
QString problemKindText(journal::Problem::Kind kind);

// --- Numbers -----------------------------------------------------------------

QString percent(int part, int whole);
// The count with its noun as Russian agrees them: one «попытка», few
// (2–4, not 12–14) «попытки», many «попыток».
QString countText(int count, const QString &one, const QString &few, const QString &many);
// "1 раз", "3 раза", "12 раз".
QString timesText(int count);
// 0,34 — with the decimal comma of the teacher's sheets.
QString decimal(double value, int digits = 2);

// --- For the window ----------------------------------------------------------

// A tooltip that shows the text as it is: Qt takes a tooltip that looks
// like HTML for HTML, and a student's name may look like it.
QString plainToolTip(const QString &text);

} // namespace journalview
