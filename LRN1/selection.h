// Which question comes at each position of a run. Works on the test state
// only; putting a question on screen is the test window's.
#pragma once

#include <QString>

// Draws the run's first question into CurrentQuestion and AskedQuestions[1].
void PickFirstQuestion();

// Picks the question for position QuestionOrdinal (2..6), one not yet asked:
// by rejection in a block of more than six, by cyclic succession in a block
// of exactly six.
void PickNextQuestion();

// The grade word for a number of right answers out of six; empty for a
// number outside 0..6.
QString gradeFor(int rightCount);
