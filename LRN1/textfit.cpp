#include "textfit.h"

#include "tform3.h"

#include "bank/records.h"

TextFit firstUnfitText(TForm3 &form, const bank::LabBlock &block)
{
    forms::TLabel *box = form.Label4;
    forms::TButton *button = form.Button1;
    const QString boxCaption = box->caption();
    const QString buttonCaption = button->caption();
    TextFit fit;
    int number = 0;
    for (const bank::BankQuestion &question : block.questions) {
        ++number;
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
        for (std::size_t f = 0; f < question.answers.field.size(); ++f) {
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

TextFit firstUnfitText(TForm3 &form, const bank::Bank &bank)
{
    for (const bank::LabBlock &block : bank.blocks()) {
        if (TextFit fit = firstUnfitText(form, block); fit.finding.rule != bank::Rule::none) {
            return fit;
        }
    }
    return {};
}
