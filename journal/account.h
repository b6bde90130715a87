// Who is logged in, for the record: the login and, where the system keeps
// one, the account's full name.
#pragma once

#include <QString>

namespace journal {

struct Account
{
    QString login;
    QString fullName; // empty where the system keeps none
};

Account currentAccount();
QString computerName();

} // namespace journal
