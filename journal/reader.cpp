#include "reader.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <thread>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#else
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace journal {

namespace {

// A name as the folder has it: on Linux any bytes, which a QString may not
// hold unchanged, so the file is opened by its bytes.
struct Name
{
#ifndef Q_OS_WIN
    QByteArray bytes;
#endif
    QString text;
    bool part = false;
    // What the folder's listing tells of it, where it does.
    bool link = false;
    bool special = false; // a pipe, a socket, a device
};

// What reading one file gave.
struct Outcome
{
    std::optional<Record> record;
    Problem::Kind kind = Problem::Malformed;
    QString reason;
    // Whose the file is, where the system says (Linux), and what that says
    // against the record.
    bool owned = false;
    unsigned owner = 0;
    QString doubt {};
};

// A file above MaxRecordBytes is told by its size alone.
Outcome tooLarge(qint64 size)
{
    const QString told = size >= 1024 * 1024 ? QStringLiteral("%1 МБ").arg(size / (1024 * 1024))
                                             : QStringLiteral("%1 КБ").arg((size + 1023) / 1024);
    return {std::nullopt, Problem::Malformed,
            QStringLiteral("файл в %1 — больше %2 КБ, какой бывает запись; не читался")
                .arg(told)
                .arg(MaxRecordBytes / 1024)};
}

Outcome parse(const QByteArray &bytes, bool part, TextCache *cache)
{
    if (part) {
        return {std::nullopt, Problem::Unfinished,
                QStringLiteral("копия не дописана: запись ждет в очереди своего компьютера, "
                               "пока сюда не дойдет целая копия")};
    }
    Parsed parsed = fromJson(bytes, cache);
    if (!parsed.record) {
        return {std::nullopt, Problem::Malformed, parsed.problem};
    }
    return {std::move(parsed.record), Problem::Malformed, {}};
}

#ifdef Q_OS_WIN

bool endsWith(const QString &name, QLatin1String suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

QString listFolder(const QString &folder, std::vector<Name> *names)
{
    QDir dir(folder);
    if (!dir.exists()) {
        return QStringLiteral("папки нет");
    }
    const QStringList all = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (all.isEmpty() && !dir.isReadable()) {
        return QStringLiteral("нет права просматривать папку");
    }
    for (const QString &name : all) {
        const bool part = endsWith(name, QLatin1String(".json.part"));
        if (part || endsWith(name, QLatin1String(".json"))) {
            names->push_back({name, part});
        }
    }
    return {};
}

Outcome readOne(const QString &folder, const Name &name, TextCache *cache)
{
    QFile file(folder + u'/' + name.text);
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, Problem::Unreadable,
                file.error() == QFileDevice::PermissionsError
                    ? QStringLiteral("нет права читать файл")
                    : QStringLiteral("файл не читается: %1").arg(file.errorString())};
    }
    if (file.size() > MaxRecordBytes) {
        return tooLarge(file.size());
    }
    const QByteArray bytes = file.read(MaxRecordBytes + 1);
    if (bytes.size() > MaxRecordBytes) {
        return tooLarge(bytes.size());
    }
    return parse(bytes, name.part, cache);
}

#else

// The system's reasons a teacher meets, in plain words; the others as the
// system words them.
QString errnoText(int code, bool folder = false)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return folder ? QStringLiteral("нет права читать папку")
                      : QStringLiteral("нет права читать файл");
    case ENOENT:
        return folder ? QStringLiteral("папки нет")
                      : QStringLiteral("файла нет: ссылка никуда не ведет или файл удален");
    case ENOTDIR:
        return QStringLiteral("это не папка");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода: диск или сеть");
    case ELOOP:
        return QStringLiteral("ссылка ведет по кругу");
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
        return QStringLiteral("сеть не отвечает");
    default:
        return QStringLiteral("ошибка системы: %1")
            .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

QString listFolder(const QString &folder, std::vector<Name> *names)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        return errnoText(errno, true);
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_DIR) {
            continue;
        }
        const QByteArray bytes(entry->d_name);
        const bool part = bytes.endsWith(".json.part") || bytes.endsWith(".JSON.PART");
        if (part || bytes.endsWith(".json") || bytes.endsWith(".JSON")) {
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                // Some file systems do not say: asked, so that only a plain
                // file is ever opened.
                struct stat info
                {
                };
                if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = S_ISREG(info.st_mode) ? DT_REG
                        : S_ISLNK(info.st_mode)  ? DT_LNK
                        : S_ISDIR(info.st_mode)  ? DT_DIR
                                                 : DT_FIFO;
                }
            }
            if (type != DT_DIR) {
                names->push_back({bytes, QFile::decodeName(bytes), part, type == DT_LNK,
                                  type != DT_REG && type != DT_LNK && type != DT_UNKNOWN});
            }
        }
    }
    ::closedir(dir);
    std::sort(names->begin(), names->end(),
              [](const Name &a, const Name &b) { return a.bytes < b.bytes; });
    return {};
}

QString linkText()
{
    return QStringLiteral("ссылка, не файл: не читается");
}

Outcome readOne(int dirFd, const Name &name, TextCache *cache)
{
    // A link is not followed: through one a student's file could stand
    // for a file elsewhere, or for another student's.
    if (name.link) {
        return {std::nullopt, Problem::Malformed, linkText()};
    }
    if (name.special) {
        return {std::nullopt, Problem::Malformed, QStringLiteral("не обычный файл")};
    }
    // Not blocking: a pipe or a device put here must not hold the reader.
    const int fd = ::openat(dirFd, name.bytes.constData(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return {std::nullopt, code == ELOOP ? Problem::Malformed : Problem::Unreadable,
                code == ELOOP ? linkText() : errnoText(code)};
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {std::nullopt, Problem::Malformed, QStringLiteral("не обычный файл")};
    }
    if (info.st_size > MaxRecordBytes) {
        ::close(fd);
        return tooLarge(info.st_size);
    }
    using Size = decltype(QByteArray().size()); // int in Qt 5
    QByteArray bytes(static_cast<Size>(info.st_size) + 1, Qt::Uninitialized);
    Size have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > MaxRecordBytes) {
                ::close(fd);
                return tooLarge(have);
            }
            bytes.resize(
                static_cast<Size>(std::min<qint64>(qint64(bytes.size()) * 2, MaxRecordBytes + 1)));
        }
        const ssize_t got
            = ::read(fd, bytes.data() + have, static_cast<size_t>(bytes.size() - have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int code = errno;
            ::close(fd);
            return {std::nullopt, Problem::Unreadable, errnoText(code)};
        }
        if (got == 0) {
            break;
        }
        have += static_cast<Size>(got);
    }
    ::close(fd);
    bytes.truncate(have);
    Outcome outcome = parse(bytes, name.part, cache);
    outcome.owned = true;
    outcome.owner = static_cast<unsigned>(info.st_uid);
    return outcome;
}

// The login of an account, or empty where this computer has no name for it.
QString loginOf(unsigned uid)
{
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0
        || !found || !found->pw_name) {
        return {};
    }
    return QString::fromLocal8Bit(found->pw_name);
}

// Each record held against its file's owner. The folder tells owners only
// where students' files are their own: not on a FAT or CIFS mount, where
// every file is the mount's owner (the folder's), nor on a share that makes
// every file one account's that no record names (NFS's all_squash). A file
// of the folder's owner or of root was put there by them, not by a student.
void doubtOwners(std::vector<Outcome> &outcomes, unsigned folderOwner)
{
    QHash<unsigned, QString> logins;
    QSet<QString> named;
    for (const Outcome &o : outcomes) {
        if (o.record && o.owned && o.owner != folderOwner && o.owner != 0
            && !logins.contains(o.owner)) {
            logins.insert(o.owner, loginOf(o.owner));
        }
        if (o.record) {
            named.insert(o.record->account);
        }
    }
    if (logins.isEmpty()) {
        return;
    }
    if (logins.size() == 1 && !named.contains(*logins.constBegin())) {
        return; // one owner for all, whom no record names
    }
    for (Outcome &o : outcomes) {
        if (!o.record || !o.owned || !logins.contains(o.owner)) {
            continue;
        }
        const QString login = logins.value(o.owner);
        if (!login.isEmpty() && login != o.record->account) {
            o.doubt = QStringLiteral("файл записан учетной записью «%1», а в записи — учетная "
                                     "запись «%2»")
                          .arg(login, o.record->account);
        }
    }
}

#endif

// Two copies of a record: equal in all they say.
bool sameRecord(const Record &a, const Record &b)
{
    const auto sameTime = [](const QDateTime &p, const QDateTime &q) {
        return p == q && p.offsetFromUtc() == q.offsetFromUtc();
    };
    if (a.id != b.id || a.version != b.version || a.bankDate != b.bankDate
        || a.computer != b.computer || a.account != b.account || a.student != b.student
        || a.group != b.group || a.roster.group != b.roster.group
        || a.roster.surname != b.roster.surname || a.roster.name != b.roster.name
        || a.roster.patronymic != b.roster.patronymic || a.work != b.work || a.title != b.title
        || !sameTime(a.started, b.started) || !sameTime(a.ended, b.ended) || a.endedBy != b.endedBy
        || a.right != b.right || a.wrong != b.wrong || a.grade != b.grade
        || a.questions.size() != b.questions.size()) {
        return false;
    }
    for (decltype(a.questions.size()) i = 0; i < a.questions.size(); ++i) {
        const Question &p = a.questions[i];
        const Question &q = b.questions[i];
        if (p.work != q.work || p.number != q.number || p.timedOut != q.timedOut
            || p.answer != q.answer || p.right != q.right || p.seconds != q.seconds) {
            return false;
        }
    }
    return true;
}

} // namespace

int Reading::count(Problem::Kind kind) const
{
    return static_cast<int>(std::count_if(problems.begin(), problems.end(),
                                          [kind](const Problem &p) { return p.kind == kind; }));
}

Reading readFolder(const QString &folder, const ReadOptions &options)
{
    Reading reading;
    reading.folder = folder;
    std::vector<Name> names;
    reading.error = listFolder(folder, &names);
    if (!reading.error.isEmpty()) {
        return reading;
    }
    reading.files = static_cast<int>(names.size());
    if (options.found) {
        *options.found = reading.files;
    }

#ifdef Q_OS_WIN
    const QString &place = folder;
#else
    const int place
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place < 0) {
        reading.error = errnoText(errno, true);
        return reading;
    }
#endif

    std::vector<Outcome> outcomes(names.size());
    std::atomic<std::size_t> next {0};
    const auto work = [&] {
        // Each thread shares the texts it reads among its own records.
        TextCache cache;
        for (std::size_t i = next++; i < names.size(); i = next++) {
            if (options.cancel && options.cancel->load()) {
                return;
            }
            outcomes[i] = readOne(place, names[i], &cache);
            if (options.done) {
                ++*options.done;
            }
        }
    };
    int threads = options.threads > 0
        ? options.threads
        : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    threads = std::min<int>(threads, static_cast<int>(names.size() / 64) + 1);
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread &thread : pool) {
        thread.join();
    }
#ifndef Q_OS_WIN
    struct stat folderInfo
    {
    };
    if (::fstat(place, &folderInfo) == 0) {
        doubtOwners(outcomes, static_cast<unsigned>(folderInfo.st_uid));
    }
    ::close(place);
#endif

    // The files of each id, in name order.
    QHash<QString, std::vector<std::size_t>> byId;
    byId.reserve(static_cast<decltype(byId.size())>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (outcomes[i].record) {
            byId[outcomes[i].record->id].push_back(i);
        }
    }
    // Which file of each id is the record: of copies alike the first that
    // nothing speaks against, so that a student's copy of another's file
    // does not stand for it; of copies that differ, none.
    enum class Role { Record, Duplicate, Conflict };
    std::vector<Role> roles(names.size(), Role::Record);
    std::vector<std::size_t> counted(names.size());
    for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
        const std::vector<std::size_t> &files = it.value();
        if (files.size() == 1) {
            continue;
        }
        const Record &first = *outcomes[files.front()].record;
        const bool alike = std::all_of(files.begin() + 1, files.end(), [&](std::size_t i) {
            return sameRecord(first, *outcomes[i].record);
        });
        std::size_t chosen = files.front();
        if (alike) {
            const auto clear = std::find_if(files.begin(), files.end(), [&](std::size_t i) {
                return outcomes[i].doubt.isEmpty();
            });
            if (clear != files.end()) {
                chosen = *clear;
            }
        }
        for (const std::size_t i : files) {
            roles[i] = !alike ? Role::Conflict : i == chosen ? Role::Record : Role::Duplicate;
            counted[i] = chosen;
        }
    }

    reading.entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Outcome &outcome = outcomes[i];
        if (!outcome.record) {
            if (options.cancel && options.cancel->load() && outcome.reason.isEmpty()) {
                continue; // not read
            }
            reading.problems.push_back({names[i].text, outcome.kind, outcome.reason});
            continue;
        }
        switch (roles[i]) {
        case Role::Duplicate:
            reading.problems.push_back({names[i].text, Problem::Duplicate,
                                        QStringLiteral("та же запись, что в %1: считается один раз")
                                            .arg(names[counted[i]].text)});
            break;
        case Role::Conflict: {
            QStringList others;
            for (const std::size_t j : byId.value(outcome.record->id)) {
                if (j != i) {
                    others << names[j].text;
                }
            }
            reading.problems.push_back(
                {names[i].text, Problem::Conflict,
                 QStringLiteral("та же запись (тот же id), что в %1, но с другим содержимым: "
                                "не считается ни одна")
                     .arg(others.join(QStringLiteral(", ")))});
            break;
        }
        case Role::Record: {
            QStringList doubts;
            if (!outcome.doubt.isEmpty()) {
                doubts << outcome.doubt;
            }
            reading.entries.push_back({names[i].text, std::move(*outcome.record), doubts});
            break;
        }
        }
    }
    return reading;
}

} // namespace journal
