// What «Банк» costs as the teacher works: a key typed in the question (every
// rule of the question and of its work, the text measured in the test
// window), another question chosen (the same, and the test window drawn at
// 1024×768), and a save of the whole bank (its rules, every text measured
// that the compiled bank lacks, the previous file kept, the file written).
#include "journalwindow/bankpage.h"

#include "bank/bankfile.h"
#include "bank/records.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class BenchBankEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<BankPage> m_page;

    QString question(int q) const
    {
        return bank::toQString(
            bank::compiled().blocks()[4].questions[static_cast<std::size_t>(q)].text);
    }

private slots:
    void initTestCase()
    {
        const QString path = m_dir.filePath(QStringLiteral("bank.json"));
        QVERIFY(bank::saveBankFile(bank::compiled(), path, nullptr));
        m_page = std::make_unique<BankPage>();
        m_page->resize(1024, 700);
        m_page->show();
        QVERIFY(m_page->openFile(path));
    }

    void keyTyped()
    {
        const int lab = bank::compiled().blocks()[4].labNumber;
        QVERIFY(m_page->showQuestion(lab, question(0)));
        auto *text = m_page->findChild<QPlainTextEdit *>(QStringLiteral("questionText"));
        text->moveCursor(QTextCursor::End);
        QBENCHMARK
        {
            QTest::keyClick(text, Qt::Key_Space);
            QTest::keyClick(text, Qt::Key_Backspace);
        }
    }

    void questionChosen()
    {
        const int lab = bank::compiled().blocks()[4].labNumber;
        int q = 0;
        QBENCHMARK
        {
            QVERIFY(m_page->showQuestion(lab, question(q)));
            q = 1 - q;
        }
        QCOMPARE(m_page->preview().size(), QSize(1024, 768));
    }

    void saved()
    {
        QBENCHMARK
        {
            QVERIFY(m_page->save());
        }
    }
};

QTEST_MAIN(BenchBankEditor)
#include "bench_bankeditor.moc"
