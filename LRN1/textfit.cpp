#include "textfit.h"

#include "tform3.h"

#include "bank/records.h"

#include <unordered_set>

namespace {

struct Known
{
    std::unordered_set<bank::Text> questions;
    std::unordered_set<bank::Text> answers;

    bool question(bank::Text text) const { return questions.count(text) > 0; }
    bool answer(bank::Text text) const { return answers.count(text) > 0; }
};

TextFit firstUnfit(TForm3 &form, const bank::LabBlock &block, const Known *known)
{
    forms::TLabel *box = form.Label4;
    forms::TButton *button = form.Button1;
    const QString boxCaption = box->caption();
    const QString buttonCaption = button->caption();
    TextFit fit;
    int number = 0;
    for (const bank::BankQuestion &question : block.questions) {
        ++number;
        if (!known || !known->question(question.text)) {
            const QString text = bank::toQString(question.text);
            box->setCaption(text);
            const int needed = box->heightForWidth(box->width());
            if (needed > box->height()) {
                fit = {{block.labNumber, number, bank::Rule::questionDoesNotFit},
                       -1,
                       needed,
                       box->height(),
                       text};
                break;
            }
        }
        for (std::size_t f = 0; f < question.answers.field.size(); ++f) {
            if (known && known->answer(question.answers.field[f])) {
                continue;
            }
            const QString answer = bank::toQString(question.answers.field[f]);
            button->setCaption(answer);
            const int width = button->sizeHint().width();
            if (width > button->width()) {
                fit = {{block.labNumber, number, bank::Rule::answerDoesNotFit},
                       static_cast<int>(f),
                       width,
                       button->width(),
                       answer};
                break;
            }
        }
        if (fit.finding.rule != bank::Rule::none) {
            break;
        }
    }
    box->setCaption(boxCaption);
    button->setCaption(buttonCaption);
    return fit;
}

} // namespace

TextFit firstUnfitText(TForm3 &form, const bank::LabBlock &block)
{
    return firstUnfit(form, block, nullptr);
}

TextFit firstUnfitText(TForm3 &form, const bank::Bank &bank, const bank::Bank *measured)
{
    Known known;
    if (measured) {
        for (const bank::LabBlock &block : measured->blocks()) {
            for (const bank::BankQuestion &question : block.questions) {
                known.questions.insert(question.text);
                known.answers.insert(question.answers.field.begin(), question.answers.field.end());
            }
        }
    }
    for (const bank::LabBlock &block : bank.blocks()) {
        if (TextFit fit = firstUnfit(form, block, measured ? &known : nullptr);
            fit.finding.rule != bank::Rule::none) {
            return fit;
        }
    }
    return {};
}
