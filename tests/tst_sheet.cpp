// A group's sheet worked out by hand for a small class: each student of the
// roster's group a row (one who took nothing too), each work a column, each
// cell by the rule; records that do not add up left out; a typed name the
// roster lacks after the roster's students.
#include "journal/sheet.h"

#include "sheetclass.h"

#include <QTest>

using journal::SheetRule;

// QTest keeps table columns and fetched values as QVariant, so the enum has to be known to the
// meta-type system. The macro belongs at global scope and ahead of the first addColumn of this
// type.
Q_DECLARE_METATYPE(journal::SheetRule)

namespace {

journal::Results theClass()
{
    return sheetclass::results();
}

// A row as "Абрамов Олег: 9 5×2 02.11, 10 3×2 10.11; 2 of 2": each cell the
// work, the grade as a number (- for none), the attempts and the day.
QString rowText(const journal::Sheet &sheet, const journal::SheetRow &row)
{
    QStringList cells;
    // cells runs parallel to works: cell c of a row is the grade for works[c], which is why one
    // index serves both here.
    for (std::size_t c = 0; c < sheet.works.size(); ++c) {
        const journal::SheetCell &cell = row.cells[c];
        QString text = QStringLiteral("%1 %2×%3")
                           .arg(sheet.works[c])
                           .arg(cell.hasGrade() ? QString::number(journal::gradeNumber(cell.grade))
                                                : QStringLiteral("-"))
                           .arg(cell.attempts);
        if (cell.hasGrade()) {
            text += u' ' + cell.day.toString(QStringLiteral("dd.MM"));
        }
        cells << text;
    }
    // The three strings go in by one call; the two counts then fill %4 and %5, since arg() takes
    // the lowest number still there.
    return QStringLiteral("%1%2: %3; %4 of %5")
        .arg(row.name, row.unlisted ? QStringLiteral(" (typed)") : QString(),
             cells.join(QStringLiteral(", ")))
        .arg(row.passed)
        .arg(row.attempted);
}

} // namespace

class TestSheet : public QObject
{
    Q_OBJECT

private slots:
    void eachRule_data()
    {
        QTest::addColumn<SheetRule>("rule");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("totals");

        // Work 9 gives Абрамов a 5 on 02.11 and a 2 on 09.11, Белова a 2, a 4 and a 3 on 02.11,
        // 09.11 and 16.11. The best are 5 and 4, so with Васильев's 3 and Петров's 4 the column
        // has 4 of 4.
        QTest::newRow("best") << SheetRule::Best
                              << QStringList {
                                     QStringLiteral("Абрамов Олег: 9 5×2 02.11, 10 3×2 10.11; 2 of 2"),
                                     QStringLiteral("Белова Анна: 9 4×3 09.11, 10 -×0; 1 of 1"),
                                     QStringLiteral("Васильев Дмитрий: 9 3×1 02.11, 10 -×0; 1 of 1"),
                                     QStringLiteral("Гусев Егор: 9 -×0, 10 -×0; 0 of 0"),
                                     QStringLiteral("Петров Пётр, ИБ-21 (typed): 9 4×1 02.11, 10 -×0; 1 of 1"),
                                 }
                              << QStringLiteral("9: 4 of 4, 10: 1 of 1");
        // The latest grades are Абрамов's 2 and Белова's 3; the 2 fails, so he has 1 of 2 and the
        // column 3 of 4. The attempts stay ×2 and ×3: the rule picks a grade and does not change
        // the count.
        QTest::newRow("last") << SheetRule::Last
                              << QStringList {
                                     QStringLiteral("Абрамов Олег: 9 2×2 09.11, 10 3×2 10.11; 1 of 2"),
                                     QStringLiteral("Белова Анна: 9 3×3 16.11, 10 -×0; 1 of 1"),
                                     QStringLiteral("Васильев Дмитрий: 9 3×1 02.11, 10 -×0; 1 of 1"),
                                     QStringLiteral("Гусев Егор: 9 -×0, 10 -×0; 0 of 0"),
                                     QStringLiteral("Петров Пётр, ИБ-21 (typed): 9 4×1 02.11, 10 -×0; 1 of 1"),
                                 }
                              << QStringLiteral("9: 3 of 4, 10: 1 of 1");
        // Here Белова's 2 of 02.11 counts, so it is she who falls to 0 of 1 and takes the column
        // to 3 of 4.
        QTest::newRow("first") << SheetRule::First
                               << QStringList {
                                      QStringLiteral("Абрамов Олег: 9 5×2 02.11, 10 3×2 10.11; 2 of 2"),
                                      QStringLiteral("Белова Анна: 9 2×3 02.11, 10 -×0; 0 of 1"),
                                      QStringLiteral("Васильев Дмитрий: 9 3×1 02.11, 10 -×0; 1 of 1"),
                                      QStringLiteral("Гусев Егор: 9 -×0, 10 -×0; 0 of 0"),
                                      QStringLiteral("Петров Пётр, ИБ-21 (typed): 9 4×1 02.11, 10 -×0; 1 of 1"),
                                  }
                               << QStringLiteral("9: 3 of 4, 10: 1 of 1");
    }
    void eachRule()
    {
        QFETCH(SheetRule, rule);
        QFETCH(QStringList, rows);
        QFETCH(QString, totals);
        const journal::Results results = theClass();
        journal::SheetOptions options;
        // Spelt with a blank where optionsNarrowIt() has a hyphen: both must find the same
        // students.
        options.group = QStringLiteral("ИБ 21");
        options.rule = rule;
        const journal::Sheet sheet = journal::groupSheet(results, options);
        QCOMPARE(sheet.works, (std::vector<int> {9, 10}));
        QStringList got;
        for (const journal::SheetRow &row : sheet.rows) {
            got << rowText(sheet, row);
        }
        QCOMPARE(got, rows);
        QStringList columns;
        for (std::size_t c = 0; c < sheet.works.size(); ++c) {
            columns << QStringLiteral("%1: %2 of %3")
                           .arg(sheet.works[c])
                           .arg(sheet.totals[c].passed)
                           .arg(sheet.totals[c].attempted);
        }
        QCOMPARE(columns.join(QStringLiteral(", ")), totals);
    }

    // A higher pass mark, the days, and works named by the teacher.
    void optionsNarrowIt()
    {
        const journal::Results results = theClass();
        journal::SheetOptions options;
        options.group = QStringLiteral("ИБ-21");
        // Grades are numbered from the best down, 0 for a 5 and 3 for a 2, so with 1 a 5 and a 4
        // pass.
        options.passFrom = 1; // from «Хорошо»
        // The first day counts too: Белова's 4 of 09.11 stays and her 2 of 02.11 goes, leaving
        // 4×2. Петров's one test was on 02.11, so his typed row goes, while the roster's students
        // keep theirs even when empty.
        options.from = QDate(2026, 11, 9);
        // The order given is the order of the columns; 12 stays though nobody in the group took
        // it, and 10 is dropped.
        options.works = {12, 9};
        const journal::Sheet sheet = journal::groupSheet(results, options);
        QCOMPARE(sheet.works, (std::vector<int> {12, 9}));
        QStringList got;
        for (const journal::SheetRow &row : sheet.rows) {
            got << rowText(sheet, row);
        }
        QCOMPARE(got,
                 (QStringList {QStringLiteral("Абрамов Олег: 12 -×0, 9 2×1 09.11; 0 of 1"),
                               QStringLiteral("Белова Анна: 12 -×0, 9 4×2 09.11; 1 of 1"),
                               QStringLiteral("Васильев Дмитрий: 12 -×0, 9 -×0; 0 of 0"),
                               QStringLiteral("Гусев Егор: 12 -×0, 9 -×0; 0 of 0")}));
        // totals follows works, so index 1 is work 9: one 4 (Белова) and one 2 (Абрамов).
        QCOMPARE(sheet.totals[1].grades[1], 1);
        QCOMPARE(sheet.totals[1].grades[3], 1);
    }

    void ruleNames()
    {
        for (const SheetRule rule : {SheetRule::Best, SheetRule::Last, SheetRule::First}) {
            QCOMPARE(journal::sheetRuleFromName(journal::sheetRuleName(rule)), rule);
        }
        // A name that is no rule gives an empty result and not a default rule.
        QVERIFY(!journal::sheetRuleFromName(QStringLiteral("average")));
    }
};

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"
