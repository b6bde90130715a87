#include "studentform.h"

#include "LRN1/spokentext.h"
#include "bank/current.h"
#include "bank/records.h"
#include "journal/record.h"

#include <QPainter>
#include <QRegularExpression>
#include <qdrawutil.h>

namespace colors = forms::colors;

namespace {

// The name's field on the form's upper part; with a roster the two lists
// side by side in its place, the group's narrow, the student's wide enough
// for «Константинопольская Александра Владимировна» beside a scroll bar.
// clang-format off
constexpr forms::LabelDesign WorkLabel {"Label3", 16, 12, 488, 16, u"", 11, forms::Bold, colors::Navy, Qt::AlignLeft, false, false};
constexpr forms::LabelDesign PromptLabel {"Label1", 16, 40, 488, 16, StudentForm::Prompt, 13, forms::Bold, colors::WindowText, Qt::AlignLeft, false, false};
constexpr forms::LabelDesign GroupLabel {"Label4", 16, 40, 136, 16, StudentForm::GroupCaption, 13, forms::Bold, colors::WindowText, Qt::AlignLeft, false, false};
constexpr forms::LabelDesign StudentLabel {"Label5", 160, 40, 344, 16, StudentForm::StudentCaption, 13, forms::Bold, colors::WindowText, Qt::AlignLeft, false, false};
constexpr forms::LabelDesign RefusalLabel {"Label2", 16, 92, 488, 16, u"", 11, forms::Regular, colors::Red, Qt::AlignLeft, false, false};
// clang-format on

constexpr QRect EditGeometry {16, 60, 488, 24};
constexpr QRect GroupTypedGeometry {16, 60, 136, 24};
constexpr QRect GroupListGeometry {16, 88, 136, 156};
constexpr QRect StudentTypedGeometry {160, 60, 344, 24};
constexpr QRect StudentListGeometry {160, 88, 344, 156};

// What moves between the two ways: the refusal's line, the buttons' row
// and the form's height.
struct Layout
{
    QSize form;
    int refusalTop;
    int buttonsTop;
};
constexpr Layout Typing {{520, 157}, 92, 116};
constexpr Layout Choosing {{520, 317}, 252, 276};

constexpr int OkLeft = 336;
constexpr int CancelLeft = 424;
constexpr int NotListedLeft = 16;
constexpr QSize ButtonSize {80, 25};
constexpr QSize NotListedSize {112, 25};

forms::TButton *makeButton(StudentForm *form, const char *name, const QString &caption)
{
    auto *button = new forms::TButton(form);
    button->setObjectName(QLatin1String(name));
    button->resize(ButtonSize);
    button->setFont(forms::formFont(11, forms::Bold));
    button->setCaption(caption);
    return button;
}

// Shows what was typed into the list below it: not a stop of its own, a
// click on it goes to the list.
QLineEdit *makeTypedField(StudentForm *form, const char *name, const QRect &geometry,
                          forms::TListBox *list, const QString &caption)
{
    auto *field = new QLineEdit(form);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(geometry);
    field->setFont(forms::formFont(13));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    field->setFocusProxy(list);
    field->setPlaceholderText(QString::fromUtf16(StudentForm::TypedHint));
    field->setAccessibleName(caption + QStringLiteral(": набрано"));
    QObject::connect(list, &forms::TListBox::typedChanged, field, &QLineEdit::setText);
    return field;
}

forms::TListBox *makeList(StudentForm *form, const char *name, const QRect &geometry,
                          forms::TLabel *label)
{
    auto *list = new forms::TListBox(form);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setFont(forms::formFont(13));
    list->setAccessibleName(label->caption());
    label->setBuddy(list);
    return list;
}

} // namespace

StudentForm::StudentForm(forms::TForm *owner) : forms::TForm(owner, forms::TForm::Dialog)
{
    setObjectName(QStringLiteral("StudentForm"));
    setCaption(QString::fromUtf16(Prompt));
    setAccessibleName(caption());
    setColor(colors::BtnFace);
    setFont(forms::formFont(11));
    forms::setTextColor(this, colors::WindowText);

    Label3 = forms::makeLabel(this, WorkLabel);

    Label1 = forms::makeLabel(this, PromptLabel);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(EditGeometry);
    Edit1->setFont(forms::formFont(13));
    // No longer than a record's name may be, also when pasted.
    Edit1->setMaxLength(journal::MaxStudentLength);
    Edit1->setAccessibleName(Label1->caption());
    Label1->setBuddy(Edit1);
    connect(Edit1, &QLineEdit::textEdited, this, &StudentForm::clearRefusal);

    Label4 = forms::makeLabel(this, GroupLabel);
    ListBox1 = makeList(this, "ListBox1", GroupListGeometry, Label4);
    Edit2 = makeTypedField(this, "Edit2", GroupTypedGeometry, ListBox1, Label4->caption());
    Label5 = forms::makeLabel(this, StudentLabel);
    ListBox2 = makeList(this, "ListBox2", StudentListGeometry, Label5);
    Edit3 = makeTypedField(this, "Edit3", StudentTypedGeometry, ListBox2, Label5->caption());
    for (forms::TListBox *list : {ListBox1, ListBox2}) {
        connect(list, &forms::TListBox::typedChanged, this, &StudentForm::clearRefusal);
        connect(list, &forms::TListBox::chosenChanged, this, &StudentForm::clearRefusal);
    }
    connect(ListBox1, &forms::TListBox::chosenChanged, this, &StudentForm::fillStudents);
    connect(ListBox1, &forms::TListBox::entered, this, &StudentForm::groupEntered);
    connect(ListBox2, &forms::TListBox::entered, this, &StudentForm::Button1Click);

    Label2 = forms::makeLabel(this, RefusalLabel);

    Button1 = makeButton(this, "Button1", QStringLiteral("OK"));
    connect(Button1, &QPushButton::clicked, this, &StudentForm::Button1Click);
    Button2 = makeButton(this, "Button2", QStringLiteral("Отмена"));
    connect(Button2, &QPushButton::clicked, this, &StudentForm::Button2Click);
    Button3 = makeButton(this, "Button3", QString::fromUtf16(NotListedCaption));
    Button3->resize(NotListedSize);
    connect(Button3, &QPushButton::clicked, this, &StudentForm::Button3Click);

    // The hidden ones drop out: the field, OK, Отмена; or the group, the
    // student, OK, Отмена, «Нет в списке».
    setTabOrder(Edit1, ListBox1);
    setTabOrder(ListBox1, ListBox2);
    setTabOrder(ListBox2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setDialogButtons(Button1, Button2);
    showLayout(false);
}

QString StudentForm::workLine(int labNumber)
{
    const bank::LabBlock *block = bank::inUse().find(labNumber);
    if (!block) {
        return {};
    }
    // The bank's title ends with the tag the test window's heading shows.
    static const QRegularExpression tag(QStringLiteral("\\s*ЛР N\\d+$"));
    QString title = bank::toQString(block->title);
    title.remove(tag);
    return QStringLiteral("ЛР %1. %2").arg(QString::number(labNumber), title);
}

void StudentForm::setRoster(std::shared_ptr<const journal::Roster> roster, bool rosterOnly)
{
    if (roster == m_roster && rosterOnly == m_rosterOnly) {
        return; // a look that found the file unreadable again: the lists as they are
    }
    m_rosterOnly = rosterOnly;
    const QString group = ListBox1->chosenText();
    const QString groupTyped = ListBox1->typed();
    const int entry = ListBox2->chosen();
    const QString studentKey
        = entry >= 0 && m_roster && entry < static_cast<int>(m_roster->entries.size())
        ? m_roster->entries[static_cast<size_t>(entry)].key()
        : QString();
    const QString studentTyped = ListBox2->typed();
    m_roster = std::move(roster);
    if (!isVisible()) {
        return;
    }
    if (!hasRoster()) {
        if (m_choosing) {
            showLayout(false);
            Edit1->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (!m_choosing) {
        // Read while the form was open: the lists, unless a name is being typed.
        if (!Edit1->text().isEmpty() || m_notListed) {
            return;
        }
        showLayout(true);
        fillGroups();
        ListBox1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The lists anew, with what was chosen and typed in them, where it still is.
    Button3->setVisible(!m_rosterOnly);
    fillGroups();
    ListBox1->type(groupTyped);
    const auto at = std::find_if(m_groups.begin(), m_groups.end(), [&group](const QString &g) {
        return journal::groupKey(g) == journal::groupKey(group);
    });
    if (!group.isEmpty() && at != m_groups.end()) {
        ListBox1->choose(static_cast<int>(at - m_groups.begin()));
    }
    ListBox2->type(studentTyped);
    if (!studentKey.isEmpty() && !ListBox1->chosenText().isEmpty()) {
        const int found = m_roster->find(ListBox1->chosenText(), studentKey);
        if (found >= 0) {
            ListBox2->choose(found);
        }
    }
}

void StudentForm::Ask(int labNumber, std::function<void(const Answer &)> accepted)
{
    m_accepted = std::move(accepted);
    Label3->setCaption(workLine(labNumber));
    Show();
}

void StudentForm::showLayout(bool choosing)
{
    m_choosing = choosing;
    const Layout &layout = choosing ? Choosing : Typing;
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Edit1)}) {
        w->setVisible(!choosing);
    }
    for (QWidget *w :
         std::initializer_list<QWidget *> {Label4, Edit2, ListBox1, Label5, Edit3, ListBox2}) {
        w->setVisible(choosing);
    }
    Button3->setVisible(choosing && !m_rosterOnly);
    Label2->move(Label2->x(), layout.refusalTop);
    Button1->move(OkLeft, layout.buttonsTop);
    Button2->move(CancelLeft, layout.buttonsTop);
    Button3->move(NotListedLeft, layout.buttonsTop);
    setDialogSize(layout.form);
    update();
}

void StudentForm::fillGroups()
{
    m_groups.clear();
    std::vector<forms::TListBox::Item> items;
    if (hasRoster()) {
        for (const QString &group : m_roster->groups()) {
            items.push_back({group, static_cast<int>(m_groups.size())});
            m_groups.push_back(group);
        }
    }
    ListBox1->setItems(std::move(items));
    fillStudents();
}

void StudentForm::fillStudents()
{
    std::vector<forms::TListBox::Item> items;
    const int group = ListBox1->chosen();
    if (hasRoster() && group >= 0 && group < static_cast<int>(m_groups.size())) {
        for (int entry : m_roster->studentsOf(m_groups[static_cast<size_t>(group)])) {
            items.push_back({m_roster->entries[static_cast<size_t>(entry)].fullName(), entry});
        }
    }
    ListBox2->setItems(std::move(items));
}

void StudentForm::setWarning(const QString &warning)
{
    const bool shown = Label2->caption() == m_warning;
    m_warning = warning;
    if (shown || Label2->caption().isEmpty()) {
        Label2->setCaption(m_warning);
    }
}

void StudentForm::FormShow()
{
    Edit1->clear();
    // A journal that cannot be written is said before the test, not lost in silence.
    Label2->setCaption(m_warning);
    m_notListed = false;
    showLayout(hasRoster());
    // Read out after the window's name, before the focused control.
    announce(spokenText(m_warning.isEmpty()
                            ? Label3->caption()
                            : Label3->caption() + QStringLiteral(". ") + m_warning));
    if (!m_choosing) {
        Edit1->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    fillGroups();
    if (m_groups.size() == 1) {
        // One group: nothing to choose there.
        ListBox1->choose(0);
        ListBox2->setFocus(Qt::ActiveWindowFocusReason);
    } else {
        ListBox1->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void StudentForm::clearRefusal()
{
    if (Label2->caption() != m_warning) {
        Label2->setCaption(m_warning);
    }
}

void StudentForm::refuse(const QString &text, QWidget *focus)
{
    Label2->setCaption(text);
    if (focusWidget() == focus) {
        announce(Label2->caption(), Then::FocusedControl);
    } else {
        // The refusal first, then the control the focus goes to.
        announce(Label2->caption());
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void StudentForm::groupEntered()
{
    if (ListBox1->chosen() < 0) {
        refuse(QString::fromUtf16(ChoiceRefusal), ListBox1);
        return;
    }
    ListBox2->setFocus(Qt::TabFocusReason);
}

void StudentForm::Button1Click()
{
    Answer answer;
    if (m_choosing) {
        const int entry = ListBox2->chosen();
        if (entry < 0 || !hasRoster() || entry >= static_cast<int>(m_roster->entries.size())) {
            refuse(QString::fromUtf16(ChoiceRefusal), ListBox1->chosen() < 0 ? ListBox1 : ListBox2);
            return;
        }
        answer.entry = m_roster->entries[static_cast<size_t>(entry)];
        answer.student = answer.entry->fullName();
    } else {
        // What a paste may bring and no record holds (tabs, control and
        // direction characters) leaves the name: the student cannot see it
        // to take it out.
        answer.student = journal::recordText(Edit1->text(), journal::MaxStudentLength);
        if (answer.student.trimmed().isEmpty()) {
            refuse(QString::fromUtf16(Refusal), Edit1);
            return;
        }
    }
    const auto accepted = std::move(m_accepted);
    m_accepted = nullptr;
    Close();
    if (accepted) {
        accepted(answer);
    }
}

void StudentForm::Button2Click()
{
    m_accepted = nullptr;
    Close();
}

void StudentForm::Button3Click()
{
    if (!m_choosing || m_rosterOnly) {
        return;
    }
    m_notListed = true;
    Label2->setCaption(m_warning);
    showLayout(false);
    Edit1->setFocus(Qt::OtherFocusReason);
}

void StudentForm::paintEvent(QPaintEvent *event)
{
    forms::TForm::paintEvent(event);
    // A raised edge, as a dialog has, on a form without a frame.
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}
