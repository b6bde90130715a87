/*
 * Reads a list of students from a CSV or XLSX file and answers questions about it. readRoster()
 * checks the file and turns it into rows of cells, by csvRows() or the XLSX reader, and
 * rosterFromRows() finds the heading row and makes an entry of each usable row below it. An error
 * means there is no usable list, while problems name single rows that were left out. Groups are
 * compared by groupKey() and students by RosterEntry::key(), so the spelling shown and the
 * spelling compared are kept apart.
 */
#include "roster.h"

#include "names.h"
#include "xlsxread.h"

#include "bank/labblock.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>

namespace journal {

// int in Qt 5.
using Size = decltype(QString().size());

// The patronymic may be missing, and is then left out so that no space trails after the name.
QString RosterEntry::fullName() const
{
    QStringList parts {surname, name};
    if (!patronymic.isEmpty()) {
        parts << patronymic;
    }
    return parts.join(u' ');
}

// Built word by word, so a surname of two words gives two words in the key. A word that folds to
// nothing is dropped and leaves no double space.
QString RosterEntry::key() const
{
    QStringList words;
    for (const QString &part : {surname, name, patronymic}) {
        for (const QString &word : part.split(u' ', Qt::SkipEmptyParts)) {
            const QString folded = foldWord(word);
            if (!folded.isEmpty()) {
                words << folded;
            }
        }
    }
    return words.join(u' ');
}

// Groups come in the order of the list, each in the spelling of its first entry; later spellings
// with the same key are not repeated.
QStringList Roster::groups() const
{
    QStringList all;
    QHash<QString, bool> seen;
    for (const RosterEntry &entry : entries) {
        const QString key = groupKey(entry.group);
        if (!seen.contains(key)) {
            seen.insert(key, true);
            all << entry.group;
        }
    }
    return all;
}

// Gives indices into entries, not copies, so they hold until the entries are changed.
std::vector<int> Roster::studentsOf(const QString &group) const
{
    const QString key = groupKey(group);
    std::vector<int> rows;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (groupKey(entries[i].group) == key) {
            rows.push_back(static_cast<int>(i));
        }
    }
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // One slot per entry, so that the comparison can use an entry's index directly; just the
    // chosen group's slots are filled.
    std::vector<QString> names(entries.size());
    for (const int row : rows) {
        names[std::size_t(row)] = entries[std::size_t(row)].fullName();
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return collator.compare(names[std::size_t(a)], names[std::size_t(b)]) < 0;
    });
    return rows;
}

// The group may be spelt in any way that has the same groupKey(), but the student must be given as
// RosterEntry::key() makes it. Gives -1 when there is no such entry.
int Roster::find(const QString &group, const QString &entryKey) const
{
    const QString key = groupKey(group);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (groupKey(entries[i].group) == key && entries[i].key() == entryKey) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// --- CSV ---------------------------------------------------------------------

namespace {

QString fromCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // The table covers the upper half of the code page, hence the shift by 0x80. A zero in it
        // marks a byte with no character, which becomes the replacement character.
        const char16_t high = c < 0x80 ? u'\0' : bank::detail::Cp1251High[c - 0x80];
        text += c < 0x80 ? QChar(c) : QChar(high ? high : u'\uFFFD');
    }
    return text;
}

bool isUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        // The first byte tells how many follow: none below 0x80, then one, two or three.
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
        } else {
            // A continuation byte with no beginning, or a value that UTF-8 does not use as a first
            // byte, such as 0xC0 or 0xFF.
            return false;
        }
        // The sequence needs more + 1 bytes. With one byte left and one to follow, 1 <= 1 refuses
        // it before the loop reads past the end.
        if (end - p <= more) {
            return false;
        }
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += more + 1;
    }
    return true;
}

QString decodeTable(const QByteArray &bytes)
{
    // The byte order mark is cut off, or it would stick to the first heading.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    // UTF-8 is tried first because Russian text in Windows-1251 rarely passes for it: "Гр" is C3
    // F0 there, and F0 cannot follow C3. Plain ASCII reads the same either way.
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : fromCp1251(bytes);
}

// The separator the first line has most of, outside quotes.
QChar separatorOf(const QString &text)
{
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            // A line with no separator, such as a title above the table, does not end the count;
            // it goes on to the first line that has one.
            if (semicolons + tabs + commas > 0) {
                break;
            }
        } else if (!quoted) {
            semicolons += c == u';';
            tabs += c == u'\t';
            commas += c == u',';
        }
    }
    // Equal counts are settled here: a tab wins over commas but not over semicolons, and a comma
    // must outnumber semicolons. One comma and one semicolon give a semicolon, as does a text with
    // no separators.
    if (tabs > semicolons && tabs >= commas) {
        return u'\t';
    }
    return commas > semicolons ? QChar(u',') : QChar(u';');
}

} // namespace

// Goes through the text once, character by character. Inside quotes, separators and line ends
// belong to the field; outside, they end the field or the row.
std::vector<QStringList> csvRows(const QByteArray &bytes)
{
    const QString text = decodeTable(bytes);
    const QChar separator = separatorOf(text);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false; // the row has a field or a separator
    const auto endField = [&] {
        row << field;
        field.clear();
    };
    const auto endRow = [&] {
        // A blank line has no field and no separator, so it adds no row. A line of separators
        // alone does add one, with empty cells.
        if (any || !field.isEmpty()) {
            endField();
            rows.push_back(row);
        }
        row.clear();
        field.clear();
        any = false;
    };
    for (Size i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one: "a""b" gives a"b. The second is
                // stepped over so that it does not close the field.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field just at its start; further on it is an ordinary
            // character. Setting any keeps a row whose one field is "".
            quoted = true;
            any = true;
        } else if (c == separator) {
            endField();
            any = true;
        } else if (c == u'\r' || c == u'\n') {
            endRow();
            // A carriage return and a line feed together are one line end.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else {
            field += c;
        }
    }
    // Ends the last row when the text has no line end after it; when it has, there is nothing left
    // to add.
    endRow();
    return rows;
}

// --- The roster from a table -------------------------------------------------

namespace {

enum class Column { None, Group, FullName, Surname, Name, Patronymic };

// The order of the tests matters: headings of a full name may begin with "фамилия" too, so they
// are tried before the surname. The group is found by a part of the word, so any heading that
// contains it will do.
Column columnOf(const QString &head)
{
    const QString h = foldWord(head);
    if (h.isEmpty()) {
        return Column::None;
    }
    if (h.contains(QStringLiteral("групп"))) {
        return Column::Group;
    }
    if (h.startsWith(QStringLiteral("фио")) || h == QStringLiteral("фамилияимяотчество")
        || h == QStringLiteral("студент") || h == QStringLiteral("обучающийся")
        || h == QStringLiteral("фамилияиимя")) {
        return Column::FullName;
    }
    if (h.startsWith(QStringLiteral("фамилия"))) {
        return Column::Surname;
    }
    if (h == QStringLiteral("имя")) {
        return Column::Name;
    }
    if (h.startsWith(QStringLiteral("отчество"))) {
        return Column::Patronymic;
    }
    return Column::None;
}

struct Columns
{
    int group = -1, fullName = -1, surname = -1, name = -1, patronymic = -1;

    // A table is usable with a group and either one column for the whole name or separate ones for
    // surname and name; a patronymic is not required.
    bool complete() const { return group >= 0 && (fullName >= 0 || (surname >= 0 && name >= 0)); }
};

Columns columnsOf(const QStringList &row)
{
    Columns c;
    for (int i = 0; i < row.size(); ++i) {
        int *slot = nullptr;
        switch (columnOf(row[i])) {
        case Column::Group:
            slot = &c.group;
            break;
        case Column::FullName:
            slot = &c.fullName;
            break;
        case Column::Surname:
            slot = &c.surname;
            break;
        case Column::Name:
            slot = &c.name;
            break;
        case Column::Patronymic:
            slot = &c.patronymic;
            break;
        case Column::None:
            break;
        }
        // When two headings mean the same, the leftmost column is used.
        if (slot && *slot < 0) {
            *slot = i;
        }
    }
    return c;
}

// A column that was not found (-1) and a row shorter than the heading both give an empty cell, so
// callers need no checks of their own.
QString cell(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row[column].simplified() : QString();
}

// The longest a name or a group may be; longer is not a roster's.
constexpr int MaxText = 200;

} // namespace

RosterReading rosterFromRows(const std::vector<QStringList> &rows)
{
    RosterReading reading;
    Roster &roster = reading.roster;
    std::size_t head = 0;
    Columns columns;
    // Titles and notes above the table are passed over until one row has the needed headings
    // together; they are not gathered from several rows.
    for (; head < rows.size(); ++head) {
        columns = columnsOf(rows[head]);
        if (columns.complete()) {
            break;
        }
    }
    if (head == rows.size()) {
        reading.error = QStringLiteral("нет строки заголовков со столбцами «Группа» и «ФИО» "
                                       "(или «Фамилия», «Имя», «Отчество»)");
        return reading;
    }
    QHash<QString, int> seen; // group and name: the line first listing them
    QString group; // carried down from a row that names it
    for (std::size_t r = head + 1; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        // Rows are counted from 1 for the messages.
        const int line = static_cast<int>(r) + 1;
        const QString groupCell = cell(row, columns.group);
        // Done before the row is judged, so a row with nothing but a group sets it for the
        // students below.
        if (!groupCell.isEmpty()) {
            group = groupCell;
        }
        RosterEntry entry;
        entry.group = group;
        if (columns.fullName >= 0) {
            // The first word is the surname, the second the name, and the rest the patronymic: "А
            // Б В Г" gives А, Б and "В Г". This column is used even when there are separate ones.
            const QStringList words = cell(row, columns.fullName).split(u' ', Qt::SkipEmptyParts);
            if (words.size() >= 1) {
                entry.surname = words[0];
            }
            if (words.size() >= 2) {
                entry.name = words[1];
            }
            if (words.size() >= 3) {
                entry.patronymic = words.mid(2).join(u' ');
            }
        } else {
            entry.surname = cell(row, columns.surname);
            entry.name = cell(row, columns.name);
            entry.patronymic = cell(row, columns.patronymic);
        }
        if (entry.surname.isEmpty() && entry.name.isEmpty()) {
            continue; // an empty line, or one that names a group only
        }
        if (entry.surname.isEmpty() || entry.name.isEmpty()) {
            roster.problems << QStringLiteral("строка %1: нет фамилии или имени").arg(line);
            continue;
        }
        // A group can have text and still an empty key, and then it could not be told from others
        // like it.
        if (entry.group.isEmpty() || groupKey(entry.group).isEmpty()) {
            roster.problems << QStringLiteral("строка %1: нет группы").arg(line);
            continue;
        }
        if (entry.fullName().size() > MaxText || entry.group.size() > MaxText) {
            roster.problems << QStringLiteral("строка %1: слишком длинный текст").arg(line);
            continue;
        }
        // The same name in two groups makes two entries; within one group a repeat is reported and
        // left out.
        const QString key = groupKey(entry.group) + u'|' + entry.key();
        if (const auto first = seen.constFind(key); first != seen.constEnd()) {
            roster.problems << QStringLiteral("строка %1: %2 (%3) уже есть в строке %4")
                                   .arg(line)
                                   .arg(entry.fullName(), entry.group)
                                   .arg(*first);
            continue;
        }
        // Remembered after the other checks, so a row left out for another reason is not named as
        // the first. Further repeats all point to this line.
        seen.insert(key, line);
        roster.entries.push_back(std::move(entry));
    }
    // The problems found stay beside the error, so it can be seen why no row was taken.
    if (roster.entries.empty()) {
        reading.error = QStringLiteral("в списке нет ни одного студента");
    }
    return reading;
}

RosterReading readRoster(const QString &path)
{
    // A dean's office's list of a faculty is well under a megabyte; a file
    // far larger is not one, and is not read whole into memory.
    constexpr qint64 MaxBytes = 32 * 1024 * 1024;
    RosterReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = QStringLiteral("не открывается: %1").arg(file.errorString());
        return reading;
    }
    const QFileInfo info(file);
    if (info.isDir() || !info.isFile()) {
        reading.error = QStringLiteral("не файл");
        return reading;
    }
    if (file.size() > MaxBytes) {
        // Shifting by 20 bits gives whole megabytes, rounded down: 40000000 bytes show as 38.
        reading.error = QStringLiteral("слишком большой файл (%1 МБ)").arg(file.size() >> 20);
        return reading;
    }
    // One byte over the limit is asked for, so a file that has grown since its size was checked is
    // still noticed, and no more than that is held in memory.
    const QByteArray bytes = file.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes) {
        reading.error = QStringLiteral("слишком большой файл");
        return reading;
    }
    std::vector<QStringList> rows;
    // The content decides, not the file's extension: a CSV file named .xlsx is still read as CSV.
    if (looksLikeZip(bytes)) {
        QString error;
        auto sheet = xlsxRows(bytes, &error);
        if (!sheet) {
            reading.error = QStringLiteral("не читается как книга XLSX: %1").arg(error);
            return reading;
        }
        rows = std::move(*sheet);
    } else {
        rows = csvRows(bytes);
    }
    const qint64 size = info.size();
    const QDateTime modified = info.lastModified();
    // This replaces the whole reading, so the size, time and path have to be set after it. They
    // are set even when the rows gave an error.
    reading = rosterFromRows(rows);
    reading.size = size;
    reading.modified = modified;
    reading.roster.source = path;
    return reading;
}

} // namespace journal
