#include "studentform.h"

#include <QPainter>
#include <qdrawutil.h>

namespace colors = forms::colors;

namespace {

// clang-format off
constexpr forms::LabelDesign PromptLabel {"Label1", 16, 16, 368, 16, StudentForm::Prompt, 13, forms::Bold, colors::WindowText, Qt::AlignLeft, false, false};
constexpr forms::LabelDesign RefusalLabel {"Label2", 16, 72, 368, 16, u"", 11, forms::Regular, colors::Red, Qt::AlignLeft, false, false};
// clang-format on

constexpr QRect EditGeometry {16, 40, 368, 24};
constexpr QRect OkGeometry {216, 104, 80, 25};
constexpr QRect CancelGeometry {304, 104, 80, 25};
constexpr QSize FormSize {400, 145};

} // namespace

StudentForm::StudentForm(forms::TForm *owner) : forms::TForm(owner, forms::TForm::Dialog)
{
    setObjectName(QStringLiteral("StudentForm"));
    setCaption(QString::fromUtf16(Prompt));
    setAccessibleName(caption());
    setColor(colors::BtnFace);
    setFont(forms::formFont(11));
    forms::setTextColor(this, colors::WindowText);
    resize(FormSize);

    Label1 = forms::makeLabel(this, PromptLabel);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(EditGeometry);
    Edit1->setFont(forms::formFont(13));
    Edit1->setAccessibleName(Label1->caption());
    Label1->setBuddy(Edit1);
    Label2 = forms::makeLabel(this, RefusalLabel);

    Button1 = new forms::TButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(OkGeometry);
    Button1->setFont(forms::formFont(11, forms::Bold));
    Button1->setCaption(QStringLiteral("OK"));
    connect(Button1, &QPushButton::clicked, this, &StudentForm::Button1Click);

    Button2 = new forms::TButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(CancelGeometry);
    Button2->setFont(forms::formFont(11, forms::Bold));
    Button2->setCaption(QStringLiteral("Отмена"));
    connect(Button2, &QPushButton::clicked, this, &StudentForm::Button2Click);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
    setDialogButtons(Button1, Button2);
}

void StudentForm::Ask(std::function<void(const QString &)> accepted)
{
    m_accepted = std::move(accepted);
    Show();
}

void StudentForm::FormShow()
{
    Edit1->clear();
    Label2->setCaption(QString());
    Edit1->setFocus(Qt::ActiveWindowFocusReason);
}

void StudentForm::Button1Click()
{
    const QString name = Edit1->text();
    if (name.trimmed().isEmpty()) {
        Label2->setCaption(QString::fromUtf16(Refusal));
        announce(Label2->caption(), Then::FocusedControl);
        Edit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    const auto accepted = std::move(m_accepted);
    m_accepted = nullptr;
    Close();
    if (accepted) {
        accepted(name);
    }
}

void StudentForm::Button2Click()
{
    m_accepted = nullptr;
    Close();
}

void StudentForm::paintEvent(QPaintEvent *event)
{
    forms::TForm::paintEvent(event);
    // A raised edge, as a dialog has, on a form without a frame.
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}
