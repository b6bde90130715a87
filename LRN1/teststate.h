// The state of one test run, shared by the test window's handlers.
// Everything is zero or empty at program start.
#pragma once

#include "bank/records.h"

#include <array>
#include <cstdint>
#include <functional>

inline constexpr int QuestionsPerTest = 6;
inline constexpr int AnswerTimeLimit = 45;

// The loaded block, indexed from 1 (slot 0 is never used).
extern std::array<VLrn, BankSlots + 1> Questions;
extern std::array<Otv, BankSlots + 1> Answers;

extern int QuestionCount;
// 1 to 6: the question on show; 7 and above: the run is over.
extern int QuestionOrdinal;
extern int CurrentQuestion;
extern int AnswerShift;
// Slot k (1..6) holds the question shown at ordinal k; 0 is an empty slot.
extern std::array<int, QuestionsPerTest + 1> AskedQuestions;
extern int RightCount;
extern int WrongCount;
extern int SecondsElapsed;
extern QString GradeText;

// The pseudo-random generator: Randomize seeds it afresh from the clock,
// Random(n) draws from 0 to n - 1 with equal probability.
void Randomize();
int Random(int n);

// Tests replace the clock with a seed of their own; an empty function
// restores the clock.
void setSeedSource(std::function<std::uint64_t()> source);
