#include "tform2.h"

#include "LRN1/tform3.h"
#include "forms/application.h"

TForm3 *Form3 = nullptr;

// clang-format off
const TForm2::LabButton TForm2::LabButtons[18] = {
    {&TForm2::Button1, "Button1",   56, u"Исследование электробезопасности...",                              122,  1, &TForm2::Button1Click},
    {&TForm2::Button2, "Button2",   80, u"Анализ производственного шума и выбор средств шумозащиты.",         83,  2, &TForm2::Button2Click},
    {&TForm2::Button3, "Button3",  104, u"Определение категории производства по пожаровзрывоопасности...",    76,  4, &TForm2::Button3Click},
    {&TForm2::Button4, "Button4",  128, u"Исследование естественного и совмещенного освещения...",            89,  7, &TForm2::Button4Click},
    {&TForm2::Button5, "Button5",  152, u"Определение концентрации пыли в воздухе рабочей зоны.",             92,  9, &TForm2::Button5Click},
    {&TForm2::Button6, "Button6",  176, u"Защитные меры в электроустановках.",                               122, 10, &TForm2::Button6Click},
    {&TForm2::Button7, "Button7",  200, u"Анализ общей вибрации. Выбор средств виброзащиты.",                  97, 11, &TForm2::Button7Click},
    {&TForm2::Button8, "Button8",  224, u"Изучение средств пожаротушения, устройств сигнализации о пожаре.",   74, 12, &TForm2::Button8Click},
    {&TForm2::Button9, "Button9",  248, u"Механическая приточно-вытяжная вентиляционная система.",             89, 15, &TForm2::Button9Click},
    {&TForm2::Button10, "Button10",272, u"Исследование и выбор искусственного производственного освещения.",   72, 16, &TForm2::Button10Click},
    {&TForm2::Button11, "Button11",296, u"Исследование электромагнитных полей...",                            117, 17, &TForm2::Button11Click},
    {&TForm2::Button12, "Button12",320, u"Определение метеорологических параметров атмосферы.",                92, 18, &TForm2::Button12Click},
    {&TForm2::Button13, "Button13",344, u"Определение загрязненности продуктов питания...",                   103, 19, &TForm2::Button13Click},
    {&TForm2::Button14, "Button14",368, u"Определение дозы радиоактивного облучения...",                      108, 20, &TForm2::Button14Click},
    {&TForm2::Button15, "Button15",392, u"Исследование эффективности акустических экранов.",                   99, 21, &TForm2::Button15Click},
    {&TForm2::Button16, "Button16",416, u"Исследование естественного освещения...",                           115, 22, &TForm2::Button16Click},
    {&TForm2::Button17, "Button17",440, u"Определение концентрации пыли.",                                    129, 23, &TForm2::Button17Click},
    {&TForm2::Button19, "Button19",464, u"Определение шума транспортного потока.",                            117, 30, &TForm2::Button19Click},
};
// clang-format on

namespace {

constexpr int LabButtonLeft = 8;
constexpr int LabButtonWidth = 785;
constexpr int LabButtonHeight = 25;

// The blanks lead the centred text, shifting the words right of the middle.
constexpr forms::LabelDesign Heading {
    "Label1",
    8,
    16,
    788,
    33,
    u"                       Лабораторные работы по БЖД и Экологии",
    19,
    forms::Regular,
    forms::colors::Maroon,
    Qt::AlignHCenter,
    false,
    false};

} // namespace

QString TForm2::labCaption(const LabButton &row)
{
    return QString::fromUtf16(row.title) + QString(row.blanks, u' ') + QStringLiteral("ЛР N")
        + QStringLiteral("%1").arg(row.labNumber, 2, 10, QLatin1Char('0'));
}

TForm2::TForm2(forms::TForm *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("Form2"));
    setCaption(QStringLiteral("Выбор номера лабораторной работы."));
    setColor(forms::colors::BtnFace);
    setFont(forms::formFont(11));
    forms::setTextColor(this, forms::colors::WindowText);

    // Declaration order is creation order, which is also the focus chain.
    for (const LabButton &row : LabButtons) {
        auto *button = new forms::TButton(this);
        this->*row.member = button;
        button->setObjectName(QLatin1String(row.name));
        button->setGeometry(LabButtonLeft, row.top, LabButtonWidth, LabButtonHeight);
        button->setFont(forms::formFont(11, forms::Bold));
        button->setCaption(labCaption(row));
        connect(button, &QPushButton::clicked, this, row.onClick);
        if (row.member == &TForm2::Button17) {
            Label1 = forms::makeLabel(this, Heading);
        }
    }

    Button20 = new forms::TButton(this);
    Button20->setObjectName(QStringLiteral("Button20"));
    Button20->setGeometry(352, 496, 75, 25);
    Button20->setFont(forms::formFont(11, forms::Bold));
    Button20->setCaption(QStringLiteral("Выход"));
    connect(Button20, &QPushButton::clicked, this, &TForm2::Button20Click);

    QWidget *previous = nullptr;
    for (const LabButton &row : LabButtons) {
        if (previous) {
            setTabOrder(previous, this->*row.member);
        }
        previous = this->*row.member;
    }
    setTabOrder(previous, Button20);
}

void TForm2::labButtonClick(const forms::TButton *button)
{
    for (const LabButton &row : LabButtons) {
        if (this->*row.member == button) {
            const auto start = [labNumber = row.labNumber] {
                // Set first: the test window's show hook reads it inside Show().
                LabNumber = labNumber;
                Form3->Show();
            };
            if (beforeTest) {
                beforeTest(row.labNumber, start);
            } else {
                start();
            }
            return;
        }
    }
}

void TForm2::Button20Click()
{
    forms::Application::Terminate();
}
