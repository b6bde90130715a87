// The teachers' decisions beside the records: written and read back whole,
// and refused where a student could have written them.
#include "journal/decisions.h"
#include "journal/reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <atomic>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

journal::Decisions some()
{
    journal::Decisions d;
    const journal::Stamp stamp {
        QStringLiteral("ivanova"),
        QDateTime(QDate(2026, 12, 16), QTime(9, 12, 40), QTimeZone(3 * 3600))};
    d.assigned.insert(QStringLiteral("илья кролев|иб21"),
                      {QStringLiteral("Кролёв Илья, ИБ-21"),
                       {QStringLiteral("ИБ-21"), QStringLiteral("Королёв"), QStringLiteral("Илья"),
                        QStringLiteral("Сергеевич")},
                       stamp});
    d.accepted.insert(QStringLiteral("3f9c2a1e4b7d4e0f8a1b2c3d4e5f6a7b"),
                      {QStringLiteral("a.json"), stamp});
    d.cancelled.insert(journal::placeOf(9, 3), {journal::Cancel::Omit, stamp});
    d.cancelled.insert(journal::formOf(9, 4, 2), {journal::Cancel::Right, stamp});
    d.added.push_back(
        {{QStringLiteral("ИБ-21"), QStringLiteral("Новиков"), QStringLiteral("Пётр"), {}}, stamp});
    return d;
}

} // namespace

class TestDecisions : public QObject
{
    Q_OBJECT

private slots:
    void writtenAndReadBack()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(journal::writeDecisions(dir.path(), some(), &error), qPrintable(error));
        const journal::DecisionsReading back = journal::readDecisions(dir.path());
        QCOMPARE(back.problem, QString());
        const journal::Decisions &d = back.decisions;
        QCOMPARE(d.assigned.size(), 1);
        QCOMPARE(d.assigned.begin()->entry.surname, QStringLiteral("Королёв"));
        QCOMPARE(d.assigned.begin()->stamp.by, QStringLiteral("ivanova"));
        QCOMPARE(d.accepted.begin().key(), QStringLiteral("3f9c2a1e4b7d4e0f8a1b2c3d4e5f6a7b"));
        QCOMPARE(d.cancelled.value(journal::placeOf(9, 3)).how, journal::Cancel::Omit);
        // A rewritten question's form cancelled apart from its first.
        QCOMPARE(d.cancelled.size(), 2);
        QCOMPARE(d.cancelled.value(journal::formOf(9, 4, 2)).how, journal::Cancel::Right);
        QVERIFY(!d.cancelled.contains(journal::placeOf(9, 4)));
        QCOMPARE(d.added.size(), std::size_t(1));
        QCOMPARE(d.added.front().entry.name, QStringLiteral("Пётр"));
        // Never a record to the reader.
        const journal::Reading reading = journal::readFolder(dir.path());
        QCOMPARE(reading.files, 0);
#ifndef Q_OS_WIN
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(journal::DecisionsFileName)), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0640));
#endif
    }

    void noFileIsNoDecisions()
    {
        QTemporaryDir dir;
        const journal::DecisionsReading none = journal::readDecisions(dir.path());
        QCOMPARE(none.problem, QString());
        QVERIFY(none.decisions.isEmpty());
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not JSON") << QByteArray("{\"format\": 1, ") << QStringLiteral("испорчен");
        QTest::newRow("no format") << QByteArray("{}") << QStringLiteral("нет «format»");
        QTest::newRow("a newer format") << QByteArray("{\"format\": 2}") << QStringLiteral("новой");
        QTest::newRow("entries of the wrong kind")
            << QByteArray("{\"format\": 1, \"accepted\": [{\"id\": \"../x\"}, 5], \"cancelled\": "
                          "[{\"question\": \"9\", \"count\": \"right\"}]}")
            << QString();
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const journal::DecisionsReading reading = journal::decisionsFromJson(bytes);
        QVERIFY2(reading.problem.contains(problem), qPrintable(reading.problem));
        QCOMPARE(reading.problem.isEmpty(), problem.isEmpty());
        QVERIFY(reading.decisions.isEmpty());
    }

#ifndef Q_OS_WIN
    // A student may create files in the folder: one made by someone else,
    // open to everyone's writing, or a link is not taken.
    void whereAStudentCouldHaveWrittenIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another's file") << QStringLiteral("owner");
        QTest::newRow("open to all") << QStringLiteral("mode");
        QTest::newRow("a link") << QStringLiteral("link");
        QTest::newRow("read-only") << QStringLiteral("read-only");
        QTest::newRow("a folder with a file in it") << QStringLiteral("folder");
    }
    void whereAStudentCouldHaveWrittenIt()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QString error;
        QVERIFY(journal::writeDecisions(dir.path(), some(), &error));
        const QByteArray path = QFile::encodeName(dir.filePath(journal::DecisionsFileName));
        if (how == QLatin1String("owner")) {
            if (::geteuid() != 0) {
                QSKIP("giving a file to another user takes root");
            }
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        } else if (how == QLatin1String("mode")) {
            QCOMPARE(::chmod(path.constData(), 0666), 0);
        } else if (how == QLatin1String("read-only")) {
            QCOMPARE(::chmod(path.constData(), 0444), 0);
            if (::geteuid() == 0) {
                QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            }
        } else if (how == QLatin1String("folder")) {
            QCOMPARE(::unlink(path.constData()), 0);
            QCOMPARE(::mkdir(path.constData(), 0755), 0);
            QFile inside(QFile::decodeName(path + "/x"));
            QVERIFY(inside.open(QIODevice::WriteOnly));
        } else {
            const QByteArray real = path + ".real";
            QCOMPARE(::rename(path.constData(), real.constData()), 0);
            QCOMPARE(::symlink(real.constData(), path.constData()), 0);
        }
        const journal::DecisionsReading reading = journal::readDecisions(dir.path());
        if (how != QLatin1String("read-only") || ::geteuid() == 0) {
            QVERIFY(!reading.problem.isEmpty());
            QVERIFY(reading.decisions.isEmpty());
        }
        // The teacher's next decision replaces it, and nothing a link points to.
        QFile target(dir.filePath(journal::DecisionsFileName) + QStringLiteral(".real"));
        if (target.exists()) {
            QVERIFY(target.open(QIODevice::ReadWrite | QIODevice::Truncate));
            target.write("the link's target");
            target.close();
        }
        QVERIFY2(journal::writeDecisions(dir.path(), some(), &error), qPrintable(error));
        QCOMPARE(journal::readDecisions(dir.path()).problem, QString());
        if (target.exists()) {
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), QByteArray("the link's target"));
        }
    }

    // A link to a file of the teacher's, made again and again while the
    // teacher saves: the file is never written through it.
    void aLinkRemadeWhileSaving()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(journal::DecisionsFileName));
        const QByteArray notes = QFile::encodeName(dir.filePath(QStringLiteral("notes.txt")));
        QFile file(QFile::decodeName(notes));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the teacher's notes");
        file.close();
        std::atomic<bool> done {false};
        std::thread student([&] {
            const QByteArray aside = path + ".link";
            while (!done) {
                ::symlink(notes.constData(), aside.constData());
                ::rename(aside.constData(), path.constData());
            }
        });
        QString error;
        for (int i = 0; i < 300; ++i) {
            journal::writeDecisions(dir.path(), some(), &error);
        }
        done = true;
        student.join();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the teacher's notes"));
    }

    // A folder that only its owner and the teachers' group may write (the
    // delivery service's): another teacher's file is taken; in a drop box,
    // where anyone may make files, the same file is not.
    void anotherTeachersFile_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the group's folder, 2770") << 02770 << true;
        QTest::newRow("a drop box, 1733") << 01733 << false;
    }
    void anotherTeachersFile()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, taken);
        if (::geteuid() != 0) {
            QSKIP("giving a file to another user takes root");
        }
        QTemporaryDir dir;
        QString error;
        QVERIFY(journal::writeDecisions(dir.path(), some(), &error));
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray path = QFile::encodeName(dir.filePath(journal::DecisionsFileName));
        struct stat place
        {
        };
        QCOMPARE(::stat(folder.constData(), &place), 0);
        QCOMPARE(::chown(path.constData(), 65534, place.st_gid), 0);
        QCOMPARE(::chmod(folder.constData(), static_cast<mode_t>(folderMode)), 0);
        const journal::DecisionsReading reading = journal::readDecisions(dir.path());
        QCOMPARE(reading.problem.isEmpty(), taken);
        QCOMPARE(reading.decisions.isEmpty(), !taken);
    }
#endif
};

QTEST_GUILESS_MAIN(TestDecisions)
#include "tst_decisions.moc"
