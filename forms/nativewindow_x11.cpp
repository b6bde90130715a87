// The window-system hints for X11; built where Qt and the build both have XCB.
#include "nativewindow.h"

#include <QGuiApplication>
#include <QWindow>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QX11Info>
#endif

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace {

// Qt's own connection to the X server, or none when Qt runs on another system.
xcb_connection_t *qtConnection()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    return QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr;
#else
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
#endif
}

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
// Kept open until the program ends: were it the X server's only client (as
// under xinit or a bare Xvfb), closing it would reset the server just as Qt
// connects.
struct HeldConnection
{
    xcb_connection_t *connection = nullptr;
    ~HeldConnection()
    {
        if (connection) {
            xcb_disconnect(connection);
        }
    }
};

// Whether the X resources name a resolution (Xft.dpi), as desktops set it.
// Without a display to ask it says yes, so that nothing is changed.
bool xftDpiSet()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    bool set = true;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, screens.data->root, XCB_ATOM_RESOURCE_MANAGER,
                               XCB_ATOM_STRING, 0, 1 << 16);
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            const QByteArray resources(static_cast<const char *>(xcb_get_property_value(reply)),
                                       xcb_get_property_value_length(reply));
            set = resources.startsWith("Xft.dpi:") || resources.contains("\nXft.dpi:");
            std::free(reply);
        }
        static HeldConnection held;
        held.connection = connection;
        return set;
    }
    xcb_disconnect(connection);
    return set;
}
#endif

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

namespace forms::nativewindow {

void prepare()
{
    // Qt takes Wayland wherever its plugin is installed and WAYLAND_DISPLAY is
    // set. Through Xwayland the desktops place, stack and list the windows as
    // on X11; as a Wayland client a window cannot even stay on top.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    }
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5's X11 plugin loads the OpenGL driver when it starts (Mesa's brings
    // LLVM: 50 MB more and a slower first frame); Qt 6 loads it only for a
    // window that asks for OpenGL. The forms draw without it.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    // Where Xft.dpi is not set Qt 6 takes 96 dpi, the forms' own, but Qt 5
    // the screen's physical resolution, and scales the forms by a few per cent.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI") && qgetenv("QT_QPA_PLATFORM").startsWith("xcb")
        && !xftDpiSet()) {
        qputenv("QT_FONT_DPI", "96");
    }
#endif
}

void skipTaskBar(QWindow *window)
{
    xcb_connection_t *connection = window ? qtConnection() : nullptr;
    if (!connection) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) {
        return;
    }
    // Qt merges its own states into this property when it maps the window,
    // keeping what is already there.
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (xcb_atom_t atom : atoms) {
        if (atom == skip) {
            return;
        }
    }
    atoms.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection);
}

bool keyIsUp(quint32 scanCode)
{
    // On X11 the scan code is the key code, 8 to 255.
    xcb_connection_t *connection = scanCode > 0 && scanCode < 256 ? qtConnection() : nullptr;
    if (!connection) {
        return false;
    }
    xcb_query_keymap_reply_t *reply
        = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply) {
        return false;
    }
    const bool down = (reply->keys[scanCode / 8] >> (scanCode % 8)) & 1;
    std::free(reply);
    return !down;
}

} // namespace forms::nativewindow
