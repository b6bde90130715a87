// Window systems whose task bar lists only the windows that should be there.
#include "nativewindow.h"

namespace forms::nativewindow {

void prepare()
{
}

void skipTaskBar(QWindow *)
{
}

bool keyIsUp(quint32)
{
    return false;
}

} // namespace forms::nativewindow
