// What a bank file costs at start: the compiled bank's own file read from
// disk and parsed, held to the rules, its texts measured in the test window,
// and the whole choice the program makes before its first window.
#include "tests/support.h"

#include "LRN1/textfit.h"
#include "bank/bankfile.h"

#include <QTemporaryDir>
#include <QTest>

class BenchBankFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<const bank::Bank> m_bank;

private slots:
    void initTestCase()
    {
        support::createWindows();
        m_path = m_dir.filePath(QStringLiteral("bank.json"));
        QVERIFY(bank::saveBankFile(bank::compiled(), m_path, nullptr));
        m_bank = bank::parseBankFile(bank::bankFileJson(bank::compiled())).bank;
        QVERIFY(m_bank);
    }

    // Read and parsed, the form checked, not the rules.
    void parse()
    {
        QFile file(m_path);
        QBENCHMARK
        {
            QVERIFY(file.open(QIODevice::ReadOnly));
            const bank::BankReading reading = bank::parseBankFile(file.readAll());
            file.close();
            QVERIFY(reading.bank);
        }
    }

    void rules()
    {
        QBENCHMARK
        {
            QCOMPARE(int(bank::firstFault(*m_bank).rule), int(bank::Rule::none));
        }
    }

    void textFit()
    {
        QBENCHMARK
        {
            QCOMPARE(int(firstUnfitText(*Form3, *m_bank).finding.rule), int(bank::Rule::none));
        }
    }

    // All of it, as the start does it.
    void choice()
    {
        QBENCHMARK
        {
            QVERIFY(chooseBank(m_path).isEmpty());
        }
        QVERIFY(!bank::inUse().isCompiled());
    }
};

QTEST_MAIN(BenchBankFile)
#include "bench_bankfile.moc"
