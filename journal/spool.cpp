#include "spool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <vector>

#include "record.h"

#ifdef Q_OS_WIN
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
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

Created createNew(const QString &path, const QByteArray &bytes, QString *error, FileMode)
{
    // CREATE_NEW fails on any name that is there, a link or junction too;
    // the reparse point flag keeps a link from being followed even so. The
    // access is the folder's: the spool's private one, the journal's own.
    HANDLE file = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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

Created createNew(const QString &path, const QByteArray &bytes, QString *error, FileMode mode)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL follows no link, not even one whose target is missing.
    const mode_t bits = mode == FileMode::Private ? 0600 : mode == FileMode::Group ? 0640 : 0644;
    const int fd
        = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits);
    if (fd < 0) {
        const int code = errno;
        *error = errnoText(code);
        return code == EEXIST ? Created::Exists : Created::Failed;
    }
    // The mode whatever the umask: 0077 must not keep the teacher from a
    // delivered record, nor 0000 open a waiting one to the lab.
    ::fchmod(fd, bits);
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

// A file as it is, never through a link.
QByteArray readAll(const QString &path, bool *ok, QString *error = nullptr)
{
#ifdef Q_OS_WIN
    QFile file(path);
    *ok = !QFileInfo(path).isSymLink() && file.open(QIODevice::ReadOnly);
    if (!*ok && error) {
        *error = file.errorString();
    }
    return *ok ? file.readAll() : QByteArray();
#else
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info
    {
    };
    *ok = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!*ok) {
        if (error) {
            *error = fd < 0 ? errnoText(errno) : QStringLiteral("not a plain file");
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *ok = false;
        ::close(fd);
        return {};
    }
    return file.readAll();
#endif
}

// Whether anything has the name, a link whose target is missing too.
bool taken(const QString &path)
{
#ifdef Q_OS_WIN
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
#else
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
#endif
}

// A folder of the user's alone, made so if missing: the records waiting in
// it are no one else's to read or change.
bool makePrivateFolder(const QString &folder, QString *error)
{
#ifdef Q_OS_WIN
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the spool folder %1")
                     .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // The user alone (and the system), inherited by every file made in it,
    // whatever the folder above allows: a lab's shared profile folders may
    // let others read.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        *error = lastError();
        return false;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    const bool known
        = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!known) {
        *error = lastError();
        return false;
    }
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    wchar_t *sid = nullptr;
    if (!ConvertSidToStringSidW(user->User.Sid, &sid)) {
        *error = lastError();
        return false;
    }
    const std::wstring descriptor = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1,
                                                              &security, nullptr)) {
        *error = lastError();
        return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(security, &present, &acl, &defaulted);
    std::wstring path = native(folder);
    const DWORD result
        = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, acl, nullptr);
    LocalFree(security);
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        *error = QStringLiteral("cannot make the spool folder %1 private: %2")
                     .arg(QDir::toNativeSeparators(folder), lastError());
        return false;
    }
    return true;
#else
    const QString parent = QFileInfo(folder).absolutePath();
    const QString app
        = QFileInfo(parent).fileName() == QLatin1String("tamviron") ? parent : QString();
    QDir().mkpath(app.isEmpty() ? parent : QFileInfo(app).absolutePath());
    for (const QString &path : {app, folder}) {
        if (path.isEmpty()) {
            continue;
        }
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            *error
                = QStringLiteral("cannot make the spool folder %1: %2").arg(path, errnoText(errno));
            return false;
        }
        struct stat info
        {
        };
        if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            *error = QStringLiteral("the spool folder %1 is not a folder").arg(path);
            return false;
        }
        if (info.st_uid != ::geteuid()) {
            *error = QStringLiteral("the spool folder %1 belongs to another user").arg(path);
            return false;
        }
        if ((info.st_mode & 0077) != 0 && ::chmod(name.constData(), 0700) != 0) {
            *error = QStringLiteral("cannot make the spool folder %1 private: %2")
                         .arg(path, errnoText(errno));
            return false;
        }
    }
    return true;
#endif
}

} // namespace

bool writeNewFile(const QString &path, const QByteArray &bytes, QString *error, FileMode mode)
{
    return createNew(path, bytes, error, mode) == Created::Yes;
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

bool Spool::writable(QString *error) const
{
    if (!makePrivateFolder(m_folder, error)) {
        return false;
    }
    return canMakeFiles(m_folder, FileMode::Private, error);
}

bool canMakeFiles(const QString &folder, FileMode mode, QString *error)
{
    // Not *.json: a reader never takes it for a record, if it stays.
    const QString probe = folder + QStringLiteral("/.tamviron-probe-") + newId().left(12);
    if (!writeNewFile(probe, QByteArray(), error, mode)) {
        return false;
    }
    QFile::remove(probe);
    return true;
}

bool Spool::put(const QString &name, const QByteArray &bytes, QString *error)
{
    if (!makePrivateFolder(m_folder, error)) {
        return false;
    }
    const QString part = m_folder + u'/' + name + QStringLiteral(".part");
    QFile::remove(part);
    if (!writeNewFile(part, bytes, error, FileMode::Private)) {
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

Delivery Spool::deliver(const QString &name, const QString &journalFolder, QString *error)
{
    const QString source = m_folder + u'/' + name;
    bool ok = false;
    QString why;
    const QByteArray bytes = readAll(source, &ok, &why);
    if (!ok) {
        *error = QStringLiteral("cannot read %1 in the spool: %2").arg(name, why);
        return Delivery::RecordStuck;
    }
    const Delivery delivery = deliverBytes(name, bytes, journalFolder, error);
    if (delivery == Delivery::Delivered) {
        QFile::remove(source);
        syncFolder(m_folder);
    }
    return delivery;
}

Delivery Spool::deliverBytes(const QString &name, const QByteArray &bytes,
                             const QString &journalFolder, QString *error) const
{
    const QFileInfo folder(journalFolder);
    if (!folder.exists()) {
        *error = QStringLiteral("the folder %1 is not there")
                     .arg(QDir::toNativeSeparators(journalFolder));
        return Delivery::FolderFailed;
    }
    if (!folder.isDir()) {
        *error = QStringLiteral("%1 is a file, not a folder")
                     .arg(QDir::toNativeSeparators(journalFolder));
        return Delivery::FolderFailed;
    }
    const QString base = name.chopped(5); // less ".json"
    const auto delivered = [] { return Delivery::Delivered; };
    // The record's own name, then numbered ones, then random ones: names
    // taken by others (a student may make files of any name in a drop box)
    // never keep a record from the folder.
    QStringList names {name};
    for (int k = 1; k < MaxNumberedNames; ++k) {
        names << QStringLiteral("%1-%2.json").arg(base).arg(k);
    }
    for (int k = 0; k < RandomNames; ++k) {
        names << QStringLiteral("%1-%2.json").arg(base, newId().left(12));
    }
    for (const QString &file : std::as_const(names)) {
        const QString target = journalFolder + u'/' + file;
        if (taken(target)) {
            // A copy that went through before the spool could let go of it.
            bool readable = false;
            if (readAll(target, &readable) == bytes && readable) {
                return delivered();
            }
            continue;
        }
        const QString part = target + QStringLiteral(".part");
        if (taken(part) && !QFile::remove(part)) {
            continue;
        }
        const Created created = createNew(part, bytes, error, m_delivered);
        if (created == Created::Exists) {
            continue;
        }
        if (created == Created::Failed) {
            return Delivery::FolderFailed;
        }
        bool refused = false;
        if (renameNoReplace(part, target, error, &refused)) {
            syncFolder(journalFolder);
            return delivered();
        }
        if (!refused) {
            QFile::remove(part);
            if (taken(target)) {
                continue;
            }
            return Delivery::FolderFailed;
        }
        // A drop box: files may be made here, not renamed.
        QFile::remove(part);
        const Created direct = createNew(target, bytes, error, m_delivered);
        if (direct == Created::Yes) {
            return delivered();
        }
        if (direct == Created::Failed) {
            return Delivery::FolderFailed;
        }
    }
    *error = QStringLiteral("no free name for %1 in the folder").arg(name);
    return Delivery::RecordStuck;
}

} // namespace journal
