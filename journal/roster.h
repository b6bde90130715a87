// The students of the course as a dean's office exports them: a group and
// a surname, name and patronymic each. A CSV file (UTF-8 or Windows-1251;
// ';', ',' or a tab between fields) or an XLSX workbook's first sheet, with
// a header row naming «Группа» and «ФИО», or «Фамилия», «Имя», «Отчество».
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <vector>

namespace journal {

struct RosterEntry
{
    QString group; // as the roster writes it: ХТ-23
    QString surname;
    QString name;
    QString patronymic; // may be empty

    // «Гончарова Анна Петровна», as the dialog shows it and the record keeps it.
    QString fullName() const;
    // The same person whoever wrote it: case, ё and е, blanks and
    // punctuation aside.
    QString key() const;
};

struct Roster
{
    QString source; // the file it was read from
    std::vector<RosterEntry> entries; // in the file's order
    // What was left out of it and why (a row without a surname, a group
    // missing, a student listed twice): the rest is read.
    QStringList problems;

    bool isEmpty() const { return entries.empty(); }
    // Each group once, in the order the file first names it.
    QStringList groups() const;
    // The entries of a group (as groupKey folds it), sorted as Russian names are.
    std::vector<int> studentsOf(const QString &group) const;
    // The entry with this key() in this group, or -1.
    int find(const QString &group, const QString &entryKey) const;
};

struct RosterReading
{
    Roster roster;
    QString error; // the file could not be read, or holds no roster: empty means it did
    qint64 size = -1; // of the file read, and when it last changed, to tell a new one
    QDateTime modified;
};

// The rows of a table file. CSV by its bytes (a UTF-8 byte order mark, else
// UTF-8 if the bytes are UTF-8, else Windows-1251); the separator is the one
// of ';', tab and ',' that the first line has most of.
std::vector<QStringList> csvRows(const QByteArray &bytes);

// A roster from a table's rows: the header row is the first that names the
// columns; rows above it (a title, a date) are skipped.
RosterReading rosterFromRows(const std::vector<QStringList> &rows);

// Reads a roster file: XLSX when it is a ZIP file, CSV otherwise.
RosterReading readRoster(const QString &path);

// A group's name folded to compare: ХТ-23, хт 23 and ХТ23 are one group.
QString groupKey(const QString &group);

} // namespace journal

// Handed between the window's pages in signals.
Q_DECLARE_METATYPE(journal::RosterEntry)
