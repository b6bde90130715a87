// One test as the journal keeps it: who took which work, when, how it
// ended, and each question with the answer given. docs/journal.md
// describes the file.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace journal {

// The record file's format; a reader refuses a newer one. Format 2 adds
// the group and the roster's entry the student was chosen from.
inline constexpr int Format = 2;

enum class Ending {
    Grade, // the grade was shown
    Exit, // the student left the test window before the grade
    Quit, // the program closed during the test
};

struct Question
{
    int work = 0; // the question's place in the bank: work and number there
    int number = 0;
    bool timedOut = false; // no answer within the time
    QString answer; // the chosen answer's text, empty when time ran out
    bool right = false;
    double seconds = 0; // from the question's showing to its answer or time-out
    int revision = 0; // the bank file's revision of the question; 0: the compiled bank
};

// The student as the roster lists them, when chosen from it.
struct RosterChoice
{
    QString group;
    QString surname;
    QString name;
    QString patronymic;

    bool isSet() const { return !surname.isEmpty(); }
};

// What the lab's delivery service (tamviron-deliver) adds as it takes a
// record: the account is then the kernel's word for who handed it in.
struct Receipt
{
    QString accountClaimed; // the account the record named, where that was another
    QDateTime received; // when the service had it on its disk
    QStringList doubts; // what does not add up by the service's bank
    bool isSet() const { return received.isValid(); }
};

struct Record
{
    QString id; // random: 32 hexadecimal digits
    QString version; // the program's
    QString bankDate; // the day the bank last changed
    QString bankId; // the bank file's id where one was asked; empty: the compiled bank
    QString computer;
    QString account; // the login
    QString student; // as typed or shown, or the account's full name
    QString group; // the roster's group; empty when the name was typed
    RosterChoice roster; // the roster's entry, when the student was chosen from it
    int work = 0;
    QString title;
    QDateTime started;
    QDateTime ended;
    Ending endedBy = Ending::Quit;
    int right = 0;
    int wrong = 0;
    QString grade; // as shown; empty when there was none
    QList<Question> questions;
    Receipt receipt; // unset where no service took it
};

QString newId();
QString endingName(Ending ending);
std::optional<Ending> endingFromName(const QString &name);

// ISO 8601 to the second, with the offset from UTC: 2026-12-15T10:42:07+03:00.
QString isoTime(const QDateTime &time);

// The file's name: the end time, the computer and the id's first twelve
// digits, so that names sort by time and never collide between computers:
// 2026-12-15T10-42-07+0300_lab3-pc07_3f9c2a1e4b7d.json
QString fileName(const Record &record);

// UTF-8 JSON, indented, ending with a newline.
QByteArray toJson(const Record &record);

// The longest texts a record holds, in characters: the student's name, and
// every other text. A reader refuses longer ones; the writer cuts them.
inline constexpr int MaxStudentLength = 200;
inline constexpr int MaxTextLength = 1000;

// Characters no text of a record holds, typed or not: control characters
// (no text has a line of its own), those that turn the direction of
// writing, which can make a name read as another on the teacher's screen,
// and those that show nothing.
constexpr bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}
constexpr bool isDirectionCharacter(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E
        || c == 0x200F || c == 0x061C;
}
// And those that show nothing: «Иван\u200Bов» looks like «Иванов» and is
// another name.
constexpr bool isInvisibleCharacter(char32_t c)
{
    // Not the joiners: emoji and some scripts need them.
    return c == 0x180E || c == 0x200B || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF
        || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}
// The text as a record may hold it: blanks for tabs and line breaks, the
// other refused characters and halves of surrogate pairs left out, and at
// most longest characters.
QString recordText(const QString &text, int longest = MaxTextLength);
// Its length in characters (a pair of surrogates is one).
int characterCount(const QString &text);

// 32 lower-case hexadecimal digits.
bool isRecordId(const QString &id);
// "9.3": work 9, question 3.
bool parsePlace(const QString &place, int *work, int *number);

// Texts that repeat from record to record, each made once: many thousand
// records share a few hundred titles, answers and names.
class TextCache
{
public:
    QString text(const char *utf8, qsizetype size);

private:
    QHash<QByteArray, QString> m_texts;
};

// A record read back; the problem says why a file is not one.
struct Parsed
{
    std::optional<Record> record;
    QString problem;
};
// JSON as RFC 8259 has it; repeating texts shared through the cache, if any.
Parsed fromJson(const QByteArray &bytes, TextCache *cache = nullptr);

} // namespace journal
