// The group's sheet as an XLSX workbook: read back by the program's own
// reader and by LibreOffice Calc (both sheets, as CSV), printed to PDF by
// Calc (one page wide, the head on every page), names that look like
// formulas or hold what XML cannot, and a Russian locale's decimal comma.
#include "journalview/sheetxlsx.h"

#include "journal/xlsxread.h"
#include "journalview/view.h"

#include "commandline.h"
#include "spreadsheet.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>

using Rows = QList<QStringList>;

namespace {

// Grades count downwards from the best: the expected sheet shows 0 as «Отлично» with mark 5 and 3
// as «Неудовлетворительно» with mark 2. With passFrom at 2, grades 0, 1 and 2 pass and 3 does not;
// a negative grade never passes.
journal::SheetCell graded(int grade, int attempts, QDate day, int passFrom = 2)
{
    journal::SheetCell cell;
    cell.grade = grade;
    cell.attempts = attempts;
    cell.day = day;
    cell.entry = 0;
    cell.passed = grade >= 0 && grade <= passFrom;
    return cell;
}

// Leaves the grade and the day at SheetCell's defaults. The sheets are expected to show such a
// cell as «нет оценки» with no mark, and as a bare count of attempts with no day after it.
journal::SheetCell attemptedOnly(int attempts)
{
    journal::SheetCell cell;
    cell.attempts = attempts;
    return cell;
}

// What groupSheet would make of a small group: two students of the roster
// and one name typed that it lacks, works 9 and 12; totals counted here.
struct Group
{
    // SheetRow::rosterEntry is an index into this roster's entries, so the roster has to be filled
    // before the rows that point into it, and not reordered afterwards.
    journal::Roster roster;
    journal::Sheet sheet;
};

// Appends one student and keeps the row's own counts, the totals of each work and the number of
// students in step. The caller must already have sized g.sheet.totals to at least the number of
// cells, and a non-negative entry must exist in the roster. A negative entry marks a name the
// roster lacks, shown as typed.
void addRow(Group &g, int entry, const QString &typed, std::vector<journal::SheetCell> cells)
{
    journal::SheetRow row;
    row.rosterEntry = entry;
    row.name = entry >= 0 ? g.roster.entries[static_cast<std::size_t>(entry)].fullName() : typed;
    row.unlisted = entry < 0;
    // The cells are moved from here, so the loop below reads row.cells and no longer the
    // parameter.
    row.cells = std::move(cells);
    for (std::size_t k = 0; k < row.cells.size(); ++k) {
        const journal::SheetCell &cell = row.cells[k];
        // The bool adds as 0 or 1. An attempt without a grade still counts as attempted, but not
        // as passed.
        row.passed += cell.passed;
        row.attempted += cell.attempts > 0;
        g.sheet.totals[k].passed += cell.passed;
        g.sheet.totals[k].attempted += cell.attempts > 0;
        // The grade serves as an index into the counts, so a cell without one must be kept out.
        if (cell.hasGrade()) {
            ++g.sheet.totals[k].grades[cell.grade];
        }
    }
    g.sheet.rows.push_back(std::move(row));
    ++g.sheet.students;
}

Group smallGroup()
{
    Group g;
    // The second surname starts with "=", so a writer that guesses types from the text would turn
    // this student into a formula.
    g.roster.entries = {
        {QStringLiteral("ИБ-21"), QStringLiteral("Константинопольская"),
         QStringLiteral("Александра"), QStringLiteral("Владимировна")},
        {QStringLiteral("ИБ-21"), QStringLiteral("=Гончарова"), QStringLiteral("Анна"), {}},
    };
    g.sheet.options.group = QStringLiteral("ИБ-21");
    g.sheet.works = {9, 12};
    // One total for each work, made before the first addRow, which indexes totals and does not
    // grow them.
    g.sheet.totals.resize(2);
    // These rows give the totals in expectedGrades(). For work 9, grades 0 and 3 make two
    // attempted and one passed; for work 12, one attempt without a grade and grades 1 and 2 make
    // three attempted and two passed.
    addRow(g, 0, {}, {graded(0, 2, QDate(2026, 12, 15)), attemptedOnly(1)});
    addRow(g, 1, {}, {graded(3, 3, QDate(2026, 12, 14)), graded(1, 1, QDate(2026, 12, 17))});
    // The default cell stands for a work never tried: blank in both sheets and counted in no
    // total.
    addRow(g, -1, QStringLiteral("Петров П."),
           {journal::SheetCell(), graded(2, 1, QDate(2026, 12, 18))});
    return g;
}

// These texts come back word for word in expectedGrades(), so a change here needs the same change
// there.
journalview::SheetHeading heading()
{
    journalview::SheetHeading h;
    h.discipline = QStringLiteral("Безопасность жизнедеятельности и экология");
    h.group = QStringLiteral("ИБ-21");
    h.term = QStringLiteral("осенний 2026/27");
    h.teacher = QStringLiteral("Сидоров С. С.");
    h.made = QDate(2026, 12, 20);
    h.ruleText = QStringLiteral("лучшая оценка из всех попыток");
    h.passText = QStringLiteral("«Удовлетворительно» и лучше");
    return h;
}

// The rows of «Ведомость» for smallGroup() and heading().
Rows expectedGrades()
{
    // The titles are asked of shortTitle, so rewording one does not break the test. Each row below
    // stops at its last filled cell, as the readers' tables do. The head takes rows 10 to 12 and
    // the first student row 13, which the checks for C13 and $10:$12 in readByTheProgram() rely
    // on.
    const QString t9 = journalview::shortTitle(9);
    const QString t12 = journalview::shortTitle(12);
    return {
        {"Ведомость результатов тестов по лабораторным работам"},
        {"Дисциплина: Безопасность жизнедеятельности и экология"},
        {"Группа: ИБ-21"},
        {"Семестр: осенний 2026/27"},
        {"Преподаватель: Сидоров С. С."},
        {"Правило: лучшая оценка из всех попыток"},
        {"Зачтено: «Удовлетворительно» и лучше"},
        {"Составлено: 20.12.2026"},
        {},
        {"№", "Студент", "ЛР 9", "", "ЛР 12", "", "Зачтено работ"},
        {"", "", t9, "", t12},
        {"", "", "балл", "оценка", "балл", "оценка"},
        {"1", "Константинопольская Александра Владимировна", "5", "Отлично", "", "нет оценки", "1"},
        {"2", "=Гончарова Анна", "2", "Неудовлетворительно", "4", "Хорошо", "1"},
        {"Нет в списке группы (имя, как его ввёл студент):"},
        {"3", "Петров П.", "", "", "3", "Удовлетворительно", "1"},
        {"", "Зачтено", "1", "", "2"},
        {"", "Сдавали", "2", "", "3"},
        {},
        {},
        {"", "Преподаватель ____________ / ____________ /"},
        {},
        {"", "Дата ________"},
    };
}

Rows expectedAttempts()
{
    // A clause with a day appears only where there is a grade: "2; 15.12.2026" is two attempts
    // with the graded one on that day, while the attempt without a grade is just "1".
    return {
        {"Попытки по лабораторным работам"},
        {"Группа: ИБ-21"},
        {"В клетке: число попыток; день попытки, оценка которой в ведомости"},
        {},
        {"№", "Студент", "ЛР 9", "ЛР 12"},
        {"", "", journalview::shortTitle(9), journalview::shortTitle(12)},
        {"1", "Константинопольская Александра Владимировна", "2; 15.12.2026", "1"},
        {"2", "=Гончарова Анна", "3; 14.12.2026", "1; 17.12.2026"},
        {"Нет в списке группы (имя, как его ввёл студент):"},
        {"3", "Петров П.", "", "1; 18.12.2026"},
    };
}

// CSV as Calc writes it (';', '"'), less the empty cells that end a row
// and the empty rows that end the sheet.
Rows csvTable(const QByteArray &bytes)
{
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    // Closes the field in hand, then the row. Blank cells at the end are dropped because the
    // expected tables leave them out; blank ones between filled cells stay, so the columns keep
    // their places.
    auto endRow = [&] {
        row << field;
        field.clear();
        while (!row.isEmpty() && row.last().isEmpty()) {
            row.removeLast();
        }
        rows << row;
        row.clear();
    };
    for (decltype(text.size()) i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes a semicolon or a line break is part of the field, so this state is tested
        // before either can end anything.
        if (quoted) {
            // A doubled quote stands for one quote: "a""b" gives a"b. The second is skipped, or it
            // would be taken for the closing one. The bound is tested first because the quote may
            // be the last character.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            endRow();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // The last row may lack a line break; without this it would be lost.
    if (!field.isEmpty() || !row.isEmpty()) {
        endRow();
    }
    while (!rows.isEmpty() && rows.last().isEmpty()) {
        rows.removeLast();
    }
    return rows;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers find out
// from the check on the content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test writes a workbook into the temporary folder through write(), then looks at it through
// the program's reader, the raw XML of its members, or a file that Calc made from it.
// initTestCase() must have run first, since it gives the office its profile folder.
class TestSheetXlsx : public QObject
{
    Q_OBJECT

private:
    // Declared before m_office, so it is destroyed after it, and the profile folder inside
    // outlives the office object.
    QTemporaryDir m_dir;
    spreadsheet::Office m_office {QString()};

    // Returns the path of the new workbook, or an empty string after printing the writer's error
    // as a warning. Tests check for the empty path themselves, because a QVERIFY in here could not
    // return from the test.
    QString write(const Group &g, const QString &name,
                  const journalview::SheetHeading &h = heading())
    {
        const QString path = m_dir.filePath(name);
        QString error;
        if (!journalview::sheetXlsx(path, g.sheet, g.roster, h, &error)) {
            qWarning("%s", qPrintable(error));
            return {};
        }
        // TAMVIRON_SHEET_SAMPLES=FOLDER keeps a copy of each workbook, to look at.
        const QString samples = qEnvironmentVariable("TAMVIRON_SHEET_SAMPLES");
        if (!samples.isEmpty()) {
            // QFile::copy does not overwrite, so the sample of an earlier run has to go first.
            QFile::remove(samples + QLatin1Char('/') + name);
            QFile::copy(path, samples + QLatin1Char('/') + name);
        }
        return path;
    }

    // A reading failure becomes a table of one "ERROR: ..." row, so that a failed comparison
    // prints the reader's message.
    static Rows readBack(const QString &path)
    {
        QString error;
        const auto rows = journal::xlsxRows(fileBytes(path), &error);
        if (!rows) {
            return {{QStringLiteral("ERROR: ") + error}};
        }
        return Rows(rows->begin(), rows->end());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_office = spreadsheet::Office(m_dir.filePath(QStringLiteral("profile")));
        // A skip in initTestCase() skips every test of the class, so the others need no check of
        // their own.
        if (!journalview::canWriteXlsx()) {
            QSKIP("built without libxlsxwriter");
        }
    }

    void readByTheProgram()
    {
        const QString path = write(smallGroup(), QStringLiteral("Ведомость ИБ-21.xlsx"));
        QVERIFY(!path.isEmpty());
        QCOMPARE(readBack(path), expectedGrades());

        // The grades are numbers and the names texts, whatever they start with.
        const QByteArray xml
            = spreadsheet::unzipMember(fileBytes(path), QStringLiteral("xl/worksheets/sheet1.xml"))
                  .value_or(QByteArray());
        // Checked before the absence of formulas: a missing member reads as empty bytes, in which
        // "<f>" would not be found either.
        QVERIFY(xml.contains("<sheetData>"));
        QVERIFY(!xml.contains("<f>"));
        // C13 is the first student's mark for work 9. A cell that holds text carries a type
        // attribute, so a match with only r and s before the value shows that 5 was stored as a
        // number.
        QVERIFY(QRegularExpression(QStringLiteral("<c r=\"C13\" s=\"\\d+\"><v>5</v></c>"))
                    .match(QString::fromUtf8(xml))
                    .hasMatch());
        // Head rows repeated on print, panes frozen below the head and right of the names.
        QVERIFY(xml.contains("<pane xSplit=\"2\" ySplit=\"12\" topLeftCell=\"C13\""));
        const QByteArray book
            = spreadsheet::unzipMember(fileBytes(path), QStringLiteral("xl/workbook.xml"))
                  .value_or(QByteArray());
        QVERIFY(book.contains("$10:$12</definedName>"));
        // Cut out of the XML so that a failure prints this one tag and not the whole sheet.
        const QString setup = QRegularExpression(QStringLiteral("<pageSetup [^>]*>"))
                                  .match(QString::fromUtf8(xml))
                                  .captured(0);
        QVERIFY2(setup.contains(QLatin1String("paperSize=\"9\""))
                     && setup.contains(QLatin1String("orientation=\"landscape\""))
                     && setup.contains(QLatin1String("fitToHeight=\"0\"")),
                 qPrintable(setup));
        // Without this flag the fit settings in pageSetup are not applied.
        QVERIFY(xml.contains("<pageSetUpPr fitToPage=\"1\"/>"));
    }

    // Calc opens it, and its CSV of each sheet is the sheet.
    void readByCalc()
    {
        if (!spreadsheet::Office::installed()) {
            QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed");
        }
        const QString path = write(smallGroup(), QStringLiteral("ведомость.xlsx"));
        QVERIFY(!path.isEmpty());
        const QString out = m_dir.filePath(QStringLiteral("csv"));
        QVERIFY(QDir().mkpath(out));
        QString said;
        // 59 and 34 are the character codes of the semicolon and the double quote, the pair
        // csvTable() parses; a change here must be made there too.
        QVERIFY2(m_office.convert(path,
                                  QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,0,"
                                                 "false,true,false,false,false,-1"),
                                  out, &said),
                 qPrintable(said));
        // Calc writes one file for each sheet, named after the workbook and the sheet joined by a
        // dash.
        QCOMPARE(csvTable(fileBytes(out + QStringLiteral("/ведомость-Ведомость.csv"))),
                 expectedGrades());
        QCOMPARE(csvTable(fileBytes(out + QStringLiteral("/ведомость-Попытки.csv"))),
                 expectedAttempts());
    }

    // Printed by Calc: eighteen works fit one page wide, and the head
    // comes again on every page of a long group.
    void printedByCalc()
    {
        if (!spreadsheet::Office::installed()) {
            QSKIP("LibreOffice (libreoffice-calc-nogui) is not installed");
        }
        Group g;
        g.sheet.options.group = QStringLiteral("ХТ-23");
        for (int w = 1; w <= 18; ++w) {
            g.sheet.works.push_back(w);
        }
        g.sheet.totals.resize(18);
        for (int s = 0; s < 250; ++s) {
            g.roster.entries.push_back({QStringLiteral("ХТ-23"),
                                        QStringLiteral("Студентова%1").arg(s + 1),
                                        QStringLiteral("Анна"), QStringLiteral("Петровна")});
            std::vector<journal::SheetCell> cells;
            for (int w = 0; w < 18; ++w) {
                // Runs through grades 0 to 3 along rows and columns, so all four appear: student 1
                // (counted from 0) gets 1, 2, 3, 0 and so on. The days go from 1 to 18 December.
                cells.push_back(graded((s + w) % 4, 1, QDate(2026, 12, 1 + w)));
            }
            // The student was pushed to the roster just above, so index s is valid when addRow
            // looks up the name.
            addRow(g, s, {}, std::move(cells));
        }
        const QString path = write(g, QStringLiteral("длинная.xlsx"));
        QVERIFY(!path.isEmpty());
        QString said;
        QVERIFY2(m_office.convert(path, QStringLiteral("pdf"), m_dir.path(), &said),
                 qPrintable(said));
        const QString pdf = m_dir.filePath(QStringLiteral("длинная.pdf"));
        const commandline::Run info = commandline::run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.exitCode == 0, "pdfinfo (poppler-utils) must be installed");
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                  .match(QString::fromUtf8(info.out));
        QVERIFY(pages.hasMatch());
        // The grades sheet is expected to fill exactly two pages, with the last student and the
        // signature lines on the second; a third page or more must come from «Попытки».
        const int count = pages.captured(1).toInt();
        // «Попытки» prints too: both sheets' pages are in the file.
        QVERIFY2(count >= 3, qPrintable(pages.captured(0)));
        // Gives the text of a single page: -f and -l name the same page, and the final "-" sends
        // the text to standard output.
        auto page = [&](int n) {
            return QString::fromUtf8(
                commandline::run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                  QString::number(n), pdf, QStringLiteral("-")})
                    .out);
        };
        const QString first = page(1);
        const QString second = page(2);
        for (const QString &text : {first, second}) {
            QVERIFY2(text.contains(QStringLiteral("Студент")), qPrintable(text.left(400)));
            QVERIFY(text.contains(QStringLiteral("ЛР 1")));
            // Work 18 is the last column of works, so finding it on both pages shows that the
            // width was not split over separate pages.
            QVERIFY2(text.contains(QStringLiteral("ЛР 18")), qPrintable(text.left(2000)));
        }
        QVERIFY(first.contains(QStringLiteral("Ведомость результатов тестов")));
        QVERIFY(first.contains(QStringLiteral("Студентова1 Анна Петровна")));
        // Only the head rows are repeated in print; the title above them belongs to the first page
        // alone.
        QVERIFY(!second.contains(QStringLiteral("Ведомость результатов тестов")));
        QVERIFY(second.contains(QStringLiteral("Студентова250 Анна Петровна")));
        QVERIFY(second.contains(QStringLiteral("Дата ________")));
    }

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a formula") << "=1+2"
                                   << "=1+2";
        QTest::newRow("a formula that reaches out") << "=HYPERLINK(\"http://x\";\"a\")"
                                                    << "=HYPERLINK(\"http://x\";\"a\")";
        QTest::newRow("plus, minus and at") << "+7 -Петров @SUM(A1)"
                                            << "+7 -Петров @SUM(A1)";
        // Each control character becomes a blank: two of them and the blank already there make
        // three.
        QTest::newRow("control characters")
            << QString::fromUtf16(u"Иванов\u0001\u0007 Пётр") << "Иванов   Пётр";
        // Half a surrogate pair cannot be encoded in UTF-8, so it is replaced by U+FFFD and the
        // rest of the name is kept.
        QTest::newRow("a lone surrogate") << QString(QChar(0xd800)) + QStringLiteral("Ли")
                                          << QString(QChar(0xfffd)) + QStringLiteral("Ли");
        QTest::newRow("markup") << "<b>Жирный</b> & «Ко»"
                                << "<b>Жирный</b> & «Ко»";
        // A name too long is cut, not refused: 40000 letters go in and the first 32000 come back.
        QTest::newRow("longer than a cell holds")
            << QString(40000, QChar(u'я')) << QString(32000, QChar(u'я'));
    }

    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Group g;
        g.sheet.works = {9};
        g.sheet.totals.resize(1);
        addRow(g, -1, typed, {graded(0, 1, QDate(2026, 12, 1))});
        const QString path = write(g, QStringLiteral("имена.xlsx"));
        QVERIFY(!path.isEmpty());
        const Rows rows = readBack(path);
        QVERIFY(rows.size() > 14);
        // Index 13 is sheet row 14: nine rows of heading, three of head, the line for names not in
        // the list, then the student. The name is in the second column.
        QCOMPARE(rows[13].value(1), shown);
        // A missing member falls back to "<f>", so that it fails the check below instead of
        // passing it.
        const QByteArray xml
            = spreadsheet::unzipMember(fileBytes(path), QStringLiteral("xl/worksheets/sheet1.xml"))
                  .value_or(QByteArray("<f>"));
        QVERIFY(!xml.contains("<f>"));
    }

    // Nothing to show: the head and the signature lines, no columns of works.
    void noWorks()
    {
        // With no works and no cells, addRow's loop never runs, so totals can stay empty.
        Group g;
        addRow(g, -1, QStringLiteral("Иванов"), {});
        journalview::SheetHeading empty;
        empty.made = QDate(2027, 1, 10);
        const Rows rows = readBack(write(g, QStringLiteral("пусто.xlsx"), empty));
        QVERIFY(rows.size() > 13);
        // A heading field left empty is printed as a blank to fill in by hand, and its row
        // remains. That is why the head is still at index 9 below.
        QCOMPARE(rows[1], QStringList {QStringLiteral("Дисциплина: ________________________")});
        QCOMPARE(rows[9],
                 (QStringList {QStringLiteral("№"), QStringLiteral("Студент"),
                               QStringLiteral("Зачтено работ")}));
        QCOMPARE(
            rows[13],
            (QStringList {QStringLiteral("1"), QStringLiteral("Иванов"), QStringLiteral("0")}));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a folder that is not there") << "нет такой папки/ведомость.xlsx";
        QTest::newRow("a folder in the file's place") << "папка.xlsx";
    }

    void refused()
    {
        QFETCH(QString, where);
        // Makes the folder that the second data row names as its target. It runs for both rows,
        // and mkpath also succeeds when the folder is already there.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("папка.xlsx")));
        const Group g = smallGroup();
        const QString path = m_dir.filePath(where);
        QString error;
        QVERIFY(!journalview::sheetXlsx(path, g.sheet, g.roster, heading(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать")), qPrintable(error));
        // isFile() is false both for a path that does not exist and for a folder, so one check
        // serves both rows.
        QVERIFY(!QFileInfo(path).isFile());
    }

    // In a Russian locale printf writes "44,7": the workbook's numbers must
    // stay C's, and the program's locale must be given back.
    void russianLocale()
    {
        const QString locales = m_dir.filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        const commandline::Run made
            = commandline::run(QStringLiteral("localedef"),
                               {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                                QStringLiteral("UTF-8"), locales + QStringLiteral("/ru_RU.UTF-8")});
        // The C library looks for compiled locales where LOCPATH points, so it has to be set
        // before setlocale is called.
        qputenv("LOCPATH", QFile::encodeName(locales));
        if (made.exitCode != 0 || !std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) {
            // QSKIP leaves the function at once, so the variable is cleared before it.
            qunsetenv("LOCPATH");
            QSKIP("no Russian locale to be had (localedef of the locales package)");
        }
        auto printed = [] {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 1.5);
            return QByteArray(text);
        };
        // Proves that the comma is really in force; otherwise the checks after the write would
        // show nothing.
        QCOMPARE(printed(), QByteArray("1,5"));
        const QString path = write(smallGroup(), QStringLiteral("локаль.xlsx"));
        // Taken straight after the write, while the locale is still as the writer left it. The C
        // locale and the environment are then restored before any comparison, because a failed one
        // returns and would leave the comma to later tests.
        const QByteArray after = printed();
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
        QCOMPARE(after, QByteArray("1,5"));
        QVERIFY(!path.isEmpty());
        const QByteArray xml
            = spreadsheet::unzipMember(fileBytes(path), QStringLiteral("xl/worksheets/sheet1.xml"))
                  .value_or(QByteArray());
        // Column widths are fractional numbers in the XML, the place where a decimal comma would
        // show; this makes sure there are some to look at.
        QVERIFY(xml.contains("<col "));
        // Matches only attribute values that start with a number and a comma, such as ="44,7", so
        // commas in the students' texts do not count.
        const QRegularExpression comma(QStringLiteral("=\"-?\\d+,\\d"));
        QVERIFY2(!comma.match(QString::fromUtf8(xml)).hasMatch(),
                 qPrintable(comma.match(QString::fromUtf8(xml)).captured(0)));
    }
};

QTEST_MAIN(TestSheetXlsx)
#include "tst_sheetxlsx.moc"
