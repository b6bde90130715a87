// The journal's question of who takes the test, driven by keys as a
// student drives it: the work at the top, the group then the student from
// the roster by the letters typed, «Нет в списке» to typing, and a roster
// that comes or changes while the form is open.
#include "support.h"

#include "Labi/studentform.h"
#include "forms/accessibility.h"
#include "forms/listbox.h"

#include <QSignalSpy>

namespace {

journal::RosterEntry person(const QString &group, const QString &fullName)
{
    const QStringList words = fullName.split(u' ');
    return {group, words.value(0), words.value(1), words.mid(2).join(u' ')};
}

// Two groups of the course and one of another year; ё and е, a long name.
std::shared_ptr<const journal::Roster> courseRoster(const QStringList &extra = {})
{
    auto roster = std::make_shared<journal::Roster>();
    roster->source = QStringLiteral("/srv/roster.csv");
    const QStringList rows = QStringList {
        u"ХТ-23|Гончарова Анна Петровна"_qs,
        u"ХТ-23|Алёшин Пётр Ильич"_qs,
        u"ИБ-22|Петров Пётр Петрович"_qs,
        u"ХТ-23|Константинопольская Александра Владимировна"_qs,
        u"ИБ-22|Сидоров Иван"_qs,
        u"ХТ-21|Ёлкина Мария Олеговна"_qs,
    } + extra;
    for (const QString &row : rows) {
        roster->entries.push_back(person(row.section(u'|', 0, 0), row.section(u'|', 1)));
    }
    return roster;
}

std::shared_ptr<const journal::Roster> oneGroup()
{
    auto roster = std::make_shared<journal::Roster>();
    roster->entries.push_back(person(u"ХТ-23"_qs, u"Гончарова Анна Петровна"_qs));
    roster->entries.push_back(person(u"ХТ-23"_qs, u"Алёшин Пётр Ильич"_qs));
    return roster;
}

QStringList shown(const forms::TListBox *list)
{
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        texts << list->model()->index(row, 0).data().toString();
    }
    return texts;
}

// Keys as the keyboard sends them, through the dialog keys.
void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
}
// Each character as a key with its text (QTest::keyClicks knows ASCII only).
void typeText(const QString &text)
{
    for (const QChar c : text) {
        const int key = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &event);
        }
    }
}

} // namespace

class TestStudentForm : public QObject
{
    Q_OBJECT

    StudentForm *form = nullptr;
    std::optional<StudentForm::Answer> answer;

    void ask(int work = 9)
    {
        answer.reset();
        form->Ask(work, [this](const StudentForm::Answer &a) { answer = a; });
        QApplication::setActiveWindow(form);
        QVERIFY(form->isVisible());
    }

private slots:
    void initTestCase()
    {
        support::createWindows();
        Form2->Show();
        form = new StudentForm(Form2);
    }

    void cleanup()
    {
        form->Close();
        form->setRoster(nullptr, false);
    }

    // What letters find in a list: any word's beginning, case, ё and е,
    // blanks and punctuation aside; what finds nothing is refused.
    void lettersNarrowTheList_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("left"); // empty: refused, all left
        const QStringList names {u"Алёшин Пётр Ильич"_qs, u"Гончарова Анна Петровна"_qs,
                                 u"Иванова Алёна Сергеевна"_qs, u"Федоров Илья"_qs,
                                 u"Салтыков-Щедрин Михаил"_qs};
        const QStringList groups {u"ХТ-23"_qs, u"ИБ-22"_qs, u"ХТ-21"_qs, u"ИБ-23"_qs};
        QTest::newRow("е typed finds ё, and any word")
            << names << u"але"_qs << QStringList {names[0], names[2]};
        QTest::newRow("capitals and ё typed")
            << names << u"АЛЁ"_qs << QStringList {names[0], names[2]};
        QTest::newRow("ё typed finds е") << names << u"фё"_qs << QStringList {names[3]};
        QTest::newRow("the name after the surname")
            << names << u"анна"_qs << QStringList {names[1]};
        QTest::newRow("surname and name, a blank between")
            << names << u"гончарова а"_qs << QStringList {names[1]};
        QTest::newRow("the second half of a double surname")
            << names << u"щед"_qs << QStringList {names[4]};
        QTest::newRow("inside a word finds nothing") << names << u"нна"_qs << QStringList {};
        QTest::newRow("a blank alone chooses no one") << names << u" "_qs << names;
        QTest::newRow("a group without its dash")
            << groups << u"хт23"_qs << QStringList {groups[0]};
        QTest::newRow("a group with a blank for the dash")
            << groups << u"ИБ 2"_qs << QStringList {groups[1], groups[3]};
        QTest::newRow("the year alone") << groups << u"23"_qs << QStringList {groups[0], groups[3]};
    }
    void lettersNarrowTheList()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, typed);
        QFETCH(QStringList, left);
        forms::TListBox list(nullptr);
        std::vector<forms::TListBox::Item> rows;
        for (const QString &text : items) {
            rows.push_back({text, static_cast<int>(rows.size()) + 10});
        }
        list.setItems(rows);
        QCOMPARE(list.chosen(), -1);
        QCOMPARE(list.type(typed), !left.isEmpty());
        if (left.isEmpty()) {
            QCOMPARE(shown(&list), items);
            QCOMPARE(list.typed(), QString());
            QCOMPARE(list.chosen(), -1);
            return;
        }
        QCOMPARE(shown(&list), left);
        if (forms::TListBox::fold(typed).isEmpty()) {
            QCOMPARE(list.chosen(), -1);
            return;
        }
        // The first one left is chosen.
        QCOMPARE(list.chosenText(), left.first());
        QCOMPARE(list.chosen(), static_cast<int>(items.indexOf(left.first())) + 10);
    }

    // The chosen work heads the form, without the test window's tag.
    void theWorkHeadsTheForm_data()
    {
        QTest::addColumn<int>("work");
        QTest::addColumn<QString>("line");
        QTest::newRow("work 9")
            << 9 << u"ЛР 9. Определение концентрации пыли в воздухе рабочей зоны."_qs;
        QTest::newRow("work 1, its title cut short")
            << 1 << u"ЛР 1. Исследование электробезопастности..."_qs;
        QTest::newRow("work 30") << 30 << u"ЛР 30. Определение шума транспортного потока."_qs;
    }
    void theWorkHeadsTheForm()
    {
        QFETCH(int, work);
        QFETCH(QString, line);
        for (auto roster : {std::shared_ptr<const journal::Roster>(), courseRoster()}) {
            form->setRoster(roster, false);
            ask(work);
            QCOMPARE(form->Label3->caption(), line);
            QVERIFY(form->Label3->isVisible());
            form->Close();
        }
    }

    // The whole way by keys: letters and Enter in the group, letters, an
    // arrow and Enter in the student; the entry comes back as the roster has it.
    void theGroupThenTheStudentByKeys()
    {
        form->setRoster(courseRoster(), false);
        ask();
        QVERIFY(form->choosing());
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
        QCOMPARE(shown(form->ListBox1), (QStringList {u"ХТ-23"_qs, u"ИБ-22"_qs, u"ХТ-21"_qs}));
        typeText(u"хт2"_qs);
        QCOMPARE(form->Edit2->text(), u"хт2"_qs);
        QCOMPARE(form->ListBox1->chosenText(), u"ХТ-23"_qs);
        press(Qt::Key_Down);
        QCOMPARE(form->ListBox1->chosenText(), u"ХТ-21"_qs);
        QCOMPARE(shown(form->ListBox2), QStringList {u"Ёлкина Мария Олеговна"_qs});
        press(Qt::Key_Up);
        QCOMPARE(form->ListBox1->chosenText(), u"ХТ-23"_qs);
        QCOMPARE(form->ListBox2->count(), 3);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        typeText(u"але"_qs);
        QCOMPARE(form->ListBox2->chosenText(), u"Алёшин Пётр Ильич"_qs);
        press(Qt::Key_Down);
        QCOMPARE(form->ListBox2->chosenText(), u"Константинопольская Александра Владимировна"_qs);
        press(Qt::Key_Return);
        QVERIFY(!form->isVisible());
        QVERIFY(answer && answer->entry);
        QCOMPARE(answer->student, u"Константинопольская Александра Владимировна"_qs);
        QCOMPARE(answer->entry->group, u"ХТ-23"_qs);
        QCOMPARE(answer->entry->surname, u"Константинопольская"_qs);
        QCOMPARE(answer->entry->patronymic, u"Владимировна"_qs);
    }

    // Enter pressed on and on never takes a student nobody chose: the
    // group's Enter moves on, the student's refuses until one is chosen.
    void enterAloneChoosesNoOne()
    {
        form->setRoster(courseRoster(), false);
        ask();
        press(Qt::Key_Return);
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::ChoiceRefusal));
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
        press(Qt::Key_Down);
        QCOMPARE(form->Label2->caption(), QString());
        QCOMPARE(form->ListBox1->chosenText(), u"ХТ-23"_qs);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        QCOMPARE(form->ListBox2->chosen(), -1);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        QVERIFY(form->isVisible());
        QVERIFY(!answer);
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::ChoiceRefusal));
        // OK refuses alike, and the focus goes where the choice is missing.
        form->Button1->setFocus();
        form->Button1->click();
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        // The first arrow chooses the first student, not the second.
        press(Qt::Key_Down);
        QCOMPARE(form->Label2->caption(), QString());
        QCOMPARE(form->ListBox2->chosenText(), shown(form->ListBox2).first());
    }

    void tabGoesRoundInItsOrder_data()
    {
        QTest::addColumn<bool>("rosterOnly");
        QTest::newRow("with «Нет в списке»") << false;
        QTest::newRow("roster only") << true;
    }
    void tabGoesRoundInItsOrder()
    {
        QFETCH(bool, rosterOnly);
        form->setRoster(courseRoster(), rosterOnly);
        ask();
        QList<QWidget *> order {form->ListBox1, form->ListBox2, form->Button1, form->Button2};
        if (!rosterOnly) {
            order << form->Button3;
        }
        QCOMPARE(form->tabControls(), order);
        QCOMPARE(form->Button3->isVisible(), !rosterOnly);
        for (int i = 1; i <= order.size(); ++i) {
            press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order.at(i % order.size()));
        }
        // Right and Left go from list to list; Up and Down stay in one.
        form->ListBox1->setFocus();
        press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        press(Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
        // Space is typed, not a press: a name has blanks.
        form->ListBox2->setFocus();
        typeText(u"гончарова"_qs);
        press(Qt::Key_Space);
        QCOMPARE(form->ListBox2->typed(), u"гончарова "_qs);
        QVERIFY(form->isVisible());
    }

    // «Нет в списке»: the name's field and its refusal, as without a roster.
    void notListedTypesTheName()
    {
        form->setRoster(courseRoster(), false);
        ask();
        typeText(u"хт"_qs);
        form->Button3->setFocus();
        press(Qt::Key_Return);
        QVERIFY(!form->choosing());
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QVERIFY(form->Edit1->isVisible() && !form->ListBox1->isVisible());
        QCOMPARE(form->tabControls(),
                 (QList<QWidget *> {form->Edit1, form->Button1, form->Button2}));
        press(Qt::Key_Return);
        QCOMPARE(form->Label2->caption(), QString::fromUtf16(StudentForm::Refusal));
        typeText(u"Новиков Олег, ХТ-23"_qs);
        QCOMPARE(form->Label2->caption(), QString());
        press(Qt::Key_Return);
        QVERIFY(answer);
        QCOMPARE(answer->student, u"Новиков Олег, ХТ-23"_qs);
        QVERIFY(!answer->entry);
        // The next opening offers the lists again, empty.
        ask();
        QVERIFY(form->choosing());
        QCOMPARE(form->ListBox1->typed(), QString());
        QCOMPARE(form->ListBox1->chosen(), -1);
        QCOMPARE(form->ListBox2->count(), 0);
    }

    void withoutARosterTheNameIsTyped_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("none") << false;
        QTest::newRow("one without students") << true;
    }
    void withoutARosterTheNameIsTyped()
    {
        QFETCH(bool, given);
        form->setRoster(given ? std::make_shared<const journal::Roster>() : nullptr, true);
        ask();
        QVERIFY(!form->choosing());
        QCOMPARE(QApplication::focusWidget(), form->Edit1);
        QVERIFY(!form->Button3->isVisible());
        typeText(u"Петров"_qs);
        press(Qt::Key_Return);
        QVERIFY(answer && !answer->entry);
        QCOMPARE(answer->student, u"Петров"_qs);
    }

    // A roster of one group: the group is chosen, the focus in the students.
    void oneGroupIsChosenAlready()
    {
        form->setRoster(oneGroup(), false);
        ask();
        QCOMPARE(form->ListBox1->chosenText(), u"ХТ-23"_qs);
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        QCOMPARE(form->ListBox2->chosen(), -1);
    }

    // A roster read anew while the form is open: what was typed and chosen
    // stays, and the new student is there.
    void aNewRosterKeepsTheChoice()
    {
        form->setRoster(courseRoster(), false);
        ask();
        typeText(u"хт-23"_qs);
        press(Qt::Key_Return);
        typeText(u"гон"_qs);
        QCOMPARE(form->ListBox2->chosenText(), u"Гончарова Анна Петровна"_qs);
        form->setRoster(courseRoster({u"ХТ-23|Гонта Олег"_qs}), false);
        QCOMPARE(form->ListBox1->chosenText(), u"ХТ-23"_qs);
        QCOMPARE(form->ListBox2->typed(), u"гон"_qs);
        QCOMPARE(form->ListBox2->chosenText(), u"Гончарова Анна Петровна"_qs);
        QVERIFY(shown(form->ListBox2).contains(u"Гонта Олег"_qs));
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        press(Qt::Key_Return);
        QVERIFY(answer && answer->entry);
        QCOMPARE(answer->student, u"Гончарова Анна Петровна"_qs);
    }

    // A roster read anew before anything is chosen chooses nothing either.
    void aNewRosterChoosesNoOne()
    {
        form->setRoster(courseRoster(), false);
        ask();
        form->setRoster(courseRoster({u"ХТ-23|Гонта Олег"_qs}), false);
        QCOMPARE(form->ListBox1->chosen(), -1);
        QCOMPARE(form->ListBox2->count(), 0);
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
    }

    // The first reading comes after the form opened: the lists, unless the
    // student has begun to type a name.
    void aFirstRosterWhileOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("choosing");
        QTest::newRow("nothing typed yet") << QString() << true;
        QTest::newRow("a name begun") << u"Пет"_qs << false;
    }
    void aFirstRosterWhileOpen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, choosing);
        ask();
        QVERIFY(!form->choosing());
        typeText(typed);
        form->setRoster(courseRoster(), true);
        QCOMPARE(form->choosing(), choosing);
        QCOMPARE(QApplication::focusWidget(),
                 choosing ? static_cast<QWidget *>(form->ListBox1) : form->Edit1);
        QCOMPARE(form->Edit1->text(), typed);
    }

    // By mouse: a click on what was typed goes to its list, a double click
    // on a group goes on to its students, one on a student confirms.
    void theMouseAsWell()
    {
        form->setRoster(courseRoster(), false);
        ask();
        form->ListBox2->setFocus();
        QTest::mouseClick(form->Edit2, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
        const auto at = [](forms::TListBox *list, int row) {
            return list->visualRect(list->model()->index(row, 0)).center();
        };
        QTest::mouseDClick(form->ListBox1->viewport(), Qt::LeftButton, {}, at(form->ListBox1, 1));
        QCOMPARE(form->ListBox1->chosenText(), u"ИБ-22"_qs);
        QCOMPARE(QApplication::focusWidget(), form->ListBox2);
        QTest::mouseDClick(form->ListBox2->viewport(), Qt::LeftButton, {}, at(form->ListBox2, 1));
        QVERIFY(!form->isVisible());
        QVERIFY(answer && answer->entry);
        QCOMPARE(answer->student, u"Сидоров Иван"_qs);
    }

    // Escape from a list is Отмена, as anywhere in the form.
    void escapeFromAList()
    {
        form->setRoster(courseRoster(), false);
        ask();
        typeText(u"иб"_qs);
        press(Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(!answer);
    }

    // The refusal is read out as it appears, and leaves with the next key.
    void theRefusalIsAnnouncedAndLeaves()
    {
        form->setRoster(courseRoster(), false);
        ask();
        auto *announcer = form->findChild<forms::Announcer *>();
        QVERIFY(announcer);
        QCOMPARE(announcer->said(), form->Label3->caption());
        press(Qt::Key_Return);
        QCOMPARE(announcer->said(), QString::fromUtf16(StudentForm::ChoiceRefusal));
        typeText(u"и"_qs);
        QCOMPARE(form->Label2->caption(), QString());
    }

    // Screen readers get the lists by their labels, and the items whole.
    void theListsAreNamed()
    {
        form->setRoster(courseRoster(), false);
        ask();
        QCOMPARE(QAccessible::queryAccessibleInterface(form->ListBox1)->text(QAccessible::Name),
                 u"Группа"_qs);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->ListBox2)->text(QAccessible::Name),
                 u"Студент"_qs);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Button3)->text(QAccessible::Name),
                 u"Нет в списке"_qs);
        form->ListBox1->choose(0);
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(form->ListBox2);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            names << list->child(i)->text(QAccessible::Name);
        }
        QVERIFY2(names.contains(u"Константинопольская Александра Владимировна"_qs),
                 qPrintable(names.join(u", ")));
    }
};

QTEST_MAIN(TestStudentForm)
#include "tst_studentform.moc"
