/*
 * Turns a test record into its JSON text and its file name, and holds the rules for the pieces
 * inside: ids, ending names, question places and permitted text. toJson passes names, answers and
 * titles through recordText, which strips refused characters and cuts to length, and writes both
 * times through isoTime. The ending table serves writing and reading alike, so both directions
 * stay in step. Nothing here keeps state between calls; the functions work from their arguments,
 * apart from the random source behind newId.
 */
#include "record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

#include <cmath>

namespace journal {

// Four 32-bit draws, each padded to eight lower-case digits, give the 32 that isRecordId demands.
// Without the padding a draw of 0x1f would add "1f" and leave the id short.
QString newId()
{
    QString id;
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < 4; ++i) {
        id += QStringLiteral("%1").arg(random->generate(), 8, 16, QLatin1Char('0'));
    }
    return id;
}

namespace {

struct EndingName
{
    Ending ending;
    const char *name;
};
// Searched in both directions. The names go into files as ended_by, so renaming one makes
// endingFromName refuse the old spelling, and an Ending without a row is written as an empty
// string.
constexpr EndingName EndingNames[] = {
    {Ending::Grade, "grade"},
    {Ending::Exit, "exit"},
    {Ending::Quit, "quit"},
};

// The sign is taken before abs drops it, and seconds short of a minute are discarded: -12600 is
// 210 minutes, so "-03:30", or "-0330" without the colon. Zero gives a plus.
QString offset(int seconds, bool colon)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2%3%4")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(colon ? QStringLiteral(":") : QString())
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Computer names become part of a file name: letters, digits, '-' and '.'.
QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        // One underscore for each refused UTF-16 unit, so the length is kept: «ПК 7» becomes
        // "___7". Path separators are replaced too.
        part += plain ? c : u'_';
    }
    // Only an empty computer name reaches the fallback, since replacing characters never shortens
    // the text.
    return part.left(63).isEmpty() ? QStringLiteral("computer") : part.left(63);
}

} // namespace

QString endingName(Ending ending)
{
    for (const EndingName &row : EndingNames) {
        if (row.ending == ending) {
            return QLatin1String(row.name);
        }
    }
    return {};
}

// The match is exact, case included; any other name gives nullopt rather than a default ending.
std::optional<Ending> endingFromName(const QString &name)
{
    for (const EndingName &row : EndingNames) {
        if (name == QLatin1String(row.name)) {
            return row.ending;
        }
    }
    return std::nullopt;
}

QString isoTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
        + offset(time.offsetFromUtc(), true);
}

QString fileName(const Record &record)
{
    // Dashes in the time and no colon in the offset, because Windows refuses colons in file names.
    return record.ended.toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"))
        + offset(record.ended.offsetFromUtc(), false) + u'_' + fileNamePart(record.computer) + u'_'
        + record.id.left(12) + QStringLiteral(".json");
}

int characterCount(const QString &text)
{
    // size() counts UTF-16 units and each full pair has one low half, so a letter and an emoji are
    // 3 - 1 = 2 characters.
    const auto pairs
        = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
    return static_cast<int>(text.size() - pairs);
}

QString recordText(const QString &text, int longest)
{
    QString clean;
    clean.reserve(text.size());
    int count = 0;
    for (decltype(text.size()) i = 0; i < text.size() && count < longest; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                // A pair is judged as one code point, since the invisible range from 0xE0000
                // cannot be seen in either half alone.
                if (isInvisibleCharacter(QChar::surrogateToUcs4(c, text[i + 1]))) {
                    ++i;
                    continue;
                }
                clean += c;
                // Takes the low half along with the high one, so the limit can never cut a pair in
                // two.
                clean += text[++i];
                ++count;
            }
            continue;
        }
        // A low half met here has no partner: those in pairs were consumed above.
        if (c.isLowSurrogate() || isDirectionCharacter(c.unicode())
            || isInvisibleCharacter(c.unicode())) {
            continue;
        }
        if (isControlCharacter(c.unicode())) {
            // Breaks become blanks so that the words around them stay apart; "\r\n" gives two.
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'
                || c == u'\x85') {
                clean += u' ';
                ++count;
            }
            continue;
        }
        clean += c;
        ++count;
    }
    return clean;
}

QByteArray toJson(const Record &record)
{
    // Nothing the reader would refuse: names and texts as a record may hold them.
    const auto text = [](const QString &t) { return recordText(t); };
    QJsonArray questions;
    for (const Question &q : record.questions) {
        QJsonObject o {
            {QStringLiteral("question"), QStringLiteral("%1.%2").arg(q.work).arg(q.number)},
        };
        // A question carries either timeout or answer, never both.
        if (q.timedOut) {
            o.insert(QStringLiteral("timeout"), true);
        } else {
            o.insert(QStringLiteral("answer"), text(q.answer));
        }
        o.insert(QStringLiteral("right"), q.right);
        // Kept to a tenth: 12.34 becomes 123.4, then 123, then 12.3.
        o.insert(QStringLiteral("seconds"), std::round(q.seconds * 10) / 10);
        if (q.revision > 0) {
            o.insert(QStringLiteral("revision"), q.revision);
        }
        questions.append(o);
    }
    // The counts are written as the record holds them, not recounted from the questions;
    // checkRecord compares the two.
    QJsonObject o {
        {QStringLiteral("format"), Format},
        {QStringLiteral("id"), record.id},
        {QStringLiteral("version"), text(record.version)},
        {QStringLiteral("bank"), text(record.bankDate)},
        {QStringLiteral("computer"), text(record.computer)},
        {QStringLiteral("account"), text(record.account)},
        {QStringLiteral("student"), recordText(record.student, MaxStudentLength)},
        {QStringLiteral("work"), record.work},
        {QStringLiteral("title"), text(record.title)},
        {QStringLiteral("started"), isoTime(record.started)},
        {QStringLiteral("ended"), isoTime(record.ended)},
        {QStringLiteral("ended_by"), endingName(record.endedBy)},
        {QStringLiteral("right"), record.right},
        {QStringLiteral("wrong"), record.wrong},
        {QStringLiteral("grade"), text(record.grade)},
        {QStringLiteral("questions"), questions},
    };
    if (!record.group.isEmpty()) {
        o.insert(QStringLiteral("group"), text(record.group));
    }
    if (!record.bankId.isEmpty()) {
        o.insert(QStringLiteral("bank_id"), text(record.bankId));
    }
    // isSet sees the raw surname, which may consist of refused characters alone, so the cleaned
    // texts are tested as well.
    if (record.roster.isSet() && !text(record.roster.surname).isEmpty()
        && !text(record.roster.group).isEmpty()) {
        o.insert(QStringLiteral("roster"),
                 QJsonObject {{QStringLiteral("group"), text(record.roster.group)},
                              {QStringLiteral("surname"), text(record.roster.surname)},
                              {QStringLiteral("name"), text(record.roster.name)},
                              {QStringLiteral("patronymic"), text(record.roster.patronymic)}});
    }
    if (record.receipt.isSet()) {
        o.insert(QStringLiteral("received"), isoTime(record.receipt.received));
        o.insert(QStringLiteral("doubts"), QJsonArray::fromStringList(record.receipt.doubts));
        if (!record.receipt.accountClaimed.isEmpty()) {
            o.insert(QStringLiteral("account_claimed"), record.receipt.accountClaimed);
        }
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool isRecordId(const QString &id)
{
    // The length is tested first because all_of is true for an empty string.
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Accepts one to three digits on each side of the first dot; "9.3.1" fails since its second part
// holds a dot. On false, work may already have been overwritten, so use the outputs only on true.
bool parsePlace(const QString &place, int *work, int *number)
{
    using Size = decltype(place.size()); // int in Qt 5
    const Size dot = place.indexOf(u'.');
    const auto part = [&](Size from, Size to, int *value) {
        // Three digits keep the value at 999 or less, so it cannot overflow and a number fits
        // below the thousands in placeOf.
        if (to - from < 1 || to - from > 3) {
            return false;
        }
        *value = 0;
        for (Size i = from; i < to; ++i) {
            if (place[i] < u'0' || place[i] > u'9') {
                return false;
            }
            *value = *value * 10 + (place[i].unicode() - u'0');
        }
        return true;
    };
    // Refuses a missing dot (-1) and a leading one (0) alike.
    return dot > 0 && part(0, dot, work) && part(dot + 1, place.size(), number);
}

} // namespace journal
