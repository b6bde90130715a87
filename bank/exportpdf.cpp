#include "exportpdf.h"

#include "bank.h"
#include "exportdocuments.h"
#include "records.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace bank {

namespace {

// The faces the windows use; Liberation ships with the program's package.
constexpr auto BodyFamily = "Liberation Serif";
constexpr auto HeadingFamily = "Liberation Sans";
// Liberation has no check mark; DejaVu does.
constexpr auto MarkFamily = "DejaVu Sans";

constexpr qreal BodyPoints = 11;
constexpr qreal SourcePoints = 8;
constexpr qreal FooterPoints = 9;
constexpr qreal TablePoints = 9;
// A document that stops being valid this many months after the review's date
// is marked, so that its questions are looked at in time.
constexpr int WarningMonths = 6;
// The writer works in pixels of 1/96 inch, the unit of the lengths below.
// A hanging indent that leaves room for "22." before each question.
constexpr qreal NumberIndent = 30;

QFont face(const char *family, qreal points, bool bold = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QTextCharFormat charFormat(const QFont &font, const QColor &color = Qt::black)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    return format;
}

int questionTotal()
{
    int total = 0;
    for (const LabBlock *block : LabBlocks) {
        total += block->questionCount();
    }
    return total;
}

void writeTitlePage(QTextCursor &cursor, const PdfStamp &stamp)
{
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setTopMargin(12);
    QTextBlockFormat left;
    left.setTopMargin(10);

    const QTextCharFormat body = charFormat(face(BodyFamily, BodyPoints + 1));

    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("Тамвирон"), charFormat(face(HeadingFamily, 28, true)));
    cursor.insertBlock(centred);
    cursor.insertText(QStringLiteral("Банк вопросов к лабораторным работам\nпо безопасности "
                                     "жизнедеятельности и экологии")
                          .replace(u'\n', QChar::LineSeparator),
                      charFormat(face(HeadingFamily, 16)));

    QTextBlockFormat facts = centred;
    facts.setTopMargin(48);
    cursor.insertBlock(facts);
    cursor.insertText(QStringLiteral("Версия программы: %1").arg(stamp.version), body);
    cursor.insertBlock(centred);
    cursor.insertText(QStringLiteral("Лабораторных работ: %1, вопросов: %2")
                          .arg(LabBlocks.size())
                          .arg(questionTotal()),
                      body);
    cursor.insertBlock(centred);
    const QDate date = QDate::fromString(stamp.bankDate, Qt::ISODate);
    cursor.insertText(
        QStringLiteral("Банк последний раз изменен: %1")
            .arg(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : stamp.bankDate),
        body);
    cursor.insertBlock(centred);
    cursor.insertText(QStringLiteral("Обзор составлен: %1").arg(russianDate(stamp.printed)), body);

    QTextBlockFormat note = left;
    note.setTopMargin(60);
    cursor.insertBlock(note);
    cursor.insertText(QStringLiteral("Под каждым вопросом первым стоит правильный ответ, он "
                                     "выделен полужирным и отмечен знаком "),
                      body);
    cursor.insertText(QStringLiteral("✓"), charFormat(face(MarkFamily, BodyPoints + 1)));
    cursor.insertText(QStringLiteral("; за ним идут три неправильных ответа. Мелким шрифтом "
                                     "указан документ, на котором основан правильный ответ. "
                                     "Студенты видят вопрос и четыре ответа в случайном порядке, "
                                     "без источника. В конце приведены все документы, на которые "
                                     "ссылается банк, со сроками их действия."),
                      body);

    QTextBlockFormat signature = left;
    signature.setTopMargin(48);
    signature.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    cursor.insertBlock(signature);
    cursor.insertText(QStringLiteral("Банк вопросов проверил:\n\n"
                                     "_____________________  /  _____________________  /\n"
                                     "(подпись)                         (фамилия, инициалы)\n\n"
                                     "«____» ________________ 20____ г.")
                          .replace(u'\n', QChar::LineSeparator),
                      body);
}

void writeWork(QTextCursor &cursor, const LabBlock &block, bool first)
{
    QTextBlockFormat heading;
    heading.setBottomMargin(10);
    if (!first) {
        heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }
    cursor.insertBlock(heading);
    // The tag "ЛР N07" stays on one line with the end of the title.
    cursor.insertText(
        toQString(block.title).replace(QStringLiteral(" ЛР N"), QStringLiteral("\u00A0ЛР\u00A0N")),
        charFormat(face(HeadingFamily, 13, true)));

    const QTextCharFormat questionText = charFormat(face(BodyFamily, BodyPoints, true));
    const QTextCharFormat right = charFormat(face(BodyFamily, BodyPoints, true));
    const QTextCharFormat wrong = charFormat(face(BodyFamily, BodyPoints));
    const QTextCharFormat mark = charFormat(face(MarkFamily, BodyPoints));
    const QTextCharFormat source = charFormat(face(BodyFamily, SourcePoints), Qt::darkGray);

    // One block per question, so that keepBlocksOnOnePage can move it whole.
    QTextBlockFormat item;
    item.setLeftMargin(NumberIndent);
    item.setTextIndent(-NumberIndent);
    item.setTopMargin(8);

    int number = 0;
    for (const BankQuestion &question : block.questions) {
        ++number;
        cursor.insertBlock(item);
        cursor.insertText(QStringLiteral("%1.\t").arg(number), questionText);
        cursor.insertText(toQString(question.text), questionText);
        cursor.insertText(QString(QChar::LineSeparator), wrong);
        cursor.insertText(QStringLiteral("✓ "), mark);
        cursor.insertText(toQString(question.answers.field[0]), right);
        for (std::size_t f = 1; f < question.answers.field.size(); ++f) {
            cursor.insertText(QString(QChar::LineSeparator), wrong);
            cursor.insertText(QStringLiteral("–  ") + toQString(question.answers.field[f]), wrong);
        }
        cursor.insertText(QString(QChar::LineSeparator), wrong);
        cursor.insertText(QStringLiteral("Источник: ") + toQString(question.source), source);
    }
}

// As keepBlocksOnOnePage, for the rows of a table: a row that would start at
// the foot of one page and end on the next starts on the next. Qt breaks a
// row where a page ends and has no policy against it; space above the row's
// text moves it down.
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
            for (int column = 0; column < table.columns(); ++column) {
                QTextTableCell cell = table.cellAt(row, column);
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                format.setTopPadding(below);
                cell.setFormat(format);
            }
        }
    }
}

// The register of cited documents: each with its validity on the review's
// date and the questions that rest on it.
void writeRegister(QTextCursor &cursor, const PdfStamp &stamp)
{
    QTextBlockFormat heading;
    heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    heading.setBottomMargin(6);
    cursor.insertBlock(heading);
    cursor.insertText(QStringLiteral("Документы, на которых основаны ответы"),
                      charFormat(face(HeadingFamily, 13, true)));

    const QTextCharFormat text = charFormat(face(BodyFamily, TablePoints));
    const QTextCharFormat bold = charFormat(face(BodyFamily, TablePoints, true));
    const QTextCharFormat mark = charFormat(face(MarkFamily, TablePoints));

    QTextBlockFormat note;
    note.setBottomMargin(8);
    cursor.insertBlock(note);
    cursor.insertText(QStringLiteral("Срок действия указан на %1, дату составления обзора. Знаком ")
                          .arg(russianDate(stamp.printed)),
                      charFormat(face(BodyFamily, BodyPoints)));
    cursor.insertText(QStringLiteral("⚠"), charFormat(face(MarkFamily, BodyPoints)));
    cursor.insertText(QStringLiteral(" отмечены документы, которые перестанут действовать в "
                                     "ближайшие шесть месяцев или уже не действуют: вопросы, "
                                     "основанные на них, надо проверить по новым нормам. Для "
                                     "учебников и справочников срок действия не указывается."),
                      charFormat(face(BodyFamily, BodyPoints)));

    const int rows = static_cast<int>(std::size(CitedDocuments)) + 1;
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setBorder(0);
    // Cell borders of their own: a rule under the heading and between rows.
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 5),
                                      QTextLength(QTextLength::PercentageLength, 53),
                                      QTextLength(QTextLength::PercentageLength, 18),
                                      QTextLength(QTextLength::PercentageLength, 24)});
    QTextTable *table = cursor.insertTable(rows, 4, format);

    const QStringList titles {QStringLiteral("№"), QStringLiteral("Документ"),
                              QStringLiteral("Срок действия"), QStringLiteral("Вопросы")};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < titles.size(); ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            QTextTableCellFormat rule = cell.format().toTableCellFormat();
            rule.setBottomBorder(row == 0 ? 1.0 : 0.5);
            rule.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            rule.setBottomBorderBrush(row == 0 ? Qt::black : Qt::lightGray);
            cell.setFormat(rule);
        }
    }
    for (int column = 0; column < titles.size(); ++column) {
        table->cellAt(0, column).firstCursorPosition().insertText(titles[column], bold);
    }
    int row = 0;
    for (const CitedDocument &document : CitedDocuments) {
        ++row;
        table->cellAt(row, 0).firstCursorPosition().insertText(QString::number(row), text);

        QTextCursor name = table->cellAt(row, 1).firstCursorPosition();
        if (!document.number.empty()) {
            name.insertText(toQString(document.number), bold);
            name.insertText(QString(QChar::LineSeparator), text);
        }
        name.insertText(toQString(document.title), text);

        QTextCursor validity = table->cellAt(row, 2).firstCursorPosition();
        const QString valid = validityOn(document, stamp.printed);
        if (valid.isEmpty()) {
            validity.insertText(QStringLiteral("—"), text);
        } else if (!validOn(document, stamp.printed)
                   || expiresWithin(document, stamp.printed, WarningMonths)) {
            validity.insertText(QStringLiteral("⚠ "), mark);
            validity.insertText(valid, bold);
        } else {
            validity.insertText(valid, text);
        }

        table->cellAt(row, 3).firstCursorPosition().insertText(
            questionsRestingOn(document).join(QStringLiteral(", ")), text);
    }
    cursor.movePosition(QTextCursor::End);
    keepRowsOnOnePage(*table, format.cellPadding());
}

// A question that would start at the foot of one page and end on the next
// starts on the next instead. Each move shifts what follows, so the blocks
// are checked in order after every move.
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

} // namespace

bool exportPdf(const QString &path, const PdfStamp &stamp, QString *error)
{
    // The file appears only once it is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }

    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 15, 15, 12), QPageLayout::Millimeter);
    writer.setResolution(96); // text stays vector; this only sets the unit
    writer.setTitle(QStringLiteral("Тамвирон: банк вопросов"));
    writer.setCreator(QStringLiteral("Тамвирон %1, bank-export").arg(stamp.version));

    const qreal pointToDevice = writer.resolution() / 72.0;
    const qreal footerHeight = 24 * pointToDevice;
    const QSizeF body(writer.width(), writer.height() - footerHeight);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDefaultFont(face(BodyFamily, BodyPoints));
    document.setDocumentMargin(0);
    document.setPageSize(body);
    // The tab after a question's number reaches the hanging indent.
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(NumberIndent);
    document.setDefaultTextOption(option);

    QTextCursor cursor(&document);
    writeTitlePage(cursor, stamp);
    bool first = true;
    for (const LabBlock *block : LabBlocks) {
        writeWork(cursor, *block, first);
        first = false;
    }
    // Before the register: its table breaks over pages row by row.
    keepBlocksOnOnePage(document);
    writeRegister(cursor, stamp);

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

} // namespace bank
