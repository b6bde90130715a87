// The grades a test ends with, from the best: the words the test window
// shows and the journal keeps, and the right answers out of six each takes.
#pragma once

#include <array>
#include <string_view>

namespace bank {

inline constexpr int GradeCount = 4;
inline constexpr std::array<std::u16string_view, GradeCount> GradeWords
    = {u"Отлично", u"Хорошо", u"Удовлетворительно", u"Неудовлетворительно"};

// The fewest right answers of six that each grade takes; fewer than the
// last but one is the last.
inline constexpr std::array<int, GradeCount - 1> GradeFrom = {6, 5, 4};

// The grade's place in GradeWords for right answers out of six; -1 outside 0..6.
constexpr int gradeRankFor(int rightCount)
{
    if (rightCount < 0 || rightCount > 6) {
        return -1;
    }
    for (int rank = 0; rank < GradeCount - 1; ++rank) {
        if (rightCount >= GradeFrom[static_cast<std::size_t>(rank)]) {
            return rank;
        }
    }
    return GradeCount - 1;
}

static_assert(gradeRankFor(6) == 0 && gradeRankFor(5) == 1 && gradeRankFor(4) == 2
              && gradeRankFor(3) == 3 && gradeRankFor(0) == 3 && gradeRankFor(7) == -1);

} // namespace bank
