#include "tform3.h"

#include "selection.h"
#include "spokentext.h"

#include "Labi/labi.h"
#include "bank/current.h"

using forms::Bold;
using forms::Regular;
using forms::Underline;
namespace colors = forms::colors;

namespace {

struct LabelRow
{
    forms::TLabel *TForm3::*member;
    forms::LabelDesign design;
};

constexpr int Left = Qt::AlignLeft;
constexpr int Center = Qt::AlignHCenter;

// In declaration order. Label1 is stretched across the top by resizeEvent.
// clang-format off
constexpr LabelRow Labels[] = {
    {&TForm3::Label1,  {"Label1",    0,   0, 738, 20, u"Исследование электробезопасности... ЛР N01", 16, Bold | Underline, colors::WindowText, Center, false, false}},
    {&TForm3::Label2,  {"Label2",  128, 504,  72, 24, u"Оценка:",                                     19, Regular, colors::WindowText, Left,   true,  false}},
    {&TForm3::Label3,  {"Label3",  296, 304,  84, 13, u"Всего вопросов:",                             11, Regular, colors::WindowText, Left,   true,  false}},
    {&TForm3::Label5,  {"Label5",  480, 304,   6, 13, u"6",                                           11, Regular, colors::Navy,       Left,   true,  false}},
    {&TForm3::Label4,  {"Label4",    8,  48, 785, 89, u"Label4",                                      19, Bold,    colors::Navy,       Center, false, true}},
    {&TForm3::Label6,  {"Label6",  480, 320,   6, 13, u"0",                                           11, Regular, colors::Navy,       Left,   true,  false}},
    {&TForm3::Label7,  {"Label7",  480, 336,   6, 13, u"0",                                           11, Regular, colors::Navy,       Left,   true,  false}},
    {&TForm3::Label8,  {"Label8",  296, 320, 109, 13, u"Правильных ответов:",                         11, Regular, colors::WindowText, Left,   true,  false}},
    {&TForm3::Label9,  {"Label9",  296, 336, 124, 13, u"Не правильных ответов:",                      11, Regular, colors::WindowText, Left,   true,  false}},
    {&TForm3::Label10, {"Label10", 208, 504,   5, 24, u"",                                            19, Regular, colors::Red,        Left,   true,  false}},
    {&TForm3::Label11, {"Label11", 480, 456,  46, 13, u"Label11",                                     11, Bold,    colors::Navy,       Left,   true,  false}},
    {&TForm3::Label12, {"Label12", 296, 456,  98, 13, u"Текущее время:",                              11, Bold,    colors::Black,      Left,   true,  false}},
    {&TForm3::Label13, {"Label13", 184, 352, 400, 16, u"Внимание у вас есть 45 секунд для ответа на вопрос.",                      13, Bold, colors::Teal, Left,   true, true}},
    {&TForm3::Label14, {"Label14", 129, 368, 497, 16, u"По истечении 45 секунд вам будет засчитан неправильный ответ.",            13, Bold, colors::Teal, Left,   true, true}},
    {&TForm3::Label15, {"Label15",  81, 384, 584, 16, u"Для ответа на вопрос необходимо используя стрелки курсора выбрать ответ.", 13, Bold, colors::Teal, Center, true, true}},
};

struct AnswerButtonRow
{
    forms::TButton *TForm3::*member;
    const char *name;
    int top;
    const char16_t *caption;
    void (TForm3::*onClick)();
};

constexpr AnswerButtonRow AnswerButtons[] = {
    {&TForm3::Button1, "Button1", 144, u"Button1", &TForm3::Button1Click},
    {&TForm3::Button2, "Button2", 184, u"Button2", &TForm3::Button2Click},
    {&TForm3::Button3, "Button3", 224, u"Button3", &TForm3::Button3Click},
    {&TForm3::Button4, "Button4", 264, u"Button4", &TForm3::Button4Click},
};
// clang-format on

constexpr int AnswerLeft = 8;
constexpr int AnswerWidth = 785;
constexpr int AnswerHeight = 33;
constexpr QRect ExitGeometry {528, 512, 265, 33};
constexpr auto ExitCaption = u"Выход из лабораторной работы";

QString decimal(int value)
{
    return QString::number(value);
}

} // namespace

TForm3::TForm3(forms::TForm *owner) : forms::TForm(owner, forms::TForm::StayOnTop)
{
    setObjectName(QStringLiteral("Form3"));
    setCaption(QStringLiteral("Исследование электробезопасности...") + QString(30, u' ')
               + QStringLiteral("ЛР N01"));
    setColor(colors::BtnFace);
    setFont(forms::formFont(11));
    forms::setTextColor(this, colors::WindowText);

    for (const LabelRow &row : Labels) {
        this->*row.member = forms::makeLabel(this, row.design);
    }

    for (const AnswerButtonRow &row : AnswerButtons) {
        auto *button = new forms::TButton(this);
        this->*row.member = button;
        button->setObjectName(QLatin1String(row.name));
        button->setGeometry(AnswerLeft, row.top, AnswerWidth, AnswerHeight);
        button->setFont(forms::formFont(11, Bold));
        button->setCaption(QString::fromUtf16(row.caption));
        connect(button, &QPushButton::clicked, this, row.onClick);
    }

    // The two exits share one place and caption; only one is ever shown.
    const auto makeExit
        = [this](forms::CaptionButton *button, const char *name, void (TForm3::*onClick)()) {
              button->setObjectName(QLatin1String(name));
              button->setGeometry(ExitGeometry);
              button->setFont(forms::formFont(13, Bold));
              button->setCaption(QString::fromUtf16(ExitCaption));
              connect(button, &QPushButton::clicked, this, onClick);
          };
    SpeedButton1 = new forms::TSpeedButton(this);
    makeExit(SpeedButton1, "SpeedButton1", &TForm3::SpeedButton1Click);
    Button5 = new forms::TButton(this);
    makeExit(Button5, "Button5", &TForm3::Button5Click);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);

    // Ticks for the whole life of the program, shown or hidden.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    Timer1->start();
}

void TForm3::resizeEvent(QResizeEvent *event)
{
    forms::TForm::resizeEvent(event);
    Label1->setGeometry(0, 0, width(), Label1->height());
}

void TForm3::FormShow()
{
    SpeedButton1->setEnabled(true);
    SpeedButton1->setVisible(true);
    Button5->setEnabled(false);
    Button5->setVisible(false);
    for (int slot = 1; slot <= QuestionsPerTest; ++slot) {
        AskedQuestions[slot] = 0;
    }
    RightCount = 0;
    WrongCount = 0;
    SecondsElapsed = 0;
    Label11->setCaption(QStringLiteral("0"));
    LoadLabBlock(LabNumber);
    Label10->setCaption(QString());
    Randomize();
    Label6->setCaption(QStringLiteral("0"));
    Label7->setCaption(QStringLiteral("0"));
    m_run += 1;
    m_gradeDue = false;
    m_gradeShown = false;
    if (observer) {
        observer->runStarted();
    }
    QuestionOrdinal = 1;
    PickFirstQuestion();
    ShowQuestion();
}

void TForm3::setVisible(bool visible)
{
    const bool hiding = !visible && isVisible();
    forms::TForm::setVisible(visible);
    if (hiding && observer) {
        observer->windowHidden();
    }
}

void TForm3::LoadLabBlock(int labNumber)
{
    const bank::LabBlock *block = bank::inUse().find(labNumber);
    if (!block) {
        return;
    }
    Label1->setCaption(bank::toQString(block->title));
    // The caption never changes; screen readers name the window after the work.
    setAccessibleName(spokenText(Label1->caption()));
    Label1->setAccessibleName(accessibleName());
    const int n = block->questionCount();
    for (int i = 1; i <= n; ++i) {
        const bank::BankQuestion &source = block->questions[static_cast<std::size_t>(i - 1)];
        Questions[i].text = bank::toQString(source.text);
        for (int f = 0; f < 4; ++f) {
            Answers[i].field[f]
                = bank::toQString(source.answers.field[static_cast<std::size_t>(f)]);
        }
        Answers[i].field[4] = QStringLiteral(" ");
    }
    QuestionCount = n;
}

void TForm3::SwapExitButtons()
{
    SpeedButton1->setEnabled(false);
    SpeedButton1->setVisible(false);
    Button5->setEnabled(true);
    Button5->setVisible(true);
}

void TForm3::ShowQuestion()
{
    Label4->setCaption(Questions[CurrentQuestion].text);
    // Screen readers get the words in Cyrillic letters; the screen keeps the
    // stored text, and scoring compares the captions.
    Label4->setAccessibleName(spokenText(Label4->caption()));
    AnswerShift = Random(4) + 1;
    for (forms::TButton *button : {Button1, Button2, Button3, Button4}) {
        button->setCaption(Answers[CurrentQuestion].field[AnswerShift - 1]);
        button->setAccessibleName(spokenText(button->caption()));
        AnswerShift = AnswerShift == 4 ? 1 : AnswerShift + 1;
    }
    announce(Label4->accessibleName(), Then::FocusedControl);
    if (observer) {
        observer->questionShown(CurrentQuestion);
    }
}

void TForm3::AcceptAnswer(forms::TButton *button)
{
    Label11->setCaption(QStringLiteral("0"));
    SecondsElapsed = 0;
    // Past the end the ordinal only has to stay "past the end": it stops at
    // one beyond the grade instead of counting up until it overflows.
    if (QuestionOrdinal <= QuestionsPerTest + 1) {
        QuestionOrdinal += 1;
    }
    if (QuestionOrdinal == QuestionsPerTest) {
        SwapExitButtons();
    }
    if (QuestionOrdinal >= 1 && QuestionOrdinal <= QuestionsPerTest + 1) {
        const QString answer = button->caption();
        const bool right = answer == Answers[CurrentQuestion].field[0];
        if (right) {
            RightCount += 1;
        } else {
            WrongCount += 1;
        }
        if (observer) {
            observer->answered(answer, right);
        }
        Label7->setCaption(decimal(WrongCount));
        Label6->setCaption(decimal(RightCount));
    }
    nextQuestionOrGrade();
}

void TForm3::nextQuestionOrGrade()
{
    if (QuestionOrdinal >= QuestionsPerTest + 1) {
        if (observer && !m_gradeDue) {
            m_gradeDue = true;
            observer->runGraded([this, run = m_run] {
                if (run == m_run) {
                    m_gradeShown = true;
                    ShowGrade();
                }
            });
            return;
        }
        if (observer && !m_gradeShown) {
            return; // still due: a click now must not show it before the record is safe
        }
        ShowGrade();
        return;
    }
    Randomize();
    PickNextQuestion();
    ShowQuestion();
}

void TForm3::ShowGrade()
{
    const QString word = gradeFor(RightCount);
    if (!word.isEmpty()) {
        GradeText = word;
    }
    Label10->setCaption(GradeText);
    // The counts with it, so that the result is heard in one go.
    const auto captioned = [](const forms::TLabel *caption, const forms::TLabel *value) {
        return caption->caption() + u' ' + value->caption();
    };
    announce(spokenText(QStringList {captioned(Label2, Label10), captioned(Label8, Label6),
                                     captioned(Label9, Label7)}
                            .join(QStringLiteral(". "))));
}

void TForm3::Timer1Timer()
{
    if (QuestionOrdinal >= 1 && QuestionOrdinal <= QuestionsPerTest) {
        SecondsElapsed += 1;
    }
    if (SecondsElapsed == AnswerTimeLimit) {
        SecondsElapsed = 0;
        QuestionOrdinal += 1;
        if (QuestionOrdinal == QuestionsPerTest) {
            SwapExitButtons();
        }
        WrongCount += 1;
        Label7->setCaption(decimal(WrongCount));
        if (observer) {
            observer->timedOut();
        }
        nextQuestionOrGrade();
    }
    Label11->setCaption(decimal(SecondsElapsed));
}
