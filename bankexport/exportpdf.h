// The whole bank as a printable A4 document, for a teacher to read and sign.
#pragma once

#include "bank/labblock.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace bank {

// What a journal of tests says of one question, printed under it.
struct QuestionNote
{
    QString figures;
    QStringList flags;
};

struct PdfStamp
{
    QString version; // of the program
    QString bankDate; // when the bank last changed, as YYYY-MM-DD
    Date printed; // the review's own date, which the validity of documents is told for
    // With a journal: a line for the title page, and each question's note.
    QString journal;
    std::function<QuestionNote(int work, int number)> noteOn;
};

// Writes the review to path, or leaves no file there and says why in error.
// Needs a QGuiApplication for fonts.
bool exportPdf(const QString &path, const PdfStamp &stamp, QString *error);

} // namespace bank
