// Work 22: the printed copy of work 7.
#pragma once

#include "lab07.h"

#include <algorithm>

namespace bank {

inline constexpr auto lab22Questions = [] {
    std::array<BankQuestion, std::size(lab07Questions)> q{};
    std::ranges::copy(lab07Questions, q.begin());
    // The printed copy of work 7 lost the last letter of one wrong answer.
    q[2].answers.field[3] = dropLastLetter(q[2].answers.field[3]);
    return q;
}();
inline constexpr LabBlock lab22{22, "Исследование естественного освещения... ЛР N22", lab22Questions};
static_assert(verified<lab22>);

} // namespace bank
