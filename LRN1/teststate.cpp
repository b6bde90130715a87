#include "teststate.h"

#include <chrono>
#include <random>

std::array<VLrn, BankSlots + 1> Questions;
std::array<Otv, BankSlots + 1> Answers;

int QuestionCount = 0;
int QuestionOrdinal = 0;
int CurrentQuestion = 0;
int AnswerShift = 0;
std::array<int, QuestionsPerTest + 1> AskedQuestions {};
int RightCount = 0;
int WrongCount = 0;
int SecondsElapsed = 0;
QString GradeText;

namespace {

std::mt19937 &generator()
{
    static std::mt19937 engine;
    return engine;
}

std::function<std::uint64_t()> &seedSource()
{
    static std::function<std::uint64_t()> source;
    return source;
}

std::uint64_t clockSeed()
{
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

} // namespace

void Randomize()
{
    const std::uint64_t seed = seedSource() ? seedSource()() : clockSeed();
    std::seed_seq sequence {static_cast<std::uint32_t>(seed),
                            static_cast<std::uint32_t>(seed >> 32)};
    generator().seed(sequence);
}

int Random(int n)
{
    std::uniform_int_distribution<int> draw(0, n - 1);
    return draw(generator());
}

void setSeedSource(std::function<std::uint64_t()> source)
{
    seedSource() = std::move(source);
}
