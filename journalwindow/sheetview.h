// A group's sheet as the teacher reads, prints and sends it: the words of
// its cells, rules and pass mark, and its exports (CSV, PDF). No widgets:
// the window and the command line share it.
#pragma once

#include "journal/sheet.h"

#include <QByteArray>
#include <QDate>
#include <QString>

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

// A row per student in the roster's order, a column per work headed by its
// number, each cell the grade's word or empty: UTF-8 with a byte order
// mark, semicolons, CRLF, as the results' CSV.
QByteArray sheetCsv(const journal::Sheet &sheet);

// The sheet to print and sign: A4 landscape, the heading, a line per
// student, the totals, places for the signatures. Needs a QGuiApplication.
bool sheetPdf(const QString &path, const journal::Sheet &sheet, const SheetHeading &heading,
              QString *error);

} // namespace journalview
