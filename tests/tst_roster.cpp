// The roster as deans' offices export it, names as students type them, and
// who is who between the two.
#include "journal/names.h"
#include "journal/results.h"
#include "journal/roster.h"
#include "journal/students.h"

#include "records.h"

#include <QTemporaryDir>
#include <QTest>

using journal::Match;

// Registers Match with Qt's meta-type system, so that addColumn<Match> and QFETCH in whoIsWho can
// carry it as a QVariant.
Q_DECLARE_METATYPE(journal::Match)

namespace {

// Builds Windows-1251 bytes by hand, one byte for each UTF-16 unit. А..я lie in one unbroken run
// in both encodings, so an offset is enough: Г is U+0413, 3 past А, and becomes 0xC3, while я,
// 0x3F past А, becomes 0xFF. A character outside the handled ranges, such as №, turns into '?', so
// a test text that needs one has to extend this function first.
QByteArray cp1251(const QString &text)
{
    // The letters this suite uses: А..я, Ё, ё and ASCII.
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes += char(u);
        } else if (u >= 0x410 && u <= 0x44F) {
            bytes += char(0xC0 + (u - 0x410));
        } else if (u == 0x401) {
            bytes += char(0xA8);
        } else if (u == 0x451) {
            bytes += char(0xB8);
        } else {
            bytes += '?';
        }
    }
    return bytes;
}

// Flattens a roster into one string, "group:full name" joined by " / ", in the order of its
// entries. A single QCOMPARE then checks count, order, groups and names together, and a failure
// prints the whole roster. An empty roster gives an empty string, which is what the rows with an
// expected error rely on.
QString names(const journal::Roster &roster)
{
    QStringList all;
    for (const journal::RosterEntry &e : roster.entries) {
        all << e.group + u':' + e.fullName();
    }
    return all.join(QStringLiteral(" / "));
}

// Takes the same path as a real table, from UTF-8 bytes through csvRows to rosterFromRows, but
// drops the reading's error. Use it for tables that are expected to read well; a test about errors
// has to call rosterFromRows itself.
journal::Roster roster(const QString &csv)
{
    const journal::RosterReading reading = journal::rosterFromRows(journal::csvRows(csv.toUtf8()));
    return reading.roster;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with _data fills the table for the
// slot it is named after, which then runs once per row with QFETCH picking up the columns by name.
// The tests climb in steps: bytes to a roster, typed text to words and a group, a record to a
// roster entry, and at last whole results with a teacher's decisions. The class has no fields, so
// each test builds its own roster and none depends on the order they run in.
class TestRoster : public QObject
{
    Q_OBJECT

private slots:
    void tablesAsTheyAreExported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("error");

        const QString plain = QStringLiteral("ХТ-23:Гончарова Анна Петровна / ХТ-23:Королёв Илья");
        QTest::newRow("semicolons, ФИО")
            << QStringLiteral("Группа;ФИО\nХТ-23;Гончарова Анна Петровна\nХТ-23;Королёв Илья\n")
                   .toUtf8()
            << plain << QString();
        QTest::newRow("commas, CRLF, a byte order mark") << "\xEF\xBB\xBF"
                + QStringLiteral("ФИО,Группа\r\nГончарова Анна Петровна,ХТ-23\r\nКоролёв Илья,"
                                 "ХТ-23\r\n")
                      .toUtf8() << plain << QString();
        // The number column has to be passed over, and the three name columns joined into one full
        // name. The second student's empty patronymic must leave no trailing blank, or "Королёв
        // Илья" would not compare equal.
        QTest::newRow("tabs, three name columns")
            << QStringLiteral("№\tФамилия\tИмя\tОтчество\tГруппа\n1\tГончарова\tАнна\tПетровна\tХТ-"
                              "23\n2\tКоролёв\tИлья\t\tХТ-23\n")
                   .toUtf8()
            << plain << QString();
        QTest::newRow("Windows-1251") << cp1251(
            QStringLiteral("Группа;ФИО\nХТ-23;Гончарова Анна Петровна\nХТ-23;Королёв Илья\n"))
                                      << plain << QString();
        // The head is not the first row here: a title and a blank row come before it, and the name
        // column is headed "Ф.И.О. студента" instead of ФИО. The note holds a semicolon and
        // doubled quotes inside a quoted field, so splitting on bare semicolons would break the
        // row into too many cells.
        QTest::newRow("a title above the head, quoted fields")
            << QStringLiteral("Список студентов на 01.09.2026;;\n;;\n\"Группа\";\"Ф.И.О. "
                              "студента\";\"Примечание\"\n\"ХТ-23\";\"Гончарова Анна "
                              "Петровна\";\"староста; \"\"отличница\"\"\"\nХТ-23;Королёв Илья;\n")
                   .toUtf8()
            << plain << QString();
        // An empty group cell takes the group of the row above, so Королёв still lands in ХТ-23.
        QTest::newRow("the group on its first row only")
            << QStringLiteral("Группа;ФИО\nХТ-23;Гончарова Анна Петровна\n;Королёв Илья\n").toUtf8()
            << plain << QString();
        QTest::newRow("a patronymic of two words")
            << QStringLiteral("Группа;ФИО\nХТ-23;Алиев Руслан Тофик оглы\n").toUtf8()
            << QStringLiteral("ХТ-23:Алиев Руслан Тофик оглы") << QString();
        QTest::newRow("no head row") << QStringLiteral("ХТ-23;Гончарова Анна Петровна\n").toUtf8()
                                     << QString() << QStringLiteral("нет строки заголовков");
        QTest::newRow("a head and no one") << QStringLiteral("Группа;ФИО\n").toUtf8() << QString()
                                           << QStringLiteral("нет ни одного студента");
        // The length is given because the data starts with a zero byte: built from the literal
        // alone, the array would end there and be empty. The 12 is 3 bytes, the 7 letters of
        // "garbage" and 2 more.
        QTest::newRow("not a table at all") << QByteArray("\x00\x01\x02garbage\xff\xfe", 12)
                                            << QString() << QStringLiteral("нет строки заголовков");
    }
    void tablesAsTheyAreExported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, entries);
        QFETCH(QString, error);
        const journal::RosterReading reading = journal::rosterFromRows(journal::csvRows(bytes));
        // With no error expected this check passes whatever the reading says, since any string
        // contains the empty one. The comparison of the two isEmpty() results on the next line is
        // what catches an unexpected error.
        QVERIFY2(reading.error.contains(error), qPrintable(reading.error));
        QCOMPARE(reading.error.isEmpty(), error.isEmpty());
        QCOMPARE(names(reading.roster), entries);
    }

    // Rows left out are said, and the rest read.
    void rowsLeftOut()
    {
        const journal::Roster r = roster(QStringLiteral(
            "Группа;ФИО\nХТ-23;Гончарова Анна\nХТ-23;Гончарова Анна\n;Петров\nХТ-23;\nХТ-23;"
            "Сидоров Олег\nхт 23;ГОНЧАРОВА анна\n"));
        // Row numbers count from 1 with the head as row 1, so the entries kept are rows 2 and 6.
        QCOMPARE(names(r), QStringLiteral("ХТ-23:Гончарова Анна / ХТ-23:Сидоров Олег"));
        // Four rows are left out but three are reported: row 5 has a group and no name at all, and
        // is skipped without a word. Row 7 counts as a repeat of row 2 because "хт 23" and ХТ-23
        // are one group and case does not matter in names.
        QCOMPARE(r.problems.size(), 3);
        QVERIFY(r.problems[0].contains(QStringLiteral("строка 3")));
        QVERIFY(r.problems[0].contains(QStringLiteral("уже есть в строке 2")));
        QVERIFY(r.problems[1].contains(QStringLiteral("строка 4: нет фамилии или имени")));
        QVERIFY(r.problems[2].contains(QStringLiteral("строка 7")));
    }

    void groupsAndTheirStudents()
    {
        const journal::Roster r = roster(QStringLiteral(
            "Группа;ФИО\nИБ-21;Яковлев Ян\nХТ-23;Гончарова Анна\nИБ-21;Ёлкин Егор\nИБ-21;Абрамов "
            "Олег\n"));
        QCOMPARE(r.groups(), (QStringList {QStringLiteral("ИБ-21"), QStringLiteral("ХТ-23")}));
        QStringList ib;
        // The group is asked for as "иб21" while the roster spells it ИБ-21, so the lookup has to
        // compare groups without regard to case and hyphen. What comes back are indexes into
        // entries.
        for (const int e : r.studentsOf(QStringLiteral("иб21"))) {
            ib << r.entries[std::size_t(e)].surname;
        }
        // The file has Яковлев first, so this order comes from sorting by surname. Ёлкин shows
        // that the sort is not by code point: Ё is U+0401, below А at U+0410, and would otherwise
        // come before Абрамов.
        QCOMPARE(ib,
                 (QStringList {QStringLiteral("Абрамов"), QStringLiteral("Ёлкин"),
                               QStringLiteral("Яковлев")}));
    }

    void rosterFiles()
    {
        QTemporaryDir dir;
        // QVERIFY leaves the enclosing function with a bare return when it fails, so the lambda
        // must return void. The file is closed and flushed as the QFILE object goes out of scope,
        // before readRoster opens it.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("dean.csv"),
              cp1251(QStringLiteral("Группа;ФИО\nХТ-23;Гончарова Анна Петровна\n")));
        const journal::RosterReading good = journal::readRoster(dir.filePath("dean.csv"));
        QCOMPARE(good.error, QString());
        QCOMPARE(good.roster.entries.size(), std::size_t(1));
        // The size is in bytes of the file, one per letter in Windows-1251: 11 for the head line
        // and 30 for the student's, line ends included. In UTF-8 the Cyrillic letters would take
        // two bytes each and the number would differ.
        QCOMPARE(good.size, 41);
        QVERIFY(good.modified.isValid());

        QVERIFY(journal::readRoster(dir.filePath("missing.csv")).error.contains(u"не открывается"));
        // A directory is passed where a file is expected; it too must end in an error and not in
        // an empty roster without one.
        QVERIFY(!journal::readRoster(dir.path()).error.isEmpty());
        // The four bytes are the signature that opens a ZIP archive, which is what an XLSX file
        // is, but no archive follows. The error has to name the format.
        write(QStringLiteral("broken.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
        QVERIFY(journal::readRoster(dir.filePath("broken.xlsx")).error.contains(u"XLSX"));
    }

    void typedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("group");

        // The expected words are folded: lower case, ё as е, punctuation dropped. The group is
        // reduced in the same way to letters and digits, so ИБ-21 becomes "иб21".
        QTest::newRow("plain") << "Королёв Илья, ИБ-21"
                               << "королев илья"
                               << "иб21";
        QTest::newRow("no comma") << "Королев Илья ИБ-21"
                                  << "королев илья"
                                  << "иб21";
        QTest::newRow("lower case") << "королёв илья, иб-21"
                                    << "королев илья"
                                    << "иб21";
        QTest::newRow("commas everywhere") << "Королёв, Илья, ИБ-21"
                                           << "королев илья"
                                           << "иб21";
        // The words stay in the order they were typed. Parsing does not decide which one is the
        // surname; that is left to the matching, which whoIsWho covers.
        QTest::newRow("name first") << "Илья Королёв, ИБ-21"
                                    << "илья королев"
                                    << "иб21";
        QTest::newRow("group without its hyphen") << "Королёв Илья, ИБ21"
                                                  << "королев илья"
                                                  << "иб21";
        // "ИБ" and "21" arrive as separate words and have to be joined into one group, not left
        // among the words of the name.
        QTest::newRow("group in two words") << "Королёв Илья ИБ 21"
                                            << "королев илья"
                                            << "иб21";
        QTest::newRow("a subgroup") << "Королёв Илья, ИБ-21/2"
                                    << "королев илья"
                                    << "иб21";
        QTest::newRow("a subgroup apart") << "Королёв Илья, ИБ-21 /2"
                                          << "королев илья"
                                          << "иб21";
        QTest::newRow("blanks around") << "  Королёв   Илья ,ИБ-21 "
                                       << "королев илья"
                                       << "иб21";
        // Initials collapse into a single word, "ис", because the dots are dropped and do not
        // separate. nearNames relies on such a name still leading to its student.
        QTest::newRow("initials") << "Королёв И.С., ИБ-21"
                                  << "королев ис"
                                  << "иб21";
        QTest::newRow("a double surname") << "Петрова-Водкина Анна, ХТ-23"
                                          << "петроваводкина анна"
                                          << "хт23";
        QTest::newRow("no group") << "Королёв Илья"
                                  << "королев илья"
                                  << "";
    }
    void typedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, words);
        QFETCH(QString, group);
        const journal::TypedName name = journal::parseTypedName(typed);
        QCOMPARE(name.words.join(u' '), words);
        QCOMPARE(name.group, group);
    }

    // Who a record is, against a roster with two Ивановы Иваны in one group,
    // one in another, a Королёв and a student with a patronymic.
    void whoIsWho_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Match>("match");
        QTest::addColumn<QString>("entry");

        QTest::newRow("as the roster has it")
            << "Королёв Илья, ИБ-21" << Match::Matched << "ИБ-21:Королёв Илья Сергеевич";
        QTest::newRow("е for ё, lower case")
            << "королев илья, иб21" << Match::Matched << "ИБ-21:Королёв Илья Сергеевич";
        QTest::newRow("with the patronymic")
            << "Королев Илья Сергеевич ИБ-21" << Match::Matched << "ИБ-21:Королёв Илья Сергеевич";
        QTest::newRow("name first, a subgroup")
            << "Илья Королёв, ИБ-21/1" << Match::Matched << "ИБ-21:Королёв Илья Сергеевич";
        // A patronymic may be left out, but one that is typed has to agree: Петрович against
        // Сергеевич gives no match, though surname, name and group all fit.
        QTest::newRow("another patronymic")
            << "Королёв Илья Петрович, ИБ-21" << Match::Unmatched << "";
        QTest::newRow("two of that name in the group")
            << "Иванов Иван, ИБ-21" << Match::Ambiguous << "";
        QTest::newRow("one of them by his patronymic")
            << "Иванов Иван Петрович, ИБ-21" << Match::Matched << "ИБ-21:Иванов Иван Петрович";
        QTest::newRow("the one of another group")
            << "Иванов Иван, ХТ-23" << Match::Matched << "ХТ-23:Иванов Иван";
        QTest::newRow("a slip in the surname") << "Кролёв Илья, ИБ-21" << Match::Unmatched << "";
        QTest::newRow("the wrong group") << "Королёв Илья, ХТ-23" << Match::Unmatched << "";
        // Without a group, surname and name are not enough, even though the roster has a single
        // Королёв Илья. The next row shows that the full name with its patronymic is.
        QTest::newRow("no group") << "Королёв Илья" << Match::Unmatched << "";
        QTest::newRow("an account's full name, no group")
            << "Королёв Илья Сергеевич" << Match::Matched << "ИБ-21:Королёв Илья Сергеевич";
        QTest::newRow("surname only") << "Королёв, ИБ-21" << Match::Unmatched << "";
    }
    void whoIsWho()
    {
        QFETCH(QString, typed);
        QFETCH(Match, match);
        QFETCH(QString, entry);
        const journal::Directory directory(
            roster(QStringLiteral("Группа;ФИО\nИБ-21;Королёв Илья Сергеевич\nИБ-21;Иванов Иван "
                                  "Петрович\nИБ-21;Иванов Иван Олегович\nХТ-23;Иванов Иван\n")),
            {});
        journal::Record r = records::make(typed, 9, records::at(12, 1, 9), {1, 1, 1, 1, 1, 1});
        const journal::Identity id = directory.identify(r);
        QCOMPARE(id.match, match);
        // A negative entry means that no roster entry was settled on, as for Unmatched and
        // Ambiguous, and must not be used as an index. The found entry is written in the same
        // "group:full name" form as the expected column.
        const QString found = id.entry >= 0
            ? directory.roster().entries[std::size_t(id.entry)].group + u':'
                + directory.roster().entries[std::size_t(id.entry)].fullName()
            : QString();
        QCOMPARE(found, entry);
    }

    // What a teacher is offered for a name that matched none.
    void nearNames()
    {
        const journal::Directory directory(
            roster(QStringLiteral("Группа;ФИО\nИБ-21;Королёв Илья Сергеевич\nИБ-21;Козлов "
                                  "Иван\nХТ-23;Гончарова Анна\n")),
            {});
        const auto near = [&](const QString &typed) {
            QStringList found;
            for (const int e : directory.near(journal::parseTypedName(typed))) {
                found << directory.roster().entries[std::size_t(e)].surname;
            }
            return found.join(u',');
        };
        // The surnames are joined, so an extra offer would fail the comparison as well: Козлов
        // Иван is in the same group and must not be offered for Кролёв Илья.
        QCOMPARE(near(QStringLiteral("Кролёв Илья, ИБ-21")), QStringLiteral("Королёв"));
        QCOMPARE(near(QStringLiteral("Королёв И.С., ИБ-21")), QStringLiteral("Королёв"));
        // The group does not limit the offers: Гончарова is in ХТ-23 and is still found for a name
        // typed with ИБ-21.
        QCOMPARE(near(QStringLiteral("Гончарова Анна, ИБ-21")), QStringLiteral("Гончарова"));
        QCOMPARE(near(QStringLiteral("Смирнов Олег, ИБ-21")), QString());
    }

    // The roster's choice in a record, assignments, and without a roster.
    void studentsOfResults()
    {
        journal::Decisions decisions;
        journal::RosterChoice kor {QStringLiteral("ИБ-21"), QStringLiteral("Королёв"),
                                   QStringLiteral("Илья"), QStringLiteral("Сергеевич")};
        // Assignments are keyed by the parsed name's key(), not by the raw text, so the key has to
        // be made with parseTypedName for the record typed that way to find it.
        decisions.assigned.insert(
            journal::parseTypedName(QStringLiteral("Кролёв Илья, ИБ-21")).key(),
            {QStringLiteral("Кролёв Илья, ИБ-21"), kor, {}});
        // Новиков is not in the CSV below and reaches the directory through the decisions alone.
        // Record 3, typed "Петр" with е, then matches him like any roster student.
        decisions.added.push_back(
            {{QStringLiteral("ИБ-21"), QStringLiteral("Новиков"), QStringLiteral("Пётр"), {}}, {}});
        auto directory = std::make_shared<const journal::Directory>(
            roster(QStringLiteral("Группа;ФИО\nИБ-21;Королёв Илья Сергеевич\n")), decisions);

        std::vector<journal::Record> all {
            records::make(QStringLiteral("Королёв Илья Сергеевич"), 9, records::at(12, 1, 9),
                          {1, 1, 1, 1, 1, 1}),
            records::make(QStringLiteral("королев илья, иб-21"), 10, records::at(12, 1, 10),
                          {1, 1, 1, 1, 1, 1}),
            records::make(QStringLiteral("Кролёв Илья, ИБ-21"), 12, records::at(12, 1, 11),
                          {1, 1, 1, 1, 1, 1}),
            records::make(QStringLiteral("Новиков Петр ИБ-21"), 9, records::at(12, 1, 12),
                          {1, 1, 1, 1, 1, 1}),
            records::make(QStringLiteral("Неизвестный Некто, ИБ-21"), 9, records::at(12, 1, 13),
                          {1, 1, 1, 1, 1, 1}),
        };
        // The choice is stored in the record itself and must be set before the results are built.
        // Without it this full name would still be Matched, as whoIsWho shows, so Chosen proves
        // that the stored choice comes first.
        all[0].group = QStringLiteral("ИБ-21");
        all[0].roster = kor;
        const journal::Results results(records::entries(all), {directory, decisions});
        QCOMPARE(results.identity(0).match, Match::Chosen);
        QCOMPARE(results.identity(1).match, Match::Matched);
        QCOMPARE(results.identity(2).match, Match::Assigned);
        QCOMPARE(results.identity(3).match, Match::Matched);
        QCOMPARE(results.identity(4).match, Match::Unmatched);
        QCOMPARE(results.studentOf(0), results.studentOf(1));
        QCOMPARE(results.studentOf(0), results.studentOf(2));
        // Records 0, 1 and 2 are one Королёв, reached by choice, by match and by assignment.
        // Новиков is the second student, and the unmatched name still counts as a third.
        QCOMPARE(results.studentCount(), 3);
        QCOMPARE(results.studentName(results.studentOf(2)),
                 QStringLiteral("Королёв Илья Сергеевич"));

        // The search: several words, each in some field, any case, ё as е.
        journal::Filter filter;
        filter.text = QStringLiteral("королев иб21");
        // Record 2 was typed "Кролёв", which does not contain "королев", so it is found by the
        // name of the student it was assigned to. Record 0 has no group in its typed name and is
        // found by its group field.
        QCOMPARE(results.select(filter), (std::vector<int> {0, 1, 2}));
        filter.text = QStringLiteral("ИБ-21 Новиков");
        QCOMPARE(results.select(filter), (std::vector<int> {3}));
        filter.text = QStringLiteral("королёв хт");
        QCOMPARE(results.select(filter), std::vector<int>());

        // Without a roster, spellings of one name and group are one student.
        const journal::Results bare(records::entries(
            {records::make(QStringLiteral("Алёна Ткаченко, ХТ-23"), 9, records::at(12, 1, 9), {1}),
             records::make(QStringLiteral("Ткаченко Алена ХТ23"), 9, records::at(12, 1, 9, 1),
                           {1, 1, 1, 1, 1, 1}),
             records::make(QStringLiteral("Ткаченко Алена Ивановна, ХТ-23"), 10,
                           records::at(12, 1, 10), {1, 1, 1, 1, 1, 1})}));
        // The three spellings differ in word order, in ё and е, in the group's hyphen and in a
        // patronymic that one of them has, and still have to fall together.
        QCOMPARE(bare.studentOf(0), bare.studentOf(1));
        QCOMPARE(bare.studentOf(0), bare.studentOf(2));
        // The filter is reset because the text of the last search would still apply and leave
        // nothing to select.
        filter = {};
        filter.lastAttemptOnly = true;
        // Records 0 and 1 were both made with 9 and belong to one student, so the later one, 1,
        // stands for both. Record 2 was made with 10 and stays beside it. Had the spellings not
        // been merged, record 0 would be selected too.
        QCOMPARE(bare.select(filter), (std::vector<int> {1, 2}));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRoster)
#include "tst_roster.moc"
