// Each record checked against the bank this program carries: its answers
// those of its questions, its marks, counts and grade those the key gives,
// its times ones a test can take. A record that does not add up counts
// nowhere until the teacher accepts it; a question whose key the teacher
// finds wrong can be cancelled, and every test that asked it re-graded.
#pragma once

#include "record.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>
#include <vector>

namespace journal {

// The most seconds a question can take: the 45 s the test gives, and the
// time the window takes to move on after the last of them.
inline constexpr double QuestionSecondsMax = 45 + 5;
// How much the questions' seconds may exceed the test's own time: its
// start and end are kept to the second, each question's to a tenth.
inline constexpr double TestSecondsMargin = 3;

// A question's place as a number: work × 1000 + number.
constexpr int placeOf(int work, int number)
{
    return work * 1000 + number;
}

// A question in one form, as a number: its place and its revision (the
// compiled bank's, and a file's first, are 1, and the number is then the
// place's). A cancellation is of one form: a question rewritten because it
// was wrong is cancelled in the tests that asked it so, not in those of its
// new form. Revisions above 255 are one, as the packed records keep them.
constexpr int formOf(int work, int number, int revision)
{
    return placeOf(work, number)
        + ((revision < 1         ? 1
                : revision > 255 ? 255
                                 : revision)
           - 1)
        * 1000000;
}
constexpr int placeOfForm(int form)
{
    return form % 1000000;
}
constexpr int revisionOfForm(int form)
{
    return form / 1000000 + 1;
}

// How a cancelled question counts in every test that asked it.
enum class Cancel {
    Right, // as answered right, whatever was answered
    Omit, // not at all: the test is graded on the others
};
using Cancellations = QHash<int, Cancel>; // by formOf

// How far a record's end may lie ahead of its receipt by the delivery
// service: the lab computer's clock against the server's.
inline constexpr int EndedAheadSeconds = 5 * 60;

// The bank file the lab computers ask (the configuration's [bank] file=),
// taken for checking their records beside the compiled bank. Without it, a
// file bank's records are checked in all but their answers.
struct BankFileUse
{
    QString path; // empty: none named, the compiled bank alone
    QString problem; // why it is not taken; empty where it is
    int questions = 0; // those it asks, where taken
};
BankFileUse useBankFile(const QString &path);

// What does not add up in a record, in the teacher's words; nothing when it does.
QStringList checkRecord(const Record &record);

// A record's results as the bank's key and the cancellations give them.
struct Grading
{
    int right = 0; // right answers among the questions that count
    int wrong = 0;
    int counted = 0; // the questions that count
    int grade = -1; // gradeRank of the grade; -1 for a test not taken to one
    // Each question's mark by the bank's key before any cancellation: 1
    // right, 0 wrong, -1 when the bank cannot tell (the record's own mark
    // is taken then).
    QVarLengthArray<signed char, 8> keyMarks;
};

// A question as grading takes it: its place, the key's mark (-1: the bank
// cannot tell) and the record's own.
struct MarkedQuestion
{
    int place = 0;
    signed char keyMark = -1;
    bool right = false;
};
using MarkedQuestions = QVarLengthArray<MarkedQuestion, 8>;
// What gradeRecord gives, from the marks alone: a test taken to its grade
// (graded) gets one.
Grading gradeMarks(const MarkedQuestions &questions, bool graded,
                   const Cancellations &cancelled = {});

// The grade for right answers out of the questions that count: all of six
// Отлично, and so on; with fewer, the same shares of them (5 of 6 is 0.83).
int gradeRankOf(int right, int counted);

Grading gradeRecord(const Record &record, const Cancellations &cancelled = {});

} // namespace journal
