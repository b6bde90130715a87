// Every text of the bank fits its control in the faces in use: answers on
// one line of an answer button, questions in the question box.
#include "support.h"

#include "LRN1/textfit.h"
#include "Labi/studentform.h"
#include "bank/bank.h"

#include <QFontInfo>
#include <QScrollBar>

namespace {

// The longest group and the longest name the dialog is laid out for, among
// enough groups and students that both lists scroll.
constexpr auto LongestGroup = u"ЭиУП-23-1 (маг.)";

std::shared_ptr<const journal::Roster> longRoster()
{
    auto roster = std::make_shared<journal::Roster>();
    roster->entries.push_back({QString::fromUtf16(LongestGroup), u"Константинопольская"_qs,
                               u"Александра"_qs, u"Владимировна"_qs});
    for (int i = 1; i <= 30; ++i) {
        roster->entries.push_back(
            {i % 2 ? QString::fromUtf16(LongestGroup) : QStringLiteral("ХТ-%1").arg(i),
             QStringLiteral("Студентов"), QStringLiteral("Студент"),
             QStringLiteral("Студентович %1").arg(i)});
    }
    return roster;
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { support::createWindows(); }

    void faceInUse()
    {
        // Print the face, so that a failure below can be read against it.
        const QFontInfo info(Form3->Button1->font());
        qInfo("answer buttons use %s, %d px", qPrintable(info.family()), info.pixelSize());
        QVERIFY(info.family() == u"MS Sans Serif"_qs || info.family() == u"Liberation Sans"_qs);
        QCOMPARE(info.pixelSize(), 11);
    }

    void everyTextFits_data()
    {
        QTest::addColumn<int>("lab");
        for (const bank::LabBlock *block : bank::LabBlocks) {
            QTest::addRow("work %d", block->labNumber) << block->labNumber;
        }
    }

    // Measured as the program measures a bank file at start.
    void everyTextFits()
    {
        QFETCH(int, lab);
        const TextFit fit = firstUnfitText(*Form3, *bank::findLabBlock(lab));
        QVERIFY2(fit.finding.rule == bank::Rule::none,
                 qPrintable(QStringLiteral("question %1, field %2 needs %3 px of %4: %5")
                                .arg(fit.finding.question)
                                .arg(fit.field)
                                .arg(fit.needed)
                                .arg(fit.room)
                                .arg(fit.text)));
    }

    void fixedTextsFit()
    {
        for (const TForm2::LabButton &row : TForm2::LabButtons) {
            forms::TButton *button = Form2->*row.member;
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->caption()));
        }
        // The three notices each keep to one line.
        for (forms::TLabel *label : {Form3->Label13, Form3->Label14, Form3->Label15}) {
            QVERIFY2(label->height() <= 16 + 2, qPrintable(label->caption()));
        }
        QVERIFY(Form3->SpeedButton1->sizeHint().width() <= Form3->SpeedButton1->width());
    }

    // The journal's question before a test, typed and chosen from a roster:
    // each text on one line of its label, the buttons' captions within the
    // buttons, every control shown within the form.
    void studentFormFits_data()
    {
        QTest::addColumn<bool>("roster");
        QTest::newRow("the name typed") << false;
        QTest::newRow("chosen from a roster") << true;
    }
    void studentFormFits()
    {
        QFETCH(bool, roster);
        StudentForm form(Form2);
        form.setRoster(roster ? longRoster() : nullptr, false);
        form.Ask(9, {});
        QCOMPARE(form.choosing(), roster);
        QList<QPair<forms::TLabel *, QString>> texts {
            {form.Label2, QString::fromUtf16(StudentForm::Refusal)},
            {form.Label2, QString::fromUtf16(StudentForm::ChoiceRefusal)},
            {form.Label2, QString::fromUtf16(StudentForm::NotRecorded)},
        };
        for (const bank::LabBlock *block : bank::LabBlocks) {
            texts.append({form.Label3, StudentForm::workLine(block->labNumber)});
        }
        if (roster) {
            texts.append({form.Label4, form.Label4->caption()});
            texts.append({form.Label5, form.Label5->caption()});
        } else {
            texts.append({form.Label1, form.Label1->caption()});
        }
        for (const auto &[label, text] : texts) {
            label->setCaption(text);
            const QSize needed = label->sizeHint();
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height() + 2,
                     qPrintable(text));
        }
        for (forms::TButton *button : {form.Button1, form.Button2, form.Button3}) {
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->caption()));
        }
        for (QLineEdit *field : {form.Edit2, form.Edit3}) {
            const int hint = field->fontMetrics().horizontalAdvance(field->placeholderText());
            QVERIFY2(hint + 8 <= field->width(), qPrintable(field->placeholderText()));
        }
        for (QWidget *w : form.findChildren<QWidget *>()) {
            if (w->isVisible() && w->parentWidget() == &form) {
                QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->objectName()));
            }
        }
        if (!roster) {
            return;
        }
        // The longest group and name a roster is designed for, whole beside
        // the scroll bar that a long list has; the lists show whole rows.
        form.ListBox1->choose(0);
        QApplication::processEvents();
        for (forms::TListBox *list : {form.ListBox1, form.ListBox2}) {
            QVERIFY(list->verticalScrollBar()->isVisible());
            const int widest = list->sizeHintForColumn(0);
            QVERIFY2(widest <= list->viewport()->width(),
                     qPrintable(QStringLiteral("%1: %2 px of %3")
                                    .arg(list->objectName())
                                    .arg(widest)
                                    .arg(list->viewport()->width())));
            QVERIFY2(list->viewport()->height() % list->rowHeight() == 0,
                     qPrintable(QStringLiteral("%1: rows of %2 px in %3 px")
                                    .arg(list->objectName())
                                    .arg(list->rowHeight())
                                    .arg(list->viewport()->height())));
        }
        form.Close();
    }

    // The longest texts a roster keeps (200 characters, journal/roster.cpp)
    // are cut at their end on one row: the list never scrolls sideways, so
    // every other row still shows its beginning.
    void theLongestRosterTextsAreCutAtTheirEnd()
    {
        const QString group = QStringLiteral("ЭиУП-23-1 (маг.) ") + QString(183, u'Щ');
        const QString surname = u"Константинопольская-"_qs + QString(80, u'щ');
        const QString name = QString(99, u'Ю');
        auto roster = std::make_shared<journal::Roster>();
        roster->entries.push_back({group, surname, name, QString()});
        roster->entries.push_back({group, u"Гончарова"_qs, u"Анна"_qs, QString()});
        QCOMPARE(roster->entries.front().fullName().size(), 200);
        QCOMPARE(group.size(), 200);
        StudentForm form(Form2);
        form.setRoster(roster, false);
        form.Ask(9, {});
        form.ListBox1->choose(0);
        form.ListBox2->type(surname.left(5));
        QApplication::processEvents();
        for (forms::TListBox *list : {form.ListBox1, form.ListBox2}) {
            QVERIFY2(list->chosen() >= 0, qPrintable(list->objectName()));
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
            const QRect row = list->visualRect(list->currentIndex());
            QCOMPARE(row.left(), 0);
            QCOMPARE(row.height(), list->rowHeight());
        }
        form.Close();
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
