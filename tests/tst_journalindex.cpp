// The index of a folder's reading: whatever is wrong with it, or with the
// folder since it was made, the rows are those a whole reading of the
// folder gives now.
#include "records.h"

#include "journal/index.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// A file's times set back by so many seconds: the reading takes a time
// near its start for one that may still change.
void age(const QString &path, int seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime then = QDateTime::currentDateTimeUtc().addSecs(-seconds);
    QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
    QVERIFY(file.setFileTime(then, QFileDevice::FileAccessTime));
}

void write(const QString &path, const QByteArray &bytes, int secondsAgo = 3600)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    age(path, secondsAgo);
}

// All a reading gives, in words: its rows (whole records, as compared) and
// its problems.
QStringList rowsOf(const journal::Reading &reading)
{
    QStringList rows;
    for (const journal::Entry &entry : reading.entries) {
        const journal::Record &r = entry.record;
        QString row = entry.file + u'|' + r.id + u'|' + r.student + u'|' + r.group + u'|'
            + QString::number(r.work) + u'|' + r.title + u'|' + QString::number(r.right) + u'|'
            + QString::number(r.wrong) + u'|' + r.grade + u'|' + r.started.toString(Qt::ISODate)
            + u'|' + entry.doubts.join(u';');
        for (const journal::Question &q : r.questions) {
            row += u'|' + QString::number(q.number) + u':' + q.answer + u':'
                + QString::number(q.right) + u':' + QString::number(q.seconds);
        }
        rows << row;
    }
    for (const journal::Problem &p : reading.problems) {
        rows << QStringLiteral("problem|%1|%2|%3").arg(p.file).arg(int(p.kind)).arg(p.reason);
    }
    return rows;
}

journal::Record test(const QString &student, int work, std::vector<int> marks)
{
    return records::make(student, work, records::at(12, 15, 10), marks);
}

// A folder of a few tests and a file that is no record.
void fill(const QString &folder)
{
    write(folder + QStringLiteral("/a.json"),
          journal::toJson(test(QStringLiteral("Иванов Иван"), 1, {1, 1, 1, 1, 1, 0})));
    write(folder + QStringLiteral("/b.json"),
          journal::toJson(test(QStringLiteral("Петрова Анна"), 4, {1, 0, 1, 0, 1, 0})));
    write(folder + QStringLiteral("/c.json"),
          journal::toJson(test(QStringLiteral("Сидоров Петр"), 7, {0, 0, 0, 0, 0, 0})));
    write(folder + QStringLiteral("/notes.json"), "не запись");
}

journal::Reading whole(const QString &folder)
{
    return journal::readFolder(folder);
}

// So many bytes of a value written over the index's at a place.
void put(QByteArray &bytes, qsizetype at, const void *value, int size)
{
    bytes.replace(static_cast<int>(at), size, static_cast<const char *>(value), size);
}

// The index's bytes with its size and checksum made right again, as the
// fuzzer keeps them: what is refused then is refused for what it says.
QByteArray resealed(QByteArray bytes)
{
    if (bytes.size() < 48 + journal::IndexTrailer) {
        return bytes;
    }
    const quint64 total = quint64(bytes.size());
    put(bytes, 40, &total, 8);
    const quint64 hash = journal::indexHash(bytes.constData(), bytes.size() - 8);
    put(bytes, bytes.size() - 8, &hash, 8);
    return bytes;
}

} // namespace

class TestJournalIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // An index as written is taken back whole, and a reading from it opens
    // none of the files that are as they were.
    void readsBackWhatItWrote()
    {
        QTemporaryDir dir;
        fill(dir.path());
        const journal::Reading first = whole(dir.path());
        QVERIFY(first.state);
        QCOMPARE(first.reread, 4);
        QString why;
        const auto decoded
            = journal::decodeIndex(journal::encodeIndex(*first.state), dir.path(), &why);
        QVERIFY2(decoded, qPrintable(why));
        journal::ReadOptions options;
        options.previous = decoded;
        const journal::Reading again = journal::readFolder(dir.path(), options);
        QCOMPARE(again.reread, 0);
        QCOMPARE(rowsOf(again), rowsOf(first));
    }

    // An index that is not whole, or not of this program, bank and folder:
    // not taken.
    void refusesWhatIsNotItsOwn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << 0;
        QTest::newRow("garbage") << 1;
        QTest::newRow("another magic") << 2;
        QTest::newRow("a newer format") << 3;
        QTest::newRow("another bank") << 4;
        QTest::newRow("a byte changed in the records") << 5;
        QTest::newRow("the checksum changed") << 6;
        QTest::newRow("a byte more") << 7;
        QTest::newRow("another folder") << 8;
        QTest::newRow("a record's text out of range, checksum made right") << 9;
        QTest::newRow("a file's record out of range, checksum made right") << 10;
    }
    void refusesWhatIsNotItsOwn()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        fill(dir.path());
        const journal::Reading first = whole(dir.path());
        QByteArray bytes = journal::encodeIndex(*first.state);
        QString folder = dir.path();
        switch (kind) {
        case 0:
            bytes.clear();
            break;
        case 1: {
            QRandomGenerator random(29);
            for (char &c : bytes) {
                c = static_cast<char>(random.bounded(256));
            }
            break;
        }
        case 2:
            bytes[0] = 'X';
            break;
        case 3: {
            const quint32 newer = journal::IndexFormat + 1;
            put(bytes, 8, &newer, 4);
            bytes = resealed(bytes);
            break;
        }
        case 4: {
            const quint64 bank = journal::bankIdentity() ^ 1;
            put(bytes, 32, &bank, 8);
            bytes = resealed(bytes);
            break;
        }
        case 5:
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
            break;
        case 6:
            bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
            break;
        case 7:
            bytes += 'x';
            break;
        case 8:
            folder += QStringLiteral("/../other");
            break;
        case 9: {
            // The block's names, one after another; its questions and then
            // its records follow. The first record's student (the fifth of
            // its texts, after two times of 16 bytes) made one it has not.
            const auto names = static_cast<int>(bytes.indexOf("a.jsonb.jsonc.json"));
            QVERIFY(names > 0);
            quint32 questions = 0;
            std::memcpy(&questions, bytes.constData() + names + 18, 4);
            const int record = names + 18 + 4 + int(questions) * 16 + 4;
            const quint32 huge = 0x7FFFFFF0u;
            put(bytes, record + 32 + 4 * 4, &huge, 4);
            bytes = resealed(bytes);
            break;
        }
        case 10: {
            // The files, 48 bytes each, before the end mark and the
            // checksum: the first one's record in a block there is not.
            const auto files = static_cast<int>(bytes.size()) - 16 - 4 * 48;
            const quint32 none = 7;
            put(bytes, files + 32, &none, 4);
            bytes = resealed(bytes);
            break;
        }
        }
        QString why;
        QVERIFY(!journal::decodeIndex(bytes, folder, &why));
        QVERIFY(!why.isEmpty());
    }

    // Cut short at every byte: never taken.
    void refusesAnIndexCutShort()
    {
        QTemporaryDir dir;
        fill(dir.path());
        const journal::Reading first = whole(dir.path());
        const QByteArray bytes = journal::encodeIndex(*first.state);
        for (int size = 0; size < bytes.size(); ++size) {
            QString why;
            QVERIFY2(!journal::decodeIndex(bytes.left(size), dir.path(), &why),
                     qPrintable(QString::number(size)));
            QVERIFY(!why.isEmpty());
        }
    }

    // What changed on the disk since the index was made: a reading from
    // the index gives what a whole reading gives now.
    void givesWhatIsOnTheDiskNow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << QStringLiteral("nothing");
        QTest::newRow("a record added") << QStringLiteral("added");
        QTest::newRow("a record removed") << QStringLiteral("removed");
        QTest::newRow("records replaced by others of the same sizes") << QStringLiteral("replaced");
        QTest::newRow("a record changed in place, the same size") << QStringLiteral("inplace");
        QTest::newRow("changed with its time set back") << QStringLiteral("clockback");
        QTest::newRow("a record become a problem") << QStringLiteral("broken");
        QTest::newRow("a problem become a record") << QStringLiteral("mended");
        QTest::newRow("a record just written") << QStringLiteral("fresh");
    }
    void givesWhatIsOnTheDiskNow()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString folder = dir.path();
        fill(folder);
        const journal::Reading first = whole(folder);
        QVERIFY(first.state);
        const auto path = [&](const char *name) { return folder + u'/' + QLatin1String(name); };
        // Another record of the same size: another student of a name as
        // long, and other times of the same digits.
        const auto sameSize = [&](const char *name, int seconds) {
            QFile file(path(name));
            file.open(QIODevice::ReadOnly);
            journal::Record r
                = journal::fromJson(file.readAll()).record.value_or(journal::Record());
            r.student.back() = r.student.back() == u'Ж' ? u'Щ' : u'Ж';
            for (journal::Question &q : r.questions) {
                q.seconds = seconds;
            }
            return r;
        };
        if (change == QLatin1String("added")) {
            write(path("d.json"),
                  journal::toJson(test(QStringLiteral("Новиков Олег"), 2, {1, 1, 0, 0, 1, 1})));
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path("b.json")));
        } else if (change == QLatin1String("replaced")) {
            for (const char *name : {"a.json", "b.json"}) {
                const journal::Record r = sameSize(name, 20);
                const QByteArray bytes = journal::toJson(r);
                QCOMPARE(bytes.size(), int(QFileInfo(path(name)).size()));
                QVERIFY(QFile::remove(path(name)));
                write(path(name), bytes, 1800);
            }
        } else if (change == QLatin1String("inplace") || change == QLatin1String("clockback")) {
            const journal::Record r = sameSize("c.json", 30);
            const QByteArray bytes = journal::toJson(r);
            QCOMPARE(bytes.size(), int(QFileInfo(path("c.json")).size()));
            // In place: the same inode; set back: older than the index.
            QFile file(path("c.json"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
            file.close();
            age(path("c.json"), change == QLatin1String("clockback") ? 7200 : 1800);
        } else if (change == QLatin1String("broken")) {
            write(path("a.json"), "{\"format\": 1}", 1800);
        } else if (change == QLatin1String("mended")) {
            write(path("notes.json"),
                  journal::toJson(test(QStringLiteral("Орлова Мария"), 9, {1, 1, 1, 1, 0, 0})),
                  1800);
        } else if (change == QLatin1String("fresh")) {
            write(path("e.json"),
                  journal::toJson(test(QStringLiteral("Зайцев Кирилл"), 10, {1, 0, 0, 0, 0, 0})),
                  0);
        }
        QString why;
        journal::ReadOptions options;
        options.previous = journal::decodeIndex(journal::encodeIndex(*first.state), folder, &why);
        QVERIFY2(options.previous, qPrintable(why));
        const journal::Reading indexed = journal::readFolder(folder, options);
        QCOMPARE(rowsOf(indexed), rowsOf(whole(folder)));
        if (change == QLatin1String("nothing")) {
            QCOMPARE(indexed.reread, 0);
        }
        // And a look that trusts the listing for what it names as before
        // gives the same where files come or go (a file replaced may get
        // the inode it had: the full look after a few of these finds it).
        if (change == QLatin1String("nothing") || change == QLatin1String("added")
            || change == QLatin1String("removed") || change == QLatin1String("fresh")) {
            options.trustListing = true;
            QCOMPARE(rowsOf(journal::readFolder(folder, options)), rowsOf(whole(folder)));
        }
    }

    // Through the user's cache: the index written, taken next time, and
    // one that is damaged there rebuilt; --no-index leaves it alone.
    void keptInTheCache()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        fill(folder);
        const QString index = journal::indexPath(folder);
        QFile::remove(index);
        QString note;
        journal::Reading reading = journal::readIndexed(folder, {}, false, &note);
        QVERIFY(!QFile::exists(index));
        reading = journal::readIndexed(folder, {}, true, &note);
        QVERIFY(QFile::exists(index));
        QVERIFY(note.isEmpty());
        const QStringList rows = rowsOf(reading);
#ifndef Q_OS_WIN
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(index).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(journal::indexFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
#endif
        reading = journal::readIndexed(folder, {}, true, &note);
        QCOMPARE(reading.reread, 0);
        QCOMPARE(rowsOf(reading), rows);

        {
            QFile file(index);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(file.size() / 2));
        }
        reading = journal::readIndexed(folder, {}, true, &note);
        QVERIFY(!note.isEmpty());
        QCOMPARE(reading.reread, 4);
        QCOMPARE(rowsOf(reading), rows);
        note.clear();
        reading = journal::readIndexed(folder, {}, true, &note);
        QVERIFY2(note.isEmpty(), qPrintable(note));
        QCOMPARE(reading.reread, 0);
    }

    // A folder taken away while it is read (another in its place, or none):
    // nothing of what was read is shown as its, and no index is made of it.
    void aFolderGoneMidRead_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("gone") << false;
        QTest::newRow("another in its place") << true;
    }
    void aFolderGoneMidRead()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 300; ++i) {
            write(
                folder + QStringLiteral("/%1.json").arg(i, 3, 10, QLatin1Char('0')),
                journal::toJson(test(QStringLiteral("Студент %1").arg(i), 1, {1, 0, 1, 0, 1, 0})));
        }
        std::atomic<int> done {0};
        std::atomic<bool> moved {false};
        std::atomic<int> doneWhenMoved {0};
        journal::ReadOptions options;
        options.threads = 1;
        options.done = &done;
        // Moved away once a few files are read, while the rest still are.
        std::thread mover([&] {
            QElapsedTimer waited;
            waited.start();
            while (done < 5 && waited.elapsed() < 20000) {
                std::this_thread::yield();
            }
            moved = QDir().rename(folder, dir.filePath(QStringLiteral("elsewhere")));
            doneWhenMoved = done.load();
            if (replaced) {
                QDir().mkpath(folder);
            }
        });
        const journal::Reading reading = journal::readFolder(folder, options);
        mover.join();
        QVERIFY(moved);
        if (doneWhenMoved >= 300) {
            QSKIP("the reading was over before the folder was moved");
        }
        QVERIFY(!reading.error.isEmpty());
        QCOMPARE(reading.entries.size(), std::size_t(0));
        QVERIFY(!reading.state);
    }

    // A folder gone since its index was made: nothing of it is shown.
    void aFolderGone()
    {
        QString folder;
        std::shared_ptr<const journal::FolderState> state;
        {
            QTemporaryDir dir;
            folder = dir.path();
            fill(folder);
            state = whole(folder).state;
        }
        journal::ReadOptions options;
        options.previous = state;
        const journal::Reading reading = journal::readFolder(folder, options);
        QVERIFY(!reading.error.isEmpty());
        QCOMPARE(reading.entries.size(), std::size_t(0));
        QVERIFY(!reading.state);
    }
};

QTEST_GUILESS_MAIN(TestJournalIndex)
#include "tst_journalindex.moc"
