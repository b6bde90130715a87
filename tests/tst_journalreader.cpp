// Reading a journal folder back as a term on a share leaves it, and the
// record reader itself, held to Qt's own JSON parser: on records written
// at random, and on records broken at random (run long with
// TAMVIRON_FUZZ_ITERATIONS, another seed with TAMVIRON_FUZZ_SEED, and
// QTEST_FUNCTION_TIMEOUT past Qt Test's five minutes).
#include "journalreference.h"

#include "journal/reader.h"
#include "journal/results.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Size = decltype(QByteArray().size()); // int in Qt 5

// Pieces of what students type, of as many pieces as longest at most, and
// never more characters than a record holds: letters of several scripts,
// blanks, quotes, separators, emoji, markup.
QString randomText(QRandomGenerator &random, int longest,
                   int characters = journal::MaxStudentLength)
{
    // Built once, on the first call. Each piece has to come back from a record as it went in,
    // since writtenRecordsReadBack compares the texts exactly. A tab or U+200B added here would
    // fail that test, because the writer turns the one into a blank and drops the other, as
    // theWriterKeepsToTheLimits shows.
    static const QString pieces[] = {
        QStringLiteral("Иванов"),      QStringLiteral("Ё"),      QStringLiteral("a"),
        QStringLiteral(" "),           QStringLiteral(", "),     QStringLiteral("\""),
        QStringLiteral("\\"),          QStringLiteral("/"),      QStringLiteral("<b>"),
        QStringLiteral("&amp;"),       QStringLiteral("張"),     QStringLiteral("\u00ad"),
        QStringLiteral("张伟"),        QStringLiteral("ע"),      QStringLiteral("🧪"),
        QStringLiteral("👩‍🔬"), QStringLiteral("ИБ-21"),  QStringLiteral("'"),
        QStringLiteral("=1+1"),        QStringLiteral("\u00a0"),
    };
    QString text;
    // The bound is exclusive, so longest + 1 lets longest itself come up; 0 comes up too, and the
    // text is then empty.
    const int count = static_cast<int>(random.bounded(longest + 1));
    for (int i = 0; i < count; ++i) {
        // The cast picks the 32-bit overload of bounded(); a bare size_t matches none of Qt 5's
        // overloads exactly and would be ambiguous.
        const QString &piece = pieces[random.bounded(static_cast<quint32>(std::size(pieces)))];
        // Measured with the piece already added, so the text ends on a whole piece: a surrogate
        // pair or a joined emoji is not cut in half. The limit is in characters, not in QChars, so
        // one 🧪 counts as one although it takes two QChars.
        if (journal::characterCount(text + piece) > characters) {
            break;
        }
        text += piece;
    }
    return text;
}

// A moment between 2020 and July 2029 in whole seconds, shown at an offset of whole or half hours.
// The instant and the offset are drawn apart, so that a reader that keeps the instant but loses
// the offset is found out by difference().
QDateTime randomTime(QRandomGenerator &random)
{
    // The draw is 0 to 28, so the factor runs from -12 to 16 half hours. A draw of 15 gives 3 *
    // 1800 = 5400 seconds, which is +01:30.
    const int offset = (static_cast<int>(random.bounded(29u)) - 12) * 1800; // -06:00 .. +08:00
    const QDateTime utc = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)
                              .addSecs(static_cast<qint64>(random.bounded(300000000u)));
    // Changes how the time is written, not the instant: 10:00 UTC at an offset of 5400 becomes
    // 11:30+01:30.
    return utc.toOffsetFromUtc(offset);
}

// A record whose counts agree with its questions, but whose values are otherwise as odd as a
// record may hold. The same generator state gives the same record, so the order of the draws
// matters: a new draw in the middle changes all the records that a given seed makes after it.
journal::Record randomRecord(QRandomGenerator &random)
{
    journal::Record r;
    for (int i = 0; i < 4; ++i) {
        // Four draws of 32 bits, each padded to eight hex digits, make an id of 32 characters.
        // Without the padding a small draw would shorten the id. Two records drawn in one test
        // practically never share an id, which keeps them from being taken for copies of each
        // other.
        r.id += QStringLiteral("%1").arg(random.generate(), 8, 16, QLatin1Char('0'));
    }
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-14");
    if (random.bounded(2u)) {
        r.bankId = QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d");
    }
    r.computer = randomText(random, 3);
    r.account = randomText(random, 2);
    // One name in ten is drawn from up to 300 pieces, so that it runs into the character limit of
    // randomText; the others stay at six pieces or fewer.
    r.student = randomText(random, random.bounded(10u) == 0 ? 300 : 6);
    r.work = static_cast<int>(random.bounded(31u));
    r.title = randomText(random, 4);
    r.started = randomTime(random);
    // The draw of 0 to 399 less 60 gives -60 to 339 seconds, so some records end before they
    // start. Such a record must still be written and read back unchanged.
    r.ended = r.started.addSecs(static_cast<qint64>(random.bounded(400u)) - 60);
    r.endedBy = static_cast<journal::Ending>(random.bounded(3u));
    // A test that ended with a grade has all six questions asked; one that ended otherwise stopped
    // after any number from none to six.
    const int asked
        = r.endedBy == journal::Ending::Grade ? 6 : static_cast<int>(random.bounded(7u));
    for (int i = 0; i < asked; ++i) {
        journal::Question q;
        q.work = r.work;
        q.number = 1 + static_cast<int>(random.bounded(22u));
        q.timedOut = random.bounded(10u) == 0;
        // A question that ran out of time has neither an answer nor a right mark, so both this
        // line and the next depend on timedOut being drawn first.
        q.answer = q.timedOut ? QString() : randomText(random, 5);
        q.right = !q.timedOut && random.bounded(2u) == 1;
        // Tenths of a second from 0.0 to 45.0. difference() compares these with !=, so the written
        // number must read back to the very same double.
        q.seconds = static_cast<double>(random.bounded(451u)) / 10;
        q.revision = random.bounded(2u) ? 0 : 1 + static_cast<int>(random.bounded(5u));
        r.right += q.right ? 1 : 0;
        r.questions.append(q);
    }
    // Questions that ran out of time count as wrong. With six asked, three right and one timed
    // out, wrong is 6 - 3 = 3.
    r.wrong = asked - r.right;
    r.grade = r.endedBy == journal::Ending::Grade ? randomText(random, 2) : QString();
    return r;
}

// Field by field; times by their instant and their offset.
QString difference(const journal::Record &a, const journal::Record &b)
{
    // QDateTime's own comparison looks at the instant alone and would call 10:38+03:00 and
    // 08:38+01:00 equal. Put into text together with its offset, a time differs when either of the
    // two does.
    const auto time = [](const QDateTime &t) {
        return QStringLiteral("%1%2").arg(t.toMSecsSinceEpoch()).arg(t.offsetFromUtc());
    };
    // The two lists must name the same fields in the same order, as they are compared by index.
    // That index is also the number in the message: field 0 is the id, 6 the student, 8 the start.
    const QStringList left {a.id,          a.version,  a.bankDate,
                            a.bankId,      a.computer, a.account,
                            a.student,     a.title,    time(a.started),
                            time(a.ended), a.grade,    journal::endingName(a.endedBy)};
    const QStringList right {b.id,          b.version,  b.bankDate,
                             b.bankId,      b.computer, b.account,
                             b.student,     b.title,    time(b.started),
                             time(b.ended), b.grade,    journal::endingName(b.endedBy)};
    for (Size i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) {
            // Both texts go in by one arg() call. With two calls, a %3 that happened to stand in
            // the first text would be taken for the place of the second.
            return QStringLiteral("field %1: %2 against %3").arg(i).arg(left[i], right[i]);
        }
    }
    // The sizes are compared before the questions are, because the loop below uses a's size to
    // index into b's questions.
    if (a.work != b.work || a.right != b.right || a.wrong != b.wrong
        || a.questions.size() != b.questions.size()) {
        return QStringLiteral("the counts");
    }
    for (Size i = 0; i < a.questions.size(); ++i) {
        const journal::Question &p = a.questions[i];
        const journal::Question &q = b.questions[i];
        if (p.work != q.work || p.number != q.number || p.timedOut != q.timedOut
            || p.answer != q.answer || p.right != q.right || p.seconds != q.seconds
            || p.revision != q.revision) {
            return QStringLiteral("question %1").arg(i + 1);
        }
    }
    return {};
}

// One random change of the kinds a damaged file or a hostile hand makes.
void mutate(QByteArray &bytes, QRandomGenerator &random)
{
    // The list has a zero byte in its middle, so its length comes from sizeof, less the closing
    // zero, and not from strlen, which would stop early and leave the rest undrawn.
    static const char special[]
        = "{}[],:\"\\0123456789-.eE+ \n\t\x00\x1f\x7f\xc3\xa9\xff\xed\xa0uftn";
    const auto at = [&]() {
        // Any place from 0 to the size itself, so that an insertion can land after the last byte.
        // The + 1 also keeps the bound above zero when earlier changes have emptied the array.
        return static_cast<Size>(random.bounded(static_cast<quint32>(bytes.size() + 1)));
    };
    const auto length = [&]() { return static_cast<Size>(1 + random.bounded(8u)); };
    // Cases 0 to 6 are spelled out and a draw of 7 falls to the default, so the bound must grow
    // with any case added before it.
    switch (random.bounded(8u)) {
    case 0:
        if (!bytes.isEmpty()) {
            // at() may return the size, one past the last byte; the remainder brings that back to
            // 0. The check for an empty array above is what keeps this from dividing by zero.
            const Size i = at() % bytes.size();
            // Flipping one bit always gives another byte, while the replacement in the next case
            // may draw the byte that is already there.
            bytes[i] = static_cast<char>(bytes[i] ^ (1 << random.bounded(8u)));
        }
        break;
    case 1:
        if (!bytes.isEmpty()) {
            bytes[at() % bytes.size()]
                = special[random.bounded(static_cast<quint32>(sizeof special - 1))];
        }
        break;
    case 2:
        // Takes out up to eight bytes. Near the end fewer are there to remove, and at the very end
        // none, so this change may leave the bytes as they were.
        bytes.remove(at(), length());
        break;
    case 3:
        bytes.insert(at(), special[random.bounded(static_cast<quint32>(sizeof special - 1))]);
        break;
    case 4: {
        // A run of 4 to 32 bytes, in steps of four, is copied to another place; mid() gives a
        // shorter run near the end. A run may hold a whole key with its value, and the object then
        // has the key twice.
        const Size from = at();
        bytes.insert(at(), bytes.mid(from, length() * 4));
        break;
    }
    case 5:
        // The cut may fall at 0 and leave nothing, or at the size and change nothing; both are
        // input the reader has to answer for.
        bytes.truncate(at());
        break;
    case 6: {
        // A value changed for another of another kind.
        static const char *values[] = {"null",
                                       "true",
                                       "[]",
                                       "{}",
                                       "\"\"",
                                       "-0",
                                       "1e308",
                                       "7",
                                       "[[[[",
                                       "\"9.3\"",
                                       "1.5",
                                       "\"\\ud800\"",
                                       "\"\\u202e\"",
                                       "\"\\u0085x\"",
                                       "\"\xe2\x80\xae\"",
                                       "\"\\ud83e\\uddea\"",
                                       "{\"a\": 1, \"a\": 1}"};
        // The first colon from a random place on. It may just as well stand inside a text or a
        // time as after a key, and where none follows the change is left out.
        const Size colon = bytes.indexOf(':', at());
        if (colon >= 0) {
            // The value is taken to run up to the next comma, closing brace or line end, without
            // regard for quotes. A text with a comma in it, such as "Иванов Иван, ИБ-21", is
            // therefore replaced in part, and its tail stays behind as broken JSON.
            Size end = colon + 1;
            while (end < bytes.size() && bytes[end] != ',' && bytes[end] != '}'
                   && bytes[end] != '\n') {
                ++end;
            }
            bytes.replace(colon + 1, end - colon - 1,
                          values[random.bounded(static_cast<quint32>(std::size(values)))]);
        }
        break;
    }
    default: {
        // A key renamed, repeated or dropped.
        const Size quote = bytes.indexOf('"', at());
        if (quote >= 0) {
            bytes.insert(quote + 1, random.bounded(2u) ? "x" : "");
        }
        break;
    }
    }
}

// Writes the bytes as they are, with no line end translated. The checks return from this helper
// and not from the test that called it: the test is marked as failed, yet goes on to its next
// line. The file is closed on return, so that a reader started afterwards finds all of it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A record whose JSON the limits' rows change a piece of.
journal::Record plainRecord()
{
    // Fixed values, as limits_data and copies_data lean on them: the rows search the JSON for this
    // name, this title, question 9.2 and the third answer, letter for letter. A value changed here
    // has to be changed in those rows too.
    journal::Record r;
    r.id = QStringLiteral("3f9c2a1e4b7d4e0f8a1b2c3d4e5f6a7b");
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-01");
    r.computer = QStringLiteral("lab3-pc07");
    r.account = QStringLiteral("ivanov");
    r.student = QStringLiteral("Иванов Иван, ИБ-21");
    r.work = 9;
    r.title = QStringLiteral("Определение концентрации пыли в воздухе рабочей зоны.");
    // The offset of three hours matters to the row of copies_data that writes the same instant at
    // +01:00; were this time at +01:00 already, that copy would not differ.
    r.started = QDateTime(QDate(2026, 12, 15), QTime(10, 38, 2), QTimeZone(3 * 3600));
    r.ended = QDateTime(QDate(2026, 12, 15), QTime(10, 42, 7), QTimeZone(3 * 3600));
    r.endedBy = journal::Ending::Grade;
    r.right = 6;
    r.grade = QStringLiteral("Отлично");
    for (int i = 1; i <= 6; ++i) {
        journal::Question q;
        q.work = 9;
        q.number = i;
        q.answer = QStringLiteral("ответ %1").arg(i);
        q.right = true;
        // 2.5 to 15 seconds, 52.5 in all, which fits well within the 245 seconds between the start
        // and the end. Each is exact in binary, so nothing is rounded on the way.
        q.seconds = 2.5 * i;
        r.questions.append(q);
    }
    return r;
}

// Repeats a piece of any number of bytes, where QByteArray's own fill constructor repeats a single
// one: 200 times Щ is 200 characters in 400 bytes.
QByteArray repeated(const char *piece, int times)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i) {
        bytes += piece;
    }
    return bytes;
}

#ifndef Q_OS_WIN
// The login of an account, or an empty text where the system has none by that number; the tests
// that need the account are then skipped. The name is copied out at once, because getpwuid() may
// reuse its storage at the next call.
QString loginOf(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}
#endif

// An unset variable, or one that is no whole number, gives the fixed seed, so that ordinary runs
// repeat exactly; 0 is a seed like another. The tests cast the result to 32 bits, so that
// 4294967301, which is 2^32 + 5, draws the same records as 5.
quint64 fuzzSeed()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("TAMVIRON_FUZZ_SEED").toULongLong(&ok);
    return ok ? seed : 20261215;
}

// The count from the environment, or the caller's default when the variable is unset, is not a
// number, or is zero or less. A mistaken setting thus cannot turn the test into one that checks
// nothing.
int fuzzIterations(int byDefault)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TAMVIRON_FUZZ_ITERATIONS", &ok);
    return ok && n > 0 ? n : byDefault;
}

} // namespace

// Qt Test runs the private slots in turn and feeds each one the rows of the slot of the same name
// ending in _data, once per row. The class has no fields, and the tests that read a folder make a
// temporary one of their own, so one test can be run without the others.
class TestJournalReader : public QObject
{
    Q_OBJECT

private slots:
    // What a term on a share leaves beside the records: every file either
    // a test or a problem with its reason; copies of a record count once.
    void aFolderOfEverything()
    {
        QTemporaryDir dir;
        // A fixed seed, apart from fuzzSeed(): the expected counts below are for these files,
        // whatever the environment asks of the random tests.
        QRandomGenerator random(7);
        const auto path = [&](const QString &name) { return dir.filePath(name); };
        journal::Record a = randomRecord(random);
        const QByteArray aJson = journal::toJson(a);
        writeFile(path(QStringLiteral("2026-12-15T10-42-07+0300_lab3-pc07_aaa.json")), aJson);
        // The very bytes of the record above under a name that sorts after it. The record must be
        // the entry, and this file a Duplicate whose reason names the file ending in aaa.json.
        writeFile(path(QStringLiteral("копия записи.json")), aJson);
        // The first 40 bytes of a record under the ending .part. It must be counted as Unfinished,
        // not as Malformed, though its JSON is cut short.
        writeFile(path(QStringLiteral("2026-12-15T10-50-00+0300_lab3-pc08_bbb.json.part")),
                  aJson.left(40));
        writeFile(path(QStringLiteral("empty.json")), {});
        writeFile(path(QStringLiteral("notes.json")), "Журнал группы ИБ-21\n");
        writeFile(path(QStringLiteral("array.json")), "[1, 2]");
        // Taken from journal::Format so that it stays one ahead when the format is raised. The
        // object lacks nearly all a record needs, yet the reason must speak of the newer format
        // and not of the missing fields.
        writeFile(path(QStringLiteral("newer.json")),
                  "{\"format\": " + QByteArray::number(journal::Format + 1) + ", \"id\": \"x\"}");
        journal::Record old = randomRecord(random);
        old.work = 99; // a work the bank no longer has
        // The questions carry the number of the work as well and are changed with it, so that the
        // record still agrees with itself.
        for (journal::Question &q : old.questions) {
            q.work = 99;
        }
        writeFile(path(QStringLiteral("old-bank.json")), journal::toJson(old));
        const journal::Record hidden = randomRecord(random);
        // A leading dot hides a file from an ordinary listing on Unix, and the next file has its
        // ending in capitals. Both hold whole records and must be entries: a record passed over in
        // silence would be missing from the results without a reason given.
        writeFile(path(QStringLiteral(".hidden.json")), journal::toJson(hidden));
        const journal::Record upper = randomRecord(random);
        writeFile(path(QStringLiteral("UPPER.JSON")), journal::toJson(upper));
        // This file and the folder below it are not records by their ending or by their kind.
        // Neither is an entry or a problem, and neither is counted in reading.files.
        writeFile(path(QStringLiteral("teacher's notes.txt")), "not a record");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a folder.json")));
        {
            // Hundreds of megabytes, never read: a sparse file.
            QFile huge(path(QStringLiteral("huge.json")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(300LL * 1024 * 1024));
        }
        // The four are the record aaa, old-bank, .hidden and UPPER.JSON. The five malformed are
        // empty, notes, array, newer and huge. A file added to the folder has to be added to one
        // of these counts, or to the 2 in the sum below.
        int records = 4;
        int unreadable = 0;
        int malformed = 5;
#ifndef Q_OS_WIN
        // A name in no encoding at all, with a newline and quotes in it.
        const journal::Record odd = randomRecord(random);
        {
            // The name is put together as bytes and given to open() directly: the first two are
            // not valid UTF-8, so a QString could not be relied on to carry them to the file
            // system unchanged.
            const QByteArray name = QFile::encodeName(dir.path()) + "/\xff\xfe \"Иванов\"\n.json";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            const QByteArray bytes = journal::toJson(odd);
            QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())),
                     ssize_t(bytes.size()));
            ::close(fd);
        }
        ++records;
        // Links are not followed: to nowhere, to a record elsewhere.
        QVERIFY(
            QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("dangling.json"))));
        ++malformed;
        QTemporaryDir elsewhere;
        // The target is a whole, valid record outside the folder. If the reader followed the link,
        // one entry more and one malformed file fewer would show it.
        writeFile(elsewhere.filePath(QStringLiteral("r.json")),
                  journal::toJson(randomRecord(random)));
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("r.json")),
                            path(QStringLiteral("link.json"))));
        ++malformed;
        // A pipe must not hold the reader: never opened.
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.json"))).constData(), 0644),
                 0);
        ++malformed;
#endif

        const journal::Reading reading = journal::readFolder(dir.path());
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(int(reading.entries.size()), records);
        QCOMPARE(reading.count(journal::Problem::Duplicate), 1);
        QCOMPARE(reading.count(journal::Problem::Unfinished), 1);
        QCOMPARE(reading.count(journal::Problem::Malformed), malformed);
        QCOMPARE(reading.count(journal::Problem::Unreadable), unreadable);
        // The 2 stands for the duplicate and the unfinished file. Off Windows the sum is 5 + 8 + 0
        // + 2 = 15, on Windows 4 + 5 + 0 + 2 = 11. The sum holds because each file counted ends in
        // exactly one of these places.
        QCOMPARE(reading.files, records + malformed + unreadable + 2);

        // Returns the first reason listed for a file. For a file that is not listed it returns a
        // text with none of the words looked for below, so that a missing problem fails the check
        // by itself.
        const auto problemOf = [&](const QString &file) {
            for (const journal::Problem &p : reading.problems) {
                if (p.file == file) {
                    return p.reason;
                }
            }
            return QStringLiteral("(not listed)");
        };
        QVERIFY(
            problemOf(QStringLiteral("копия записи.json")).contains(QStringLiteral("aaa.json")));
        QVERIFY(problemOf(QStringLiteral("empty.json")).contains(QStringLiteral("пустой")));
        QVERIFY(problemOf(QStringLiteral("notes.json")).contains(QStringLiteral("не целый JSON")));
        QVERIFY(problemOf(QStringLiteral("array.json")).contains(QStringLiteral("не объект")));
        QVERIFY(problemOf(QStringLiteral("newer.json")).contains(QStringLiteral("новее")));
        QVERIFY(problemOf(QStringLiteral("huge.json")).contains(QStringLiteral("300 МБ")));
        // Every reason in the teacher's words, whatever the fault.
        static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
        for (const journal::Problem &p : reading.problems) {
            QVERIFY2(p.reason.contains(cyrillic),
                     qPrintable(p.file + QStringLiteral(": ") + p.reason));
        }
        for (const journal::Entry &entry : reading.entries) {
            QVERIFY(entry.file != QStringLiteral("копия записи.json"));
        }
        // The return type is spelled out, since a record and nullopt give the compiler no common
        // type to deduce. The checks below first make sure that there is a value, because QVERIFY
        // leaves the test before an empty optional would be dereferenced.
        const auto entryOf = [&](const QString &id) -> std::optional<journal::Record> {
            for (const journal::Entry &entry : reading.entries) {
                if (entry.record.id == id) {
                    return entry.record;
                }
            }
            return std::nullopt;
        };
        QVERIFY(entryOf(a.id));
        QCOMPARE(difference(*entryOf(a.id), a), QString());
        QVERIFY(entryOf(old.id));
        QCOMPARE(entryOf(old.id)->work, 99);
        QVERIFY(entryOf(hidden.id));
        QVERIFY(entryOf(upper.id));
#ifndef Q_OS_WIN
        QVERIFY(entryOf(odd.id));
        QCOMPARE(problemOf(QStringLiteral("dangling.json")),
                 QStringLiteral("ссылка, не файл: не читается"));
        QCOMPARE(problemOf(QStringLiteral("link.json")),
                 QStringLiteral("ссылка, не файл: не читается"));
        QVERIFY(problemOf(QStringLiteral("pipe.json")).contains(QStringLiteral("не обычный файл")));
        // QTemporaryDir cannot name it to remove it.
        ::unlink((QFile::encodeName(dir.path()) + "/\xff\xfe \"Иванов\"\n.json").constData());
#endif
    }

    void aFolderThatIsNotThere()
    {
        QTemporaryDir dir;
        // A folder that cannot be read must be told from an empty one: both have no entries, and
        // the error text makes the difference.
        const journal::Reading reading = journal::readFolder(dir.filePath(QStringLiteral("gone")));
        QVERIFY(!reading.error.isEmpty());
        QVERIFY(reading.entries.empty());
    }

    // Where RFC 8259 and Qt's parser part, and the limits.
    void strictJson_data()
    {
        QTest::addColumn<QByteArray>("change"); // replaces "grade": "Хорошо"
        QTest::addColumn<bool>("read");
        QTest::newRow("as written") << QByteArray("\"grade\": \"Хорошо\"") << true;
        QTest::newRow("escaped letters")
            << QByteArray("\"grade\": \"\\u0425\\u043e\\u0440\\u043e\\u0448\\u043e\"") << true;
        QTest::newRow("an escaped key") << QByteArray("\"\\u0067rade\": \"Хорошо\"") << true;
        QTest::newRow("a surrogate pair escaped")
            << QByteArray("\"grade\": \"\\ud83e\\uddea\"") << true;
        // Keys the program does not know are let through, but their values are still parsed to the
        // end; the broken numbers below sit under such a key and must spoil the whole record.
        QTest::newRow("an unknown key, deep")
            << QByteArray("\"x\": [[[{\"y\": [1e5, -0.5, null]}]]], \"grade\": \"\"") << true;
        // In this row the tab is a raw byte inside the string, which JSON forbids below U+0020.
        // The C++ escape \t makes the byte; a JSON escape would need a doubled backslash, as in
        // the next row.
        QTest::newRow("a tab as it is") << QByteArray("\"grade\": \"a\tb\"") << false;
        QTest::newRow("an unknown escape") << QByteArray("\"grade\": \"\\x\"") << false;
        QTest::newRow("a short \\u") << QByteArray("\"grade\": \"\\u12\"") << false;
        QTest::newRow("bytes of no UTF-8") << QByteArray("\"grade\": \"\xc0\xaf\"") << false;
        QTest::newRow("a surrogate in UTF-8") << QByteArray("\"grade\": \"\xed\xa0\x80\"") << false;
        QTest::newRow("1.") << QByteArray("\"grade\": \"\", \"x\": 1.") << false;
        QTest::newRow(".5") << QByteArray("\"grade\": \"\", \"x\": .5") << false;
        QTest::newRow("a leading zero") << QByteArray("\"grade\": \"\", \"x\": 01") << false;
        // 1e400 is well formed, but lies beyond the largest double, about 1.8e308, so it has no
        // value to read.
        QTest::newRow("too large a number") << QByteArray("\"grade\": \"\", \"x\": 1e400") << false;
        QTest::newRow("a comma too many") << QByteArray("\"grade\": \"\",") << false;
        // The record's own braces are a level too: 1023 brackets make 1024 levels and pass, one
        // more makes 1025 and does not.
        QTest::newRow("1023 deep") << (QByteArray("\"grade\": \"\", \"x\": ")
                                       + QByteArray(1023, '[') + QByteArray(1023, ']'))
                                   << true;
        QTest::newRow("1024 deep") << (QByteArray("\"grade\": \"\", \"x\": ")
                                       + QByteArray(1024, '[') + QByteArray(1024, ']'))
                                   << false;
        // The brackets are not closed, and a parser that called itself for each without a limit
        // could run out of stack. The depth has to be checked on the way down, not after the
        // parse.
        QTest::newRow("100000 deep")
            << (QByteArray("\"grade\": \"\", \"x\": ") + QByteArray(100000, '[')) << false;
    }
    void strictJson()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, read);
        QRandomGenerator random(3);
        journal::Record r = randomRecord(random);
        // Set by hand, because a random record has a grade only when it ended with one, while each
        // row replaces exactly this text.
        r.grade = QStringLiteral("Хорошо");
        QByteArray bytes = journal::toJson(r);
        // Without this check a change in how toJson() lays out a field would leave the replacement
        // below without effect, and the rows that expect a record would pass without testing
        // anything.
        QVERIFY(bytes.contains("\"grade\": \"Хорошо\""));
        bytes.replace("\"grade\": \"Хорошо\"", change);
        const journal::Parsed parsed = journal::fromJson(bytes);
        QVERIFY2(parsed.record.has_value() == read, qPrintable(parsed.problem));
        // Qt's parser has a say only where the reader took the record. For a refused row its
        // answer is not compared, since the rows include cases on which the two may differ.
        const journal::Parsed byQt = referenceFromJson(bytes);
        if (read) {
            QVERIFY2(byQt.record, qPrintable(byQt.problem));
            QCOMPARE(difference(*parsed.record, *byQt.record), QString());
        }
        // A byte order mark before it changes nothing.
        QCOMPARE(journal::fromJson("\xEF\xBB\xBF" + bytes).record.has_value(), read);
    }

    // What a record may hold, whole JSON or not: the lengths of its texts,
    // the characters in them, a name once in an object, a format.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("from"); // a piece of the record's JSON
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("why"); // in the problem, when not read
        const QByteArray student = "\"student\": \"Иванов Иван, ИБ-21\"";
        const QByteArray title
            = "\"title\": \"Определение концентрации пыли в воздухе рабочей зоны.\"";
        const auto name = [](const QByteArray &text) { return "\"student\": \"" + text + '"'; };
        // The text under test goes into the middle of the name, after "Иванов" and before a blank.
        // At either end, a reader that trimmed its texts could hide the character instead of
        // judging it.
        const auto inName
            = [&](const char *row, const QByteArray &text, bool read, const char *why) {
                  QTest::newRow(row) << student << name("Иванов" + text + " Иван") << read
                                     << QString::fromUtf8(why);
              };

        QTest::newRow("a name of 200") << student << name(repeated("Щ", 200)) << true << "";
        QTest::newRow("a name of 201")
            << student << name(repeated("Щ", 201)) << false << "длиннее 200 знаков (201)";
        // 200 emoji are 400 QChars and 800 bytes, yet 200 characters, and so just within the
        // limit. A limit counted in either of the other units would refuse this row.
        QTest::newRow("a name of 200 emoji")
            << student << name(repeated("🧪", 200)) << true << "";
        QTest::newRow("a name of 201 emoji, escaped")
            << student << name(repeated("\\ud83e\\uddea", 201)) << false << "длиннее 200";
        QTest::newRow("a title of 1,000")
            << title << "\"title\": \"" + repeated("ж", 1000) + '"' << true << "";
        QTest::newRow("a title of 1,001") << title << "\"title\": \"" + repeated("ж", 1001) + '"'
                                          << false << "\"title\" длиннее 1000 знаков";
        // The problem has to say in which question the field stands, since all six questions have
        // an "answer"; the text replaced is that of the third.
        QTest::newRow("an answer of 1,001")
            << QByteArray("\"answer\": \"ответ 3\"") << "\"answer\": \"" + repeated("ж", 1001) + '"'
            << false << "вопрос 3: поле \"answer\"";

        // An escaped tab is valid JSON, unlike the raw one in strictJson_data. It is refused by
        // the record's own rule about characters, so the check has to look at the text after its
        // escapes are resolved.
        inName("an escaped tab", "\\t", false, "управляющий знак U+0009");
        inName("an escaped line break", "\\n", false, "управляющий знак U+000A");
        inName("an escaped nul", "\\u0000", false, "U+0000");
        inName("U+001F", "\\u001f", false, "U+001F");
        inName("DEL", "\x7f", false, "управляющий знак U+007F");
        inName("DEL escaped", "\\u007F", false, "U+007F");
        // This row and the next ones walk along the edges of the range: U+0080 and U+009F, its
        // first and last, are refused, and U+00A0 right after it, the no-break space, is allowed.
        inName("C1 U+0080", "\xc2\x80", false, "управляющий знак U+0080");
        inName("C1 U+0085 escaped", "\\u0085", false, "U+0085");
        inName("C1 U+009F", "\xc2\x9f", false, "U+009F");
        inName("U+00A0 after C1", "\xc2\xa0", true, "");
        inName("embedding U+202A", "\xe2\x80\xaa", false, "знак направления письма U+202A");
        inName("override U+202E", "\xe2\x80\xae", false, "U+202E");
        inName("override U+202D escaped", "\\u202d", false, "U+202D");
        inName("isolate U+2066", "\xe2\x81\xa6", false, "U+2066");
        inName("isolate U+2069 escaped", "\\u2069", false, "U+2069");
        inName("mark U+200E", "\xe2\x80\x8e", false, "U+200E");
        inName("mark U+200F escaped", "\\u200F", false, "U+200F");
        inName("Arabic mark U+061C", "\xd8\x9c", false, "U+061C");
        inName("a joiner U+200D, as in emoji", "\xe2\x80\x8d", true, "");
        inName("zero width space U+200B", "\xe2\x80\x8b", false, "невидимый знак U+200B");
        inName("byte order mark U+FEFF escaped", "\\ufeff", false, "U+FEFF");
        inName("a tag U+E0041", "\xf3\xa0\x81\x81", false, "невидимый знак U+E0041");
        // The same character as in the row above, in two escapes: 0xDB40 - 0xD800 = 0x340, shifted
        // by ten bits 0xD0000, plus 0x10000 and the low 0x41 gives U+E0041. Each half looked at
        // alone would not show it, so the pair has to be joined before the check.
        inName("a tag as an escaped pair", "\\udb40\\udc41", false, "U+E0041");
        inName("U+202F after the overrides", "\xe2\x80\xaf", true, "");
        // Half a pair is no character and has no UTF-8 form. Qt would keep it in a QString, so the
        // reader has to refuse it while it still sees the escapes; the order counts too, as a low
        // half followed by a high one makes no pair.
        inName("a lone high surrogate", "\\ud800", false, "половина суррогатной пары \\uD800");
        inName("a lone low surrogate", "\\udc00", false, "\\uDC00");
        inName("the halves the wrong way", "\\udc00\\ud800", false, "суррогатной");
        inName("a high surrogate before a letter", "\\ud800\\u0041", false, "суррогатной");
        inName("a pair", "\\ud83e\\uddea", true, "");
        // The character is in a value that the record has no use for. It is still refused, so
        // skipping an unknown key may not skip the check of its texts.
        QTest::newRow("a control character in a key unread")
            << student << student + ", \"x\": [\"\\u0007\"]" << false << "поле \"x\"";
        QTest::newRow("a direction character in a key's name")
            << student << student + ", \"\xe2\x80\xaex\": 1" << false << "имя поля";

        QTest::newRow("a key twice")
            << student << student + ", " + student << false << "поле \"student\" повторяется";
        QTest::newRow("a key twice, once escaped")
            << student << student + ", \"\\u0073tudent\": \"Петров\"" << false << "повторяется";
        QTest::newRow("a key twice in a question")
            << QByteArray("\"question\": \"9.2\"")
            << QByteArray("\"question\": \"9.2\", \"question\": \"9.3\"") << false
            << "поле \"question\" повторяется";
        // The outer "a" and the inner ones belong to different objects and do not clash; the two
        // side by side in "b" do. The next row holds the other side of this: a name used again in
        // a nested object is fine.
        QTest::newRow("a key twice in an object unread")
            << student << student + ", \"x\": {\"a\": 1, \"b\": {\"a\": 2, \"a\": 3}}" << false
            << "поле \"a\" повторяется";
        QTest::newRow("a key in two objects")
            << student << student + ", \"x\": {\"student\": 1}" << true << "";

        // The rows on the format name the current number outright. When journal::Format is raised,
        // "format": 2 is no longer in the JSON, and limits() fails at its first check until they
        // are brought up to date.
        QTest::newRow("format 1") << QByteArray("\"format\": 2") << QByteArray("\"format\": 1")
                                  << true << "";
        QTest::newRow("format 2.0")
            << QByteArray("\"format\": 2") << QByteArray("\"format\": 2.0") << true << "";
        QTest::newRow("format 0.5") << QByteArray("\"format\": 2") << QByteArray("\"format\": 0.5")
                                    << false << "не целое число от 1";
        QTest::newRow("format 0") << QByteArray("\"format\": 2") << QByteArray("\"format\": 0")
                                  << false << "не целое число от 1";
        QTest::newRow("format -1") << QByteArray("\"format\": 2") << QByteArray("\"format\": -1")
                                   << false << "не целое число от 1";
        // Refused as a number, before it is looked at as a format, and so with the reason for
        // numbers out of range rather than the one about whole numbers from 1.
        QTest::newRow("format 1e400")
            << QByteArray("\"format\": 2") << QByteArray("\"format\": 1e400") << false
            << "число вне пределов";
        QTest::newRow("format 3") << QByteArray("\"format\": 2") << QByteArray("\"format\": 3")
                                  << false << "новее";
    }
    void limits()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, read);
        QFETCH(QString, why);
        QByteArray bytes = journal::toJson(plainRecord());
        // The piece has to be there before it is replaced. Otherwise the record would stay whole,
        // and a row that expects it to be read would pass for nothing.
        QVERIFY2(bytes.contains(from), from.constData());
        bytes.replace(from, to);
        const journal::Parsed parsed = journal::fromJson(bytes);
        QVERIFY2(parsed.record.has_value() == read, qPrintable(parsed.problem));
        if (read) {
            const journal::Parsed byQt = referenceFromJson(bytes);
            QVERIFY2(byQt.record, qPrintable(byQt.problem));
            QCOMPARE(difference(*parsed.record, *byQt.record), QString());
        } else {
            // A refusal alone would not do: a row broken in some way its author did not intend is
            // refused as well. The words looked for tie the refusal to the rule that the row is
            // about.
            QVERIFY2(parsed.problem.contains(why), qPrintable(parsed.problem));
        }
    }

    // Whatever a name or a text holds, the program writes nothing its reader
    // refuses: what a record cannot hold leaves, blanks for line breaks.
    void theWriterKeepsToTheLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written"); // as the name
        // The tab, the carriage return and the line feed each become one blank, so that two blanks
        // stand before the group. Runs are not drawn together.
        QTest::newRow("a tab and a line break")
            << QStringLiteral("Иванов\tИван\r\nИБ-21") << QStringLiteral("Иванов Иван  ИБ-21");
        // Of the five characters between the letters a single blank is left. U+0085 is a line
        // break in Unicode; the others go without a trace.
        QTest::newRow("control characters")
            << QStringLiteral("a\x01\x1f\x7f\u0085\u009fb") << QStringLiteral("a b");
        QTest::newRow("direction characters")
            << QStringLiteral("\u202eвонавИ\u202c \u2066x\u2069\u200e\u200f\u061c")
            << QStringLiteral("вонавИ x");
        // The tag lies above U+FFFF and needs two QChars, which are put together here from its
        // high and its low half.
        QTest::newRow("invisible characters")
            << (QStringLiteral("Иван\u200bов\ufeff ") + QChar(QChar::highSurrogate(0xE0041))
                + QChar(QChar::lowSurrogate(0xE0041)) + QStringLiteral("Иван"))
            << QStringLiteral("Иванов Иван");
        // The halves are added as single QChars, since a string literal may not contain a lone
        // surrogate.
        QTest::newRow("lone surrogates")
            << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00))
            << QStringLiteral("ab");
        QTest::newRow("201 characters") << QString(201, u'Щ') << QString(200, u'Щ');
        QTest::newRow("201 emoji")
            << QStringLiteral("🧪").repeated(201) << QStringLiteral("🧪").repeated(200);
        QTest::newRow("markup stays") << QStringLiteral("<b>Иванов</b> &amp; <img src=x>")
                                      << QStringLiteral("<b>Иванов</b> &amp; <img src=x>");
    }
    void theWriterKeepsToTheLimits()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        journal::Record r = plainRecord();
        r.student = text;
        r.computer = text;
        r.account = text;
        r.group = text;
        // The same name three times and once with an ending. Whatever the writer makes of the
        // repeats, the result has to be something that the reader accepts.
        r.roster = {text, text + QStringLiteral("ов"), text, text};
        // Six times the text, so that the rows of 201 characters give 1206 and go past the limit
        // of 1000 that titles and answers have.
        r.title = text.repeated(6);
        r.grade = text;
        r.questions[0].answer = text.repeated(6);
        const journal::Parsed parsed = journal::fromJson(journal::toJson(r));
        QVERIFY2(parsed.record, qPrintable(parsed.problem));
        QCOMPARE(parsed.record->student, written);
        // The expected length comes from recordText() with a limit too high to matter, which
        // leaves just its removal of characters. The row of 201 letters gives min(1000, 1206) =
        // 1000; the lone surrogates leave "ab" six times, which is 12.
        QCOMPARE(journal::characterCount(parsed.record->title),
                 std::min(journal::MaxTextLength,
                          journal::characterCount(journal::recordText(text.repeated(6), 100000))));
    }

    // A file above the limit is not read, and says how large it is.
    void sizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("why"); // empty: read
        QTest::newRow("64 KB") << qint64(64 * 1024) << QString();
        // The size is rounded up: 65537 bytes are a little over 64 KB and are given as 65, so the
        // message does not claim that 64 is more than 64.
        QTest::newRow("64 KB and a byte")
            << qint64(64 * 1024 + 1) << QStringLiteral("файл в 65 КБ — больше 64 КБ");
        QTest::newRow("4 MB") << qint64(4 * 1024 * 1024) << QStringLiteral("файл в 4 МБ");
    }
    void sizes()
    {
        QFETCH(qint64, size);
        QFETCH(QString, why);
        QTemporaryDir dir;
        // The plain record has to be shorter than the smallest size in the rows, 65536 bytes,
        // because the blanks added make up the difference.
        QByteArray bytes = journal::toJson(plainRecord());
        // Blanks after the object: whole JSON of any length.
        bytes += QByteArray(static_cast<Size>(size - bytes.size()), ' ');
        writeFile(dir.filePath(QStringLiteral("r.json")), bytes);
        const journal::Reading reading = journal::readFolder(dir.path());
        QCOMPARE(int(reading.entries.size()), why.isEmpty() ? 1 : 0);
        if (!why.isEmpty()) {
            QCOMPARE(int(reading.problems.size()), 1);
            QCOMPARE(reading.problems[0].kind, journal::Problem::Malformed);
            QVERIFY2(reading.problems[0].reason.contains(why),
                     qPrintable(reading.problems[0].reason));
        }
    }

    // Files of one id: copies of one record count once; copies that differ
    // are a conflict, and neither counts.
    void copies_data()
    {
        // The words in these two columns are orders to the lambda copy() in the test; one it does
        // not know, such as "same", gives the record unchanged. An empty third column means that
        // there are just two files.
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<int>("conflicts");
        QTest::newRow("the same bytes") << "same"
                                        << "" << 1 << 1 << 0;
        QTest::newRow("the same record, other blanks") << "compact"
                                                       << "" << 1 << 1 << 0;
        // What is compared is the record as read, not the bytes of the file: other blanks or an
        // unknown key do not make another record.
        QTest::newRow("the same record, a key more") << "key"
                                                     << "" << 1 << 1 << 0;
        QTest::newRow("three alike") << "same"
                                     << "compact" << 1 << 2 << 0;
        QTest::newRow("another grade") << "grade"
                                       << "" << 0 << 0 << 2;
        QTest::newRow("another name") << "student"
                                      << "" << 0 << 0 << 2;
        // 10:38:02+03:00 becomes 08:38:02+01:00. The instant is the same, but the record says
        // something else, so it is a conflict.
        QTest::newRow("the same instant at another offset") << "offset"
                                                            << "" << 0 << 0 << 2;
        // The two that agree do not outvote the third: all three are conflicts, and none is
        // reported as a duplicate.
        QTest::newRow("two alike and one not") << "same"
                                               << "grade" << 0 << 0 << 3;
    }
    void copies()
    {
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(int, entries);
        QFETCH(int, duplicates);
        QFETCH(int, conflicts);
        const journal::Record r = plainRecord();
        const QByteArray bytes = journal::toJson(r);
        const auto copy = [&](const QString &how) {
            if (how == QLatin1String("compact")) {
                return QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact);
            }
            if (how == QLatin1String("key")) {
                // Works on a copy of the bytes, and on every opening brace in it, so that each
                // question gets the unknown key as well as the record. No object gets it twice,
                // which the reader would refuse.
                return QByteArray(bytes).replace("{", "{\"note\": \"копия\",");
            }
            journal::Record other = r;
            if (how == QLatin1String("grade")) {
                other.grade = QStringLiteral("Хорошо");
            } else if (how == QLatin1String("student")) {
                other.student = QStringLiteral("Петров Петр, ИБ-21");
            } else if (how == QLatin1String("offset")) {
                other.started = r.started.toOffsetFromUtc(3600);
            }
            return journal::toJson(other);
        };
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.json")), bytes);
        writeFile(dir.filePath(QStringLiteral("b.json")), copy(second));
        if (!third.isEmpty()) {
            writeFile(dir.filePath(QStringLiteral("c.json")), copy(third));
        }
        const journal::Reading reading = journal::readFolder(dir.path());
        QCOMPARE(int(reading.entries.size()), entries);
        QCOMPARE(reading.count(journal::Problem::Duplicate), duplicates);
        QCOMPARE(reading.count(journal::Problem::Conflict), conflicts);
        // Makes sure that no problem of another kind is listed beside the two that are counted
        // above.
        QCOMPARE(int(reading.problems.size()), duplicates + conflicts);
        if (entries == 1) {
            // Of several alike, the file whose name sorts first is the entry; the others are the
            // duplicates.
            QCOMPARE(reading.entries[0].file, QStringLiteral("a.json"));
        }
        for (const journal::Problem &p : reading.problems) {
            if (p.kind == journal::Problem::Conflict) {
                // Each names the others, for the teacher to compare them.
                QVERIFY2(p.reason.contains(QStringLiteral("с другим содержимым")),
                         qPrintable(p.reason));
                // The first file has to name the second, and each other file the first, so that
                // the reason does not merely repeat the name of the file it is listed under.
                QVERIFY2(p.reason.contains(p.file == QLatin1String("a.json")
                                               ? QStringLiteral("b.json")
                                               : QStringLiteral("a.json")),
                         qPrintable(p.reason));
            }
        }
    }

    // A record in a file another account made, where the folder tells
    // owners: it counts nowhere until a teacher accepts it. As root, files
    // are given to nobody (65534) and daemon (1).
    void owners_data()
    {
        QTest::addColumn<QStringList>("files"); // account@owner: other, another, root
        QTest::addColumn<bool>("folderOther"); // the folder the other's
        QTest::addColumn<QStringList>("doubted"); // the files: 0.json, 1.json, …
        QTest::newRow("each its owner's")
            << QStringList {"$other@other", "$another@another"} << false << QStringList {};
        // Doubted because of the file beside it: "other" is named by a record in its own file, so
        // it is an account of its own here, and a file of its that names ivanov does not fit.
        QTest::newRow("one names another")
            << QStringList {"$other@other", "ivanov@other"} << false << QStringList {"1.json"};
        QTest::newRow("one names the other owner")
            << QStringList {"$other@other", "$another@another", "$another@other"} << false
            << QStringList {"2.json"};
        // No record names the owner, as on a share that gives all files to one account. The owner
        // then tells nothing about who took the test, and no record is doubted.
        QTest::newRow("one owner, whom no record names: a share's")
            << QStringList {"ivanov@other", "petrov@other"} << false << QStringList {};
        QTest::newRow("root's") << QStringList {"$other@other", "ivanov@root"} << false
                                << QStringList {};
        // Record for record this looks like the row "one names another", but the folder has the
        // same owner as the files. That alone is to lift the doubt.
        QTest::newRow("the folder's owner's: a FAT mount's")
            << QStringList {"$other@other", "ivanov@other", "petrov@other"} << true
            << QStringList {};
    }
    void owners()
    {
#ifdef Q_OS_WIN
        QSKIP("owners are read on Linux");
#else
        QFETCH(QStringList, files);
        QFETCH(bool, folderOther);
        QFETCH(QStringList, doubted);
        // Without root chown() would fail, so the test is skipped rather than failed.
        if (::geteuid() != 0) {
            QSKIP("giving files to other accounts takes root");
        }
        const QString other = loginOf(65534), another = loginOf(1);
        if (other.isEmpty() || another.isEmpty()) {
            QSKIP("no accounts 65534 and 1 here");
        }
        const auto account = [&](QString name) {
            // The order of the two replacements does not matter: "$another" does not contain
            // "$other", as the dollar sign is followed by another letter. The name is taken by
            // value because replace() changes it in place.
            return name.replace(QStringLiteral("$other"), other)
                .replace(QStringLiteral("$another"), another);
        };
        QTemporaryDir dir;
        QRandomGenerator random(11);
        for (decltype(files.size()) i = 0; i < files.size(); ++i) {
            journal::Record r = randomRecord(random);
            r.account = account(files[i].section(u'@', 0, 0));
            const QString owner = files[i].section(u'@', 1);
            const QString path = dir.filePath(QStringLiteral("%1.json").arg(i));
            writeFile(path, journal::toJson(r));
            const uid_t uid = owner == QLatin1String("other") ? 65534
                : owner == QLatin1String("another")           ? 1
                                                              : 0;
            // A group of -1 leaves the group as it is. Files of "root" fall to the last branch
            // above and are given to 0, the owner they already have.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), uid, gid_t(-1)), 0);
        }
        if (folderOther) {
            QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), 65534, gid_t(-1)), 0);
        }
        const journal::Reading reading = journal::readFolder(dir.path());
        // A doubted record stays among the entries with its doubts attached, and does not move to
        // the problems, so the number of entries is the number of files in every row.
        QCOMPARE(int(reading.entries.size()), int(files.size()));
        QStringList found;
        for (const journal::Entry &entry : reading.entries) {
            if (!entry.doubts.isEmpty()) {
                found << entry.file;
                QVERIFY2(entry.doubts.join(u' ').contains(
                             QStringLiteral("«%1»").arg(entry.record.account)),
                         qPrintable(entry.doubts.join(u' ')));
            }
        }
        QCOMPARE(found, doubted);
        // Like a record that does not add up: the reason with its others.
        const journal::Results results(reading.entries);
        // The rows of the results need not be in the order of the files, so the name is looked up
        // for each row before it is compared with the expected list.
        for (int row = 0; row < results.size(); ++row) {
            QCOMPARE(results.problemsOf(row).join(u' ').contains(QStringLiteral("учетной записью")),
                     doubted.contains(results.entries()[std::size_t(row)].file));
        }
#endif
    }

    // A copy of another's record, made by the copier under a name that
    // sorts first, does not take the record's place, nor keep it out by a
    // change: where the copy's file is not the account's it names, the
    // record stands. A copy naming its copier is its own file as much as
    // the original is the other's: the program cannot tell which is the
    // record, and neither counts.
    void aCopyByAnotherDoesNotStandForTheRecord_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("problem"); // what the copy is
        // Both files hold the same record, but by its name the copy would come first. The original
        // is kept because its file belongs to the account that the record names.
        QTest::newRow("the same") << QString() << 1 << int(journal::Problem::Duplicate);
        QTest::newRow("the grade changed")
            << QStringLiteral("grade") << 1 << int(journal::Problem::Copy);
        // Now each file belongs to the account that its record names, so ownership favours
        // neither, and the shared id with different contents is a conflict.
        QTest::newRow("the account changed to the copier's")
            << QStringLiteral("account") << 0 << int(journal::Problem::Conflict);
    }
    void aCopyByAnotherDoesNotStandForTheRecord()
    {
#ifdef Q_OS_WIN
        QSKIP("owners are read on Linux");
#else
        QFETCH(QString, change);
        QFETCH(int, entries);
        QFETCH(int, problem);
        if (::geteuid() != 0) {
            QSKIP("giving files to other accounts takes root");
        }
        if (loginOf(65534).isEmpty() || loginOf(1).isEmpty()) {
            QSKIP("no accounts 65534 and 1 here");
        }
        QTemporaryDir dir;
        journal::Record r = plainRecord();
        r.account = loginOf(65534);
        journal::Record copy = r;
        if (change == QLatin1String("grade")) {
            copy.grade = QStringLiteral("Неудовлетворительно");
        } else if (change == QLatin1String("account")) {
            copy.account = loginOf(1);
        }
        // The name, the owner and the record of each file, copy first. The copy goes to account 1,
        // the original to 65534, the account it names; the names make the copy sort first, which
        // is the order that would mislead a reader that went by names alone.
        for (const auto &[name, uid, record] : {std::tuple {"a-copy.json", uid_t(1), copy},
                                                std::tuple {"b-original.json", uid_t(65534), r}}) {
            writeFile(dir.filePath(QLatin1String(name)), journal::toJson(record));
            QCOMPARE(::chown(QFile::encodeName(dir.filePath(QLatin1String(name))).constData(), uid,
                             gid_t(-1)),
                     0);
        }
        const journal::Reading reading = journal::readFolder(dir.path());
        QCOMPARE(int(reading.entries.size()), entries);
        if (entries == 1) {
            // The grade is checked below as well, so that the changed copy cannot have been read
            // in under the original's name.
            QCOMPARE(reading.entries[0].file, QStringLiteral("b-original.json"));
            QVERIFY(reading.entries[0].doubts.isEmpty());
            QCOMPARE(reading.entries[0].record.grade, r.grade);
        }
        bool found = false;
        for (const journal::Problem &p : reading.problems) {
            found = found || (p.kind == problem && p.file == QLatin1String("a-copy.json"));
        }
        QVERIFY(found);
#endif
    }

    // Whatever the program writes, it reads back as written, as Qt does.
    void writtenRecordsReadBack()
    {
        QRandomGenerator random(static_cast<quint32>(fuzzSeed()));
        // One cache serves all 2000 reads, as in the reading of a folder of many records. Whatever
        // it keeps from one record must not show up in the next, and difference() would tell.
        journal::TextCache cache;
        for (int i = 0; i < 2000; ++i) {
            const journal::Record r = randomRecord(random);
            const QByteArray bytes = journal::toJson(r);
            const journal::Parsed parsed = journal::fromJson(bytes, &cache);
            QVERIFY2(parsed.record, qPrintable(parsed.problem + u'\n' + QString::fromUtf8(bytes)));
            QCOMPARE(difference(*parsed.record, r), QString());
            const journal::Parsed byQt = referenceFromJson(bytes);
            QVERIFY2(byQt.record, qPrintable(byQt.problem));
        }
    }

    // Records broken at random: never a crash (the sanitizer build runs
    // this), and never a record that Qt's parser would not read alike.
    void brokenRecordsAgreeWithQt()
    {
        const quint64 seed = fuzzSeed();
        const int iterations = fuzzIterations(20000);
        QRandomGenerator random(static_cast<quint32>(seed));
        std::vector<QByteArray> bases;
        for (int i = 0; i < 16; ++i) {
            // The whole records are made before the first change, so for a given seed they do not
            // depend on the number of iterations.
            bases.push_back(journal::toJson(randomRecord(random)));
        }
        journal::TextCache cache;
        int read = 0;
        for (int i = 0; i < iterations; ++i) {
            // A copy that shares its bytes with the base until the first change; mutate() then
            // works on its own bytes, and the base stays whole for later iterations.
            QByteArray bytes = bases[random.bounded(static_cast<quint32>(bases.size()))];
            const int changes = 1 + static_cast<int>(random.bounded(4u));
            for (int c = 0; c < changes; ++c) {
                mutate(bytes, random);
            }
            // Odd iterations read with the cache and even ones without it, so that both ways
            // through the reader are held to Qt's parser.
            const journal::Parsed parsed = journal::fromJson(bytes, i % 2 ? &cache : nullptr);
            const journal::Parsed byQt = referenceFromJson(bytes);
            // Said only when it fails: the bytes, to feed the reader again.
            const auto where = [&] {
                return QStringLiteral("seed %1, iteration %2: %3")
                    .arg(seed)
                    .arg(i)
                    .arg(QString::fromLatin1(bytes.toBase64()));
            };
            // The comparison goes one way. A record that was read must be read alike by Qt; one
            // that was refused may still be fine for Qt, as the reader is stricter, and then has
            // just to come with a reason.
            if (parsed.record) {
                ++read;
                QVERIFY2(byQt.record, qPrintable(where()));
                const QString differs = difference(*parsed.record, *byQt.record);
                QVERIFY2(differs.isEmpty(), qPrintable(differs + u' ' + where()));
                const QString refused = refusedText(*parsed.record);
                QVERIFY2(refused.isEmpty(), qPrintable(refused + u' ' + where()));
            } else {
                QVERIFY2(!parsed.problem.isEmpty(), qPrintable(where()));
            }
        }
        // Tells how much the run was worth: if hardly any record had stayed whole, the comparison
        // with Qt would hardly have been made.
        qInfo("%d broken records, %d of them still whole records", iterations, read);
    }

    // The same through the folder: every file an entry or a problem.
    void aFolderOfBrokenFiles()
    {
        QTemporaryDir dir;
        // One past the seed of the other random tests, so that this folder is not filled with the
        // records they begin with.
        QRandomGenerator random(static_cast<quint32>(fuzzSeed() + 1));
        const int files = 400;
        for (int i = 0; i < files; ++i) {
            QByteArray bytes = journal::toJson(randomRecord(random));
            // None, one or two changes, each as likely, so that about a third of the files stay
            // whole and entries and problems both come up.
            for (int c = random.bounded(3u); c > 0; --c) {
                mutate(bytes, random);
            }
            writeFile(dir.filePath(QStringLiteral("%1.json").arg(i, 4, 10, QLatin1Char('0'))),
                      bytes);
        }
        journal::ReadOptions options;
        // More than one thread, so that the results of several have to be put together without
        // losing a file or listing one twice.
        options.threads = 3;
        const journal::Reading reading = journal::readFolder(dir.path(), options);
        QCOMPARE(reading.files, files);
        // A file that were both an entry and a problem would push the sum above 400, one dropped
        // in silence would leave it below. How many there are of each depends on the seed and is
        // not checked.
        QCOMPARE(int(reading.entries.size() + reading.problems.size()), files);
    }
};

// A GUI application for the -platform that the Windows build's runner passes.
QTEST_MAIN(TestJournalReader)
#include "tst_journalreader.moc"
