/*
 * Checks test records against the question bank and works out their grades. checkRecord gathers a
 * sentence for each thing that does not add up, while gradeRecord reduces the questions to marks
 * and gives them to gradeMarks, which applies cancellations and ranks the result with gradeRankOf.
 * Both paths look a question up through questionAt and compare answers with the same helpers, so
 * they agree on what the key says. useBankFile replaces the bank in use, so call it before
 * checking or grading: results obtained earlier may not match later ones.
 */
#include "regrade.h"

#include "results.h"

#include "bank/bank.h"
#include "bank/bankfile.h"
#include "bank/current.h"
#include "bank/grades.h"
#include "bank/records.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace journal {

namespace {

// The bank a record was asked from, where this program has it: the bank
// file in use of that id, else the compiled bank of that id.
const bank::Bank *bankOf(const Record &record)
{
    // Two candidates in order of preference; when both are null so is the result, and checkRecord
    // then reports the bank as unknown.
    const auto banks = bank::banksOf(record.bankId);
    return banks[0] ? banks[0] : banks[1];
}

// The question as it was asked, or null when this program cannot tell: a
// bank it does not have, or a revision it does not keep. Where the bank is
// known and lacks the question, *missing says so.
const bank::BankQuestion *questionAt(const Record &record, const Question &q,
                                     bool *missing = nullptr)
{
    return bank::askedQuestion(record.bankId, q.work, q.number, q.revision, missing);
}

// Compares UTF-8 bytes exactly: a difference in case or spacing makes it another answer.
bool isAnswerOf(const bank::BankQuestion &question, const QString &answer)
{
    const QByteArray utf8 = answer.toUtf8();
    // The view only points into utf8, so the byte array must stay a named local for as long as the
    // view is used.
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return std::find(question.answers.field.begin(), question.answers.field.end(), text)
        != question.answers.field.end();
}

// The right answer is the first in the question's list, so the order of the answers is the key
// itself. The question must have at least one.
bool isRightAnswer(const bank::BankQuestion &question, const QString &answer)
{
    const QByteArray utf8 = answer.toUtf8();
    return std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))
        == question.answers.field[0];
}

// The mark the bank's key gives, or -1 when it cannot tell.
signed char keyMark(const Record &record, const Question &q)
{
    // Tested before the time-out, so a question from another work gives -1 even when time ran out,
    // and gradeMarks then falls back on the record's own mark.
    if (q.work != record.work) {
        return -1;
    }
    // Wrong in every bank.
    if (q.timedOut) {
        return 0;
    }
    const bank::BankQuestion *question = questionAt(record, q);
    if (!question) {
        return -1;
    }
    // An answer the question does not list is undecided, not wrong; isRightAnswer alone would have
    // made it 0.
    if (!isAnswerOf(*question, q.answer)) {
        return -1;
    }
    return isRightAnswer(*question, q.answer) ? 1 : 0;
}

QString quoted(const QString &text)
{
    // Long answers shortened: the reason is a line in a table.
    constexpr int Longest = 60;
    // The ellipsis counts in the limit: 60 characters stay whole, 61 become 59 and the ellipsis.
    return QStringLiteral("«%1»").arg(text.size() > Longest ? text.left(Longest - 1) + QChar(u'…')
                                                            : text);
}

// A bank this program does not have: named where it is a bank's id at all.
QString unknownBank(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    // fromString also reads other spellings, such as braces or capitals, so the id must come back
    // unchanged from toString to count as a bank's name.
    if (uuid.isNull() || uuid.toString(QUuid::WithoutBraces) != id) {
        return QStringLiteral("банк в записи назван не так, как программа называет банки: ответы "
                              "не проверить");
    }
    const bank::Bank &used = bank::inUse();
    return used.isCompiled()
        ? QStringLiteral("записан по банку %1, которого у программы нет: ответы не проверить; "
                         "назовите его файл в настройке ([bank] file=)")
              .arg(id)
        : QStringLiteral("записан по банку %1, которого у программы нет (у нее банк %2): ответы "
                         "не проверить")
              .arg(id, used.id());
}

// Whole seconds have no decimals, others one after a comma: 45 gives "45", 12.3 gives "12,3".
QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', seconds == std::floor(seconds) ? 0 : 1)
        .replace(u'.', u',');
}

} // namespace

// Ranks run from 0, the best, and the first threshold reached wins. Multiplying both sides avoids
// fractions: 4 of 5 gives 24, below 6 * 5 = 30 and 5 * 5 = 25 but above 4 * 5 = 20, so rank 2.
// Counts that cannot be, or no counted questions at all, give -1.
int gradeRankOf(int right, int counted)
{
    if (counted <= 0 || right < 0 || right > counted) {
        return -1;
    }
    // In sixths, as the six-question scale has them: 6, 5 and 4 of 6.
    for (int rank = 0; rank < bank::GradeCount - 1; ++rank) {
        if (right * 6 >= bank::GradeFrom[static_cast<std::size_t>(rank)] * counted) {
            return rank;
        }
    }
    return bank::GradeCount - 1;
}

BankFileUse useBankFile(const QString &path)
{
    BankFileUse use;
    use.path = path;
    // No file named: returns at once and leaves the bank in use as it was.
    if (path.isEmpty()) {
        return use;
    }
    bank::BankReading reading = bank::readBankFile(path);
    if (!reading.bank) {
        // Read again and found wanting: the compiled bank, as the window says.
        bank::setInUse(nullptr);
        use.problem = reading.problem;
        return use;
    }
    // The count is read before the move, which hands the bank over and leaves reading.bank empty.
    use.questions = reading.bank->questionCount();
    bank::setInUse(std::move(reading.bank));
    return use;
}

// Collects every reason instead of stopping at the first: the bank and work, each question, the
// totals, the grade, the account and the times. An empty list means that the record adds up.
QStringList checkRecord(const Record &r)
{
    QStringList reasons;
    // Answers are never taken as written: a record naming a bank, or a form
    // of a question, that this program does not have could say anything, so
    // it is said, and a teacher accepts the real ones. The rest is checked
    // all the same.
    const bank::Bank *from = bankOf(r);
    // Stays null when the bank is unknown as well as when it lacks the work. The question loop
    // relies on this: past its test of block, from cannot be null.
    const bank::LabBlock *block = from ? from->find(r.work) : nullptr;
    if (from && !block) {
        reasons << QStringLiteral("работы %1 нет в банке программы").arg(r.work);
    }
    if (!from) {
        reasons << unknownBank(r.bankId);
    }
    const int asked = static_cast<int>(r.questions.size());
    int right = 0;
    double seconds = 0;
    QSet<int> places;
    for (int i = 0; i < asked; ++i) {
        const Question &q = r.questions[i];
        const QString where
            = QStringLiteral("вопрос %1 (%2.%3)").arg(i + 1).arg(q.work).arg(q.number);
        // Both sums come before any continue, so the totals checked after the loop cover even the
        // questions whose answers cannot be verified.
        right += q.right ? 1 : 0;
        seconds += q.seconds;
        // Compared by place without the revision, so one question asked in two forms still counts
        // as asked twice.
        if (places.contains(placeOf(q.work, q.number))) {
            reasons << QStringLiteral("%1 задан второй раз").arg(where);
        }
        places.insert(placeOf(q.work, q.number));
        if (q.seconds > QuestionSecondsMax) {
            reasons << QStringLiteral("%1: %2 с, а на вопрос дается 45 с")
                           .arg(where, secondsText(q.seconds));
        }
        if (q.work != r.work) {
            reasons << QStringLiteral("%1 не из работы %2").arg(where).arg(r.work);
            continue;
        }
        if (q.timedOut && q.right) {
            reasons << QStringLiteral("%1: время истекло, а ответ записан верным").arg(where);
        }
        // Only a bank file's questions have revisions.
        if (r.bankId.isEmpty() && q.revision > 0) {
            reasons << QStringLiteral("%1: у вопроса редакция %2, а банк в записи не назван")
                           .arg(where)
                           .arg(q.revision);
            continue;
        }
        // The reason was given once above, so it is not repeated for each question.
        if (!block) {
            continue;
        }
        bool missing = false;
        const bank::BankQuestion *question = questionAt(r, q, &missing);
        // The order of the cases matters. The compiled bank knowing the question but not this
        // revision points to a bank file; a question absent from the work comes next; only then
        // does comparing revisions tell one newer than the bank's last from one no longer kept.
        if (!question) {
            const int latest = from->revision(q.work, q.number);
            if (!missing && from->isCompiled()) {
                // A file made from the compiled bank keeps its id.
                reasons << QStringLiteral("%1: ред. %2 — из файла банка, которого у программы "
                                          "нет: ответ не проверить; назовите его файл в настройке "
                                          "([bank] file=)")
                               .arg(where)
                               .arg(q.revision);
            } else if (missing) {
                reasons << QStringLiteral("%1: в работе %2 нет вопроса %3")
                               .arg(where)
                               .arg(q.work)
                               .arg(q.number);
            } else if (q.revision > latest) {
                reasons << QStringLiteral("%1: ред. %2, а в банке последняя — ред. %3")
                               .arg(where)
                               .arg(q.revision)
                               .arg(latest);
            } else {
                // A record's revision 0 is shown as 1, the same equality that formOf applies.
                reasons << QStringLiteral("%1: ред. %2 вопроса в банке не сохранилась, ответ не "
                                          "проверить")
                               .arg(where)
                               .arg(std::max(q.revision, 1));
            }
            continue;
        }
        // Left until the question has been found, so a timed-out question must still exist in the
        // bank; it just has no answer to compare.
        if (q.timedOut) {
            continue;
        }
        if (!isAnswerOf(*question, q.answer)) {
            reasons << QStringLiteral("%1: ответа %2 нет среди ответов вопроса")
                           .arg(where, quoted(q.answer));
            continue;
        }
        const bool keyed = isRightAnswer(*question, q.answer);
        // Reported in both directions: a right answer recorded as wrong is as much a mismatch as
        // the reverse.
        if (keyed != q.right) {
            reasons << (keyed ? QStringLiteral("%1: ответ %2 верен по ключу банка, а записан "
                                               "неверным")
                              : QStringLiteral("%1: ответ %2 неверен по ключу банка, а записан "
                                               "верным"))
                           .arg(where, quoted(q.answer));
        }
    }

    // Counted from the record's own marks, not the key's: six questions with four marked right
    // require 4 and 2. A mark that disagrees with the key has its own reason above.
    if (r.right != right || r.wrong != asked - right) {
        reasons << QStringLiteral("в записи верных %1 и неверных %2, а по ответам — %3 и %4 "
                                  "(вопросов: %5)")
                       .arg(r.right)
                       .arg(r.wrong)
                       .arg(right)
                       .arg(asked - right)
                       .arg(asked);
    }
    if (r.endedBy == Ending::Grade) {
        if (asked != 6) {
            reasons
                << QStringLiteral("тест доведен до оценки, а вопросов в нем %1, не 6").arg(asked);
        } else {
            // The grade due also follows the record's own marks and knows nothing of
            // cancellations, which belong to gradeMarks.
            const QString due = gradeWord(gradeRankOf(right, asked));
            if (r.grade != due) {
                reasons << QStringLiteral("оценка %1, а за %2 верных из 6 — %3")
                               .arg(quoted(r.grade))
                               .arg(right)
                               .arg(quoted(due));
            }
        }
    } else {
        if (!r.grade.isEmpty()) {
            reasons << QStringLiteral("тест не доведен до оценки, а в записи оценка %1")
                           .arg(quoted(r.grade));
        }
        if (asked > 6) {
            reasons << QStringLiteral("вопросов больше шести");
        }
    }

    // Handed in under one account while naming another: a student's
    // record for someone else.
    if (!r.receipt.accountClaimed.isEmpty() && r.receipt.accountClaimed != r.account) {
        reasons << QStringLiteral(
                       "запись называет учетную запись «%1», а сдана учетной записью «%2»")
                       .arg(r.receipt.accountClaimed, r.account);
    }
    const auto when
        = [](const QDateTime &t) { return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); };
    // Without two valid times the differences below would mean nothing.
    if (!r.started.isValid() || !r.ended.isValid()) {
        reasons << QStringLiteral("нет времени начала или окончания");
    } else {
        // Allows for clocks that disagree: with receipt at 10:00:00, an end at 10:05:00 passes and
        // 10:05:01 does not.
        if (r.receipt.isSet() && r.ended > r.receipt.received.addSecs(EndedAheadSeconds)) {
            reasons << QStringLiteral("тест окончен (%1) позже, чем запись получена (%2)")
                           .arg(when(r.ended), when(r.receipt.received));
        }
        const double length = static_cast<double>(r.started.msecsTo(r.ended)) / 1000.0;
        if (length < 0) {
            // Tested first, so a test with its times reversed gets this reason and not a second
            // one about its questions' seconds.
            reasons << QStringLiteral("окончание (%1) раньше начала (%2)")
                           .arg(when(r.ended), when(r.started));
        } else if (seconds > length + TestSecondsMargin) {
            // Sums of tenths are not exact in binary; rounding lets secondsText print "64" where a
            // tiny remainder would make it "64,0".
            reasons << QStringLiteral("на вопросы ушло %1 с, а весь тест длился %2 с")
                           .arg(secondsText(std::round(seconds * 10) / 10), secondsText(length));
        }
    }
    return reasons;
}

// For each question a cancellation outranks the key's mark, and the key outranks the record's.
// With six questions, four right by the key, omitting a wrong one leaves 4 of 5, rank 2;
// cancelling it as Right gives 5 of 6, rank 1.
Grading gradeMarks(const MarkedQuestions &questions, bool graded, const Cancellations &cancelled)
{
    Grading g;
    for (const MarkedQuestion &q : questions) {
        // Stored before the omission test, so keyMarks keeps one entry per question, in the order
        // of the questions.
        g.keyMarks.push_back(q.keyMark);
        // The place is looked up as a key of Cancellations, so it must be a formOf number,
        // revision included, as gradeRecord supplies it.
        const auto cancel = cancelled.constFind(q.place);
        if (cancel != cancelled.constEnd() && *cancel == Cancel::Omit) {
            continue;
        }
        ++g.counted;
        // Omit has already left the loop, so a cancellation found here can only be Right.
        const bool right = cancel != cancelled.constEnd() ? true
            : q.keyMark >= 0                              ? q.keyMark == 1
                                                          : q.right;
        g.right += right ? 1 : 0;
    }
    g.wrong = g.counted - g.right;
    // Otherwise the grade keeps its -1, which gradeRankOf also returns when every question was
    // omitted.
    if (graded) {
        g.grade = gradeRankOf(g.right, g.counted);
    }
    return g;
}

Grading gradeRecord(const Record &r, const Cancellations &cancelled)
{
    MarkedQuestions marked;
    for (const Question &q : r.questions) {
        // The form carries the revision: 9.3 in revision 2 is 9003 + 1000000 = 1009003, while
        // revisions 0 and 1 are both 9003. Cancelling one form therefore leaves the other alone.
        marked.push_back({formOf(q.work, q.number, q.revision), keyMark(r, q), q.right});
    }
    return gradeMarks(marked, r.endedBy == Ending::Grade, cancelled);
}

} // namespace journal
