#include "reader.h"

#include "regrade.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#ifdef Q_OS_WIN
#include <QDirIterator>
#include <QFileInfo>

#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace journal {

namespace {

// The names the listing found, their bytes one after another: a folder of
// hundreds of thousands is listed at every look.
struct Name
{
    quint32 offset = 0; // into Listing::bytes
    quint16 length = 0;
    bool part = false;
    // What the folder's listing tells of it, where it does.
    bool link = false;
    bool special = false; // a pipe, a socket, a device
    quint64 inode = 0; // Linux: the listing's
    FileStamp listed; // Windows: the listing tells it all
};

struct Listing
{
    QByteArray bytes;
    std::vector<Name> names; // in the order of their bytes

    std::string_view view(const Name &name) const
    {
        return {bytes.constData() + name.offset, name.length};
    }
    QByteArray name(const Name &name) const
    {
        return {bytes.constData() + name.offset, name.length};
    }
    QString text(const Name &name) const
    {
        return fileNameText(bytes.constData() + name.offset, name.length);
    }
    void add(const char *name, std::size_t size, Name n)
    {
        n.offset = static_cast<quint32>(bytes.size());
        n.length = static_cast<quint16>(std::min<std::size_t>(size, 0xFFFF));
        bytes.append(name, n.length);
        names.push_back(n);
    }
    void sort()
    {
        std::sort(names.begin(), names.end(),
                  [this](const Name &a, const Name &b) { return view(a) < view(b); });
    }
};

// What looking at one file gave.
struct Outcome
{
    enum What : quint8 {
        Gone, // not there by the time it was looked at
        Kept, // as the state before had it: previous is its file there
        Read, // a record, read now: item in the thread's block
        Refused, // no record: problem and reason
    };
    What what = Gone;
    bool unsettled = false;
    bool owned = false;
    Problem::Kind problem = Problem::Malformed;
    quint16 thread = 0;
    quint32 item = 0;
    quint32 previous = 0;
    unsigned owner = 0;
    FileStamp stamp;
    QString reason;
};

Outcome refused(Problem::Kind kind, const QString &reason)
{
    Outcome o;
    o.what = Outcome::Refused;
    o.problem = kind;
    o.reason = reason;
    return o;
}

// A file above MaxRecordBytes is told by its size alone.
Outcome tooLarge(qint64 size)
{
    const QString told = size >= 1024 * 1024 ? QStringLiteral("%1 МБ").arg(size / (1024 * 1024))
                                             : QStringLiteral("%1 КБ").arg((size + 1023) / 1024);
    return refused(Problem::Malformed,
                   QStringLiteral("файл в %1 — больше %2 КБ, какой бывает запись; не читался")
                       .arg(told)
                       .arg(MaxRecordBytes / 1024));
}

// What the threads read into: one block for all, each text in it once. A
// record is parsed outside the lock; only adding it is done under it.
struct Worker
{
    std::shared_ptr<RecordBlock> block;
    std::mutex *lock = nullptr;
};

Outcome parse(const QByteArray &bytes, const QByteArray &name, bool part, Worker &worker)
{
    if (part) {
        return refused(Problem::Unfinished,
                       QStringLiteral("копия не дописана: запись ждет в очереди своего компьютера, "
                                      "пока сюда не дойдет целая копия"));
    }
    const Parsed parsed = fromJson(bytes);
    if (!parsed.record) {
        return refused(Problem::Malformed, parsed.problem);
    }
    // The bank's marks and checks, the costly part, outside the lock.
    const Grading keyed = gradeRecord(*parsed.record);
    const QStringList checks = checkRecord(*parsed.record);
    Outcome o;
    o.what = Outcome::Read;
    const std::lock_guard hold(*worker.lock);
    o.item = worker.block->addChecked(*parsed.record, name, keyed.keyMarks, checks);
    return o;
}

#ifdef Q_OS_WIN

bool endsWith(const QString &name, QLatin1String suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

qint64 nanoseconds(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() * 1000000 : 0;
}

// The folder's volume and file index: another folder put in its place has
// others. Asked and let go at once, so that nothing keeps it from being moved.
std::optional<std::pair<DWORD, quint64>> folderIdentity(const QString &folder)
{
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(folder.utf16()), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!known) {
        return std::nullopt;
    }
    return std::pair {info.dwVolumeSerialNumber,
                      (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// FindFirstFile tells each file's size and times as it lists: no file is
// asked for them again.
QString listFolder(const QString &folder, Listing *listing)
{
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("папки нет");
    }
    if (!info.isDir()) {
        return QStringLiteral("это не папка");
    }
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    bool any = false;
    while (it.hasNext()) {
        it.next();
        any = true;
        const QFileInfo file = it.fileInfo();
        const QString name = file.fileName();
        const bool part = endsWith(name, QLatin1String(".json.part"));
        if (part || endsWith(name, QLatin1String(".json"))) {
            Name n;
            n.part = part;
            n.listed.size = file.size();
            n.listed.modified = nanoseconds(file.fileTime(QFileDevice::FileModificationTime));
            n.listed.changed = nanoseconds(file.fileTime(QFileDevice::FileBirthTime));
            const QByteArray bytes = fileNameBytes(name);
            listing->add(bytes.constData(), std::size_t(bytes.size()), n);
        }
    }
    if (!any && !QDir(folder).isReadable()) {
        return QStringLiteral("нет права просматривать папку");
    }
    listing->sort();
    return {};
}

Outcome readOne(const QString &folder, const Listing &listing, const Name &name, Worker &worker)
{
    QFile file(folder + u'/' + listing.text(name));
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) {
            return {};
        }
        return refused(Problem::Unreadable,
                       file.error() == QFileDevice::PermissionsError
                           ? QStringLiteral("нет права читать файл")
                           : QStringLiteral("файл не читается: %1").arg(file.errorString()));
    }
    if (file.size() > MaxRecordBytes) {
        return tooLarge(file.size());
    }
    const QByteArray bytes = file.read(MaxRecordBytes + 1);
    if (bytes.size() > MaxRecordBytes) {
        return tooLarge(bytes.size());
    }
    Outcome o = parse(bytes, listing.name(name), name.part, worker);
    o.stamp = name.listed;
    return o;
}

#else

FileStamp stampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.size = info.st_size;
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = info.st_ino;
    return stamp;
}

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

// The folder as it was opened: read through that descriptor, so that a
// folder replaced under the same path mid-read is not taken for it.
QString listFolder(int place, Listing *listing)
{
    const int listed = ::dup(place);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        const int code = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        return errnoText(code, true);
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type == DT_DIR) {
            continue;
        }
        const std::size_t size = std::strlen(entry->d_name);
        const std::string_view bytes(entry->d_name, size);
        const auto endsWith = [&](std::string_view end) {
            return bytes.size() >= end.size() && bytes.substr(bytes.size() - end.size()) == end;
        };
        const bool part = endsWith(".json.part") || endsWith(".JSON.PART");
        if (part || endsWith(".json") || endsWith(".JSON")) {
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
                Name n;
                n.part = part;
                n.link = type == DT_LNK;
                n.special = type != DT_REG && type != DT_LNK && type != DT_UNKNOWN;
                n.inode = entry->d_ino;
                listing->add(entry->d_name, size, n);
            }
        }
    }
    ::closedir(dir);
    listing->sort();
    return {};
}

QString linkText()
{
    return QStringLiteral("ссылка, не файл: не читается");
}

Outcome readOne(int dirFd, const Listing &listing, const Name &name, Worker &worker)
{
    // A link is not followed: through one a student's file could stand
    // for a file elsewhere, or for another student's.
    if (name.link) {
        return refused(Problem::Malformed, linkText());
    }
    if (name.special) {
        return refused(Problem::Malformed, QStringLiteral("не обычный файл"));
    }
    const QByteArray path = listing.name(name);
    // Not blocking: a pipe or a device put here must not hold the reader.
    const int fd = ::openat(dirFd, path.constData(),
                            O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT) {
            return {}; // gone since the listing
        }
        return refused(code == ELOOP ? Problem::Malformed : Problem::Unreadable,
                       code == ELOOP ? linkText() : errnoText(code));
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(Problem::Malformed, QStringLiteral("не обычный файл"));
    }
    const FileStamp stamp = stampOf(info);
    const auto stamped = [&](Outcome o) {
        o.stamp = stamp;
        o.owned = true;
        o.owner = static_cast<unsigned>(info.st_uid);
        return o;
    };
    if (info.st_size > MaxRecordBytes) {
        ::close(fd);
        return stamped(tooLarge(info.st_size));
    }
    using Size = decltype(QByteArray().size()); // int in Qt 5
    QByteArray bytes(static_cast<Size>(info.st_size) + 1, Qt::Uninitialized);
    Size have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > MaxRecordBytes) {
                ::close(fd);
                return stamped(tooLarge(have));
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
            return refused(Problem::Unreadable, errnoText(code));
        }
        if (got == 0) {
            break;
        }
        have += static_cast<Size>(got);
    }
    ::close(fd);
    bytes.truncate(have);
    return stamped(parse(bytes, path, name.part, worker));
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

// How far back from the reading's start a file's change must be for its
// time to tell the next change: times are kept in ticks (a few milliseconds
// on Linux, two seconds on FAT), and a share's clock is not ours.
constexpr qint64 SettleNs = qint64(3) * 1000000000;

// A folder's records held again in one block where the old ones hold more
// that is gone than is there, or are too many.
void compact(FolderState &state)
{
    std::size_t held = 0;
    std::size_t live = 0;
    for (const auto &block : state.blocks) {
        held += block->size();
    }
    for (const FileState &file : state.files) {
        live += file.block != FileState::None ? 1 : 0;
    }
    if (state.blocks.size() <= 128 && held <= 2 * live + 1024) {
        return;
    }
    auto block = std::make_shared<RecordBlock>();
    for (FileState &file : state.files) {
        if (file.block != FileState::None) {
            file.item = block->copy(*state.blocks[file.block], file.item);
            file.block = 0;
        }
    }
    block->seal();
    state.blocks = {block};
}

} // namespace

std::string_view FolderState::nameOf(const FileState &file) const
{
    if (file.block != FileState::None) {
        return blocks[file.block]->at(file.item).fileBytes();
    }
    const QByteArray &name = problems[file.item].name;
    return {name.constData(), std::size_t(name.size())};
}

int Reading::count(Problem::Kind kind) const
{
    return static_cast<int>(std::count_if(problems.begin(), problems.end(),
                                          [kind](const Problem &p) { return p.kind == kind; }));
}

Reading readFolder(const QString &folder, const ReadOptions &options)
{
    Reading reading;
    reading.folder = folder;
    const qint64 settledBefore = QDateTime::currentMSecsSinceEpoch() * 1000000 - SettleNs;
    const FolderState *previous
        = options.previous && options.previous->folder == folder ? options.previous.get() : nullptr;

#ifdef Q_OS_WIN
    const QString &place = folder;
    const auto identity = folderIdentity(folder);
    Listing listing;
    reading.error = listFolder(folder, &listing);
    if (!reading.error.isEmpty()) {
        return reading;
    }
#else
    const int place
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place < 0) {
        reading.error = errnoText(errno, true);
        return reading;
    }
    Listing listing;
    reading.error = listFolder(place, &listing);
    if (!reading.error.isEmpty()) {
        ::close(place);
        return reading;
    }
#endif
    const std::vector<Name> &names = listing.names;
    reading.files = static_cast<int>(names.size());
    if (options.found) {
        *options.found = reading.files;
    }

    // Each name against the state before: both in the order of their bytes.
    std::vector<quint32> before(names.size(), FileState::None);
    if (previous) {
        std::size_t p = 0;
        for (std::size_t i = 0; i < names.size() && p < previous->files.size(); ++i) {
            const std::string_view name = listing.view(names[i]);
            while (p < previous->files.size() && previous->nameOf(previous->files[p]) < name) {
                ++p;
            }
            if (p < previous->files.size() && previous->nameOf(previous->files[p]) == name) {
                before[i] = static_cast<quint32>(p);
            }
        }
    }
#ifndef Q_OS_WIN
    // Windows' listing tells every file's size and times: nothing to trust.
    const bool trustListing = options.trustListing;
#endif
    const auto kept = [&](quint32 p) {
        const FileState &was = previous->files[p];
        Outcome o;
        o.what = Outcome::Kept;
        o.previous = p;
        o.stamp = was.stamp;
        o.owned = was.owned;
        o.owner = was.owner;
        return o;
    };
    const auto look = [&](std::size_t i, Worker &worker) -> Outcome {
        const Name &name = names[i];
        const quint32 p = before[i];
        const FileState *was = p != FileState::None ? &previous->files[p] : nullptr;
        if (was && was->unsettled) {
            was = nullptr;
        }
#ifdef Q_OS_WIN
        if (was && was->stamp == name.listed) {
            return kept(p);
        }
        return readOne(place, listing, name, worker);
#else
        if (was && !name.link && !name.special) {
            if (trustListing && name.inode != 0 && name.inode == was->stamp.inode) {
                return kept(p);
            }
            struct stat info
            {
            };
            const QByteArray bytes = listing.name(name);
            if (::fstatat(place, bytes.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISREG(info.st_mode) && stampOf(info) == was->stamp) {
                    return kept(p);
                }
            } else if (errno == ENOENT) {
                return {};
            }
        }
        return readOne(place, listing, name, worker);
#endif
    };

    std::vector<Outcome> outcomes(names.size());
    std::atomic<std::size_t> next {0};
    std::atomic<int> opened {0};
    int threads = options.threads > 0 ? options.threads : ReadThreads;
    threads = std::clamp(std::min<int>(threads, static_cast<int>(names.size() / 16) + 1), 1, 1024);
    // Room for every record that may be read, so that none is moved.
    std::size_t unknown = 0;
    for (const quint32 p : before) {
        unknown += p == FileState::None ? 1 : 0;
    }
    auto block = std::make_shared<RecordBlock>();
    block->reserve(unknown,
                   std::size_t(listing.bytes.size()) * unknown
                       / std::max<std::size_t>(names.size(), 1));
    std::mutex lock;
    const auto work = [&](std::size_t t) {
        Worker worker {block, &lock};
        for (std::size_t i = next++; i < names.size(); i = next++) {
            if (options.cancel && options.cancel->load()) {
                return;
            }
            Outcome o = look(i, worker);
            if (o.what == Outcome::Read || o.what == Outcome::Refused) {
                ++opened;
            }
            o.thread = static_cast<quint16>(t);
            // A time too near the reading's start, or after it, may not tell
            // the next change: read again next time. So is a file that could
            // not be read (a share that did not answer) and whatever the
            // listing told without a look (a link, a pipe).
            o.unsettled = o.stamp.size < 0 || o.stamp.modified >= settledBefore
                || (o.what == Outcome::Refused && o.problem == Problem::Unreadable);
            outcomes[i] = std::move(o);
            if (options.done) {
                ++*options.done;
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) {
        pool.emplace_back(work, static_cast<std::size_t>(t));
    }
    work(0);
    for (std::thread &thread : pool) {
        thread.join();
    }
    reading.reread = opened;
    const bool cancelled = options.cancel && options.cancel->load();

    // A folder gone (or another in its place) by now: what was read of it
    // is not what is there.
#ifdef Q_OS_WIN
    if (!QFileInfo(folder).isDir() || folderIdentity(folder) != identity) {
        reading.error = QStringLiteral("папки больше нет: ее убрали или заменили, пока она "
                                       "читалась");
        return reading;
    }
#else
    {
        struct stat then
        {
        }, now {};
        if (::fstat(place, &then) != 0 || ::stat(QFile::encodeName(folder).constData(), &now) != 0
            || then.st_dev != now.st_dev || then.st_ino != now.st_ino) {
            ::close(place);
            reading.error = QStringLiteral("папки больше нет: ее убрали или заменили, пока она "
                                           "читалась");
            return reading;
        }
    }
#endif

    // The new state: the blocks before that it still needs, then the new ones.
    auto state = std::make_shared<FolderState>();
    state->folder = folder;
    std::vector<quint32> blockOf(previous ? previous->blocks.size() : 0, FileState::None);
    quint32 fresh = FileState::None;
    if (block->size() > 0) {
        block->seal();
        fresh = static_cast<quint32>(state->blocks.size());
        state->blocks.push_back(block);
    }
    state->files.reserve(names.size());
    // Where each name's record is in the new state, for the entries.
    struct Place
    {
        std::size_t name;
        quint32 file; // in state->files
    };
    std::vector<Place> records;
    std::vector<Place> refusals;
    records.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Outcome &o = outcomes[i];
        if (o.what == Outcome::Gone) {
            continue;
        }
        FileState file;
        file.stamp = o.stamp;
        file.owned = o.owned;
        file.owner = o.owner;
        file.unsettled = o.unsettled;
        if (o.what == Outcome::Kept) {
            const FileState &was = previous->files[o.previous];
            if (was.block != FileState::None) {
                quint32 &keptBlock = blockOf[was.block];
                if (keptBlock == FileState::None) {
                    keptBlock = static_cast<quint32>(state->blocks.size());
                    state->blocks.push_back(previous->blocks[was.block]);
                }
                file.block = keptBlock;
                file.item = was.item;
            } else {
                const FileProblem &problem = previous->problems[was.item];
                o.problem = problem.kind;
                o.reason = problem.reason;
                file.item = static_cast<quint32>(state->problems.size());
                state->problems.push_back(problem);
            }
        } else if (o.what == Outcome::Read) {
            file.block = fresh;
            file.item = o.item;
        } else {
            file.item = static_cast<quint32>(state->problems.size());
            state->problems.push_back({listing.name(names[i]), o.problem, o.reason});
        }
        const auto at = static_cast<quint32>(state->files.size());
        (file.block != FileState::None ? records : refusals).push_back({i, at});
        state->files.push_back(file);
    }
    const auto recordOf = [&](const Place &p) {
        const FileState &file = state->files[p.file];
        return state->blocks[file.block]->at(file.item);
    };

    // What the owners say against records, by the name's place.
    QHash<std::size_t, QString> doubtOf;
#ifndef Q_OS_WIN
    // Each record held against its file's owner. The folder tells owners
    // only where students' files are their own: not on a FAT or CIFS mount,
    // where every file is the mount's owner (the folder's), nor on a share
    // that makes every file one account's that no record names (NFS's
    // all_squash). A file of the folder's owner or of root was put there by
    // them, not by a student.
    struct stat folderInfo
    {
    };
    if (::fstat(place, &folderInfo) == 0) {
        const auto folderOwner = static_cast<unsigned>(folderInfo.st_uid);
        QHash<unsigned, QString> logins;
        QSet<QString> named;
        for (const Place &p : records) {
            const Outcome &o = outcomes[p.name];
            if (o.owned && o.owner != folderOwner && o.owner != 0 && !logins.contains(o.owner)) {
                logins.insert(o.owner, loginOf(o.owner));
            }
            named.insert(recordOf(p).account());
        }
        if (!logins.isEmpty() && !(logins.size() == 1 && !named.contains(*logins.constBegin()))) {
            for (const Place &p : records) {
                const Outcome &o = outcomes[p.name];
                if (!o.owned || !logins.contains(o.owner)) {
                    continue;
                }
                const QString login = logins.value(o.owner);
                const QString &account = recordOf(p).account();
                if (!login.isEmpty() && login != account) {
                    doubtOf[p.name]
                        = QStringLiteral("файл записан учетной записью «%1», а в записи — "
                                         "учетная запись «%2»")
                              .arg(login, account);
                }
            }
        }
    }
    ::close(place);
#endif

    // The files of each id: of copies alike the first that nothing speaks
    // against is the record, so that a student's copy of another's file
    // does not stand for it; of copies that differ, none is.
    enum class Role : quint8 { Record, Duplicate, Conflict, Shadow };
    std::vector<Role> roles(records.size(), Role::Record);
    std::vector<std::size_t> counted(records.size());
    std::vector<std::vector<std::size_t>> groups; // of the records sharing an id
    std::vector<std::size_t> groupOf(records.size(), std::size_t(-1));
    {
        // Sorted by the id's 16 bytes read once, not through the records at
        // every comparison: a department's years are hundreds of thousands.
        struct IdKey
        {
            quint64 high, low;
            std::size_t k;
        };
        std::vector<IdKey> keyed;
        keyed.reserve(records.size());
        QHash<QString, std::vector<std::size_t>> byText; // ids that are no 32 hex digits
        for (std::size_t k = 0; k < records.size(); ++k) {
            const RecordRef r = recordOf(records[k]);
            if (const quint8 *id = r.idBytes()) {
                IdKey key {0, 0, k};
                std::memcpy(&key.high, id, 8);
                std::memcpy(&key.low, id + 8, 8);
                keyed.push_back(key);
            } else {
                byText[r.id()].push_back(k);
            }
        }
        std::sort(keyed.begin(), keyed.end(), [](const IdKey &x, const IdKey &y) {
            return x.high != y.high ? x.high < y.high : x.low != y.low ? x.low < y.low : x.k < y.k;
        });
        std::vector<std::vector<std::size_t>> shared;
        for (std::size_t k = 0; k < keyed.size();) {
            std::size_t end = k + 1;
            while (end < keyed.size() && keyed[end].high == keyed[k].high
                   && keyed[end].low == keyed[k].low) {
                ++end;
            }
            if (end - k > 1) {
                std::vector<std::size_t> files;
                for (std::size_t i = k; i < end; ++i) {
                    files.push_back(keyed[i].k);
                }
                shared.push_back(std::move(files));
            }
            k = end;
        }
        for (auto it = byText.begin(); it != byText.end(); ++it) {
            if (it->size() > 1) {
                shared.push_back(std::move(*it));
            }
        }
        for (std::vector<std::size_t> &files : shared) {
            // In name order: the records are.
            std::sort(files.begin(), files.end());
            const Record first = recordOf(records[files.front()]).record();
            const bool alike = std::all_of(files.begin() + 1, files.end(), [&](std::size_t f) {
                return sameRecord(first, recordOf(records[f]).record());
            });
            std::size_t chosen = files.front();
            const auto clear = std::find_if(files.begin(), files.end(), [&](std::size_t f) {
                return !doubtOf.contains(records[f].name);
            });
            if (clear != files.end()) {
                chosen = *clear;
            }
            // Copies that differ, where those whose files are the account's
            // they name agree: the others were written by another account
            // (a student's copy of another's record changed to keep it out),
            // and the record stands.
            bool shadowed = false;
            if (!alike && clear != files.end()) {
                const Record standing = recordOf(records[chosen]).record();
                shadowed = std::all_of(files.begin(), files.end(), [&](std::size_t f) {
                    return doubtOf.contains(records[f].name)
                        || sameRecord(standing, recordOf(records[f]).record());
                });
            }
            for (const std::size_t f : files) {
                if (alike || (shadowed && !doubtOf.contains(records[f].name))) {
                    roles[f] = f == chosen ? Role::Record : Role::Duplicate;
                } else {
                    roles[f] = shadowed ? Role::Shadow : Role::Conflict;
                }
                counted[f] = chosen;
                groupOf[f] = groups.size();
            }
            groups.push_back(std::move(files));
        }
    }

    // The entries and problems, in name order.
    std::vector<EntryRef> refs;
    refs.reserve(records.size());
    QHash<quint32, QStringList> doubts;
    std::size_t r = 0, f = 0;
    while (r < records.size() || f < refusals.size()) {
        const bool isRecord
            = f >= refusals.size() || (r < records.size() && records[r].name < refusals[f].name);
        if (!isRecord) {
            const Place &p = refusals[f++];
            const Outcome &o = outcomes[p.name];
            reading.problems.push_back({listing.text(names[p.name]), o.problem, o.reason});
            continue;
        }
        const std::size_t k = r++;
        const Place &p = records[k];
        switch (roles[k]) {
        case Role::Duplicate:
            reading.problems.push_back({listing.text(names[p.name]), Problem::Duplicate,
                                        QStringLiteral("та же запись, что в %1: считается один раз")
                                            .arg(listing.text(names[records[counted[k]].name]))});
            break;
        case Role::Conflict: {
            QStringList others;
            for (const std::size_t j : groups[groupOf[k]]) {
                if (j != k) {
                    others << listing.text(names[records[j].name]);
                }
            }
            reading.problems.push_back(
                {listing.text(names[p.name]), Problem::Conflict,
                 QStringLiteral("та же запись (тот же id), что в %1, но с другим содержимым: "
                                "не считается ни одна")
                     .arg(others.join(QStringLiteral(", ")))});
            break;
        }
        case Role::Shadow:
            reading.problems.push_back(
                {listing.text(names[p.name]), Problem::Copy,
                 QStringLiteral("та же запись (тот же id), что в %1, но с другим содержимым, и %2: "
                                "считается запись из %1")
                     .arg(listing.text(names[records[counted[k]].name]), doubtOf.value(p.name))});
            break;
        case Role::Record: {
            const FileState &file = state->files[p.file];
            if (const auto doubt = doubtOf.constFind(p.name); doubt != doubtOf.constEnd()) {
                doubts.insert(static_cast<quint32>(refs.size()), {*doubt});
            }
            refs.push_back({file.block, file.item});
            break;
        }
        }
    }
    reading.entries = Entries(state->blocks, std::move(refs), std::move(doubts));
    if (!cancelled) {
        compact(*state);
        reading.state = std::move(state);
    }
    return reading;
}

} // namespace journal
