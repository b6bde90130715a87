// What the teacher reads from a journal: the tests a filter keeps, their
// order and totals, each question's figures (checked against values worked
// out by hand for a small class), the flags and their thresholds, and the
// spreadsheet file read back as a spreadsheet reads it.
#include "journal/results.h"
#include "journal/statistics.h"
#include "journalview/view.h"

#include "bank/bank.h"
#include "bank/records.h"
#include "commandline.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>

namespace {

using journal::Ending;
using journal::Record;

// A fixed offset of three hours, so the tests' dates depend neither on the machine's own zone nor
// on daylight saving.
const QTimeZone Moscow(3 * 3600);

// Field 0 is the right answer and 1 to 3 are the wrong ones, the numbering the tests below rely
// on. A question the bank lacks gives an empty string instead of a null dereference.
QString field(int work, int number, int f)
{
    const bank::BankQuestion *q = journalview::findQuestion(work, number);
    return q ? bank::toQString(q->answers.field[static_cast<std::size_t>(f)]) : QString();
}

// Shared by every record the tests build, so ids stay distinct within a test. Only aClass() sets
// it back; elsewhere the ids, and the computers derived from them, depend on what ran before.
int nextId = 0;

// A test of a work: marks[i] says whether question order[i] was answered
// right; a wrong one takes the first wrong answer unless wrongField says
// which; seconds < 0 is a time-out.
Record test(const QString &student, int work, const QDateTime &started, std::vector<int> marks,
            std::vector<double> seconds = {}, std::vector<int> order = {},
            Ending ending = Ending::Grade, int wrongField = 1)
{
    // Marks set the number of questions. Seconds and order may be left empty, but when given they
    // need at least as many elements as marks, because they are indexed without a check.
    Record r;
    // The counter goes up here, before the computer's name is made from it below, so both come
    // from the same number. The id is that number padded with zeros to 32 digits.
    r.id = QStringLiteral("%1").arg(++nextId, 32, 10, QLatin1Char('0'));
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-14");
    // The first id gives 1 % 16 + 1 = 2, hence lab3-pc02, and the second lab3-pc03. The names
    // repeat after sixteen records.
    r.computer = QStringLiteral("lab3-pc%1").arg(nextId % 16 + 1, 2, 10, QLatin1Char('0'));
    r.account = QStringLiteral("student");
    r.student = student;
    r.work = work;
    r.title = journalview::shortTitle(work);
    r.started = started;
    r.endedBy = ending;
    double total = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        journal::Question q;
        q.work = work;
        // Without an order the questions are numbered from 1, so marks[0] belongs to question 1.
        q.number = order.empty() ? static_cast<int>(i) + 1 : order[i];
        const double s = seconds.empty() ? 10 : seconds[i];
        q.timedOut = s < 0;
        // A time-out is stored as 45 seconds, so the negative marker never reaches the record or
        // its total time.
        q.seconds = q.timedOut ? 45 : s;
        // The mark alone decides this, even for a time-out, so a caller who passes negative
        // seconds must also pass the mark 0.
        q.right = marks[i] == 1;
        // A timed-out question keeps its answer unset, so it adds nothing to the count of any
        // wrong answer.
        if (!q.timedOut) {
            q.answer = field(work, q.number, q.right ? 0 : wrongField);
        }
        total += q.seconds;
        r.right += q.right ? 1 : 0;
        r.questions.append(q);
    }
    // Time-outs count as wrong here, since everything not right does.
    r.wrong = static_cast<int>(marks.size()) - r.right;
    // Only a test that ran to its grade has one; tests ended by Exit or Quit carry an empty
    // string, which sorting and totals must treat apart from the real grades.
    r.grade = ending == Ending::Grade ? commandline::gradeFor(r.right) : QString();
    // The cast drops the fraction: 10 + 20 + 30 + 40 + 45 + 12.5 = 157.5 seconds ends the test 157
    // seconds after its start.
    r.ended = started.addSecs(static_cast<qint64>(total));
    return r;
}

// Everything happens in 2026, so a date in an expected value needs only its month and day to be
// matched with a call here.
QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Moscow);
}

journal::Results resultsOf(const std::vector<Record> &records, journal::Context context = {})
{
    // Each record is paired with the file name the journal would give it. The default context
    // holds no teacher's decisions, so a test that needs a record accepted passes its own.
    std::vector<journal::Entry> entries;
    for (const Record &r : records) {
        entries.push_back({journal::fileName(r), r});
    }
    return journal::Results(std::move(entries), std::move(context));
}

// The class of the filters' table: who took what, when.
journal::Results aClass()
{
    // Without this the "a computer" row of filters_data() would find its name only when aClass()
    // happened to be the first to build records.
    nextId = 0; // the computers follow the ids
    // A braced list is evaluated from left to right, so the ids run 1 to 8 in the order written.
    // That order is not the order of starting: both tests of Петрова come after later ones, so the
    // expected lists also check that select() sorts by start.
    return resultsOf({
        test(QStringLiteral("Иванов Иван, ИБ-21"), 9, at(9, 10, 9), {1, 1, 0, 0, 0, 0}),
        test(QStringLiteral("иванов  иван, ИБ-21"), 9, at(9, 17, 9), {1, 1, 1, 1, 1, 0}),
        test(QStringLiteral("Иванов Иван, ИБ-21"), 10, at(9, 17, 10), {1, 1, 1, 1, 1, 1}),
        test(QStringLiteral("Петрова Мария, ИБ-21"), 9, at(9, 10, 9, 5), {1, 0}, {}, {},
             Ending::Exit),
        test(QStringLiteral("Петрова Мария, ИБ-21"), 9, at(9, 10, 9, 20), {1, 1, 1, 1, 0, 0}),
        test(QStringLiteral("Ёлкин Пётр, ТБ-22"), 9, at(10, 1, 12), {1, 1, 1, 0}, {}, {},
             Ending::Quit),
        test(QStringLiteral("Жуков Олег, ТБ-22"), 10, at(10, 1, 12), {0, 0, 0, 1, 1, 1}),
        test(QStringLiteral("Андреев Илья, ТБ-22"), 10, at(10, 31, 23, 59), {1, 1, 1, 1, 0, 1}),
    });
}

QStringList studentsOf(const journal::Results &results, const std::vector<int> &rows)
{
    // Names are returned as typed in each record, which lets the expected lists tell the attempt
    // spelled "иванов  иван" from the other two of the same student.
    QStringList names;
    for (const int row : rows) {
        names << results.record(row).student;
    }
    return names;
}

// A line of CSV as Excel and Calc read it: semicolons, fields in quotes
// with quotes doubled.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    // A line is added only when its CR LF is met. Text after the last line end is dropped, so a
    // file without a closing CR LF would come back one line short and fail the size checks.
    QList<QStringList> lines;
    const QString text = QString::fromUtf8(bytes);
    QStringList line;
    QString value;
    bool quoted = false;
    for (decltype(text.size()) i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one; otherwise the first of
            // the pair would end the field. The bytes "a""b" read back as a"b.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                value += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // Inside quotes semicolons and line breaks are plain characters, which is how a
                // name of two lines stays in one field.
                value += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            line << value;
            // The value must be emptied at each separator, or the next field would begin with this
            // one's text. Two semicolons in a row give an empty field.
            value.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            line << value;
            value.clear();
            lines << line;
            line.clear();
            // Steps over the LF of the pair, which would otherwise become the first character of
            // the next line.
            ++i;
        } else {
            value += c;
        }
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
// table for its namesake, which then runs once for every row. Each test builds its own results, so
// no slot depends on another having run.
class TestJournalResults : public QObject
{
    Q_OBJECT

private slots:
    void filters_data()
    {
        // In these rows work 0, a null date and an empty text each leave that part of the filter
        // open. The column names and types must match the QFETCH lines of filters().
        QTest::addColumn<int>("work");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<QStringList>("students"); // in the order the tests started
        const QString ivanov = QStringLiteral("Иванов Иван, ИБ-21");
        const QString ivanov2 = QStringLiteral("иванов  иван, ИБ-21");
        const QString petrova = QStringLiteral("Петрова Мария, ИБ-21");
        const QString yolkin = QStringLiteral("Ёлкин Пётр, ТБ-22");
        const QString zhukov = QStringLiteral("Жуков Олег, ТБ-22");
        const QString andreev = QStringLiteral("Андреев Илья, ТБ-22");
        QTest::newRow("all") << 0 << QDate() << QDate() << QString() << false << false
                             << QStringList {ivanov, petrova, petrova, ivanov2,
                                             ivanov, yolkin,  zhukov,  andreev};
        QTest::newRow("work 10") << 10 << QDate() << QDate() << QString() << false << false
                                 << QStringList {ivanov, zhukov, andreev};
        // The tests of 17 September and of 1 October are both kept, while those of 10 September
        // and 31 October fall outside. Ёлкин and Жуков started at the same minute and come in the
        // order they were given.
        QTest::newRow("days, both ends in")
            << 0 << QDate(2026, 9, 17) << QDate(2026, 10, 1) << QString() << false << false
            << QStringList {ivanov2, ivanov, yolkin, zhukov};
        // 23:59 on 31 October in Moscow is 31 October, whatever the UTC day.
        QTest::newRow("a day on the computer's clock")
            << 0 << QDate(2026, 10, 31) << QDate(2026, 10, 31) << QString() << false << false
            << QStringList {andreev};
        // The group is part of the student's name as typed, after the comma, so the text may match
        // anywhere in it and not just at its beginning.
        QTest::newRow("a group, any case")
            << 0 << QDate() << QDate() << QStringLiteral("тб-22") << false << false
            << QStringList {yolkin, zhukov, andreev};
        // Case and extra blanks are ignored on both sides: the text has them at its ends and in
        // the middle, and one of the names has two blanks of its own.
        QTest::newRow("a surname, blanks as typed")
            << 0 << QDate() << QDate() << QStringLiteral("  ИВАНОВ   иван ") << false << false
            << QStringList {ivanov, ivanov2, ivanov};
        // Ивановs second attempt has id 2, and 2 % 16 + 1 = 3. The eight records use pc02 to pc09,
        // so no other one matches.
        QTest::newRow("a computer") << 0 << QDate() << QDate() << QStringLiteral("lab3-pc03")
                                    << false << false << QStringList {ivanov2};
        // The two spellings of Иванов count as one student, so only the attempt of 17 September
        // remains. Of Петрова's two tests on 10 September the one at 9:20 is kept.
        QTest::newRow("the last attempt, one spelling or another")
            << 9 << QDate() << QDate() << QString() << true << false
            << QStringList {petrova, ivanov2, yolkin};
        // The days are applied before the last attempt is looked for. Done the other way round,
        // Иванов would vanish, since his last attempt at work 9 is a week later.
        QTest::newRow("the last attempt among the days chosen")
            << 9 << QDate(2026, 9, 10) << QDate(2026, 9, 10) << QString() << true << false
            << QStringList {ivanov, petrova};
        // Both ways of leaving count: Петрова's test ended by Exit and Ёлкин's ended by Quit.
        QTest::newRow("left half-way") << 0 << QDate() << QDate() << QString() << false << true
                                       << QStringList {petrova, yolkin};
        // Here the last attempt is chosen first and then asked whether it was finished. Петрова
        // left one test but finished a later one, so she is not listed; the reverse order would
        // bring her back.
        QTest::newRow("whose last attempt was left half-way")
            << 0 << QDate() << QDate() << QString() << true << true << QStringList {yolkin};
        // Nobody took work 4, so the selection is empty rather than an error.
        QTest::newRow("nothing") << 4 << QDate() << QDate() << QString() << false << false
                                 << QStringList {};
    }
    void filters()
    {
        QFETCH(int, work);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, text);
        QFETCH(bool, last);
        QFETCH(bool, unfinished);
        QFETCH(QStringList, students);
        // Built afresh for every row, which also restarts the ids that the computers' names come
        // from.
        const journal::Results results = aClass();
        journal::Filter filter;
        filter.work = work;
        filter.from = from;
        filter.to = to;
        filter.text = text;
        filter.lastAttemptOnly = last;
        filter.unfinishedOnly = unfinished;
        QCOMPARE(studentsOf(results, results.select(filter)), students);
    }

    void sorting_data()
    {
        // The column and the sort order travel through the table as int, and sorting() casts them
        // back to their enums.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("students");
        // Russian order, Ё with Е, case and blanks aside; equal names keep
        // the order the tests started in.
        QTest::newRow("by student")
            << int(journal::Column::Student) << int(Qt::AscendingOrder)
            << QStringList {
                   QStringLiteral("Андреев Илья, ТБ-22"),  QStringLiteral("Ёлкин Пётр, ТБ-22"),
                   QStringLiteral("Жуков Олег, ТБ-22"),    QStringLiteral("Иванов Иван, ИБ-21"),
                   QStringLiteral("иванов  иван, ИБ-21"),  QStringLiteral("Иванов Иван, ИБ-21"),
                   QStringLiteral("Петрова Мария, ИБ-21"), QStringLiteral("Петрова Мария, ИБ-21")};
        // Best first; no grade after all grades.
        QTest::newRow("by grade") << int(journal::Column::Grade) << int(Qt::AscendingOrder)
                                  << QStringList {QStringLiteral("Иванов Иван, ИБ-21"),
                                                  QStringLiteral("иванов  иван, ИБ-21"),
                                                  QStringLiteral("Андреев Илья, ТБ-22"),
                                                  QStringLiteral("Петрова Мария, ИБ-21"),
                                                  QStringLiteral("Иванов Иван, ИБ-21"),
                                                  QStringLiteral("Жуков Олег, ТБ-22"),
                                                  QStringLiteral("Петрова Мария, ИБ-21"),
                                                  QStringLiteral("Ёлкин Пётр, ТБ-22")};
        // Ёлкин stays ahead of Жуков although both started on 1 October at 12:00. Ties keep the
        // starting order in descending sorts too, so reversing an ascending result would not do.
        QTest::newRow("latest first")
            << int(journal::Column::Started) << int(Qt::DescendingOrder)
            << QStringList {
                   QStringLiteral("Андреев Илья, ТБ-22"),  QStringLiteral("Ёлкин Пётр, ТБ-22"),
                   QStringLiteral("Жуков Олег, ТБ-22"),    QStringLiteral("Иванов Иван, ИБ-21"),
                   QStringLiteral("иванов  иван, ИБ-21"),  QStringLiteral("Петрова Мария, ИБ-21"),
                   QStringLiteral("Петрова Мария, ИБ-21"), QStringLiteral("Иванов Иван, ИБ-21")};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, students);
        const journal::Results results = aClass();
        // An empty filter keeps all eight tests in the order they started, and sort() rearranges
        // these row numbers in place. Equal keys must keep that order: the two failing tests, with
        // 2 and 3 right, stay by start and not by score.
        std::vector<int> rows = results.select({});
        results.sort(rows, static_cast<journal::Column>(column), static_cast<Qt::SortOrder>(order));
        QCOMPARE(studentsOf(results, rows), students);
    }

    void totals()
    {
        const journal::Results results = aClass();
        const journal::Totals t = journal::totalsOf(results, results.select({}));
        // The six grades below and the two unfinished tests add up to the eight: a test left
        // half-way is counted, but under no grade.
        QCOMPARE(t.tests, 8);
        QCOMPARE(t.unfinished, 2);
        QCOMPARE(t.grades[0], 1); // Отлично
        // Two tests have five right answers. The single top grade has six, the next one down has
        // four, and the two failing tests have two and three.
        QCOMPARE(t.grades[1], 2); // Хорошо
        QCOMPARE(t.grades[2], 1); // Удовлетворительно
        QCOMPARE(t.grades[3], 2); // Неудовлетворительно
    }

    // Six graded tests of work 10, all six questions in each, and one test
    // left half-way that must not count. Marks, seconds (-1: time-out):
    //            q1 q2 q3 q4 q5 q6   right
    //   test 1    1  1  1  1  0  0     4   seconds 10 20 30 40 -1 12.5
    //   test 2    1  1  1  0  0  1     4           5  5  5  5  5  5
    //   test 3    1  0  0  0  0  1     2           8  9 -1  7  6  5
    //   test 4    0  1  0  0  1  1     3          11 12 13 14 15 16
    //   test 5    1  1  1  1  1  0     5           3  4  5  6  7  8
    //   test 6    0  0  1  0  0  1     2          20 21 22 23 24 25
    // The corrected item-total correlation of question k: Pearson's r of
    // its marks x against the rest of each test's right answers y = right - x,
    // r = (n Σxy - Σx Σy) / sqrt((n Σx² - (Σx)²)(n Σy² - (Σy)²)), n = 6.
    // q6: x = 0 1 1 1 0 1, y = 4 3 1 2 5 1: Σx 4, Σy 16, Σxy 7, Σx² 4, Σy² 56,
    // r = (42 - 64) / sqrt(8 · 80) = -22 / sqrt(640).
    void statisticsByHand_data()
    {
        // The expected values are left as fractions and roots, so that each can be traced to the
        // formula above. The median is the middle time, or the mean of the two middle ones.
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("right");
        QTest::addColumn<double>("discrimination");
        QTest::addColumn<double>("median");
        QTest::addColumn<int>("timeouts");
        QTest::addColumn<int>("wrongChosen"); // the first wrong answer
        // x = 1 1 1 0 1 0 and y = 3 3 1 3 4 2: Σxy 11, Σy 16, Σy² 48, so r = (66 - 64) / sqrt(8 ·
        // 32). The sorted times 3 5 8 10 11 20 have the median (8 + 10) / 2 = 9.
        QTest::newRow("q1") << 1 << 4 << 2 / std::sqrt(8.0 * 32) << 9.0 << 0 << 2;
        QTest::newRow("q2") << 2 << 4 << 8 / std::sqrt(8.0 * 20) << 10.5 << 0 << 2;
        // Five times remain, 5 5 13 22 30, with 13 in the middle; counting the stored 45 seconds
        // would give 17.5. Two students missed the question, but one of them timed out and chose
        // nothing, which leaves one wrong choice.
        QTest::newRow("q3: a time-out, not in the median")
            << 3 << 4 << 2 / std::sqrt(8.0 * 32) << 13.0 << 1 << 1;
        QTest::newRow("q4") << 4 << 2 << 6 / std::sqrt(8.0 * 24) << 10.5 << 0 << 4;
        // x = 0 0 0 1 1 0 and y = 4 4 2 2 4 2: Σxy 6 and Σx Σy = 2 · 18, so the numerator is 36 -
        // 36 = 0. This is a correlation of zero, unlike the absent one where the marks do not
        // vary.
        QTest::newRow("q5: no link at all") << 5 << 2 << 0.0 << 7.0 << 1 << 3;
        QTest::newRow("q6: the better, the more often wrong")
            << 6 << 4 << -22 / std::sqrt(640.0) << 10.25 << 0 << 2;
    }
    void statisticsByHand()
    {
        QFETCH(int, number);
        QFETCH(int, right);
        QFETCH(double, discrimination);
        QFETCH(double, median);
        QFETCH(int, timeouts);
        QFETCH(int, wrongChosen);
        const QString s = QStringLiteral("Студент");
        const journal::Results results = resultsOf({
            test(s + u'1', 10, at(11, 2, 9), {1, 1, 1, 1, 0, 0}, {10, 20, 30, 40, -1, 12.5}),
            test(s + u'2', 10, at(11, 2, 9), {1, 1, 1, 0, 0, 1}, {5, 5, 5, 5, 5, 5}),
            test(s + u'3', 10, at(11, 2, 9), {1, 0, 0, 0, 0, 1}, {8, 9, -1, 7, 6, 5}),
            test(s + u'4', 10, at(11, 2, 9), {0, 1, 0, 0, 1, 1}, {11, 12, 13, 14, 15, 16}),
            test(s + u'5', 10, at(11, 2, 9), {1, 1, 1, 1, 1, 0}, {3, 4, 5, 6, 7, 8}),
            test(s + u'6', 10, at(11, 2, 9), {0, 0, 1, 0, 0, 1}, {20, 21, 22, 23, 24, 25}),
            test(s + u'7', 10, at(11, 2, 10), {0, 0, 0}, {}, {}, Ending::Exit),
        });
        // The seventh test, ended by Exit, is selected as well; it is itemStatistics() that leaves
        // it out, which the count of 6 asked shows for the first three questions.
        const std::vector<journal::ItemStatistics> all
            = journal::itemStatistics(results, results.select({}));
        QCOMPARE(int(all.size()), 6);
        // Question k stands at index k - 1 because a single work was taken and all six of its
        // questions were asked.
        const journal::ItemStatistics &f = all[static_cast<std::size_t>(number - 1)];
        QCOMPARE(f.work, 10);
        QCOMPARE(f.number, number);
        QCOMPARE(f.asked, 6);
        QCOMPARE(f.right, right);
        // The value is optional and must be present before it is dereferenced below.
        QVERIFY(f.discrimination);
        // An absolute tolerance is used because QCOMPARE compares doubles relative to their size,
        // which is of no use when the expected value is 0, as for q5.
        QVERIFY2(std::abs(*f.discrimination - discrimination) < 1e-12,
                 qPrintable(QString::number(*f.discrimination, 'g', 17)));
        QVERIFY(f.medianSeconds);
        QCOMPARE(*f.medianSeconds, median);
        QCOMPARE(f.timeouts, timeouts);
        // The tally is keyed by the answer's text and holds right answers too, so the right text
        // must have been chosen exactly as often as the question was answered right.
        QCOMPARE(f.chosen.value(field(10, number, 1)), wrongChosen);
        QCOMPARE(f.chosen.value(field(10, number, 0)), right);
    }

    // A question everyone gets right or wrong has no correlation to tell.
    void noCorrelationWithoutVariation()
    {
        // Both tests have two right answers. Question 2 has the marks 1 and 0 against rests of 1
        // and 2, so both vary and r exists; for questions 1 and 5 the marks are constant and the
        // denominator would be 0.
        const journal::Results results = resultsOf({
            test(QStringLiteral("a"), 10, at(11, 2, 9), {1, 1, 0, 0, 0, 0}),
            test(QStringLiteral("b"), 10, at(11, 2, 9), {1, 0, 1, 0, 0, 0}),
        });
        const auto all = journal::itemStatistics(results, results.select({}));
        QVERIFY(!all[0].discrimination); // right in both
        QVERIFY(!all[4].discrimination); // wrong in both
        QVERIFY(all[1].discrimination);
    }

    // Flags only where a question was asked often enough, each at its
    // threshold: 40 tests of work 10, built to trip one flag a question.
    void flags_data()
    {
        QTest::addColumn<int>("tests");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("flags");
        const QString right = QStringLiteral("почти все верно");
        const QString wrong = QStringLiteral("почти все неверно");
        const QString weak = QStringLiteral("не различает");
        const QString unused = QStringLiteral("ответ не выбирают");
        // With 40 tests the weak students 1, 11, 21 and 31 miss question 1, leaving exactly 36
        // right. A share equal to the threshold must already raise the flag.
        QTest::newRow("36 of 40 right: 90 %") << 40 << 1 << QStringList {right};
        QTest::newRow("8 of 40 right: 20 %") << 40 << 2 << QStringList {wrong};
        QTest::newRow("right when the rest is wrong") << 40 << 3 << QStringList {weak};
        QTest::newRow("one wrong answer chosen, two never") << 40 << 4 << QStringList {unused};
        // Question 5 is missed only when t % 4 is 3, so 30 of 40 are right, and those ten wrong
        // answers cover all three choices. None of the limits is reached.
        QTest::newRow("a question that works") << 40 << 5 << QStringList {};
        // Question 3 still runs against the rest here, as it does with 40 tests, so the empty list
        // shows that the number of tests holds the flag back.
        QTest::newRow("29 tests: too few to tell") << 29 << 3 << QStringList {};
    }
    void flags()
    {
        QFETCH(int, tests);
        QFETCH(int, number);
        QFETCH(QStringList, flags);
        std::vector<Record> records;
        for (int t = 0; t < tests; ++t) {
            // A student's strength: the others' marks rise with it.
            const bool strong = t % 2 == 0;
            // Each question is meant to reach one limit and stay clear of the others; changing one
            // mark also shifts the rest score, and so the correlation, of the other five
            // questions.
            std::vector<int> marks {
                (t % 10 == 1 && t < 40) ? 0 : 1, // q1: wrong for 4 weak ones of 40
                (t % 4 == 0 && t < 32) ? 1 : 0, // q2: right for 8 strong ones
                strong ? 0 : 1, // q3: right only for the weak
                strong ? 1 : 0, // q4: its wrong answers all the first one
                (strong || t % 4 == 1) ? 1 : 0,
                strong ? 1 : 0,
            };
            Record r = test(QStringLiteral("Студент %1").arg(t), 10, at(11, 2, 9), marks);
            // Wrong answers spread over all three, but for q4.
            for (journal::Question &q : r.questions) {
                // test() gave every wrong question the first wrong answer, which would flag the
                // others for unused answers as well. 1 + t % 3 picks fields 1 to 3 in turn;
                // question 4 is left alone since that flag is its purpose.
                if (!q.right && q.number != 4) {
                    q.answer = field(10, q.number, 1 + t % 3);
                }
            }
            records.push_back(r);
        }
        const journal::Results results = resultsOf(records);
        const std::vector<journalview::Item> items
            = journalview::items(results, results.select({}));
        const journalview::Item &item = items[static_cast<std::size_t>(number - 1)];
        QStringList got;
        for (const journalview::Flag flag : item.flags) {
            got << journalview::flagLabel(flag);
        }
        // The whole list is compared, so a flag that should not be there fails the row as much as
        // a missing one.
        QCOMPARE(got, flags);
        if (flags.contains(QStringLiteral("ответ не выбирают"))) {
            QCOMPARE(item.unusedAnswers, (QStringList {field(10, 4, 2), field(10, 4, 3)}));
        }
    }

    // A question the bank no longer has, and a chosen text it does not have:
    // such records count once a teacher accepts them.
    void questionsTheBankDoesNotHave()
    {
        // Question 2 is marked wrong so that the text put in below stands for a wrong choice and
        // not for the right one.
        Record r = test(QStringLiteral("a"), 10, at(11, 2, 9), {1, 0, 1, 1, 1, 1});
        r.questions[1].answer = QStringLiteral("ответ из прежнего банка");
        Record old = test(QStringLiteral("b"), 10, at(11, 2, 9), {1, 1, 1, 1, 1, 1});
        old.questions[0].number = 40;
        // Both rows are passed directly, yet nothing comes back, not even for the questions that
        // do match the bank: one mismatch keeps the whole record out until it is accepted.
        QVERIFY(journalview::items(resultsOf({r, old}), {0, 1}).empty());
        journal::Context accepted;
        // Decisions are looked up by record id, so the same two records can be used again with
        // this context.
        accepted.decisions.accepted.insert(r.id, {});
        accepted.decisions.accepted.insert(old.id, {});
        const journal::Results results = resultsOf({r, old}, accepted);
        const auto items = journalview::items(results, results.select({}));
        const auto at40 = std::find_if(items.begin(), items.end(), [](const journalview::Item &i) {
            return i.figures.number == 40;
        });
        QVERIFY(at40 != items.end());
        // The item still has its figures, but no bank question to point to, so code that shows
        // items must allow for null.
        QVERIFY(!at40->question);
        // Question 2 is at index 1, since the first record still asks question 1. Its unknown text
        // is counted apart from the bank's own answers.
        QCOMPARE(items[1].otherAnswers, 1);
    }

    // The spreadsheet file, read back field by field.
    void csvReadsBackAsAProgramShowsIt()
    {
        // Each name tests one hazard: the separator itself, quotes, the two beginnings of a
        // formula, a line break inside a field, blanks at the ends, and characters beyond the
        // basic Unicode plane.
        const QStringList names {
            QStringLiteral("Иванов Иван; ИБ-21"),
            QStringLiteral("\"Ёж\" O'Brien"),
            QStringLiteral("=HYPERLINK(\"http://x\")"),
            QStringLiteral("-5"),
            QStringLiteral("две\nстроки"),
            QStringLiteral(" с пробелами "),
            QStringLiteral("张伟 🧪"),
        };
        std::vector<Record> records;
        int day = 1;
        for (const QString &name : names) {
            // One day apart, the tests start in the order of the names, so line i + 1 of the file
            // belongs to names[i].
            records.push_back(test(name, 9, at(12, day++, 10, 42), {1, 1, 1, 1, 1, 0}));
        }
        const journal::Results results = resultsOf(records);
        const QByteArray csv = journalview::resultsCsv(results, results.select({}));
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QVERIFY(csv.contains("\r\n"));
        // Skips the three bytes of the byte order mark checked above, so that parsing starts at
        // the first heading.
        const QList<QStringList> lines = parseCsv(csv.mid(3));
        // One heading line and one line for each record; the name with a line break must not add
        // another.
        QCOMPARE(lines.size(), names.size() + 1);
        QCOMPARE(lines[0].first(), QStringLiteral("Начало"));
        for (decltype(names.size()) i = 0; i < names.size(); ++i) {
            const QStringList &line = lines[i + 1];
            QCOMPARE(line.size(), lines[0].size());
            QCOMPARE(line[0],
                     QStringLiteral("2026-12-%1 10:42:00").arg(i + 1, 2, 10, QLatin1Char('0')));
            QString name = names[i];
            // A spreadsheet would take these for formulas.
            if (name.startsWith(u'=') || name.startsWith(u'-')) {
                // The apostrophe is expected in the file itself, so the name -5 reads back as '-5.
                name.prepend(u'\'');
            }
            QCOMPARE(line[2], name);
            QCOMPARE(line[3], QStringLiteral("9"));
            QCOMPARE(line[5], QStringLiteral("5"));
            QCOMPARE(line[7], QStringLiteral("Хорошо"));
            QCOMPARE(line[11], records[static_cast<std::size_t>(i)].id);
        }
    }

    void itemsCsvHasEveryQuestionAsked()
    {
        // The test of work 10 comes first here, but the file must list work 9 before it. Works are
        // ordered as numbers; as text, "10.1" would precede "9.1".
        const journal::Results results = resultsOf({
            test(QStringLiteral("a"), 10, at(11, 2, 9), {1, 0, 1, 1, 1, 1}),
            test(QStringLiteral("b"), 9, at(11, 2, 9), {1, 1, 1, 1, 1, 0}),
        });
        const QList<QStringList> lines = parseCsv(
            journalview::itemsCsv(journalview::items(results, results.select({}))).mid(3));
        // One heading line and six questions from each of the two works.
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[1][0], QStringLiteral("9.1"));
        QCOMPARE(lines[7][0], QStringLiteral("10.1"));
        QCOMPARE(lines[8][1], journalview::questionText(journalview::findQuestion(10, 2)));
        // Question 10.2 was asked once and missed, so its share is zero, written with a decimal
        // comma.
        QCOMPARE(lines[8][4], QStringLiteral("0,00")); // the share right
        QCOMPARE(lines[8][9], QStringLiteral("1")); // its first wrong answer, once
    }
};

// A GUI application for the -platform that the Windows build's runner passes.
QTEST_MAIN(TestJournalResults)
#include "tst_journalresults.moc"
