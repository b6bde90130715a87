#include "exportpdf.h"

#include "bank/bank.h"
#include "bank/exportdocuments.h"
#include "bank/records.h"
#include "paper/paper.h"

#include <QDate>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace bank {

namespace {

using paper::BodyFamily;
using paper::charFormat;
using paper::face;
using paper::HeadingFamily;
using paper::MarkFamily;

constexpr qreal BodyPoints = 11;
constexpr qreal SourcePoints = 8;
constexpr qreal TablePoints = 9;
// A document that stops being valid this many months after the review's date
// is marked, so that its questions are looked at in time.
constexpr int WarningMonths = 6;
// The writer works in pixels of 1/96 inch, the unit of the lengths below.
// A hanging indent that leaves room for "22." before each question.
constexpr qreal NumberIndent = 30;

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
    if (!stamp.journal.isEmpty()) {
        cursor.insertBlock(centred);
        cursor.insertText(stamp.journal, body);
    }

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
    paper::insertSignature(cursor, QStringLiteral("Банк вопросов проверил:"), body);
}

void writeWork(QTextCursor &cursor, const LabBlock &block, bool first, const PdfStamp &stamp)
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
    const QTextCharFormat journal = charFormat(face(BodyFamily, SourcePoints), Qt::black);
    const QTextCharFormat flagged = charFormat(face(BodyFamily, SourcePoints, true), Qt::darkRed);
    const QTextCharFormat flagMark = charFormat(face(MarkFamily, SourcePoints), Qt::darkRed);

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
        if (stamp.noteOn) {
            const QuestionNote note = stamp.noteOn(block.labNumber, number);
            cursor.insertText(QString(QChar::LineSeparator), wrong);
            cursor.insertText(note.figures, journal);
            for (const QString &flag : note.flags) {
                cursor.insertText(QString(QChar::LineSeparator), wrong);
                cursor.insertText(QStringLiteral("⚑ "), flagMark);
                cursor.insertText(flag, flagged);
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
    paper::keepRowsOnOnePage(*table, format.cellPadding());
}

} // namespace

bool exportPdf(const QString &path, const PdfStamp &stamp, QString *error)
{
    paper::Sheet sheet;
    sheet.title = QStringLiteral("Тамвирон: банк вопросов");
    sheet.creator = QStringLiteral("Тамвирон %1, bank-export").arg(stamp.version);
    // The tab after a question's number reaches the hanging indent.
    sheet.tabStop = NumberIndent;
    sheet.bodyPoints = BodyPoints;
    return paper::printPdf(
        path, sheet,
        [&](QTextDocument &document, QTextCursor &cursor) {
            writeTitlePage(cursor, stamp);
            bool first = true;
            for (const LabBlock *block : LabBlocks) {
                writeWork(cursor, *block, first, stamp);
                first = false;
            }
            // Before the register: its table breaks over pages row by row.
            paper::keepBlocksOnOnePage(document);
            writeRegister(cursor, stamp);
        },
        error);
}

} // namespace bank
