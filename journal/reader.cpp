#include "reader.h"

#include <QHash>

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
};

// What reading one file gave.
struct Outcome
{
    std::optional<Record> record;
    Problem::Kind kind = Problem::Malformed;
    QString reason;
};

// Only a file above MaxRecordBytes is told by its size: megabytes.
Outcome tooLarge(qint64 size)
{
    return {std::nullopt, Problem::Malformed,
            QStringLiteral("файл в %1 МБ — слишком большой для записи, не читался")
                .arg(size / (1024 * 1024))};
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
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
            continue;
        }
        const QByteArray bytes(entry->d_name);
        const bool part = bytes.endsWith(".json.part") || bytes.endsWith(".JSON.PART");
        if (part || bytes.endsWith(".json") || bytes.endsWith(".JSON")) {
            names->push_back({bytes, QFile::decodeName(bytes), part});
        }
    }
    ::closedir(dir);
    std::sort(names->begin(), names->end(),
              [](const Name &a, const Name &b) { return a.bytes < b.bytes; });
    return {};
}

Outcome readOne(int dirFd, const Name &name, TextCache *cache)
{
    // Not blocking: a pipe or a device put here must not hold the reader.
    const int fd = ::openat(dirFd, name.bytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {std::nullopt, Problem::Unreadable, errnoText(errno)};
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
    return parse(bytes, name.part, cache);
}

#endif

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
    ::close(place);
#endif

    // In name order, so that of two copies of one record the first counts.
    QHash<QString, std::size_t> byId;
    byId.reserve(static_cast<decltype(byId.size())>(names.size()));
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
        const auto seen = byId.constFind(outcome.record->id);
        if (seen != byId.constEnd()) {
            reading.problems.push_back({names[i].text, Problem::Duplicate,
                                        QStringLiteral("та же запись, что в %1: считается один раз")
                                            .arg(reading.entries[*seen].file)});
            continue;
        }
        byId.insert(outcome.record->id, reading.entries.size());
        reading.entries.push_back({names[i].text, std::move(*outcome.record)});
    }
    return reading;
}

} // namespace journal
