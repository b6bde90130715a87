// What the window system needs to hear about a window that Qt has no API for.
#pragma once

class QWindow;

namespace forms::nativewindow {

// Chooses the window system before the application object exists: X11 where
// there is an X display, unless the user named a Qt platform.
void preferX11();

// Keeps a window off the desktop's task bar (X11: _NET_WM_STATE_SKIP_TASKBAR).
// Call before the window is mapped; does nothing on other platforms.
void skipTaskBar(QWindow *window);

} // namespace forms::nativewindow
