// «Банк» as a teacher uses it, in the test process and driven by keys: a
// question rewritten and saved, the file read back by the program's own
// reader; each broken rule said beside its field and saving refused; retire
// and restore; a file that cannot be written; a file another teacher changed
// behind the page; the test window's preview.
#include "journalwindow/bankpage.h"

#include "bank/bankfile.h"
#include "bank/interchange.h"
#include "bank/records.h"
#include "forms/qtcompat.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Far above what a page takes to redraw its preview.
constexpr int PreviewWait = 5000;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first work with more questions than the fewest a work may have, and
// one with just that many.
int workOfMoreThanSix()
{
    for (const bank::LabBlock &block : bank::compiled().blocks()) {
        if (block.questionCount() > bank::QuestionsPerBlockMin) {
            return block.labNumber;
        }
    }
    return 0;
}

int workOfSix()
{
    for (const bank::LabBlock &block : bank::compiled().blocks()) {
        if (block.questionCount() == bank::QuestionsPerBlockMin) {
            return block.labNumber;
        }
    }
    return 0;
}

QString questionOf(int lab, int question)
{
    return bank::toQString(
        bank::compiled().find(lab)->questions[static_cast<std::size_t>(question - 1)].text);
}

// A text as GIFT writes it: its special characters escaped.
QString giftText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (QStringLiteral("~=#{}:\\").contains(c)) {
            out += u'\\';
        }
        out += c;
    }
    return out;
}

QString giftQuestion(const QString &name, const QString &text, const QStringList &answers,
                     const QString &source)
{
    QString out = QStringLiteral("::%1::%2 {\n").arg(name, giftText(text));
    for (int a = 0; a < answers.size(); ++a) {
        out += (a == 0 ? u'=' : u'~') + giftText(answers[a]) + u'\n';
    }
    return out + QStringLiteral("####%1\n}\n\n").arg(giftText(source));
}

// Typed a key at a time; keyClicks takes only Latin letters.
void typeIn(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    }
}

// Replaces what a field holds, as a teacher does: select all, type.
void retype(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    typeIn(field, text);
}

void press(QWidget *button)
{
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// The bank as another teacher's window saved it: one question rewritten.
QByteArray othersBank()
{
    std::vector<bank::WorkText> works = bank::compiled().works();
    works.front().questions.front().text = "Какой документ переписал другой преподаватель?";
    works.front().questions.front().revision = 2;
    return bank::bankFileJson(*bank::Bank::make(bank::compiled().id(), std::move(works)));
}

// What a save asked, where it asked.
struct Asked
{
    QString text; // empty: nothing asked
    bool cancelFirst = false; // the button Enter presses is the one that writes nothing
    QString discard; // the text of the button that lets the edits go, where there is one
};

} // namespace

class TestBankEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_original;
    std::unique_ptr<BankPage> m_page;

    template<typename T> T *child(const char *name) const
    {
        T *found = m_page->findChild<T *>(QLatin1String(name));
        if (!found) {
            qFatal("no %s on the page", name);
        }
        return found;
    }

    // A button pressed, the question it asks answered once it is up, and
    // any dialog after it closed, for at most five seconds.
    Asked pressAnswering(const char *button, QMessageBox::StandardButton answer)
    {
        Asked asked;
        QTimer answering;
        int tries = 0;
        connect(&answering, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && asked.text.isEmpty()) {
                asked.text = box->text() + u'\n' + box->informativeText();
                asked.cancelFirst = box->defaultButton() == box->button(QMessageBox::Cancel);
                asked.discard = box->button(QMessageBox::Discard)
                    ? box->button(QMessageBox::Discard)->text()
                    : QString();
                box->button(answer)->click();
            } else if (modal) {
                modal->close();
            } else if (++tries > 100) {
                answering.stop();
            }
        });
        answering.start(50);
        press(child<QPushButton>(button));
        return asked;
    }
    Asked saveAnswering(QMessageBox::StandardButton answer)
    {
        return pressAnswering("saveBank", answer);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("bank.json"));
        QFile::remove(m_path);
        QFile::remove(BankPage::previousPath(m_path));
        m_original = bank::bankFileJson(bank::compiled());
        QVERIFY(writeFile(m_path, m_original));
        m_page = std::make_unique<BankPage>();
        m_page->resize(1024, 700);
        m_page->show();
        QVERIFY(m_page->openFile(m_path));
        QVERIFY(!m_page->isModified());
    }

    void cleanup() { m_page.reset(); }

    // One question's text rewritten, another's right answer moved: each of the
    // two a new revision, every other question as it was, the id kept and the
    // file before beside it.
    void rewrittenAndSaved()
    {
        const int lab = workOfMoreThanSix();
        const QString rewritten = QStringLiteral("Какую нейтраль называют изолированной "
                                                 "в электроустановках до 1 кВ?");
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 2)));
        retype(child<QPlainTextEdit>("questionText"), rewritten);
        QVERIFY(m_page->isModified());
        QVERIFY2(m_page->questionFault().isEmpty(), qPrintable(m_page->questionFault()));

        const bank::BankQuestion &moved = bank::compiled().find(lab)->questions[3];
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 4)));
        press(child<QCheckBox>("right3"));
        QVERIFY(child<QCheckBox>("right3")->isChecked());
        QVERIFY(!child<QCheckBox>("right1")->isChecked());
        // The marked one cannot be unmarked: one answer is always right.
        press(child<QCheckBox>("right3"));
        QVERIFY(child<QCheckBox>("right3")->isChecked());

        press(child<QPushButton>("saveBank"));
        QVERIFY2(!m_page->isModified(), qPrintable(m_page->statusText()));

        const bank::BankReading reading = bank::readBankFile(m_path);
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        QCOMPARE(reading.bank->id(), bank::compiled().id());
        const bank::LabBlock *block = reading.bank->find(lab);
        QCOMPARE(bank::toQString(block->questions[1].text), rewritten);
        QCOMPARE(block->questions[3].answers.field[0], moved.answers.field[2]);
        QCOMPARE(block->questions[3].answers.field[1], moved.answers.field[0]);
        QCOMPARE(block->questions[3].answers.field[2], moved.answers.field[1]);
        QCOMPARE(block->questions[3].answers.field[3], moved.answers.field[3]);
        int raised = 0;
        for (const bank::LabBlock &b : reading.bank->blocks()) {
            for (int q = 1; q <= b.questionCount(); ++q) {
                const int revision = reading.bank->revision(b.labNumber, q);
                const bool changed = b.labNumber == lab && (q == 2 || q == 4);
                QCOMPARE(revision, changed ? 2 : 1);
                raised += revision > 1 ? 1 : 0;
            }
        }
        QCOMPARE(raised, 2);
        QCOMPARE(fileBytes(BankPage::previousPath(m_path)), m_original);
        // Each keeps the form it had, so that its records still show it and
        // are graded by its key.
        const bank::BankQuestion *before = reading.bank->version(lab, 2, 1);
        QVERIFY(before);
        QCOMPARE(before->text, bank::compiled().find(lab)->questions[1].text);
        QCOMPARE(reading.bank->version(lab, 4, 1)->answers.field, moved.answers.field);

        // Rewritten once more: both earlier forms kept, oldest first.
        QVERIFY(m_page->showQuestion(lab, rewritten));
        retype(child<QPlainTextEdit>("questionText"), rewritten + QStringLiteral(" (кратко)"));
        press(child<QPushButton>("saveBank"));
        QVERIFY2(!m_page->isModified(), qPrintable(m_page->statusText()));
        const bank::BankReading third = bank::readBankFile(m_path);
        QVERIFY2(third.bank, qPrintable(third.problem));
        QCOMPARE(third.bank->revision(lab, 2), 3);
        QCOMPARE(third.bank->version(lab, 2, 1)->text, before->text);
        QCOMPARE(bank::toQString(third.bank->version(lab, 2, 2)->text), rewritten);
        for (const bank::WorkText &work : third.bank->works()) {
            if (work.labNumber == lab) {
                QCOMPARE(work.questions[1].earlier.size(), std::size_t(2));
            }
        }

        // Saved again unchanged: no revision moves.
        const QByteArray first = fileBytes(m_path);
        press(child<QPushButton>("saveBank"));
        QCOMPARE(fileBytes(m_path), first);
        QCOMPARE(fileBytes(BankPage::previousPath(m_path)), first);
    }

    void brokenRuleShownAndSavingRefused_data()
    {
        QTest::addColumn<QString>("field"); // the widget's name
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shownAt"); // -1 the question, 0..3 an answer, 4 the source
        QTest::addColumn<QString>("reason");
        const QString right = bank::toQString(
            bank::compiled().find(workOfMoreThanSix())->questions[0].answers.field[0]);
        QTest::newRow("a wrong answer equal to the right one")
            << u"answer2"_qs << right << 1 << u"совпадает с правильным"_qs;
        QTest::newRow("a question too short")
            << u"questionText"_qs << u"Что это?"_qs << -1 << u"короче 20 знаков (сейчас 8)"_qs;
        QTest::newRow("an answer too long")
            << u"answer2"_qs << QString(123, u'и') << 1 << u"длиннее 122 знаков (сейчас 123)"_qs;
        QTest::newRow("a question too long to fit the box")
            << u"questionText"_qs << (QString(26, u'Ш') + u' ').repeated(6).trimmed() + u'?' << -1
            << u"не помещается в поле вопроса"_qs;
        QTest::newRow("an answer too wide for its button")
            << u"answer3"_qs << QString(110, u'Ш') << 2 << u"не помещается в одну строку"_qs;
        QTest::newRow("an answer empty") << u"answer4"_qs << QString() << 3 << u"ответ пуст"_qs;
        QTest::newRow("an answer ending in a blank")
            << u"answer2"_qs << u"заземлённую "_qs << 1 << u"пробелом"_qs;
        QTest::newRow("a letter outside Windows-1251")
            << u"answer1"_qs << u"ток ≥ 10 мА"_qs << 0 << u"Windows-1251"_qs;
        QTest::newRow("a source outside the register")
            << u"source"_qs << u"Справочник мастера, 1975"_qs << 4 << u"вне перечня"_qs;
        QTest::newRow("no source") << u"source"_qs << QString() << 4 << u"нет источника"_qs;
    }

    void brokenRuleShownAndSavingRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, shownAt);
        QFETCH(QString, reason);
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 1)));
        retype(child<QWidget>(field.toLatin1().constData()), typed);
        const QString shown = shownAt < 0 ? m_page->questionFault()
            : shownAt == 4                ? m_page->sourceFault()
                                          : m_page->answerFault(shownAt);
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        // Nowhere else: each reason is its own field's.
        for (int at = -1; at <= 4; ++at) {
            if (at != shownAt) {
                const QString other = at < 0 ? m_page->questionFault()
                    : at == 4                ? m_page->sourceFault()
                                             : m_page->answerFault(at);
                QVERIFY2(other.isEmpty(), qPrintable(other));
            }
        }

        press(child<QPushButton>("saveBank"));
        QVERIFY(m_page->isModified());
        QVERIFY2(m_page->statusText().startsWith(u"Не сохранено"_qs),
                 qPrintable(m_page->statusText()));
        QVERIFY2(m_page->statusText().contains(QStringLiteral("работа %1, вопрос 1").arg(lab)),
                 qPrintable(m_page->statusText()));
        QCOMPARE(fileBytes(m_path), m_original);
        QVERIFY(!QFile::exists(BankPage::previousPath(m_path)));
    }

    // Retired: kept in the file where it was, asked nowhere, its revision
    // as it was; restored: asked again. A work left with too few is refused.
    void retireAndRestore()
    {
        const int lab = workOfMoreThanSix();
        const int count = bank::compiled().find(lab)->questionCount();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 3)));
        press(child<QPushButton>("retireQuestion"));
        press(child<QPushButton>("saveBank"));
        bank::BankReading reading = bank::readBankFile(m_path);
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        QCOMPARE(reading.bank->find(lab)->questionCount(), count - 1);
        QCOMPARE(reading.bank->retiredCount(), 1);
        const bank::QuestionText &kept = [&]() -> const bank::QuestionText & {
            static std::vector<bank::WorkText> works;
            works = reading.bank->works();
            for (const bank::WorkText &work : works) {
                if (work.labNumber == lab) {
                    return work.questions[2];
                }
            }
            return works.front().questions.front();
        }();
        QVERIFY(kept.retired);
        QCOMPARE(kept.revision, 1);
        QCOMPARE(QString::fromStdString(kept.text), questionOf(lab, 3));

        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 3)));
        QCOMPARE(child<QPushButton>("retireQuestion")->text(), u"Ве&рнуть вопрос"_qs);
        press(child<QPushButton>("retireQuestion"));
        press(child<QPushButton>("saveBank"));
        reading = bank::readBankFile(m_path);
        QVERIFY2(reading.bank, qPrintable(reading.problem));
        QCOMPARE(reading.bank->find(lab)->questionCount(), count);
        QCOMPARE(reading.bank->retiredCount(), 0);
        QCOMPARE(fileBytes(m_path), m_original);

        const int six = workOfSix();
        QVERIFY(m_page->showQuestion(six, questionOf(six, 1)));
        press(child<QPushButton>("retireQuestion"));
        press(child<QPushButton>("saveBank"));
        QVERIFY2(m_page->statusText().contains(u"должно быть от 6 до 22 вопросов"_qs),
                 qPrintable(m_page->statusText()));
        QCOMPARE(fileBytes(m_path), m_original);
        // Said under the list as soon as it is so, not only when saving.
        QVERIFY(child<QLabel>("workFault")->isVisibleTo(m_page.get()));
        QVERIFY(child<QLabel>("workFault")->text().contains(u"должно быть от 6 до 22 вопросов"_qs));
        press(child<QPushButton>("retireQuestion"));
        QVERIFY(!child<QLabel>("workFault")->isVisibleTo(m_page.get()));
    }

    // Another bank opened over unsaved edits: asked first, as on closing.
    void anotherBankOverEdits_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("cancelled: the edits stay") << int(QMessageBox::Cancel) << false;
        QTest::newRow("not saved: on to the file dialog") << int(QMessageBox::Discard) << false;
        QTest::newRow("saved first") << int(QMessageBox::Save) << true;
    }
    void anotherBankOverEdits()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 2)));
        const QString edit = u"Какую нейтраль называют глухозаземлённой?"_qs;
        retype(child<QPlainTextEdit>("questionText"), edit);
        const Asked asked = pressAnswering("openBank", QMessageBox::StandardButton(answer));
        QVERIFY2(asked.text.contains(u"не сохранены"_qs), qPrintable(asked.text));
        QCOMPARE(asked.discard, u"&Не сохранять"_qs);
        QCOMPARE(fileBytes(m_path) != m_original, written);
        QCOMPARE(m_page->isModified(), !written);
        QCOMPARE(child<QPlainTextEdit>("questionText")->toPlainText(), edit);
    }

    // Enter adds no line break the test window could not show; a long
    // answer shows its start; a refusal goes once its text is changed.
    void fieldsAsATeacherUsesThem()
    {
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 2)));
        auto *text = child<QPlainTextEdit>("questionText");
        text->setFocus();
        QTest::keyClick(text, Qt::Key_End);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClick(text, Qt::Key_Enter);
        QCOMPARE(text->toPlainText(), questionOf(lab, 2));
        for (int f = 1; f <= 4; ++f) {
            QCOMPARE(
                m_page->findChild<QLineEdit *>(QStringLiteral("answer%1").arg(f))->cursorPosition(),
                0);
        }
        retype(child<QLineEdit>("answer4"), QString());
        press(child<QPushButton>("saveBank"));
        QVERIFY(m_page->statusText().startsWith(u"Не сохранено"_qs));
        retype(child<QLineEdit>("answer4"), u"ответ"_qs);
        QCOMPARE(m_page->statusText(), QString());
    }

    // Ctrl+S saves from any field of the page, as in an editor.
    void savedByTheKey()
    {
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 2)));
        auto *text = child<QPlainTextEdit>("questionText");
        retype(text, u"Какую нейтраль называют глухозаземлённой?"_qs);
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
        text->setFocus();
        QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(!m_page->isModified(), qPrintable(m_page->statusText()));
        QVERIFY(fileBytes(m_path) != m_original);
    }

    // A question named by its place, as records name it, where its text
    // stands twice in the work.
    void aQuestionShownByItsPlace()
    {
        const int lab = workOfMoreThanSix();
        const QString second = questionOf(lab, 2);
        QVERIFY(m_page->showQuestion(lab, second, 4));
        QCOMPARE(child<QPlainTextEdit>("questionText")->toPlainText(), questionOf(lab, 4));
        QVERIFY(m_page->showQuestion(lab, second, 99));
        QCOMPARE(child<QPlainTextEdit>("questionText")->toPlainText(), second);
    }

    // With a question before it retired, a broken one is named by its place
    // in the list, not among those asked, and chosen there.
    void aRefusalNamesTheListsPlace()
    {
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 1)));
        press(child<QPushButton>("retireQuestion"));
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 3)));
        retype(child<QLineEdit>("answer4"), QString());
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 5)));
        press(child<QPushButton>("saveBank"));
        QVERIFY2(m_page->statusText().contains(
                     QStringLiteral("работа %1, вопрос 3: ответ пуст").arg(lab)),
                 qPrintable(m_page->statusText()));
        QCOMPARE(m_page->answerFault(3), u"ответ пуст"_qs);
        QCOMPARE(child<QPlainTextEdit>("questionText")->toPlainText(), questionOf(lab, 3));
    }

    // An added question is a new one of revision 1, at the end of its work.
    void questionAdded()
    {
        const int lab = workOfMoreThanSix();
        const int count = bank::compiled().find(lab)->questionCount();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 1)));
        press(child<QPushButton>("addQuestion"));
        QVERIFY(m_page->questionFault().contains(u"короче"_qs));
        typeIn(child<QPlainTextEdit>("questionText"),
               u"Какой прибор измеряет сопротивление изоляции?"_qs);
        const QStringList answers {u"мегаомметр"_qs, u"амперметр"_qs, u"вольтметр"_qs,
                                   u"люксметр"_qs};
        for (int a = 0; a < 4; ++a) {
            retype(child<QLineEdit>(QStringLiteral("answer%1").arg(a + 1).toLatin1().constData()),
                   answers[a]);
        }
        const bank::BankQuestion &first = bank::compiled().find(lab)->questions[0];
        retype(child<QLineEdit>("source"), bank::toQString(first.source));
        press(child<QPushButton>("saveBank"));
        const bank::BankReading reading = bank::readBankFile(m_path);
        QVERIFY2(reading.bank, qPrintable(m_page->statusText() + reading.problem));
        const bank::LabBlock *block = reading.bank->find(lab);
        QCOMPARE(block->questionCount(), count + 1);
        QCOMPARE(bank::toQString(block->questions.back().answers.field[0]), answers[0]);
        QCOMPARE(reading.bank->revision(lab, count + 1), 1);
    }

    void importedIntoTheOpenBank_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("taken");
        QTest::addColumn<QStringList>("listed"); // a line with each, in order
        const bank::LabBlock *block = bank::compiled().find(workOfMoreThanSix());
        const bank::BankQuestion &there = block->questions[0];
        const QString source = bank::toQString(there.source);
        QString gift = QStringLiteral("$CATEGORY: $course$/top/%1\n\n")
                           .arg(giftText(bank::toQString(block->title)));
        gift += giftQuestion(
            u"new"_qs, u"Каким прибором измеряют сопротивление изоляции?"_qs,
            {u"мегаомметром"_qs, u"амперметром"_qs, u"вольтметром"_qs, u"люксметром"_qs}, source);
        QStringList thereAnswers;
        for (const bank::Text answer : there.answers.field) {
            thereAnswers << bank::toQString(answer);
        }
        gift += giftQuestion(u"there"_qs, bank::toQString(there.text), thereAnswers, source);
        gift += QStringLiteral("::tf::Ток опасен для человека при любой частоте? {TRUE}\n\n");
        gift += giftQuestion(u"wide"_qs, u"Какой ответ не поместится на кнопке окна теста?"_qs,
                             {QString(110, u'Ш'), u"второй"_qs, u"третий"_qs, u"четвёртый"_qs},
                             source);
        QTest::newRow("GIFT: one new, one there, one true or false, one too wide")
            << u"more.gift"_qs << gift.toUtf8() << 1
            << QStringList {u"верно/неверно"_qs, u"уже есть"_qs, u"не помещается"_qs};
        QStringList everyOne;
        for (int i = 0; i < bank::compiled().questionCount(); ++i) {
            everyOne << u"уже есть"_qs;
        }
        QTest::newRow("the bank's own Moodle XML")
            << u"bank.xml"_qs << bank::moodleXml(bank::compiled()) << 0 << everyOne;
    }

    // Imported questions join their works as new ones, revision 1; whatever
    // does not fit is listed with why, nothing left out in silence.
    void importedIntoTheOpenBank()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, taken);
        QFETCH(QStringList, listed);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, bytes));
        const QStringList got = m_page->importFile(path);
        QCOMPARE(got.size(), listed.size());
        // The same lines in some order: each reason there as often as expected.
        for (const QString &reason : listed) {
            QCOMPARE(got.filter(reason).size(), listed.filter(reason).size());
        }
        QVERIFY(m_page->findChild<QPlainTextEdit *>(u"importListed"_qs)->isVisibleTo(m_page.get()));
        QCOMPARE(m_page->isModified(), taken > 0);
        if (taken == 0) {
            return;
        }
        press(child<QPushButton>("saveBank"));
        const bank::BankReading reading = bank::readBankFile(m_path);
        QVERIFY2(reading.bank, qPrintable(m_page->statusText() + reading.problem));
        const int lab = workOfMoreThanSix();
        const int before = bank::compiled().find(lab)->questionCount();
        QCOMPARE(reading.bank->questionCount(), bank::compiled().questionCount() + taken);
        QCOMPARE(reading.bank->find(lab)->questionCount(), before + taken);
        QCOMPARE(reading.bank->revision(lab, before + 1), 1);
    }

    // A place that cannot be written: said, the open file as it was, the
    // edit kept for another try.
    void unwritableFileSaid()
    {
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 1)));
        retype(child<QPlainTextEdit>("questionText"),
               u"Какую нейтраль называют глухозаземлённой?"_qs);
        const QString gone = m_dir.filePath(u"gone/bank.json"_qs);
        QVERIFY(!m_page->saveAs(gone));
        QVERIFY2(m_page->statusText().startsWith(u"Не сохранено"_qs),
                 qPrintable(m_page->statusText()));
        QVERIFY(!QFile::exists(gone));
        QCOMPARE(m_page->path(), m_path);
        QVERIFY(m_page->isModified());
        QCOMPARE(fileBytes(m_path), m_original);
    }

    void aFileChangedBehindThePage_data()
    {
        QTest::addColumn<bool>("fileAtOpen"); // else the configured file, not made yet
        QTest::addColumn<bool>("savedFirst"); // the page saved once before the change
        QTest::addColumn<QString>("change"); // "same" bytes again, "other" bytes, "removed"
        QTest::addColumn<int>("answer"); // QMessageBox::StandardButton
        QTest::addColumn<QString>("asked"); // what the question says; empty: none
        QTest::addColumn<bool>("written");
        const int save = QMessageBox::Save;
        const int cancel = QMessageBox::Cancel;
        QTest::newRow("unchanged: saved, nothing asked")
            << true << false << QString() << cancel << QString() << true;
        QTest::newRow("the same bytes written again: nothing asked")
            << true << false << u"same"_qs << cancel << QString() << true;
        QTest::newRow("changed, cancelled: the other's file kept")
            << true << false << u"other"_qs << cancel << u"изменён"_qs << false;
        QTest::newRow("changed, written over: the other's kept as the previous")
            << true << false << u"other"_qs << save << u"изменён"_qs << true;
        QTest::newRow("saved by the page, saved again: nothing asked")
            << true << true << QString() << cancel << QString() << true;
        QTest::newRow("changed after the page's own save, cancelled")
            << true << true << u"other"_qs << cancel << u"изменён"_qs << false;
        QTest::newRow("removed, cancelled: nothing written")
            << true << false << u"removed"_qs << cancel << u"удалён"_qs << false;
        QTest::newRow("removed, saved: written anew")
            << true << false << u"removed"_qs << save << u"удалён"_qs << true;
        QTest::newRow("none then, none now: made, nothing asked")
            << false << false << QString() << cancel << QString() << true;
        QTest::newRow("made behind the page, cancelled")
            << false << false << u"other"_qs << cancel << u"создан"_qs << false;
        QTest::newRow("made behind the page, written over")
            << false << false << u"other"_qs << save << u"создан"_qs << true;
    }

    // Two teachers' windows on one file: a save over a file that changed
    // since the page read or saved it asks first; cancelled, the other's
    // file stays byte for byte and the edit stays on the page.
    void aFileChangedBehindThePage()
    {
        QFETCH(bool, fileAtOpen);
        QFETCH(bool, savedFirst);
        QFETCH(QString, change);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(bool, written);
        QString path = m_path;
        if (!fileAtOpen) {
            path = m_dir.filePath(u"not-yet.json"_qs);
            QFile::remove(path);
            QFile::remove(BankPage::previousPath(path));
            m_page->setConfiguredFile(path);
        }
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 2)));
        auto *text = child<QPlainTextEdit>("questionText");
        if (savedFirst) {
            retype(text, u"Какую нейтраль называют изолированной?"_qs);
            const Asked first = saveAnswering(QMessageBox::Cancel);
            QVERIFY2(first.text.isEmpty(), qPrintable(first.text));
            QVERIFY2(!m_page->isModified(), qPrintable(m_page->statusText()));
        }
        const QString edit = u"Какую нейтраль называют глухозаземлённой?"_qs;
        retype(text, edit);

        if (change == u"same") {
            QVERIFY(writeFile(path, fileBytes(path)));
        } else if (change == u"other") {
            QVERIFY(writeFile(path, othersBank()));
        } else if (change == u"removed") {
            QVERIFY(QFile::remove(path));
        }
        const bool was = QFile::exists(path);
        const QByteArray before = fileBytes(path);
        const QString previous = BankPage::previousPath(path);
        const bool previousWas = QFile::exists(previous);
        const QByteArray previousBefore = fileBytes(previous);

        const Asked got = saveAnswering(QMessageBox::StandardButton(answer));
        if (asked.isEmpty()) {
            QVERIFY2(got.text.isEmpty(), qPrintable(got.text));
        } else {
            QVERIFY2(got.text.contains(asked), qPrintable(got.text));
            QVERIFY2(got.text.contains(QDir::toNativeSeparators(path)), qPrintable(got.text));
            QVERIFY(got.cancelFirst);
        }
        QCOMPARE(m_page->isModified(), !written);
        if (!written) {
            QVERIFY2(m_page->statusText().startsWith(u"Не сохранено"_qs),
                     qPrintable(m_page->statusText()));
            QCOMPARE(QFile::exists(path), was);
            QCOMPARE(fileBytes(path), before);
            QCOMPARE(QFile::exists(previous), previousWas);
            QCOMPARE(fileBytes(previous), previousBefore);
            QCOMPARE(text->toPlainText(), edit);
            return;
        }
        const bank::BankReading reading = bank::readBankFile(path);
        QVERIFY2(reading.bank, qPrintable(m_page->statusText() + reading.problem));
        QCOMPARE(bank::toQString(reading.bank->find(lab)->questions[1].text), edit);
        // The file the save wrote over, whoever wrote it, beside it.
        QCOMPARE(QFile::exists(previous), was || previousWas);
        QCOMPARE(fileBytes(previous), was ? before : previousBefore);

        // Written: what the page saw is its own file again.
        retype(text, u"Какую нейтраль называют заземлённой через резистор?"_qs);
        const Asked again = saveAnswering(QMessageBox::Cancel);
        QVERIFY2(again.text.isEmpty(), qPrintable(again.text));
        QVERIFY(!m_page->isModified());
    }

    // The configuration names a file not made yet: the compiled bank's texts,
    // saved there as they are, every revision 1, the compiled bank's id.
    void theConfiguredFileMadeFromTheCompiledBank()
    {
        const QString path = m_dir.filePath(u"department.json"_qs);
        QFile::remove(path);
        BankPage page;
        page.setConfiguredFile(path);
        QCOMPARE(page.path(), path);
        QVERIFY(page.statusText().contains(u"ещё нет"_qs));
        QVERIFY(page.save());
        QCOMPARE(fileBytes(path), m_original);
        QVERIFY(!QFile::exists(BankPage::previousPath(path)));
    }

    // Files the page does not take: said, the bank on the page kept.
    void unreadableFilesSaid_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short") << m_original.left(1000) << u"не JSON"_qs;
        QTest::newRow("a newer format")
            << QByteArray(m_original).replace("\"format\": 1", "\"format\": 9") << u"новее"_qs;
    }

    void unreadableFilesSaid()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(u"other.json"_qs);
        QVERIFY(writeFile(path, bytes));
        QVERIFY(!m_page->openFile(path));
        QVERIFY2(m_page->statusText().contains(reason), qPrintable(m_page->statusText()));
        QCOMPARE(m_page->path(), m_path);
    }

    // The preview is the test window at the lab's size, drawn again after
    // typing pauses.
    void previewFollowsTyping()
    {
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 1)));
        const QImage before = m_page->preview();
        QCOMPARE(before.size(), QSize(1024, 768));
        typeIn(child<QPlainTextEdit>("questionText"), u" Укажите один ответ."_qs);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->preview() != before, PreviewWait);
        QCOMPARE(m_page->preview().size(), QSize(1024, 768));
    }

    // Every control reachable by Tab from the first, each named.
    void tabReachesEveryControl()
    {
        const int lab = workOfMoreThanSix();
        QVERIFY(m_page->showQuestion(lab, questionOf(lab, 1)));
        QWidget *first = child<QPushButton>("openBank");
        QSet<QString> reached;
        QWidget *at = first;
        for (int step = 0; step < 40; ++step) {
            reached.insert(at->objectName());
            at = at->nextInFocusChain();
            while (at != first
                   && !(at->focusPolicy() & Qt::TabFocus && at->isEnabled()
                        && at->isVisibleTo(m_page.get()))) {
                at = at->nextInFocusChain();
            }
            if (at == first) {
                break;
            }
        }
        for (const char *name :
             {"openBank", "saveBank", "saveBankAs", "bankTree", "addQuestion", "retireQuestion",
              "questionText", "answer1", "right1", "answer4", "right4", "source"}) {
            QVERIFY2(reached.contains(QLatin1String(name)), name);
            QWidget *widget = child<QWidget>(name);
            const bool named = !widget->accessibleName().isEmpty()
                || (qobject_cast<QPushButton *>(widget)
                    && !qobject_cast<QPushButton *>(widget)->text().isEmpty());
            QVERIFY2(named, name);
        }
    }
};

QTEST_MAIN(TestBankEditor)
#include "tst_bankeditor.moc"
