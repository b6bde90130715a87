// Reading a journal folder back as a term on a share leaves it, and the
// record reader itself, held to Qt's own JSON parser: on records written
// at random, and on records broken at random (run long with
// TAMVIRON_FUZZ_ITERATIONS, another seed with TAMVIRON_FUZZ_SEED, and
// QTEST_FUNCTION_TIMEOUT past Qt Test's five minutes).
#include "journalreference.h"

#include "journal/reader.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Size = decltype(QByteArray().size()); // int in Qt 5

QString randomText(QRandomGenerator &random, int longest)
{
    // What students type and what they should not: letters of several
    // scripts, blanks, quotes, separators, control characters, emoji.
    static const QString pieces[] = {
        QStringLiteral("Иванов"),      QStringLiteral("Ё"),      QStringLiteral("a"),
        QStringLiteral(" "),           QStringLiteral(", "),     QStringLiteral("\""),
        QStringLiteral("\\"),          QStringLiteral("/"),      QStringLiteral("\t"),
        QStringLiteral("\n"),          QStringLiteral("\x01"),   QStringLiteral("\x7f"),
        QStringLiteral("张伟"),        QStringLiteral("ע"),      QStringLiteral("🧪"),
        QStringLiteral("👩‍🔬"), QStringLiteral("ИБ-21"),  QStringLiteral("'"),
        QStringLiteral("=1+1"),        QStringLiteral("\u00a0"),
    };
    QString text;
    const int count = static_cast<int>(random.bounded(longest + 1));
    for (int i = 0; i < count; ++i) {
        text += pieces[random.bounded(static_cast<quint32>(std::size(pieces)))];
    }
    return text;
}

QDateTime randomTime(QRandomGenerator &random)
{
    const int offset = (static_cast<int>(random.bounded(29u)) - 12) * 1800; // -06:00 .. +08:00
    const QDateTime utc = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)
                              .addSecs(static_cast<qint64>(random.bounded(300000000u)));
    return utc.toOffsetFromUtc(offset);
}

journal::Record randomRecord(QRandomGenerator &random)
{
    journal::Record r;
    for (int i = 0; i < 4; ++i) {
        r.id += QStringLiteral("%1").arg(random.generate(), 8, 16, QLatin1Char('0'));
    }
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-14");
    r.computer = randomText(random, 3);
    r.account = randomText(random, 2);
    r.student = randomText(random, random.bounded(10u) == 0 ? 300 : 6);
    r.work = static_cast<int>(random.bounded(31u));
    r.title = randomText(random, 4);
    r.started = randomTime(random);
    r.ended = r.started.addSecs(static_cast<qint64>(random.bounded(400u)) - 60);
    r.endedBy = static_cast<journal::Ending>(random.bounded(3u));
    const int asked
        = r.endedBy == journal::Ending::Grade ? 6 : static_cast<int>(random.bounded(7u));
    for (int i = 0; i < asked; ++i) {
        journal::Question q;
        q.work = r.work;
        q.number = 1 + static_cast<int>(random.bounded(22u));
        q.timedOut = random.bounded(10u) == 0;
        q.answer = q.timedOut ? QString() : randomText(random, 5);
        q.right = !q.timedOut && random.bounded(2u) == 1;
        q.seconds = static_cast<double>(random.bounded(451u)) / 10;
        r.right += q.right ? 1 : 0;
        r.questions.append(q);
    }
    r.wrong = asked - r.right;
    r.grade = r.endedBy == journal::Ending::Grade ? randomText(random, 2) : QString();
    return r;
}

// Field by field; times by their instant and their offset.
QString difference(const journal::Record &a, const journal::Record &b)
{
    const auto time = [](const QDateTime &t) {
        return QStringLiteral("%1%2").arg(t.toMSecsSinceEpoch()).arg(t.offsetFromUtc());
    };
    const QStringList left {a.id,
                            a.version,
                            a.bankDate,
                            a.computer,
                            a.account,
                            a.student,
                            a.title,
                            time(a.started),
                            time(a.ended),
                            a.grade,
                            journal::endingName(a.endedBy)};
    const QStringList right {b.id,
                             b.version,
                             b.bankDate,
                             b.computer,
                             b.account,
                             b.student,
                             b.title,
                             time(b.started),
                             time(b.ended),
                             b.grade,
                             journal::endingName(b.endedBy)};
    for (Size i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) {
            return QStringLiteral("field %1: %2 against %3").arg(i).arg(left[i], right[i]);
        }
    }
    if (a.work != b.work || a.right != b.right || a.wrong != b.wrong
        || a.questions.size() != b.questions.size()) {
        return QStringLiteral("the counts");
    }
    for (Size i = 0; i < a.questions.size(); ++i) {
        const journal::Question &p = a.questions[i];
        const journal::Question &q = b.questions[i];
        if (p.work != q.work || p.number != q.number || p.timedOut != q.timedOut
            || p.answer != q.answer || p.right != q.right || p.seconds != q.seconds) {
            return QStringLiteral("question %1").arg(i + 1);
        }
    }
    return {};
}

// One random change of the kinds a damaged file or a hostile hand makes.
void mutate(QByteArray &bytes, QRandomGenerator &random)
{
    static const char special[]
        = "{}[],:\"\\0123456789-.eE+ \n\t\x00\x1f\x7f\xc3\xa9\xff\xed\xa0uftn";
    const auto at = [&]() {
        return static_cast<Size>(random.bounded(static_cast<quint32>(bytes.size() + 1)));
    };
    const auto length = [&]() { return static_cast<Size>(1 + random.bounded(8u)); };
    switch (random.bounded(8u)) {
    case 0:
        if (!bytes.isEmpty()) {
            const Size i = at() % bytes.size();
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
        bytes.remove(at(), length());
        break;
    case 3:
        bytes.insert(at(), special[random.bounded(static_cast<quint32>(sizeof special - 1))]);
        break;
    case 4: {
        const Size from = at();
        bytes.insert(at(), bytes.mid(from, length() * 4));
        break;
    }
    case 5:
        bytes.truncate(at());
        break;
    case 6: {
        // A value changed for another of another kind.
        static const char *values[] = {"null",  "true", "[]",          "{}",   "\"\"",    "-0",
                                       "1e308", "7",    "\"\\ud800\"", "[[[[", "\"9.3\"", "1.5"};
        const Size colon = bytes.indexOf(':', at());
        if (colon >= 0) {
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

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

quint64 fuzzSeed()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("TAMVIRON_FUZZ_SEED").toULongLong(&ok);
    return ok ? seed : 20261215;
}

int fuzzIterations(int byDefault)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TAMVIRON_FUZZ_ITERATIONS", &ok);
    return ok && n > 0 ? n : byDefault;
}

} // namespace

class TestJournalReader : public QObject
{
    Q_OBJECT

private slots:
    // What a term on a share leaves beside the records: every file either
    // a test or a problem with its reason; copies of a record count once.
    void aFolderOfEverything()
    {
        QTemporaryDir dir;
        QRandomGenerator random(7);
        const auto path = [&](const QString &name) { return dir.filePath(name); };
        journal::Record a = randomRecord(random);
        const QByteArray aJson = journal::toJson(a);
        writeFile(path(QStringLiteral("2026-12-15T10-42-07+0300_lab3-pc07_aaa.json")), aJson);
        writeFile(path(QStringLiteral("копия записи.json")), aJson);
        writeFile(path(QStringLiteral("2026-12-15T10-50-00+0300_lab3-pc08_bbb.json.part")),
                  aJson.left(40));
        writeFile(path(QStringLiteral("empty.json")), {});
        writeFile(path(QStringLiteral("notes.json")), "Журнал группы ИБ-21\n");
        writeFile(path(QStringLiteral("array.json")), "[1, 2]");
        writeFile(path(QStringLiteral("newer.json")),
                  "{\"format\": " + QByteArray::number(journal::Format + 1) + ", \"id\": \"x\"}");
        journal::Record old = randomRecord(random);
        old.work = 99; // a work the bank no longer has
        for (journal::Question &q : old.questions) {
            q.work = 99;
        }
        writeFile(path(QStringLiteral("old-bank.json")), journal::toJson(old));
        const journal::Record hidden = randomRecord(random);
        writeFile(path(QStringLiteral(".hidden.json")), journal::toJson(hidden));
        const journal::Record upper = randomRecord(random);
        writeFile(path(QStringLiteral("UPPER.JSON")), journal::toJson(upper));
        writeFile(path(QStringLiteral("teacher's notes.txt")), "not a record");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a folder.json")));
        {
            // Hundreds of megabytes, never read: a sparse file.
            QFile huge(path(QStringLiteral("huge.json")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(300LL * 1024 * 1024));
        }
        int records = 4;
        int unreadable = 0;
        int malformed = 5;
#ifndef Q_OS_WIN
        // A name in no encoding at all, with a newline and quotes in it.
        const journal::Record odd = randomRecord(random);
        {
            const QByteArray name = QFile::encodeName(dir.path()) + "/\xff\xfe \"Иванов\"\n.json";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            const QByteArray bytes = journal::toJson(odd);
            QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())),
                     ssize_t(bytes.size()));
            ::close(fd);
        }
        ++records;
        QVERIFY(
            QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("dangling.json"))));
        ++unreadable;
        // A pipe must not hold the reader, reached through a link.
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0644), 0);
        QVERIFY(QFile::link(path(QStringLiteral("pipe")), path(QStringLiteral("pipe.json"))));
        ++malformed;
#endif

        const journal::Reading reading = journal::readFolder(dir.path());
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(int(reading.entries.size()), records);
        QCOMPARE(reading.count(journal::Problem::Duplicate), 1);
        QCOMPARE(reading.count(journal::Problem::Unfinished), 1);
        QCOMPARE(reading.count(journal::Problem::Malformed), malformed);
        QCOMPARE(reading.count(journal::Problem::Unreadable), unreadable);
        QCOMPARE(reading.files, records + malformed + unreadable + 2);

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
        const auto entryOf = [&](const QString &id) -> const journal::Record * {
            for (const journal::Entry &entry : reading.entries) {
                if (entry.record.id == id) {
                    return &entry.record;
                }
            }
            return nullptr;
        };
        QVERIFY(entryOf(a.id));
        QCOMPARE(difference(*entryOf(a.id), a), QString());
        QVERIFY(entryOf(old.id));
        QCOMPARE(entryOf(old.id)->work, 99);
        QVERIFY(entryOf(hidden.id));
        QVERIFY(entryOf(upper.id));
#ifndef Q_OS_WIN
        QVERIFY(entryOf(odd.id));
        QVERIFY(problemOf(QStringLiteral("dangling.json")) != QStringLiteral("(not listed)"));
        QVERIFY(problemOf(QStringLiteral("pipe.json")).contains(QStringLiteral("не обычный файл")));
        // QTemporaryDir cannot name it to remove it.
        ::unlink((QFile::encodeName(dir.path()) + "/\xff\xfe \"Иванов\"\n.json").constData());
#endif
    }

    void aFolderThatIsNotThere()
    {
        QTemporaryDir dir;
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
        QTest::newRow("the last of two keys")
            << QByteArray("\"grade\": 1, \"grade\": \"Хорошо\"") << true;
        QTest::newRow("a lone surrogate escaped") << QByteArray("\"grade\": \"\\ud800\"") << true;
        QTest::newRow("an unknown key, deep")
            << QByteArray("\"x\": [[[{\"y\": [1e5, -0.5, null]}]]], \"grade\": \"\"") << true;
        QTest::newRow("a tab as it is") << QByteArray("\"grade\": \"a\tb\"") << false;
        QTest::newRow("an unknown escape") << QByteArray("\"grade\": \"\\x\"") << false;
        QTest::newRow("a short \\u") << QByteArray("\"grade\": \"\\u12\"") << false;
        QTest::newRow("bytes of no UTF-8") << QByteArray("\"grade\": \"\xc0\xaf\"") << false;
        QTest::newRow("a surrogate in UTF-8") << QByteArray("\"grade\": \"\xed\xa0\x80\"") << false;
        QTest::newRow("1.") << QByteArray("\"grade\": \"\", \"x\": 1.") << false;
        QTest::newRow(".5") << QByteArray("\"grade\": \"\", \"x\": .5") << false;
        QTest::newRow("a leading zero") << QByteArray("\"grade\": \"\", \"x\": 01") << false;
        QTest::newRow("too large a number") << QByteArray("\"grade\": \"\", \"x\": 1e400") << false;
        QTest::newRow("a comma too many") << QByteArray("\"grade\": \"\",") << false;
        QTest::newRow("1023 deep") << (QByteArray("\"grade\": \"\", \"x\": ")
                                       + QByteArray(1023, '[') + QByteArray(1023, ']'))
                                   << true;
        QTest::newRow("1024 deep") << (QByteArray("\"grade\": \"\", \"x\": ")
                                       + QByteArray(1024, '[') + QByteArray(1024, ']'))
                                   << false;
        QTest::newRow("100000 deep")
            << (QByteArray("\"grade\": \"\", \"x\": ") + QByteArray(100000, '[')) << false;
    }
    void strictJson()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, read);
        QRandomGenerator random(3);
        journal::Record r = randomRecord(random);
        r.grade = QStringLiteral("Хорошо");
        QByteArray bytes = journal::toJson(r);
        QVERIFY(bytes.contains("\"grade\": \"Хорошо\""));
        bytes.replace("\"grade\": \"Хорошо\"", change);
        const journal::Parsed parsed = journal::fromJson(bytes);
        QVERIFY2(parsed.record.has_value() == read, qPrintable(parsed.problem));
        const journal::Parsed byQt = referenceFromJson(bytes);
        if (read) {
            QVERIFY2(byQt.record, qPrintable(byQt.problem));
            QCOMPARE(difference(*parsed.record, *byQt.record), QString());
        }
        // A byte order mark before it changes nothing.
        QCOMPARE(journal::fromJson("\xEF\xBB\xBF" + bytes).record.has_value(), read);
    }

    // Whatever the program writes, it reads back as written, as Qt does.
    void writtenRecordsReadBack()
    {
        QRandomGenerator random(static_cast<quint32>(fuzzSeed()));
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
            bases.push_back(journal::toJson(randomRecord(random)));
        }
        journal::TextCache cache;
        int read = 0;
        for (int i = 0; i < iterations; ++i) {
            QByteArray bytes = bases[random.bounded(static_cast<quint32>(bases.size()))];
            const int changes = 1 + static_cast<int>(random.bounded(4u));
            for (int c = 0; c < changes; ++c) {
                mutate(bytes, random);
            }
            const journal::Parsed parsed = journal::fromJson(bytes, i % 2 ? &cache : nullptr);
            const journal::Parsed byQt = referenceFromJson(bytes);
            // Said only when it fails: the bytes, to feed the reader again.
            const auto where = [&] {
                return QStringLiteral("seed %1, iteration %2: %3")
                    .arg(seed)
                    .arg(i)
                    .arg(QString::fromLatin1(bytes.toBase64()));
            };
            if (parsed.record) {
                ++read;
                QVERIFY2(byQt.record, qPrintable(where()));
                const QString differs = difference(*parsed.record, *byQt.record);
                QVERIFY2(differs.isEmpty(), qPrintable(differs + u' ' + where()));
            } else {
                QVERIFY2(!parsed.problem.isEmpty(), qPrintable(where()));
            }
        }
        qInfo("%d broken records, %d of them still whole records", iterations, read);
    }

    // The same through the folder: every file an entry or a problem.
    void aFolderOfBrokenFiles()
    {
        QTemporaryDir dir;
        QRandomGenerator random(static_cast<quint32>(fuzzSeed() + 1));
        const int files = 400;
        for (int i = 0; i < files; ++i) {
            QByteArray bytes = journal::toJson(randomRecord(random));
            for (int c = random.bounded(3u); c > 0; --c) {
                mutate(bytes, random);
            }
            writeFile(dir.filePath(QStringLiteral("%1.json").arg(i, 4, 10, QLatin1Char('0'))),
                      bytes);
        }
        journal::ReadOptions options;
        options.threads = 3;
        const journal::Reading reading = journal::readFolder(dir.path(), options);
        QCOMPARE(reading.files, files);
        QCOMPARE(int(reading.entries.size() + reading.problems.size()), files);
    }
};

// A GUI application for the -platform that the Windows build's runner passes.
QTEST_MAIN(TestJournalReader)
#include "tst_journalreader.moc"
