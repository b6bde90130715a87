// Records checked against the bank: every way a record can fail to add up,
// each named in the teacher's words; what does not add up counting nowhere
// until accepted; a cancelled question re-grading every test that asked it.
#include "bank/current.h"
#include "journal/regrade.h"
#include "journal/results.h"
#include "journal/statistics.h"
#include "journalview/view.h"

#include "records.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <numeric>

using journal::Record;

// How a test spoils a whole record.
using Spoil = std::function<void(Record &)>;

// QTest keeps data cells by meta type, so the two types used as columns are registered here:
// Cancel for aCancelledQuestion, Spoil for everyWayARecordFailsToAddUp.
Q_DECLARE_METATYPE(journal::Cancel)
Q_DECLARE_METATYPE(Spoil)

class TestRegrade : public QObject
{
    Q_OBJECT

private slots:
    // A row holds a change to a sound record and a piece of the reason it must bring up; an empty
    // reason means the record has to pass with no reasons. Where a change would upset other fields
    // too, the row mends those, so that the named fault is what stands out.
    void everyWayARecordFailsToAddUp_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<QString>("reason");

        using F = Spoil;
        // The cell's type is deduced from the argument, so a lambda has to be wrapped in F: left
        // bare, it would not be of the column's type.
        QTest::newRow("a whole test as written") << F([](Record &) {}) << QString();
        // The questions move to work 3 along with the record; otherwise they would be reported as
        // belonging to another work.
        QTest::newRow("a work the bank lacks") << F([](Record &r) {
            r.work = 3;
            for (journal::Question &q : r.questions) {
                q.work = 3;
            }
        }) << QStringLiteral("работы 3 нет в банке");
        // Here one question moves and the record stays with work 9, the reverse of the row above.
        QTest::newRow("a question of another work")
            << F([](Record &r) { r.questions[0].work = 10; }) << QStringLiteral("не из работы 9");
        QTest::newRow("a question the work lacks")
            << F([](Record &r) { r.questions[2].number = 40; })
            << QStringLiteral("в работе 9 нет вопроса 40");
        QTest::newRow("an answer the question lacks")
            << F([](Record &r) { r.questions[1].answer = QStringLiteral("42"); })
            << QStringLiteral("ответа «42» нет среди ответов");
        // The first answer is right by the key. The totals go from 5 and 1 to 4 and 2 and the
        // grade is worked out again from 4, so the record agrees with itself and only the key
        // contradicts it.
        QTest::newRow("a right answer written wrong") << F([](Record &r) {
            r.questions[0].right = false;
            r.right -= 1;
            r.wrong += 1;
            r.grade = commandline::gradeFor(r.right);
        }) << QStringLiteral("верен по ключу банка, а записан неверным");
        // Index 5 is the one question answered wrong. Marked right, it makes the totals 6 and 0
        // with the grade for 6, again consistent except with the key.
        QTest::newRow("a wrong answer written right") << F([](Record &r) {
            r.questions[5].right = true;
            r.right += 1;
            r.wrong -= 1;
            r.grade = commandline::gradeFor(r.right);
        }) << QStringLiteral("неверен по ключу банка, а записан верным");
        // The marks are left as they were, so the counts are set against 5 and 1 taken from the
        // questions.
        QTest::newRow("six right and six wrong") << F([](Record &r) {
            r.right = 6;
            r.wrong = 6;
        }) << QStringLiteral("в записи верных 6 и неверных 6, а по ответам — 5 и 1");
        QTest::newRow("a grade the answers do not give")
            << F([](Record &r) { r.grade = QStringLiteral("Отлично"); })
            << QStringLiteral("оценка «Отлично», а за 5 верных из 6 — «Хорошо»");
        QTest::newRow("a grade of its own words")
            << F([](Record &r) { r.grade = QStringLiteral("зачтено"); })
            << QStringLiteral("оценка «зачтено»");
        // The question dropped is the wrong one, so wrong falls to 0 and 5 + 0 matches the five
        // questions left. What remains at fault is a grade on a test that is one question short.
        QTest::newRow("graded after five questions") << F([](Record &r) {
            r.questions.removeLast();
            r.wrong -= 1;
        }) << QStringLiteral("вопросов в нем 5, не 6");
        // The grade stays from the finished test, and a test left through the exit must not carry
        // one.
        QTest::newRow("left half-way with a grade")
            << F([](Record &r) { r.endedBy = journal::Ending::Exit; })
            << QStringLiteral("не доведен до оценки, а в записи оценка «Хорошо»");
        // The fourth question becomes 9.2, which the second already was. It takes the right answer
        // of 9.2 (index 0), so its mark still agrees with the key and the repeat is the fault.
        QTest::newRow("a question asked twice") << F([](Record &r) {
            r.questions[3].number = 2;
            r.questions[3].answer = records::answerOf(9, 2, 0);
        }) << QStringLiteral("вопрос 4 (9.2) задан второй раз");
        // The answer is cleared because a question that ran out of time has none; the mark is left
        // at right, which contradicts the time-out.
        QTest::newRow("a time-out written right") << F([](Record &r) {
            r.questions[0].timedOut = true;
            r.questions[0].answer.clear();
        }) << QStringLiteral("время истекло, а ответ записан верным");
        // 60 seconds on one question is over the limit of 45, whatever the total comes to.
        QTest::newRow("a question over its time")
            << F([](Record &r) { r.questions[0].seconds = 60; })
            << QStringLiteral("вопрос 1 (9.1): 60 с, а на вопрос дается 45 с");
        QTest::newRow("an end before the start")
            << F([](Record &r) { r.ended = r.started.addSecs(-60); })
            << QStringLiteral("раньше начала");
        // The six questions as made take 60 seconds together, which cannot fit in a test that
        // lasted 30.
        QTest::newRow("questions longer than the test")
            << F([](Record &r) { r.ended = r.started.addSecs(30); })
            << QStringLiteral("на вопросы ушло 60 с, а весь тест длился 30 с");
        // The record is received a second after its end, so the times are in order and the two
        // account names are the only disagreement.
        QTest::newRow("handed in naming another account") << F([](Record &r) {
            r.receipt.accountClaimed = QStringLiteral("s1");
            r.account = QStringLiteral("s2");
            r.receipt.received = r.ended.addSecs(1);
        }) << QStringLiteral("называет учетную запись «s1», а сдана учетной записью «s2»");
        // This row and the next bracket the allowance for clocks that differ: a receipt 3600
        // seconds before the end is reported, one 120 seconds before it is accepted.
        QTest::newRow("ended an hour after it was received")
            << F([](Record &r) { r.receipt.received = r.ended.addSecs(-3600); })
            << QStringLiteral("позже, чем запись получена");
        QTest::newRow("a lab clock two minutes ahead of the service's")
            << F([](Record &r) { r.receipt.received = r.ended.addSecs(-120); }) << QString();
    }
    // The reasons are joined and searched for the expected piece, so a spoilt record may give
    // further reasons as well. A row without a reason is stricter: the list must be empty, which
    // catches a sound record being refused.
    void everyWayARecordFailsToAddUp()
    {
        QFETCH(Spoil, spoil);
        QFETCH(QString, reason);
        // Five right and one wrong, graded «Хорошо»: both counts are above zero, so a row can
        // shift either of them by one.
        Record r = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9, records::at(12, 15, 10),
                                 {1, 1, 1, 1, 1, 0});
        spoil(r);
        const QStringList reasons = journal::checkRecord(r);
        if (reason.isEmpty()) {
            QCOMPARE(reasons, QStringList());
            return;
        }
        QVERIFY2(reasons.join(u'\n').contains(reason), qPrintable(reasons.join(u'\n')));
    }

    // A bank file's records are checked against the file at the revision
    // each question was asked in; where this program cannot tell (an older
    // revision it does not keep, a bank it has not), the record does not add
    // up: its answers could say anything. The rest is still checked.
    void aBankFilesRecords_data()
    {
        QTest::addColumn<QString>("bankId");
        QTest::addColumn<int>("revision");
        QTest::addColumn<bool>("forgedCount");
        // 1 means the bank's key finds the answer right, -1 that no key can tell.
        QTest::addColumn<int>("keyMark"); // of the rewritten question
        QTest::addColumn<QString>("reason");
        const QString file = QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d");
        // The rewrite makes the third question's second revision the current one, so an answer
        // given at revision 2 can be checked.
        QTest::newRow("asked as the file has it") << file << 2 << false << 1 << QString();
        // The file is built without the earlier form and has its own id, so nothing holds the text
        // of revision 1 and the key mark is unknown, not wrong.
        QTest::newRow("asked before the question was rewritten, that form not kept")
            << file << 1 << false << -1
            << QStringLiteral("вопрос 3 (9.3): ред. 1 вопроса в банке не сохранилась");
        // Where the program has the department's file, another bank is
        // what a forged record would name: said, for a teacher to accept.
        QTest::newRow("a bank this program has not")
            << QStringLiteral("0e0e0e0e-0000-4000-8000-000000000000") << 2 << false << -1
            << QStringLiteral("записан по банку 0e0e0e0e-0000-4000-8000-000000000000, которого "
                              "у программы нет");
        // Revision 3 is past the file's latest, 2, and gets a reason different from that for an
        // old form that was not kept.
        QTest::newRow("a revision the file has not had yet")
            << file << 3 << false << -1 << QStringLiteral("ред. 3, а в банке последняя — ред. 2");
        // The third question is set to revision 2 while the expected text speaks of revision 1, so
        // the match comes from one of the other questions, which also carry a revision without a
        // bank.
        QTest::newRow("a revision and no bank named")
            << QString() << 2 << false << -1
            << QStringLiteral("у вопроса редакция 1, а банк в записи не назван");
        // The counts are compared with the marks written in the record, which needs no key, so a
        // forged 6 is still found when the bank is unknown.
        QTest::newRow("a bank it has not, counts that do not add up")
            << QStringLiteral("0e0e0e0e-0000-4000-8000-000000000000") << 2 << true << -1
            << QStringLiteral("в записи верных 6");
        // The same forged count where the bank is known: the question itself still gets key mark
        // 1, as a false total does not spoil the grading of single answers.
        QTest::newRow("the file's revision, counts that do not add up")
            << file << 2 << true << 1 << QStringLiteral("в записи верных 6");
    }
    // The file is put in use before the record is checked, since checkRecord and gradeRecord take
    // no bank and work from the one in use. The record is then made to name bankId, with the third
    // question set apart from the rest.
    void aBankFilesRecords()
    {
        QFETCH(QString, bankId);
        QFETCH(int, revision);
        QFETCH(bool, forgedCount);
        QFETCH(int, keyMark);
        QFETCH(QString, reason);
        // Work 9's third question rewritten in the department's file.
        bank::setInUse(bank::Bank::make(
            QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d"),
            records::rewritten(
                9, 3, "Переписанный кафедрой вопрос о пыли в воздухе рабочей зоны?",
                {{"новый верный ответ", "первый неверный", "второй неверный", "третий неверный"}},
                false)));
        // The bank in use is shared by the whole program. A failed QCOMPARE returns from the
        // function at once, so the guard is what takes the file out again; left in, it would
        // change how later tests are graded.
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        Record r = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9, records::at(12, 15, 10),
                                 {1, 1, 1, 1, 1, 0});
        // This comes before the third question's revision is set, so that the row's value is the
        // one that stands.
        records::askedFrom(r, bankId);
        r.questions[2].revision = revision;
        // The new right answer is given in each row, even at revision 1, where without the kept
        // form it can be neither confirmed nor refuted.
        r.questions[2].answer = QStringLiteral("новый верный ответ");
        if (forgedCount) {
            r.right = 6;
            r.wrong = 0;
        }
        const QStringList reasons = journal::checkRecord(r);
        if (reason.isEmpty()) {
            QCOMPARE(reasons, QStringList());
        } else {
            QVERIFY2(reasons.join(u'\n').contains(reason), qPrintable(reasons.join(u'\n')));
        }
        // Index 2 is the rewritten question. The grading is checked apart from the reasons,
        // because a record can be refused for its counts and still have a known key mark here.
        QCOMPARE(int(journal::gradeRecord(r).keyMarks[2]), keyMark);
    }

    // Without the bank a record names, nothing speaks against its answers:
    // a made-up bank or revision, or a time-out marked right, is said
    // whatever bank file the program has or lacks.
    void whatNoBankCanCheck_data()
    {
        QTest::addColumn<bool>("bankFile"); // the department's file of its own id in use
        QTest::addColumn<QString>("bankId");
        QTest::addColumn<int>("revision");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("reason");
        const QString madeUp = QStringLiteral("0e0e0e0e-0000-4000-8000-000000000000");
        const QString compiled = bank::compiled().id();
        QTest::newRow("a made-up bank, no bank file")
            << false << madeUp << 1 << false
            << QStringLiteral("записан по банку %1, которого у программы нет: ответы не "
                              "проверить; назовите его файл")
                   .arg(madeUp);
        QTest::newRow("a made-up bank, a bank file")
            << true << madeUp << 1 << false << QStringLiteral("которого у программы нет (у нее");
        // The id is taken exactly as written: a trailing blank is reported as a badly named bank
        // and is not trimmed off.
        QTest::newRow("a bank's id with a blank after it")
            << true << madeUp + u' ' << 1 << false << QStringLiteral("банк в записи назван не так");
        // The compiled bank stands at revision 1, so revision 2 under its id can only come from a
        // file made from it. This row and the next expect the same reason with and without an
        // unrelated file in use.
        QTest::newRow("the compiled bank's id and a revision it never had, no bank file")
            << false << compiled << 2 << false
            << QStringLiteral("вопрос 1 (9.1): ред. 2 — из файла банка, которого у программы нет");
        QTest::newRow("the compiled bank's id and a revision it never had, a bank file")
            << true << compiled << 2 << false
            << QStringLiteral("вопрос 1 (9.1): ред. 2 — из файла банка, которого у программы нет");
        // A time-out needs no key to be judged, so the contradiction is reported although the bank
        // is unknown.
        QTest::newRow("a time-out marked right, a made-up bank")
            << false << madeUp << 1 << true
            << QStringLiteral("вопрос 1 (9.1): время истекло, а ответ записан верным");
    }
    void whatNoBankCanCheck()
    {
        QFETCH(bool, bankFile);
        QFETCH(QString, bankId);
        QFETCH(int, revision);
        QFETCH(bool, timedOut);
        QFETCH(QString, reason);
        if (bankFile) {
            // The file has the compiled works under another id, so it is the id that keeps it from
            // standing in for the bank the record names, not a difference in content.
            bank::setInUse(bank::Bank::make(QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d"),
                                            bank::compiled().works()));
        }
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        // Six right answers made up.
        Record r = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9, records::at(12, 15, 10),
                                 {1, 1, 1, 1, 1, 1});
        r.bankId = bankId;
        for (journal::Question &q : r.questions) {
            q.revision = revision;
            // No bank in the test has this answer, yet the reasons expected are about the bank,
            // the revision or the time-out: without the right bank there is no list of answers to
            // hold it against.
            q.answer = QStringLiteral("ответ, которого нет ни в одном банке");
        }
        r.questions[0].timedOut = timedOut;
        const QStringList reasons = journal::checkRecord(r);
        QVERIFY2(reasons.join(u'\n').contains(reason), qPrintable(reasons.join(u'\n')));
        // A timed-out question is wrong under any key, so its mark is 0. The others get -1, not 0,
        // as nothing shows them to be wrong.
        QCOMPARE(int(journal::gradeRecord(r).keyMarks[0]), timedOut ? 0 : -1);
    }

    // Each question graded by the form it was asked in: a department's file
    // made from the compiled bank keeps its id, so its revision 1 is the
    // compiled text; an earlier form the file keeps grades its records too.
    void gradedByTheFormAsked_data()
    {
        QTest::addColumn<bool>("compiledId");
        QTest::addColumn<bool>("keepEarlier");
        QTest::addColumn<int>("revision");
        QTest::addColumn<bool>("newAnswer");
        QTest::addColumn<int>("keyMark");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file of its own id, asked as rewritten")
            << false << false << 2 << true << 1 << QString();
        QTest::newRow("the compiled bank's id, asked as rewritten")
            << true << false << 2 << true << 1 << QString();
        // Revision 1 is gradable although the file does not keep it: the id is the compiled
        // bank's, so the compiled question serves as the earlier form.
        QTest::newRow("the compiled bank's id, asked before the rewrite")
            << true << false << 1 << false << 1 << QString();
        QTest::newRow("the earlier form kept, asked in it")
            << false << true << 1 << false << 1 << QString();
        // The new right answer is looked up among the answers of revision 1, where it does not
        // occur. It gets -1 and a reason; matching it against the current form would wrongly give
        // 1.
        QTest::newRow("the earlier form kept, an answer it did not have")
            << false << true << 1 << true << -1 << QStringLiteral("нет среди ответов");
        // The same revision and answer as in the compiled-id row, but under the file's own id:
        // nothing links it to the compiled text, so the old right answer cannot be confirmed.
        QTest::newRow("no earlier form kept")
            << false << false << 1 << false << -1
            << QStringLiteral("ред. 1 вопроса в банке не сохранилась");
    }
    void gradedByTheFormAsked()
    {
        QFETCH(bool, compiledId);
        QFETCH(bool, keepEarlier);
        QFETCH(int, revision);
        QFETCH(bool, newAnswer);
        QFETCH(int, keyMark);
        QFETCH(QString, reason);
        // Index 2 is question 3, and field 0 holds its right answer. It is read from the compiled
        // bank, so the old answer stays at hand whatever file is put in use next.
        const std::string oldRight(bank::compiled().find(9)->questions[2].answers.field[0]);
        const QString id = compiledId ? bank::compiled().id()
                                      : QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d");
        bank::setInUse(bank::Bank::make(
            id,
            records::rewritten(
                9, 3, "Переписанный кафедрой вопрос о пыли в воздухе рабочей зоны?",
                {{"новый верный ответ", "первый неверный", "второй неверный", "третий неверный"}},
                keepEarlier)));
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        Record r = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9, records::at(12, 15, 10),
                                 {1, 1, 1, 1, 1, 0});
        records::askedFrom(r, id);
        r.questions[2].revision = revision;
        r.questions[2].answer
            = newAnswer ? QStringLiteral("новый верный ответ") : QString::fromStdString(oldRight);
        const QStringList reasons = journal::checkRecord(r);
        if (reason.isEmpty()) {
            QCOMPARE(reasons, QStringList());
        } else {
            QVERIFY2(reasons.join(u'\n').contains(reason), qPrintable(reasons.join(u'\n')));
        }
        QCOMPARE(int(journal::gradeRecord(r).keyMarks[2]), keyMark);
        // The teacher's window shows the text it was asked with.
        const bank::BankQuestion *shown = journalview::findQuestion(r, r.questions[2]);
        // Of the six rows only the last finds no text: its own id, no form kept, revision 1. A
        // missing form must give null and not the current text, which the student did not see.
        QCOMPARE(shown != nullptr, compiledId || keepEarlier || revision == 2);
        if (shown) {
            QCOMPARE(bank::toQString(shown->text).startsWith(u"Переписанный"), revision == 2);
        }
    }

    // A rewritten question's figures apart from its first form's, each
    // with the text it was asked in.
    void aRewrittenQuestionsFiguresApart()
    {
        // Four tests ask question 9.3: the first two name no bank and count under the first form,
        // the last two name the file and revision 2. The figures must come out as two items of two
        // tests each, not one of four.
        const QString id = QStringLiteral("6f1c2b0e-9a7d-4c3b-8e21-5d4f3a2b1c0d");
        // No new answers are given, only a new text, so the two forms are told apart by their
        // wording and revision.
        bank::setInUse(bank::Bank::make(
            id,
            records::rewritten(9, 3, "Переписанный кафедрой вопрос о пыли в воздухе рабочей зоны?",
                               std::nullopt, false)));
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        std::vector<Record> all;
        for (int i = 0; i < 4; ++i) {
            Record r = records::make(QStringLiteral("Студент %1, ИБ-21").arg(i), 9,
                                     records::at(12, 15, 10 + i), {1, 1, 1, 1, 1, 0});
            if (i >= 2) {
                records::askedFrom(r, id);
                r.questions[2].revision = 2;
            }
            all.push_back(r);
        }
        const journal::Results results(records::entries(all));
        std::vector<int> rows(all.size());
        std::iota(rows.begin(), rows.end(), 0);
        int seen = 0;
        for (const journalview::Item &item : journalview::items(results, rows)) {
            // The other questions were not rewritten, so they stay at revision 1 even in the tests
            // taken from the file.
            if (item.figures.work != 9 || item.figures.number != 3) {
                QCOMPARE(item.figures.revision, 1);
                continue;
            }
            ++seen;
            QCOMPARE(item.figures.asked, 2);
            QVERIFY(item.question);
            QCOMPARE(bank::toQString(item.question->text).startsWith(u"Переписанный"),
                     item.figures.revision == 2);
            // The revision is added to the label only for the rewritten form; the first one keeps
            // the plain number.
            QCOMPARE(journalview::questionLabel(item.figures),
                     item.figures.revision == 2 ? QStringLiteral("9.3, ред. 2")
                                                : QStringLiteral("9.3"));
        }
        // Without this the loop would also pass if the question were missing or its two forms were
        // merged.
        QCOMPARE(seen, 2);
    }

    // A forged «Отлично»: every mark and count says six, the answers say two.
    void aForgedGradeIsSeenThrough()
    {
        // Two answers are right by the key. The marks, the counts and the grade are then all
        // raised to agree with one another, so only the key can give the forgery away.
        Record r = records::make(QStringLiteral("Петров"), 12, records::at(12, 15, 10),
                                 {1, 1, 0, 0, 0, 0});
        for (journal::Question &q : r.questions) {
            q.right = true;
        }
        r.right = 6;
        r.wrong = 0;
        r.grade = QStringLiteral("Отлично");
        const QStringList reasons = journal::checkRecord(r);
        // Four answers are wrong by the key but marked right, which makes four reasons; the totals
        // 6 and 0 and the grade fit the forged marks and add none.
        QCOMPARE(reasons.size(), 4);
        const journal::Results results(records::entries({r}));
        QVERIFY(!results.counts(0));
        // The grading goes by the key even for a record that does not count: 2 of 6 is rank 3, the
        // lowest, where 0 is «Отлично».
        QCOMPARE(results.grading(0).right, 2);
        QCOMPARE(results.grading(0).grade, 3);
        const journal::Totals totals = journal::totalsOf(results, {0});
        QCOMPARE(totals.notCounted, 1);
        QCOMPARE(totals.grades[0], 0);
        QVERIFY(journal::itemStatistics(results, {0}).empty());

        // Accepted, it counts by what it answered.
        journal::Context context;
        // Acceptance is kept by record id, outside the record, and takes effect in a new Results
        // built with this context.
        context.decisions.accepted.insert(r.id, {});
        const journal::Results accepted(records::entries({r}), context);
        QVERIFY(accepted.counts(0));
        // Accepting does not bring the forged grade back: the record counts as regraded, under
        // rank 3 in the totals, and its first question counts as answered right once.
        QVERIFY(accepted.isRegraded(0));
        QCOMPARE(journal::totalsOf(accepted, {0}).grades[3], 1);
        QCOMPARE(journal::itemStatistics(accepted, {0}).front().right, 1);
    }

    // Ranks run from 0, the best, to 3. The limits are shares of the questions counted: five
    // sixths for rank 1 and four sixths for rank 2, so leaving a question out can move a grade
    // either way.
    void gradesOfFewerQuestions_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("rank");
        QTest::newRow("6 of 6") << 6 << 6 << 0;
        QTest::newRow("5 of 6") << 5 << 6 << 1;
        QTest::newRow("4 of 6") << 4 << 6 << 2;
        QTest::newRow("3 of 6") << 3 << 6 << 3;
        QTest::newRow("0 of 6") << 0 << 6 << 3;
        QTest::newRow("5 of 5") << 5 << 5 << 0;
        // 4 of 5 is 0.8, below five sixths (0.833) but above four sixths (0.667), hence rank 2.
        QTest::newRow("4 of 5: under five sixths") << 4 << 5 << 2;
        // 3 of 5 is 0.6, below four sixths, so it falls to rank 3 although 4 of 6 would have
        // passed.
        QTest::newRow("3 of 5: under four sixths") << 3 << 5 << 3;
        // With nothing counted there is no share to take, and -1 stands for no grade.
        QTest::newRow("none counted") << 0 << 0 << -1;
    }
    void gradesOfFewerQuestions()
    {
        QFETCH(int, right);
        QFETCH(int, counted);
        QFETCH(int, rank);
        QCOMPARE(journal::gradeRankOf(right, counted), rank);
    }

    // Five right of six (1.1, 1.3 … 1.7, the last wrong), questions cancelled in turn.
    void aCancelledQuestion_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<journal::Cancel>("how");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("counted");
        QTest::addColumn<QString>("grade");
        // Place 0 is this table's sign for no cancellation; the runner then leaves the decisions
        // empty.
        QTest::newRow("none") << 0 << journal::Cancel::Right << 5 << 6 << QStringLiteral("Хорошо");
        // Counted right, 1.7 lifts 5 of 6 to 6 of 6.
        QTest::newRow("the wrong one counted right")
            << journal::placeOf(1, 7) << journal::Cancel::Right << 6 << 6
            << QStringLiteral("Отлично");
        // Left out, 1.7 leaves both sums without it: 5 of 5, the same grade by another way.
        QTest::newRow("the wrong one left out") << journal::placeOf(1, 7) << journal::Cancel::Omit
                                                << 5 << 5 << QStringLiteral("Отлично");
        QTest::newRow("a right one counted right")
            << journal::placeOf(1, 1) << journal::Cancel::Right << 5 << 6
            << QStringLiteral("Хорошо");
        // Leaving out a question the student had right lowers the grade: 4 of 5 is under five
        // sixths.
        QTest::newRow("a right one left out") << journal::placeOf(1, 1) << journal::Cancel::Omit
                                              << 4 << 5 << QStringLiteral("Удовлетворительно");
        QTest::newRow("one it did not ask") << journal::placeOf(1, 2) << journal::Cancel::Omit << 5
                                            << 6 << QStringLiteral("Хорошо");
    }
    void aCancelledQuestion()
    {
        QFETCH(int, place);
        QFETCH(journal::Cancel, how);
        QFETCH(int, right);
        QFETCH(int, counted);
        QFETCH(QString, grade);
        // The last list gives the numbers asked, in step with the marks: 1.2 is skipped, and 1.7
        // is the one answered wrong.
        const Record r = records::make(QStringLiteral("Иванов"), 1, records::at(12, 15, 10),
                                       {1, 1, 1, 1, 1, 0}, {1, 3, 4, 5, 6, 7});
        journal::Context context;
        if (place != 0) {
            context.decisions.cancelled.insert(place, {how, {}});
        }
        const journal::Results results(records::entries({r}), context);
        QCOMPARE(results.grading(0).right, right);
        QCOMPARE(results.grading(0).counted, counted);
        QCOMPARE(journal::gradeWord(results.grading(0).grade), grade);
        // The record still adds up: the cancellation is the teacher's, not its fault.
        QVERIFY(results.counts(0));
        // True in three of the six rows: 1.7 cancelled either way, and 1.1 left out. Counting an
        // already right answer as right changes nothing, so it must not show as a regrade.
        QCOMPARE(results.isRegraded(0), grade != QStringLiteral("Хорошо") || right != 5);
    }

    // The dry run lists exactly the grades a cancellation would change.
    void aDryRunBeforeCancelling()
    {
        using records::at;
        using records::make;
        // Question 1.7 is wrong in a and e, right in b, c and f, and not asked in d. Test e stops
        // after two questions and has no grade that could change.
        const std::vector<Record> all {
            make(QStringLiteral("a"), 1, at(12, 1, 9), {1, 1, 1, 1, 1, 0}, {1, 2, 3, 4, 5, 7}),
            make(QStringLiteral("b"), 1, at(12, 1, 10), {1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 7}),
            make(QStringLiteral("c"), 1, at(12, 1, 11), {1, 1, 1, 0, 0, 0}, {7, 2, 3, 4, 5, 6}),
            make(QStringLiteral("d"), 1, at(12, 1, 12), {1, 1, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6}),
            make(QStringLiteral("e"), 1, at(12, 1, 13), {0, 0}, {7, 2}),
            make(QStringLiteral("f"), 1, at(12, 1, 14), {1, 1, 1, 1, 0, 0}, {7, 2, 3, 4, 5, 6}),
        };
        const journal::Results results(records::entries(all));
        const auto text = [&](const std::vector<journal::GradeChange> &changes) {
            QStringList lines;
            for (const journal::GradeChange &c : changes) {
                lines << QStringLiteral("%1 %2→%3")
                             .arg(results.record(c.row).student)
                             .arg(journal::gradeWord(c.before), journal::gradeWord(c.after));
            }
            return lines.join(QStringLiteral(", "));
        };
        const int place = journal::placeOf(1, 7);
        // Only a gains, from 5 of 6 to 6 of 6; in b, c and f the question was right already.
        QCOMPARE(text(journal::cancellationChanges(results, place, journal::Cancel::Right)),
                 QStringLiteral("a Хорошо→Отлично"));
        // Left out, a becomes 5 of 5 and f drops from 4 of 6 to 3 of 5. In b, 5 of 5 is still the
        // best grade, and in c, 2 of 5 is still the lowest, so neither is listed.
        QCOMPARE(text(journal::cancellationChanges(results, place, journal::Cancel::Omit)),
                 QStringLiteral("a Хорошо→Отлично, f Удовлетворительно→Неудовлетворительно"));

        journal::Context context;
        context.decisions.cancelled.insert(place, {journal::Cancel::Right, {}});
        const journal::Results cancelled(records::entries(all), context);
        // With nullopt the dry run goes the other way and shows what withdrawing the cancellation
        // would do: a falls back from 6 of 6 to 5 of 6.
        QCOMPARE(text(journal::cancellationChanges(cancelled, place, std::nullopt)),
                 QStringLiteral("a Отлично→Хорошо"));
    }

    // A question rewritten because it was wrong: its first form cancelled in
    // the tests that asked it so, not in those that asked the new one.
    void aFormCancelledApart()
    {
        bank::setInUse(bank::Bank::make(
            bank::compiled().id(),
            records::rewritten(9, 3, "Переписанный кафедрой вопрос о пыли в воздухе рабочей зоны?",
                               {{"новый верный", "неверный 1", "неверный 2", "неверный 3"}},
                               true)));
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        std::vector<Record> all;
        for (int revision = 1; revision <= 2; ++revision) {
            // Question 3 answered wrong, the others right: «Хорошо».
            Record r = records::make(QStringLiteral("ред. %1").arg(revision), 9,
                                     records::at(12, 1, 9 + revision), {1, 1, 0, 1, 1, 1});
            records::askedFrom(r, bank::compiled().id());
            r.questions[2].revision = revision;
            if (revision == 2) {
                // The wrong answer has to be one of the new form's; an answer from the old form
                // would be reported as not among the answers, and the record would not count.
                r.questions[2].answer = QStringLiteral("неверный 2");
            }
            all.push_back(r);
        }
        journal::Context context;
        // The key includes the revision, so the decision applies to the first form of 9.3 and
        // leaves the second alone.
        context.decisions.cancelled.insert(journal::formOf(9, 3, 1), {journal::Cancel::Right, {}});
        const journal::Results results(records::entries(all), context);
        QCOMPARE(results.problemsOf(0), QStringList());
        QCOMPARE(results.problemsOf(1), QStringList());
        // Both tests had 5 of 6. The first, which asked the cancelled form, rises to 6 of 6; the
        // second keeps its grade.
        QCOMPARE(journal::gradeWord(results.gradeOf(0)), QStringLiteral("Отлично"));
        QCOMPARE(journal::gradeWord(results.gradeOf(1)), QStringLiteral("Хорошо"));
        // What a dry run of cancelling the new form would change.
        const std::vector<journal::GradeChange> changes = journal::cancellationChanges(
            results, journal::formOf(9, 3, 2), journal::Cancel::Right);
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(changes[0].row, 1);
    }

    // A key the program had wrong: the records were scored by it, and the
    // bank's key now says otherwise; the figures count the choices by the
    // bank's key once the records are accepted.
    void recordsScoredByAnotherKey()
    {
        std::vector<Record> all;
        // Ten tests start ten minutes apart. In each, the answer to question 3 is right by the
        // bank but marked wrong, and the counts and the grade follow that mark, so the key is the
        // only thing they disagree with.
        for (int t = 0; t < 10; ++t) {
            Record r = records::make(QStringLiteral("Студент %1").arg(t), 9,
                                     records::at(12, 1, 9).addSecs(t * 600), {1, 1, 1, 1, 1, 1});
            // Question 3 answered with the bank's right answer, scored wrong.
            r.questions[2].right = false;
            r.right = 5;
            r.wrong = 1;
            r.grade = commandline::gradeFor(5);
            all.push_back(r);
        }
        const journal::Results refused(records::entries(all));
        std::vector<int> rows(all.size());
        std::iota(rows.begin(), rows.end(), 0);
        // A mark that is too low is refused just as one that is too high, so none of the ten
        // counts until accepted.
        QCOMPARE(journal::totalsOf(refused, rows).notCounted, 10);
        journal::Context context;
        for (const Record &r : all) {
            context.decisions.accepted.insert(r.id, {});
        }
        const journal::Results accepted(records::entries(all), context);
        const auto figures = journal::itemStatistics(accepted, rows);
        // The number alone is enough to find the item, as the tests are all of work 9 and ask one
        // form of the question.
        const auto third = std::find_if(figures.begin(), figures.end(),
                                        [](const auto &f) { return f.number == 3; });
        QVERIFY(third != figures.end());
        // The figures go by the bank's key and not by the mark in the record: ten right, where the
        // records themselves say ten wrong.
        QCOMPARE(third->right, 10);
        QCOMPARE(third->chosen.value(records::answerOf(9, 3, 0)), 10);
        // With question 3 right, each test has 6 of 6, so the ten move from the grade for 5 to
        // rank 0.
        QCOMPARE(journal::totalsOf(accepted, rows).grades[0], 10);
    }
};

// The tests make no windows: what they use of journalview gives back items, labels and questions,
// so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestRegrade)
#include "tst_regrade.moc"
