// A group's sheet («ведомость») as an XLSX workbook for the dean's office:
// the grades to print and sign on «Ведомость», the attempts behind them on
// «Попытки». No widgets.
#pragma once

#include "journal/roster.h"
#include "journal/sheet.h"

#include <QDate>
#include <QString>

namespace journalview {

// The lines above the table. An empty one is printed as a line to fill in.
struct SheetHeading
{
    QString discipline, group, term, teacher;
    QDate made; // invalid: today
    QString ruleText; // which attempt's grade a cell shows, in words
    QString passText; // which grades pass, in words
};

// Whether this build writes XLSX at all (it is built with libxlsxwriter).
bool canWriteXlsx();

// Writes the workbook to path, replacing a file there only once it is
// whole; false with the reason, in Russian, otherwise.
bool sheetXlsx(const QString &path, const journal::Sheet &sheet, const journal::Roster &roster,
               const SheetHeading &heading, QString *error);

} // namespace journalview
