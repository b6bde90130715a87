// The lab selection window: the program's main window.
#pragma once

#include "labi.h"

#include "forms/controls.h"
#include "forms/tform.h"

#include <functional>

class TForm3;

class TForm2 : public forms::TForm
{
    Q_OBJECT
public:
    explicit TForm2(forms::TForm *owner = nullptr);

    forms::TButton *Button1 = nullptr;
    forms::TButton *Button2 = nullptr;
    forms::TButton *Button3 = nullptr;
    forms::TButton *Button4 = nullptr;
    forms::TButton *Button5 = nullptr;
    forms::TButton *Button6 = nullptr;
    forms::TButton *Button7 = nullptr;
    forms::TButton *Button8 = nullptr;
    forms::TButton *Button9 = nullptr;
    forms::TButton *Button10 = nullptr;
    forms::TButton *Button11 = nullptr;
    forms::TButton *Button12 = nullptr;
    forms::TButton *Button13 = nullptr;
    forms::TButton *Button14 = nullptr;
    forms::TButton *Button15 = nullptr;
    forms::TButton *Button16 = nullptr;
    forms::TButton *Button17 = nullptr;
    forms::TLabel *Label1 = nullptr;
    forms::TButton *Button19 = nullptr;
    forms::TButton *Button20 = nullptr;

    // One row per lab button, top to bottom (list order is tab order).
    struct LabButton
    {
        forms::TButton *TForm2::*member;
        const char *name;
        int top;
        const char16_t *title;
        int blanks;
        int labNumber;
        void (TForm2::*onClick)();
    };
    static const LabButton LabButtons[18];

    // Caption of a lab button: title, the run of blanks, then "ЛР N" and
    // the number in two digits.
    static QString labCaption(const LabButton &row);

    // Runs before a lab button's test (the journal asks the student's name):
    // given the work and the test's start, which it calls if the test may begin.
    std::function<void(int labNumber, std::function<void()> start)> beforeTest;

public slots:
    void Button1Click() { labButtonClick(Button1); }
    void Button2Click() { labButtonClick(Button2); }
    void Button3Click() { labButtonClick(Button3); }
    void Button4Click() { labButtonClick(Button4); }
    void Button5Click() { labButtonClick(Button5); }
    void Button6Click() { labButtonClick(Button6); }
    void Button7Click() { labButtonClick(Button7); }
    void Button8Click() { labButtonClick(Button8); }
    void Button9Click() { labButtonClick(Button9); }
    void Button10Click() { labButtonClick(Button10); }
    void Button11Click() { labButtonClick(Button11); }
    void Button12Click() { labButtonClick(Button12); }
    void Button13Click() { labButtonClick(Button13); }
    void Button14Click() { labButtonClick(Button14); }
    void Button15Click() { labButtonClick(Button15); }
    void Button16Click() { labButtonClick(Button16); }
    void Button17Click() { labButtonClick(Button17); }
    void Button19Click() { labButtonClick(Button19); }
    void Button20Click();

private:
    void labButtonClick(const forms::TButton *button);
};

// The test window, shown by the lab buttons.
extern TForm3 *Form3;
