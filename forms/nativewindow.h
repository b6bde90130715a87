// What the window system needs to hear about a window that Qt has no API for.
#pragma once

class QWindow;

namespace forms::nativewindow {

// Keeps a window off the desktop's task bar (X11: _NET_WM_STATE_SKIP_TASKBAR).
// Call before the window is mapped; does nothing on other platforms.
void skipTaskBar(QWindow *window);

} // namespace forms::nativewindow
