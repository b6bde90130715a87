// Builds the program's two windows in the test process, as start-up does.
#pragma once

#include "LRN1/tform3.h"
#include "Labi/tform2.h"
#include "forms/application.h"
#include "forms/qtcompat.h"
#include "start/startup.h"

#include <QApplication>
#include <QTest>

namespace support {

inline void createWindows()
{
    forms::Application::Initialize();
    forms::Application::setTitle(QStringLiteral("Тамвирон. Версия 2 NEW!"));
    forms::Application::CreateForm(Form2);
    forms::Application::CreateForm(Form3);
}

// Chooses a work as its lab button does, and makes the test window active.
inline void chooseLab(int labNumber)
{
    for (const TForm2::LabButton &row : TForm2::LabButtons) {
        if (row.labNumber == labNumber) {
            (Form2->*row.member)->click();
        }
    }
    QApplication::setActiveWindow(Form3);
}

inline void leaveTest()
{
    Form3->Close();
}

inline forms::TButton *answerButton(int index)
{
    forms::TButton *buttons[] = {Form3->Button1, Form3->Button2, Form3->Button3, Form3->Button4};
    return buttons[index];
}

// The answer button showing the right answer of the question on show, or a
// button showing a wrong one.
inline forms::TButton *rightButton()
{
    for (int i = 0; i < 4; ++i) {
        if (answerButton(i)->caption() == Answers[CurrentQuestion].field[0]) {
            return answerButton(i);
        }
    }
    return nullptr;
}

inline forms::TButton *wrongButton()
{
    for (int i = 0; i < 4; ++i) {
        if (answerButton(i)->caption() != Answers[CurrentQuestion].field[0]) {
            return answerButton(i);
        }
    }
    return nullptr;
}

inline void tick(int times = 1)
{
    for (int i = 0; i < times; ++i) {
        Form3->Timer1Timer();
    }
}

} // namespace support
