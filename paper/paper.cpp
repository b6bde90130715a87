#include "paper.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <memory>

namespace paper {

namespace {

constexpr qreal FooterPoints = 9;

void setUpPages(QPdfWriter &writer, const Sheet &sheet)
{
    writer.setPageLayout(pageLayout(sheet));
    writer.setResolution(96); // text stays vector; this only sets the unit
    writer.setTitle(sheet.title);
    writer.setCreator(sheet.creator);
}

} // namespace

QPageLayout pageLayout(const Sheet &sheet)
{
    return QPageLayout(QPageSize(QPageSize::A4), sheet.orientation,
                       sheet.orientation == QPageLayout::Portrait ? QMarginsF(20, 15, 15, 12)
                                                                  : QMarginsF(15, 15, 12, 12),
                       QPageLayout::Millimeter);
}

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

// The page's parts in the device's units.
struct Page
{
    qreal width;
    qreal height; // less the footer
    qreal footer;
};

// Measured on the device it is drawn on: a screen's hinted faces are not
// the paper's.
QSizeF textSize(const QFont &font, QPaintDevice &device, qreal width, const QString &text)
{
    const QFontMetricsF metrics(font, &device);
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap, text).size();
}

} // namespace

bool printTable(const QString &path, const Sheet &sheet, const Table &table, QString *error,
                const std::function<bool(int done, int total)> &progress)
{
    const auto stopped = [&] {
        *error = QStringLiteral("stopped: %1 not written").arg(path);
        return false;
    };
    if (progress && !progress(0, 2 * static_cast<int>(table.rows.size()))) {
        return stopped();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QPdfWriter writer(&file);
    setUpPages(writer, sheet);
    QPainter painter(&writer);
    if (!drawTable(writer, painter, sheet, table, progress)) {
        painter.end();
        file.cancelWriting();
        return stopped();
    }
    if (!painter.end() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool drawTable(QPagedPaintDevice &device, QPainter &painter, const Sheet &sheet, const Table &table,
               const std::function<bool(int done, int total)> &progress)
{
    // The steps told: each row measured, then each row drawn.
    const int rowCount = static_cast<int>(table.rows.size());
    const int steps = 2 * rowCount;
    int done = 0;
    const auto step = [&] {
        ++done;
        return !progress || (done % 64 != 0 && done != steps) || progress(done, steps);
    };

    // Lengths below are in pixels of 1/96 inch, whatever the device's own.
    const qreal px = device.logicalDpiY() / 96.0;
    const qreal pointToDevice = device.logicalDpiY() / 72.0;
    const Page page {qreal(device.width()), device.height() - 24 * pointToDevice,
                     24 * pointToDevice};

    const QFont headingFont = face(HeadingFamily, 15, true);
    const QFont bodyFont = face(BodyFamily, sheet.bodyPoints);
    const QFont cellFont = face(BodyFamily, table.cellPoints);
    const QFont totalsFont = face(BodyFamily, table.cellPoints, true);
    const QFont headFont = face(BodyFamily, table.cellPoints, true);
    const QFont footerFont = face(BodyFamily, FooterPoints);
    const qreal padding = 3 * px;
    // A figure aligned to the right keeps this far from the text of the
    // next column, which starts at its left.
    const qreal figureGap = 6 * pointToDevice;
    const qreal gap = 8 * pointToDevice;
    const auto isTotal = [&](int row) { return table.totalsFrom >= 0 && row >= table.totalsFrom; };

    std::vector<qreal> widths;
    for (const Table::Column &column : table.columns) {
        widths.push_back(column.share * page.width);
    }
    // The cell's text box within its column.
    const auto inner = [&](std::size_t c, qreal x, qreal top, qreal height) {
        const qreal right = table.columns[c].right ? figureGap : padding;
        return QRectF(x + padding, top + padding, widths[c] - padding - right,
                      height - 2 * padding);
    };
    const auto rowHeight = [&](const QStringList &cells, const QFont &font) {
        qreal height = 0;
        for (std::size_t c = 0; c < widths.size() && c < std::size_t(cells.size()); ++c) {
            height = std::max(
                height,
                textSize(font, device, inner(c, 0, 0, 0).width(), cells[static_cast<int>(c)])
                    .height());
        }
        return height + 2 * padding;
    };
    QStringList titles;
    for (const Table::Column &column : table.columns) {
        titles << column.title;
    }
    const qreal headHeight = rowHeight(titles, headFont);
    std::vector<qreal> heights;
    heights.reserve(table.rows.size());
    for (int r = 0; r < rowCount; ++r) {
        heights.push_back(
            rowHeight(table.rows[static_cast<std::size_t>(r)], isTotal(r) ? totalsFont : cellFont));
        if (!step()) {
            return false;
        }
    }

    const auto rule = [&](qreal top, qreal thickness, const QColor &color) {
        painter.setPen(QPen(color, thickness * px));
        painter.drawLine(QPointF(0, top), QPointF(page.width, top));
    };
    const auto drawRow = [&](const QStringList &cells, const QFont &font, bool head, qreal top,
                             qreal height) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        qreal x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const Qt::Alignment align = table.columns[c].right ? Qt::AlignRight : Qt::AlignLeft;
            if (c < std::size_t(cells.size())) {
                painter.drawText(inner(c, x, top, height), Qt::TextWordWrap | align,
                                 cells[static_cast<int>(c)]);
            }
            x += widths[c];
        }
        rule(top + height, head ? 1.0 : 0.5, head ? QColor(Qt::black) : QColor(Qt::lightGray));
    };
    const auto textHeight = [&](const QString &what, const QFont &font) {
        return textSize(font, device, page.width, what).height();
    };

    // Drawn at the end, with the rest: each signature's place, side by side.
    std::vector<std::unique_ptr<QTextDocument>> signatureTexts;
    qreal signatureHeight = 0;
    const qreal signatures = std::max(qreal(1), qreal(table.signatures.size()));
    const qreal signatureWidth = (page.width - 2 * gap * (signatures - 1)) / signatures;
    for (const QString &who : table.signatures) {
        auto signature = std::make_unique<QTextDocument>();
        signature->setDocumentMargin(0);
        signature->setDefaultFont(bodyFont);
        signature->documentLayout()->setPaintDevice(&device);
        signature->setTextWidth(signatureWidth);
        QTextCursor cursor(signature.get());
        insertSignature(cursor, who, charFormat(bodyFont));
        signatureHeight = std::max(signatureHeight, signature->size().height() + 3 * gap);
        signatureTexts.push_back(std::move(signature));
    }
    // The totals and the signature stay together, and with the last rows
    // above the totals.
    const qreal closingHeight = table.closing.isEmpty() ? 0 : textHeight(table.closing, bodyFont);
    const qreal endHeight = gap + closingHeight + signatureHeight;
    constexpr int RowsWithTheEnd = 3;

    qreal prefaceHeight = textHeight(table.heading, headingFont) + 4 * px;
    for (const QString &line : table.preface) {
        prefaceHeight += textHeight(line, bodyFont) + 2 * px;
    }
    prefaceHeight += gap;

    // Where each row goes: its page and top. A break can be asked for
    // before one row, to take the last rows to the page of the end.
    struct Place
    {
        int page;
        qreal top;
    };
    std::vector<Place> places(table.rows.size());
    int endPage = 0;
    qreal endTop = 0;
    bool endAlone = false;
    const auto paginate = [&](int breakBefore) {
        int pageNumber = 0;
        qreal y = prefaceHeight + headHeight;
        for (int r = 0; r < rowCount; ++r) {
            const qreal height = heights[static_cast<std::size_t>(r)];
            // A row taller than a page is cut at the page's foot all the same.
            if ((y + height > page.height || r == breakBefore) && y > headHeight) {
                ++pageNumber;
                y = headHeight;
            }
            places[static_cast<std::size_t>(r)] = {pageNumber, y};
            y += height;
        }
        endAlone = y + endHeight > page.height;
        if (endAlone) {
            ++pageNumber;
            y = 0;
        }
        endPage = pageNumber;
        endTop = y;
    };
    paginate(-1);
    // The end keeps a few of the last rows on its page, so that the
    // signature never stands alone under nothing: they move to it when
    // they and the end fit on one page.
    const int totals = table.totalsFrom >= 0 ? rowCount - table.totalsFrom : 0;
    const int lastRows = std::min(RowsWithTheEnd + totals, rowCount);
    const auto rowsWithTheEnd = [&] {
        return static_cast<int>(std::count_if(places.begin(), places.end(),
                                              [&](const Place &p) { return p.page == endPage; }));
    };
    if (rowsWithTheEnd() < lastRows) {
        const int first = rowCount - lastRows;
        qreal moved = headHeight + endHeight;
        for (int r = first; r < rowCount; ++r) {
            moved += heights[static_cast<std::size_t>(r)];
        }
        if (moved <= page.height) {
            paginate(first);
        }
    }

    const int pages = endPage + 1;
    const auto footer = [&](int p) {
        painter.setFont(footerFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height, page.width, page.footer),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages));
    };
    const auto text = [&](const QString &what, const QFont &font, qreal top) {
        const qreal height = textHeight(what, font);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, top, page.width, height), Qt::TextWordWrap, what);
        return height;
    };

    qreal y = text(table.heading, headingFont, 0) + 4 * px;
    for (const QString &line : table.preface) {
        y += text(line, bodyFont, y) + 2 * px;
    }
    drawRow(titles, headFont, true, prefaceHeight, headHeight);
    int current = 0;
    for (int r = 0; r < rowCount; ++r) {
        const Place &place = places[static_cast<std::size_t>(r)];
        while (current < place.page) {
            footer(current++);
            device.newPage();
            drawRow(titles, headFont, true, 0, headHeight);
        }
        if (r == table.totalsFrom && place.top > headHeight) {
            rule(place.top, 1.0, Qt::black);
        }
        drawRow(table.rows[static_cast<std::size_t>(r)], isTotal(r) ? totalsFont : cellFont, false,
                place.top, heights[static_cast<std::size_t>(r)]);
        if (!step()) {
            return false;
        }
    }
    while (current < endPage) {
        footer(current++);
        device.newPage();
    }
    y = endTop + (endAlone ? 0 : gap);
    if (!table.closing.isEmpty()) {
        y += text(table.closing, bodyFont, y);
    }
    qreal x = 0;
    for (const std::unique_ptr<QTextDocument> &signature : signatureTexts) {
        painter.save();
        painter.translate(x, y + 3 * gap);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        signature->documentLayout()->draw(&painter, context);
        painter.restore();
        x += signatureWidth + 2 * gap;
    }
    footer(current);
    return true;
}

} // namespace paper
