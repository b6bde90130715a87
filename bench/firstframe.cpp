// Clocks a program's first frame on the X server: from just before exec to
// the first damage the program itself does to its first top-level window,
// then ends the program.
//
// Usage: firstframe program [argument...]
// Prints one line: first_frame_us=N map_us=N vmhwm_kb=N vmrss_kb=N
// (map_us: when the window was mapped; the memory figures are read from
// /proc/PID/status when the frame arrives).
//
// A window manager reparents the window into a frame of its own, so the
// program's window is the first mapped child of the root whose _NET_WM_PID
// is the started process (or, without that property, whose WM_CLASS names
// the program); the manager's frames and override-redirect windows are not.
//
// When the window becomes viewable the server reports the whole window as
// damaged (it "paints" the background, even a None one) before the program
// has drawn a pixel. That report comes with the Expose, so the damage is
// cleared when the Expose arrives and the next report is the program's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr std::int64_t TimeoutNs = 30'000'000'000;

std::int64_t nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Windows can be gone by the time we ask about them; that is not an error here.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

long windowPid(Display *display, Window window)
{
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data)
            == Success
        && data) {
        // Xlib hands 32-bit items back as longs.
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            pid = *reinterpret_cast<const long *>(data);
        }
        XFree(data);
    }
    return pid;
}

bool classNames(Display *display, Window window, const std::string &name)
{
    XClassHint hint {};
    if (!XGetClassHint(display, window, &hint)) {
        return false;
    }
    const bool same
        = (hint.res_name && name == hint.res_name) || (hint.res_class && name == hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return same;
}

bool isProgramWindow(Display *display, Window window, pid_t pid, const std::string &name)
{
    const long windowOwner = windowPid(display, window);
    if (windowOwner >= 0) {
        return windowOwner == pid;
    }
    return classNames(display, window, name);
}

int mapState(Display *display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display, window, &attributes) ? attributes.map_state : IsUnmapped;
}

long statusKb(pid_t pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = std::string(field) + ':';
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

void endProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: firstframe program [argument...]\n");
        return 2;
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "firstframe: cannot open the display\n");
        return 1;
    }
    int damageEventBase = 0;
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(display, &damageEventBase, &damageErrorBase)) {
        std::fprintf(stderr, "firstframe: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    // The child notes the time just before exec on a page shared with us;
    // a close-on-exec pipe tells us whether the exec worked.
    auto *execAt = static_cast<std::int64_t *>(mmap(
        nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    int execFailed[2];
    if (execAt == MAP_FAILED || pipe2(execFailed, O_CLOEXEC) != 0) {
        std::perror("firstframe");
        return 1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("firstframe: fork");
        return 1;
    }
    if (pid == 0) {
        close(execFailed[0]);
        *execAt = nowNs();
        execvp(argv[1], argv + 1);
        const int error = errno;
        (void)!write(execFailed[1], &error, sizeof error);
        _exit(127);
    }
    close(execFailed[1]);
    int error = 0;
    if (read(execFailed[0], &error, sizeof error) == sizeof error) {
        std::fprintf(stderr, "firstframe: cannot run %s: %s\n", argv[1], std::strerror(error));
        waitpid(pid, nullptr, 0);
        return 1;
    }
    close(execFailed[0]);

    const std::string name = baseName(argv[1]);
    const std::int64_t deadline = nowNs() + TimeoutNs;
    Window client = None;
    Damage damage = None;
    bool exposed = false;
    std::int64_t mappedAt = 0;

    const auto onMapped = [&](Window window) {
        client = window;
        mappedAt = nowNs();
        damage = XDamageCreate(display, client, XDamageReportNonEmpty);
        XFlush(display);
    };

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (client == None && event.type == CreateNotify) {
                const XCreateWindowEvent &created = event.xcreatewindow;
                if (created.parent == root && !created.override_redirect) {
                    // Its own MapNotify reaches us wherever the manager puts it;
                    // the Expose must be selected before the manager shows it.
                    XSelectInput(display, created.window, StructureNotifyMask | ExposureMask);
                    const int state = mapState(display, created.window);
                    if (state != IsUnmapped
                        && isProgramWindow(display, created.window, pid, name)) {
                        // Mapped before we could ask: if already on screen,
                        // its Expose is gone and any damage is the program's.
                        onMapped(created.window);
                        exposed = state == IsViewable;
                    }
                }
            } else if (client == None && event.type == MapNotify) {
                const XMapEvent &mapped = event.xmap;
                if (mapped.event == mapped.window
                    && isProgramWindow(display, mapped.window, pid, name)) {
                    onMapped(mapped.window);
                }
            } else if (damage != None && event.type == Expose && event.xexpose.window == client
                       && event.xexpose.count == 0) {
                // Drop the server's own damage, including reports already on
                // their way to us; the program draws only after this Expose.
                XDamageSubtract(display, damage, None, None);
                XSync(display, False);
                XEvent stale;
                while (XCheckTypedEvent(display, damageEventBase + XDamageNotify, &stale)) { }
                exposed = true;
            } else if (exposed && event.type == damageEventBase + XDamageNotify) {
                const auto *notify = reinterpret_cast<const XDamageNotifyEvent *>(&event);
                if (notify->damage == damage) {
                    const std::int64_t frameAt = nowNs();
                    const long hwm = statusKb(pid, "VmHWM");
                    const long rss = statusKb(pid, "VmRSS");
                    std::printf("first_frame_us=%lld map_us=%lld vmhwm_kb=%ld vmrss_kb=%ld\n",
                                static_cast<long long>((frameAt - *execAt) / 1000),
                                static_cast<long long>((mappedAt - *execAt) / 1000), hwm, rss);
                    std::fflush(stdout);
                    endProgram(pid);
                    XCloseDisplay(display);
                    return 0;
                }
            }
        }

        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "firstframe: %s ended before its first frame\n", argv[1]);
            return 1;
        }
        const std::int64_t left = deadline - nowNs();
        if (left <= 0) {
            std::fprintf(stderr, "firstframe: no frame from %s in %lld s\n", argv[1],
                         static_cast<long long>(TimeoutNs / 1'000'000'000));
            endProgram(pid);
            return 1;
        }
        pollfd connection {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::min<std::int64_t>(left / 1'000'000, 100)));
    }
}
