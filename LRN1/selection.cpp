#include "selection.h"

#include "teststate.h"

#include "bank/grades.h"

void PickFirstQuestion()
{
    CurrentQuestion = Random(QuestionCount) + 1;
    AskedQuestions[1] = CurrentQuestion;
}

void PickNextQuestion()
{
    const int k = QuestionOrdinal;
    if (QuestionCount > QuestionsPerTest) {
        // The question just answered is always among the asked ones, so at
        // least one draw follows; a larger block always has an unasked one.
        int candidate = CurrentQuestion;
        for (int slot = 1; slot <= QuestionsPerTest; ++slot) {
            if (candidate == AskedQuestions[slot]) {
                candidate = Random(QuestionCount) + 1;
                slot = 0;
            }
        }
        CurrentQuestion = candidate;
        AskedQuestions[k] = candidate;
    }
    if (QuestionCount == QuestionsPerTest) {
        AskedQuestions[k]
            = AskedQuestions[k - 1] == QuestionsPerTest ? 1 : AskedQuestions[k - 1] + 1;
        CurrentQuestion = AskedQuestions[k];
    }
}

QString gradeFor(int rightCount)
{
    const int rank = bank::gradeRankFor(rightCount);
    if (rank < 0) {
        return {};
    }
    const std::u16string_view word = bank::GradeWords[static_cast<std::size_t>(rank)];
    return QString::fromUtf16(word.data(), static_cast<int>(word.size()));
}
