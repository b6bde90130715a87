// The journal window as a teacher uses it, in the test process: a folder
// opened, filters set through their widgets, a column sorted by its header,
// a test opened whole, a question beside its source, the files that are not
// records; and its command line, run as scripts run it.
#include "journalwindow/journalwindow.h"
#include "journalwindow/testdialog.h"

#include "bank/bank.h"
#include "bank/records.h"
#include "commandline.h"
#include "forms/qtcompat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimeZone>
#include <QTimer>

namespace {

using journal::Ending;

using commandline::Run;

Run journalTool(const QStringList &arguments)
{
    return commandline::run(QStringLiteral(TAMVIRON_JOURNAL_PATH), arguments);
}

QString answerOf(int work, int number, int field)
{
    return bank::toQString(bank::findLabBlock(work)
                               ->questions[static_cast<std::size_t>(number - 1)]
                               .answers.field[static_cast<std::size_t>(field)]);
}

journal::Record record(const QString &student, int work, int day, int right, Ending ending)
{
    static int id = 0;
    journal::Record r;
    r.id = QStringLiteral("%1").arg(++id, 32, 16, QLatin1Char('0'));
    r.version = QStringLiteral("2.0.0");
    r.bankDate = QStringLiteral("2026-12-14");
    r.computer = QStringLiteral("lab3-pc%1").arg(id, 2, 10, QLatin1Char('0'));
    r.account = QStringLiteral("student");
    r.student = student;
    r.work = work;
    r.title = bank::toQString(bank::findLabBlock(work)->title);
    r.started = QDateTime(QDate(2026, 11, day), QTime(10, 0), QTimeZone(3 * 3600));
    r.ended = r.started.addSecs(240);
    r.endedBy = ending;
    const int asked = ending == Ending::Grade ? 6 : 2;
    for (int n = 1; n <= asked; ++n) {
        journal::Question q;
        q.work = work;
        q.number = n;
        q.right = n <= right;
        q.timedOut = !q.right && n == 6;
        q.answer = q.timedOut ? QString() : answerOf(work, n, q.right ? 0 : 1);
        q.seconds = q.timedOut ? 45 : 7.5;
        r.questions.append(q);
    }
    r.right = std::min(right, asked);
    r.wrong = asked - r.right;
    r.grade = ending == Ending::Grade ? commandline::gradeFor(right) : QString();
    return r;
}

void write(const QString &folder, const journal::Record &r)
{
    QFile file(folder + u'/' + journal::fileName(r));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(journal::toJson(r));
}

QStringList column(QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, column).data().toString();
    }
    return texts;
}

} // namespace

class TestJournalWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(m_folder));
        write(m_folder, record(QStringLiteral("Иванова Мария, ИБ-21"), 9, 2, 6, Ending::Grade));
        write(m_folder, record(QStringLiteral("Петров Пётр, ИБ-21"), 9, 2, 3, Ending::Grade));
        write(m_folder, record(QStringLiteral("Петров Пётр, ИБ-21"), 9, 9, 5, Ending::Grade));
        write(m_folder, record(QStringLiteral("Сидоров Олег, ТБ-22"), 10, 3, 1, Ending::Exit));
        write(m_folder, record(QStringLiteral("Андреева Анна, ТБ-22"), 10, 3, 4, Ending::Grade));
        QFile broken(m_folder + QStringLiteral("/broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"format\": 1, \"id\": \"");
    }

    void resultsFilteredAndSorted()
    {
        JournalWindow window;
        window.show();
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(m_folder);
        QVERIFY(loaded.wait(20000));
        ResultsModel *model = window.resultsModel();
        QCOMPARE(model->rowCount(), 5);
        // Latest first as it opens.
        QCOMPARE(column(model, 1).first(), QStringLiteral("Петров Пётр, ИБ-21"));
        auto *totals = window.findChild<QLabel *>(QStringLiteral("totals"));
        QVERIFY(totals->text().startsWith(QStringLiteral("Показано тестов: 5 из 5.")));
        QVERIFY(totals->text().contains(QStringLiteral("не закончено — 1 (20 %)")));

        // The header sorts; a second click turns the order round.
        QHeaderView *header = window.resultsView()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        const QStringList once = column(model, 1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        const QStringList twice = column(model, 1);
        QCOMPARE(once.first(), QStringLiteral("Андреева Анна, ТБ-22"));
        QCOMPARE(once.last(), QStringLiteral("Сидоров Олег, ТБ-22"));
        QCOMPARE(twice.first(), once.last());

        auto *work = window.findChild<QComboBox *>(QStringLiteral("work"));
        work->setCurrentIndex(work->findData(9));
        QCOMPARE(model->rowCount(), 3);
        window.findChild<QCheckBox *>(QStringLiteral("lastOnly"))->setChecked(true);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(totals->text().startsWith(QStringLiteral("Показано тестов: 2 из 5.")));
        work->setCurrentIndex(0);
        window.findChild<QCheckBox *>(QStringLiteral("lastOnly"))->setChecked(false);
        // As typed: QTest types ASCII only.
        window.findChild<QLineEdit *>(QStringLiteral("text"))->insert(QStringLiteral("тб-22"));
        QTRY_COMPARE(model->rowCount(), 2);
        window.findChild<QCheckBox *>(QStringLiteral("unfinishedOnly"))->setChecked(true);
        QCOMPARE(column(model, 1), QStringList {QStringLiteral("Сидоров Олег, ТБ-22")});
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("вышел из работы"));
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("—"));

        // The days span the journal as it opens.
        QCOMPARE(window.findChild<QDateEdit *>(QStringLiteral("from"))->date(), QDate(2026, 11, 2));
    }

    // Enter on a row opens the test whole: each question, the answer given,
    // the right one from the bank, the seconds.
    void aTestWhole()
    {
        JournalWindow window;
        window.show();
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(m_folder);
        QVERIFY(loaded.wait(20000));
        auto *text = window.findChild<QLineEdit *>(QStringLiteral("text"));
        text->insert(QStringLiteral("Андреева"));
        QTRY_COMPARE(window.resultsModel()->rowCount(), 1);
        QTableView *view = window.resultsView();
        view->setFocus();
        view->setCurrentIndex(window.resultsModel()->index(0, 0));
        QStringList seen;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = window.findChild<TestDialog *>();
            QVERIFY(dialog);
            QTableWidget *questions = dialog->questions();
            for (int row = 0; row < questions->rowCount(); ++row) {
                QStringList cells;
                for (int c = 0; c < questions->columnCount(); ++c) {
                    cells << questions->item(row, c)->text();
                }
                seen << cells.join(u'|');
            }
            dialog->reject();
        });
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(seen.size(), 6);
        const QString q1 = bank::toQString(bank::findLabBlock(10)->questions[0].text);
        QCOMPARE(seen[0], QStringLiteral("10.1. %1|%2|%2|верно|7,5").arg(q1, answerOf(10, 1, 0)));
        QVERIFY(seen[4].contains(QStringLiteral("|") + answerOf(10, 5, 1) + u'|'
                                 + answerOf(10, 5, 0) + QStringLiteral("|неверно|")));
        QVERIFY(seen[5].endsWith(QStringLiteral("|—|") + answerOf(10, 6, 0)
                                 + QStringLiteral("|время истекло|45,0")));
    }

    // A question's figures beside its text, its source and its register
    // entries; the files that are not records, with why.
    void questionsAndProblems()
    {
        JournalWindow window;
        window.show();
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(m_folder);
        QVERIFY(loaded.wait(20000));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("&Неполадки (1)"));
        auto *problems = window.findChild<QTableWidget *>(QStringLiteral("problems"));
        QCOMPARE(problems->rowCount(), 1);
        QCOMPARE(problems->item(0, 0)->text(), QStringLiteral("broken.json"));
        QVERIFY(problems->item(0, 2)->text().contains(QStringLiteral("not complete JSON")));

        tabs->setCurrentIndex(1);
        ItemsModel *items = window.itemsModel();
        // Graded tests only: work 9's six, work 10's six.
        QCOMPARE(items->rowCount(), 12);
        auto *view = window.findChild<QTableView *>(QStringLiteral("items"));
        view->setCurrentIndex(view->model()->index(0, 0));
        const QString html
            = window.findChild<QTextBrowser *>(QStringLiteral("itemText"))->toPlainText();
        const bank::BankQuestion &q = bank::findLabBlock(9)->questions[0];
        QVERIFY(html.contains(bank::toQString(q.text)));
        QVERIFY(html.contains(QStringLiteral("Источник: ") + bank::toQString(q.source)));
        QVERIFY(html.contains(QStringLiteral("В реестре документов")));
        QVERIFY(html.contains(QStringLiteral("Задан 3 раза; верно 3 (100 %)")));
        QVERIFY(html.contains(QStringLiteral("Задан меньше 30 раз: отметок нет")));
    }

    // The folder chosen last time opens first; without one, the folder the
    // configuration names.
    void startFolder()
    {
        QSettings(QSettings::UserScope, QStringLiteral("tamviron"),
                  QStringLiteral("tamviron-journal"))
            .remove(QStringLiteral("folder"));
        QCOMPARE(JournalWindow::startFolder(), journal::systemConfig().folder);
        QSettings(QSettings::UserScope, QStringLiteral("tamviron"),
                  QStringLiteral("tamviron-journal"))
            .setValue(QStringLiteral("folder"), m_folder);
        QCOMPARE(JournalWindow::startFolder(), m_folder);
    }

    // A folder that is not there: said, and nothing else changes.
    void aFolderNotThere()
    {
        JournalWindow window;
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(m_dir.filePath(QStringLiteral("nowhere")));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(window.resultsModel()->rowCount(), 0);
        QVERIFY(window.findChild<QLabel *>(QStringLiteral("setup"))
                    ->text()
                    .contains(QStringLiteral("не удалось прочесть")));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QString folder = QStringLiteral("%FOLDER%");
        QTest::newRow("--csv") << QStringList {u"--csv"_qs, folder} << 0 << u"broken.json"_qs;
        QTest::newRow("--csv with filters")
            << QStringList {u"--csv"_qs, folder,           u"--work"_qs,
                            u"9"_qs,     u"--from"_qs,     u"2026-11-01"_qs,
                            u"--to"_qs,  u"2026-11-30"_qs, u"--last"_qs}
            << 0 << u""_qs;
        QTest::newRow("--items") << QStringList {u"--items"_qs, folder} << 0 << u""_qs;
        QTest::newRow("no folder") << QStringList {u"--csv"_qs} << 2 << u"a folder is needed"_qs;
        QTest::newRow("a folder that is not one")
            << QStringList {u"--csv"_qs, u"/nonexistent/journal"_qs} << 2 << u"not a folder"_qs;
        QTest::newRow("an unknown option") << QStringList {u"--csv"_qs, folder, u"--group"_qs} << 2
                                           << u"unknown option --group"_qs;
        QTest::newRow("a date of another form")
            << QStringList {u"--csv"_qs, folder, u"--from"_qs, u"01.11.2026"_qs} << 2
            << u"not a date"_qs;
        QTest::newRow("a work of no number")
            << QStringList {u"--csv"_qs, folder, u"--work"_qs, u"девять"_qs} << 2
            << u"not a work's number"_qs;
        QTest::newRow("--text without a text")
            << QStringList {u"--csv"_qs, folder, u"--text"_qs} << 2 << u"needs a value"_qs;
        QTest::newRow("--pdf without a file")
            << QStringList {u"--pdf"_qs} << 2 << u"--pdf needs a file"_qs;
        QTest::newRow("--pdf into no folder")
            << QStringList {u"--pdf"_qs, u"/nonexistent/sheet.pdf"_qs, folder} << 1
            << u"cannot write"_qs;
        QTest::newRow("a filter for the window")
            << QStringList {folder, u"--last"_qs} << 2 << u"takes no filter"_qs;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        arguments.replaceInStrings(QStringLiteral("%FOLDER%"), m_folder);
        const Run result = journalTool(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromLocal8Bit(result.err).contains(said), result.err.constData());
        if (exitCode == 2) {
            QVERIFY(result.out.isEmpty());
            // A folder that is not there is named; the rest is the usage's fault.
            QCOMPARE(result.err.contains("usage: tamviron-journal"),
                     !said.contains(u"not a folder"_qs));
        }
        if (arguments.first() == QLatin1String("--csv") && exitCode == 0) {
            QVERIFY(result.out.startsWith("\xEF\xBB\xBF\xD0\x9D")); // the mark, then «Н»ачало
            const auto lines = result.out.count("\r\n");
            QCOMPARE(lines, arguments.contains(QStringLiteral("--last")) ? 3 : 6);
        }
    }

#ifndef Q_OS_WIN
    // The sheet to sign, read back through pdftotext.
    void sheetToSign()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
        const Run made = journalTool({u"--pdf"_qs, pdf, m_folder, u"--text"_qs, u"ИБ-21"_qs});
        QCOMPARE(made.exitCode, 0);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString sheet = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(sheet.contains(QStringLiteral("Отбор: поиск «ИБ-21»")), qPrintable(sheet));
        QVERIFY(sheet.contains(QStringLiteral("Иванова Мария, ИБ-21")));
        QCOMPARE(sheet.count(QStringLiteral("Петров Пётр, ИБ-21")), 2);
        QVERIFY(!sheet.contains(QStringLiteral("ТБ-22")));
        QVERIFY(sheet.contains(QStringLiteral("Тестов: 3.")));
        QVERIFY(sheet.contains(QStringLiteral("Преподаватель:")));
        QVERIFY(sheet.contains(QStringLiteral("(подпись)")));
    }
#endif
};

QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
