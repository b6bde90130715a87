// The journal's question before a test: the student's surname, name and
// group. Empty each time it opens, so that no one inherits the last name.
#pragma once

#include "forms/controls.h"
#include "forms/tform.h"

#include <QLineEdit>

#include <functional>

class StudentForm : public forms::TForm
{
    Q_OBJECT
public:
    explicit StudentForm(forms::TForm *owner);

    forms::TLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    forms::TLabel *Label2 = nullptr;
    forms::TButton *Button1 = nullptr;
    forms::TButton *Button2 = nullptr;

    // Opens the form empty; given a name, it calls accepted with the name as
    // typed; cancelled, it calls nothing.
    void Ask(std::function<void(const QString &)> accepted);

    static constexpr auto Prompt = u"Фамилия, имя, группа";
    static constexpr auto Refusal = u"Введите фамилию, имя и группу.";

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void FormShow() override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(const QString &)> m_accepted;
};
