// Reading the first worksheet of an XLSX workbook (Office Open XML, as
// Excel and LibreOffice Calc save it), for the rosters deans' offices export.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace journal {

// Whether the bytes start as a ZIP archive does.
bool looksLikeZip(const QByteArray &bytes);

// The cells of the workbook's first sheet, row by row, as texts: shared and
// inline strings as they are, numbers as the sheet stores them (a whole
// number without ".0"); empty cells between filled ones are empty texts.
// None, with the reason in error, when the bytes are not such a workbook.
std::optional<std::vector<QStringList>> xlsxRows(const QByteArray &bytes, QString *error);

} // namespace journal
