// A folder that stalls: loaded with LD_PRELOAD, it holds every file
// operation on a path under TAMVIRON_STALL_PATH for TAMVIRON_STALL_SECONDS
// (default 5) before doing it, as a share that hangs does. The fault tests
// and the benchmark use it to show that nothing waits for the journal's
// folder but the journal's own thread.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {

static void stall(const char *path)
{
    const char *prefix = getenv("TAMVIRON_STALL_PATH");
    if (!path || !prefix || !*prefix || strncmp(path, prefix, strlen(prefix)) != 0) {
        return;
    }
    const char *seconds = getenv("TAMVIRON_STALL_SECONDS");
    usleep(static_cast<useconds_t>((seconds ? atof(seconds) : 5.0) * 1e6));
}

#define REAL(name) (reinterpret_cast<decltype(&name)>(dlsym(RTLD_NEXT, #name)))

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    stall(path);
    return REAL(open)(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    stall(path);
    return REAL(open64)(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    stall(path);
    return REAL(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
    va_end(args);
    stall(path);
    return REAL(openat64)(dir, path, flags, mode);
}

int stat(const char *path, struct stat *buf)
{
    stall(path);
    return REAL(stat)(path, buf);
}

int lstat(const char *path, struct stat *buf)
{
    stall(path);
    return REAL(lstat)(path, buf);
}

int stat64(const char *path, struct stat64 *buf)
{
    stall(path);
    return REAL(stat64)(path, buf);
}

int lstat64(const char *path, struct stat64 *buf)
{
    stall(path);
    return REAL(lstat64)(path, buf);
}

int fstatat(int dir, const char *path, struct stat *buf, int flags)
{
    stall(path);
    return REAL(fstatat)(dir, path, buf, flags);
}

int fstatat64(int dir, const char *path, struct stat64 *buf, int flags)
{
    stall(path);
    return REAL(fstatat64)(dir, path, buf, flags);
}

int statx(int dir, const char *path, int flags, unsigned int mask, struct statx *buf)
{
    stall(path);
    return REAL(statx)(dir, path, flags, mask, buf);
}

int access(const char *path, int mode)
{
    stall(path);
    return REAL(access)(path, mode);
}

int rename(const char *from, const char *to)
{
    stall(from);
    return REAL(rename)(from, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    stall(from);
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    stall(path);
    return REAL(unlink)(path);
}

int mkdir(const char *path, mode_t mode)
{
    stall(path);
    return REAL(mkdir)(path, mode);
}

} // extern "C"
