/*
 * Writes a group's sheet as an XLSX workbook with two worksheets, the grades and the attempts,
 * when the program is built with libxlsxwriter; otherwise the same two functions just say that it
 * cannot. sheetXlsx lets the library write the book into a temporary folder, then copies the
 * finished bytes to the path asked for. Both worksheets are filled through one Book, which
 * remembers the first failure while writing goes on, so the outcome is looked at once, around the
 * closing of the workbook. The C number locale has to last until that closing is done.
 */
#include "sheetxlsx.h"

#include "view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <optional>

#ifdef TAMVIRON_HAVE_XLSXWRITER
#include <xlsxwriter.h>

#include <clocale>
#include <cmath>
#include <string>
#endif

namespace journalview {

#ifndef TAMVIRON_HAVE_XLSXWRITER

// Both functions exist in either build, so callers need no condition of their own and can ask here
// first.
bool canWriteXlsx()
{
    return false;
}

// The reason is written through error without a check, here and in the other build, so the caller
// must pass a string.
bool sheetXlsx(const QString &, const journal::Sheet &, const journal::Roster &,
               const SheetHeading &, QString *error)
{
    *error = QStringLiteral("Эта сборка программы не записывает книги XLSX");
    return false;
}

#else

namespace {

using Size = decltype(QString().size()); // int in Qt 5

// libxlsxwriter prints the numbers of its XML (widths, margins) with
// printf, which in a Russian locale writes a decimal comma: Excel then
// calls the file damaged. C's numbers while it works.
class CNumbers
{
public:
    CNumbers()
    {
        if (const char *current = std::setlocale(LC_NUMERIC, nullptr)) {
            // Copied at once, since the text setlocale returns may be overwritten by the next call
            // to it.
            m_saved = current;
        }
        // This changes the locale of the whole process, so the object should live no longer than
        // the workbook's writing.
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers()
    {
        // Empty when the locale could not be asked for; then there is nothing to go back to.
        if (!m_saved.empty()) {
            std::setlocale(LC_NUMERIC, m_saved.c_str());
        }
    }
    // A copy would put the old locale back when it died, while the library may still be writing.
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    std::string m_saved;
};

// A text as a cell may hold it: names come from what students typed, so
// no control characters (XML has no place for them), no half of a
// surrogate pair (UTF-8 has none), and no more than Excel keeps in a cell.
QByteArray cellText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    // The length is counted in UTF-16 units of the cleaned text. A pair added at the limit can
    // make it 32001, still under Excel's 32767.
    for (Size i = 0; i < text.size() && clean.size() < 32000; ++i) {
        const QChar c = text[i];
        // A whole pair is copied in one step, and the second index moves past its low half, which
        // would otherwise be taken for a stray one.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
        } else if (c.isSurrogate()) {
            // A half without its partner becomes the replacement character, U+FFFD.
            clean += QChar(QChar::ReplacementCharacter);
        } else if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) {
            // A space rather than nothing, so that the words on either side stay apart. Line feeds
            // and tabs are kept; a carriage return becomes a space.
            clean += QLatin1Char(' ');
        } else {
            clean += c;
        }
    }
    return clean.toUtf8();
}

// For the attempts sheet's group line; the grades sheet gets its lines from sheetHeadingLines with
// the blanks already in.
QString orBlank(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("________________________") : text;
}

// The workbook's pieces, each failure of libxlsxwriter kept: the first one
// is the one said.
class Book
{
public:
    // The workbook is borrowed: sheetXlsx closes it, and the Book must not write after that.
    explicit Book(lxw_workbook *book) : m_book(book) { }

    // Each call adds a new format to the workbook, which owns it and frees it on closing. Callers
    // therefore make a format once per sheet, not once per cell.
    lxw_format *format(bool bold, double size, bool border, bool center, bool wrap,
                       bool italic = false)
    {
        lxw_format *f = workbook_add_format(m_book);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, size);
        if (bold) {
            format_set_bold(f);
        }
        if (italic) {
            format_set_italic(f);
        }
        if (border) {
            format_set_border(f, LXW_BORDER_THIN);
        }
        if (center) {
            format_set_align(f, LXW_ALIGN_CENTER);
        }
        // Horizontal and vertical alignment are kept apart in a format, so this does not undo the
        // centring above.
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (wrap) {
            format_set_text_wrap(f);
        }
        return f;
    }

    // The faces both sheets share, made once.
    struct Faces
    {
        // Filled by position in faces(): a field added or moved here must be added or moved there
        // too.
        lxw_format *title, *line, *head, *small, *index, *name, *centred, *note;
    };
    const Faces &faces()
    {
        // Made on first use, so the second worksheet gets the same pointers instead of eight more
        // formats.
        if (!m_faces) {
            m_faces = Faces {
                format(true, 14, false, false, false), format(false, 10, false, false, false),
                format(true, 10, true, true, true),    format(false, 8, true, true, true),
                format(false, 10, true, true, false),  format(false, 10, true, false, false),
                format(false, 10, true, true, false),  format(false, 10, true, false, false, true)};
        }
        return *m_faces;
    }

    void check(lxw_error status)
    {
        // Later failures are often consequences of the first, so they do not replace it. Nothing
        // stops here: the calls that follow still run, and sheetXlsx looks at the status at the
        // end.
        if (status != LXW_NO_ERROR && m_status == LXW_NO_ERROR) {
            m_status = status;
        }
    }
    lxw_error status() const { return m_status; }

    // Always as a string, never a formula: a name may start with '='.
    void text(lxw_worksheet *sheet, int row, int column, const QString &value, lxw_format *f)
    {
        check(worksheet_write_string(sheet, static_cast<lxw_row_t>(row),
                                     static_cast<lxw_col_t>(column), cellText(value).constData(),
                                     f));
    }
    void number(lxw_worksheet *sheet, int row, int column, double value, lxw_format *f)
    {
        check(worksheet_write_number(sheet, static_cast<lxw_row_t>(row),
                                     static_cast<lxw_col_t>(column), value, f));
    }
    void blank(lxw_worksheet *sheet, int row, int column, lxw_format *f)
    {
        check(worksheet_write_blank(sheet, static_cast<lxw_row_t>(row),
                                    static_cast<lxw_col_t>(column), f));
    }
    // Cells merged into one, showing the text; a single cell is written as one.
    void merged(lxw_worksheet *sheet, int row, int column, int lastRow, int lastColumn,
                const QString &value, lxw_format *f)
    {
        // The library refuses to merge a single cell, and that refusal would be kept as the whole
        // book's failure.
        if (row == lastRow && column == lastColumn) {
            text(sheet, row, column, value, f);
            return;
        }
        check(worksheet_merge_range(sheet, static_cast<lxw_row_t>(row),
                                    static_cast<lxw_col_t>(column), static_cast<lxw_row_t>(lastRow),
                                    static_cast<lxw_col_t>(lastColumn), cellText(value).constData(),
                                    f));
    }
    void mergedNumber(lxw_worksheet *sheet, int row, int column, int lastColumn, double value,
                      lxw_format *f)
    {
        // A merge can write only a string, so the range is merged empty first and the number then
        // put over its first cell. The other way round, the merge would overwrite the number.
        merged(sheet, row, column, row, lastColumn, QString(), f);
        number(sheet, row, column, value, f);
    }
    void width(lxw_worksheet *sheet, int first, int last, double value)
    {
        // Widths are in characters of the default font, heights below in points.
        check(worksheet_set_column(sheet, static_cast<lxw_col_t>(first),
                                   static_cast<lxw_col_t>(last), value, nullptr));
    }
    void height(lxw_worksheet *sheet, int row, double points)
    {
        check(worksheet_set_row(sheet, static_cast<lxw_row_t>(row), points, nullptr));
    }

    // A4 landscape, one page wide, the head rows on every page.
    void pageSetup(lxw_worksheet *sheet, int headFirst, int headLast, int firstData,
                   int frozenColumns)
    {
        worksheet_set_paper(sheet, 9);
        worksheet_set_landscape(sheet);
        // One page wide and, with 0, as many pages tall as the rows need.
        worksheet_fit_to_pages(sheet, 1, 0);
        worksheet_set_margins(sheet, 0.5, 0.5, 0.6, 0.6);
        // Both rows count from 0 and both are included.
        check(worksheet_repeat_rows(sheet, static_cast<lxw_row_t>(headFirst),
                                    static_cast<lxw_row_t>(headLast)));
        // Each sheet's pages counted from 1: Calc prints the workbook as one.
        worksheet_set_start_page(sheet, 1);
        check(worksheet_set_footer(sheet, "&CСтраница &P"));
        // Rows above firstData and columns left of frozenColumns stay in view. Since rows count
        // from 0, the index of the first data row is also the number of rows above it.
        worksheet_freeze_panes(sheet, static_cast<lxw_row_t>(firstData),
                               static_cast<lxw_col_t>(frozenColumns));
    }

private:
    lxw_workbook *m_book;
    std::optional<Faces> m_faces;
    lxw_error m_status = LXW_NO_ERROR;
};

// The points a head cell of small type needs for its text in this many
// characters' width.
double smallHeadHeight(const journal::Sheet &sheet, double charactersWide)
{
    int lines = 1;
    for (const int work : sheet.works) {
        const auto length = static_cast<double>(shortTitle(work).size());
        // An estimate by length alone, without regard to where words break: 60 characters at 26 a
        // line give 3 lines, so 3 * 10.5 + 3 = 34.5 points.
        lines = std::max(lines, static_cast<int>(std::ceil(length / charactersWide)));
    }
    // From six lines on the row stays at 66 points, so one very long title cannot take over the
    // page.
    return std::min(lines, 6) * 10.5 + 3;
}

QString nameOf(const journal::SheetRow &row, const journal::Roster &roster)
{
    // The full name comes from the roster, by the index the row carries. Just the range is
    // checked, so the roster must be the one the sheet was made with; a row with no valid index
    // shows its own name.
    if (row.rosterEntry >= 0 && row.rosterEntry < static_cast<int>(roster.entries.size())) {
        return roster.entries[static_cast<std::size_t>(row.rosterEntry)].fullName();
    }
    return row.name;
}

// Gives «2; 15.12.2026», the count alone when there is no valid day, and an empty text for no
// attempts, which attemptsSheet writes as a blank cell.
QString attemptsCell(const journal::SheetCell &cell)
{
    if (cell.attempts <= 0) {
        return {};
    }
    if (!cell.day.isValid()) {
        return QString::number(cell.attempts);
    }
    return QStringLiteral("%1; %2")
        .arg(cell.attempts)
        .arg(cell.day.toString(QStringLiteral("dd.MM.yyyy")));
}

void gradesSheet(Book &book, lxw_workbook *workbook, const journal::Sheet &sheet,
                 const journal::Roster &roster, const SheetHeading &heading)
{
    lxw_worksheet *ws = workbook_add_worksheet(workbook, "Ведомость");
    const Book::Faces &faces = book.faces();
    lxw_format *title = faces.title, *line = faces.line, *head = faces.head, *small = faces.small,
               *index = faces.index, *name = faces.name;
    // Made for this sheet and not taken from the shared faces, because the number format set next
    // would change every cell using the same format.
    lxw_format *grade = book.format(false, 10, true, true, false);
    format_set_num_format(grade, "0");
    // The words in small type: «Неудовлетворительно» in a narrow column,
    // so that more works fit a page's width.
    lxw_format *word = book.format(false, 8, true, false, false);
    lxw_format *smallHead = book.format(true, 8, true, true, true);
    lxw_format *totalLabel = book.format(true, 10, true, false, false);
    lxw_format *total = book.format(true, 10, true, true, false);
    lxw_format *note = faces.note;

    const int works = static_cast<int>(sheet.works.size());
    // Number and name take columns 0 and 1, then each work takes two: with 3 works they are 2 to
    // 7, and this is 8.
    const int passedColumn = 2 + 2 * works;

    // The next free row; each block below moves it on. The title is row 0 and the seven heading
    // lines are rows 1 to 7, so with a row left empty the head starts at 9 and the students at 12.
    int r = 0;
    book.text(ws, r++, 0, sheetTitle(), title);
    const QStringList lines = sheetHeadingLines(sheet, heading);
    for (const QString &text : lines) {
        book.text(ws, r++, 0, text, line);
    }
    ++r;

    const int headFirst = r;
    // The head is three rows deep. Columns that belong to no work are merged down all three; a
    // work has its number and its title merged across its two columns, with their names below.
    book.merged(ws, r, 0, r + 2, 0, QStringLiteral("№"), head);
    book.merged(ws, r, 1, r + 2, 1, QStringLiteral("Студент"), head);
    for (int k = 0; k < works; ++k) {
        const int work = sheet.works[static_cast<std::size_t>(k)];
        const int c = 2 + 2 * k;
        book.merged(ws, r, c, r, c + 1, QStringLiteral("ЛР %1").arg(work), head);
        book.merged(ws, r + 1, c, r + 1, c + 1, shortTitle(work), small);
        book.text(ws, r + 2, c, QStringLiteral("балл"), smallHead);
        book.text(ws, r + 2, c + 1, QStringLiteral("оценка"), smallHead);
    }
    book.merged(ws, r, passedColumn, r + 2, passedColumn, QStringLiteral("Зачтено работ"), head);
    // The titles in small type take the two columns' width: about 26 of
    // its characters a line.
    book.height(ws, r + 1, smallHeadHeight(sheet, 26));
    r += 3;
    const int firstData = r;

    int number = 0;
    bool unlistedSaid = false;
    for (const journal::SheetRow &row : sheet.rows) {
        // Said once, before the first such row, so the sheet's rows must come with the unlisted
        // students last; a listed one after them would stand under this line. The numbering runs
        // on through it.
        if (row.unlisted && !unlistedSaid) {
            book.merged(ws, r, 0, r, passedColumn,
                        QStringLiteral("Нет в списке группы (имя, как его ввёл студент):"), note);
            ++r;
            unlistedSaid = true;
        }
        book.number(ws, r, 0, ++number, index);
        book.text(ws, r, 1, nameOf(row, roster), name);
        for (int k = 0; k < works; ++k) {
            const int c = 2 + 2 * k;
            // A row with fewer cells than there are works is filled out with default cells instead
            // of being read past its end.
            const journal::SheetCell cell = k < static_cast<int>(row.cells.size())
                ? row.cells[static_cast<std::size_t>(k)]
                : journal::SheetCell();
            if (cell.hasGrade()) {
                // The grade goes in twice: as a number, which formulas can add up and average, and
                // as a word beside it.
                book.number(ws, r, c, journal::gradeNumber(cell.grade), grade);
                book.text(ws, r, c + 1, journal::gradeWord(cell.grade), word);
            } else {
                // Blank cells are written too, since the border comes with the format and a cell
                // left out would have none.
                book.blank(ws, r, c, grade);
                if (cell.attempts > 0) {
                    // Tells a work begun but not graded from one not begun, whose two cells stay
                    // blank.
                    book.text(ws, r, c + 1, QStringLiteral("нет оценки"), word);
                } else {
                    book.blank(ws, r, c + 1, word);
                }
            }
        }
        book.number(ws, r, passedColumn, row.passed, grade);
        ++r;
    }

    // Each row of totals is a label and the member it counts, so one loop writes both.
    const struct
    {
        const char16_t *label;
        int journal::SheetColumnTotals::*count;
    } totals[] = {{u"Зачтено", &journal::SheetColumnTotals::passed},
                  {u"Сдавали", &journal::SheetColumnTotals::attempted}};
    for (const auto &t : totals) {
        book.blank(ws, r, 0, totalLabel);
        book.text(ws, r, 1, QString::fromUtf16(t.label), totalLabel);
        for (int k = 0; k < works; ++k) {
            const int c = 2 + 2 * k;
            // A work with no totals of its own shows 0.
            const int value = k < static_cast<int>(sheet.totals.size())
                ? sheet.totals[static_cast<std::size_t>(k)].*t.count
                : 0;
            // One number across both of the work's columns, to stand under its merged head.
            book.mergedNumber(ws, r, c, c + 1, value, total);
        }
        book.blank(ws, r, passedColumn, total);
        ++r;
    }

    r += 2;
    book.text(ws, r, 1, QStringLiteral("Преподаватель ____________ / ____________ /"), line);
    r += 2;
    book.text(ws, r, 1, QStringLiteral("Дата ________"), line);

    // The name column takes the longest name a roster is likely to have
    // («Константинопольская Александра Владимировна») and the sheet's own.
    Size longest = 44;
    for (const journal::SheetRow &row : sheet.rows) {
        // Two characters to spare. A name of 50 gives 52, shorter ones leave 44, and the width set
        // below stops at 80, so one long typed name cannot squeeze the works when the page is
        // fitted to its width.
        longest = std::max(longest, nameOf(row, roster).size() + 2);
    }
    book.width(ws, 0, 0, 5);
    book.width(ws, 1, 1, static_cast<double>(std::min<Size>(longest, 80)));
    for (int k = 0; k < works; ++k) {
        // Together 19 characters of normal type, which is what the 26 small ones given to
        // smallHeadHeight rest on: change these widths and that number together.
        book.width(ws, 2 + 2 * k, 2 + 2 * k, 5);
        book.width(ws, 3 + 2 * k, 3 + 2 * k, 14);
    }
    book.width(ws, passedColumn, passedColumn, 11);
    // The three head rows repeat on each page; the number and the name stay in view when
    // scrolling.
    book.pageSetup(ws, headFirst, headFirst + 2, firstData, 2);
}

// Laid out like gradesSheet, but with one column a work and a head of two rows, and with the count
// and the day in one text cell.
void attemptsSheet(Book &book, lxw_workbook *workbook, const journal::Sheet &sheet,
                   const journal::Roster &roster, const QString &group)
{
    lxw_worksheet *ws = workbook_add_worksheet(workbook, "Попытки");
    const Book::Faces &faces = book.faces();
    lxw_format *title = faces.title, *line = faces.line, *head = faces.head, *small = faces.small,
               *index = faces.index, *name = faces.name;
    lxw_format *cellFormat = faces.centred;
    lxw_format *note = faces.note;
    const int works = static_cast<int>(sheet.works.size());

    int r = 0;
    book.text(ws, r++, 0, QStringLiteral("Попытки по лабораторным работам"), title);
    book.text(ws, r++, 0, QStringLiteral("Группа: ") + orBlank(group), line);
    book.text(ws, r++, 0,
              QStringLiteral("В клетке: число попыток; день попытки, оценка которой в ведомости"),
              line);
    ++r;
    // Title, group and explanation take rows 0 to 2 and one is left empty, so the head is rows 4
    // and 5 and the students start at 6.
    const int headFirst = r;
    book.merged(ws, r, 0, r + 1, 0, QStringLiteral("№"), head);
    book.merged(ws, r, 1, r + 1, 1, QStringLiteral("Студент"), head);
    for (int k = 0; k < works; ++k) {
        const int work = sheet.works[static_cast<std::size_t>(k)];
        book.text(ws, r, 2 + k, QStringLiteral("ЛР %1").arg(work), head);
        book.text(ws, r + 1, 2 + k, shortTitle(work), small);
    }
    book.height(ws, r + 1, smallHeadHeight(sheet, 18));
    r += 2;
    const int firstData = r;
    int number = 0;
    bool unlistedSaid = false;
    for (const journal::SheetRow &row : sheet.rows) {
        if (row.unlisted && !unlistedSaid) {
            // With 3 works the line ends at column 4, the last of them; with none it still reaches
            // column 2, to give the text some room.
            book.merged(ws, r, 0, r, 1 + std::max(works, 1),
                        QStringLiteral("Нет в списке группы (имя, как его ввёл студент):"), note);
            ++r;
            unlistedSaid = true;
        }
        book.number(ws, r, 0, ++number, index);
        book.text(ws, r, 1, nameOf(row, roster), name);
        for (int k = 0; k < works; ++k) {
            const QString text = k < static_cast<int>(row.cells.size())
                ? attemptsCell(row.cells[static_cast<std::size_t>(k)])
                : QString();
            // Covers both a work without attempts and a row that has no cell for it.
            if (text.isEmpty()) {
                book.blank(ws, r, 2 + k, cellFormat);
            } else {
                book.text(ws, r, 2 + k, text, cellFormat);
            }
        }
        ++r;
    }
    Size longest = 44;
    for (const journal::SheetRow &row : sheet.rows) {
        longest = std::max(longest, nameOf(row, roster).size() + 2);
    }
    book.width(ws, 0, 0, 5);
    book.width(ws, 1, 1, static_cast<double>(std::min<Size>(longest, 80)));
    // With no works the range would run from column 2 back to column 1.
    if (works > 0) {
        // The 18 small characters a line in the height of the titles above go with this width.
        book.width(ws, 2, 1 + works, 15);
    }
    book.pageSetup(ws, headFirst, headFirst + 1, firstData, 2);
}

// A folder for libxlsxwriter's files that its char paths can name: on
// Windows they are in the ANSI code page, which may not hold every name.
QString folderForLibrary(const QString &path)
{
    // The system's temporary folder is tried first, then the one the book is to be saved in.
    for (const QString &folder : {QDir::tempPath(), QFileInfo(path).absolutePath()}) {
        // A character the code page lacks does not survive the way there and back, so a path that
        // comes out the same can be passed as bytes. An empty answer means neither folder can.
        if (QFile::decodeName(QFile::encodeName(folder)) == folder) {
            return folder;
        }
    }
    return {};
}

} // namespace

bool canWriteXlsx()
{
    return true;
}

bool sheetXlsx(const QString &path, const journal::Sheet &sheet, const journal::Roster &roster,
               const SheetHeading &heading, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString folder = folderForLibrary(path);
    if (folder.isEmpty()) {
        *error = QStringLiteral("Не удалось записать %1: нет временной папки, путь к которой "
                                "можно передать библиотеке XLSX")
                     .arg(shown);
        return false;
    }
    // Qt replaces the X's to make a new name. The folder and all in it are removed when this
    // object goes, on each return below as well.
    QTemporaryDir temporary(folder + QStringLiteral("/tamviron-xlsx-XXXXXX"));
    if (!temporary.isValid()) {
        *error = QStringLiteral("Не удалось записать %1: не создаётся временная папка в %2")
                     .arg(shown, QDir::toNativeSeparators(folder));
        return false;
    }
    const QByteArray bookPath = QFile::encodeName(temporary.filePath(QStringLiteral("sheet.xlsx")));
    // Not const, because the library's options take a plain char pointer.
    QByteArray tmpdir = QFile::encodeName(temporary.path());

    const QString group = heading.group.trimmed().isEmpty() ? sheet.options.group : heading.group;
    lxw_error status = LXW_NO_ERROR;
    {
        // The block bounds the C locale: it has to cover workbook_close, which writes the XML, and
        // it ends before the messages below are made. The early return inside it restores the
        // locale too.
        const CNumbers numbers;
        lxw_workbook_options options = {};
        // The library's own scratch files go beside the book and are removed with it.
        options.tmpdir = tmpdir.data();
        lxw_workbook *workbook = workbook_new_opt(bookPath.constData(), &options);
        if (!workbook) {
            *error = QStringLiteral("Не удалось записать %1: библиотека XLSX не начала книгу")
                         .arg(shown);
            return false;
        }
        Book book(workbook);
        // Named variables, so that the bytes outlive the pointers put into properties.
        QByteArray bookTitle = cellText(QStringLiteral("Ведомость результатов тестов: ") + group);
        QByteArray author = cellText(heading.teacher);
        lxw_doc_properties properties = {};
        properties.title = bookTitle.data();
        properties.author = author.data();
        book.check(workbook_set_properties(workbook, &properties));
        gradesSheet(book, workbook, sheet, roster, heading);
        attemptsSheet(book, workbook, sheet, roster, group);
        // Read before closing. The workbook is closed even after a failure, since that frees it,
        // and the error from closing counts only when there was none earlier.
        status = book.status();
        const lxw_error closed = workbook_close(workbook); // frees it, whatever it says
        if (status == LXW_NO_ERROR) {
            status = closed;
        }
    }
    // Up to here nothing at the path asked for has been touched.
    if (status != LXW_NO_ERROR) {
        *error = QStringLiteral("Не удалось записать %1: %2")
                     .arg(shown, QString::fromUtf8(lxw_strerror(status)));
        return false;
    }

    // Decoding gives the real name back, because folderForLibrary accepted just a folder that
    // survives it.
    QFile made(QFile::decodeName(bookPath));
    if (!made.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удалось записать %1: %2").arg(shown, made.errorString());
        return false;
    }
    const QByteArray bytes = made.readAll();
    QSaveFile file(path);
    // QSaveFile writes to a file of its own and puts it in place on commit, so a book already at
    // the path stays whole if any step fails. Comparing the count catches a write cut short, as on
    // a full disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Не удалось записать %1: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}

#endif

} // namespace journalview
