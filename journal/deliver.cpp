// tamviron-deliver: the lab's delivery service. systemd starts it for each
// connection to /run/tamviron/deliver.socket, the connected socket on its
// standard input and output, as the user tamviron, the only one who may
// write into the journal folder. It takes one record, stamps it with the
// caller's account as the kernel tells it (never the record's word), this
// computer and the time of arrival, checks it against the bank, keeps it in
// its own spool, answers once it is on the disk, and then copies what its
// spool holds into the folder. Everything it takes or refuses is said on
// standard error, which systemd's journal keeps.
//
// Usage: tamviron-deliver [--spool DIR]          one hand-in on standard input
//        tamviron-deliver --flush [--spool DIR]  only the copying (the timer)
#include "journal/account.h"
#include "journal/config.h"
#include "journal/handin.h"
#include "journal/record.h"
#include "journal/regrade.h"
#include "journal/spool.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using journal::Record;

// How long a caller may take to send its record: a program sends it at once.
constexpr int ReadWaitMs = 5000;
// How long a hand-in waits for another one's copying into the folder.
constexpr int LockWaitMs = 10000;
// Records in the folder are the service's own, well under this.
constexpr qint64 FolderRecordMaxBytes = 1024 * 1024;

void say(const QString &line)
{
    std::fprintf(stderr, "tamviron-deliver: %s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

// The caller's record, up to one byte more than the service takes.
std::optional<QByteArray> readRecord(int fd, QString *why)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray bytes;
    for (;;) {
        const qint64 left = ReadWaitMs - clock.elapsed();
        pollfd p {fd, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            *why = QStringLiteral("no whole record within %1 s").arg(ReadWaitMs / 1000);
            return std::nullopt;
        }
        char buffer[16384];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<int>(n));
        if (bytes.size() > journal::HandInMaxBytes) {
            return bytes;
        }
    }
}

void answer(journal::HandIn::Outcome outcome, const QString &text)
{
    const QByteArray line = journal::handInAnswer(outcome, text);
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(STDOUT_FILENO, line.constData() + sent,
                                 static_cast<size_t>(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the caller is gone: it keeps the record in its own spool
        }
        sent += n;
    }
}

QString loginOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    // An account the system cannot name now: its number stands for it.
    return QString::number(uid);
}

// The id the record is kept under: made from the account and the id the
// program chose, so that no one hands in a record under the id of another's
// (a reader counts one record of an id), and a record handed in twice by
// its program keeps one id.
QString keptId(const QString &account, const QString &claimedId)
{
    const QByteArray key = "tamviron-deliver\n" + account.toUtf8() + '\n' + claimedId.toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

// The test itself, without what the service added: two records of one id
// are one test when these agree (a spool in a home on a share may be handed
// in again from another computer).
QByteArray testOf(Record record)
{
    record.receipt = {};
    record.computer.clear();
    return journal::toJson(record);
}

struct Kept
{
    QString name;
    Record record;
};

// The record of this id among the folder's files, found by the id's first
// digits in their names.
std::optional<Kept> findKept(const QString &folder, const QString &id)
{
    const QString mark = u'_' + id.left(12);
    QDirIterator files(folder, QDir::Files);
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        const auto at = name.lastIndexOf(mark);
        if (at < 0 || !name.endsWith(QLatin1String(".json"))) {
            continue;
        }
        const QString rest = name.mid(at + mark.size());
        if (rest != QLatin1String(".json") && !rest.startsWith(u'-')) {
            continue;
        }
        QFile file(files.filePath());
        if (!file.open(QIODevice::ReadOnly) || file.size() > FolderRecordMaxBytes) {
            continue;
        }
        const journal::Parsed parsed = journal::fromJson(file.readAll());
        if (parsed.record && parsed.record->id == id) {
            return Kept {name, *parsed.record};
        }
    }
    return std::nullopt;
}

// Copies what the spool holds into the journal folder, oldest first; what
// cannot go now stays for the next hand-in or the timer.
int deliverAll(journal::Spool &spool)
{
    const journal::Config config = journal::systemConfig();
    for (const QString &problem : config.problems) {
        say(QStringLiteral("%1: %2").arg(config.source, problem));
    }
    if (!config.on || config.folder.isEmpty()) {
        if (!spool.waiting().isEmpty()) {
            say(QStringLiteral("no journal folder is configured: %1 records wait in %2")
                    .arg(spool.waiting().size())
                    .arg(spool.folder()));
        }
        return 0;
    }
    // One copies at a time, the others wait for it: two would copy a
    // record twice, and one that gave up could leave a record behind.
    journal::ProcessLock lock;
    QElapsedTimer clock;
    clock.start();
    while (!lock.tryLock(spool.folder() + QStringLiteral("/deliver.lock"))) {
        if (clock.elapsed() > LockWaitMs) {
            say(QStringLiteral("another copy into the folder is still running"));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int failed = 0;
    for (const QString &name : spool.waiting()) {
        bool read = false;
        QString error;
        const journal::Parsed parsed = journal::fromJson(spool.read(name, &read, &error));
        if (read && parsed.record) {
            // The first arrival of an id stands: a second is a copy, or a
            // test written over one already delivered.
            if (const auto kept = findKept(config.folder, parsed.record->id)) {
                if (testOf(kept->record) != testOf(*parsed.record)) {
                    say(QStringLiteral("%1 not delivered: %2 holds another test under its id")
                            .arg(name, kept->name));
                }
                spool.remove(name);
                continue;
            }
        }
        const journal::Delivery delivery = spool.deliver(name, config.folder, &error);
        if (delivery != journal::Delivery::Delivered) {
            say(QStringLiteral("%1 stays in %2: %3").arg(name, spool.folder(), error));
            ++failed;
            if (delivery == journal::Delivery::FolderFailed) {
                break;
            }
        }
    }
    return failed;
}

int handIn(journal::Spool &spool)
{
    ucred caller {};
    socklen_t size = sizeof(caller);
    if (::getsockopt(STDIN_FILENO, SOL_SOCKET, SO_PEERCRED, &caller, &size) != 0) {
        say(QStringLiteral("standard input is not a local socket: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 2;
    }
    const QString account = loginOf(caller.uid);
    const QString who
        = QStringLiteral("%1 (uid %2, pid %3)").arg(account).arg(caller.uid).arg(caller.pid);
    const auto refuse = [&](const QString &why) {
        say(QStringLiteral("refused from %1: %2").arg(who, why));
        answer(journal::HandIn::Refused, why);
        return 0;
    };

    QString why;
    const std::optional<QByteArray> bytes = readRecord(STDIN_FILENO, &why);
    if (!bytes) {
        return refuse(why);
    }
    if (bytes->size() > journal::HandInMaxBytes) {
        return refuse(QStringLiteral("larger than %1 KB").arg(journal::HandInMaxBytes / 1024));
    }
    const journal::Parsed parsed = journal::fromJson(*bytes);
    if (!parsed.record) {
        return refuse(QStringLiteral("not a record: %1").arg(parsed.problem));
    }

    // Written anew from what was read: keys of the caller's own (a
    // "received" or "doubts" of its making) do not pass.
    Record record = *parsed.record;
    const QString claimedId = record.id;
    record.id = keptId(account, claimedId);
    if (record.account != account) {
        record.receipt.accountClaimed = record.account;
    }
    record.account = account;
    record.computer = journal::computerName();
    record.receipt.received = QDateTime::currentDateTime();
    record.receipt.doubts = journal::checkRecord(record);
    const QString name = journal::fileName(record);

    // Handed in again while it still waits here: the first stands.
    if (const auto kept = findKept(spool.folder(), record.id)) {
        say(testOf(kept->record) == testOf(record)
                ? QStringLiteral("handed in again by %1: %2").arg(who, kept->name)
                : QStringLiteral("from %1: another test under the id of %2, not taken")
                      .arg(who, kept->name));
        answer(journal::HandIn::Taken, kept->name);
        ::shutdown(STDIN_FILENO, SHUT_RDWR);
        return deliverAll(spool) == 0 ? 0 : 1;
    }
    QString error;
    if (!spool.put(name, journal::toJson(record), &error)) {
        say(QStringLiteral("cannot keep a record from %1 in %2: %3")
                .arg(who, spool.folder(), error));
        answer(journal::HandIn::Failed, QStringLiteral("the service cannot keep it now"));
        return 1;
    }
    answer(journal::HandIn::Taken, name);
    // The caller goes on at once; the copying is the service's own business.
    ::shutdown(STDIN_FILENO, SHUT_RDWR);

    QString line
        = QStringLiteral("handed in by %1: record %2 (the program's %3), work %4, %5, %6")
              .arg(who, record.id, claimedId)
              .arg(record.work)
              .arg(record.grade.isEmpty()
                       ? QStringLiteral("no grade (%1)").arg(journal::endingName(record.endedBy))
                       : record.grade,
                   name);
    if (!record.receipt.accountClaimed.isEmpty()) {
        line += QStringLiteral("; the record named the account \"%1\"")
                    .arg(record.receipt.accountClaimed);
    }
    if (!record.receipt.doubts.isEmpty()) {
        line += QStringLiteral("; does not add up: %1")
                    .arg(record.receipt.doubts.join(QStringLiteral("; ")));
    }
    say(line);
    return deliverAll(spool) == 0 ? 0 : 1;
}

void usage()
{
    std::fprintf(stderr,
                 "usage: tamviron-deliver [--flush] [--spool DIR]\n"
                 "  one record on standard input (a socket systemd has accepted);\n"
                 "  --flush: only copy what the spool holds into the journal folder\n");
}

} // namespace

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // systemd gives no locale: names and texts are UTF-8 here, as Qt 6 takes them.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
#endif
    // The folder's group (the teachers) reads; no one else.
    ::umask(027);
    bool flush = false;
    QString spoolFolder = QStringLiteral("/var/spool/tamviron");
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--flush") {
            flush = true;
        } else if (arg == "--spool" && i + 1 < argc) {
            spoolFolder = QFile::decodeName(argv[++i]);
        } else {
            usage();
            return 2;
        }
    }
    // Records of the department's bank file are checked against it.
    if (const journal::BankFileUse use = journal::useBankFile(journal::systemConfig().bankFile);
        !use.problem.isEmpty()) {
        say(QStringLiteral("bank: %1: %2").arg(use.path, use.problem));
    }
    journal::Spool spool(spoolFolder);
    // The folder is the service's, read by the teachers' group: no one else.
    spool.setDeliveredMode(journal::FileMode::Group);
    spool.removeUnfinished();
    return flush ? (deliverAll(spool) == 0 ? 0 : 1) : handIn(spool);
}
