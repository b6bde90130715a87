// The bank a program asks: the compiled one, or one read from a bank file and
// checked by the compiled bank's own rules. Both hold the same LabBlock and
// BankQuestion types, so the code that asks does not care which it is.
#pragma once

#include "labblock.h"

#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bank {

// One question as a reader or an import builds it: owned texts.
struct QuestionText
{
    std::string text;
    std::array<std::string, 4> answers; // the right one first
    std::string source;
    int revision = 1; // raised by each edit of the question
    // Kept in the file, never asked: a bank does not lose a question that
    // old records asked.
    bool retired = false;
};

struct WorkText
{
    int labNumber = 0;
    std::string title;
    std::vector<QuestionText> questions;
};

class Bank
{
    struct Private
    {
    };

public:
    // Use make() or compiled().
    Bank(Private, QString id, std::vector<WorkText> works);
    explicit Bank(Private);
    Bank(const Bank &) = delete;
    Bank &operator=(const Bank &) = delete;

    // A bank of these works, each block's questions viewing texts it owns.
    static std::shared_ptr<const Bank> make(QString id, std::vector<WorkText> works);

    // In the file's order, which the rules hold to the works' numbers; the
    // questions asked, without the retired ones.
    const std::vector<LabBlock> &blocks() const { return m_blocks; }
    // The block with exactly this number, or none.
    const LabBlock *find(int labNumber) const;
    // The bank's lasting id, a UUID without braces (docs/bank.md).
    const QString &id() const { return m_id; }
    // A question's revision, counted from 1 (question from 1); 0 for none.
    int revision(int labNumber, int question) const;
    int questionCount() const;
    bool isCompiled() const { return m_compiled; }
    // The owned form, for writing a file or an editor's copy: the retired
    // questions in their places among the others.
    std::vector<WorkText> works() const;
    int retiredCount() const;

private:
    friend const Bank &compiled();

    QString m_id;
    bool m_compiled = false;
    std::deque<std::string> m_texts; // stable: the views below point into it
    std::vector<std::vector<BankQuestion>> m_questions;
    std::vector<std::vector<int>> m_revisions;
    // A work's retired questions, each with its place among all of them.
    std::vector<std::vector<std::pair<std::size_t, QuestionText>>> m_retired;
    std::vector<LabBlock> m_blocks;
};

// The bank compiled into the program.
const Bank &compiled();

// The bank the program asks: the compiled one unless setInUse chose another.
const Bank &inUse();
// Chosen once at start, before any test.
void setInUse(std::shared_ptr<const Bank> bank);

// The id a bank is first given: a name-based UUID (version 5) of its texts,
// so that the compiled bank has the same id in every build of the same
// texts, and an import of its export gets that id again.
QString contentId(const std::vector<WorkText> &works);

// The first broken rule of a bank, by the rules the compiled bank meets at
// compile time: its works those of the selection window, in order, then
// each block's own rules, sources against the compiled register. Found with
// the same constexpr functions the static_asserts evaluate.
Finding firstFault(const Bank &bank);

// The rule in Russian, for a line a teacher reads.
QString ruleText(Rule rule);
// "работа 9, вопрос 3: <rule>"; the block itself where the question is 0.
QString findingText(const Finding &finding);

} // namespace bank
