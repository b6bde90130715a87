// The question bank: one block per laboratory work, checked when compiled.
#pragma once

#include "documents.h"

#include "works/lab01.h"
#include "works/lab02.h"
#include "works/lab04.h"
#include "works/lab07.h"
#include "works/lab09.h"
#include "works/lab10.h"
#include "works/lab11.h"
#include "works/lab12.h"
#include "works/lab15.h"
#include "works/lab16.h"
#include "works/lab17.h"
#include "works/lab18.h"
#include "works/lab19.h"
#include "works/lab20.h"
#include "works/lab21.h"
#include "works/lab22.h"
#include "works/lab23.h"
#include "works/lab30.h"

namespace bank {

// In the order of the works' numbers.
inline constexpr std::array<const LabBlock *, 18> LabBlocks = {
    &lab01, &lab02, &lab04, &lab07, &lab09, &lab10, &lab11, &lab12, &lab15,
    &lab16, &lab17, &lab18, &lab19, &lab20, &lab21, &lab22, &lab23, &lab30,
};

// The works of the course, as the selection window offers them.
inline constexpr std::array<int, 18> LabNumbers
    = {1, 2, 4, 7, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 30};

inline constexpr int TotalQuestions = 194;

// The block with exactly this number, or none.
constexpr const LabBlock *findLabBlock(int labNumber)
{
    for (const LabBlock *block : LabBlocks) {
        if (block->labNumber == labNumber) {
            return block;
        }
    }
    return nullptr;
}

constexpr int countQuestions()
{
    int total = 0;
    for (const LabBlock *block : LabBlocks) {
        total += block->questionCount();
    }
    return total;
}

namespace detail {
constexpr const LabBlock &blockOf(const LabBlock *block)
{
    return *block;
}
constexpr const LabBlock &blockOf(const LabBlock &block)
{
    return block;
}
} // namespace detail

// The first position where the blocks' numbers differ from the works' of the
// selection window, or -1: for the compiled bank's pointers and for the
// blocks of a bank read from a file alike.
template<typename Blocks> constexpr int firstMisnumberedBlock(const Blocks &blocks)
{
    const std::size_t size = std::size(blocks);
    for (std::size_t i = 0; i < size && i < LabNumbers.size(); ++i) {
        if (detail::blockOf(blocks[i]).labNumber != LabNumbers[i]) {
            return static_cast<int>(i);
        }
    }
    return size == LabNumbers.size() ? -1 : static_cast<int>(std::min(size, LabNumbers.size()));
}

// The first document of the register that no question cites.
constexpr RegisterFinding firstUncitedDocument()
{
    std::array<bool, std::size(CitedDocuments)> cited {};
    for (const LabBlock *block : LabBlocks) {
        for (const BankQuestion &question : block->questions) {
            forEachCitation(question.source, [&](Text citation) {
                if (const int place = citedDocument(citation, CitedDocuments); place >= 0) {
                    cited[static_cast<std::size_t>(place)] = true;
                }
            });
        }
    }
    for (std::size_t i = 0; i < cited.size(); ++i) {
        if (!cited[i]) {
            return {static_cast<int>(i) + 1, RegisterRule::neverCited};
        }
    }
    return {};
}

template<int Counted> struct BankTotalCheck
{
    static_assert(Counted == TotalQuestions, "the bank must hold 194 questions: see Counted above");
    static constexpr bool passed = true;
};
static_assert(BankTotalCheck<countQuestions()>::passed);

template<int Position> struct BankNumbersCheck
{
    static_assert(Position < 0, "the block at Position above has the wrong work number");
    static constexpr bool passed = true;
};
static_assert(BankNumbersCheck<firstMisnumberedBlock(LabBlocks)>::passed);

static_assert(RegisterCheck<firstUncitedDocument().document, firstUncitedDocument().rule>::passed);

} // namespace bank
