/*
 * Carries one record to the delivery service over a local stream socket and reads back its
 * one-line answer. handIn connects, sends the bytes, closes its sending side and turns the answer
 * into an outcome, with a single clock bounding the waits from start to end. handInAnswer builds
 * that same line for the service, so its words and the parsing in handIn must change together. The
 * socket's path is kept once for the process, the usual one unless another was set. On Windows
 * stubs take the place of all this and a hand-in fails.
 */
#include "handin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#endif

namespace journal {

// The reader stops at the first newline, so those inside the text become spaces: Refused with a
// text of two lines "a" and "b" gives "refused a b" and one closing newline.
QByteArray handInAnswer(HandIn::Outcome outcome, const QString &text)
{
    const char *word = outcome == HandIn::Taken ? "ok"
        : outcome == HandIn::Refused            ? "refused"
                                                : "error";
    QString line = text;
    line.replace(u'\n', u' ');
    return QByteArray(word) + ' ' + line.toUtf8() + '\n';
}

#ifdef Q_OS_WIN

void setDeliverySocket(const QString &)
{
}

QString deliverySocket()
{
    return {};
}

bool deliveryInstalled(const QString &)
{
    return false;
}

HandIn handIn(const QString &, const QByteArray &, int, int)
{
    return {HandIn::Failed, QStringLiteral("no delivery service on this system")};
}

#else

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Owns the descriptor, so that each early return in handIn closes it. Copying is deleted because
// two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Waits for the socket to be ready for events, until the deadline.
bool ready(int fd, short events, const QElapsedTimer &clock, int waitMs)
{
    for (;;) {
        // Worked out anew each round, so that signals interrupting poll do not stretch the
        // deadline.
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0) {
            return false;
        }
        pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        // An error or a hang-up on the socket also counts as ready: the send or recv that follows
        // reports it.
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

namespace {
QString &otherSocket()
{
    static QString socket;
    return socket;
}
} // namespace

void setDeliverySocket(const QString &socket)
{
    otherSocket() = socket;
}

QString deliverySocket()
{
    const QString &other = otherSocket();
    return other.isEmpty() ? QStringLiteral("/run/tamviron/deliver.socket") : other;
}

bool deliveryInstalled(const QString &socket)
{
    return !socket.isEmpty() && QFileInfo::exists(socket);
}

HandIn handIn(const QString &socket, const QByteArray &record, int waitMs, int connectMs)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // One byte must stay free for the closing zero, which is there already because address starts
    // zeroed: of the 108 bytes Linux gives, a path may take 107.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(address.sun_path)) {
        return {HandIn::Failed, QStringLiteral("the socket's name is too long")};
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // Non-blocking, so that send and recv cannot hang past the deadline; the waiting is done in
    // ready.
    const Descriptor s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.fd() < 0) {
        return {HandIn::Failed, errnoText(errno)};
    }
    // A full backlog says EAGAIN at once: tried again for a while.
    for (;;) {
        if (::connect(s.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
            break;
        }
        const int code = errno;
        if (code == EINTR) {
            continue;
        }
        // With the default limits, 1000 and 1500 ms, a full backlog is retried for one second,
        // which leaves about half a second for the record and the answer.
        if (code != EAGAIN || clock.elapsed() >= std::min(connectMs, waitMs)) {
            return {HandIn::Failed, errnoText(code)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    qsizetype sent = 0;
    while (sent < record.size()) {
        if (!ready(s.fd(), POLLOUT, clock, waitMs)) {
            return {HandIn::Failed, QStringLiteral("the service takes no record")};
        }
        const ssize_t n = ::send(s.fd(), record.constData() + sent,
                                 static_cast<size_t>(record.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return {HandIn::Failed, errnoText(errno)};
        }
        sent += n;
    }
    ::shutdown(s.fd(), SHUT_WR);
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 4096) {
        if (!ready(s.fd(), POLLIN, clock, waitMs)) {
            return {HandIn::Failed, QStringLiteral("the service did not answer in time")};
        }
        char buffer[1024];
        const ssize_t n = ::recv(s.fd(), buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n < 0) {
            return {HandIn::Failed, errnoText(errno)};
        }
        if (n == 0) {
            break;
        }
        answer.append(buffer, static_cast<int>(n));
    }
    const QString line = QString::fromUtf8(answer.left(answer.indexOf('\n'))).trimmed();
    // Takes all after the first space, so a reason of several words stays whole: "refused larger
    // than 64 KB" gives "larger than 64 KB".
    const QString text = line.section(u' ', 1);
    if (line.startsWith(QLatin1String("ok ")) && !text.isEmpty()) {
        return {HandIn::Taken, text};
    }
    if (line.startsWith(QLatin1String("refused "))) {
        return {HandIn::Refused, text};
    }
    if (line.startsWith(QLatin1String("error "))) {
        return {HandIn::Failed, text};
    }
    return {HandIn::Failed,
            line.isEmpty() ? QStringLiteral("the service closed without an answer")
                           : QStringLiteral("an answer not understood: %1").arg(line.left(200))};
}

#endif

} // namespace journal
