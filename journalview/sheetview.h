// A group's sheet as the teacher reads, prints and sends it: the words of
// its cells, rules and pass mark, and its exports (CSV, PDF). No widgets:
// the window and the command line share it.
#pragma once

#include "journal/sheet.h"

#include "view.h"

#include <QByteArray>
#include <QDate>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace journalview {

// What the sheet's head says beside the table.
struct SheetHeading
{
    QString discipline; // «Безопасность жизнедеятельности и экология»
    QString group;
    QString term; // «осенний семестр 2026/2027»
    QString teacher;
    QDate made; // the day it was made
    QString ruleText; // ruleText(rule)
    QString passText; // passText(passFrom)
};

// The course's name, as the sheets head it unless the teacher writes another.
QString defaultDiscipline();
// The term the days fall in: «осенний семестр 2026/2027» from September to
// January, «весенний семестр 2026/2027» from February to August.
QString termOf(const QDate &day);

// The days of a term.
struct Days
{
    QDate from, to;
};
// The term the day falls in: 1 September to 31 January, or 1 February to
// 31 August.
Days termDays(const QDate &day);
// The term of the latest test: a sheet's days unless the teacher chooses
// others. Invalid days when there are no tests.
Days latestTerm(const journal::Results &results);

// «лучшая из попыток», «последняя попытка», «первая попытка».
QString ruleText(journal::SheetRule rule);
// «от «Удовлетворительно»».
QString passText(int passFrom);
// A cell on the screen: «Хорошо», or «—» with no grade.
QString cellGrade(const journal::SheetCell &cell);
// Its attempts and day: «2 попытки, 15.12.2026»; «нет попыток».
QString cellDetail(const journal::SheetCell &cell);
// A grade as a sheet abbreviates it: «5 отл.», «4 хор.», «3 удовл.», «2 неуд.».
QString gradeShort(int rank);
// «1 попытка», «3 попытки», «5 попыток».
QString attemptsText(int count);

// «Ведомость результатов тестов по лабораторным работам».
QString sheetTitle();
// The lines under the title, as every form of the sheet has them: the
// discipline, the group, the term, the teacher, the rule, the pass mark,
// the day; an empty field is a line to fill in by hand.
QStringList sheetHeadingLines(const journal::Sheet &sheet, const SheetHeading &heading);
// A student's name on the sheet: «Петров П. (нет в списке)» for one the
// roster lacks.
QString sheetName(const journal::SheetRow &row);

// A row per student in the roster's order, a column per work headed by its
// number, each cell the grade's word or empty: UTF-8 with a byte order
// mark, semicolons, CRLF, as the results' CSV.
QByteArray sheetCsv(const journal::Sheet &sheet);

// The sheet to print and sign: A4 landscape, the heading, a line per
// student, the totals, places for the signatures. Needs a QGuiApplication;
// runs on any thread. Stopped through progress, it leaves no file.
bool sheetPdf(const QString &path, const journal::Sheet &sheet, const SheetHeading &heading,
              QString *error, const Progress &progress = {});

// The paper the PDF is on, for a printer to start from.
QPageLayout sheetPageLayout();
// The same pages on a device a painter is painting on (a printer), fitted
// to its paper; false when progress stopped it, the painter still painting.
bool drawSheet(QPagedPaintDevice &device, QPainter &painter, const journal::Sheet &sheet,
               const SheetHeading &heading, const Progress &progress = {});

} // namespace journalview
