// The journal window as a teacher uses it, in the test process: a folder
// opened, filters set through their widgets, a column sorted by its header,
// a test opened whole, a question beside its source, the files that are not
// records; the window within the screen it opens on; the sheet written off
// the window's thread; texts from the students' files shown as text; and its
// command line, run as scripts run it.
#include "journalview/folderloader.h"
#include "journalwindow/backgroundexport.h"
#include "journalwindow/bankpage.h"
#include "journalwindow/itemspage.h"
#include "journalwindow/journalwindow.h"
#include "journalwindow/problemspage.h"
#include "journalwindow/resultspage.h"
#include "journalwindow/sheetpage.h"
#include "journalwindow/testdialog.h"

#include "bank/bank.h"
#include "bank/bankfile.h"
#include "bank/current.h"
#include "bank/records.h"
#include "commandline.h"
#include "forms/qtcompat.h"
#include "journal/regrade.h"
#include "pdf.h"
#include "records.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimeZone>
#include <QTimer>

namespace {

using journal::Ending;

using commandline::Run;

// The command-line tests start the built program through here as a process of its own, so they see
// what a script sees: the exit code, standard output and standard error, held apart in Run. The
// path is a macro set by the build and has to be a string literal, since QStringLiteral takes
// nothing else.
Run journalTool(const QStringList &arguments)
{
    return commandline::run(QStringLiteral(TAMVIRON_JOURNAL_PATH), arguments);
}

// Questions are numbered from 1 and stored from 0, so answerOf(10, 5, 1) reads questions[4] and
// its field[1]. Field 0 holds the right answer, the later fields wrong ones; record() and the
// dialog's test both rely on that. Neither the block nor the index is checked: the work has to be
// in the bank and the number within its questions.
QString answerOf(int work, int number, int field)
{
    return bank::toQString(bank::findLabBlock(work)
                               ->questions[static_cast<std::size_t>(number - 1)]
                               .answers.field[static_cast<std::size_t>(field)]);
}

// A file that cannot be opened gives an empty array, just as an empty file does. The test of the
// unsaved bank compares the result with a full bank file, so a file gone missing there would count
// as changed.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a test whose first right questions are answered right and the rest wrong. A graded test
// has six questions, one ended otherwise has two. With right = 1 and Ending::Exit: question 1
// right, question 2 wrong, totals 1 and 1, no grade. The day has to be one of November's, as the
// month is fixed.
journal::Record record(const QString &student, int work, int day, int right, Ending ending)
{
    // Counts through the whole run, so no two records share an id, whichever test made them.
    // Printed as 32 hexadecimal digits padded with zeros; the same number, at least two decimal
    // digits wide, ends the computer's name, as in lab3-pc07.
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
    // A fixed offset of three hours, not the machine's own zone, so the start is the same moment
    // wherever the tests run.
    r.started = QDateTime(QDate(2026, 11, day), QTime(10, 0), QTimeZone(3 * 3600));
    r.ended = r.started.addSecs(240);
    r.endedBy = ending;
    const int asked = ending == Ending::Grade ? 6 : 2;
    for (int n = 1; n <= asked; ++n) {
        journal::Question q;
        q.work = work;
        q.number = n;
        q.right = n <= right;
        // Only the sixth question can time out, and only when it is not among the right ones. With
        // right = 4 in a graded test, question 5 gets a wrong answer and question 6 none; the test
        // of the dialog expects just those two rows.
        q.timedOut = !q.right && n == 6;
        // A question out of time has no answer at all, a right one has field 0 and a wrong one
        // field 1. The texts come from the bank, so the record agrees with the bank's key and is
        // not reported as one that does not add up.
        q.answer = q.timedOut ? QString() : answerOf(work, n, q.right ? 0 : 1);
        q.seconds = q.timedOut ? 45 : 7.5;
        r.questions.append(q);
    }
    // Held to the questions asked, so that right and wrong still add up to them when a caller
    // names more right answers than an unfinished test has questions: 5 right of 2 asked becomes 2
    // right and 0 wrong.
    r.right = std::min(right, asked);
    r.wrong = asked - r.right;
    r.grade = ending == Ending::Grade ? commandline::gradeFor(right) : QString();
    return r;
}

// The file takes the name journal::fileName gives the record and is closed, its bytes flushed,
// when this returns. QVERIFY leaves only this helper when it fails: the failure is recorded, but
// the calling test goes on to its next line.
void write(const QString &folder, const journal::Record &r)
{
    QFile file(folder + u'/' + journal::fileName(r));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(journal::toJson(r));
}

// A term of one group: count tests, a few a day.
std::vector<journal::Entry> term(int count)
{
    std::vector<journal::Entry> entries;
    for (int i = 0; i < count; ++i) {
        // Twenty-five students in turn, four tests a day, and 0 to 6 right answers in turn. The
        // day wraps after 28, so that it stays within the month: i = 111 falls on the 28th and i =
        // 112 on the 1st again. The entry's name is only a label here, as no file is written.
        entries.push_back({QStringLiteral("%1.json").arg(i),
                           record(QStringLiteral("Студент %1, ИБ-21").arg(i % 25), 9,
                                  1 + (i / 4) % 28, i % 7, Ending::Grade)});
    }
    return entries;
}

// Reads the display text in the model's present order, so the list shows what sorting and
// filtering have left, top row first.
QStringList column(QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, column).data().toString();
    }
    return texts;
}

// What Qt shows of a text it may take for HTML, as a tooltip does.
QString shownAsToolTip(const QString &toolTip)
{
    // The same test Qt makes before it shows a tooltip: a text not taken for HTML is shown as it
    // stands, any other is parsed and only its text remains. Comparing the result with what a
    // student typed tells whether the tooltip shows it unchanged.
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip;
    }
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

#ifndef Q_OS_WIN
#endif

// The modal dialog the next event loop opens, handed to act.
void whenDialogOpens(const std::function<void(QDialog *)> &act)
{
    // A modal dialog holds its caller until it is closed, so the caller sets this up first and the
    // timer then fires inside the dialog's own loop. The function has to close the dialog, or the
    // caller never gets control back. Callers capture their locals by reference, so the dialog has
    // to open before those go out of scope.
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // Null both while no modal widget is up and when the one that is up is no dialog; the poll
        // then goes on. A message box and a file dialog are dialogs too, so those are handed over
        // as well.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            // Stopped before act runs: act may turn the event loop itself, and a poll still going
            // would hand it the same dialog a second time.
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase before the others, and a slot
// named with _data supplies the rows for the slot without it. The tests share m_folder and count
// its files exactly, so one that needs other records makes a temporary directory of its own, and
// the sheets written to m_dir go beside the folder, not into it.
class TestJournalWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder "journal" inside m_dir, filled once by initTestCase with five records and one
    // broken file. It goes with m_dir when the test object is destroyed.
    QString m_folder;

    // The window on the test's folder, read.
    static bool openOn(JournalWindow &window, const QString &folder)
    {
        // The spy is in place before the folder is asked for, so the signal cannot be missed.
        // wait() counts only signals that come after it starts, so this relies on loaded being
        // emitted from the event loop and not inside openFolder. False after twenty seconds
        // without it, which is why callers wrap the call in QVERIFY.
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(folder);
        return loaded.wait(20000);
    }

    // Laid out so that a teacher can use it: every column of the results in
    // view without scrolling sideways, the student and the work readable,
    // the filters inside the window, the question's panel beside its table
    // and the flags whole in their rows.
    static void checkUsable(JournalWindow &window)
    {
        ResultsPage *results = window.resultsPage();
        QTableView *view = results->view();
        QHeaderView *header = view->horizontalHeader();
        // Equal, not merely no wider: a longer header would scroll sideways, a shorter one would
        // leave a bare strip at the right.
        QCOMPARE(header->length(), view->viewport()->width());
        QVERIFY2(!view->horizontalScrollBar()->isVisible(), "the results scroll sideways");
        for (const auto column : {journal::Column::Student, journal::Column::Work}) {
            // The section's number is looked up in the model's list of columns, so the check
            // follows a column moved to another place.
            const int at = static_cast<int>(std::find(std::begin(ResultsModel::Columns),
                                                      std::end(ResultsModel::Columns), column)
                                            - std::begin(ResultsModel::Columns));
            QVERIFY2(
                header->sectionSize(at) >= view->fontMetrics().averageCharWidth() * 16,
                qPrintable(
                    QStringLiteral("column %1: %2 pixels").arg(at).arg(header->sectionSize(at))));
        }
        // The grade in bold, whole.
        QFont bold = view->font();
        // Measured in bold with the longest grade, because bold letters are wider than those of
        // the view's plain font. The section has to be wider than the word, not equal to it, or
        // nothing is left for the cell's margins.
        bold.setBold(true);
        const int grade
            = static_cast<int>(std::find(std::begin(ResultsModel::Columns),
                                         std::end(ResultsModel::Columns), journal::Column::Grade)
                               - std::begin(ResultsModel::Columns));
        QVERIFY(header->sectionSize(grade)
                > QFontMetrics(bold).horizontalAdvance(QStringLiteral("Неудовлетворительно")));
        const QRect page = results->rect();
        // findChildren goes down through all levels, so the page's own children are picked by
        // their parent; the inner parts of a combo box or of the table are not measured.
        // isVisibleTo leaves out the fields the page hides, which have no place to check.
        for (QWidget *field : results->findChildren<QWidget *>()) {
            if (!field->isVisibleTo(results) || field->parentWidget() != results) {
                continue;
            }
            // Mapped into the page's coordinates and held against its rectangle, so a field pushed
            // past any edge is named in the failure.
            const QRect at(field->mapTo(results, QPoint(0, 0)), field->size());
            QVERIFY2(page.contains(at),
                     qPrintable(field->objectName() + u' ' + field->metaObject()->className()));
            // Narrower than its own minimum hint, a field would have its text cut. The table is
            // let off here, as its columns were measured above.
            QVERIFY2(field->width() >= field->minimumSizeHint().width() || field == view,
                     qPrintable(field->objectName() + QStringLiteral(" squeezed")));
        }

        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        // A page that is not current may not have been laid out yet. Its layout request is posted,
        // not carried out at once, so the call below delivers such requests for all objects before
        // anything is measured.
        tabs->setCurrentWidget(window.itemsPage());
        // Laid out once its layout has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTextBrowser *panel = window.itemsPage()->panel();
        QVERIFY2(panel->width() >= panel->fontMetrics().averageCharWidth() * 40,
                 qPrintable(QString::number(panel->width())));
        // The panel's corner is mapped to the window, not to its page, so a panel pushed out by
        // the splitter or by the tabs is caught too.
        QVERIFY(window.rect().contains(QRect(panel->mapTo(&window, QPoint(0, 0)), panel->size())));
        // Each flag readable: the column as wide as the widest, each row as
        // high as its flags wrapped take.
        QTableView *items = window.itemsPage()->view();
        const int flags = ItemsModel::Flags;
        int widest = 0;
        // The widest label decides the column's width. The flags are written out by hand, so a new
        // one is not measured until it is added to this list.
        for (const auto flag :
             {journalview::Flag::AlmostAllRight, journalview::Flag::AlmostAllWrong,
              journalview::Flag::WeakDiscrimination, journalview::Flag::UnusedWrongAnswer}) {
            widest = std::max(widest,
                              items->fontMetrics().horizontalAdvance(journalview::flagLabel(flag)));
        }
        QVERIFY2(items->columnWidth(flags) > widest,
                 qPrintable(QStringLiteral("%1 < %2").arg(items->columnWidth(flags)).arg(widest)));
        for (int row = 0; row < items->model()->rowCount(); ++row) {
            const QString text = items->model()->index(row, flags).data().toString();
            // The text is wrapped to the column less 8 pixels, inside a rectangle far higher than
            // any flags take, so the height that comes back is that of the wrapped lines alone and
            // can be held against the row's.
            const QRect needed = items->fontMetrics().boundingRect(
                QRect(0, 0, items->columnWidth(flags) - 8, 10000), Qt::TextWordWrap, text);
            QVERIFY2(items->rowHeight(row) >= needed.height(), qPrintable(text));
        }
        // The sheet's choices in their two rows, none cut.
        tabs->setCurrentWidget(window.sheetPage());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        SheetPage *sheet = window.sheetPage();
        for (const char *name : {"group", "rule", "passFrom", "sheetFrom", "sheetTo", "discipline",
                                 "term", "teacher", "addStudent"}) {
            // The fields are found by their object names, so a name changed on the page has to be
            // changed here. The check below comes before the first use of the pointer and names
            // the field that was not found.
            auto *field = sheet->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(field, name);
            if (!field->isVisibleTo(sheet)) {
                continue; // the button, without a roster
            }
            const QRect at(field->mapTo(sheet, QPoint(0, 0)), field->size());
            QVERIFY2(sheet->rect().contains(at), name);
            QVERIFY2(field->width() >= field->minimumSizeHint().width(), name);
        }
        // The window is left on the results, the page the checks began with.
        tabs->setCurrentWidget(results);
    }

private slots:
    void initTestCase()
    {
        // QStandardPaths then answers with test directories instead of the user's own. It has to
        // come before anything asks for a path, hence first.
        QStandardPaths::setTestModeEnabled(true);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        // The face a desktop gives Qt without a theme of its own, as Qt 6's
        // offscreen platform has it; Qt 5's takes 12 points.
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
#endif
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(m_folder));
        // Later tests count on these five: four students, one of them with two tests of work 9 on
        // the 2nd and the 9th, three tests of work 9 and two of work 10, three in one group and
        // two in the other, and a single unfinished one. A record added or changed here changes
        // the figures they expect.
        write(m_folder, record(QStringLiteral("Иванова Мария, ИБ-21"), 9, 2, 6, Ending::Grade));
        write(m_folder, record(QStringLiteral("Петров Пётр, ИБ-21"), 9, 2, 3, Ending::Grade));
        write(m_folder, record(QStringLiteral("Петров Пётр, ИБ-21"), 9, 9, 5, Ending::Grade));
        write(m_folder, record(QStringLiteral("Сидоров Олег, ТБ-22"), 10, 3, 1, Ending::Exit));
        write(m_folder, record(QStringLiteral("Андреева Анна, ТБ-22"), 10, 3, 4, Ending::Grade));
        QFile broken(m_folder + QStringLiteral("/broken.json"));
        // Twenty-one bytes that stop inside a string, as a file cut short does. The test of the
        // problems expects that very place, byte 21, in the message. The file is closed when this
        // slot ends, before the next one reads the folder.
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"format\": 1, \"id\": \"");
    }

    void resultsFilteredAndSorted()
    {
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, m_folder));
        ResultsPage *page = window.resultsPage();
        ResultsModel *model = page->model();
        QSignalSpy filtered(page, &ResultsPage::filterChanged);
        QCOMPARE(model->rowCount(), 5);
        // Latest first as it opens.
        QCOMPARE(column(model, 1).first(), QStringLiteral("Петров Пётр, ИБ-21"));
        // Five tests from four students, as one of them took two; the one left unfinished is 1 of
        // 5, that is 20 %.
        auto *totals = page->findChild<QLabel *>(QStringLiteral("totals"));
        QVERIFY(
            totals->text().startsWith(QStringLiteral("Показано тестов: 5 из 5, студентов: 4.")));
        QVERIFY(totals->text().contains(QStringLiteral("не закончено — 1 (20 %)")));

        // The header sorts; a second click turns the order round.
        QHeaderView *header = page->view()->horizontalHeader();
        // A click ten pixels into the section, clear of its edge, where a press would take hold of
        // the column to resize it. The section's place in the viewport is asked for, so a header
        // scrolled sideways would still be hit.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        const QStringList once = column(model, 1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        const QStringList twice = column(model, 1);
        QCOMPARE(once.first(), QStringLiteral("Андреева Анна, ТБ-22"));
        QCOMPARE(once.last(), QStringLiteral("Сидоров Олег, ТБ-22"));
        QCOMPARE(twice.first(), once.last());

        auto *work = page->findChild<QComboBox *>(QStringLiteral("work"));
        // Chosen by the work's number kept as the item's data, not by its text, so the wording of
        // the list may change.
        work->setCurrentIndex(work->findData(9));
        QCOMPARE(model->rowCount(), 3);
        // Three tests of work 9 fall to two: the student with two attempts keeps the one of the
        // 9th and loses that of the 2nd.
        page->findChild<QCheckBox *>(QStringLiteral("lastOnly"))->setChecked(true);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(totals->text().startsWith(QStringLiteral("Показано тестов: 2 из 5, студентов: ")));
        // The page tells the window what it chose; the questions follow it.
        QVERIFY(!filtered.isEmpty());
        // The last signal has to carry both choices together, as the other pages take the whole
        // filter from it and not one change at a time.
        const auto told = filtered.last().first().value<journal::Filter>();
        QCOMPARE(told.work, 9);
        QVERIFY(told.lastAttemptOnly);
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        tabs->setCurrentWidget(window.itemsPage());
        // Only work 9 is left by the filter, so its six questions and none of work 10's. The page
        // fills its model when it becomes the current one, so the tab is switched first.
        QCOMPARE(window.itemsPage()->model()->rowCount(), 6);
        tabs->setCurrentWidget(page);

        // The first item takes the work filter off; without that the group searched for next,
        // whose tests are of work 10, would give no rows.
        work->setCurrentIndex(0);
        page->findChild<QCheckBox *>(QStringLiteral("lastOnly"))->setChecked(false);
        // As typed: QTest types ASCII only.
        page->findChild<QLineEdit *>(QStringLiteral("text"))->insert(QStringLiteral("тб-22"));
        // Small letters find the group written in capitals. The text is given time to act, while
        // the boxes above are checked at once. Two rows remain, the group's finished test and its
        // unfinished one, and the next box leaves the second alone.
        QTRY_COMPARE(model->rowCount(), 2);
        page->findChild<QCheckBox *>(QStringLiteral("unfinishedOnly"))->setChecked(true);
        QCOMPARE(column(model, 1), QStringList {QStringLiteral("Сидоров Олег, ТБ-22")});
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("вышел из работы"));
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("—"));

        // The days span the journal as it opens.
        QCOMPARE(page->findChild<QDateEdit *>(QStringLiteral("from"))->date(), QDate(2026, 11, 2));
    }

    // A lab seen as it happens: tests written to the open folder come into
    // the table within the look's time, as the teacher has it filtered and
    // sorted, the chosen test still chosen, and marked as new in words a
    // screen reader says; those there at the opening are not. Files gone
    // and another teacher's decisions are seen the same way.
    void aLabSeenAsItHappens()
    {
        QTemporaryDir dir;
        write(dir.path(), record(QStringLiteral("Петров Пётр, ИБ-21"), 9, 2, 3, Ending::Grade));
        write(dir.path(), record(QStringLiteral("Сидоров Олег, ИБ-21"), 9, 3, 5, Ending::Grade));
        write(dir.path(), record(QStringLiteral("Андреева Анна, ТБ-22"), 10, 3, 4, Ending::Grade));
        JournalWindow window;
        // Set before the folder is opened, and short, so that each change below is seen well
        // within the ten seconds allowed for it.
        window.setLookInterval(100);
        window.show();
        QVERIFY(openOn(window, dir.path()));
        ResultsPage *page = window.resultsPage();
        ResultsModel *model = page->model();
        // Sorted by student and then filtered to one group before anything arrives, so that the
        // rows seen later prove that the sorting and the filter outlive a new reading.
        page->view()->sortByColumn(1, Qt::AscendingOrder);
        page->findChild<QLineEdit *>(QStringLiteral("text"))->insert(QStringLiteral("ИБ-21"));
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 2, 5000);
        // The second row is chosen because the next arrival sorts above it: its row number has to
        // change while the chosen test does not.
        page->view()->setCurrentIndex(model->index(1, 1));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Сидоров Олег, ИБ-21"));
        for (int row = 0; row < model->rowCount(); ++row) {
            QVERIFY(!model->index(row, 0).data().toString().startsWith(ResultsModel::ArrivedMark));
        }

        // One new test passes the filter and one does not. The table grows from two rows to three,
        // yet the status bar further down has to say two, as arrivals are counted whatever the
        // filter hides.
        write(dir.path(), record(QStringLiteral("Абрамов Илья, ИБ-21"), 9, 4, 6, Ending::Grade));
        write(dir.path(), record(QStringLiteral("Борисов Ян, ТБ-22"), 10, 4, 6, Ending::Grade));
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 3, 10000);
        QCOMPARE(column(model, 1),
                 (QStringList {QStringLiteral("Абрамов Илья, ИБ-21"),
                               QStringLiteral("Петров Пётр, ИБ-21"),
                               QStringLiteral("Сидоров Олег, ИБ-21")}));
        // The chosen test has moved from row 1 to row 2, and both the current index and the
        // selection have gone with it. A view that kept only the row's number would now stand on
        // another student.
        QCOMPARE(page->view()->currentIndex().row(), 2);
        QVERIFY(page->view()->selectionModel()->isRowSelected(2, {}));
        // The arrival is told in three ways: a mark before the text of the first column, a word in
        // the accessible text, and a bold name. The row below, there since the opening, has to
        // have neither mark nor bold.
        const QModelIndex arrived = model->index(0, 0);
        QVERIFY(arrived.data().toString().startsWith(ResultsModel::ArrivedMark));
        QVERIFY(
            arrived.data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("новый")));
        QVERIFY(model->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model->index(1, 0).data().toString().startsWith(ResultsModel::ArrivedMark));
        QVERIFY(!model->index(1, 1).data(Qt::FontRole).value<QFont>().bold());
        const QList<QLabel *> labels = window.statusBar()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
            return label->text().contains(QStringLiteral("новых, пока окно открыто: 2"));
        }));
        // Gone from the folder, gone from the table.
        for (const QString &name : QDir(dir.path()).entryList({QStringLiteral("*.json")})) {
            // The file is found by what is in it, as its name is not known here. That relies on
            // the record being written with its Cyrillic letters as UTF-8 and not as escapes.
            // remove() closes the file first.
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (file.readAll().contains("Петров")) {
                QVERIFY(file.remove());
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 2, 10000);
        // The row is asked for anew through the current index: with one row above it gone, the
        // chosen test stands at row 1 again.
        QCOMPARE(model->index(page->view()->currentIndex().row(), 1).data().toString(),
                 QStringLiteral("Сидоров Олег, ИБ-21"));

        // Another teacher's decision, written to the folder from elsewhere:
        // a question cancelled as right counts for all who were asked it.
        QCOMPARE(model->index(page->view()->currentIndex().row(), 3).data().toInt(), 5);
        // This student had five right and ran out of time on question 6. With question 6 of work 9
        // cancelled as right, the count in column 3 goes from 5 to 6 without the record's file
        // being touched.
        journal::Decisions decisions;
        decisions.cancelled.insert(journal::placeOf(9, 6),
                                   {journal::Cancel::Right, journal::stampNow()});
        QString error;
        QVERIFY2(journal::writeDecisions(dir.path(), decisions, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(
            model->index(page->view()->currentIndex().row(), 3).data().toInt(), 6, 10000);
    }

    // Enter on a row opens the test whole: each question, the answer given,
    // the right one from the bank, the seconds.
    void aTestWhole()
    {
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, m_folder));
        ResultsPage *page = window.resultsPage();
        QSignalSpy activated(page, &ResultsPage::testActivated);
        // The filter leaves one row, so row 0 is surely the wanted test: work 10, graded, four
        // right of six.
        page->findChild<QLineEdit *>(QStringLiteral("text"))->insert(QStringLiteral("Андреева"));
        QTRY_COMPARE(page->model()->rowCount(), 1);
        QTableView *view = page->view();
        view->setFocus();
        view->setCurrentIndex(page->model()->index(0, 0));
        QStringList seen;
        // Set up before the key is pressed, as the key's handler returns only when the dialog is
        // closed. By then seen holds the rows, so the checks below need no waiting.
        whenDialogOpens([&](QDialog *dialog) {
            auto *test = qobject_cast<TestDialog *>(dialog);
            QVERIFY(test);
            QTableWidget *questions = test->questions();
            // Each row is joined with bars in the order of the columns: question, answer given,
            // right answer, outcome, seconds. One comparison then covers the texts and the order
            // of the columns as well.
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
        QCOMPARE(activated.size(), 1);
        QCOMPARE(window.resultsView()->model()->index(0, 1).data().toString(),
                 QStringLiteral("Андреева Анна, ТБ-22"));
        QCOMPARE(seen.size(), 6);
        const QString q1 = bank::toQString(bank::findLabBlock(10)->questions[0].text);
        // The two-argument arg() puts both texts in at once, so a per cent sign within the
        // question's text is not taken for another place to fill. The answer stands twice, as
        // given and as right, and the seconds have a decimal comma.
        QCOMPARE(seen[0], QStringLiteral("10.1. %1|%2|%2|верно|7,5").arg(q1, answerOf(10, 1, 0)));
        // Four right means question 5 answered wrongly and question 6 out of time. The first shows
        // the wrong answer before the right one, the second a dash for the answer and its 45
        // seconds.
        QVERIFY(seen[4].contains(QStringLiteral("|") + answerOf(10, 5, 1) + u'|'
                                 + answerOf(10, 5, 0) + QStringLiteral("|неверно|")));
        QVERIFY(seen[5].endsWith(QStringLiteral("|—|") + answerOf(10, 6, 0)
                                 + QStringLiteral("|время истекло|45,0")));
    }

    // A question rewritten in the department's file: a test asked before
    // shows the text and the right answer it was asked with, one asked after
    // the new ones, each with its revision.
    void aTestShowsTheFormAsked_data()
    {
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("shown");
        // The expected text is left empty here, as the first form's text comes from the compiled
        // bank and is put together in the test itself.
        QTest::newRow("asked before the rewrite") << 1 << QString();
        QTest::newRow("asked after it")
            << 2 << QStringLiteral("9.3, ред. 2. Переписанный кафедрой вопрос о пыли?");
    }
    void aTestShowsTheFormAsked()
    {
        QFETCH(int, revision);
        QFETCH(QString, shown);
        // A copy of the right answer from the compiled bank, taken before another bank is put in
        // use, for the row in which the old form was asked.
        const std::string oldRight(bank::compiled().find(9)->questions[2].answers.field[0]);
        // The bank in use belongs to the whole process, so the rewritten question 9.3, with a new
        // text and four new answers, is what every lookup in the bank finds until the guard below
        // runs.
        bank::setInUse(bank::Bank::make(
            bank::compiled().id(),
            records::rewritten(9, 3, "Переписанный кафедрой вопрос о пыли?",
                               {{"новый верный", "неверный 1", "неверный 2", "неверный 3"}},
                               true)));
        // A failed QCOMPARE returns from the middle of the test. The guard puts the compiled bank
        // back on that way out too, or the tests after this one would run against the rewritten
        // question.
        const auto restore = qScopeGuard([] { bank::setInUse(nullptr); });
        journal::Record r = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9,
                                          records::at(12, 15, 10), {1, 1, 1, 1, 1, 0});
        records::askedFrom(r, bank::compiled().id());
        // Question 3, at index 2, is given the form it was asked in and the right answer of that
        // form, so it has to be shown as right in both rows. Judged by the other form's answers it
        // would come out wrong.
        r.questions[2].revision = revision;
        r.questions[2].answer
            = revision == 2 ? QStringLiteral("новый верный") : QString::fromStdString(oldRight);
        const journal::Results results(records::entries({r}));
        TestDialog dialog(results.entries()[0]);
        QTableWidget *questions = dialog.questions();
        const QString first = QStringLiteral("9.3. %1").arg(
            bank::toQString(bank::compiled().find(9)->questions[2].text));
        // The question as first written bears no mark of its form; one asked after the rewrite has
        // its revision between the number and the text.
        QCOMPARE(questions->item(2, 0)->text(), shown.isEmpty() ? first : shown);
        QCOMPARE(questions->item(2, 2)->text(),
                 revision == 2 ? QStringLiteral("новый верный") : QString::fromStdString(oldRight));
        QCOMPARE(questions->item(2, 3)->text(), QStringLiteral("верно"));
    }

    // A question's figures beside its text, its source and its register
    // entries; the files that are not records, with why, in Russian.
    void questionsAndProblems()
    {
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, m_folder));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        // The tab counts the files that could not be taken, here the single broken one. The
        // ampersand is the mnemonic's and is part of the tab's text.
        QCOMPARE(tabs->tabText(tabs->indexOf(window.problemsPage())),
                 QStringLiteral("&Неполадки (1)"));
        QTableWidget *problems = window.problemsPage()->table();
        QCOMPARE(problems->rowCount(), 1);
        QCOMPARE(problems->item(0, 0)->text(), QStringLiteral("broken.json"));
        QCOMPARE(problems->item(0, 1)->text(), QStringLiteral("не запись журнала"));
        QCOMPARE(problems->item(0, 2)->text(),
                 QStringLiteral("не целый JSON (байт 21: текст не закрыт кавычкой) — файл "
                                "записан не до конца или испорчен"));

        // Worked out when the page is looked at.
        QCOMPARE(window.itemsPage()->model()->rowCount(), 0);
        tabs->setCurrentWidget(window.itemsPage());
        ItemsModel *items = window.itemsPage()->model();
        // Graded tests only: work 9's six, work 10's six.
        QCOMPARE(items->rowCount(), 12);
        // Making a row current is what fills the panel. Row 0 is question 9.1, asked in the three
        // graded tests of work 9 and right in each, hence 3 of 3 and 100 %. Three is under the
        // thirty needed for flags, so the panel has to say that there are none.
        QTableView *view = window.itemsPage()->view();
        view->setCurrentIndex(view->model()->index(0, 0));
        const QString text = window.itemsPage()->panel()->toPlainText();
        const bank::BankQuestion &q = bank::findLabBlock(9)->questions[0];
        QVERIFY(text.contains(bank::toQString(q.text)));
        QVERIFY(text.contains(QStringLiteral("Источник: ") + bank::toQString(q.source)));
        QVERIFY(text.contains(QStringLiteral("В реестре документов")));
        QVERIFY(text.contains(QStringLiteral("Задан 3 раза; верно 3 (100 %)")));
        QVERIFY(text.contains(QStringLiteral("Задан меньше 30 раз: отметок нет")));
    }

    // «Изменить в банке» beside a flagged question opens it on «Банк»; an
    // unflagged one has nothing to put right.
    void aFlaggedQuestionOpenedInTheBank()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Every one right forty times: each question flagged as too easy.
        for (int i = 0; i < 40; ++i) {
            // Forty tests are above the thirty a question needs before it is flagged, and the days
            // keep within the month: i = 19 gives the 20th and i = 20 the 1st again.
            write(dir.path(),
                  record(QStringLiteral("Студент %1, ИБ-21").arg(i), 9, 1 + i % 20, 6,
                         Ending::Grade));
        }
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, dir.path()));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        tabs->setCurrentWidget(window.itemsPage());
        QTableView *view = window.itemsPage()->view();
        QPushButton *edit = window.itemsPage()->editButton();
        // Row 2 is the third question of work 9; the last check on this window holds the bank's
        // field against that very question.
        view->setCurrentIndex(view->model()->index(2, 0));
        QVERIFY(edit->isEnabled());
        // Taken before the button is pressed, so that the panel's text can be compared with the
        // field on the page that opens.
        const QString text = window.itemsPage()->panel()->toPlainText();
        edit->setFocus();
        // The space bar presses a button that has the focus, so the way without a mouse is tested
        // as well.
        QTest::keyClick(edit, Qt::Key_Space);
        QCOMPARE(tabs->currentWidget(), window.bankPage());
        const auto *field = window.bankPage()->findChild<QPlainTextEdit *>(u"questionText"_qs);
        QVERIFY(!field->toPlainText().isEmpty());
        QVERIFY2(text.contains(field->toPlainText()), qPrintable(field->toPlainText()));
        QCOMPARE(field->toPlainText(), bank::toQString(bank::findLabBlock(9)->questions[2].text));

        // A second window on the shared folder, where a question was asked three times at most and
        // so has no flag. The button has to be off even though a question is chosen.
        JournalWindow few;
        few.show();
        QVERIFY(openOn(few, m_folder));
        tabs = few.findChild<QTabWidget *>(QStringLiteral("tabs"));
        tabs->setCurrentWidget(few.itemsPage());
        few.itemsPage()->view()->setCurrentIndex(few.itemsPage()->view()->model()->index(0, 0));
        QVERIFY(!few.itemsPage()->editButton()->isEnabled());
    }

    void unsavedBankAskedOnClose_data()
    {
        QTest::addColumn<int>("answer"); // QMessageBox::StandardButton
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        // Three answers, three outcomes: cancelling keeps both the window and the changes, giving
        // up closes without touching the file, saving writes and then closes. The answer travels
        // as an int and is turned back into a button in the test.
        QTest::newRow("cancelled: the window stays") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("given up: closed, the file as it was")
            << int(QMessageBox::Discard) << true << false;
        QTest::newRow("saved, then closed") << int(QMessageBox::Save) << true << true;
    }

    // The lab's bank file rewritten: a test of the new form counts as soon
    // as the file is saved in «Банк», or, saved by another teacher, at F5;
    // until then it names a revision this window does not have.
    void aSavedBankTakenAtOnce_data()
    {
        QTest::addColumn<bool>("here"); // saved in this window's «Банк»
        QTest::newRow("saved in «Банк»") << true;
        QTest::newRow("saved elsewhere, then F5") << false;
    }
    void aSavedBankTakenAtOnce()
    {
        QFETCH(bool, here);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The bank's file lies beside the folder of records and not in it, so it is not read as
        // one of them.
        const QString path = dir.filePath(u"bank.json"_qs);
        const QString folder = dir.filePath(u"records"_qs);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(bank::saveBankFile(bank::compiled(), path, nullptr));
        const auto compiledAgain = qScopeGuard([] { bank::setInUse(nullptr); });
        journal::Config config;
        config.bankFile = path;
        // Takes the file into use for the process, as the program does at start; an empty problem
        // means that it was taken. The window gets the same path through its configuration, so
        // that it knows which file to read again.
        QCOMPARE(journal::useBankFile(path).problem, QString());

        // A test of 9.1's second form: the text new, the answers as they were.
        journal::Record r = record(QStringLiteral("Иванов Иван, ИБ-21"), 9, 15, 6, Ending::Grade);
        r.bankId = bank::compiled().id();
        for (journal::Question &q : r.questions) {
            // Question 1 claims revision 2 while the bank still has 1, and the other five agree
            // with it. The single record is therefore reported, for that question alone, until the
            // bank's second form is there.
            q.revision = q.number == 1 ? 2 : 1;
        }
        write(folder, r);
        JournalWindow window(config);
        window.show();
        QVERIFY(openOn(window, folder));
        QVERIFY2(window.resultsModel()->results()->problemsOf(0).join(u' ').contains(
                     u"ред. 2, а в банке последняя — ред. 1"_qs),
                 qPrintable(window.resultsModel()->results()->problemsOf(0).join(u' ')));

        const QString rewritten
            = QStringLiteral("Что называют производственной пылью по гигиеническим нормам?");
        // Made before the save or the key, either of which starts the new reading. Made after
        // them, it could miss the signal.
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        if (here) {
            BankPage *page = window.bankPage();
            // The change goes through the page's own editor and its save(), which has to write the
            // file, take it into use and have the records read again, with no key pressed.
            QVERIFY(page->showQuestion(9, QString(), 1));
            auto *text = page->findChild<QPlainTextEdit *>(u"questionText"_qs);
            text->setPlainText(rewritten);
            QVERIFY(page->isModified());
            QVERIFY(page->save());
        } else {
            // The file is written past the window, as from another computer: the same rewritten
            // text, and nullopt where the other test passes four new answers, as these stay as
            // they were. The window learns of it only through the key.
            QVERIFY(bank::saveBankFile(
                *bank::Bank::make(
                    bank::compiled().id(),
                    records::rewritten(9, 1, rewritten.toStdString(), std::nullopt, true)),
                path, nullptr));
            QTest::keyClick(&window, Qt::Key_F5);
        }
        QVERIFY(loaded.wait(20000));
        // The record has not changed. The bank now has revision 2 of 9.1, so what was a problem
        // before is none after the reading.
        QCOMPARE(window.resultsModel()->results()->problemsOf(0), QStringList());
        QCOMPARE(bank::inUse().revision(9, 1), 2);
    }

    void unsavedBankAskedOnClose()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"bank.json"_qs);
        const QByteArray original = bank::bankFileJson(bank::compiled());
        {
            // In a block of its own so that the file is closed, and its bytes on the disk, before
            // the page opens it. A short write counts as a failure too.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
        }
        JournalWindow window;
        window.show();
        BankPage *page = window.bankPage();
        QVERIFY(page->openFile(path));
        auto *text = page->findChild<QPlainTextEdit *>(u"questionText"_qs);
        text->setFocus();
        // The cursor goes to the end of the line and one question mark is typed: the smallest
        // change that makes the page modified, made by keys and not by setting the text.
        QTest::keyClick(text, Qt::Key_End);
        QTest::keyClick(text, Qt::Key_Question);
        QVERIFY(page->isModified());

        // The question answered once it is up, for at most five seconds.
        bool asked = false;
        // Started before close(), which does not return while the message box is up; the timer
        // fires inside the box's own loop. At 50 ms a try, a hundred tries make the five seconds.
        // After that whatever modal widget is up is closed, so that the test fails instead of
        // hanging.
        QTimer answering;
        int tries = 0;
        connect(&answering, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                asked = true;
                answering.stop();
                // The button is found by its standard role, so the box's wording and the order of
                // its buttons do not matter.
                box->button(QMessageBox::StandardButton(answer))->click();
            } else if (++tries > 100) {
                answering.stop();
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    modal->close();
                }
            }
        });
        answering.start(50);
        // close() is false when the window refuses the close event, which is what cancelling has
        // to bring about.
        QCOMPARE(window.close(), closed);
        QVERIFY(asked);
        // The file differs from its first bytes only after saving, and only then is the page no
        // longer modified. Cancelled or given up, the change is still there and unsaved.
        QCOMPARE(fileBytes(path) != original, written);
        QCOMPARE(page->isModified(), !written);
    }

    // The panel of a question whose answers a student's file made up: each
    // shown as the text it is, nothing of it taken for markup.
    void aQuestionsPanel_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("bold") << u"<b>жирный</b> ответ"_qs;
        QTest::newRow("an image") << u"<img src=\"file:///etc/passwd\">"_qs;
        QTest::newRow("a link") << u"<a href=\"https://example.org\">сюда</a>"_qs;
        QTest::newRow("an entity") << u"&lt;не тег&gt; &amp; R&D"_qs;
        // The comment is never closed: taken for markup, it would hide the rest of the panel, the
        // source included. The row after it would end the table early and add a heading of its
        // own.
        QTest::newRow("a comment") << u"<!-- всё дальше скрыто"_qs;
        QTest::newRow("a table cell") << u"</td></tr></table><h1>Вопрос 99</h1>"_qs;
    }
    void aQuestionsPanel()
    {
        QFETCH(QString, answer);
        // Put together by hand, with no folder read: asked 40 times, 30 right, and the ten wrong
        // ones split into 7 and 3. The answer under test stands both among the wrong answers given
        // and among the unused ones, so both ways into the HTML are tried.
        journalview::Item item;
        item.figures.work = 9;
        item.figures.number = 1;
        item.figures.asked = 40;
        item.figures.right = 30;
        item.question = journalview::findQuestion(9, 1);
        item.wrong = {{answer, 7}, {u"второй"_qs, 3}};
        item.unusedAnswers = QStringList {answer};
        item.flags = {journalview::Flag::UnusedWrongAnswer};
        const QString html = journalview::itemPanelHtml(item, {2026, 12, 15});
        QTextDocument shown;
        shown.setHtml(html);
        const QString text = shown.toPlainText();
        // The text is read back from a rendered document, so the answer has to survive escaping
        // and parsing character for character, with the flag's sign after it.
        QVERIFY2(text.contains(answer + u" ⚑"_qs), qPrintable(text));
        QVERIFY(text.contains(u"Вопрос 9.1"_qs));
        QVERIFY(text.contains(bank::toQString(item.question->text)));
        QVERIFY(text.contains(journalview::flagText(journalview::Flag::UnusedWrongAnswer)));
        QVERIFY(text.contains(u"Источник:"_qs));
        // Nothing fetched, nothing linked.
        QVERIFY(!html.contains(u"<img"_qs));
        QVERIFY(!html.contains(u"<a "_qs));
        // One heading, the panel's own, and none of the first level: the headings are counted in
        // the HTML itself, where one let in by an answer would add to them.
        QCOMPARE(html.count(u"<h3>"_qs), 1);
        QCOMPARE(html.count(u"<h1>"_qs), 0);
    }

    // What a student typed, a file's name, an answer: shown as typed
    // wherever the window shows it, tooltips included (Qt takes those for
    // HTML when they look like it), and so in the sheet and the table file.
    void studentsTextsAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bold") << u"<b>Иванов</b> Иван, ИБ-21"_qs;
        QTest::newRow("an image") << u"<img src=x>Петров"_qs;
        QTest::newRow("an entity") << u"Сидоров &amp; Ко"_qs;
        QTest::newRow("a line break tag") << u"Смирнова<br>Анна"_qs;
        QTest::newRow("a heading") << u"<h1>ВСЕМ ОТЛИЧНО</h1>"_qs;
    }
    void studentsTextsAsTyped()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        journal::Record r = record(name, 9, 4, 5, Ending::Grade);
        // An answer no button showed: the test does not add up.
        r.questions[1].answer = name;
        write(dir.path(), r);
        // A file of that name, not a record.
        QString fileName = name.left(12).replace(u'/', u'_') + u".json"_qs;
#ifdef Q_OS_WIN
        // Windows refuses these characters in a file's name, so there they become underscores and
        // the file can be made at all.
        static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]"));
        fileName.replace(forbidden, QStringLiteral("_"));
#endif
        QFile odd(dir.filePath(fileName));
        QVERIFY(odd.open(QIODevice::WriteOnly));
        // Sound JSON but no record, so the file is listed among the problems under its odd name.
        odd.write("[]");
        // Closed by hand, since the object lives to the end of the test and the window reads the
        // folder before that.
        odd.close();

        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, dir.path()));
        ResultsModel *model = window.resultsModel();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 1).data().toString(), name);
        QCOMPARE(shownAsToolTip(model->index(0, 1).data(Qt::ToolTipRole).toString()), name);

        QTableWidget *problems = window.problemsPage()->table();
        QCOMPARE(problems->rowCount(), 1);
        QCOMPARE(problems->item(0, 0)->text(), fileName);
        QCOMPARE(shownAsToolTip(problems->item(0, 0)->toolTip()), fileName);

        // The second table of the page: records that were read but do not add up. Column 1 has the
        // student and the tooltip of column 4 the reasons, which quote the answer, so the text
        // comes in by two ways.
        QTableWidget *unsound = window.problemsPage()->unsound();
        QCOMPARE(unsound->rowCount(), 1);
        QCOMPARE(unsound->item(0, 1)->text(), name);
        QCOMPARE(shownAsToolTip(unsound->item(0, 1)->toolTip()), name);
        QVERIFY2(shownAsToolTip(unsound->item(0, 4)->toolTip()).contains(name),
                 qPrintable(unsound->item(0, 4)->toolTip()));
        // What the page says of the folder is markup of its own: the names in it escaped.
        QVERIFY(!window.problemsPage()->setup()->text().contains(name));

        const journal::Results &results = *window.resultsModel()->results();
        TestDialog dialog(results.entries()[0], &window);
        QVERIFY(dialog.windowTitle().contains(name.simplified()));
        bool shown = false;
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            // A label guesses whether its text is HTML unless told otherwise, so the one with the
            // name has to be set to plain text. shown makes sure that such a label was found, as
            // the loop alone would pass with none.
            if (label->text() == name) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                shown = true;
            }
        }
        QVERIFY(shown);
        auto *questions = dialog.findChild<QTableWidget *>(QStringLiteral("questions"));
        QVERIFY(questions);
        QCOMPARE(questions->item(1, 1)->text(), name);
        // The cell may have no tooltip; if it has one, it has to show the text as typed.
        QVERIFY(shownAsToolTip(questions->item(1, 1)->toolTip()).isEmpty()
                || shownAsToolTip(questions->item(1, 1)->toolTip()) == name);

        // The 0 picks the only entry. The name is looked for within the output, not compared with
        // a whole field: one of the names has a semicolon, which is also the separator, and a
        // field in quotes still holds it unchanged.
        const QString csv = QString::fromUtf8(journalview::resultsCsv(results, {0}));
        QVERIFY2(csv.contains(name), qPrintable(csv));
#ifndef Q_OS_WIN
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        QString error;
        QVERIFY2(journalview::resultsPdf(pdf, results, {0}, {}, &error, {}), qPrintable(error));
        QVERIFY2(pdfText(pdf).contains(name), qPrintable(pdfText(pdf)));
#endif
    }

    // A folder a student filled with junk: the page lays out the first
    // thousand files and counts the others, and the window answers.
    void aFolderOfThousandsOfJunkFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        write(dir.path(), record(u"Иванов Иван, ИБ-21"_qs, 9, 4, 5, Ending::Grade));
        for (int i = 0; i < 1200; ++i) {
            // Padded to four digits, so that the order by name is the order by number: "0999.json"
            // is then the thousandth file and stands in row 999, the last one shown.
            QFile junk(dir.filePath(QStringLiteral("%1.json").arg(i, 4, 10, QLatin1Char('0'))));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a record");
        }
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, dir.path()));
        QCOMPARE(window.resultsModel()->rowCount(), 1);
        QTableWidget *problems = window.problemsPage()->table();
        QCOMPARE(problems->rowCount(), 1000);
        QCOMPARE(problems->item(999, 0)->text(), QStringLiteral("0999.json"));
        QLabel *head = nullptr;
        for (QLabel *label : window.problemsPage()->findChildren<QLabel *>()) {
            // The heading is found through its buddy, the table it labels, as the page has several
            // labels.
            if (label->buddy() == problems) {
                head = label;
            }
        }
        QVERIFY(head);
        QVERIFY2(head->text().contains(QStringLiteral("1200. Показаны первые 1000")),
                 qPrintable(head->text()));
        auto *tabs = window.findChild<QTabWidget *>();
        QCOMPARE(tabs->tabText(tabs->indexOf(window.problemsPage())),
                 QStringLiteral("&Неполадки (1200)"));
    }

    // The window opens within the work area of the screen it is on, and
    // laid out for it: on a screen of the lab's computers, a laptop's, or
    // the default offscreen one (tests/CMakeLists.txt runs this on each).
    void fitsItsScreen()
    {
        JournalWindow window;
        window.show();
        // Its place on the screen means something only once the platform has shown the window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(openOn(window, m_folder));
        const QRect workArea = window.screen()->availableGeometry();
        // Holds the size the run was meant to have, as width x height. A platform plugin that did
        // not take it gives another work area, and the test is then skipped instead of passing on
        // the wrong screen. Without the variable, whatever screen there is will do.
        const QByteArray expected = qgetenv("TAMVIRON_TEST_SCREEN");
        if (!expected.isEmpty()
            && QStringLiteral("%1x%2").arg(workArea.width()).arg(workArea.height())
                != QString::fromLatin1(expected)) {
            QSKIP("this platform plugin takes no screen size");
        }
        // Retried, as the frame and the final place may come after the window is shown. The frame
        // is compared, not the inside, so a title bar off the screen fails too.
        QTRY_VERIFY2(workArea.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                    .arg(window.frameGeometry().x())
                                    .arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width())
                                    .arg(window.frameGeometry().height())
                                    .arg(workArea.width())
                                    .arg(workArea.height())));
        // On a smaller screen the window has only to stay within the work area; the layout is
        // checked from 1024 by 768 up.
        if (workArea.width() >= 1024 && workArea.height() >= 768) {
            checkUsable(window);
        }
    }

    // Where the window goes on a work area: maximized where it would not
    // fit, else centred at the size it is laid out for.
    void placement_data()
    {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("1024 × 768") << QRect(0, 0, 1024, 768) << true;
        QTest::newRow("1366 × 768, a task bar below") << QRect(0, 0, 1366, 728) << true;
        QTest::newRow("1366 × 768, a panel above") << QRect(0, 27, 1366, 741) << true;
        QTest::newRow("1440 × 900") << QRect(0, 0, 1440, 860) << false;
        // The work area starts at x = 1920, so a place reckoned from zero would put the window on
        // the first screen.
        QTest::newRow("1920 × 1080, the second screen") << QRect(1920, 0, 1920, 1040) << false;
    }
    void placement()
    {
        QFETCH(QRect, workArea);
        QFETCH(bool, maximized);
        // Left, top, right and bottom of a window's frame, given by hand so that the result does
        // not hang on the desktop the test runs under.
        const QMargins frame(6, 30, 6, 6);
        const JournalWindow::Placement place = JournalWindow::placement(workArea, frame);
        QCOMPARE(place.maximized, maximized);
        QVERIFY(workArea.contains(place.frame));
        if (!maximized) {
            // The frame is centred, not the inside, and about the work area's own middle: for the
            // second screen x = (1920 + 3839) / 2 = 2879 and y = (0 + 1039) / 2 = 519, in whole
            // pixels.
            QCOMPARE(place.frame.center(), workArea.center());
        }
    }

    // Laid out for the windows a teacher has, whatever the screen here: the
    // work area of 1024 × 768 and 1366 × 768 less a panel, maximized.
    void usableAt_data()
    {
        QTest::addColumn<QSize>("size");
        // The height is what remains of 768 after 30 and 26 pixels are taken off, that is 712.
        QTest::newRow("1024 × 768") << QSize(1024, 768 - 30 - 26);
        QTest::newRow("1366 × 768") << QSize(1366, 768 - 30 - 26);
    }
    void usableAt()
    {
        QFETCH(QSize, size);
#ifdef Q_OS_WIN
        QSKIP("under Wine the offscreen platform's faces are half as wide again as a desktop's");
#endif
        JournalWindow window;
        // A maximized window would take the screen's size and not the one under test, so that
        // state is cleared before the resize. The size is set again after the folder is read, as
        // showing and loading may have changed it.
        window.setWindowState(Qt::WindowNoState);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(openOn(window, m_folder));
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        checkUsable(window);
    }

    // The window's keys work from the search field: on X11 a line edit
    // takes Ctrl+E for the line's end, and the CSV never came (the x11 test
    // sees that; here the field's own keys stay its own).
    void shortcutsFromTheSearchField()
    {
        JournalWindow window;
        window.show();
        // Active, not merely shown: without an active window the field cannot have the keyboard's
        // focus, and the shortcut would be tried from nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(openOn(window, m_folder));
        auto *text = window.resultsPage()->findChild<QLineEdit *>(QStringLiteral("text"));
        window.resultsPage()->focusSearch();
        QTRY_VERIFY(text->hasFocus());
        QString asked;
        // Only the title is taken and the dialog rejected, so no file is written. That the right
        // dialog came is enough to prove the shortcut.
        whenDialogOpens([&](QDialog *dialog) {
            asked = dialog->windowTitle();
            dialog->reject();
        });
        QTest::keyClick(text, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(asked, QStringLiteral("Результаты для таблицы"));
        // The field's own keys stay its own.
        window.activateWindow();
        // The dialog has had the focus meanwhile, so the window is made active and the field
        // focused again before its own keys are tried.
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        text->setText(QStringLiteral("abc"));
        text->setCursorPosition(0);
        // The cursor starts at 0, so End has to bring it to 3, and Ctrl+A has to mark all three
        // letters: neither key may be taken by the window.
        QTest::keyClick(text, Qt::Key_End);
        QCOMPARE(text->cursorPosition(), 3);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text->selectedText(), QStringLiteral("abc"));
    }

    // The sheet of many tests is written on a thread: the window answers
    // meanwhile, the progress is told, and a sheet stopped leaves no file.
    void sheetOffTheWindowsThread_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to its end") << false;
        QTest::newRow("stopped") << true;
    }
    void sheetOffTheWindowsThread()
    {
        QFETCH(bool, stop);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The records get a directory of their own, so that the only file that can appear directly
        // in the temporary one is the sheet. The check at the end lists just that level.
        const QString folder = dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(folder));
        // Enough tests for the writing to last, so that the window can be seen to answer meanwhile
        // and there is time to stop it.
        for (journal::Entry &entry : term(3000)) {
            write(folder, entry.record);
        }
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, folder));
        const QString pdf = dir.filePath(QStringLiteral("лист.pdf"));
        // Relies on Qt's own file dialog, which has the named field; a native one has no such
        // child. accept is protected there, so it is called by its name through the meta-object.
        whenDialogOpens([&](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            // Typed into the name field, as a teacher does.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(pdf);
            QMetaObject::invokeMethod(files, "accept");
        });
        // Ticks of the window's own loop while the sheet is under way.
        int ticks = 0;
        QTimer clock;
        clock.setInterval(1);
        // Counts only while the export runs. Ticks from before it or after it would prove nothing
        // about the window answering during the writing.
        connect(&clock, &QTimer::timeout, [&] { ticks += window.isExporting() ? 1 : 0; });
        clock.start();
        // Returns once the file dialog has been answered, with the writing begun but not done: the
        // next line requires that it is still under way.
        window.findChild<QAction *>(QStringLiteral("saveResultsPdf"))->trigger();
        QVERIFY(window.isExporting());
        auto *run = window.findChild<BackgroundExport *>();
        QVERIFY(run);
        QProgressDialog *progress = run->dialog();
        int value = -1;
        int maximum = -1;
        bool hidden = false;
        // The progress is read at the moment the end is told, before anything later can reset or
        // remove the dialog.
        connect(run, &BackgroundExport::finished, this, [&] {
            value = progress->value();
            maximum = progress->maximum();
            hidden = progress->isHidden();
        });
        if (stop) {
            // Stopped once the window has answered at least once meanwhile.
            QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, 20000);
            // The progress dialog's only button is the one that cancels, so it is found by its
            // type and not by its text.
            auto *button = progress->findChild<QPushButton *>();
            QVERIFY(button);
            button->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window.isExporting(), 120000);
        clock.stop();
        // Had the sheet been written on the window's own thread, the clock could not have fired
        // between start and end.
        QVERIFY2(ticks > 0, "the window did not answer while the sheet was written");
        QVERIFY(hidden);
        // Files only, so the folder of records is not listed. After a stop the list has to be
        // empty: neither the sheet nor a part of it under another name may remain.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        if (stop) {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
            return;
        }
        QCOMPARE(left, QStringList {QStringLiteral("лист.pdf")});
        // A finished sheet ends with the bar full, and the bar has at least one step for each of
        // the 3000 tests.
        QCOMPARE(value, maximum);
        QVERIFY(maximum >= 3000);
#ifndef Q_OS_WIN
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Тестов: 3000.")));
#endif
    }

    // A reading given up for another folder says nothing; the last one
    // asked for is the one told.
    void anotherFolderAskedFor()
    {
        FolderLoader loader;
        QSignalSpy loaded(&loader, &FolderLoader::loaded);
        // The first reading is of a folder that does not exist and is given up at once by the
        // second call. If it were still told, two signals would come, or the wrong folder first.
        loader.load(m_dir.filePath(QStringLiteral("nowhere")));
        loader.load(m_folder);
        QVERIFY(loaded.wait(20000));
        // A signal from the reading given up might come late, so a little more time is allowed
        // before the signals are counted.
        QTest::qWait(100);
        QCOMPARE(loaded.size(), 1);
        const auto folder = loaded.first().first().value<std::shared_ptr<const LoadedFolder>>();
        QCOMPARE(folder->folder, m_folder);
        QCOMPARE(folder->results->size(), 5);
        QCOMPARE(int(folder->reading.problems.size()), 1);
        QVERIFY(!loader.isLoading());
    }

    // The folder chosen last time opens first; without one, the folder the
    // configuration names.
    void startFolder()
    {
        // The organisation and the application have to be the names the window uses, as the test
        // changes its stored setting from outside. The object is a temporary: its destructor
        // writes the change, so the call below already sees it.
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
        // loaded comes for a folder that cannot be read as well, so openOn is true here. The
        // failure shows in the page's text, not in a missing signal.
        QVERIFY(openOn(window, m_dir.filePath(QStringLiteral("nowhere"))));
        QCOMPARE(window.resultsModel()->rowCount(), 0);
        QVERIFY(window.problemsPage()->setup()->text().contains(
            QStringLiteral("не удалось прочесть: папки нет")));
    }

    void theBankFileSaid_data()
    {
        QTest::addColumn<bool>("named"); // by the configuration
        QTest::addColumn<QByteArray>("bytes"); // the file; null: not there
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("bold");
        const QByteArray sound = bank::bankFileJson(bank::compiled());
        // A copy of the compiled bank's works, so the answer changed below touches only the broken
        // file made from it.
        std::vector<bank::WorkText> works = bank::compiled().works();
        bank::QuestionText &first = works.front().questions.front();
        // Two equal answers to one question break a rule of the bank. It can still be made and
        // written as a file, and is refused when read, which is the case this row needs.
        first.answers[1] = first.answers[0];
        const QByteArray broken
            = bank::bankFileJson(*bank::Bank::make(bank::compiled().id(), std::move(works)));
        QTest::newRow("a sound file: the records checked against it")
            << true << sound
            << QStringLiteral("(вопросов %1); записи проверяются по нему")
                   .arg(bank::compiled().questionCount())
            << false;
        QTest::newRow("a rule broken: which, and the compiled bank")
            << true << broken
            << QStringLiteral("не прочитан: работа %1, вопрос 1: ")
                   .arg(bank::compiled().blocks().front().labNumber)
            << true;
        QTest::newRow("cut short")
            << true << sound.left(1000) << u"не прочитан: не JSON"_qs << true;
        // A null array, unlike one that is merely empty, tells the test to write no file at all.
        QTest::newRow("not there") << true << QByteArray() << u"не прочитан: файла нет"_qs << true;
        QTest::newRow("none named: the compiled bank")
            << false << QByteArray() << u"Банк: встроенный."_qs << false;
    }

    // «Неполадки» says which bank the records are checked against, and why
    // not the department's file where it could not be taken, as the program
    // took it at start. Not counted among the problems, as the
    // configuration's own are not.
    void theBankFileSaid()
    {
        QFETCH(bool, named);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QFETCH(bool, bold);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"bank.json"_qs);
        if (!bytes.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        const auto compiledAgain = qScopeGuard([] { bank::setInUse(nullptr); });
        // Without a name given the path is empty, which leaves the compiled bank in use and is no
        // problem. The result is handed to the window before the folder is opened, as the program
        // does it at start.
        const journal::BankFileUse use = journal::useBankFile(named ? path : QString());
        JournalWindow window;
        window.setBankFileUse(use);
        QVERIFY(openOn(window, m_folder));
        const QStringList lines = window.problemsPage()->setup()->text().split(u"<br>"_qs);
        // The text is one label with its lines parted by <br>. Exactly one of them may speak of
        // the bank, so a notice added beside the old one is caught.
        const QStringList bankLines = lines.filter(QRegularExpression(u"[Бб]анк"_qs));
        QCOMPARE(bankLines.size(), 1);
        const QString line = bankLines.front();
        QVERIFY2(line.contains(said), qPrintable(line));
        // Bold marks a file that could not be taken; a sound file, or none named, is told in plain
        // type.
        QCOMPARE(line.startsWith(u"<b>"_qs), bold);
        if (named) {
            QVERIFY2(line.contains(QDir::toNativeSeparators(path).toHtmlEscaped()),
                     qPrintable(line));
        }
        if (bold) {
            QVERIFY2(line.endsWith(u"Записи проверяются по встроенному банку."_qs),
                     qPrintable(line));
        }
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        QCOMPARE(tabs->tabText(tabs->indexOf(window.problemsPage())),
                 QStringLiteral("&Неполадки (1)"));
    }

    // A record that does not add up is marked on its own line in every list
    // the command line makes, not only counted out of the totals.
    void notAddingUpMarkedInTheLists()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(folder));
        journal::Record sound = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9,
                                              records::at(11, 10, 9), {1, 1, 1, 1, 1, 0});
        // Two right and four wrong at first; then every question is marked right and the totals
        // and the grade are made to match. The record now agrees with itself, so only the answers
        // held against the bank's key give it away.
        journal::Record forged = records::make(QStringLiteral("Петров Пётр, ИБ-21"), 12,
                                               records::at(11, 10, 10), {1, 1, 0, 0, 0, 0});
        for (journal::Question &q : forged.questions) {
            q.right = true;
        }
        forged.right = 6;
        forged.wrong = 0;
        forged.grade = QStringLiteral("Отлично");
        write(folder, sound);
        write(folder, forged);
        const Run csv = journalTool({u"--csv"_qs, folder, u"--no-index"_qs});
        QCOMPARE(csv.exitCode, 0);
        const QStringList lines = QString::fromUtf8(csv.out).split(QStringLiteral("\r\n"));
        QVERIFY2(lines.size() >= 3, csv.out.constData());
        QVERIFY(lines[0].endsWith(QStringLiteral(";Не учтен")));
        for (const QString &line : lines.mid(1, 2)) {
            if (line.contains(forged.id)) {
                QVERIFY2(line.contains(QStringLiteral("неверен по ключу банка")), qPrintable(line));
            } else {
                QVERIFY2(line.endsWith(sound.id + u';'), qPrintable(line));
            }
        }
#ifndef Q_OS_WIN
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        const Run printed = journalTool({u"--pdf"_qs, pdf, folder, u"--no-index"_qs});
        QCOMPARE(printed.exitCode, 0);
        const QString text = pdfText(pdf);
        // Cuts out what is printed from the student's name to the totals. That piece has to have
        // the mark and must not have the grade the record claims; elsewhere on the sheet the
        // grade's word may stand.
        const auto from = text.indexOf(QStringLiteral("Петров"));
        const QString line = text.mid(from, text.indexOf(QStringLiteral("Тестов:")) - from);
        QVERIFY2(from >= 0 && line.contains(QStringLiteral("не сходится")), qPrintable(text));
        QVERIFY2(!line.contains(QStringLiteral("Отлично")), qPrintable(line));
#endif
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        const QString folder = QStringLiteral("%FOLDER%");
        // The exit codes: 0 when the work was done, 1 when a folder could not be read or a file
        // written, 2 when the arguments are wrong. A broken file among the records is told on
        // standard error and still ends with 0, since the rest was written.
        QTest::newRow("--csv") << QStringList {u"--csv"_qs, folder} << 0
                               << u"broken.json: не запись журнала: не целый JSON"_qs;
        QTest::newRow("--csv with filters")
            << QStringList {u"--csv"_qs, folder,           u"--work"_qs,
                            u"9"_qs,     u"--from"_qs,     u"2026-11-01"_qs,
                            u"--to"_qs,  u"2026-11-30"_qs, u"--last"_qs}
            << 0 << u""_qs;
        QTest::newRow("the filters first")
            << QStringList {u"--last"_qs, u"--work"_qs, u"9"_qs, u"--csv"_qs, folder} << 0
            << u""_qs;
        QTest::newRow("--items") << QStringList {u"--items"_qs, folder} << 0 << u""_qs;
        QTest::newRow("--help") << QStringList {u"--help"_qs} << 0 << u""_qs;
        QTest::newRow("--version") << QStringList {u"--version"_qs} << 0 << u""_qs;
        QTest::newRow("no folder") << QStringList {u"--csv"_qs} << 2 << u"a folder is needed"_qs;
        // The 9 belongs to --work and is not taken for the folder, so the folder is still wanting.
        QTest::newRow("an option for the folder")
            << QStringList {u"--csv"_qs, u"--work"_qs, u"9"_qs} << 2 << u"a folder is needed"_qs;
        QTest::newRow("a folder that is not there")
            << QStringList {u"--csv"_qs, u"/nonexistent/journal"_qs} << 1
            << u"cannot read the folder /nonexistent/journal: папки нет"_qs;
        QTest::newRow("a file for the folder")
            << QStringList {u"--items"_qs, u"%FOLDER%/broken.json"_qs} << 1
            << u"cannot read the folder"_qs;
        QTest::newRow("an unknown option") << QStringList {u"--csv"_qs, folder, u"--colour"_qs} << 2
                                           << u"unknown option --colour"_qs;
        QTest::newRow("two commands") << QStringList {u"--csv"_qs, folder, u"--items"_qs, folder}
                                      << 2 << u"one command at a time: --csv, --items"_qs;
        QTest::newRow("a second folder")
            << QStringList {u"--csv"_qs, folder, folder} << 2 << u"unexpected argument"_qs;
        QTest::newRow("a date of another form")
            << QStringList {u"--csv"_qs, folder, u"--from"_qs, u"01.11.2026"_qs} << 2
            << u"not a date"_qs;
        QTest::newRow("a work of no number")
            << QStringList {u"--csv"_qs, folder, u"--work"_qs, u"девять"_qs} << 2
            << u"not a work's number"_qs;
        QTest::newRow("--text without a text")
            << QStringList {u"--csv"_qs, folder, u"--text"_qs} << 2 << u"--text needs a value"_qs;
        QTest::newRow("--pdf without a file")
            << QStringList {u"--pdf"_qs} << 2 << u"--pdf needs a file"_qs;
        QTest::newRow("--pdf without a folder")
            << QStringList {u"--pdf"_qs, u"sheet.pdf"_qs} << 2 << u"a folder is needed"_qs;
        QTest::newRow("--pdf into no folder")
            << QStringList {u"--pdf"_qs, u"/nonexistent/sheet.pdf"_qs, folder} << 1
            << u"cannot write"_qs;
        QTest::newRow("a filter for the window")
            << QStringList {folder, u"--last"_qs} << 2 << u"takes no filter: --last"_qs;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        // Replaced inside the strings too, so "%FOLDER%/broken.json" becomes the path of the
        // broken file.
        arguments.replaceInStrings(QStringLiteral("%FOLDER%"), m_folder);
#ifdef Q_OS_WIN
        // Under Wine the console's code page may have no Cyrillic: the
        // Latin part alone.
        static const QRegularExpression cyrillic(QStringLiteral("[^\\x{0}-\\x{7f}]"));
        // The expected text is cut at its first character outside ASCII, so "not a date" stays
        // whole and "broken.json: не запись журнала" is checked as far as "broken.json: ".
        const auto cut = said.indexOf(cyrillic);
        if (cut >= 0) {
            said.truncate(cut);
        }
#endif
        const Run result = journalTool(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(QString::fromLocal8Bit(result.err).contains(said), result.err.constData());
        const bool help = arguments.contains(u"--help"_qs);
        // Asked for, the usage is the answer and goes to standard output from its first byte.
        // After wrong arguments it goes to standard error, below the line that says what was
        // wrong, hence the line break before it.
        if (exitCode == 2 || help) {
            // The usage, with every option, where it was asked for or after a fault.
            const QByteArray usage = help ? result.out : result.err;
            QVERIFY(help ? usage.startsWith("usage: tamviron-journal")
                         : usage.contains("\nusage: tamviron-journal"));
            for (const char *option : {"--csv", "--pdf", "--items", "--work", "--from", "--to",
                                       "--text", "--last", "--unfinished", "--version"}) {
                QVERIFY2(usage.contains(option), option);
            }
        }
        if (exitCode == 2) {
            // A script that pipes the output onward gets nothing from a wrong call instead of the
            // usage in place of data.
            QVERIFY(result.out.isEmpty());
        }
        if (arguments.contains(u"--version"_qs)) {
            QVERIFY(result.out.startsWith("tamviron-journal 2."));
        }
        if (arguments.contains(u"--csv"_qs) && exitCode == 0) {
            QVERIFY(result.out.startsWith("\xEF\xBB\xBF\xD0\x9D")); // the mark, then «Н»ачало
            // Every line ends with CR LF, so the count is the header and the rows: 1 + 5 = 6. The
            // rows with --last also ask for work 9, which leaves two students' last attempts: 1 +
            // 2 = 3.
            const auto lines = result.out.count("\r\n");
            QCOMPARE(lines, arguments.contains(QStringLiteral("--last")) ? 3 : 6);
        }
    }

#ifndef Q_OS_WIN
    // The sheet to sign, read back through pdftotext.
    void sheetToSign()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
        // The search leaves the three tests of one group, two of them by the same student, whose
        // name therefore has to stand twice.
        const Run made = journalTool({u"--pdf"_qs, pdf, m_folder, u"--text"_qs, u"ИБ-21"_qs});
        QCOMPARE(made.exitCode, 0);
        const QString sheet = pdfText(pdf, {QStringLiteral("-layout")});
        QVERIFY2(sheet.contains(QStringLiteral("Отбор: поиск «ИБ-21»")), qPrintable(sheet));
        QVERIFY(sheet.contains(QStringLiteral("Иванова Мария, ИБ-21")));
        QCOMPARE(sheet.count(QStringLiteral("Петров Пётр, ИБ-21")), 2);
        QVERIFY(!sheet.contains(QStringLiteral("ТБ-22")));
        QVERIFY(sheet.contains(QStringLiteral("Тестов: 3.")));
        QVERIFY(sheet.contains(QStringLiteral("Преподаватель:")));
        QVERIFY(sheet.contains(QStringLiteral("(подпись)")));
    }

    // However many tests fill the pages, the totals and the signature end
    // the sheet with some of its last rows above them, never alone.
    void sheetsEnd_data()
    {
        QTest::addColumn<int>("tests");
        // Every count from 20 to 40, so that the end of the table falls on each place of a page,
        // the last line before a break included, where the totals would otherwise go over alone.
        for (int tests = 20; tests <= 40; ++tests) {
            QTest::addRow("%d tests", tests) << tests;
        }
        QTest::newRow("a few more than two pages hold") << 64;
        QTest::newRow("one") << 1;
    }
    void sheetsEnd()
    {
        QFETCH(int, tests);
        const journal::Results results(term(tests));
        const std::vector<int> rows = results.select({});
        const QString pdf = m_dir.filePath(QStringLiteral("end.pdf"));
        QString error;
        QVERIFY2(journalview::resultsPdf(pdf, results, rows, {}, &error), qPrintable(error));
        const int pages = pdfPages(pdf);
        QVERIFY(pages >= 1);
        // The first and the last page asked of pdftotext are both the sheet's last, so only what
        // ends the sheet is read.
        const QString last
            = pdfText(pdf,
                      {QStringLiteral("-f"), QString::number(pages), QStringLiteral("-l"),
                       QString::number(pages), QStringLiteral("-layout")});
        QVERIFY(last.contains(QStringLiteral("Тестов: %1.").arg(tests)));
        QVERIFY(last.contains(QStringLiteral("Преподаватель:")));
        // A row begins with its number and a date such as 02.11.2026; the totals and the signature
        // do not match. Multiline, so that ^ stands for the start of each line.
        static const QRegularExpression line(
            QStringLiteral("^\\s*\\d+\\s+\\d\\d\\.\\d\\d\\.\\d{4}"),
            QRegularExpression::MultilineOption);
        // At least three rows above the closing, or all of them where there are fewer: with one
        // test, one.
        QVERIFY2(last.count(line) >= std::min(3, tests), qPrintable(last));
    }

    // On the sheet a figure aligned to the right keeps clear of the grade
    // that starts its next column.
    void sheetsFiguresApart()
    {
        const journal::Results results(term(14));
        const QString pdf = m_dir.filePath(QStringLiteral("figures.pdf"));
        QString error;
        QVERIFY(journalview::resultsPdf(pdf, results, results.select({}), {}, &error));
        // With this option pdftotext gives each word with its box, in points from the page's top
        // left corner, so distances can be measured. The pattern takes left, top, right and the
        // text.
        const QString boxes = pdfText(pdf, {QStringLiteral("-bbox")});
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">"
            "([^<]*)</word>"));
        struct Word
        {
            double left, top, right;
            QString text;
        };
        std::vector<Word> words;
        for (auto found = word.globalMatch(boxes); found.hasNext();) {
            const QRegularExpressionMatch m = found.next();
            words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4)});
        }
        QStringList grades;
        for (int g = 0; g < journal::GradeCount; ++g) {
            grades << journal::gradeWord(g);
        }
        int seen = 0;
        for (const Word &grade : words) {
            if (!grades.contains(grade.text)) {
                continue;
            }
            // The word before it on its line: the wrong answers' figure.
            const Word *before = nullptr;
            // Looks for the nearest word to the left on the same line: tops less than 2 points
            // apart, its right edge not past the grade's left one, and of those the edge furthest
            // to the right.
            for (const Word &w : words) {
                if (std::abs(w.top - grade.top) < 2 && w.right <= grade.left
                    && (!before || w.right > before->right)) {
                    before = &w;
                }
            }
            // The closing's "Тестов: 14. Отлично — …" is no row.
            static const QRegularExpression figure(QStringLiteral("^\\d+$"));
            // In the totals the word before a grade ends in a full stop or a comma, as "14." does,
            // so it is not digits alone and is passed over. In a row it is a bare figure.
            if (!before || !figure.match(before->text).hasMatch()) {
                continue;
            }
            QVERIFY2(grade.left - before->right >= 6,
                     qPrintable(QStringLiteral("«%1» %2 pt from «%3»")
                                    .arg(before->text)
                                    .arg(grade.left - before->right)
                                    .arg(grade.text)));
            ++seen;
        }
        // One measured pair for each of the 14 tests. Without this count the test would pass with
        // no word recognised at all.
        QCOMPARE(seen, 14);
    }
#endif
};

// Makes main() with a QApplication, which widgets need, and runs the slots. The include after it
// is moc's output, needed here because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
