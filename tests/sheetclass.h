// A small class for the suites on a group's sheet: a roster of two groups,
// each student of ИБ-21 with a different history (attempts better and
// worse, one left half-way, one forged, one spelt otherwise, none at all),
// and a name typed that the roster lacks.
#pragma once

#include "records.h"

#include "journal/results.h"
#include "journal/roster.h"

#include <memory>
#include <vector>

namespace sheetclass {

inline QByteArray rosterCsv()
{
    return QStringLiteral("Группа;ФИО\n"
                          "ИБ-21;Абрамов Олег\n"
                          "ХТ-23;Дьячков Юрий\n"
                          "ИБ-21;Белова Анна\n"
                          "ИБ-21;Васильев Дмитрий\n"
                          "ИБ-21;Гусев Егор\n")
        .toUtf8();
}

inline std::vector<journal::Record> records()
{
    using records::at;
    using records::make;
    // Graded Отлично by the record, one right by the bank's key: never counted.
    journal::Record forged
        = make(QStringLiteral("Васильев Дмитрий, ИБ-21"), 10, at(11, 3, 9), {1, 0, 0, 0, 0, 0});
    forged.right = 6;
    forged.wrong = 0;
    forged.grade = QStringLiteral("Отлично");
    return {
        make(QStringLiteral("Абрамов Олег, ИБ-21"), 9, at(11, 2, 9), {1, 1, 1, 1, 1, 1}),
        make(QStringLiteral("Абрамов Олег, ИБ-21"), 9, at(11, 9, 9), {1, 1, 1, 0, 0, 0}),
        make(QStringLiteral("Абрамов Олег, ИБ-21"), 10, at(11, 3, 9), {1, 1}),
        make(QStringLiteral("Абрамов Олег, ИБ-21"), 10, at(11, 10, 9), {1, 1, 1, 1, 0, 0}),
        make(QStringLiteral("Белова Анна, ИБ-21"), 9, at(11, 2, 10), {1, 1, 0, 0, 0, 0}),
        make(QStringLiteral("Белова Анна, ИБ-21"), 9, at(11, 9, 10), {1, 1, 1, 1, 1, 0}),
        make(QStringLiteral("белова анна иб21"), 9, at(11, 16, 10), {1, 1, 1, 1, 0, 0}),
        make(QStringLiteral("Васильев Дмитрий, ИБ-21"), 9, at(11, 2, 11), {1, 1, 1, 1, 0, 0}),
        forged,
        make(QStringLiteral("Дьячков Юрий, ХТ-23"), 12, at(11, 2, 12), {1, 1, 1, 1, 1, 1}),
        make(QStringLiteral("Петров Пётр, ИБ-21"), 9, at(11, 2, 13), {1, 1, 1, 1, 1, 0}),
    };
}

inline journal::Roster roster()
{
    return journal::rosterFromRows(journal::csvRows(rosterCsv())).roster;
}

inline journal::Results results()
{
    journal::Context context;
    context.directory = std::make_shared<const journal::Directory>(roster(), journal::Decisions());
    return journal::Results(records::entries(records()), context);
}

} // namespace sheetclass
