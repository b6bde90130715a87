// bank-export as a teacher uses it: the printable review and its errors.
#include "bank/bank.h"
#include "bank/records.h"
#include "commandline.h"
#include "forms/qtcompat.h"
#include "journal/record.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using bank::toQString;

namespace {

using commandline::Run;
using commandline::run;

Run exportTool(const QStringList &arguments)
{
    return run(QStringLiteral(BANK_EXPORT_PATH), arguments);
}

// pdftotext breaks lines where the page does, and joins "экспресс-" at the
// end of a line with "контроля" on the next: texts are compared without
// blanks and hyphens.
QString squeezed(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{00A0}-]+"));
    return text.remove(blanks);
}

QString pdfText(const QString &path, int firstPage = 1)
{
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(firstPage), path, QStringLiteral("-")})
            .out);
}

const QByteArray Usage
    = "usage: bank-export [--pdf FILE [--date YYYY-MM-DD] [--journal FOLDER] | "
      "--expired-on YYYY-MM-DD | --bank FILE | --moodle-xml FILE | --gift FILE | "
      "--import FILE.xml|FILE.gift --bank FILE | --version]\n";

// The places ("11.2") of the questions whose source names the text, found
// without the bank's own reading of sources.
QStringList placesNaming(const QString &name)
{
    QStringList places;
    for (const bank::LabBlock *block : bank::LabBlocks) {
        for (int i = 1; i <= block->questionCount(); ++i) {
            const bank::BankQuestion &question = block->questions[static_cast<std::size_t>(i - 1)];
            if (toQString(question.source).contains(name)) {
                places.append(QStringLiteral("%1.%2").arg(block->labNumber).arg(i));
            }
        }
    }
    return places;
}

const bank::BankQuestion &questionAt(const QString &place)
{
    const QStringList parts = place.split(u'.');
    return bank::findLabBlock(parts[0].toInt())
        ->questions[static_cast<std::size_t>(parts[1].toInt() - 1)];
}

const QString SanPin = QStringLiteral("СанПиН 1.2.3685-21");

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_pdf;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_pdf = m_dir.filePath(QStringLiteral("bank.pdf"));
        const Run made = exportTool(
            {QStringLiteral("--pdf"), m_pdf, QStringLiteral("--date"), u"2027-02-28"_qs});
        QCOMPARE(made.exitCode, 0);
        QVERIFY(made.out.isEmpty());
        QVERIFY(QFile::exists(m_pdf));
    }

    void everyWorkQuestionAndSourceIsInTheText()
    {
        const Run text = run(QStringLiteral("pdftotext"), {m_pdf, QStringLiteral("-")});
        QVERIFY2(text.exitCode == 0, "pdftotext (poppler-utils) must be installed");
        const QString all = squeezed(QString::fromUtf8(text.out));
        for (const bank::LabBlock *block : bank::LabBlocks) {
            QVERIFY2(all.contains(squeezed(toQString(block->title))), block->title.data());
            for (const bank::BankQuestion &question : block->questions) {
                QVERIFY2(all.contains(squeezed(toQString(question.text))), question.text.data());
                for (const bank::Text answer : question.answers.field) {
                    QVERIFY2(all.contains(squeezed(toQString(answer))), answer.data());
                }
                QVERIFY2(all.contains(squeezed(toQString(question.source))),
                         question.source.data());
            }
        }
    }

    void titlePageAndFooters()
    {
        const Run info = run(QStringLiteral("pdfinfo"), {m_pdf});
        QCOMPARE(info.exitCode, 0);
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                  .match(QString::fromUtf8(info.out));
        QVERIFY(pages.hasMatch());
        const int count = pages.captured(1).toInt();
        // A title page, then every work from a page of its own.
        QVERIFY(count >= 1 + int(bank::LabBlocks.size()));

        const Run first
            = run(QStringLiteral("pdftotext"),
                  {QStringLiteral("-l"), QStringLiteral("1"), m_pdf, QStringLiteral("-")});
        const QString title = squeezed(QString::fromUtf8(first.out));
        QVERIFY(title.contains(squeezed(QStringLiteral("Лабораторных работ: 18, вопросов: 194"))));
        QVERIFY(title.contains(squeezed(QStringLiteral("Версия программы: "))));
        QVERIFY(title.contains(squeezed(QStringLiteral("Обзор составлен: 28.02.2027"))));
        QVERIFY(title.contains(QRegularExpression(
            squeezed(QStringLiteral("Банк последний раз изменен: \\d\\d\\.\\d\\d\\.\\d{4}")))));
        QVERIFY(title.contains(squeezed(QStringLiteral("Страница 1 из %1").arg(count))));

        const QString pageNumber = QString::number(count);
        const Run last = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-f"), pageNumber, QStringLiteral("-l"), pageNumber,
                              m_pdf, QStringLiteral("-")});
        QVERIFY(squeezed(QString::fromUtf8(last.out))
                    .contains(squeezed(QStringLiteral("Страница %1 из %1").arg(count))));
    }

    // Text that prints the same on every machine and can be selected.
    void fontsAreEmbedded()
    {
        const Run fonts = run(QStringLiteral("pdffonts"), {m_pdf});
        QCOMPARE(fonts.exitCode, 0);
        const QStringList lines = QString::fromUtf8(fonts.out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        for (const QString &line : lines.mid(2)) {
            // name, type, encoding, then "emb sub uni"
            const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s+")));
            QVERIFY2(columns.size() >= 6, qPrintable(line));
            QVERIFY2(columns.at(columns.size() - 5) == u"yes", qPrintable(line));
        }
    }

    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--pdf without a file") << QStringList {QStringLiteral("--pdf")};
        QTest::newRow("--pdf with an empty name")
            << QStringList {QStringLiteral("--pdf"), QString()};
        QTest::newRow("an unknown option") << QStringList {QStringLiteral("--json")};
        QTest::newRow("a file without --pdf") << QStringList {QStringLiteral("bank.pdf")};
        QTest::newRow("one argument too many") << QStringList {
            QStringLiteral("--pdf"), QStringLiteral("a.pdf"), QStringLiteral("b.pdf")};
        QTest::newRow("--expired-on without a date") << QStringList {u"--expired-on"_qs};
        QTest::newRow("--date without --pdf") << QStringList {u"--date"_qs, u"2027-02-28"_qs};
        QTest::newRow("--pdf FILE --date without a date")
            << QStringList {u"--pdf"_qs, u"a.pdf"_qs, u"--date"_qs};
        QTest::newRow("--pdf FILE with --expired-on")
            << QStringList {u"--pdf"_qs, u"a.pdf"_qs, u"--expired-on"_qs, u"2027-03-02"_qs};
        QTest::newRow("--journal without a folder")
            << QStringList {u"--pdf"_qs, u"a.pdf"_qs, u"--journal"_qs};
        QTest::newRow("--journal twice") << QStringList {
            u"--pdf"_qs, u"a.pdf"_qs, u"--journal"_qs, u"j"_qs, u"--journal"_qs, u"k"_qs};
        QTest::newRow("--expired-on with two dates")
            << QStringList {u"--expired-on"_qs, u"2027-02-28"_qs, u"2027-03-02"_qs};
        QTest::newRow("--bank without a file") << QStringList {u"--bank"_qs};
        QTest::newRow("--bank and --gift at once")
            << QStringList {u"--bank"_qs, u"a.pdf"_qs, u"--gift"_qs, u"b.gift"_qs};
        QTest::newRow("--moodle-xml with --pdf")
            << QStringList {u"--moodle-xml"_qs, u"a.pdf"_qs, u"--pdf"_qs, u"b.pdf"_qs};
        QTest::newRow("--import without --bank") << QStringList {u"--import"_qs, u"a.pdf"_qs};
        QTest::newRow("--import into Moodle XML")
            << QStringList {u"--import"_qs, u"b.gift"_qs, u"--moodle-xml"_qs, u"a.pdf"_qs};
    }

    void wrongArguments()
    {
        QFETCH(QStringList, arguments);
        const QString before = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        const Run result = exportTool(arguments);
        QDir::setCurrent(before);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        QCOMPARE(result.err, Usage);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("a.pdf"))));
    }

    void malformedDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("one-digit month and day") << u"2027-3-2"_qs;
        QTest::newRow("a day February lacks") << u"2027-02-30"_qs;
        QTest::newRow("29 February of a common year") << u"2027-02-29"_qs;
        QTest::newRow("month 13") << u"2027-13-01"_qs;
        QTest::newRow("the Russian order") << u"02.03.2027"_qs;
        QTest::newRow("no separators") << u"20270302"_qs;
        QTest::newRow("something after it") << u"2027-03-02x"_qs;
        QTest::newRow("empty") << QString();
    }

    void malformedDate()
    {
        QFETCH(QString, date);
        const QByteArray message
            = "bank-export: not a date of the form YYYY-MM-DD: " + date.toUtf8() + '\n';
        const Run listing = exportTool({u"--expired-on"_qs, date});
        QCOMPARE(listing.exitCode, 2);
        QVERIFY(listing.out.isEmpty());
        QCOMPARE(listing.err, message);

        const QString pdf = m_dir.filePath(u"dated.pdf"_qs);
        const Run review = exportTool({u"--pdf"_qs, pdf, u"--date"_qs, date});
        QCOMPARE(review.exitCode, 2);
        QCOMPARE(review.err, message);
        QVERIFY(!QFile::exists(pdf));
    }

    // The day before СанПиН 1.2.3685-21 lapses nothing is out of date; the day
    // after, every question resting on it is listed, in bank order.
    void expiredOn_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("places");
        QTest::newRow("2027-02-28") << u"2027-02-28"_qs << 0 << QStringList();
        QTest::newRow("2027-03-02") << u"2027-03-02"_qs << 1 << placesNaming(SanPin);
    }

    void expiredOn()
    {
        QFETCH(QString, date);
        QFETCH(int, exitCode);
        QFETCH(QStringList, places);
        const Run listing = exportTool({u"--expired-on"_qs, date});
        QCOMPARE(listing.exitCode, exitCode);
        QVERIFY(listing.err.isEmpty());
        QStringList expected;
        for (const QString &place : places) {
            expected.append(place + u'\t' + SanPin + u" (не действует с 01.03.2027)\t"_qs
                            + toQString(questionAt(place).text));
        }
        QStringList lines = QString::fromUtf8(listing.out).split(u'\n');
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines, expected);
    }

    // The review ends with the register: every document with its validity on
    // the review's date and the questions resting on it; one that lapses
    // within six months of that date, or has lapsed, is marked with ⚠.
    void registerClosesTheReview_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("sanPinValidity");
        QTest::newRow("nine months before") << u"2026-06-01"_qs << u"действует до 01.03.2027"_qs;
        QTest::newRow("the day before") << u"2027-02-28"_qs << u"⚠ действует до 01.03.2027"_qs;
        QTest::newRow("the day after") << u"2027-03-02"_qs << u"⚠ не действует с 01.03.2027"_qs;
    }

    void registerClosesTheReview()
    {
        QFETCH(QString, date);
        QFETCH(QString, sanPinValidity);
        const QString pdf = m_dir.filePath(date + u".pdf"_qs);
        QCOMPARE(exportTool({u"--pdf"_qs, pdf, u"--date"_qs, date}).exitCode, 0);
        const QString all = pdfText(pdf);
        const auto heading = all.lastIndexOf(u"Документы, на которых основаны ответы"_qs);
        QVERIFY(heading > 0);
        // Without the page footers, and without the heading row, which each
        // page repeats and pdftotext may give among a row's cells.
        const auto cleaned = [](QString text) {
            for (const QString &word :
                 {u"№"_qs, u"Документ"_qs, u"Срокдействия"_qs, u"Вопросы"_qs}) {
                text.remove(word);
            }
            return text;
        };
        const QString legend = squeezed(all.mid(heading, all.indexOf(u"№"_qs, heading) - heading));
        const QString table = cleaned(
            squeezed(all.mid(heading).remove(QRegularExpression(u"Страница \\d+ из \\d+"_qs))));
        const QString day = QDate::fromString(date, Qt::ISODate).toString(u"dd.MM.yyyy"_qs);
        QVERIFY(legend.contains(squeezed(u"Срок действия указан на "_qs + day)));

        // pdftotext gives a row's cells in an order of its own, so each row is
        // compared as the characters between its start and the next row's.
        // A row starts with its place and the first words of its document,
        // which stand on the row's first line.
        const auto rowStart = [&](std::size_t i) {
            const QString name = squeezed(toQString(bank::CitedDocuments[i].citedAs()));
            return table.indexOf(cleaned(QString::number(i + 1) + name.left(12)));
        };
        const auto sorted = [](QString text) {
            std::sort(text.begin(), text.end());
            return text;
        };
        int marked = 0;
        for (std::size_t i = 0; i < std::size(bank::CitedDocuments); ++i) {
            const bank::CitedDocument &document = bank::CitedDocuments[i];
            const QString number = toQString(document.number);
            QString validity = u"действует"_qs;
            if (document.kind == bank::DocumentKind::book) {
                validity = u"—"_qs;
            } else if (number == SanPin) {
                validity = sanPinValidity;
            }
            marked += validity.startsWith(u'⚠');
            const QString row = QString::number(i + 1) + number + toQString(document.title)
                + validity + placesNaming(toQString(document.citedAs())).join(u", "_qs);
            const auto start = rowStart(i);
            const auto end
                = i + 1 < std::size(bank::CitedDocuments) ? rowStart(i + 1) : table.size();
            QVERIFY2(start >= 0 && end > start, qPrintable(row));
            QVERIFY2(sorted(table.mid(start, end - start)) == sorted(cleaned(squeezed(row))),
                     qPrintable(row));
        }
        // The legend's sign, then one for each marked document.
        QVERIFY(legend.contains(u'⚠'));
        QCOMPARE(table.count(u'⚠'), 1 + marked);
    }

    // With a journal, each question's figures and flags under it: forty
    // tests of work 10 whose third question the strong students get wrong.
    void journalUnderEachQuestion()
    {
        QTemporaryDir journalDir;
        const QTimeZone moscow(3 * 3600);
        for (int t = 0; t < 40; ++t) {
            const bool strong = t % 2 == 0;
            journal::Record r;
            r.id = QStringLiteral("%1").arg(t + 1, 32, 10, QLatin1Char('0'));
            r.version = QStringLiteral("2.0.0");
            r.bankDate = QStringLiteral("2026-12-14");
            r.computer = QStringLiteral("lab3-pc01");
            r.account = QStringLiteral("student");
            r.student = QStringLiteral("Студент %1").arg(t);
            r.work = 10;
            r.title = toQString(bank::findLabBlock(10)->title);
            r.started = QDateTime(QDate(2026, 11, 2), QTime(9, 0), moscow).addSecs(t * 600);
            r.ended = r.started.addSecs(300);
            r.endedBy = journal::Ending::Grade;
            for (int n = 1; n <= 6; ++n) {
                journal::Question q;
                q.work = 10;
                q.number = n;
                q.right = n == 3 ? !strong : strong || n == 1;
                q.answer = toQString(bank::findLabBlock(10)
                                         ->questions[std::size_t(n - 1)]
                                         .answers.field[q.right ? 0 : 1 + std::size_t(t % 3)]);
                q.seconds = 12.5;
                r.right += q.right ? 1 : 0;
                r.questions.append(q);
            }
            r.wrong = 6 - r.right;
            r.grade = commandline::gradeFor(r.right);
            QFile file(journalDir.filePath(journal::fileName(r)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(journal::toJson(r));
        }
        QFile broken(journalDir.filePath(QStringLiteral("broken.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"format\": 1, \"id\":");
        broken.close();

        const QString pdf = m_dir.filePath(QStringLiteral("with-journal.pdf"));
        const Run made = exportTool(
            {u"--pdf"_qs, pdf, u"--journal"_qs, journalDir.path(), u"--date"_qs, u"2027-02-28"_qs});
        QCOMPARE(made.exitCode, 0);
        // The file that is no record is named, and the review still made.
        QVERIFY2(made.err.contains("broken.json"), made.err.constData());
        const QString text = squeezed(pdfText(pdf));
        QVERIFY(text.contains(squeezed(QStringLiteral("тестов с оценкой: 40"))));
        const auto after = [&](const QString &question) {
            const auto at = text.indexOf(squeezed(question));
            return at < 0 ? QString() : text.mid(at, 1600);
        };
        const auto questionOf = [](int work, int number) {
            return toQString(bank::findLabBlock(work)->questions[std::size_t(number - 1)].text);
        };
        const QString third = after(questionOf(10, 3));
        QVERIFY(third.contains(squeezed(QStringLiteral("Журнал: задан 40 раз, верно 50 %"))));
        QVERIFY(third.contains(squeezed(QStringLiteral("⚑ не отличает знающих"))));
        const QString first = after(questionOf(10, 1));
        QVERIFY(first.contains(squeezed(QStringLiteral("Журнал: задан 40 раз, верно 100 %"))));
        QVERIFY(first.contains(squeezed(QStringLiteral("⚑ почти все отвечают верно"))));
        QVERIFY(
            after(questionOf(9, 1)).contains(squeezed(QStringLiteral("Журнал: не задавался."))));
    }

    void unwritableFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a folder that does not exist")
            << m_dir.filePath(QStringLiteral("no-such-folder/bank.pdf"));
        QTest::newRow("a folder in place of the file") << m_dir.path();
        QTest::newRow("below a plain file") << m_dir.filePath(QStringLiteral("bank.pdf/bank.pdf"));
    }

    void unwritableFile()
    {
        QFETCH(QString, path);
        const QStringList before
            = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const Run result = exportTool({QStringLiteral("--pdf"), path});
        QVERIFY(result.exitCode != 0);
        QVERIFY(result.exitCode != -1);
        const QString message = QString::fromUtf8(result.err);
        QVERIFY2(message.contains(QStringLiteral("bank-export: cannot write ") + path),
                 qPrintable(message));
        // Nothing half-written left behind, not even a temporary file.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(QFileInfo(m_pdf).isFile());
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
