#include "sheetview.h"

#include "view.h"

#include "journal/results.h"

namespace journalview {

QString defaultDiscipline()
{
    return QStringLiteral("Безопасность жизнедеятельности и экология");
}

QString termOf(const QDate &day)
{
    if (!day.isValid()) {
        return {};
    }
    // The academic year starts in September; the spring term in February.
    const bool autumn = day.month() >= 9 || day.month() == 1;
    const int first = day.month() >= 9 ? day.year() : day.year() - 1;
    return QStringLiteral("%1 семестр %2/%3")
        .arg(autumn ? QStringLiteral("осенний") : QStringLiteral("весенний"))
        .arg(first)
        .arg(first + 1);
}

QString ruleText(journal::SheetRule rule)
{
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
    const int tens = count % 100;
    const int ones = count % 10;
    const QString word = (tens >= 11 && tens <= 14) || ones == 0 || ones >= 5
        ? QStringLiteral("попыток")
        : ones == 1 ? QStringLiteral("попытка")
                    : QStringLiteral("попытки");
    return QStringLiteral("%1 %2").arg(count).arg(word);
}

QString cellDetail(const journal::SheetCell &cell)
{
    if (cell.attempts == 0) {
        return QStringLiteral("нет попыток");
    }
    if (!cell.hasGrade()) {
        return attemptsText(cell.attempts) + QStringLiteral(", не закончены");
    }
    return attemptsText(cell.attempts) + QStringLiteral(", ")
        + cell.day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString gradeShort(int rank)
{
    static const char16_t *const words[] = {u"отл.", u"хор.", u"удовл.", u"неуд."};
    if (rank < 0 || rank >= journal::GradeCount) {
        return {};
    }
    return QStringLiteral("%1 %2")
        .arg(journal::gradeNumber(rank))
        .arg(QString::fromUtf16(words[rank]));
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
        QStringList fields {csvText(row.name)};
        for (const journal::SheetCell &cell : row.cells) {
            fields << (cell.hasGrade() ? journal::gradeWord(cell.grade) : QString());
        }
        lines.add(fields);
    }
    return lines.bytes();
}

} // namespace journalview
