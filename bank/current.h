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

// A question as it was before an edit, kept so that a record of it still
// shows what was asked and is graded by the key it was asked with.
struct EarlierText
{
    int revision = 1;
    std::string text;
    std::array<std::string, 4> answers; // the right one first
    std::string source;

    bool operator==(const EarlierText &) const = default;
};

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
    // Its earlier revisions, oldest first, each below the current one.
    std::vector<EarlierText> earlier;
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
    // A question's number in the records: its place in the work in the
    // file, from 1, retired questions counted, so that retiring one leaves
    // the others' numbers as they were. For the compiled bank the places are
    // the questions asked. `asked` counts from 1; 0 for none.
    int placeOf(int labNumber, int asked) const;
    // A question's current revision by its place, counted from 1; 0 for none.
    int revision(int labNumber, int place) const;
    // The places of a work, retired questions counted; 0 for no such work.
    int placeCount(int labNumber) const;
    // The question at that place in that revision: asked, retired or one
    // kept from before an edit; null where this bank has no such.
    const BankQuestion *version(int labNumber, int place, int revision) const;
    int questionCount() const;
    bool isCompiled() const { return m_compiled; }
    // The owned form, for writing a file or an editor's copy: the retired
    // questions in their places among the others.
    std::vector<WorkText> works() const;
    int retiredCount() const;

private:
    friend const Bank &compiled();

    struct Version
    {
        int place = 0;
        int revision = 0;
        BankQuestion question;
    };

    const Version *findVersion(int labNumber, int place, int revision) const;

    QString m_id;
    bool m_compiled = false;
    std::vector<WorkText> m_works; // the owned form, as given
    std::deque<std::string> m_texts; // stable: the views below point into it
    std::vector<std::vector<BankQuestion>> m_questions;
    // A block's asked questions' places, and every version of its questions.
    std::vector<std::vector<int>> m_places;
    std::vector<std::vector<Version>> m_versions;
    std::vector<LabBlock> m_blocks;
};

// The bank compiled into the program.
const Bank &compiled();

// The bank the program asks: the compiled one unless setInUse chose another.
const Bank &inUse();
// Chosen at start, before any test; the teacher's window chooses again
// when the file changes. Every bank once chosen is kept: a thread still
// reading by the one before is not left with a bank destroyed.
void setInUse(std::shared_ptr<const Bank> bank);

// The banks of that id this program has: the bank file in use, then the
// compiled bank (a file made from the compiled bank keeps its id, and its
// revision 1 is the compiled text); no id is the compiled bank's. Null for
// one it has not; both null for a bank it does not have.
std::array<const Bank *, 2> banksOf(const QString &bankId);

// The question a record names, as it was asked: by the banks of that id, at
// that place and revision (0 for the compiled bank's records: 1). Null
// where the program cannot tell; then *missing says whether a bank of that
// id lacks the place.
const BankQuestion *askedQuestion(const QString &bankId, int labNumber, int place, int revision,
                                  bool *missing = nullptr);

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
