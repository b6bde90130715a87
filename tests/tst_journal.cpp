// The journal of tests: the record file and its reading back, the
// configuration, the spool and its delivery into the folder, and whole runs
// of the test window recorded through the real windows.
#include "support.h"

#include "LRN1/selection.h"
#include "Labi/studentform.h"
#include "bank/current.h"
#include "journal/config.h"
#include "journal/handin.h"
#include "journal/reader.h"
#include "journal/record.h"
#include "journal/regrade.h"
#include "journal/rosterwatch.h"
#include "journal/spool.h"
#include "journal/writer.h"
#include "start/journalrecorder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using support::rightButton;
using support::wrongButton;

namespace {

// Builds one complete, consistent record with literal times and texts, so that cases can spell out
// the expected file name and JSON fields. Only the id comes from newId() and differs between
// calls; the cases that need two different records with the same end time rely on that.
journal::Record sampleRecord(const QString &student = QStringLiteral("Иванов Иван, ИБ-21"))
{
    journal::Record r;
    r.id = journal::newId();
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-01");
    r.computer = QStringLiteral("lab3-pc07");
    r.account = QStringLiteral("student");
    r.student = student;
    r.work = 9;
    r.title = QStringLiteral("Определение концентрации пыли в воздухе рабочей зоны.");
    // The zone is a fixed offset, 3 * 3600 = 10800 seconds, rather than the machine's own. The
    // cases below expect "+03:00" in the JSON and "+0300" in the file name wherever the test runs.
    r.started = QDateTime(QDate(2026, 12, 15), QTime(10, 38, 2), QTimeZone(3 * 3600));
    r.ended = QDateTime(QDate(2026, 12, 15), QTime(10, 42, 7), QTimeZone(3 * 3600));
    r.endedBy = journal::Ending::Grade;
    r.right = 5;
    r.wrong = 1;
    r.grade = QStringLiteral("Хорошо");
    // The questions must add up to the counts above: question 4 times out and so is not right, the
    // other five are right, which gives right = 5 and wrong = 1. Question 4 sits at index 3, has
    // an empty answer and took 45 seconds; question 2, for example, took 3.5 * 2 = 7.
    for (int i = 1; i <= 6; ++i) {
        journal::Question q;
        q.work = 9;
        q.number = i;
        q.timedOut = i == 4;
        q.answer = q.timedOut ? QString() : QStringLiteral("ответ %1").arg(i);
        q.right = i != 4;
        q.seconds = q.timedOut ? 45 : 3.5 * i;
        r.questions.append(q);
    }
    return r;
}

// Compares field by field, so a field added to Record is checked only once it has a line here. A
// failing QCOMPARE returns from this helper and marks the case as failed, but the caller runs on.
void compareRecords(const journal::Record &a, const journal::Record &b)
{
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.student, b.student);
    QCOMPARE(a.computer, b.computer);
    QCOMPARE(a.work, b.work);
    QCOMPARE(a.title, b.title);
    // Times are compared as text because two QDateTime values are equal when they name the same
    // instant, whatever their offsets. The text also shows whether the +03:00 survived.
    QCOMPARE(journal::isoTime(a.started), journal::isoTime(b.started));
    QCOMPARE(journal::isoTime(a.ended), journal::isoTime(b.ended));
    QCOMPARE(a.endedBy, b.endedBy);
    QCOMPARE(a.right, b.right);
    QCOMPARE(a.wrong, b.wrong);
    QCOMPARE(a.grade, b.grade);
    // Has to come before the loop: when the sizes differ, QCOMPARE returns here and b.questions is
    // not indexed past its end.
    QCOMPARE(a.questions.size(), b.questions.size());
    using Index = decltype(a.questions.size()); // int in Qt 5
    for (Index i = 0; i < a.questions.size(); ++i) {
        QCOMPARE(a.questions[i].number, b.questions[i].number);
        QCOMPARE(a.questions[i].timedOut, b.questions[i].timedOut);
        QCOMPARE(a.questions[i].answer, b.questions[i].answer);
        QCOMPARE(a.questions[i].right, b.questions[i].right);
        QCOMPARE(a.questions[i].seconds, b.questions[i].seconds);
    }
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. Callers therefore
// compare the result with content that is not empty, or hand it to fromJson, which refuses empty
// input.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. The bytes are flushed and the file closed when the QFile goes
// out of scope, so the code under test sees the whole content once this returns. A failed open
// fails the case but returns only from here.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Gives bare names, not paths, sorted by name. Since a record's name starts with its end time,
// that is also the order in time. The filter passes over deliver.lock and .part files, and a
// folder that does not exist gives an empty list.
QStringList jsonFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

#ifdef Q_OS_LINUX
// A stand-in for the delivery service on a socket of its own: takes each
// connection's bytes to their end, then answers as told (nothing at all
// when the answer is empty, or after holding the connection).
class FakeService
{
public:
    // Binds and listens before it returns, so a client may connect at once: the connection waits
    // in the backlog until serve() accepts it. bind() fails when the path already exists, which is
    // why callers remove an old socket file first. On failure there is no thread and listening()
    // is false.
    explicit FakeService(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The copy brings no terminating zero of its own; the zeroed address supplies it. The path
        // must therefore be shorter than sun_path, which holds 108 bytes on Linux, so keep the
        // socket names used in the temporary folder short.
        std::memcpy(address.sun_path, m_path.constData(), static_cast<size_t>(m_path.size()));
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(m_fd, 8) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        // Started in the body and not in the initialiser list: m_thread is declared before
        // m_stopping, m_mutex and m_answer, and serve() uses them as soon as it runs.
        m_thread = std::thread([this] { serve(); });
    }
    // Joins before closing, so that serve() does not poll a closed descriptor. The wait is about
    // 20 ms when idle, longer while an answer is held back. The socket's file stays on the disk;
    // handInWithoutAService() needs exactly that.
    ~FakeService()
    {
        m_stopping = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool listening() const { return m_fd >= 0; }
    // May be called while the service runs. serve() copies the answer after it has read a
    // connection to its end, so the new answer goes to the connections that finish sending after
    // this call.
    void setAnswer(const QByteArray &answer, int holdMs = 0)
    {
        std::lock_guard lock(m_mutex);
        m_answer = answer;
        m_holdMs = holdMs;
    }
    // Returns a copy taken under the lock, one entry for each accepted connection, in the order
    // they were served. A connection that sent nothing would appear as an empty entry.
    QList<QByteArray> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    // Serves one connection at a time on m_thread. The bytes are stored before the answer is sent,
    // so a client that has its answer can count on finding its record in received(), and a client
    // that gave up waiting has left its record there too.
    void serve()
    {
        while (!m_stopping) {
            pollfd p {m_fd, POLLIN, 0};
            // The 20 ms limit is what lets the loop notice m_stopping: without it poll() would
            // sleep until the next connection and the destructor's join would not end. Zero is a
            // timeout and a negative result an error; both just go round again.
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                continue;
            }
            QByteArray bytes;
            char buffer[4096];
            ssize_t n;
            // There is no length in front of the data: read() returns 0 only when the client has
            // closed its sending side. A client that kept it open while waiting for the answer
            // would leave both sides waiting.
            while ((n = ::read(c, buffer, sizeof(buffer))) > 0) {
                bytes.append(buffer, static_cast<int>(n));
            }
            QByteArray answer;
            int holdMs = 0;
            {
                std::lock_guard lock(m_mutex);
                m_received.append(bytes);
                answer = m_answer;
                holdMs = m_holdMs;
            }
            // Sleeps with the lock released, so that setAnswer() and received() are not held up
            // for the length of the delay.
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            // An empty answer skips the send, and the client sees the connection close without a
            // word. MSG_NOSIGNAL matters when the client has stopped waiting and closed: a plain
            // send could then raise SIGPIPE and end the whole test program.
            if (!answer.isEmpty()) {
                (void)!::send(c, answer.constData(), static_cast<size_t>(answer.size()),
                              MSG_NOSIGNAL);
            }
            ::close(c);
        }
    }

    QByteArray m_path;
    int m_fd = -1;
    std::thread m_thread;
    // Atomic because the destructor writes it on the test's thread while serve() reads it on its
    // own, without taking m_mutex.
    std::atomic<bool> m_stopping {false};
    // Guards m_answer, m_holdMs and m_received, which both threads use. It is mutable so that
    // received() can lock it and stay const.
    mutable std::mutex m_mutex;
    // A service whose answer was not set takes records: the form is "ok", a blank, a name and a
    // line end. The name is not checked against the record sent.
    QByteArray m_answer = "ok NAME.json\n";
    int m_holdMs = 0;
    QList<QByteArray> m_received;
};
#endif

} // namespace

// The cases share one process and therefore the windows Form2 and Form3, the bank in use and the
// delivery socket. A case that starts a test leaves it again with leaveTest() and destroys its
// recorder, and one that changes something process-wide puts it back, or the cases after it would
// start from a different state.
class TestJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        // The environment names no service: a student of a shared account
        // could set it for the next one.
        qputenv("TAMVIRON_DELIVER_SOCKET", "/tmp/a-students-own.socket");
        // Has to run before setDeliverySocket() below names another path. The variable set above
        // must have had no effect on the default.
        QCOMPARE(journal::deliverySocket(), QStringLiteral("/run/tamviron/deliver.socket"));
#endif
        // A delivery service installed on this machine gets none of these
        // records: the cases that want one start their own.
        journal::setDeliverySocket(m_dir.filePath(QStringLiteral("none")));
        QVERIFY(m_dir.isValid());
        support::createWindows();
        Form2->Show();
    }

    // --- The record ---------------------------------------------------------

    // A name is kept as typed where a record can hold it: any script,
    // quotes, separators, blanks, up to 200 characters; what it cannot hold
    // (line breaks and tabs, other control characters, direction marks,
    // more characters) is left out or cut, never written for the reader to
    // refuse.
    void recordReadsBackAsWritten_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("stored");
        const auto same
            = [](const char *row, const QString &name) { QTest::newRow(row) << name << name; };
        // Rows added through same() expect the name back unchanged; the rows after them give the
        // given and the stored text separately.
        same("name and group", QStringLiteral("Иванов Иван, ИБ-21"));
        same("200 characters", QString(200, u'Щ'));
        same("path separators", QStringLiteral("../../etc/passwd \\\\server\\share C:\\x"));
        same("quotes", QStringLiteral("\"O'Brien\" «Ёж» `x`"));
        same("markup", QStringLiteral("<img src=x onerror=1> <b>Ж</b> &amp;"));
        same("other scripts", QStringLiteral("张伟 Ζωή עברית العربية"));
        // The last figure is two emoji held together by a zero-width joiner, U+200D. It is an
        // invisible format character like the direction marks, but it has to stay, or the one
        // figure would fall apart into two.
        same("emoji", QStringLiteral("Петя 🧪🔥 👩‍🔬"));
        same("blanks around", QStringLiteral("  Сидоров  "));
        // The tab and the line break each turn into a blank, while \x01 and \x7f vanish, which
        // gives "a b c d". The blank after \x7f is also needed by the compiler: without it the d
        // would be read as one more hexadecimal digit of the escape.
        QTest::newRow("control characters")
            << QStringLiteral("a\tb\nc\x01\x7f d") << QStringLiteral("a b c d");
        // U+202E makes the text after it display from right to left, and U+202C ends that. Only
        // the two marks go; the letters stay in the order they were typed, so the stored name
        // reads backwards.
        QTest::newRow("a name turned round")
            << QStringLiteral("\u202eвонавИ\u202c Иван") << QStringLiteral("вонавИ Иван");
        QTest::newRow("1,000 characters") << QString(1000, u'Щ') << QString(200, u'Щ');
    }
    // The name goes in as given, through toJson() and fromJson(), and is then compared with the
    // stored form from the row. Parsed holds either a record or the problem, so the problem is
    // what a failure prints.
    void recordReadsBackAsWritten()
    {
        QFETCH(QString, student);
        QFETCH(QString, stored);
        journal::Record r = sampleRecord(student);
        const QByteArray json = journal::toJson(r);
        const journal::Parsed parsed = journal::fromJson(json);
        QVERIFY2(parsed.record, qPrintable(parsed.problem));
        // From here on r is the expected record: the same id, times and questions, with the name
        // as it should have been stored.
        r.student = stored;
        compareRecords(*parsed.record, r);
        // The name is never part of the file's name.
        const QString name = journal::fileName(r);
        // The end time 10:42:07+03:00 appears as 10-42-07+0300, without the colons; then come the
        // computer and twelve hexadecimal digits. The pattern is anchored at both ends, so a name
        // that leaked in anywhere would not match.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^2026-12-15T10-42-07\\+0300_lab3-pc07_[0-9a-f]{12}\\.json$"))
                    .match(name)
                    .hasMatch());
    }

    // Looks at the raw JSON keys rather than reading the record back. A key renamed in both the
    // writer and the reader would pass the round trip above and still make older record files
    // unreadable; here it fails.
    void recordFields()
    {
        const journal::Record r = sampleRecord();
        const QJsonObject o = QJsonDocument::fromJson(journal::toJson(r)).object();
        QCOMPARE(o.value(QStringLiteral("format")).toInt(), journal::Format);
        QCOMPARE(o.value(QStringLiteral("started")).toString(),
                 QStringLiteral("2026-12-15T10:38:02+03:00"));
        QCOMPARE(o.value(QStringLiteral("ended_by")).toString(), QStringLiteral("grade"));
        // Index 3 is question 4 of the sample, the one that timed out. Its key joins work and
        // number, 9 and 4, as "9.4". An unanswered question has no "answer" key at all, which is
        // different from an empty answer.
        const QJsonObject timedOut
            = o.value(QStringLiteral("questions")).toArray().at(3).toObject();
        QCOMPARE(timedOut.value(QStringLiteral("question")).toString(), QStringLiteral("9.4"));
        QVERIFY(timedOut.value(QStringLiteral("timeout")).toBool());
        QVERIFY(!timedOut.contains(QStringLiteral("answer")));
    }

    void namesSortByTimeAndDiffer()
    {
        journal::Record a = sampleRecord();
        journal::Record b = sampleRecord();
        // One second later turns 10-42-07 into 10-42-08, and as the fields have a fixed width,
        // comparing the names as text gives the order in time. With equal end times only the id is
        // left to tell the two records apart.
        b.ended = a.ended.addSecs(1);
        QVERIFY(journal::fileName(a) < journal::fileName(b));
        b.ended = a.ended;
        QVERIFY(journal::fileName(a) != journal::fileName(b));
        // Computers with characters a file name must not carry.
        a.computer = QStringLiteral("ПК/7:\\x");
        QVERIFY(!journal::fileName(a).contains(u'/'));
        QVERIFY(!journal::fileName(a).contains(u'\\'));
        QVERIFY(!journal::fileName(a).contains(u':'));
    }

    void brokenFilesAreRefused_data()
    {
        // The problem column holds a part of the message, since brokenFilesAreRefused() looks for
        // it with contains(). The wording is what people read, so changing a message means
        // changing its row.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << QByteArray() << "пустой файл";
        QTest::newRow("not JSON") << QByteArray("Журнал\n")
                                  << "не целый JSON (байт 0: не значение JSON) — файл записан не "
                                     "до конца или испорчен";
        // The text is cut right after the quote that opens the id and is 21 bytes long, so byte 21
        // in the message is the end of the data, where the closing quote was still missing.
        QTest::newRow("cut short") << QByteArray("{\"format\": 1, \"id\": \"")
                                   << "не целый JSON (байт 21: текст не закрыт кавычкой)";
        QTest::newRow("an array") << QByteArray("[1, 2]") << "не объект";
        QTest::newRow("no format") << QByteArray("{\"id\": 1}") << "нет поля \"format\"";
        QTest::newRow("newer format") << QByteArray("{\"format\": 9}") << "формат 9 новее";
        // The last three rows take a whole, valid record and spoil one field, so that nothing but
        // that field can be the cause of the refusal.
        QJsonObject o = QJsonDocument::fromJson(journal::toJson(sampleRecord())).object();
        o.insert(QStringLiteral("right"), QStringLiteral("five"));
        QTest::newRow("a count as text")
            << QJsonDocument(o).toJson() << "поле \"right\" — не целое число";
        // Built afresh for the next row; reusing o would carry over the spoiled "right", and the
        // message might then be about that field.
        o = QJsonDocument::fromJson(journal::toJson(sampleRecord())).object();
        o.insert(QStringLiteral("ended_by"), QStringLiteral("lunch"));
        QTest::newRow("an unknown ending")
            << QJsonDocument(o).toJson() << "поле \"ended_by\" — не grade, exit или quit";
        o = QJsonDocument::fromJson(journal::toJson(sampleRecord())).object();
        o.insert(QStringLiteral("id"), QStringLiteral("../x"));
        QTest::newRow("an id that is no id")
            << QJsonDocument(o).toJson() << "поле \"id\" — не 32 шестнадцатеричные цифры";
    }
    void brokenFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const journal::Parsed parsed = journal::fromJson(bytes);
        QVERIFY(!parsed.record);
        QVERIFY2(parsed.problem.contains(problem), qPrintable(parsed.problem));
    }

    // Every cut of a whole record, as a copy that stopped half-way leaves it.
    void everyTruncationIsRecognised()
    {
        const QByteArray json = journal::toJson(sampleRecord());
        // Without the white space at the end, because a cut that lost only that would still leave
        // a whole record. In this form the last byte is the closing brace, and each shorter piece
        // is incomplete.
        const QByteArray whole = json.trimmed();
        // Runs from 0 bytes, an empty file, to one byte short of the whole. Some cuts fall inside
        // a Cyrillic letter, which takes two bytes in UTF-8, so broken characters are covered as
        // well.
        for (decltype(whole.size()) n = 0; n < whole.size(); ++n) {
            const journal::Parsed parsed = journal::fromJson(whole.left(n));
            QVERIFY2(!parsed.record, qPrintable(QStringLiteral("accepted a cut at %1").arg(n)));
        }
        // The uncut text has to be accepted, or the loop would prove nothing: everything could
        // have been refused for some other reason.
        QVERIFY(journal::fromJson(whole).record);
    }

    // --- The configuration --------------------------------------------------

    // A system file as an administrator may leave it, read as the program
    // reads the system's files: on only where a folder is named by its full
    // path; what is wrong said, with the file.
    void configuration_data()
    {
        // An empty problem means that no problem may be reported at all; otherwise the text has to
        // occur among those reported. The folder counts only in rows where the journal is on.
        QTest::addColumn<QByteArray>("file"); // "missing": none there
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QByteArray("missing") << false << "" << false << "";
        QTest::newRow("no keys, as installed")
            << QByteArray("# Тамвирон\n[journal]\n# folder=/srv/journal\n;student=ask\n") << false
            << "" << false << "";
        QTest::newRow("a folder") << QByteArray("[journal]\nfolder=/srv/journal/\n") << true
                                  << "/srv/journal" << false << "";
        QTest::newRow("by account") << QByteArray("[journal]\nfolder=/srv/j\nstudent=account\n")
                                    << true << "/srv/j" << true << "";
        QTest::newRow("asking, said") << QByteArray("[journal]\nfolder=/srv/j\nstudent=ask\n")
                                      << true << "/srv/j" << false << "";
        // The byte order mark, the blanks round the group, key and value, and the \r before each
        // line end all have to go. If one stayed, the group would not be found or the folder would
        // not be /srv/j.
        QTest::newRow("blanks, CRLF and a byte order mark")
            << QByteArray("\xEF\xBB\xBF [journal] \r\n  folder = /srv/j  \r\n") << true << "/srv/j"
            << false << "";
        // Qt's own INI reading makes a list of a value with a comma in it. Here the comma and the
        // blank after it belong to the folder's name.
        QTest::newRow("a folder with a comma")
            << QByteArray("[journal]\nfolder=/srv/журнал, 2026\n") << true << "/srv/журнал, 2026"
            << false << "";
        // Group names are told apart by case: [Journal] does not count as [journal], so the folder
        // under it is not used and the journal stays off, with a message that names the group.
        QTest::newRow("[Journal]") << QByteArray("[Journal]\nfolder=/srv/j\n") << false << ""
                                   << false << "группа [Journal] не читается";
        QTest::newRow("[jornal]") << QByteArray("[jornal]\nfolder=/srv/j\n") << false << "" << false
                                  << "нет группы [journal]: журнал выключен";
        QTest::newRow("fodler=") << QByteArray("[journal]\nfodler=/srv/j\n") << false << "" << false
                                 << "неизвестный ключ «fodler»";
        // A misspelt key is reported but does not turn the journal off while folder itself is
        // right. The student setting then stays at asking, because studnet was not understood.
        QTest::newRow("a folder and an unknown key")
            << QByteArray("[journal]\nfolder=/srv/j\nstudnet=account\n") << true << "/srv/j"
            << false << "неизвестный ключ «studnet»";
        QTest::newRow("a key before the group")
            << QByteArray("folder=/srv/j\n[journal]\n") << false << "" << false
            << "ключ «folder» вне группы [journal]";
        // A relative path would depend on the folder the program was started from, so it turns the
        // journal off rather than being completed.
        QTest::newRow("folder=relative") << QByteArray("[journal]\nfolder=journal\n") << false << ""
                                         << false << "«journal» — не полный путь: журнал выключен";
        QTest::newRow("an empty folder")
            << QByteArray("[journal]\nfolder=\n") << false << "" << false << "ключ folder пуст";
        // A wrong student value leaves the journal on and falls back to asking, while a wrong
        // folder turns it off: without a folder there is nowhere to deliver to.
        QTest::newRow("an unknown student")
            << QByteArray("[journal]\nfolder=/srv/j\nstudent=guess\n") << true << "/srv/j" << false
            << "student «guess» — не ask и не account";
        QTest::newRow("a line of no key") << QByteArray("[journal]\nfolder /srv/j\n") << false << ""
                                          << false << "строка 2 («folder /srv/j»)";
        // The later value wins, /srv/b here, and the repetition is reported all the same.
        QTest::newRow("a key twice") << QByteArray("[journal]\nfolder=/srv/a\nfolder=/srv/b\n")
                                     << true << "/srv/b" << false << "ключ «folder» задан дважды";
        QTest::newRow("a Cyrillic folder") << QByteArray("[journal]\nfolder=/srv/Журнал\n") << true
                                           << "/srv/Журнал" << false << "";
#ifdef Q_OS_WIN
        // As a Windows administrator writes tamviron.ini: Qt would read the
        // backslashes as escapes.
        QTest::newRow("Windows backslashes")
            << QByteArray("[journal]\r\nfolder=C:\\journal\\2026\r\n") << true << "C:/journal/2026"
            << false << "";
        // The surrounding quotes go and the backslashes become slashes: \\server\lab\журнал, as
        // the file holds it, is expected as //server/lab/журнал.
        QTest::newRow("a share, quoted")
            << QByteArray("[journal]\nfolder = \"\\\\server\\lab\\журнал\"\n") << true
            << "//server/lab/журнал" << false << "";
#endif
    }
    void configuration()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, on);
        QFETCH(QString, folder);
        QFETCH(bool, account);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tamviron.conf"));
        // The word "missing" in place of the content leaves the file out, which is a different
        // case from a file with nothing in it.
        if (file != "missing") {
            writeFile(path, file);
        }
        const journal::Config config = journal::configFromFiles({path});
        QCOMPARE(config.on, on);
        // With the journal off, the folder is compared with itself and so is left out of the
        // check; what matters then is on and the problems.
        QCOMPARE(config.folder, on ? folder : config.folder);
        QCOMPARE(config.student == journal::StudentFrom::Account, account);
        const QString said = config.problems.join(QStringLiteral("; "));
        if (problem.isEmpty()) {
            QVERIFY2(config.problems.isEmpty(), qPrintable(said));
        } else {
            QVERIFY2(said.contains(problem), qPrintable(said));
            // Each with the file it is in, for the administrator to find it.
            for (const QString &p : config.problems) {
                QVERIFY2(p.startsWith(QDir::toNativeSeparators(path) + u':'), qPrintable(p));
            }
        }
    }

    // The system's files in their order: the first that turns the journal
    // on, with what is wrong in those before it.
    void twoSystemFiles_data()
    {
        // The problems column counts the messages from both files together. A file after the one
        // that turns the journal on adds none: in the first row the second file is valid and its
        // folder is still not used.
        QTest::addColumn<QByteArray>("first"); // empty: not there
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("folder"); // empty: off
        QTest::addColumn<int>("problems");
        QTest::newRow("the first names a folder")
            << QByteArray("[journal]\nfolder=/srv/a\n") << QByteArray("[journal]\nfolder=/srv/b\n")
            << "/srv/a" << 0;
        QTest::newRow("the first off, as installed")
            << QByteArray("[journal]\n#folder=/srv/a\n") << QByteArray("[journal]\nfolder=/srv/b\n")
            << "/srv/b" << 0;
        // Both problems are about the first file, as the second is correct. They have to be kept
        // although the journal is on in the end, or nobody would learn why /srv/a is not used.
        QTest::newRow("the first misspelt")
            << QByteArray("[Journal]\nfolder=/srv/a\n") << QByteArray("[journal]\nfolder=/srv/b\n")
            << "/srv/b" << 2;
        QTest::newRow("only the second")
            << QByteArray() << QByteArray("[journal]\nfolder=/srv/b\n") << "/srv/b" << 0;
        // No file turns the journal on, so both are read, and each adds its problem: an unknown
        // key in the first, a relative folder in the second.
        QTest::newRow("both wrong") << QByteArray("[journal]\nfodler=/srv/a\n")
                                    << QByteArray("[journal]\nfolder=b\n") << "" << 2;
    }
    void twoSystemFiles()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, folder);
        QFETCH(int, problems);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("etc.conf"));
        const QString b = dir.filePath(QStringLiteral("local.conf"));
        if (!first.isEmpty()) {
            writeFile(a, first);
        }
        writeFile(b, second);
        const journal::Config config = journal::configFromFiles({a, b});
        QCOMPARE(config.on, !folder.isEmpty());
        if (config.on) {
            QCOMPARE(config.folder, folder);
        }
        QCOMPARE(int(config.problems.size()), problems);
    }

    // The system's files are the system's: a folder list of the user's
    // environment adds none.
    void theUsersEnvironmentNamesNoConfiguration()
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tamviron")));
        // A valid configuration at the place where a search through XDG_CONFIG_DIRS would find it,
        // tamviron/tamviron.conf under the listed folder. If the variable were followed, this file
        // would show up in the list below.
        writeFile(dir.filePath(QStringLiteral("tamviron/tamviron.conf")),
                  "[journal]\nfolder=" + QFile::encodeName(dir.path()) + '\n');
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.path()));
        const QStringList files = journal::systemConfigFiles();
        // Put back before the checks, because a failing QVERIFY or QCOMPARE returns at once and
        // would leave the changed variable to the cases after this one.
        qputenv("XDG_CONFIG_DIRS", saved);
        QVERIFY(!files.isEmpty());
#ifndef Q_OS_WIN
        QCOMPARE(files.first(), QStringLiteral("/etc/xdg/tamviron/tamviron.conf"));
#endif
        for (const QString &file : files) {
            QVERIFY2(!file.startsWith(dir.path()), qPrintable(file));
        }
    }

    // --- The spool and the folder -------------------------------------------

    void deliveryIntoTheFolder()
    {
        QTemporaryDir spoolDir, folderDir;
        // The folder "spool" does not exist yet; creating it is left to the spool, as on a user's
        // first run.
        journal::Spool spool(spoolDir.path() + QStringLiteral("/spool"));
        const journal::Record r = sampleRecord();
        const QString name = journal::fileName(r);
        QString error;
        QVERIFY2(spool.put(name, journal::toJson(r), &error), qPrintable(error));
        QCOMPARE(spool.waiting(), QStringList {name});
        // deliver() takes the record out of the spool only once it has arrived, so after Delivered
        // the spool must be empty and the folder must hold the same bytes that put() was given.
        QVERIFY2(spool.deliver(name, folderDir.path(), &error) == journal::Delivery::Delivered,
                 qPrintable(error));
        QVERIFY(spool.waiting().isEmpty());
        QCOMPARE(readFile(folderDir.filePath(name)), journal::toJson(r));
        // Nothing but the record: no part file left behind.
        QCOMPARE(QDir(folderDir.path()).entryList(QDir::Files), QStringList {name});
    }

    void aFolderOutOfReachKeepsTheRecord_data()
    {
        // For "missing" it matters that deliver() does not create the folder itself: it has to
        // report a failure and leave the record in the spool until the folder is there.
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a file") << "file";
    }
    void aFolderOutOfReachKeepsTheRecord()
    {
        QFETCH(QString, kind);
        QTemporaryDir spoolDir, base;
        const QString folder = base.filePath(QStringLiteral("journal"));
        if (kind == QLatin1String("file")) {
            writeFile(folder, "not a folder");
        }
        journal::Spool spool(spoolDir.path());
        const journal::Record r = sampleRecord();
        QString error;
        QVERIFY(spool.put(journal::fileName(r), journal::toJson(r), &error));
        QVERIFY(spool.deliver(journal::fileName(r), folder, &error)
                != journal::Delivery::Delivered);
        QVERIFY(!error.isEmpty());
        QCOMPARE(spool.waiting().size(), 1);
        // It comes back: the record goes.
        QFile::remove(folder);
        // The remove above clears the plain file of the "file" row and does nothing in the
        // "missing" row. After this both rows have a real folder, and the same spool delivers the
        // same record without another put().
        QVERIFY(QDir().mkpath(folder));
        QVERIFY2(spool.deliver(journal::fileName(r), folder, &error)
                     == journal::Delivery::Delivered,
                 qPrintable(error));
        QCOMPARE(jsonFiles(folder), QStringList {journal::fileName(r)});
    }

    // A file of the record's name already there: the same record (a copy
    // done before the spool let go of it) counts as delivered; another is
    // kept, and the record takes the next free name.
    void aFileOfThatNameAlreadyThere()
    {
        QTemporaryDir spoolDir, folder;
        journal::Spool spool(spoolDir.path());
        const journal::Record r = sampleRecord();
        const QString name = journal::fileName(r);
        QString error;

        // The first half: the folder already holds the same bytes under the same name. Delivery
        // has to succeed and leave a single file, not a second copy under a numbered name.
        QVERIFY(spool.put(name, journal::toJson(r), &error));
        writeFile(folder.filePath(name), journal::toJson(r));
        QVERIFY(spool.deliver(name, folder.path(), &error) == journal::Delivery::Delivered);
        QCOMPARE(jsonFiles(folder.path()), QStringList {name});

        QFile::remove(folder.filePath(name));
        writeFile(folder.filePath(name), "someone else's");
        // A left-over part file must not stop the delivery either, even though it has the name
        // under which a copy of this record could be in progress.
        writeFile(folder.filePath(name + QStringLiteral(".part")), "a copy cut short");
        QVERIFY(spool.put(name, journal::toJson(r), &error));
        QVERIFY2(spool.deliver(name, folder.path(), &error) == journal::Delivery::Delivered,
                 qPrintable(error));
        // chopped(5) takes off ".json", five characters, and the number goes in before the ending:
        // name.json becomes name-1.json. The other file keeps its content, which the next check
        // confirms.
        const QString second = name.chopped(5) + QStringLiteral("-1.json");
        QCOMPARE(readFile(folder.filePath(name)), QByteArray("someone else's"));
        QCOMPARE(readFile(folder.filePath(second)), journal::toJson(r));
        QVERIFY(spool.waiting().isEmpty());
    }

#ifndef Q_OS_WIN
    // A waiting record is its student's alone, a delivered one the
    // teacher's to read, whatever the umask says.
    void modesWhateverTheUmask_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("none") << 0;
        QTest::newRow("022") << 022;
        QTest::newRow("077") << 077;
    }
    void modesWhateverTheUmask()
    {
        QFETCH(int, umask);
        QTemporaryDir home, folder;
        const QString spoolFolder = home.filePath(QStringLiteral(".local/share/tamviron/journal"));
        // The umask belongs to the whole process, so it is set just before the spool is made and
        // restored before the first check. That is why put and delivered are kept in variables: a
        // check between the two calls could return early and leave the altered umask to later
        // cases.
        const mode_t before = ::umask(static_cast<mode_t>(umask));
        journal::Spool spool(spoolFolder);
        const journal::Record r = sampleRecord();
        const QString name = journal::fileName(r);
        QString error;
        const bool put = spool.put(name, journal::toJson(r), &error);
        // lstat() looks at the entry itself rather than at what a link points to. If it fails,
        // info stays zeroed and the mode is 0, which matches none of the expected values. The mask
        // 07777 keeps the set-id and sticky bits, so an unexpected one shows up too.
        const auto modeOf = [](const QString &path) {
            struct stat info
            {
            };
            ::lstat(QFile::encodeName(path).constData(), &info);
            return info.st_mode & 07777;
        };
        const mode_t spoolMode = modeOf(spoolFolder);
        const mode_t appMode = modeOf(home.filePath(QStringLiteral(".local/share/tamviron")));
        // Read before deliver(), which removes the waiting file once the record has arrived.
        const mode_t waiting = modeOf(spoolFolder + u'/' + name);
        const journal::Delivery delivered = spool.deliver(name, folder.path(), &error);
        ::umask(before);
        QVERIFY2(put, qPrintable(error));
        // Both the journal folder and the tamviron folder above it have to be closed to others,
        // also with umask 0, where a plain mkdir would leave them at 0777.
        QCOMPARE(spoolMode, mode_t(0700));
        QCOMPARE(appMode, mode_t(0700));
        QCOMPARE(waiting, mode_t(0600));
        QCOMPARE(delivered, journal::Delivery::Delivered);
        // With umask 077 a new file would come out as 0600 and nobody else could read it, so the
        // mode has to be set explicitly and not left to the creation.
        QCOMPARE(modeOf(folder.filePath(name)), mode_t(0644));
    }

    // A spool folder made wider than it should be is made private again.
    void aSpoolOpenToOthersIsClosed()
    {
        QTemporaryDir home;
        const QString spoolFolder = home.filePath(QStringLiteral("tamviron/journal"));
        QVERIFY(QDir().mkpath(spoolFolder));
        // mkpath() is subject to the umask and chmod() is not, so only this makes sure the folder
        // starts out at 0777.
        QVERIFY(::chmod(QFile::encodeName(spoolFolder).constData(), 0777) == 0);
        journal::Spool spool(spoolFolder);
        QString error;
        // The spool stores the bytes as it gets them, so "{}" will do here: the case is about the
        // folder's mode and not the content.
        QVERIFY2(spool.put(journal::fileName(sampleRecord()), "{}", &error), qPrintable(error));
        struct stat info
        {
        };
        ::stat(QFile::encodeName(spoolFolder).constData(), &info);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    // Every name a record could take is taken by someone else's file or a
    // link to nowhere: it goes under a random one; and a record that cannot
    // go at all holds up none after it.
    void takenNamesAndAStuckRecordHoldUpNoOther()
    {
        QTemporaryDir spoolDir, base;
        const QString folder = base.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(folder));
        journal::Record taken = sampleRecord(), stuck = sampleRecord(), later = sampleRecord();
        taken.id = journal::newId();
        stuck.id = journal::newId();
        later.id = journal::newId();
        // The end times fix the order in which the spool is worked through, one second apart:
        // taken, stuck, later. The record that cannot go therefore stands before one that can.
        stuck.ended = taken.ended.addSecs(1);
        later.ended = taken.ended.addSecs(2);
        const QString name = journal::fileName(taken);
        // Occupies the plain name for k = 0 and then name-1.json, name-2.json and so on up to
        // MaxNumberedNames - 1, so no numbered name is left. Even k are ordinary files, odd k
        // links whose target does not exist.
        for (int k = 0; k < journal::Spool::MaxNumberedNames; ++k) {
            const QString file = folder + u'/'
                + (k == 0 ? name : QStringLiteral("%1-%2.json").arg(name.chopped(5)).arg(k));
            if (k % 2 == 0) {
                writeFile(file, "a student's file");
            } else {
                // A check that follows links would call this name free, and writing through the
                // link would create "nowhere" outside the folder. The last check of the case makes
                // sure that did not happen.
                QVERIFY(QFile::link(base.filePath(QStringLiteral("nowhere")), file));
            }
        }
        journal::Spool spool(spoolDir.path());
        QString error;
        QVERIFY(spool.put(name, journal::toJson(taken), &error));
        // A link planted in the spool: never followed, it stays.
        writeFile(base.filePath(QStringLiteral("elsewhere.json")), journal::toJson(stuck));
        QVERIFY(QFile::link(base.filePath(QStringLiteral("elsewhere.json")),
                            spoolDir.filePath(journal::fileName(stuck))));
        QVERIFY(spool.put(journal::fileName(later), journal::toJson(later), &error));

        journal::Config config;
        config.on = true;
        config.folder = folder;
        {
            // Nothing is submitted to this writer: it has to find by itself what an earlier run
            // left in the spool. waitIdle() lets that pass end before finish() closes it down.
            journal::Writer writer(config, spoolDir.path());
            writer.waitIdle();
            QVERIFY(writer.finish(5000));
        }
        // The planted link is still listed as waiting: it was neither delivered nor removed, while
        // the records before and after it are gone from the spool.
        QCOMPARE(spool.waiting(), QStringList {journal::fileName(stuck)});
        QVERIFY(QFileInfo::exists(folder + u'/' + journal::fileName(later)));
        // The twelve question marks match a random ending of exactly twelve characters. The
        // numbered names made above have far shorter endings, so only the file that the writer
        // named itself is found.
        const QStringList random = QDir(folder).entryList(
            {name.chopped(5) + QStringLiteral("-????????????.json")}, QDir::Files);
        QCOMPARE(random.size(), 1);
        QCOMPARE(readFile(folder + u'/' + random.first()), journal::toJson(taken));
        QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("nowhere"))));
    }
#endif

    // The writer's thread: the record is on the disk when the callback says
    // so, arrives in the folder, and what could not go waits for the next.
    void writerSendsOldestFirstOnceTheFolderIsBack()
    {
        // The folder is only a path at this point and does not exist, so the first writer can do
        // no more than keep its record in the spool.
        QTemporaryDir spoolDir, base;
        const QString folder = base.filePath(QStringLiteral("journal"));
        journal::Config config;
        config.on = true;
        config.folder = folder;
        journal::Record first = sampleRecord(), second = sampleRecord();
        second.ended = first.ended.addSecs(60);
        {
            journal::Writer writer(config, spoolDir.path());
            bool safe = false;
            writer.submit(journal::fileName(first), journal::toJson(first), this,
                          [&safe](bool ok) { safe = ok; });
            // QTRY_VERIFY runs the event loop while it waits, so that a callback meant for this
            // thread can arrive. A plain check here could come before the writer's thread has
            // stored the record.
            QTRY_VERIFY(safe);
            QVERIFY(QFileInfo::exists(spoolDir.filePath(journal::fileName(first))));
            QVERIFY(writer.finish(5000));
        }
        // The folder appears between two writers. The blocks end the first writer before the
        // second starts, like two runs of the program sharing one spool; the second has to send
        // the left-over record along with its own.
        QVERIFY(QDir().mkpath(folder));
        {
            journal::Writer writer(config, spoolDir.path());
            // No receiver and no callback: the caller does not ask to be told, and the record must
            // be handled all the same.
            writer.submit(journal::fileName(second), journal::toJson(second), nullptr, {});
            writer.waitIdle();
            QVERIFY(writer.finish(5000));
        }
        QCOMPARE(jsonFiles(folder),
                 (QStringList {journal::fileName(first), journal::fileName(second)}));
        QVERIFY(jsonFiles(spoolDir.path()).isEmpty());
    }

    // A program killed while it held the copying lock leaves the lock's file
    // behind, empty or with its process id: the next program copies all the same.
    void aLockLeftByAKilledProgramStopsNoOne_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("empty") << QByteArray();
        // On Unix a process with the id 1 is running as long as the system is, so a lock that went
        // by the id in the file alone would look held for good. The existence of the file must not
        // count as a lock either, which is the "empty" row.
        QTest::newRow("a process id") << QByteArray("1\ntamviron\nlab3-pc07\n");
    }
    void aLockLeftByAKilledProgramStopsNoOne()
    {
        QFETCH(QByteArray, left);
        QTemporaryDir spoolDir, folder;
        writeFile(spoolDir.filePath(QStringLiteral("deliver.lock")), left);
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        const journal::Record r = sampleRecord();
        {
            journal::Writer writer(config, spoolDir.path());
            writer.submit(journal::fileName(r), journal::toJson(r), nullptr, {});
            writer.waitIdle();
            QVERIFY(writer.finish(5000));
        }
        QCOMPARE(jsonFiles(folder.path()), QStringList {journal::fileName(r)});
        QVERIFY(jsonFiles(spoolDir.path()).isEmpty());
    }

    // While one program of the user copies, another leaves its records to it
    // or to its own next turn rather than copying them a second time.
    void oneProgramCopiesAtATime()
    {
        QTemporaryDir spoolDir;
        const QString lockPath = spoolDir.filePath(QStringLiteral("deliver.lock"));
        journal::ProcessLock held;
        // held keeps the lock until the end of the case. If it were released or destroyed before
        // the second attempt, that attempt would succeed.
        QVERIFY(held.tryLock(lockPath));
        // Two opens of one process exclude each other as two processes' do.
        journal::ProcessLock second;
        QVERIFY(!second.tryLock(lockPath));
    }
    // --- The delivery service ---------------------------------------------------

#ifdef Q_OS_LINUX
    // What the program makes of each answer the service may give, or not give.
    void handInAnswers_data()
    {
        // The outcome is passed as an int, since a test column needs a type known to Qt's
        // meta-type system. An empty text means that handInAnswers() does not check the text, not
        // that it must be empty.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        const int taken = journal::HandIn::Taken, refused = journal::HandIn::Refused,
                  failed = journal::HandIn::Failed;
        // The text is what follows the first word and its blank, without the line end: here the
        // name the service says it used, and for the other answers the reason it gives.
        QTest::newRow("taken") << QByteArray("ok 2026-12-15T10-42-07+0300_pc_0123.json\n") << 0
                               << taken << QStringLiteral("2026-12-15T10-42-07+0300_pc_0123.json");
        QTest::newRow("refused") << QByteArray("refused not a record: пусто\n") << 0 << refused
                                 << QStringLiteral("not a record: пусто");
        QTest::newRow("cannot keep it now")
            << QByteArray("error no space\n") << 0 << failed << QStringLiteral("no space");
        // "ok" counts only with a name after it. Without one the record is treated as not taken,
        // so it stays with the program rather than being given up on an incomplete answer.
        QTest::newRow("ok without a name") << QByteArray("ok \n") << 0 << failed << QString();
        QTest::newRow("closed without a word") << QByteArray() << 0 << failed << QString();
        QTest::newRow("an answer of another kind")
            << QByteArray("HTTP/1.1 200 OK\r\n") << 0 << failed << QString();
        // The service holds its answer for 1500 ms, while the hand-in below waits 500 ms. An "ok"
        // that comes after the wait must not count, so the outcome is a failure.
        QTest::newRow("an answer after the wait")
            << QByteArray("ok late.json\n") << 1500 << failed << QString();
    }
    void handInAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, holdMs);
        QFETCH(int, outcome);
        QFETCH(QString, text);
        const QString socket = m_dir.filePath(QStringLiteral("answers.socket"));
        // The rows share one socket path, and the service of the row before leaves its file there.
        // Without this bind() would fail from the second row on.
        QFile::remove(socket);
        FakeService service(socket);
        QVERIFY(service.listening());
        service.setAnswer(answer, holdMs);
        const QByteArray record = journal::toJson(sampleRecord());
        const journal::HandIn got = journal::handIn(socket, record, 500);
        QCOMPARE(int(got.outcome), outcome);
        if (!text.isEmpty()) {
            QCOMPARE(got.text, text);
        }
        // Exactly one connection with the whole record, whatever the outcome: a failed hand-in
        // does not send again by itself. This also holds for the late answer, because the service
        // stores the bytes before it waits.
        QCOMPARE(service.received(), QList<QByteArray> {record});
    }

    void handInWithoutAService()
    {
        // The socket's file left behind by a service that is gone.
        const QString socket = m_dir.filePath(QStringLiteral("stale.socket"));
        QFile::remove(socket);
        {
            // Made and destroyed at once: the constructor creates the socket's file, and the
            // destructor closes the socket without removing the file.
            FakeService gone(socket);
        }
        // Installed is judged by the file being there and not by somebody answering. A service
        // that is down therefore still counts as installed, and the hand-in fails instead.
        QVERIFY(journal::deliveryInstalled(socket));
        QCOMPARE(journal::handIn(socket, "{}").outcome, journal::HandIn::Failed);
        QVERIFY(!journal::deliveryInstalled(m_dir.filePath(QStringLiteral("never"))));
    }

    // With the service there, the program never writes into the folder,
    // even one it may write: what the service does not take waits in the
    // user's spool and goes to the service once it takes records again.
    void theWriterHandsInAndFallsBack()
    {
        QTemporaryDir spoolDir, folder;
        const QString socket = m_dir.filePath(QStringLiteral("writer.socket"));
        QFile::remove(socket);
        FakeService service(socket);
        QVERIFY(service.listening());
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        journal::Record first = sampleRecord(), second = sampleRecord(), third = sampleRecord();
        second.ended = first.ended.addSecs(60);
        third.ended = first.ended.addSecs(120);
        // Submits one record and returns once the work it sets off is over, so that the next
        // setAnswer() cannot affect it. done is separate from safe so that a callback with false
        // fails at once, not after the full wait. The check macros return from the lambda only.
        const auto hand = [&](journal::Writer &writer, const journal::Record &r) {
            bool done = false, safe = false;
            writer.submit(journal::fileName(r), journal::toJson(r), this, [&](bool ok) {
                done = true;
                safe = ok;
            });
            QTRY_VERIFY(done);
            QVERIFY(safe);
            writer.waitIdle();
        };
        journal::Writer writer(config, spoolDir.path(), socket);
        hand(writer, first);
        QCOMPARE(service.received(), QList<QByteArray> {journal::toJson(first)});
        QVERIFY(jsonFiles(spoolDir.path()).isEmpty());

        // A refused record is not lost: it stays in the spool under its name, and it is there that
        // the third submission finds it.
        service.setAnswer("refused a newer format\n");
        hand(writer, second);
        QCOMPARE(jsonFiles(spoolDir.path()), QStringList {journal::fileName(second)});

        service.setAnswer("ok NAME.json\n");
        hand(writer, third);
        QVERIFY(jsonFiles(spoolDir.path()).isEmpty());
        // The refused one was offered again after it was put aside, and last
        // after the third.
        const QList<QByteArray> got = service.received();
        // At least four connections: the first record, the second when it was refused, the third,
        // and the second once more. There may be more, as the second may have been offered again
        // in between, so only the last two are compared exactly.
        QVERIFY(got.size() >= 4);
        QCOMPARE(got.mid(got.size() - 2),
                 (QList<QByteArray> {journal::toJson(third), journal::toJson(second)}));
        QVERIFY(writer.finish(5000));
        // The folder exists and could be written, so it being empty shows that the writer did not
        // fall back to it, not even after the refusal.
        QVERIFY(jsonFiles(folder.path()).isEmpty());
    }
#endif

    // --- Whole runs through the windows ---------------------------------------

    void recordedRuns_data()
    {
        // how selects the way the run is driven and endedBy the ending expected in the record.
        // They differ for the timeout row: an unanswered question does not end the test, which
        // goes on to its grade.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("endedBy");
        QTest::addColumn<int>("questions");
        QTest::newRow("six answers and the grade") << "grade"
                                                   << "grade" << 6;
        QTest::newRow("left after two answers") << "exit"
                                                << "exit" << 2;
        QTest::newRow("the program closed after three") << "quit"
                                                        << "quit" << 3;
        QTest::newRow("a question timed out") << "timeout"
                                              << "grade" << 6;
    }
    // Neither the spool nor the folder can be written: the selection window
    // and the name's form say so before a test, the test still ends with its
    // grade, and the record reaches the folder once it is there.
    void aJournalThatCannotRecordSaysSo()
    {
        QTemporaryDir base;
        // A file where the spool's folder would be: no spool, even for root.
        writeFile(base.filePath(QStringLiteral("home")), "a file, not a folder");
        const QString folder = base.filePath(QStringLiteral("journal"));
        journal::Config config;
        config.on = true;
        config.folder = folder;
        // The spool's path leads through "home", which is a file, so the folder cannot be created.
        // With the journal's folder missing too, a record has no place on the disk and exists only
        // in the running program until the folder appears.
        auto recorder = std::make_unique<JournalRecorder>(
            config, Form2, Form3, base.filePath(QStringLiteral("home/spool")));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->notRecordedLine()->isVisible(), 5000);
        QCOMPARE(recorder->notRecordedLine()->caption(),
                 QString::fromUtf16(StudentForm::NotRecorded));

        support::chooseLab(9);
        auto *form = Form2->findChild<StudentForm *>();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::NotRecorded));
        // A refusal in its place, and the warning back once the name is typed.
        form->Button1->click();
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::Refusal));
        // Key events and not setText(), because it is typing that has to bring the warning back.
        // QTest::keyClicks() sends its characters as Latin-1, which is why this name is in Latin
        // letters.
        QTest::keyClicks(form->Edit1, QStringLiteral("Petrov Petr, IB-22"));
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::NotRecorded));
        form->Button1->click();
        QTRY_VERIFY(Form3->isVisible());
        for (int k = 1; k <= 6; ++k) {
            rightButton()->click();
        }
        // The grade all the same, once the spool's wait is over.
        QTRY_VERIFY_WITH_TIMEOUT(!Form3->Label10->caption().isEmpty(), 5000);
        support::leaveTest();

        // The folder appears: the waiting record goes straight there.
        QVERIFY(QDir().mkpath(folder));
        // Asks for a new attempt now rather than at some later time. The recorder must still be
        // the same one, as it holds the only copy of the record. The warning has to go away as
        // well once the record has arrived.
        recorder->lookAgain();
        QTRY_VERIFY_WITH_TIMEOUT(jsonFiles(folder).size() == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder->notRecordedLine()->isVisible(), 5000);
        recorder.reset();
        const journal::Parsed parsed
            = journal::fromJson(readFile(folder + u'/' + jsonFiles(folder).first()));
        QVERIFY(parsed.record);
        QCOMPARE(parsed.record->right, 6);
    }

    void recordedRuns()
    {
        QFETCH(QString, how);
        QFETCH(QString, endedBy);
        QFETCH(int, questions);
        QTemporaryDir spoolDir, folder;
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        // Connects itself to the two windows as they stand. It is held by pointer so that the case
        // can destroy it before reading the folder, and the next case can attach one of its own.
        auto recorder = std::make_unique<JournalRecorder>(config, Form2, Form3, spoolDir.path());
        const QString student = QStringLiteral("Петров Пётр, ИБ-22 🧪");

        support::chooseLab(9);
        auto *form = Form2->findChild<StudentForm *>();
        QVERIFY(form && form->isVisible());
        // The test window must not open before the name has been given; it appears only after the
        // button of the name's form.
        QVERIFY(!Form3->isVisible());
        form->Edit1->setText(student);
        form->Button1->click();
        QTRY_VERIFY(Form3->isVisible());

        const int answers
            = how == QLatin1String("grade") || how == QLatin1String("timeout") ? 6 : questions;
        for (int k = 1; k <= answers; ++k) {
            // Only the second question of the timeout run goes unanswered, by letting the whole
            // time limit pass. Otherwise odd questions are answered right and even ones wrong, so
            // both six-question runs end with 3 right and 3 wrong, and the run of three with 2 and
            // 1.
            if (how == QLatin1String("timeout") && k == 2) {
                support::tick(AnswerTimeLimit);
            } else {
                (k % 2 ? rightButton() : wrongButton())->click();
            }
        }
        if (how == QLatin1String("grade") || how == QLatin1String("timeout")) {
            // The grade shows once the record is in the spool.
            QTRY_VERIFY(!Form3->Label10->caption().isEmpty());
            // Either place will do: the writer's thread may already have moved the record on from
            // the spool to the folder by the time the grade is seen.
            QVERIFY(!jsonFiles(spoolDir.path()).isEmpty() || !jsonFiles(folder.path()).isEmpty());
            support::leaveTest();
        } else if (how == QLatin1String("exit")) {
            support::leaveTest();
        } else {
            // Has to come before leaveTest(), or the record would be closed as an ordinary exit.
            // The leaveTest() after it puts the windows back for the next case and must not add a
            // second record, which the count of one file checks.
            recorder->programEnding();
            support::leaveTest();
        }
        // Waiting first and destroying second makes sure the delivery is over before the folder is
        // listed.
        recorder->waitIdle();
        recorder.reset();

        const QStringList files = jsonFiles(folder.path());
        QCOMPARE(files.size(), 1);
        const journal::Parsed parsed = journal::fromJson(readFile(folder.filePath(files.first())));
        QVERIFY2(parsed.record, qPrintable(parsed.problem));
        const journal::Record &r = *parsed.record;
        QCOMPARE(r.student, student);
        QCOMPARE(r.work, 9);
        QCOMPARE(journal::endingName(r.endedBy), endedBy);
        QCOMPARE(r.questions.size(), questions);
        // An unanswered question counts as wrong, so the two counts add up to the number of
        // questions seen in the timeout run too.
        QCOMPARE(r.right + r.wrong, questions);
        QCOMPARE(r.grade.isEmpty(), endedBy != QLatin1String("grade"));
        if (endedBy == QLatin1String("grade")) {
            QCOMPARE(r.grade, gradeFor(r.right));
        }
        for (const journal::Question &q : r.questions) {
            QCOMPARE(q.work, 9);
            QVERIFY(q.number >= 1 && q.number <= QuestionCount);
            // q.number is the question's place in the bank and not its turn in the test, so the
            // turn is told by address: the loop runs over references, and &q is the element
            // itself. The second question asked is the one at index 1.
            QCOMPARE(q.timedOut, how == QLatin1String("timeout") && &q == &r.questions[1]);
            if (!q.timedOut) {
                QVERIFY(!q.answer.isEmpty());
            }
        }
        QVERIFY(jsonFiles(spoolDir.path()).isEmpty());
    }

    // A test asked from a bank file: the record names the file's bank and
    // each question by its place in the file and its revision, and adds up
    // against that file. A retired question keeps its place: the ones after
    // it keep their numbers.
    void aBankFilesTestRecordedWithItsRevisions()
    {
        int lab = 0;
        for (const bank::LabBlock &block : bank::compiled().blocks()) {
            // The first block with more than the minimum of questions. One of its questions is
            // retired below, and the block must still have enough left to be asked.
            if (lab == 0 && block.questionCount() > bank::QuestionsPerBlockMin) {
                lab = block.labNumber;
            }
        }
        QVERIFY(lab > 0);
        std::vector<bank::WorkText> works = bank::compiled().works();
        for (bank::WorkText &w : works) {
            for (std::size_t at = 0; at < w.questions.size(); ++at) {
                // Gives each question of the chosen block a revision that tells its place: index
                // 2, question number 3, gets 10 + 2 = 12. The check below computes 10 + 3 - 1 =
                // 12. If numbering skipped the retired question, number and revision would no
                // longer agree.
                w.questions[at].revision = w.labNumber == lab ? 10 + int(at) : 1;
            }
            if (w.labNumber == lab) {
                w.questions[0].retired = true;
            }
        }
        const QString id = QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d");
        bank::setInUse(bank::Bank::make(id, std::move(works)));
        // Runs however the case ends, also when a failing check returns early, so later cases do
        // not get this bank. It is declared before the recorder and so runs after the recorder is
        // gone.
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        QTemporaryDir spoolDir, folder;
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        auto recorder = std::make_unique<JournalRecorder>(config, Form2, Form3, spoolDir.path());
        support::chooseLab(lab);
        auto *form = Form2->findChild<StudentForm *>();
        QVERIFY(form && form->isVisible());
        form->Edit1->setText(QStringLiteral("Петров Пётр, ИБ-22"));
        form->Button1->click();
        QTRY_VERIFY(Form3->isVisible());
        QStringList asked;
        for (int k = 1; k <= 6; ++k) {
            // The caption has to be read before the click, which moves on to the next question.
            // The texts are compared with the record below by position.
            asked << Form3->Label4->caption();
            (k % 2 ? rightButton() : wrongButton())->click();
        }
        QTRY_VERIFY(!Form3->Label10->caption().isEmpty());
        support::leaveTest();
        recorder->waitIdle();
        recorder.reset();
        const QStringList files = jsonFiles(folder.path());
        QCOMPARE(files.size(), 1);
        const journal::Parsed parsed = journal::fromJson(readFile(folder.filePath(files.first())));
        QVERIFY2(parsed.record, qPrintable(parsed.problem));
        QCOMPARE(parsed.record->bankId, id);
        for (int i = 0; i < parsed.record->questions.size(); ++i) {
            const journal::Question &q = parsed.record->questions[i];
            // Question 1 is the retired one and must not be asked, so the smallest number possible
            // is 2.
            QVERIFY(q.number >= 2);
            QCOMPARE(q.revision, 10 + q.number - 1);
            // Looks the question up by the recorded number and revision, as somebody reading the
            // record later would, and compares its text with what was on the screen.
            const bank::BankQuestion *named = bank::inUse().version(lab, q.number, q.revision);
            QVERIFY(named);
            QCOMPARE(bank::toQString(named->text), asked[i]);
        }
        QCOMPARE(journal::checkRecord(*parsed.record), QStringList());
        // Graded afresh from the recorded answers against the bank in use. The loop answered
        // questions 1, 3 and 5 right, hence 3.
        QCOMPARE(journal::gradeRecord(*parsed.record).right, 3);
    }

    // The student's form: refuses a blank name with a line, opens empty each
    // time, and Отмена goes back with no test.
    void studentForm()
    {
        QTemporaryDir spoolDir, folder;
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        auto recorder = std::make_unique<JournalRecorder>(config, Form2, Form3, spoolDir.path());
        support::chooseLab(1);
        auto *form = Form2->findChild<StudentForm *>();
        QVERIFY(form && form->isVisible());
        form->Edit1->setText(QStringLiteral("   "));
        form->Button1->click();
        QVERIFY(form->isVisible());
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::Refusal));
        // A real name is left in the field before Отмена, so that the empty field at the next
        // opening shows it was cleared and not merely never filled. The same form object is used
        // both times.
        form->Edit1->setText(QStringLiteral("Иванов"));
        form->Button2->click();
        QVERIFY(!form->isVisible());
        QVERIFY(!Form3->isVisible());
        support::chooseLab(1);
        QVERIFY(form->isVisible());
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(form->Label2->caption().isEmpty());
        form->Button2->click();
        recorder.reset();
        QVERIFY(jsonFiles(folder.path()).isEmpty());
        QVERIFY(jsonFiles(spoolDir.path()).isEmpty());
    }

    // Names as the dialog, the account or the roster give them, through a
    // whole test into the folder: each read back as a record that counts.
    void oddNamesReachTheFolderReadable_data()
    {
        QTest::addColumn<QString>("how"); // typed, account, roster
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed with a tab") << "typed" << QStringLiteral("Иванов\tИван, ИБ-21")
                                          << QStringLiteral("Иванов Иван, ИБ-21");
        QTest::newRow("typed, turned round")
            << "typed" << QStringLiteral("\u202e12-БИ ,навИ вонавИ")
            << QStringLiteral("12-БИ ,навИ вонавИ");
        QTest::newRow("pasted, 300 characters")
            << "typed" << QString(300, u'ж') << QString(200, u'ж');
        // Not a blank name as typed, but nothing is left of it once the control characters are
        // gone. The empty stored text tells the case to expect a refusal instead of a record.
        QTest::newRow("nothing but control characters")
            << "typed" << QStringLiteral("\x01\x02") << QString();
        QTest::newRow("an account's name with a mark")
            << "account" << QStringLiteral("Иванов\u200f Иван") << QStringLiteral("Иванов Иван");
        QTest::newRow("a roster's name with an override")
            << "roster" << QStringLiteral("Иванов\u202e Иван") << QStringLiteral("Иванов Иван");
    }
    void oddNamesReachTheFolderReadable()
    {
        QFETCH(QString, how);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QTemporaryDir spoolDir, folder, dir;
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        config.student = how == QLatin1String("account") ? journal::StudentFrom::Account
                                                         : journal::StudentFrom::Ask;
        if (how == QLatin1String("roster")) {
            config.roster = dir.filePath(QStringLiteral("roster.csv"));
            // Splits the given name at its blank into the surname and name columns. For "Иванов",
            // U+202E, blank, "Иван" the mark ends up in the surname's column, so the name reaches
            // the roster's reader with the mark still in it.
            writeFile(config.roster,
                      (QStringLiteral("Группа;Фамилия;Имя\nХТ-23;") + given.section(u' ', 0, 0)
                       + u';' + given.section(u' ', 1) + u'\n')
                          .toUtf8());
        }
        auto recorder = std::make_unique<JournalRecorder>(config, Form2, Form3, spoolDir.path());
        recorder->setAccount({QStringLiteral("s07"), given});
        if (how == QLatin1String("roster")) {
            // The roster is read in the background. It has to be there before the lab is chosen,
            // because the form offers the lists only if there is a roster when it opens.
            QTRY_VERIFY(recorder->rosterWatch()->roster());
            QCOMPARE(int(recorder->rosterWatch()->roster()->entries.size()), 1);
        }
        support::chooseLab(9);
        auto *form = Form2->findChild<StudentForm *>();
        if (how == QLatin1String("typed")) {
            QVERIFY(form && form->isVisible());
            form->Edit1->setText(given);
            form->Button1->click();
            if (stored.isEmpty()) {
                // Nothing left to be a name: refused, as a blank one.
                QVERIFY(form->isVisible());
                QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::Refusal));
                // Closes the form before the early return, so that the next row finds the windows
                // without it. The recorder is destroyed by its unique_ptr on the way out.
                form->Button2->click();
                return;
            }
        } else if (how == QLatin1String("roster")) {
            QVERIFY(form && form->isVisible() && form->choosing());
            form->ListBox2->choose(0);
            form->Button1->click();
        }
        QTRY_VERIFY(Form3->isVisible());
        rightButton()->click();
        support::leaveTest();
        recorder->waitIdle();
        recorder.reset();

        // Reads the whole folder the way the collected records are read, which is stricter than
        // parsing the one file: a name the reader objects to would come back as a problem instead
        // of an entry.
        const journal::Reading reading = journal::readFolder(folder.path());
        QVERIFY2(reading.problems.empty(),
                 qPrintable(reading.problems.empty() ? QString() : reading.problems[0].reason));
        QCOMPARE(int(reading.entries.size()), 1);
        QCOMPARE(reading.entries[0].record.student, stored);
    }

    // --- The roster for the dialog --------------------------------------------

    // A roster file that does not answer (a pipe no one writes to yet, as
    // a share that hangs) holds up neither the start nor the look before a
    // test; what it turns out to be arrives later.
    void aRosterThatDoesNotAnswerHoldsUpNoOne()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("roster.csv"));
        // Opening a named pipe for reading blocks until somebody opens it for writing, so the
        // reading is reliably stuck without any timing in the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        journal::RosterWatch watch(path, nullptr, 0);
        QSignalSpy changed(&watch, &journal::RosterWatch::changed);
        watch.look();
        // look() has come back although the file has not answered, so the waiting happens away
        // from this thread. No roster and no signal may appear until the pipe gives way.
        QVERIFY(watch.looking());
        QCoreApplication::processEvents();
        QVERIFY(!watch.roster());
        QCOMPARE(changed.count(), 0);
        // The other end opens at last: the reading ends, and a pipe is no roster.
        QFile writer(path);
        // Opening the writing end releases the blocked reader, and closing it with nothing written
        // gives it the end of the file. Without this step the reading would still be stuck when
        // watch is destroyed.
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.close();
        // changed() is also sent when a reading ends in an error, so whoever listens has to look
        // at error() as well as roster().
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(!watch.roster());
        QVERIFY(!watch.error().isEmpty());
#else
        QSKIP("no named pipes here");
#endif
    }

    // Read again only when the file's size or time changed, at most once an
    // interval; a file gone bad keeps the roster read before it.
    void theRosterIsReadAgainWhenItChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("roster.csv"));
        writeFile(path, "Группа;ФИО\nХТ-23;Гончарова Анна Петровна\n");
        journal::RosterWatch watch(path, nullptr, 0);
        QSignalSpy changed(&watch, &journal::RosterWatch::changed);
        // The first reading is started by the constructor; look() has not been called yet. Waiting
        // for the signal makes sure it is over before the next look.
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(watch.roster() && watch.error().isEmpty());
        QCOMPARE(watch.roster()->entries.size(), std::size_t(1));
        watch.look();
        // An unchanged file is looked at but brings no signal: the count is still 1 after the look
        // has ended.
        QTRY_VERIFY(!watch.looking());
        QCOMPARE(changed.count(), 1);

        // One entry more also makes the file longer. The size changes even if both writes fall
        // within one step of the file system's clock.
        writeFile(path, "Группа;ФИО\nХТ-23;Гончарова Анна Петровна\nХТ-23;Алёшин Пётр\n");
        watch.look();
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(watch.roster()->entries.size(), std::size_t(2));

        static constexpr char notAWorkbook[] = "PK\x03\x04 not a workbook";
        // The explicit length leaves out the zero that ends the literal, which sizeof counts.
        writeFile(path, QByteArray(notAWorkbook, sizeof notAWorkbook - 1));
        watch.look();
        QTRY_COMPARE(changed.count(), 3);
        QVERIFY(!watch.error().isEmpty());
        QCOMPARE(watch.roster()->entries.size(), std::size_t(2));

        // Within the interval no look starts at all.
        journal::RosterWatch slow(path, nullptr, 3600 * 1000);
        // The constructor's own look is let through first. The one after it falls within the
        // interval of 3600 * 1000 ms, an hour, so looking() is still false right after the call.
        QTRY_VERIFY(!slow.looking());
        slow.look();
        QVERIFY(!slow.looking());
    }

    void anAccountFindsItsEntry_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<int>("entry");
        QTest::newRow("surname, name, patronymic") << u"Гончарова Анна Петровна"_qs << 0;
        // Capitals against small letters and е against ё must not matter: this is the entry at
        // index 1, Алёшин Пётр Ильич.
        QTest::newRow("case and ё aside") << u"АЛЕШИН пётр ильич"_qs << 1;
        QTest::newRow("no patronymic") << u"Алёшин Пётр"_qs << 1;
        QTest::newRow("name first") << u"Анна Гончарова"_qs << 0;
        // Index 3 has no patronymic in the roster, so there is nothing to contradict the
        // account's. A patronymic that does contradict, as in the next row, rules the entry out.
        QTest::newRow("a patronymic the roster lacks") << u"Сидоров Иван Петрович"_qs << 3;
        QTest::newRow("another patronymic") << u"Гончарова Анна Ивановна"_qs << -1;
        // Indexes 2 and 4 are both Петров Пётр, and the account gives no patronymic to choose by.
        // The result is -1 rather than the first of the two; the next row adds the patronymic and
        // gets 2.
        QTest::newRow("two of that name") << u"Петров Пётр"_qs << -1;
        QTest::newRow("two of that name, told apart") << u"Петров Пётр Петрович"_qs << 2;
        QTest::newRow("a surname alone") << u"Гончарова"_qs << -1;
        QTest::newRow("a login") << u"student07"_qs << -1;
    }
    void anAccountFindsItsEntry()
    {
        QFETCH(QString, fullName);
        QFETCH(int, entry);
        journal::Roster roster;
        // The rows above refer to these entries by position, counted from 0, so a new entry
        // belongs at the end.
        roster.entries = {
            {u"ХТ-23"_qs, u"Гончарова"_qs, u"Анна"_qs, u"Петровна"_qs},
            {u"ХТ-23"_qs, u"Алёшин"_qs, u"Пётр"_qs, u"Ильич"_qs},
            {u"ИБ-22"_qs, u"Петров"_qs, u"Пётр"_qs, u"Петрович"_qs},
            {u"ИБ-22"_qs, u"Сидоров"_qs, u"Иван"_qs, QString()},
            {u"ИБ-21"_qs, u"Петров"_qs, u"Пётр"_qs, u"Ильич"_qs},
        };
        QCOMPARE(journal::entryNamed(roster, fullName), entry);
    }

    // Who took the test, as the record keeps it: chosen from the roster,
    // typed after «Нет в списке», or the account's name found in the roster.
    void theRosterIntoTheRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("group");
        QTest::newRow("chosen") << "chosen" << u"Алёшин Пётр Ильич"_qs << u"ХТ-23"_qs;
        // The group named in the typed text is not taken apart: the record keeps the text as the
        // student and leaves the group empty.
        QTest::newRow("not listed, typed") << "typed" << u"Новиков Олег, ХТ-23"_qs << QString();
        // The record keeps the account's own spelling, in small letters here, as the student. The
        // group and the roster fields come from the entry that was found.
        QTest::newRow("an account in the roster") << "account" << u"алёшин пётр"_qs << u"ХТ-23"_qs;
        QTest::newRow("an account not in it") << "account" << u"Новиков Олег"_qs << QString();
    }
    void theRosterIntoTheRecord()
    {
        QFETCH(QString, how);
        QFETCH(QString, student);
        QFETCH(QString, group);
        QTemporaryDir spoolDir, folder, dir;
        const QString path = dir.filePath(QStringLiteral("roster.csv"));
        writeFile(path,
                  "Группа;ФИО\nХТ-23;Гончарова Анна Петровна\nХТ-23;Алёшин Пётр Ильич\n"
                  "ИБ-22;Петров Пётр Петрович\n");
        journal::Config config;
        config.on = true;
        config.folder = folder.path();
        config.roster = path;
        config.student = how == QLatin1String("account") ? journal::StudentFrom::Account
                                                         : journal::StudentFrom::Ask;
        auto recorder = std::make_unique<JournalRecorder>(config, Form2, Form3, spoolDir.path());
        recorder->setAccount({QStringLiteral("s07"), student});
        QTRY_VERIFY(recorder->rosterWatch()->roster());
        support::chooseLab(9);
        auto *form = Form2->findChild<StudentForm *>();
        if (how == QLatin1String("account")) {
            // With the name taken from the account, the recorder makes no form at all. This also
            // relies on the recorders of earlier cases having taken their forms with them when
            // they were destroyed.
            QVERIFY(!form);
        } else {
            QVERIFY(form && form->isVisible() && form->choosing());
            if (how == QLatin1String("chosen")) {
                // The first list holds the groups, and its first line is ХТ-23. Typing "але" in
                // the second then picks Алёшин, with е standing for ё.
                form->ListBox1->choose(0);
                form->ListBox2->type(u"але"_qs);
            } else {
                // Button3 leads from the lists to the typed name, so Edit1 is filled only after
                // it.
                form->Button3->click();
                form->Edit1->setText(student);
            }
            form->Button1->click();
        }
        QTRY_VERIFY(Form3->isVisible());
        rightButton()->click();
        support::leaveTest();
        recorder->waitIdle();
        recorder.reset();

        const QStringList files = jsonFiles(folder.path());
        QCOMPARE(files.size(), 1);
        const journal::Parsed parsed = journal::fromJson(readFile(folder.filePath(files.first())));
        QVERIFY2(parsed.record, qPrintable(parsed.problem));
        const journal::Record &r = *parsed.record;
        QCOMPARE(r.student, student);
        QCOMPARE(r.group, group);
        // The roster fields are set exactly when an entry was chosen or found. They hold the entry
        // in the roster's spelling, for the account run too, where the name was given without a
        // patronymic.
        QCOMPARE(r.roster.isSet(), !group.isEmpty());
        if (r.roster.isSet()) {
            QCOMPARE(r.roster.group, u"ХТ-23"_qs);
            QCOMPARE(r.roster.surname, u"Алёшин"_qs);
            QCOMPARE(r.roster.name, u"Пётр"_qs);
            QCOMPARE(r.roster.patronymic, u"Ильич"_qs);
        }
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
