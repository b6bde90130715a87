// Every text of the bank fits its control in the faces in use: answers on
// one line of an answer button, questions in the question box.
#include "support.h"

#include "Labi/studentform.h"
#include "bank/bank.h"

#include <QFontInfo>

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

    void everyTextFits()
    {
        QFETCH(int, lab);
        Form3->LoadLabBlock(lab);
        for (int i = 1; i <= QuestionCount; ++i) {
            Form3->Label4->setCaption(Questions[i].text);
            const int needed = Form3->Label4->heightForWidth(Form3->Label4->width());
            QVERIFY2(needed <= Form3->Label4->height(),
                     qPrintable(QStringLiteral("question %1 needs %2 px: %3")
                                    .arg(i)
                                    .arg(needed)
                                    .arg(Questions[i].text)));
            for (int f = 0; f < 4; ++f) {
                Form3->Button1->setCaption(Answers[i].field[f]);
                const int width = Form3->Button1->sizeHint().width();
                QVERIFY2(width <= Form3->Button1->width(),
                         qPrintable(QStringLiteral("question %1, field %2 needs %3 px: %4")
                                        .arg(i)
                                        .arg(f)
                                        .arg(width)
                                        .arg(Answers[i].field[f])));
            }
        }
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

    // The journal's question before a test: the prompt and the refusal on
    // one line each, the buttons' captions within the buttons.
    void studentFormFits()
    {
        StudentForm form(Form2);
        for (forms::TLabel *label : {form.Label1, form.Label2}) {
            label->setCaption(label == form.Label1 ? QString::fromUtf16(StudentForm::Prompt)
                                                   : QString::fromUtf16(StudentForm::Refusal));
            const QSize needed = label->sizeHint();
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height() + 2,
                     qPrintable(label->caption()));
        }
        for (forms::TButton *button : {form.Button1, form.Button2}) {
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->caption()));
        }
        for (QWidget *w : form.findChildren<QWidget *>()) {
            QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
