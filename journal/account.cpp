#include "account.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
// windows.h first: the others build on it.
#include <windows.h>

#include <lm.h>
#define SECURITY_WIN32
#include <security.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace journal {

Account currentAccount()
{
    Account account;
#ifdef Q_OS_WIN
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(name, &size)) {
        account.login = QString::fromWCharArray(name);
    }
    // A domain account's display name; a local account's full name.
    wchar_t display[512];
    ULONG length = 512;
    if (GetUserNameExW(NameDisplay, display, &length) && length > 0) {
        account.fullName = QString::fromWCharArray(display, static_cast<int>(length));
    } else if (!account.login.isEmpty()) {
        USER_INFO_2 *info = nullptr;
        if (NetUserGetInfo(nullptr, reinterpret_cast<LPCWSTR>(account.login.utf16()), 2,
                           reinterpret_cast<LPBYTE *>(&info))
                == NERR_Success
            && info) {
            account.fullName = QString::fromWCharArray(info->usri2_full_name);
            NetApiBufferFree(info);
        }
    }
#else
    if (const passwd *entry = ::getpwuid(::geteuid())) {
        account.login = QString::fromLocal8Bit(entry->pw_name);
        // The full name is the first field of GECOS.
        account.fullName = QString::fromLocal8Bit(entry->pw_gecos).section(u',', 0, 0).trimmed();
    }
#endif
    if (account.login.isEmpty()) {
        account.login = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    }
    return account;
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

} // namespace journal
