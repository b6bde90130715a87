// What the window system needs to hear about a window that Qt has no API for.
#pragma once

#include <QtGlobal>

class QWindow;

namespace forms::nativewindow {

// Before the application object exists: chooses the window system (X11 where
// there is an X display, unless the user named a Qt platform) and how Qt
// learns the screen's resolution.
void prepare();

// Keeps a window off the desktop's task bar (X11: _NET_WM_STATE_SKIP_TASKBAR).
// Call before the window is mapped; does nothing on other platforms.
void skipTaskBar(QWindow *window);

// Whether the window system knows the key with this native scan code to be up
// now; false while it is down, or where the window system cannot tell.
bool keyIsUp(quint32 scanCode);

} // namespace forms::nativewindow
