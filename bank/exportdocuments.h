// The register of cited documents as the review shows it: which questions
// rest on each document, and how long it is valid.
#pragma once

#include "bank.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bank {

// "2027-03-02" as a day; nothing for any other form or a day the calendar lacks.
std::optional<Date> parseIsoDate(const char *text);

// 01.03.2027
QString russianDate(Date day);

// The places ("11.2") of the questions that rest on the document, in bank order.
QStringList questionsRestingOn(const CitedDocument &document);

// "действует до 01.03.2027", "не действует с 01.03.2027", "действует", "утратил силу";
// empty for a book.
QString validityOn(const CitedDocument &document, Date day);

// One line a question that rests on a document no longer valid on the day:
// its place, those documents and its text, separated by tabs.
QStringList questionsOnInvalidDocuments(Date day);

} // namespace bank
