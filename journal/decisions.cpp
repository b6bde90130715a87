#include "decisions.h"

#include "account.h"
#include "names.h"
#include "record.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>
#include <cmath>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace journal {

namespace {

constexpr int DecisionsFormat = 1;
// A department's decisions over years are well under this.
constexpr qint64 MaxDecisionsBytes = 16 * 1024 * 1024;

QJsonObject stampJson(const Stamp &stamp)
{
    return {{QStringLiteral("by"), stamp.by}, {QStringLiteral("at"), isoTime(stamp.at)}};
}

Stamp stampFrom(const QJsonObject &o)
{
    return {o.value(QStringLiteral("by")).toString(),
            QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODate)};
}

QJsonObject entryJson(const QString &group, const QString &surname, const QString &name,
                      const QString &patronymic)
{
    return {{QStringLiteral("group"), group},
            {QStringLiteral("surname"), surname},
            {QStringLiteral("name"), name},
            {QStringLiteral("patronymic"), patronymic}};
}

RosterChoice choiceFrom(const QJsonObject &o)
{
    return {o.value(QStringLiteral("group")).toString(),
            o.value(QStringLiteral("surname")).toString(),
            o.value(QStringLiteral("name")).toString(),
            o.value(QStringLiteral("patronymic")).toString()};
}

QJsonObject merged(QJsonObject a, const QJsonObject &b)
{
    for (auto it = b.begin(); it != b.end(); ++it) {
        a.insert(it.key(), it.value());
    }
    return a;
}

} // namespace

Cancellations Decisions::cancellations() const
{
    Cancellations all;
    for (auto it = cancelled.begin(); it != cancelled.end(); ++it) {
        all.insert(it.key(), it->how);
    }
    return all;
}

QByteArray decisionsToJson(const Decisions &d)
{
    QJsonArray assigned;
    for (auto it = d.assigned.begin(); it != d.assigned.end(); ++it) {
        const RosterChoice &e = it->entry;
        assigned.append(merged(
            entryJson(e.group, e.surname, e.name, e.patronymic),
            merged(stampJson(it->stamp),
                   {{QStringLiteral("key"), it.key()}, {QStringLiteral("typed"), it->typed}})));
    }
    QJsonArray accepted;
    for (auto it = d.accepted.begin(); it != d.accepted.end(); ++it) {
        accepted.append(
            merged(stampJson(it->stamp),
                   {{QStringLiteral("id"), it.key()}, {QStringLiteral("file"), it->file}}));
    }
    QJsonArray cancelled;
    for (auto it = d.cancelled.begin(); it != d.cancelled.end(); ++it) {
        const int place = placeOfForm(it.key());
        QJsonObject cancel {
            {QStringLiteral("question"),
             QStringLiteral("%1.%2").arg(place / 1000).arg(place % 1000)},
            {QStringLiteral("count"),
             it->how == Cancel::Right ? QStringLiteral("right") : QStringLiteral("omit")}};
        // Only where not the first: a file of the compiled bank's stays as it was.
        if (revisionOfForm(it.key()) > 1) {
            cancel.insert(QStringLiteral("revision"), revisionOfForm(it.key()));
        }
        cancelled.append(merged(stampJson(it->stamp), cancel));
    }
    QJsonArray added;
    for (const AddedStudent &a : d.added) {
        const RosterEntry &e = a.entry;
        added.append(
            merged(entryJson(e.group, e.surname, e.name, e.patronymic), stampJson(a.stamp)));
    }
    const QJsonObject root {{QStringLiteral("format"), DecisionsFormat},
                            {QStringLiteral("assigned"), assigned},
                            {QStringLiteral("accepted"), accepted},
                            {QStringLiteral("cancelled"), cancelled},
                            {QStringLiteral("added"), added}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

DecisionsReading decisionsFromJson(const QByteArray &bytes)
{
    DecisionsReading reading;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reading.problem = QStringLiteral("файл решений испорчен: не читается как JSON");
        return reading;
    }
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    if (!format.isDouble() || format.toDouble() < 1) {
        reading.problem = QStringLiteral("файл решений испорчен: нет «format»");
        return reading;
    }
    if (format.toDouble() > DecisionsFormat) {
        reading.problem = QStringLiteral("файл решений более новой версии программы (%1): "
                                         "не учтен")
                              .arg(format.toDouble());
        return reading;
    }
    Decisions &d = reading.decisions;
    for (const QJsonValue &v : root.value(QStringLiteral("assigned")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString key = o.value(QStringLiteral("key")).toString();
        const RosterChoice entry = choiceFrom(o);
        if (!key.isEmpty() && entry.isSet()) {
            d.assigned.insert(key,
                              {o.value(QStringLiteral("typed")).toString(), entry, stampFrom(o)});
        }
    }
    for (const QJsonValue &v : root.value(QStringLiteral("accepted")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString id = o.value(QStringLiteral("id")).toString();
        if (isRecordId(id)) {
            d.accepted.insert(id, {o.value(QStringLiteral("file")).toString(), stampFrom(o)});
        }
    }
    for (const QJsonValue &v : root.value(QStringLiteral("cancelled")).toArray()) {
        const QJsonObject o = v.toObject();
        int work = 0, number = 0;
        const QString count = o.value(QStringLiteral("count")).toString();
        const QJsonValue revision = o.value(QStringLiteral("revision"));
        const double r = revision.isUndefined() ? 1 : revision.toDouble(0);
        if (parsePlace(o.value(QStringLiteral("question")).toString(), &work, &number)
            && (count == QLatin1String("right") || count == QLatin1String("omit")) && r >= 1
            && r <= 255 && r == std::floor(r)) {
            d.cancelled.insert(
                formOf(work, number, static_cast<int>(r)),
                {count == QLatin1String("right") ? Cancel::Right : Cancel::Omit, stampFrom(o)});
        }
    }
    for (const QJsonValue &v : root.value(QStringLiteral("added")).toArray()) {
        const QJsonObject o = v.toObject();
        const RosterChoice c = choiceFrom(o);
        if (c.isSet() && !c.name.isEmpty() && !groupKey(c.group).isEmpty()) {
            d.added.push_back({{c.group, c.surname, c.name, c.patronymic}, stampFrom(o)});
        }
    }
    return reading;
}

DecisionsReading readDecisions(const QString &folder)
{
    DecisionsReading reading;
    const QString path = QDir(folder).filePath(QLatin1String(DecisionsFileName));
#ifdef Q_OS_WIN
    QFile file(path);
    if (!file.exists()) {
        return reading;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reading.problem = QStringLiteral("файл решений не читается: %1").arg(file.errorString());
        return reading;
    }
    if (file.size() > MaxDecisionsBytes) {
        reading.problem = QStringLiteral("файл решений слишком велик: не учтен");
        return reading;
    }
    const QByteArray bytes = file.read(MaxDecisionsBytes);
#else
    // Opened without following a link, then checked: in a folder where
    // students may create files, one of them may have made this one.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            reading.problem = QStringLiteral("файл решений не читается: %1")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return reading;
    }
    struct stat info
    {
    };
    struct stat place
    {
    };
    const bool known
        = ::fstat(fd, &info) == 0 && ::stat(QFile::encodeName(folder).constData(), &place) == 0;
    const auto close = qScopeGuard([fd] { ::close(fd); });
    if (!known || !S_ISREG(info.st_mode)) {
        reading.problem = QStringLiteral("файл решений не обычный файл: не учтен");
        return reading;
    }
    // Where only the folder's owner and group may make files (the delivery
    // service's folder, the teachers its group), a file of that group is
    // another teacher's.
    const bool groupTrusted = !(place.st_mode & S_IWOTH) && info.st_gid == place.st_gid;
    const bool ownerTrusted = info.st_uid == place.st_uid || info.st_uid == ::geteuid()
        || info.st_uid == 0 || groupTrusted;
    if (!ownerTrusted || (info.st_mode & S_IWOTH)) {
        reading.problem = QStringLiteral("файл решений создан не владельцем папки (учетная "
                                         "запись %1) или открыт для записи всем: не учтен")
                              .arg(info.st_uid);
        return reading;
    }
    if (info.st_size > MaxDecisionsBytes) {
        reading.problem = QStringLiteral("файл решений слишком велик: не учтен");
        return reading;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly)) {
        reading.problem = QStringLiteral("файл решений не читается: %1").arg(file.errorString());
        return reading;
    }
    const QByteArray bytes = file.read(MaxDecisionsBytes);
#endif
    return decisionsFromJson(bytes);
}

bool writeDecisions(const QString &folder, const Decisions &decisions, QString *error)
{
    const QString path = QDir(folder).filePath(QLatin1String(DecisionsFileName));
    const QByteArray bytes = decisionsToJson(decisions);
#ifndef Q_OS_WIN
    // The folder may be a drop box that students write to: the file is made
    // anew under a name of our own, never through a link, and renamed over
    // whatever holds the name (a link, a student's file: the folder's owner
    // may replace either, and a link is replaced, not followed).
    const auto failed = [&](const QString &what) {
        *error = what.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : what;
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(target.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder in its place, which its maker's files keep from being
        // removed: set aside under a name that says what it was.
        const QByteArray aside
            = target + ".taken-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
        if (::rename(target.constData(), aside.constData()) != 0) {
            return failed(QStringLiteral("имя %1 занято папкой: %2")
                              .arg(QLatin1String(DecisionsFileName),
                                   QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary
            = target + ".new-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(attempt);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
        if (fd < 0 && errno != EEXIST) {
            return failed({});
        }
    }
    if (fd < 0) {
        return failed({});
    }
    auto removeTemporary = qScopeGuard([&] { ::unlink(temporary.constData()); });
    // Whatever the umask: the teachers, who share the folder's group, read
    // it; only its owner writes it; students, who may open a file of the
    // folder by its name, read nothing of it.
    bool written = ::fchmod(fd, 0640) == 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n
            = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    written = written && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 || !written) {
        errno = written ? errno : saved;
        return failed({});
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        return failed({});
    }
    removeTemporary.dismiss();
    return true;
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

Stamp stampNow()
{
    return {currentAccount().login, QDateTime::currentDateTime()};
}

} // namespace journal
