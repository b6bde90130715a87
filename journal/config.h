// Whether the journal is on, and where it goes: the system's configuration,
// which only an administrator can write. No configuration: off.
#pragma once

#include <QString>
#include <QStringList>

namespace journal {

enum class StudentFrom {
    Ask, // a dialog asks each student's name before each test
    Account, // the login and the account's full name, no question asked
};

struct Config
{
    bool on = false; // a folder is named by its full path
    QString folder;
    StudentFrom student = StudentFrom::Ask;
    // The course's students (a CSV or XLSX file, journal/roster.h): the
    // dialog offers the group and the student from it. Empty: typed.
    QString roster;
    // Only the roster's students: no typing a name the roster lacks.
    bool rosterOnly = false;
    // Group [bank], key file: the bank file the program asks instead of its
    // compiled bank (docs/bank.md), by its full path; empty: the compiled one.
    QString bankFile;
    // Where it was read: a file or a registry key.
    QString source;
    // What is wrong with it, each with the file it is in: none of it stops
    // a test.
    QStringList problems;
};

// The system's configuration, which only an administrator can write.
// Linux: group [journal] of /etc/xdg/tamviron/tamviron.conf, then of the same
// file in the build's own system folder where that is another
// (/usr/local/etc/xdg for a build installed by hand); never a folder of
// XDG_CONFIG_DIRS, which a student may set. Windows: the same keys in
// HKEY_LOCAL_MACHINE\Software\tamviron\tamviron, else in tamviron.ini beside
// the program. A file there that is wrong (neither a [journal] nor a [bank]
// group, a key or group it should not have, a bad value) is said in
// problems; the journal is on only where a folder is named by its full path.
// The bank file is the first that a file names.
Config systemConfig();
// Those files, in the order they are read.
QStringList systemConfigFiles();
// The first of the files that turns the journal on, with what is wrong in
// every file before it; off, with all that is wrong, where none does.
// Files that are not there are passed over in silence.
Config configFromFiles(const QStringList &files);

// The keys of a file in the INI form (.conf, .ini), read as UTF-8, checked.
Config configFromFile(const QString &path);

// The folder's (or a file's) name made absolute and clean, or empty when
// it is relative.
QString absoluteFolder(const QString &folder);

} // namespace journal
