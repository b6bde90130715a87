#include "exportdocuments.h"

#include "records.h"

#include <cstring>

namespace bank {

std::optional<Date> parseIsoDate(const char *text)
{
    const auto digits = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return -1;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (std::strlen(text) != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const Date day {digits(0, 4), digits(5, 2), digits(8, 2)};
    if (!isValidDate(day)) {
        return std::nullopt;
    }
    return day;
}

QString russianDate(Date day)
{
    return QStringLiteral("%1.%2.%3")
        .arg(day.day, 2, 10, QLatin1Char('0'))
        .arg(day.month, 2, 10, QLatin1Char('0'))
        .arg(day.year, 4, 10, QLatin1Char('0'));
}

QStringList questionsRestingOn(const CitedDocument &document)
{
    QStringList places;
    for (const LabBlock *block : LabBlocks) {
        int number = 0;
        for (const BankQuestion &question : block->questions) {
            ++number;
            if (restsOn(question, document)) {
                places.append(QStringLiteral("%1.%2").arg(block->labNumber).arg(number));
            }
        }
    }
    return places;
}

QString validityOn(const CitedDocument &document, Date day)
{
    if (document.kind == DocumentKind::book) {
        return {};
    }
    if (document.status == DocumentStatus::withdrawn) {
        return QStringLiteral("утратил силу");
    }
    if (!document.validUntil.isSet()) {
        return QStringLiteral("действует");
    }
    return (validOn(document, day) ? QStringLiteral("действует до %1")
                                   : QStringLiteral("не действует с %1"))
        .arg(russianDate(document.validUntil));
}

QStringList questionsOnInvalidDocuments(Date day)
{
    QStringList lines;
    for (const LabBlock *block : LabBlocks) {
        int number = 0;
        for (const BankQuestion &question : block->questions) {
            ++number;
            QStringList invalid;
            for (const CitedDocument &document : CitedDocuments) {
                if (!validOn(document, day) && restsOn(question, document)) {
                    invalid.append(toQString(document.citedAs()) + QStringLiteral(" (")
                                   + validityOn(document, day) + u')');
                }
            }
            if (!invalid.isEmpty()) {
                lines.append(
                    QStringLiteral("%1.%2\t%3\t%4")
                        .arg(block->labNumber)
                        .arg(number)
                        .arg(invalid.join(QStringLiteral("; ")), toQString(question.text)));
            }
        }
    }
    return lines;
}

} // namespace bank
