// The teachers' decisions made in the window: records accepted, names said
// who they are, questions cancelled after a dry run; each written beside the
// records, seen by a window opened later, and kept from a decision made by
// another teacher in between.
#include "journalwindow/canceldialog.h"
#include "journalwindow/itemspage.h"
#include "journalwindow/journalwindow.h"
#include "journalwindow/problemspage.h"
#include "journalwindow/resultspage.h"

#include "journal/decisions.h"

#include "records.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using journal::Record;

// Drives a real journal window over a temporary folder holding three records and a roster, then
// checks both the pages and the decisions file. The records are made once and shared, while the
// decisions file is removed before each test, so a test starts with nothing decided. A test opens
// the folder, waits for the window to load, makes a decision through a button or a page's signal,
// waits for the next load and only then looks at the results. The last test works in a folder of
// its own, since it destroys it.
class TestJournalDecisions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    Record m_forged, m_typo, m_fine;

    void write(const Record &r)
    {
        QFile file(m_folder + u'/' + journal::fileName(r));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal::toJson(r));
    }

    // The spy is made before the folder is opened, and wait() counts only signals that arrive
    // after it is called, so loaded has to come through the event loop. False means nothing
    // arrived within 20 seconds.
    static bool open(JournalWindow &window, const QString &folder)
    {
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(folder);
        return loaded.wait(20000);
    }

    // A decision made, written, and the window's pages seen anew.
    static bool decided(JournalWindow &window, const std::function<void()> &act)
    {
        // A fresh spy for each decision, so the load that opened the window can't be taken for the
        // one that follows the decision.
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        act();
        return loaded.wait(20000);
    }

private slots:
    void initTestCase()
    {
        // Set before any window exists, so that standard paths looked up later are the test ones
        // and not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        m_folder = m_dir.filePath(QStringLiteral("journal"));
        QDir().mkpath(m_folder);
        QFile roster(m_dir.filePath(QStringLiteral("roster.csv")));
        QVERIFY(roster.open(QIODevice::WriteOnly));
        // Королёв is the first entry after the heading; sayingWhoANameIs takes him by that
        // position, so the order of these lines matters.
        roster.write(QStringLiteral("Группа;ФИО\nИБ-21;Королёв Илья Сергеевич\nИБ-21;Абрамов "
                                    "Олег\n")
                         .toUtf8());
        roster.close();
        // The temporary QSettings writes its value out when it is destroyed at the end of the
        // statement, before the first window is opened.
        QSettings(QSettings::UserScope, QStringLiteral("tamviron"),
                  QStringLiteral("tamviron-journal"))
            .setValue(QStringLiteral("roster"), roster.fileName());

        m_forged = records::make(QStringLiteral("Абрамов Олег, ИБ-21"), 9, records::at(12, 1, 9),
                                 {1, 1, 0, 0, 0, 0});
        // The totals are made to contradict the marks: the answers give two right of six, the
        // record claims six right, none wrong and the top grade.
        m_forged.right = 6;
        m_forged.wrong = 0;
        m_forged.grade = QStringLiteral("Отлично");
        // The surname lacks one letter of the roster's Королёв, close enough to be suggested but
        // not matched. This record and the next have five right of six, the wrong one being
        // question 7.
        m_typo = records::make(QStringLiteral("Кролёв Илья, ИБ-21"), 1, records::at(12, 1, 10),
                               {1, 1, 1, 1, 1, 0}, {1, 2, 3, 4, 5, 7});
        m_fine = records::make(QStringLiteral("Абрамов Олег, ИБ-21"), 1, records::at(12, 1, 11),
                               {1, 1, 1, 1, 1, 0}, {1, 2, 3, 4, 5, 7});
        for (const Record &r : {m_forged, m_typo, m_fine}) {
            write(r);
        }
    }

    // Qt Test runs this before every test function; without it, a record accepted or a question
    // cancelled in one test would change the counts and grades the next one expects.
    void init() { QFile::remove(m_folder + u'/' + QLatin1String(journal::DecisionsFileName)); }

    void acceptingARecord()
    {
        JournalWindow window;
        QVERIFY(open(window, m_folder));
        ProblemsPage *page = window.problemsPage();
        // Only the forged record is listed: the misspelt name is a matter for the unknown names,
        // not for this table.
        QCOMPARE(page->unsound()->rowCount(), 1);
        QCOMPARE(page->unsound()->item(0, 3)->text(), QStringLiteral("не считается"));
        QVERIFY(page->unsound()->item(0, 4)->text().contains(u"в записи верных 6"));
        const journal::Totals before
            = journal::totalsOf(*window.resultsModel()->results(), window.resultsPage()->rows());
        QCOMPARE(before.notCounted, 1);

        page->unsound()->selectRow(0);
        QVERIFY(decided(window, [&] { page->acceptButton()->click(); }));
        QVERIFY(page->unsound()->item(0, 3)->text().startsWith(u"принята"));
        const journal::Totals after
            = journal::totalsOf(*window.resultsModel()->results(), window.resultsPage()->rows());
        QCOMPARE(after.notCounted, 0);
        // Counted by what it answered: two of six.
        QCOMPARE(after.grades[3], 1);

        // Written beside the records, and seen by the next window.
        const journal::DecisionsReading kept = journal::readDecisions(m_folder);
        QCOMPARE(kept.problem, QString());
        QVERIFY(kept.decisions.accepted.contains(m_forged.id));
        JournalWindow later;
        QVERIFY(open(later, m_folder));
        QCOMPARE(journal::totalsOf(*later.resultsModel()->results(), later.resultsPage()->rows())
                     .notCounted,
                 0);
    }

    void sayingWhoANameIs()
    {
        JournalWindow window;
        QVERIFY(open(window, m_folder));
        ProblemsPage *page = window.problemsPage();
        QCOMPARE(page->unknown()->rowCount(), 1);
        QCOMPARE(page->unknown()->item(0, 0)->text(), QStringLiteral("Кролёв Илья, ИБ-21"));
        QVERIFY(page->unknown()->item(0, 3)->text().contains(u"Королёв Илья Сергеевич"));
        const journal::Results &results = *window.resultsModel()->results();
        // A copy, not a reference, so the entry stays good while the decision loads the window's
        // results anew.
        const journal::RosterEntry entry = results.directory().roster().entries[0];
        QVERIFY(decided(window, [&] {
            // The signal is emitted in place of a click, with the key worked out from the same
            // typed text the record carries.
            emit page->assignRequested(
                journal::parseTypedName(QStringLiteral("Кролёв Илья, ИБ-21")).key(),
                QStringLiteral("Кролёв Илья, ИБ-21"), entry);
        }));
        QCOMPARE(page->unknown()->rowCount(), 0);
        const journal::Results &now = *window.resultsModel()->results();
        int typo = -1;
        for (int row = 0; row < now.size(); ++row) {
            // Found by id, so the test doesn't depend on the order in which the folder's records
            // are read.
            typo = now.record(row).id == m_typo.id ? row : typo;
        }
        QCOMPARE(now.identity(typo).match, journal::Match::Assigned);
        QCOMPARE(now.studentName(now.studentOf(typo)), QStringLiteral("Королёв Илья Сергеевич"));
    }

    // A cancellation's dry run names the grades it changes; made, it
    // re-grades them; and another teacher's decision made meanwhile stays.
    void cancellingAQuestion()
    {
        JournalWindow window;
        QVERIFY(open(window, m_folder));
        // Question 7 of work 1, the one both records of that work got wrong.
        const int place = journal::placeOf(1, 7);
        {
            // The deleter does nothing: the model keeps ownership and the dialog only borrows the
            // results. The enclosing block ends the dialog before a decision can replace them.
            CancelDialog dialog(std::shared_ptr<const journal::Results>(
                                    window.resultsModel()->results(), [](const auto *) {}),
                                place);
            // Both records of work 1 change and the forged one, of work 9, doesn't. Counted as
            // right, question 7 makes six of six; left out, it makes five of five, so the grade
            // rises either way and the row count stays at two.
            QCOMPARE(dialog.changes()->rowCount(), 2);
            QCOMPARE(dialog.changes()->item(0, 2)->text(), QStringLiteral("Хорошо"));
            QCOMPARE(dialog.changes()->item(0, 3)->text(), QStringLiteral("Отлично"));
            dialog.leftOut()->setChecked(true);
            QCOMPARE(dialog.changes()->rowCount(), 2);
            QCOMPARE(dialog.choice(), journal::Cancel::Omit);
        }

        // Another teacher accepts a record in the meantime.
        journal::Decisions other;
        // Written straight to the folder after the window has loaded, so the window's own view of
        // the decisions is out of date when it saves the cancellation.
        other.accepted.insert(m_forged.id, {journal::fileName(m_forged), journal::stampNow()});
        QString error;
        QVERIFY(journal::writeDecisions(m_folder, other, &error));

        QVERIFY(decided(window, [&] {
            emit window.itemsPage()->cancelRequested(place, journal::Cancel::Right);
        }));
        // Fetched again after the load; a reference taken before the decision might no longer be
        // the model's current results.
        const journal::Results &now = *window.resultsModel()->results();
        for (int row = 0; row < now.size(); ++row) {
            if (now.record(row).work == 1) {
                QCOMPARE(journal::gradeWord(now.grading(row).grade), QStringLiteral("Отлично"));
                QVERIFY(now.isRegraded(row));
            }
        }
        const journal::Decisions kept = journal::readDecisions(m_folder).decisions;
        QCOMPARE(kept.cancelled.value(place).how, journal::Cancel::Right);
        // Would fail if the window wrote its own decisions over the file instead of adding to what
        // is there now.
        QVERIFY(kept.accepted.contains(m_forged.id));

        // Restored: as the bank's key has it again.
        QVERIFY(decided(window,
                        [&] { emit window.itemsPage()->cancelRequested(place, std::nullopt); }));
        QVERIFY(!journal::readDecisions(m_folder).decisions.cancelled.contains(place));
        const journal::Results &restored = *window.resultsModel()->results();
        for (int row = 0; row < restored.size(); ++row) {
            if (restored.record(row).work == 1) {
                QCOMPARE(journal::gradeWord(restored.grading(row).grade), QStringLiteral("Хорошо"));
            }
        }
    }

    // A folder that cannot be written (the share gone): the decision is said
    // not written, and nothing changes.
    void aDecisionThatCannotBeWritten()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        QDir().mkpath(folder);
        // The only record here, hence row 0 both in the table and in the results below.
        QFile::copy(m_folder + u'/' + journal::fileName(m_forged),
                    folder + u'/' + journal::fileName(m_forged));
        JournalWindow window;
        QVERIFY(open(window, folder));
        // The share gone once read.
        QVERIFY(QDir(folder).removeRecursively());
        // The warning is a modal box: closed as a teacher would.
        bool warned = false;
        // Started before the click, because a modal box can hold the click until it is closed; the
        // timer still fires in the box's own event loop. It repeats, so it doesn't matter when the
        // box appears.
        QTimer closer;
        closer.setInterval(50);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                warned = true;
                box->close();
            }
        });
        closer.start();
        window.problemsPage()->unsound()->selectRow(0);
        // A load is expected even though the write fails.
        QVERIFY(decided(window, [&] { window.problemsPage()->acceptButton()->click(); }));
        // Polled, as the box may come up only after the load has been signalled.
        QTRY_VERIFY(warned);
        QVERIFY(!window.resultsModel()->results()->counts(0));
    }
};

// The windows and dialogs are widgets, so the main made here has to set up a full QApplication.
// The moc output is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestJournalDecisions)
#include "tst_journaldecisions.moc"
