// A4 pages for a teacher to print and sign: the bank's review and the
// journal's sheets share their faces, their page breaks and their footer.
#pragma once

#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextCursor;
class QTextDocument;
class QTextTable;

namespace paper {

// The faces the windows use; Liberation ships with the program's package.
inline constexpr auto BodyFamily = "Liberation Serif";
inline constexpr auto HeadingFamily = "Liberation Sans";
// Liberation has no check mark; DejaVu does.
inline constexpr auto MarkFamily = "DejaVu Sans";

QFont face(const char *family, qreal points, bool bold = false);
QTextCharFormat charFormat(const QFont &font, const QColor &color = Qt::black);

// A block that would start at the foot of one page and end on the next
// starts on the next instead.
void keepBlocksOnOnePage(QTextDocument &document);
// The same for the rows of a table.
void keepRowsOnOnePage(QTextTable &table, qreal padding);

// "Who:", lines for a signature and a name under it, and for the day.
void insertSignature(QTextCursor &cursor, const QString &who, const QTextCharFormat &format);

struct Sheet
{
    QString title; // of the PDF file
    QString creator;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Lengths are in pixels of 1/96 inch; the tab stops' distance.
    qreal tabStop = 30;
    qreal bodyPoints = 11;
};

// A4 in the sheet's orientation, with the margins every sheet has: for a
// printer to start from what the PDF would be.
QPageLayout pageLayout(const Sheet &sheet);

// Lays out what write puts into the document on A4 pages, numbered
// "Страница N из M" at their foot, and writes them to path. The file appears
// only once it is complete; on failure there is none and error says why.
// Needs a QGuiApplication for fonts.
bool printPdf(const QString &path, const Sheet &sheet,
              const std::function<void(QTextDocument &, QTextCursor &)> &write, QString *error);

// A long table, one row a line or a few, drawn straight onto the pages: a
// text document lays a table of thousands of rows out too slowly. The
// heading and the lines under it open the first page, the table's head
// opens every page, the closing text and the signature follow the last row.
struct Table
{
    struct Column
    {
        QString title;
        qreal share; // of the width
        bool right = false; // aligned to the right
    };
    QString heading;
    QStringList preface;
    std::vector<Column> columns;
    std::vector<QStringList> rows;
    // The rows from this one on are the totals: in bold, under a black
    // rule; -1: none.
    int totalsFrom = -1;
    qreal cellPoints = 8.5;
    QString closing;
    // Whose signatures end it, side by side: "Преподаватель:".
    QStringList signatures;
};

// progress is told the steps done (rows measured, then drawn) of all; false
// stops the work and leaves no file.
bool printTable(const QString &path, const Sheet &sheet, const Table &table, QString *error,
                const std::function<bool(int done, int total)> &progress = {});

// The same on the pages of a device a painter is already painting on (a
// printer, whatever its paper): false when progress stopped it, the
// painter still painting, for the caller to give the pages up.
bool drawTable(QPagedPaintDevice &device, QPainter &painter, const Sheet &sheet, const Table &table,
               const std::function<bool(int done, int total)> &progress = {});

} // namespace paper
