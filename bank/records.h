// The working form of the bank: the records a test run reads.
#pragma once

#include "labblock.h"

#include <QString>

#include <array>

// Capacity of the working arrays; the largest block has 22 questions.
inline constexpr int BankSlots = 30;

// One question text.
struct VLrn
{
    QString text;
};

// Five answer texts: field 0 right, fields 1 to 3 wrong, field 4 a blank
// that is never shown.
struct Otv
{
    std::array<QString, 5> field;
};

namespace bank {

inline QString toQString(Text text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace bank
