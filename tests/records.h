// Records as the program writes them, built by hand for the suites that
// read them back: a whole test of a work with chosen marks, right by the
// bank's key, timed and graded as the test window does.
#pragma once

#include "commandline.h"

#include "bank/bank.h"
#include "bank/current.h"
#include "bank/records.h"
#include "journal/reader.h"
#include "journal/record.h"

#include <QTimeZone>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace records {

inline const QTimeZone Moscow {3 * 3600};

inline QDateTime at(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Moscow);
}

// The bank's answer: field 0 the right one, 1 to 3 the wrong ones.
inline QString answerOf(int work, int number, int field)
{
    const bank::LabBlock *block = bank::findLabBlock(work);
    return bank::toQString(
        block->questions[std::size_t(number - 1)].answers.field[static_cast<std::size_t>(field)]);
}

// A graded test of the work's questions 1 to 6 (or those given): marks[i]
// right or not, 10 s each, ended as the last answer came.
inline journal::Record make(const QString &student, int work, const QDateTime &started,
                            const std::vector<int> &marks, std::vector<int> numbers = {})
{
    static int nextId = 0;
    journal::Record r;
    r.id = QStringLiteral("%1").arg(++nextId, 32, 16, QLatin1Char('0'));
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-14");
    r.computer = QStringLiteral("lab3-pc01");
    r.account = QStringLiteral("student");
    r.student = student;
    r.work = work;
    r.title = bank::toQString(bank::findLabBlock(work)->title);
    r.started = started;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        journal::Question q;
        q.work = work;
        q.number = numbers.empty() ? static_cast<int>(i) + 1 : numbers[i];
        q.right = marks[i] == 1;
        q.answer = answerOf(work, q.number, q.right ? 0 : 1);
        q.seconds = 10;
        r.right += q.right ? 1 : 0;
        r.questions.append(q);
    }
    r.wrong = static_cast<int>(marks.size()) - r.right;
    r.endedBy = marks.size() == 6 ? journal::Ending::Grade : journal::Ending::Exit;
    r.grade = marks.size() == 6 ? commandline::gradeFor(r.right) : QString();
    r.ended = started.addSecs(static_cast<qint64>(marks.size()) * 10 + 2);
    return r;
}

// The compiled bank's works with one question rewritten as a department's
// file has it: revision 2, its answers new where given, its first form kept
// in the file where keepFirst.
inline std::vector<bank::WorkText>
rewritten(int work, int number, const std::string &text,
          const std::optional<std::array<std::string, 4>> &answers, bool keepFirst)
{
    std::vector<bank::WorkText> works = bank::compiled().works();
    for (bank::WorkText &w : works) {
        if (w.labNumber == work) {
            bank::QuestionText &q = w.questions[static_cast<std::size_t>(number - 1)];
            if (keepFirst) {
                q.earlier.push_back({q.revision, q.text, q.answers, q.source});
            }
            q.text = text;
            if (answers) {
                q.answers = *answers;
            }
            q.revision = 2;
        }
    }
    return works;
}

// A record as a bank file's test writes it: the bank's id, each question at
// revision 1.
inline void askedFrom(journal::Record &r, const QString &bankId)
{
    r.bankId = bankId;
    for (journal::Question &q : r.questions) {
        q.revision = 1;
    }
}

inline std::vector<journal::Entry> entries(const std::vector<journal::Record> &records)
{
    std::vector<journal::Entry> all;
    for (const journal::Record &r : records) {
        all.push_back({journal::fileName(r), r});
    }
    return all;
}

} // namespace records
