// A group's sheet («ведомость») as an XLSX workbook for the dean's office:
// the grades to print and sign on «Ведомость», the attempts behind them on
// «Попытки». No widgets.
#pragma once

#include "sheetview.h"

#include "journal/roster.h"
#include "journal/sheet.h"

#include <QString>

namespace journalview {

// Whether this build writes XLSX at all (it is built with libxlsxwriter).
bool canWriteXlsx();

// Writes the workbook to path, replacing a file there only once it is
// whole; false with the reason, in Russian, otherwise. The heading's empty
// lines are printed as lines to fill in; an invalid day made is today.
bool sheetXlsx(const QString &path, const journal::Sheet &sheet, const journal::Roster &roster,
               const SheetHeading &heading, QString *error);

} // namespace journalview
