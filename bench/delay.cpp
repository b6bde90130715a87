// A folder on a share, as far as its round trips go: loaded with LD_PRELOAD,
// it adds TAMVIRON_DELAY_MS milliseconds (default 3) to every open of a file
// under TAMVIRON_DELAY_PATH, as a file server's round trip does, and counts
// them. With TAMVIRON_DELAY_STAT=1 each stat of such a file waits as long
// (a share that tells nothing with its listing); TAMVIRON_DELAY_LIST=N makes
// the listing one round trip for every N names (0, the default: none).
// At the end the counts go to standard error when TAMVIRON_DELAY_COUNT=1.
// Only the waiting thread waits: requests in flight overlap, as on a share.
#include <atomic>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

std::atomic<long> opens {0}, stats {0}, listed {0}, trips {0};

const char *prefix()
{
    static const char *value = getenv("TAMVIRON_DELAY_PATH");
    return value && *value ? value : nullptr;
}

long delayNs()
{
    static const long value = [] {
        const char *ms = getenv("TAMVIRON_DELAY_MS");
        return static_cast<long>((ms ? atof(ms) : 3.0) * 1e6);
    }();
    return value;
}

bool statsWait()
{
    static const bool value = [] {
        const char *v = getenv("TAMVIRON_DELAY_STAT");
        return v && *v == '1';
    }();
    return value;
}

long listEvery()
{
    static const long value = [] {
        const char *v = getenv("TAMVIRON_DELAY_LIST");
        return v ? atol(v) : 0L;
    }();
    return value;
}

void roundTrip()
{
    ++trips;
    const long ns = delayNs();
    timespec wait {ns / 1000000000L, ns % 1000000000L};
    while (nanosleep(&wait, &wait) != 0) { }
}

bool under(const char *path)
{
    const char *p = prefix();
    return p && path && strncmp(path, p, strlen(p)) == 0;
}

// A name relative to a folder opened before: that folder's path asked of the kernel.
bool underAt(int dir, const char *path)
{
    if (!prefix() || !path || !*path) {
        return false; // AT_EMPTY_PATH: the descriptor's own file, counted where it was opened
    }
    if (path[0] == '/' || dir == AT_FDCWD) {
        if (path[0] == '/') {
            return under(path);
        }
        char cwd[PATH_MAX];
        return getcwd(cwd, sizeof cwd) && under(cwd);
    }
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    target[n] = '\0';
    return under(target);
}

void opened(bool inFolder)
{
    if (inFolder) {
        ++opens;
        roundTrip();
    }
}

void statted(bool inFolder)
{
    if (inFolder) {
        ++stats;
        if (statsWait()) {
            roundTrip();
        }
    }
}

struct Report
{
    ~Report()
    {
        const char *v = getenv("TAMVIRON_DELAY_COUNT");
        if (v && *v == '1') {
            fprintf(stderr, "delay: opens=%ld stats=%ld listed=%ld round_trips=%ld\n", opens.load(),
                    stats.load(), listed.load(), trips.load());
        }
    }
} report;

} // namespace

#define REAL(name) (reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)))

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    opened(under(path) && !(flags & O_DIRECTORY));
    return REAL(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    opened(under(path) && !(flags & O_DIRECTORY));
    return REAL(open64)(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    opened(!(flags & O_DIRECTORY) && underAt(dir, path));
    return REAL(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    opened(!(flags & O_DIRECTORY) && underAt(dir, path));
    return REAL(openat64)(dir, path, flags, mode);
}

int stat(const char *path, struct stat *buf)
{
    statted(under(path));
    return REAL(stat)(path, buf);
}

int lstat(const char *path, struct stat *buf)
{
    statted(under(path));
    return REAL(lstat)(path, buf);
}

int fstatat(int dir, const char *path, struct stat *buf, int flags)
{
    statted(underAt(dir, path));
    return REAL(fstatat)(dir, path, buf, flags);
}

int fstatat64(int dir, const char *path, struct stat64 *buf, int flags)
{
    statted(underAt(dir, path));
    return REAL(fstatat64)(dir, path, buf, flags);
}

int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *buf)
{
    statted(underAt(dir, path));
    return REAL(statx)(dir, path, flags, mask, buf);
}

DIR *opendir(const char *path)
{
    if (under(path)) {
        roundTrip();
    }
    return REAL(opendir)(path);
}

// The listing: a round trip for every listEvery() names of a folder under
// the path (the folder's descriptor tells which).
static struct dirent *listedOne(DIR *dir, struct dirent *entry)
{
    if (entry && listEvery() > 0) {
        char link[64];
        char target[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(dir));
        const ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            if (under(target) && ++listed % listEvery() == 1) {
                roundTrip();
            }
        }
    }
    return entry;
}

struct dirent *readdir(DIR *dir)
{
    return listedOne(dir, REAL(readdir)(dir));
}

struct dirent64 *readdir64(DIR *dir)
{
    struct dirent64 *entry = REAL(readdir64)(dir);
    listedOne(dir, reinterpret_cast<struct dirent *>(entry));
    return entry;
}

} // extern "C"
