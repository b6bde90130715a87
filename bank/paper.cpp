#include "paper.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace paper {

namespace {

constexpr qreal FooterPoints = 9;

void setUpPages(QPdfWriter &writer, const Sheet &sheet)
{
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), sheet.orientation,
                                     sheet.orientation == QPageLayout::Portrait
                                         ? QMarginsF(20, 15, 15, 12)
                                         : QMarginsF(15, 15, 12, 12),
                                     QPageLayout::Millimeter));
    writer.setResolution(96); // text stays vector; this only sets the unit
    writer.setTitle(sheet.title);
    writer.setCreator(sheet.creator);
}

} // namespace

QFont face(const char *family, qreal points, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QTextCharFormat charFormat(const QFont &font, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    return format;
}

// Qt breaks a row where a page ends and has no policy against it; space
// above the row's text moves it down.
void keepRowsOnOnePage(QTextTable &table, qreal padding)
{
    QTextDocument &document = *table.document();
    const qreal pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (int row = 1; row < table.rows(); ++row) {
        qreal top = 0;
        qreal bottom = 0;
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
            const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
            top = column == 0 ? first.top() : std::min(top, first.top());
            bottom = std::max(bottom, last.bottom());
        }
        const int page = int(top / pageHeight);
        if (page != int((bottom - 1) / pageHeight) && bottom - top < pageHeight / 2) {
            const qreal below = (page + 1) * pageHeight - top + 2 * padding;
            // The row's cells at once: each change lays the document out again.
            QTextCursor edit(&document);
            edit.beginEditBlock();
            for (int column = 0; column < table.columns(); ++column) {
                QTextTableCell cell = table.cellAt(row, column);
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                format.setTopPadding(below);
                cell.setFormat(format);
            }
            edit.endEditBlock();
        }
    }
}

// Each move shifts what follows, so the blocks are checked in order after
// every move.
void keepBlocksOnOnePage(QTextDocument &document)
{
    const qreal pageHeight = document.pageSize().height();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const int firstPage = int(box.top() / pageHeight);
        const int lastPage = int((box.bottom() - 1) / pageHeight);
        if (firstPage != lastPage && box.height() < pageHeight) {
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(format.pageBreakPolicy()
                                      | QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
        }
    }
}

void insertSignature(QTextCursor &cursor, const QString &who, const QTextCharFormat &format)
{
    QString text = who
        + QStringLiteral("\n\n"
                         "_____________________  /  _____________________  /\n"
                         "(подпись)                         (фамилия, инициалы)\n\n"
                         "«____» ________________ 20____ г.");
    cursor.insertText(text.replace(u'\n', QChar::LineSeparator), format);
}

bool printPdf(const QString &path, const Sheet &sheet,
              const std::function<void(QTextDocument &, QTextCursor &)> &write, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }

    QPdfWriter writer(&file);
    setUpPages(writer, sheet);

    const qreal pointToDevice = writer.resolution() / 72.0;
    const qreal footerHeight = 24 * pointToDevice;
    const QSizeF body(writer.width(), writer.height() - footerHeight);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDefaultFont(face(BodyFamily, sheet.bodyPoints));
    document.setDocumentMargin(0);
    document.setPageSize(body);
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(sheet.tabStop);
    document.setDefaultTextOption(option);

    QTextCursor cursor(&document);
    write(document, cursor);

    const int pages = document.pageCount();
    QPainter painter(&writer);
    painter.setFont(face(BodyFamily, FooterPoints));
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.drawText(QRectF(0, body.height(), body.width(), footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Страница %1 из %2").arg(page + 1).arg(pages));
    }
    if (!painter.end() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

namespace {

// The page's parts in the writer's units.
struct Page
{
    qreal width;
    qreal height; // less the footer
    qreal footer;
};

QSizeF textSize(const QFont &font, qreal width, const QString &text)
{
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).size();
}

} // namespace

bool printTable(const QString &path, const Sheet &sheet, const Table &table, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QPdfWriter writer(&file);
    setUpPages(writer, sheet);
    const qreal pointToDevice = writer.resolution() / 72.0;
    const Page page {qreal(writer.width()), writer.height() - 24 * pointToDevice,
                     24 * pointToDevice};

    QPainter painter(&writer);
    const QFont headingFont = face(HeadingFamily, 15, true);
    const QFont bodyFont = face(BodyFamily, sheet.bodyPoints);
    const QFont cellFont = face(BodyFamily, 8.5);
    const QFont headFont = face(BodyFamily, 8.5, true);
    const QFont footerFont = face(BodyFamily, FooterPoints);
    constexpr qreal Padding = 3;
    const qreal gap = 8 * pointToDevice;

    std::vector<qreal> widths;
    for (const Table::Column &column : table.columns) {
        widths.push_back(column.share * page.width);
    }
    const auto rowHeight = [&](const QStringList &cells, const QFont &font) {
        qreal height = 0;
        for (std::size_t c = 0; c < widths.size() && c < std::size_t(cells.size()); ++c) {
            height = std::max(
                height,
                textSize(font, widths[c] - 2 * Padding, cells[static_cast<int>(c)]).height());
        }
        return height + 2 * Padding;
    };
    QStringList titles;
    for (const Table::Column &column : table.columns) {
        titles << column.title;
    }
    const qreal headHeight = rowHeight(titles, headFont);

    // Each item on a page: where it starts, and what draws it there.
    struct Placed
    {
        int page;
        qreal top;
        std::function<void(qreal top)> draw;
    };
    std::vector<Placed> placed;
    int pageNumber = 0;
    qreal y = 0;
    const auto place = [&](qreal height, std::function<void(qreal)> draw) {
        placed.push_back({pageNumber, y, std::move(draw)});
        y += height;
    };
    const auto text = [&](const QString &what, const QFont &font, qreal after, int flags = 0,
                          QColor color = Qt::black) {
        const qreal height = textSize(font, page.width, what).height();
        place(height + after, [&, what, font, flags, color, height](qreal top) {
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QRectF(0, top, page.width, height), Qt::TextWordWrap | flags, what);
        });
    };
    const auto rule = [&](qreal top, qreal thickness, const QColor &color) {
        painter.setPen(QPen(color, thickness));
        painter.drawLine(QPointF(0, top), QPointF(page.width, top));
    };
    const auto row = [&](const QStringList &cells, const QFont &font, bool head) {
        const qreal height = head ? headHeight : rowHeight(cells, font);
        place(height, [&, cells, font, head, height](qreal top) {
            painter.setFont(font);
            painter.setPen(Qt::black);
            qreal x = 0;
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const Qt::Alignment align = table.columns[c].right ? Qt::AlignRight : Qt::AlignLeft;
                if (c < std::size_t(cells.size())) {
                    painter.drawText(QRectF(x + Padding, top + Padding, widths[c] - 2 * Padding,
                                            height - 2 * Padding),
                                     Qt::TextWordWrap | align, cells[static_cast<int>(c)]);
                }
                x += widths[c];
            }
            rule(top + height, head ? 1.0 : 0.5, head ? QColor(Qt::black) : QColor(Qt::lightGray));
        });
    };
    const auto newPage = [&] {
        ++pageNumber;
        y = 0;
        row(titles, headFont, true);
    };

    text(table.heading, headingFont, 4);
    for (const QString &line : table.preface) {
        text(line, bodyFont, 2);
    }
    y += gap;
    row(titles, headFont, true);
    for (const QStringList &cells : table.rows) {
        const qreal height = rowHeight(cells, cellFont);
        // A row taller than a page is cut at the page's foot all the same.
        if (y + height > page.height && y > headHeight) {
            newPage();
        }
        row(cells, cellFont, false);
    }
    y += gap;
    const qreal closing = textSize(bodyFont, page.width, table.closing).height();
    if (y + closing > page.height) {
        ++pageNumber;
        y = 0;
    }
    text(table.closing, bodyFont, 0);
    QTextDocument signature; // drawn at the end, with the rest
    if (!table.signatureOf.isEmpty()) {
        signature.setDocumentMargin(0);
        signature.setDefaultFont(bodyFont);
        signature.documentLayout()->setPaintDevice(&writer);
        signature.setTextWidth(page.width);
        QTextCursor cursor(&signature);
        insertSignature(cursor, table.signatureOf, charFormat(bodyFont));
        const qreal height = signature.size().height() + 3 * gap;
        if (y + height > page.height) {
            ++pageNumber;
            y = 0;
        }
        place(height, [&](qreal top) {
            painter.save();
            painter.translate(0, top + 3 * gap);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette.setColor(QPalette::Text, Qt::black);
            signature.documentLayout()->draw(&painter, context);
            painter.restore();
        });
    }

    const int pages = pageNumber + 1;
    std::size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        if (p > 0) {
            writer.newPage();
        }
        for (; next < placed.size() && placed[next].page == p; ++next) {
            placed[next].draw(placed[next].top);
        }
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height, page.width, page.footer),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages));
    }
    if (!painter.end() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace paper
