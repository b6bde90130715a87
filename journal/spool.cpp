#include "spool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace journal {

namespace {

enum class Created { Yes, Exists, Failed };

#ifdef Q_OS_WIN

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lastError()
{
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message
        = text ? QString::fromWCharArray(text).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return message;
}

Created createNew(const QString &path, const QByteArray &bytes, QString *error)
{
    HANDLE file = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        *error = lastError();
        return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? Created::Exists
                                                                         : Created::Failed;
    }
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD written = 0;
        ok = WriteFile(file, data, static_cast<DWORD>(std::min<qint64>(left, 1 << 20)), &written,
                       nullptr)
            && written > 0;
        data += written;
        left -= written;
    }
    ok = ok && FlushFileBuffers(file);
    if (!ok) {
        *error = lastError();
    }
    if (!CloseHandle(file) && ok) {
        *error = lastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileW(native(path).c_str());
        return Created::Failed;
    }
    return Created::Yes;
}

#else

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

Created createNew(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno;
        *error = errnoText(code);
        return code == EEXIST ? Created::Exists : Created::Failed;
    }
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        ok = written > 0;
        if (ok) {
            data += written;
            left -= written;
        }
    }
    int code = ok ? 0 : (errno ? errno : ENOSPC);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        code = errno;
    }
    // A network file system may report a failed write only here.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        *error = errnoText(code);
        ::unlink(name.constData());
        return Created::Failed;
    }
    return Created::Yes;
}

#endif

QByteArray readAll(const QString &path, bool *ok, QString *error = nullptr)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok && error) {
        *error = file.errorString();
    }
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

bool writeNewFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return createNew(path, bytes, error) == Created::Yes;
}

bool renameNoReplace(const QString &from, const QString &to, QString *error, bool *refused)
{
    *refused = false;
#ifdef Q_OS_WIN
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD code = GetLastError();
    *error = lastError();
    *refused = code == ERROR_ACCESS_DENIED || code == ERROR_NOT_SUPPORTED;
    return false;
#else
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without RENAME_NOREPLACE (some network ones): the
        // names are unique, so a look first is enough.
        struct stat info
        {
        };
        if (::lstat(b.constData(), &info) == 0) {
            errno = EEXIST;
        } else {
            result = ::rename(a.constData(), b.constData());
        }
    }
    if (result == 0) {
        return true;
    }
    const int code = errno;
    *error = errnoText(code);
    *refused = code == EACCES || code == EPERM;
    return false;
#endif
}

void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    // Needs the right to read the folder, which a drop box does not give.
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

#ifdef Q_OS_WIN

ProcessLock::~ProcessLock()
{
    if (m_handle) {
        CloseHandle(m_handle);
    }
}

bool ProcessLock::tryLock(const QString &path)
{
    // Opened for no one else: Windows closes the handle when the process ends.
    HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_handle = handle;
    return true;
}

#else

ProcessLock::~ProcessLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool ProcessLock::tryLock(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

#endif

Spool::Spool(QString folder) : m_folder(std::move(folder))
{
}

QString Spool::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/tamviron/journal");
}

bool Spool::put(const QString &name, const QByteArray &bytes, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot make the spool folder %1")
                     .arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    const QString part = m_folder + u'/' + name + QStringLiteral(".part");
    QFile::remove(part);
    if (!writeNewFile(part, bytes, error)) {
        return false;
    }
    bool refused = false;
    if (!renameNoReplace(part, m_folder + u'/' + name, error, &refused)) {
        QFile::remove(part);
        return false;
    }
    syncFolder(m_folder);
    return true;
}

// Name filters are regular expressions to QDir, and a regular expression
// gives a thread a stack that a statically linked Qt for Windows frees
// badly when a thread not its own ends: the names are picked here instead.
static QStringList filesEndingIn(const QString &folder, QLatin1String suffix)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(suffix)) {
            names.append(name);
        }
    }
    return names;
}

QStringList Spool::waiting() const
{
    return filesEndingIn(m_folder, QLatin1String(".json"));
}

QByteArray Spool::read(const QString &name, bool *ok, QString *error) const
{
    return readAll(m_folder + u'/' + name, ok, error);
}

void Spool::remove(const QString &name)
{
    QFile::remove(m_folder + u'/' + name);
    syncFolder(m_folder);
}

void Spool::removeUnfinished()
{
    // Another of the user's programs may be writing one now: only old ones.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-600);
    for (const QString &name : filesEndingIn(m_folder, QLatin1String(".part"))) {
        const QFileInfo part(m_folder + u'/' + name);
        if (part.lastModified().toUTC() < before) {
            QFile::remove(part.filePath());
        }
    }
}

bool Spool::deliver(const QString &name, const QString &journalFolder, QString *error)
{
    const QString source = m_folder + u'/' + name;
    bool ok = false;
    QString why;
    const QByteArray bytes = readAll(source, &ok, &why);
    if (!ok) {
        *error = QStringLiteral("cannot read %1 in the spool: %2").arg(name, why);
        return false;
    }
    const QFileInfo folder(journalFolder);
    if (!folder.exists()) {
        *error = QStringLiteral("the folder %1 is not there")
                     .arg(QDir::toNativeSeparators(journalFolder));
        return false;
    }
    if (!folder.isDir()) {
        *error = QStringLiteral("%1 is a file, not a folder")
                     .arg(QDir::toNativeSeparators(journalFolder));
        return false;
    }
    const QString base = name.chopped(5); // less ".json"
    const auto delivered = [&] {
        QFile::remove(source);
        syncFolder(m_folder);
        return true;
    };
    for (int k = 0; k < 100; ++k) {
        const QString target = journalFolder + u'/'
            + (k == 0 ? name : QStringLiteral("%1-%2.json").arg(base).arg(k));
        if (QFileInfo::exists(target)) {
            // A copy that went through before the spool could let go of it.
            bool readable = false;
            if (readAll(target, &readable) == bytes && readable) {
                return delivered();
            }
            continue;
        }
        const QString part = target + QStringLiteral(".part");
        if (QFileInfo::exists(part) && !QFile::remove(part)) {
            continue;
        }
        const Created created = createNew(part, bytes, error);
        if (created == Created::Exists) {
            continue;
        }
        if (created == Created::Failed) {
            return false;
        }
        bool refused = false;
        if (renameNoReplace(part, target, error, &refused)) {
            syncFolder(journalFolder);
            return delivered();
        }
        if (!refused) {
            QFile::remove(part);
            if (QFileInfo::exists(target)) {
                continue;
            }
            return false;
        }
        // A drop box: files may be made here, not renamed.
        QFile::remove(part);
        const Created direct = createNew(target, bytes, error);
        if (direct == Created::Yes) {
            return delivered();
        }
        if (direct == Created::Failed) {
            return false;
        }
    }
    *error = QStringLiteral("no free name for %1 in the folder").arg(name);
    return false;
}

} // namespace journal
