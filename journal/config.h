// Whether the journal is on, and where it goes: the system's configuration,
// which only an administrator can write. No configuration: off.
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace journal {

enum class StudentFrom {
    Ask, // a dialog asks each student's name before each test
    Account, // the login and the account's full name, no question asked
};

struct Config
{
    bool on = false; // a folder is named
    QString folder;
    StudentFrom student = StudentFrom::Ask;
    // The course's students (a CSV or XLSX file, journal/roster.h): the
    // dialog offers the group and the student from it. Empty: typed.
    QString roster;
    // Only the roster's students: no typing a name the roster lacks.
    bool rosterOnly = false;
    // Where it was read: a file or a registry key.
    QString source;
    // What is wrong with it: none of it stops a test.
    QStringList problems;
};

// The system's configuration. Linux: group [journal] of
// tamviron/tamviron.conf in the system configuration folder (/etc/xdg;
// where it names no folder, the others of XDG_CONFIG_DIRS). Windows: the
// same keys in HKEY_LOCAL_MACHINE\Software\tamviron\tamviron, else in
// tamviron.ini beside the program.
Config systemConfig();

// The keys of one settings file or key, checked; rawFolder and rawRoster,
// when given, stand for those values (their texts as the file has them).
Config configFrom(QSettings &settings, const QString &rawFolder = {},
                  const QString &rawRoster = {});
// The keys of a file in the INI form (.conf, .ini), read as UTF-8.
Config configFromFile(const QString &path);

// The folder's (or a file's) name made absolute and clean, or empty when
// it is relative.
QString absoluteFolder(const QString &folder);

} // namespace journal
