/*
 * Puts a journal::Sheet into words: on the screen, in CSV and as a printed table. The small
 * functions give the texts of single cells, rules and terms, and sheetTable reuses several of them
 * for the paper form. sheetPdf and drawSheet build the same page description and table and differ
 * in where the page width comes from and where the pages go. That width must be known before the
 * table is built, because the type size of the cells is chosen from it. Nothing is kept between
 * calls.
 */
#include "sheetview.h"

#include "view.h"
#include "words.h"

#include "journal/results.h"
#include "paper/paper.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

#include <algorithm>

namespace journalview {

QString defaultDiscipline()
{
    return QStringLiteral("Безопасность жизнедеятельности и экология");
}

// An invalid day gives an empty text, which sheetHeadingLines turns into a line to fill in by
// hand.
QString termOf(const QDate &day)
{
    if (!day.isValid()) {
        return {};
    }
    // The academic year starts in September; the spring term in February.
    const bool autumn = day.month() >= 9 || day.month() == 1;
    // January belongs to the academic year begun the autumn before: 15.01.2027 gives 2026, so
    // «осенний семестр 2026/2027», and 10.03.2027 gives «весенний семестр 2026/2027».
    const int first = day.month() >= 9 ? day.year() : day.year() - 1;
    return QStringLiteral("%1 семестр %2/%3")
        .arg(autumn ? QStringLiteral("осенний") : QStringLiteral("весенний"))
        .arg(first)
        .arg(first + 1);
}

Days termDays(const QDate &day)
{
    if (!day.isValid()) {
        return {};
    }
    // The spring term lies within one calendar year; the autumn one, below, runs over New Year.
    if (day.month() >= 2 && day.month() <= 8) {
        return {QDate(day.year(), 2, 1), QDate(day.year(), 8, 31)};
    }
    // September to December or January gets here: both 05.10.2026 and 10.01.2027 give 01.09.2026
    // to 31.01.2027. The months must split as in termOf, or a sheet's days and its term's name
    // would disagree.
    const int first = day.month() >= 9 ? day.year() : day.year() - 1;
    return {QDate(first, 9, 1), QDate(first + 1, 1, 31)};
}

Days latestTerm(const journal::Results &results)
{
    QDate latest;
    // Only tests that count and have been: one a student dated years ahead
    // names no term.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    for (int row = 0; row < results.size(); ++row) {
        // A test dated tomorrow still passes, which leaves a day for clocks that differ.
        if (!results.counts(row) || results.at(row).startedDay() > tomorrow) {
            continue;
        }
        const QDate day = results.at(row).startedDay();
        // The first day is taken as it is; after that a later one replaces it. If no test passes,
        // the day stays invalid and termDays answers with invalid days.
        if (!latest.isValid() || day > latest) {
            latest = day;
        }
    }
    return termDays(latest);
}

QString ruleText(journal::SheetRule rule)
{
    // Without a default label a compiler can warn when a rule is added and has no words here; the
    // empty text below is for a value outside the enumeration.
    switch (rule) {
    case journal::SheetRule::Best:
        return QStringLiteral("лучшая из попыток");
    case journal::SheetRule::Last:
        return QStringLiteral("последняя попытка");
    case journal::SheetRule::First:
        return QStringLiteral("первая попытка");
    }
    return {};
}

QString passText(int passFrom)
{
    return QStringLiteral("от «%1»").arg(journal::gradeWord(passFrom));
}

QString cellGrade(const journal::SheetCell &cell)
{
    return cell.hasGrade() ? journal::gradeWord(cell.grade) : QStringLiteral("—");
}

QString attemptsText(int count)
{
    return countText(count, QStringLiteral("попытка"), QStringLiteral("попытки"),
                     QStringLiteral("попыток"));
}

QString cellDetail(const journal::SheetCell &cell)
{
    if (cell.attempts == 0) {
        return QStringLiteral("нет попыток");
    }
    // Attempts without a grade are told without a day: «1 попытка, не закончена», «3 попытки, не
    // закончены».
    if (!cell.hasGrade()) {
        return attemptsText(cell.attempts)
            + (cell.attempts == 1 ? QStringLiteral(", не закончена")
                                  : QStringLiteral(", не закончены"));
    }
    return attemptsText(cell.attempts) + QStringLiteral(", ")
        + cell.day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString gradeShort(int rank)
{
    // Indexed by rank, so the words must stay in rank order with one for each rank below
    // GradeCount: the check below compares with GradeCount, not with the table's length. A
    // negative rank gives an empty text.
    static const char16_t *const words[] = {u"отл.", u"хор.", u"удовл.", u"неуд."};
    if (rank < 0 || rank >= journal::GradeCount) {
        return {};
    }
    return QStringLiteral("%1 %2")
        .arg(journal::gradeNumber(rank))
        .arg(QString::fromUtf16(words[rank]));
}

QString sheetTitle()
{
    return QStringLiteral("Ведомость результатов тестов по лабораторным работам");
}

namespace {

// A field left empty: a line to write it on by hand.
QString orBlank(const QString &text)
{
    // Spaces alone count as empty, but a text that has anything in it is returned untrimmed.
    return text.trimmed().isEmpty() ? QStringLiteral("________________________") : text;
}

} // namespace

QStringList sheetHeadingLines(const journal::Sheet &sheet, const SheetHeading &heading)
{
    // The group written in the heading comes before the one in the sheet's options; sheetPaper and
    // sheetXlsx choose the same way, so the title and the lines agree.
    const QString group = heading.group.trimmed().isEmpty() ? sheet.options.group : heading.group;
    const QDate made = heading.made.isValid() ? heading.made : QDate::currentDate();
    return {
        QStringLiteral("Дисциплина: ") + orBlank(heading.discipline),
        QStringLiteral("Группа: ") + orBlank(group),
        QStringLiteral("Семестр: ") + orBlank(heading.term),
        QStringLiteral("Преподаватель: ") + orBlank(heading.teacher),
        QStringLiteral("Правило: ") + orBlank(heading.ruleText),
        QStringLiteral("Зачтено: ") + orBlank(heading.passText),
        QStringLiteral("Составлено: ") + made.toString(QStringLiteral("dd.MM.yyyy")),
    };
}

QString sheetName(const journal::SheetRow &row)
{
    // The mark is for the printed table; sheetCsv writes the bare name.
    return row.unlisted ? row.name + QStringLiteral(" (нет в списке)") : row.name;
}

QByteArray sheetCsv(const journal::Sheet &sheet)
{
    CsvLines lines;
    QStringList head {QStringLiteral("Студент")};
    for (const int work : sheet.works) {
        head << QString::number(work);
    }
    lines.add(head);
    for (const journal::SheetRow &row : sheet.rows) {
        // The name is the one field here that people typed, so it alone goes through csvText; the
        // others are numbers and grade words.
        QStringList fields {csvText(row.name)};
        for (const journal::SheetCell &cell : row.cells) {
            // No attempts and an unfinished attempt both give an empty field, so the CSV does not
            // tell them apart.
            fields << (cell.hasGrade() ? journal::gradeWord(cell.grade) : QString());
        }
        lines.add(fields);
    }
    return lines.bytes();
}

namespace {

paper::Sheet sheetPaper(const journal::Sheet &sheet, const SheetHeading &heading)
{
    paper::Sheet paper;
    const QString group = heading.group.trimmed().isEmpty() ? sheet.options.group : heading.group;
    paper.title = QStringLiteral("Ведомость результатов тестов: ") + group;
    paper.creator = QStringLiteral("Тамвирон, журнал");
    // A column a work: the width of the page turned.
    paper.orientation = QPageLayout::Landscape;
    return paper;
}

// The largest face, of those a sheet is read in, whose every cell fits its
// column on one line with room to spare (a printer's metrics are not quite
// the PDF's, and a grade broken in two would turn a page's rows over); else
// the largest whose grades fit, the attempts on a second line.
qreal cellPoints(const std::vector<QStringList> &rows, int firstWork, int works, qreal width)
{
    // Measured large, where hinting rounds least, then scaled to points.
    constexpr qreal Measured = 100;
    const QFontMetricsF metrics(paper::face(paper::BodyFamily, Measured));
    // The factor turns a width at size 100 into points per point of type. At 96 dpi, 400 pixels
    // are 300 points, so 3 per point, and the text takes 25.5 points at size 8.5.
    const qreal toPoints = 72.0 / metrics.fontDpi() / Measured;
    qreal widest = 0;
    qreal widestGrade = 0;
    for (const QStringList &row : rows) {
        // Just the work columns are measured, and a row shorter than the head is read to its own
        // end.
        for (int c = firstWork; c < firstWork + works && c < row.size(); ++c) {
            const QString &text = row[c];
            widest = std::max(widest, metrics.horizontalAdvance(text) * toPoints);
            // The grade without its attempts: «3 удовл. (2)» is measured as «3 удовл.».
            widestGrade = std::max(
                widestGrade,
                metrics.horizontalAdvance(text.section(QStringLiteral(" ("), 0, 0)) * toPoints);
        }
    }
    constexpr qreal Faces[] = {8.5, 8.0, 7.5, 7.0};
    // Whole cells are tried at every size before the grades alone, so a smaller face is preferred
    // to a second line. Sizes go downwards, so the first that fits is the largest. For a width of
    // 50 the limit is 45: a text needing 5.5 per point fails at 8.5 (46.75) and fits at 8.0 (44).
    for (const qreal needed : {widest, widestGrade}) {
        for (const qreal points : Faces) {
            if (needed * points <= 0.9 * width) {
                return points;
            }
        }
    }
    // Even the bare grades do not fit: the smallest face, in which a grade may be broken.
    return 6.5;
}

// On paper this wide, in points.
paper::Table sheetTable(const journal::Sheet &sheet, const SheetHeading &heading, qreal pageWidth)
{
    paper::Table table;
    table.heading = sheetTitle();
    table.preface = sheetHeadingLines(sheet, heading);

    // The number and «Зачтено» as wide as their figures, the name at least
    // what a long one takes in small type; the works share the rest, each at
    // most what «3 удовл. (2)» needs.
    const int works = static_cast<int>(sheet.works.size());
    constexpr qreal NumberShare = 0.03;
    constexpr qreal PassedShare = 0.05;
    constexpr qreal LeastNameShare = 0.17;
    const qreal workShare
        = works > 0 ? std::min(0.075, (1 - NumberShare - PassedShare - LeastNameShare) / works) : 0;
    // With 15 works each gets 0.75 / 15 = 0.05 and the name its least, 0.17. With 6 the works stop
    // at 0.075 each and the name at 0.40, so the shares add up to 0.93, not 1.
    const qreal nameShare
        = std::min(0.40, 1 - NumberShare - PassedShare - workShare * qreal(works));
    table.columns.push_back({QStringLiteral("№"), NumberShare, true});
    table.columns.push_back({QStringLiteral("Студент"), nameShare});
    for (const int work : sheet.works) {
        table.columns.push_back({QStringLiteral("ЛР %1").arg(work), workShare});
    }
    table.columns.push_back({QStringLiteral("Зачтено"), PassedShare});

    int number = 0;
    for (const journal::SheetRow &row : sheet.rows) {
        QStringList cells {QString::number(++number), sheetName(row)};
        for (const journal::SheetCell &cell : row.cells) {
            QString text;
            // No attempts leave the cell empty, an unfinished one shows «—», and a count follows
            // from the second attempt on: «4 хор. (2)».
            if (cell.attempts > 0) {
                text = cell.hasGrade() ? gradeShort(cell.grade) : QStringLiteral("—");
                if (cell.attempts > 1) {
                    text += QStringLiteral(" (%1)").arg(cell.attempts);
                }
            }
            cells << text;
        }
        // Out of the works the student began, not out of all on the sheet.
        cells << QStringLiteral("%1 из %2").arg(row.passed).arg(row.attempted);
        table.rows.push_back(cells);
    }
    // The cell's own padding, 3 pixels a side.
    table.cellPoints = cellPoints(table.rows, 2, works, workShare * pageWidth - 4.5);
    // Taken before the totals are added, so it is the index of the first totals row: 25 for 25
    // students, counting from 0.
    table.totalsFrom = static_cast<int>(table.rows.size());
    // The empty first cell keeps the totals under their works; nothing stands under the last
    // column.
    QStringList passed {QString(), QStringLiteral("Зачтено")};
    QStringList attempted {QString(), QStringLiteral("Сдавали")};
    for (const journal::SheetColumnTotals &total : sheet.totals) {
        passed << QString::number(total.passed);
        attempted << QString::number(total.attempted);
    }
    table.rows.push_back(passed);
    table.rows.push_back(attempted);

    // The bank's titles end with a full stop, or with dots where it cut them.
    QStringList titles;
    for (const int work : sheet.works) {
        QString title = shortTitle(work);
        // «Шум.» loses its stop, as a semicolon or the closing stop follows it; «Шум...» keeps its
        // dots.
        if (title.endsWith(u'.') && !title.endsWith(QStringLiteral(".."))) {
            title.chop(1);
        }
        titles << QStringLiteral("ЛР %1 — %2").arg(work).arg(title);
    }
    table.closing = QStringLiteral("В клетке — оценка (%1), в скобках — число попыток, если их "
                                   "больше одной; «—» — работа начата, но не закончена. "
                                   "Зачтено — работ с оценкой %2 из начатых.")
                        .arg(ruleText(sheet.options.rule), passText(sheet.options.passFrom));
    if (!titles.isEmpty()) {
        table.closing += QStringLiteral("\nРаботы: ") + titles.join(QStringLiteral("; "));
        if (!table.closing.endsWith(u'.')) {
            table.closing += u'.';
        }
    }
    table.signatures
        = QStringList {QStringLiteral("Преподаватель:"), QStringLiteral("Заведующий кафедрой:")};
    return table;
}

} // namespace

bool sheetPdf(const QString &path, const journal::Sheet &sheet, const SheetHeading &heading,
              QString *error, const Progress &progress)
{
    const paper::Sheet paper = sheetPaper(sheet, heading);
    // The printable width, without the margins, in points, the unit cellPoints measures text in.
    const qreal width = paper::pageLayout(paper).paintRect(QPageLayout::Point).width();
    return paper::printTable(path, paper, sheetTable(sheet, heading, width), error, progress);
}

QPageLayout sheetPageLayout()
{
    // An empty sheet will do: sheetPaper takes just the group from it, for the title, and the
    // orientation is the same for every sheet.
    return paper::pageLayout(sheetPaper({}, {}));
}

bool drawSheet(QPagedPaintDevice &device, QPainter &painter, const journal::Sheet &sheet,
               const SheetHeading &heading, const Progress &progress)
{
    // The printer's paper, whatever the teacher chose in its dialog.
    const qreal width = device.width() * 72.0 / device.logicalDpiX();
    return paper::drawTable(device, painter, sheetPaper(sheet, heading),
                            sheetTable(sheet, heading, width), progress);
}

} // namespace journalview
