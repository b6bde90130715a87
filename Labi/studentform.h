// The journal's question before a test: who takes it. Without a roster the
// student types surname, name and group; with one, chooses the group, then
// themselves in it, or types after all («Нет в списке») unless the roster
// is the only way. Either way the chosen work heads the form, so that a
// wrong lab button shows before the test. Empty each time it opens, so that
// no one inherits the last name.
#pragma once

#include "forms/controls.h"
#include "forms/listbox.h"
#include "forms/tform.h"
#include "journal/roster.h"

#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>

class StudentForm : public forms::TForm
{
    Q_OBJECT
public:
    explicit StudentForm(forms::TForm *owner);

    forms::TLabel *Label3 = nullptr; // the work
    // Typing the name.
    forms::TLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    // Choosing from the roster: what was typed above each list.
    forms::TLabel *Label4 = nullptr;
    QLineEdit *Edit2 = nullptr;
    forms::TListBox *ListBox1 = nullptr; // the groups
    forms::TLabel *Label5 = nullptr;
    QLineEdit *Edit3 = nullptr;
    forms::TListBox *ListBox2 = nullptr; // the chosen group's students
    forms::TLabel *Label2 = nullptr; // the refusal
    forms::TButton *Button1 = nullptr; // OK
    forms::TButton *Button2 = nullptr; // Отмена
    forms::TButton *Button3 = nullptr; // Нет в списке

    struct Answer
    {
        QString student; // as typed, or the roster's full name
        std::optional<journal::RosterEntry> entry; // when chosen from the roster
    };

    // The roster to choose from; none, or one with no students: typed.
    // rosterOnly: no typing a name the roster lacks. Given while the form
    // is open, what the student has chosen or typed in it stays.
    void setRoster(std::shared_ptr<const journal::Roster> roster, bool rosterOnly);
    bool hasRoster() const { return m_roster && !m_roster->isEmpty(); }

    // Opens the form empty for a work; given a name, it calls accepted;
    // cancelled, it calls nothing.
    void Ask(int labNumber, std::function<void(const Answer &)> accepted);
    // A line the form shows while no refusal is there (empty: none): the
    // journal cannot record the test.
    void setWarning(const QString &warning);
    QString warning() const { return m_warning; }
    // Whether the lists are shown rather than the name's field.
    bool choosing() const { return m_choosing; }

    // «ЛР 9. Определение концентрации пыли в воздухе рабочей зоны.»
    static QString workLine(int labNumber);

    static constexpr auto Prompt = u"Фамилия, имя, группа";
    static constexpr auto Refusal = u"Введите фамилию, имя и группу.";
    static constexpr auto ChoiceRefusal = u"Выберите группу и студента из списка.";
    static constexpr auto GroupCaption = u"Группа";
    static constexpr auto StudentCaption = u"Студент";
    static constexpr auto NotListedCaption = u"Нет в списке";
    static constexpr auto TypedHint = u"наберите начало";
    static constexpr auto NotRecorded = u"Журнал не записывается: сообщите преподавателю.";

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void FormShow() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showLayout(bool choosing);
    void fillGroups();
    void fillStudents();
    void groupEntered();
    void refuse(const QString &text, QWidget *focus);
    void clearRefusal();

    std::shared_ptr<const journal::Roster> m_roster;
    bool m_rosterOnly = false;
    bool m_choosing = false;
    bool m_notListed = false; // «Нет в списке» pressed since the form opened
    QString m_warning;
    std::vector<QString> m_groups; // the list's ids index it
    std::function<void(const Answer &)> m_accepted;
};
