// «Ведомость» as a teacher uses it, in the test process: a small class's
// cells by each rule and pass mark, chosen through the page's widgets; the
// page without a roster; the keys (Tab through the form, a group chosen by
// typing, the arrows and Enter in the table); a student added; the exports
// of what the page shows, the printer given the PDF's pages, Ctrl+P; the
// PDF read back with pdftotext for 12 and 18 works; tamviron-journal --sheet
// run as scripts run it.
#include "journalview/folderloader.h"
#include "journalview/sheetxlsx.h"
#include "journalwindow/journalwindow.h"
#include "journalwindow/resultspage.h"
#include "journalwindow/sheetactions.h"
#include "journalwindow/sheetpage.h"

#include "bank/bank.h"
#include "commandline.h"
#include "forms/qtcompat.h"
#include "journal/config.h"
#include "journal/xlsxread.h"
#include "pdf.h"
#include "sheetclass.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace {

using commandline::Run;

// TAMVIRON_JOURNAL_PATH comes from the build and names the program to run. It runs as a process of
// its own, so what it prints and its exit code are checked as a script would see them.
Run journalTool(const QStringList &arguments)
{
    return commandline::run(QStringLiteral(TAMVIRON_JOURNAL_PATH), arguments);
}

// The window's settings, where it keeps the roster and the sheet's choices.
#define USER_SETTINGS(name)                                                                        \
    QSettings name(QSettings::UserScope, QStringLiteral("tamviron"),                               \
                   QStringLiteral("tamviron-journal"))

void setSetting(const QString &key, const QVariant &value)
{
    USER_SETTINGS(settings);
    settings.setValue(key, value);
}

QVariant settingOf(const QString &key)
{
    USER_SETTINGS(settings);
    return settings.value(key);
}

// A file that cannot be opened gives the same empty array as an empty one, so where the difference
// matters the caller checks QFile::exists() first, as the export test does.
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

// Takes the place of the folder loader: the page gets results made in memory, with no disk and no
// waiting. The two paths are labels and need not exist. A rosterError goes where a failed reading
// would leave it; whether a sheet can be made depends on the context inside results.
std::shared_ptr<const LoadedFolder> loaded(journal::Results results,
                                           const QString &rosterError = {})
{
    auto folder = std::make_shared<LoadedFolder>();
    folder->folder = QStringLiteral("/journal");
    folder->results = std::make_shared<const journal::Results>(std::move(results));
    folder->context.rosterPath = QStringLiteral("/srv/roster.csv");
    folder->context.roster.error = rosterError;
    return folder;
}

// A row as the page shows it: its head, then each cell's grade (or
// figure), its attempts and day after a slash, and a star where it is bold.
QString rowText(const SheetModel *model, int row)
{
    QStringList cells {model->headerData(row, Qt::Vertical, Qt::DisplayRole).toString()};
    // Column 0 is «Зачтено» and the works follow it. With its head, a row reads «2. Белова Анна |
    // 1 из 1 | Хорошо* / 3 попытки, 09.11.2026 | — / нет попыток».
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        QString text = index.data().toString();
        // Bold is how the page marks a pass, so the star lets a plain string comparison catch a
        // wrong mark. An empty cell gets none.
        if (!text.isEmpty() && index.data(Qt::FontRole).value<QFont>().bold()) {
            text += u'*';
        }
        const QString detail = index.data(SheetModel::DetailRole).toString();
        if (!detail.isEmpty()) {
            text += QStringLiteral(" / ") + detail;
        }
        cells << text;
    }
    return cells.join(QStringLiteral(" | "));
}

QStringList allRows(const SheetModel *model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        rows << rowText(model, row);
    }
    return rows;
}

// The modal dialog the next event loop opens within 20 seconds, handed to
// act; none by then, and the watch ends, for no later test to meet it.
void whenDialogOpens(const std::function<void(QDialog *)> &act)
{
    // On the heap, as it must go on after this function returns: the caller then opens a dialog
    // that blocks, and the timer fires from the dialog's own event loop.
    auto *poll = new QTimer;
    poll->setInterval(20);
    // 1000 ticks of 20 ms make the 20 seconds. The count is held by pointer because a lambda's
    // copied captures are const in its body; through the pointer it can still count down.
    auto tries = std::make_shared<int>(1000);
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog || --*tries == 0) {
            // Stopped before act runs: act may spin the event loop, and a timer still going would
            // call it again. deleteLater() and not delete, since the timer is the sender of the
            // signal being handled.
            poll->stop();
            poll->deleteLater();
        }
        if (dialog) {
            act(dialog);
        }
    });
    poll->start();
}

// A save dialog answered as a teacher does: the name typed, then accepted.
void saveAs(const QString &path)
{
    // Set up before the action that opens the dialog, since that can block until the dialog is
    // closed. A QVERIFY that fails in here leaves just the lambda, and the test goes on to its own
    // checks.
    whenDialogOpens([path](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        // fileNameEdit is the name Qt gives the field in its own file dialog; a native one has no
        // such child, and the test fails here.
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
}

// A key with a text of its own: QTest types ASCII only.
void type(QWidget *widget, const QString &text)
{
    // Qt::Key_unknown says nothing of the letter; the widget takes it from the event's text, as a
    // combo box does when it searches its list. Each letter is a press and a release.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Many students of one group, each of them at each of the first works,
// some twice; one name typed that the roster lacks.
journal::Results manyWorks(int students, int works)
{
    static const char16_t *const surnames[]
        = {u"Абрамов", u"Белов",    u"Васильев", u"Гусев",    u"Дьячков", u"Егоров",    u"Жуков",
           u"Зуев",    u"Ильин",    u"Киселёв",  u"Лукьянов", u"Малышев", u"Никифоров", u"Орлов",
           u"Попов",   u"Родионов", u"Соколов",  u"Тарасов",  u"Ульянов", u"Фёдоров"};
    static const char16_t *const names[] = {u"Олег", u"Иван"};
    QString csv = QStringLiteral("Группа;Фамилия;Имя;Отчество\n");
    std::vector<journal::Record> all;
    for (int s = 0; s < students; ++s) {
        // 20 surnames by 2 first names give 40 different students, more than the 34 the tests ask
        // for at most. Student 0 is Абрамов Олег, student 20 Абрамов Иван.
        const QString surname = QString::fromUtf16(surnames[s % 20]);
        const QString name = QString::fromUtf16(names[(s / 20) % 2]);
        csv += QStringLiteral("ИБ-21;%1;%2;Константинович\n").arg(surname, name);
        for (int w = 0; w < works; ++w) {
            const int work = bank::LabBlocks[std::size_t(w)]->labNumber;
            // Between 3 and 6 right answers of 6, so the four grades turn up: 3 fails, and 4, 5
            // and 6 give «Удовлетворительно», «Хорошо» and «Отлично». Student 0 has 3 in the first
            // work and 6 in the fourth.
            const int right = 3 + (s + w) % 4;
            std::vector<int> marks(6, 0);
            std::fill(marks.begin(), marks.begin() + right, 1);
            const QString typed = QStringLiteral("%1 %2, ИБ-21").arg(surname, name);
            all.push_back(records::make(typed, work, records::at(10, 1 + w, 9, s), marks));
            // One student and work in three has a second test with 2 right of 6. The other test
            // has at least 3, so by the best attempt this one raises the count and leaves the
            // grade alone.
            if ((s + w) % 3 == 0) {
                std::vector<int> worse(6, 0);
                std::fill(worse.begin(), worse.begin() + 2, 1);
                all.push_back(records::make(typed, work, records::at(9, 10 + w, 9, s), worse));
            }
        }
    }
    all.push_back(records::make(QStringLiteral("Неизвестный Студент, ИБ-21"),
                                bank::LabBlocks[0]->labNumber, records::at(10, 20, 9),
                                {1, 1, 1, 1, 1, 1}));
    journal::Context context;
    // The roster is read from CSV rows as a file's would be, and the typed «Абрамов Олег, ИБ-21»
    // has to be matched to its entry there. No teacher's decisions are given.
    context.directory = std::make_shared<const journal::Directory>(
        journal::rosterFromRows(journal::csvRows(csv.toUtf8())).roster, journal::Decisions());
    return journal::Results(records::entries(all), context);
}

journalview::SheetHeading headingOf(const journal::Sheet &sheet)
{
    journalview::SheetHeading heading;
    heading.discipline = journalview::defaultDiscipline();
    heading.group = sheet.options.group;
    heading.term = QStringLiteral("осенний семестр 2026/2027");
    heading.teacher = QStringLiteral("Сидоров С. С.");
    // A fixed day, not today's, as the PDF test looks for «Составлено: 20.12.2026».
    heading.made = QDate(2026, 12, 20);
    // Taken from the sheet's own options, so the heading cannot name another rule or pass mark
    // than the one the cells were worked out by.
    heading.ruleText = journalview::ruleText(sheet.options.rule);
    heading.passText = journalview::passText(sheet.options.passFrom);
    return heading;
}

#ifndef Q_OS_WIN

QString pageText(const QString &pdf, int page)
{
    // -f and -l with the same number, counted from 1, limit pdftotext to that page; -layout keeps
    // a row's cells on one line, which the row patterns need.
    return pdfText(pdf,
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                    QString::number(page), QStringLiteral("-layout")});
}

// Words of one line that run into each other: a cell's text wider than
// its column.
QStringList overlaps(const QString &pdf)
{
    // With -bbox pdftotext writes each word with the edges of its box in points, so whether two
    // words overlap can be worked out from their numbers.
    const QString boxes = pdfText(pdf, {QStringLiteral("-bbox")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">"
        "([^<]*)</word>"));
    struct Word
    {
        double left, top, right;
        QString text;
    };
    QStringList found;
    // Cut at each page's start, because words on different pages share coordinates and would seem
    // to collide. What comes before the first page holds no words.
    for (const QString &page : boxes.split(QStringLiteral("<page "))) {
        std::vector<Word> words;
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const Word w {m.captured(1).toDouble(), m.captured(2).toDouble(),
                          m.captured(3).toDouble(), m.captured(4)};
            for (const Word &other : words) {
                // Tops less than 1 apart count as one line, and an overlap has to be more than
                // 0.5. If a word ends at 140, the next one may begin at 139.7 and pass; one that
                // begins at 139 is reported.
                if (std::abs(other.top - w.top) < 1 && w.left < other.right - 0.5
                    && other.left < w.right - 0.5) {
                    found << QStringLiteral("«%1» and «%2»").arg(other.text, w.text);
                }
            }
            words.push_back(w);
        }
    }
    return found;
}
#endif

} // namespace

// Some tests make a SheetPage in memory and feed it through loaded(); others open a JournalWindow,
// or run the program, on the files initTestCase() writes. init() clears the stored choices in
// between, so a rule or group chosen by one test does not reach the next.
class TestSheetPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by the tests that read it. A test that makes the window write into its folder has to
    // make one of its own, as theWindowKeepsTheStudent() does, or the later tests would find
    // another student in the sheet.
    QString m_folder;
    QString m_roster;

    static bool openOn(JournalWindow &window, const QString &folder)
    {
        // The spy is there before the folder is opened, so the signal cannot be missed. wait()
        // runs the event loop and gives false after 20 seconds.
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        window.openFolder(folder);
        return loaded.wait(20000);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
#endif
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("journal"));
        QVERIFY(QDir().mkpath(m_folder));
        for (const journal::Record &r : sheetclass::records()) {
            QVERIFY(writeFile(m_folder + u'/' + journal::fileName(r), journal::toJson(r)));
        }
        m_roster = m_dir.filePath(QStringLiteral("список.csv"));
        QVERIFY(writeFile(m_roster, sheetclass::rosterCsv()));
    }

    // What the page chose before is the teacher's, not the next test's.
    void init()
    {
        USER_SETTINGS(settings);
        // remove() takes the keys under sheet/ as well, such as sheet/group and sheet/teacher.
        // QTest calls init() before each data row, not just once for a function.
        settings.remove(QStringLiteral("sheet"));
        settings.remove(QStringLiteral("roster"));
    }

    // The cells by each rule and pass mark, chosen through the page's own
    // widgets: the grade, the attempts and the day, bold where it passes;
    // «Зачтено» first; a student with nothing, a name the roster lacks, the
    // totals of each work.
    void cellsByRuleAndPassMark_data()
    {
        // rule is both the position in the page's box and the value of SheetRule; passFrom is a
        // grade counted from the best, 0 for «Отлично» to 2 for «Удовлетворительно».
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("passFrom");
        QTest::addColumn<QStringList>("rows");
        const QString none = QStringLiteral("— / нет попыток");
        // The last row has an empty «Зачтено» cell, hence the two bars with nothing between them.
        // Both totals are starred: 4 of the 4 who took work 9 passed, and 1 of 1 for work 10.
        QTest::newRow("best, from «Удовлетворительно»")
            << 0 << 2
            << QStringList {
                   u"1. Абрамов Олег | 2 из 2 | Отлично* / 2 попытки, 02.11.2026 | Удовлетворительно* / 2 попытки, 10.11.2026"_qs,
                   u"2. Белова Анна | 1 из 1 | Хорошо* / 3 попытки, 09.11.2026 | "_qs + none,
                   u"3. Васильев Дмитрий | 1 из 1 | Удовлетворительно* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"4. Гусев Егор | 0 из 0 | "_qs + none + u" | "_qs + none,
                   u"5. Петров Пётр, ИБ-21 (нет в списке) | 1 из 1 | Хорошо* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"Зачтено из сдававших |  | 4 из 4* | 1 из 1*"_qs};
        QTest::newRow("last")
            << 1 << 2
            << QStringList {
                   u"1. Абрамов Олег | 1 из 2 | Неудовлетворительно / 2 попытки, 09.11.2026 | Удовлетворительно* / 2 попытки, 10.11.2026"_qs,
                   u"2. Белова Анна | 1 из 1 | Удовлетворительно* / 3 попытки, 16.11.2026 | "_qs
                       + none,
                   u"3. Васильев Дмитрий | 1 из 1 | Удовлетворительно* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"4. Гусев Егор | 0 из 0 | "_qs + none + u" | "_qs + none,
                   u"5. Петров Пётр, ИБ-21 (нет в списке) | 1 из 1 | Хорошо* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"Зачтено из сдававших |  | 3 из 4* | 1 из 1*"_qs};
        // Work 10 counts 2 attempts for Абрамов, yet the test of 10.11 is shown by the first
        // attempt as well as by the last: the other one counts as an attempt but does not supply a
        // grade.
        QTest::newRow("first")
            << 2 << 2
            << QStringList {
                   u"1. Абрамов Олег | 2 из 2 | Отлично* / 2 попытки, 02.11.2026 | Удовлетворительно* / 2 попытки, 10.11.2026"_qs,
                   u"2. Белова Анна | 0 из 1 | Неудовлетворительно / 3 попытки, 02.11.2026 | "_qs
                       + none,
                   u"3. Васильев Дмитрий | 1 из 1 | Удовлетворительно* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"4. Гусев Егор | 0 из 0 | "_qs + none + u" | "_qs + none,
                   u"5. Петров Пётр, ИБ-21 (нет в списке) | 1 из 1 | Хорошо* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"Зачтено из сдававших |  | 3 из 4* | 1 из 1*"_qs};
        // The same grades as in the first row, with other stars: each 3 now fails. Васильев drops
        // to 0 of 1, work 9 to 3 of 4 and work 10 to 0 of 1. That last total is bold all the same:
        // a star on a total does not mean a pass.
        QTest::newRow("best, from «Хорошо»")
            << 0 << 1
            << QStringList {
                   u"1. Абрамов Олег | 1 из 2 | Отлично* / 2 попытки, 02.11.2026 | Удовлетворительно / 2 попытки, 10.11.2026"_qs,
                   u"2. Белова Анна | 1 из 1 | Хорошо* / 3 попытки, 09.11.2026 | "_qs + none,
                   u"3. Васильев Дмитрий | 0 из 1 | Удовлетворительно / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"4. Гусев Егор | 0 из 0 | "_qs + none + u" | "_qs + none,
                   u"5. Петров Пётр, ИБ-21 (нет в списке) | 1 из 1 | Хорошо* / 1 попытка, 02.11.2026 | "_qs
                       + none,
                   u"Зачтено из сдававших |  | 3 из 4* | 0 из 1*"_qs};
    }
    void cellsByRuleAndPassMark()
    {
        QFETCH(int, rule);
        QFETCH(int, passFrom);
        QFETCH(QStringList, rows);
        SheetPage page;
        page.setData(*loaded(sheetclass::results()), false);
        QVERIFY(page.hasSheet());
        QCOMPARE(page.findChild<QComboBox *>(QStringLiteral("group"))->currentText(),
                 QStringLiteral("ИБ-21"));
        page.findChild<QComboBox *>(QStringLiteral("rule"))->setCurrentIndex(rule);
        auto *pass = page.findChild<QComboBox *>(QStringLiteral("passFrom"));
        // Found by its data and not by position: in this box «Хорошо» comes right after
        // «Удовлетворительно», though its value 1 is less than 2.
        pass->setCurrentIndex(pass->findData(passFrom));
        SheetModel *model = page.model();
        QCOMPARE(allRows(model), rows);
        // The heads: «Зачтено», then each work, its title in the tooltip.
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Зачтено"));
        QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("ЛР 9"));
        QVERIFY(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole)
                    .toString()
                    .contains(journalview::shortTitle(9)));
        // Whether a cell passed is said, not only drawn.
        const QString said = model->index(0, 1).data(Qt::AccessibleTextRole).toString();
        QVERIFY2(said.startsWith(QStringLiteral("Абрамов Олег, ЛР 9: ")), qPrintable(said));
        // In row 0 work 9 fails just where its grade is the 2, which is the «last» case; in the
        // other three it is «Отлично» and passes by either mark.
        QVERIFY(said.endsWith(rows[0].contains(u"Неудовлетворительно"_qs)
                                  ? QStringLiteral(" — не зачтено")
                                  : QStringLiteral(" — зачтено")));
        // The heading says what the page chose.
        const journalview::SheetHeading heading = page.heading();
        QCOMPARE(heading.group, QStringLiteral("ИБ-21"));
        // The cast holds because the box lists the rules in the enum's order, 0 for best, 1 for
        // last, 2 for first.
        QCOMPARE(heading.ruleText, journalview::ruleText(journal::SheetRule(rule)));
        QCOMPARE(heading.passText, journalview::passText(passFrom));
    }

    // A name a student typed is hostile: shown as typed in the tooltip and
    // to a screen reader, on one line and cut short in the row's head, never
    // run as a formula by a spreadsheet.
    void typedNamesAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("markup") << u"<b>Петров</b> <img src=x>Пётр, ИБ-21"_qs;
        QTest::newRow("a line break") << u"Сидоров\nИван, ИБ-21"_qs;
        QTest::newRow("a formula") << u"=HYPERLINK(\"http://example.org\"), ИБ-21"_qs;
        QTest::newRow("a page long") << QString(u"Сидоров "_qs.repeated(80) + u"Иван, ИБ-21"_qs);
    }
    void typedNamesAsTyped()
    {
        QFETCH(QString, typed);
        std::vector<journal::Record> all = sheetclass::records();
        // Six right answers in work 10 make the new row's grade «Отлично» there and leave work 9
        // empty, which the checks on the spoken text and the CSV rely on.
        all.push_back(records::make(typed, 10, records::at(11, 20, 9), {1, 1, 1, 1, 1, 1}));
        journal::Context context;
        context.directory = std::make_shared<const journal::Directory>(sheetclass::roster(),
                                                                       journal::Decisions());
        SheetPage page;
        page.setData(*loaded(journal::Results(records::entries(all), context)), false);
        const journal::Sheet &sheet = page.sheet();
        // Two rows are unlisted, Петров's of the class and the new one; the first is passed over
        // by how it starts. The markup case also holds Петров but starts with a tag, so it is
        // still found.
        const auto row
            = std::find_if(sheet.rows.begin(), sheet.rows.end(), [](const journal::SheetRow &r) {
                  return r.unlisted && !r.name.startsWith(u"Петров Пётр, ИБ-21"_qs);
              });
        QVERIFY(row != sheet.rows.end());
        const int at = int(row - sheet.rows.begin());
        SheetModel *model = page.model();
        const QString head = model->headerData(at, Qt::Vertical, Qt::DisplayRole).toString();
        QVERIFY2(!head.contains(u'\n') && head.size() <= 64, qPrintable(head));
        // The tooltip is HTML, so it is rendered and read back as plain text. Had the name's
        // markup not been escaped, its tags would be gone from the text and the comparison would
        // fail.
        QTextDocument shown;
        shown.setHtml(model->headerData(at, Qt::Vertical, Qt::ToolTipRole).toString());
        QCOMPARE(shown.toPlainText(), journalview::sheetName(*row));
        const QString said
            = model->index(at, SheetModel::FirstWork + 1).data(Qt::AccessibleTextRole).toString();
        QVERIFY(said.startsWith(journalview::sheetName(*row) + QStringLiteral(", ЛР 10: Отлично")));
        const QString csv = QString::fromUtf8(journalview::sheetCsv(sheet));
        QVERIFY(csv.contains(journalview::csvText(row->name) + u";;Отлично"_qs));
        QVERIFY(!csv.contains(u"\r\n=HYPERLINK"_qs));
    }

    // A record dated years ahead, whatever it says, names no term.
    void aTestDatedAheadNamesNoTerm()
    {
        journal::Record real = records::make(QStringLiteral("Иванов Иван, ИБ-21"), 9,
                                             records::at(11, 10, 9), {1, 1, 1, 1, 1, 1});
        // One later date must not move the page off the real term: were the latest day taken as it
        // is, 2 March 2099 would name the spring of that year.
        journal::Record ahead
            = records::make(QStringLiteral("Петров Пётр, ИБ-21"), 12,
                            QDateTime(QDate(2099, 3, 2), QTime(10, 0)), {1, 1, 1, 1, 1, 1});
        const journal::Results results(records::entries({real, ahead}));
        const journalview::Days term = journalview::latestTerm(results);
        // The autumn term runs from 1 September to 31 January, so it starts in the test's own year
        // for September to December and in the year before for January.
        QCOMPARE(term.from.year(),
                 real.started.date().month() >= 9 ? real.started.date().year()
                                                  : real.started.date().year() - 1);
        QVERIFY(term.to.year() < 2099);
    }

    // The days open on the term of the latest test; the term's field
    // follows them until the teacher writes one, and again once emptied.
    void daysAndTerm()
    {
        SheetPage page;
        page.setData(*loaded(sheetclass::results()), false);
        auto *from = page.findChild<QDateEdit *>(QStringLiteral("sheetFrom"));
        auto *to = page.findChild<QDateEdit *>(QStringLiteral("sheetTo"));
        auto *term = page.findChild<QLineEdit *>(QStringLiteral("term"));
        QCOMPARE(from->date(), QDate(2026, 9, 1));
        QCOMPARE(to->date(), QDate(2027, 1, 31));
        QCOMPARE(term->text(), QStringLiteral("осенний семестр 2026/2027"));
        // This leaves out Абрамов's «Отлично» of 02.11, so work 9 has the failed test of 09.11
        // alone and he has 1 of 2. In work 10 the count falls from 2 to 1 while the grade stays,
        // as the attempt without a grade was before this day.
        from->setDate(QDate(2026, 11, 9));
        QCOMPARE(rowText(page.model(), 0),
                 u"1. Абрамов Олег | 1 из 2 | Неудовлетворительно / 1 попытка, 09.11.2026 | "
                 u"Удовлетворительно* / 1 попытка, 10.11.2026"_qs);
        // Petrov's one test is before the days: the name goes.
        QCOMPARE(page.model()->rowCount(), 5);
        // The range now runs from November to March, and the term is named by its last day.
        to->setDate(QDate(2027, 3, 1));
        QCOMPARE(term->text(), QStringLiteral("весенний семестр 2026/2027"));
        term->setFocus();
        term->selectAll();
        QTest::keyClicks(term, QStringLiteral("2026"));
        to->setDate(QDate(2026, 12, 31));
        QCOMPARE(term->text(), QStringLiteral("2026"));
        QCOMPARE(page.heading().term, QStringLiteral("2026"));
        term->selectAll();
        QTest::keyClick(term, Qt::Key_Backspace);
        // 30 December and not 31 again: QDateEdit tells of a change only when the date differs,
        // and a change of the days is what fills the emptied field.
        to->setDate(QDate(2026, 12, 30));
        QCOMPARE(term->text(), QStringLiteral("осенний семестр 2026/2027"));

        // Read anew (a decision written), the folder keeps the days chosen.
        page.setData(*loaded(sheetclass::results()), true);
        // The second argument of setData() makes the difference: false, as above, opens on the
        // term's days, true leaves them as chosen.
        QCOMPARE(from->date(), QDate(2026, 11, 9));
    }

    // Without a roster the page says what to do, in plain words, and offers
    // nothing to save.
    void withoutARoster_data()
    {
        QTest::addColumn<QString>("rosterError");
        QTest::addColumn<QString>("message");
        const QString howTo = QStringLiteral("Чтобы составить ведомость, откройте список "
                                             "студентов: «Файл» → «Открыть список студентов…»");
        QTest::newRow("none chosen") << QString() << howTo;
        QTest::newRow("one that could not be read")
            << QStringLiteral("файла нет")
            << QDir::toNativeSeparators(
                   u"Список студентов /srv/roster.csv не прочитан: файла нет. "_qs)
                + howTo;
    }
    void withoutARoster()
    {
        QFETCH(QString, rosterError);
        QFETCH(QString, message);
        QWidget window;
        auto *page = new SheetPage(&window);
        // Declared after the window and so destroyed before it, while the window and the page it
        // owns still exist.
        SheetActions actions(&window, page);
        QMenu menu;
        actions.addTo(&menu);
        window.show();
        // Made without a context, so there is no directory to match the typed names against:
        // records alone do not make a sheet.
        journal::Results typedOnly(records::entries(sheetclass::records()));
        page->setData(*loaded(std::move(typedOnly), rosterError), false);
        QVERIFY(!page->hasSheet());
        QVERIFY(page->message()->isVisible());
        QCOMPARE(page->message()->text(), message);
        QCOMPARE(page->message()->textFormat(), Qt::PlainText);
        QVERIFY(!page->view()->isVisible());
        for (QAction *action : menu.actions()) {
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        // The roster comes: the sheet, and the exports.
        page->setData(*loaded(sheetclass::results()), true);
        QVERIFY(page->hasSheet());
        QVERIFY(!page->message()->isVisible());
        QVERIFY(menu.actions().last()->isEnabled());
    }

    // Every control by Tab in the form's order, the table among them; a
    // group chosen by typing its first letters; the arrows in the table.
    void byTheKeys()
    {
        SheetPage page;
        page.setData(*loaded(sheetclass::results()), false);
        page.show();
        // Keyboard focus is given only in an active window; without this wait focusWidget() could
        // be null in the loop below.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *group = page.findChild<QComboBox *>(QStringLiteral("group"));
        group->setFocus();
        QTRY_VERIFY(group->hasFocus());
        QStringList order;
        // Ten presses go once round: nine controls after the group, and the tenth press is back on
        // it. The key goes to whatever has the focus at that moment, so a wrong step shows in the
        // names that follow.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order,
                 (QStringList {u"rule"_qs, u"passFrom"_qs, u"sheetFrom"_qs, u"sheetTo"_qs,
                               u"discipline"_qs, u"term"_qs, u"teacher"_qs, u"sheet"_qs,
                               u"addStudent"_qs, u"group"_qs}));
        // Passed through, nothing is written.
        QVERIFY(!settingOf(QStringLiteral("sheet/teacher")).isValid());
        QVERIFY(!settingOf(QStringLiteral("sheet/discipline")).isValid());

        type(group, QStringLiteral("х"));
        QCOMPARE(group->currentText(), QStringLiteral("ХТ-23"));
        QCOMPARE(rowText(page.model(), 0).left(17), QStringLiteral("1. Дьячков Юрий |"));
        // The box joins letters typed within the keyboard input interval into one search. Without
        // the wait this could look for «хиб» and stay on ХТ-23.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        type(group, QStringLiteral("иб"));
        QCOMPARE(group->currentText(), QStringLiteral("ИБ-21"));
        // Chosen by the teacher: the next time it opens on it.
        QCOMPARE(settingOf(QStringLiteral("sheet/group")).toString(), QStringLiteral("ИБ-21"));

        QTableView *view = page.view();
        view->setFocus();
        view->setCurrentIndex(page.model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex(), page.model()->index(1, 1));

        // Each label's letter once on the page, and none of the tabs' or the menus'.
        QStringList letters {u"р"_qs, u"в"_qs, u"н"_qs, u"ф"_qs, u"п"_qs, u"с"_qs};
        QStringList mine;
        // A label counts here when it has a buddy: Alt and the label's letter then move the focus
        // to that buddy.
        for (QLabel *label : page.findChildren<QLabel *>()) {
            if (label->buddy()) {
                mine << label->text().mid(label->text().indexOf(u'&') + 1, 1).toLower();
            }
        }
        const QString button = page.findChild<QPushButton *>(QStringLiteral("addStudent"))->text();
        mine << button.mid(button.indexOf(u'&') + 1, 1).toLower();
        // Eight labels and the button. The count guards the loop below, which would pass with
        // nothing to check.
        QCOMPARE(mine.size(), 9);
        // letters starts with the six taken elsewhere and grows as it goes, so one check catches
        // both a clash with those and a letter used twice on the page.
        for (const QString &letter : std::as_const(mine)) {
            QVERIFY2(!letters.contains(letter), qPrintable(letter));
            letters << letter;
        }
    }

    // What the teacher chose and wrote is there the next time: the rule,
    // the pass mark, the discipline, the teacher.
    void whatTheTeacherChoseStays()
    {
        {
            // In a block of its own, so the first page is gone before the second is made and its
            // choices have to come back from the settings.
            SheetPage page;
            page.setData(*loaded(sheetclass::results()), false);
            page.show();
            QVERIFY(QTest::qWaitForWindowActive(&page));
            auto *rule = page.findChild<QComboBox *>(QStringLiteral("rule"));
            rule->setFocus();
            QTest::keyClick(rule, Qt::Key_Down);
            auto *pass = page.findChild<QComboBox *>(QStringLiteral("passFrom"));
            pass->setFocus();
            QTest::keyClick(pass, Qt::Key_Down);
            for (const char *name : {"teacher", "discipline"}) {
                auto *field = page.findChild<QLineEdit *>(QLatin1String(name));
                field->setFocus();
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("Ivanov I. I."));
                // Leaving the field finishes the edit, and the text is kept from then on;
                // byTheKeys() checks that passing through without typing writes nothing.
                QTest::keyClick(field, Qt::Key_Tab);
            }
        }
        SheetPage again;
        // No setData() for this page: the choices are there as soon as it is made.
        QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("rule"))->currentText(),
                 QStringLiteral("последняя попытка"));
        QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("passFrom"))->currentText(),
                 QStringLiteral("Хорошо"));
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("teacher"))->text(),
                 QStringLiteral("Ivanov I. I."));
        QCOMPARE(again.findChild<QLineEdit *>(QStringLiteral("discipline"))->text(),
                 QStringLiteral("Ivanov I. I."));
    }

    // Enter on a cell lists the attempts behind it, every spelling the
    // roster matched, the one the sheet shows marked; a cell with none
    // opens nothing.
    void aCellsAttempts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("attempts");
        // Each line is the day, the name as typed, two counts that add up to 6, the grade and the
        // mark. The attempts come in order of day, and the mark follows the grade, not the place.
        QTest::newRow("two attempts, the best shown")
            << 0
            << QStringList {u"02.11.2026 09:00|Абрамов Олег, ИБ-21|6|0|Отлично|✓ эта"_qs,
                            u"09.11.2026 09:00|Абрамов Олег, ИБ-21|3|3|Неудовлетворительно|"_qs};
        // «белова анна иб21» is the same student to the roster, so it is listed here too. The mark
        // is on the second attempt, whose 5 and 1 make the best grade.
        QTest::newRow("spelt otherwise once")
            << 1
            << QStringList {u"02.11.2026 10:00|Белова Анна, ИБ-21|2|4|Неудовлетворительно|"_qs,
                            u"09.11.2026 10:00|Белова Анна, ИБ-21|5|1|Хорошо|✓ эта"_qs,
                            u"16.11.2026 10:00|белова анна иб21|4|2|Удовлетворительно|"_qs};
        QTest::newRow("none") << 3 << QStringList();
    }
    void aCellsAttempts()
    {
        QFETCH(int, row);
        QFETCH(QStringList, attempts);
        SheetPage page;
        page.setData(*loaded(sheetclass::results()), false);
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTableView *view = page.view();
        view->setFocus();
        view->setCurrentIndex(page.model()->index(row, SheetModel::FirstWork));
        QStringList seen;
        bool opened = false;
        // Set before the key is pressed, because Enter opens a modal dialog and keyClick() does
        // not return until it is closed. The timer fires inside the dialog's event loop 300 ms on,
        // reads the table and closes it.
        QTimer::singleShot(300, [&] {
            auto *dialog = qobject_cast<AttemptsDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            opened = true;
            QTableWidget *table = dialog->attempts();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (const int c : {0, 1, 2, 3, 4, 7}) {
                    cells << table->item(r, c)->text();
                }
                seen << cells.join(u'|');
            }
            dialog->reject();
        });
        QTest::keyClick(view, Qt::Key_Return);
        // Longer than the 300 ms, for the case where no dialog opened: the timer has to fire while
        // the locals it refers to still exist.
        QTest::qWait(400);
        QCOMPARE(opened, !attempts.isEmpty());
        QCOMPARE(seen, attempts);
    }

    // «Добавить студента…»: the chosen group filled in, OK refused until
    // there are a surname and a name; the entry told as typed, tidied.
    void aStudentAdded_data()
    {
        // A null group leaves the field as the dialog filled it; the row that empties it gives a
        // blank, which is not null and so is typed in.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("patronymic");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("surname, name and patronymic")
            << QString() << u"Яковлев"_qs << u"Пётр"_qs << u"Ильич"_qs << true;
        QTest::newRow("no patronymic")
            << QString() << u"Яковлев"_qs << u"Пётр"_qs << QString() << true;
        // simplified() trims the ends and makes one blank of several: «  Яковлев  Сидоров »
        // becomes «Яковлев Сидоров».
        QTest::newRow("blanks tidied")
            << QString() << u"  Яковлев  Сидоров "_qs << u" Пётр"_qs << QString() << true;
        QTest::newRow("a surname alone")
            << QString() << u"Яковлев"_qs << QString() << QString() << false;
        QTest::newRow("a name of blanks")
            << QString() << u"Яковлев"_qs << u"   "_qs << QString() << false;
        QTest::newRow("no surname") << QString() << QString() << u"Пётр"_qs << QString() << false;
        QTest::newRow("the group emptied")
            << u" "_qs << u"Яковлев"_qs << u"Пётр"_qs << QString() << false;
        QTest::newRow("another group")
            << u"ХТ-23"_qs << u"Яковлев"_qs << u"Пётр"_qs << QString() << true;
    }
    void aStudentAdded()
    {
        QFETCH(QString, group);
        QFETCH(QString, surname);
        QFETCH(QString, name);
        QFETCH(QString, patronymic);
        QFETCH(bool, allowed);
        SheetPage page;
        page.setData(*loaded(sheetclass::results()), false);
        page.show();
        QSignalSpy added(&page, &SheetPage::studentAdded);
        QString prefilled;
        // okAtFirst starts as true, which the test rejects, so if the dialog never opens the row
        // fails even where OK was to be refused.
        bool okAtFirst = true;
        bool okThen = false;
        whenDialogOpens([&](QDialog *dialog) {
            auto *form = qobject_cast<AddStudentDialog *>(dialog);
            QVERIFY(form);
            auto *groupField = form->findChild<QLineEdit *>(QStringLiteral("group"));
            prefilled = groupField->text();
            // Read before a field is filled: with the group alone the button has to be off.
            okAtFirst = form->okButton()->isEnabled();
            if (!group.isNull()) {
                groupField->setText(group);
            }
            form->findChild<QLineEdit *>(QStringLiteral("surname"))->setText(surname);
            form->findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
            form->findChild<QLineEdit *>(QStringLiteral("patronymic"))->setText(patronymic);
            okThen = form->okButton()->isEnabled();
            // The button itself is clicked, and accept() is not called, so a disabled one could
            // not let the entry through. Either branch closes the dialog, or the click that opened
            // it would not return.
            if (okThen) {
                form->okButton()->click();
            } else {
                form->reject();
            }
        });
        page.findChild<QPushButton *>(QStringLiteral("addStudent"))->click();
        QCOMPARE(prefilled, QStringLiteral("ИБ-21"));
        QVERIFY(!okAtFirst);
        QCOMPARE(okThen, allowed);
        QCOMPARE(added.size(), allowed ? 1 : 0);
        if (allowed) {
            const auto entry = added.first().first().value<journal::RosterEntry>();
            QCOMPARE(entry.group, group.isNull() ? QStringLiteral("ИБ-21") : group);
            QCOMPARE(entry.surname, surname.simplified());
            QCOMPARE(entry.name, name.simplified());
            QCOMPARE(entry.patronymic, patronymic);
        }
    }

    // The window keeps the student with the teachers' decisions, in the
    // folder: the sheet has the row, and so has the next reading.
    void theWindowKeepsTheStudent()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("journal"))));
        const QString folder = dir.filePath(QStringLiteral("journal"));
        for (const journal::Record &r : sheetclass::records()) {
            QVERIFY(writeFile(folder + u'/' + journal::fileName(r), journal::toJson(r)));
        }
        // Before the window is made, so that it finds the roster; init() has removed the setting,
        // and without it there would be no sheet.
        setSetting(QStringLiteral("roster"), m_roster);
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, folder));
        SheetPage *page = window.sheetPage();
        QCOMPARE(page->model()->rowCount(), 6);
        // A second spy, made after the first loading, so the signal it waits for is that of the
        // folder read again with the decision in it.
        QSignalSpy loaded(&window, &JournalWindow::loaded);
        emit page->studentAdded({QStringLiteral("ИБ-21"), QStringLiteral("Яковлев"),
                                 QStringLiteral("Пётр"), QString()});
        QVERIFY(loaded.wait(20000));
        QVERIFY(QFile::exists(folder + u'/' + QLatin1String(journal::DecisionsFileName)));
        QStringList names;
        for (const journal::SheetRow &row : page->sheet().rows) {
            names << row.name;
        }
        // Яковлев takes his place among the roster's students, and Петров, typed, stays after
        // them.
        QCOMPARE(names,
                 (QStringList {u"Абрамов Олег"_qs, u"Белова Анна"_qs, u"Васильев Дмитрий"_qs,
                               u"Гусев Егор"_qs, u"Яковлев Пётр"_qs, u"Петров Пётр, ИБ-21"_qs}));
        // Another window has to find the student in the folder. Its sheet has 6 rows, five
        // students and Петров; sheet().rows leaves out the totals, unlike the model's rowCount().
        JournalWindow again;
        QVERIFY(openOn(again, folder));
        QCOMPARE(again.sheetPage()->sheet().rows.size(), std::size_t(6));
    }

    // On the lab's old screen the choices and the button fit their rows
    // whole, and the names stay in view as the works scroll sideways.
    void fitsTheLabsScreen()
    {
#ifdef Q_OS_WIN
        QSKIP("under Wine the offscreen platform's faces are half as wide again as a desktop's");
#endif
        setSetting(QStringLiteral("roster"), m_roster);
        JournalWindow window;
        window.setWindowState(Qt::WindowNoState);
        // 1024 by 712, and set again once the folder is read, so the size measured is this one
        // whatever the loading did to the layout.
        window.resize(1024, 768 - 30 - 26);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(openOn(window, m_folder));
        window.resize(1024, 768 - 30 - 26);
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        tabs->setCurrentWidget(window.sheetPage());
        // Layout requests wait in the event queue after the tab is changed. Sent now, they put the
        // fields in their places before these are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        SheetPage *sheet = window.sheetPage();
        for (const char *name : {"group", "rule", "passFrom", "sheetFrom", "sheetTo", "discipline",
                                 "term", "teacher", "addStudent", "sheet"}) {
            auto *field = sheet->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(field && field->isVisible(), name);
            const QRect at(field->mapTo(sheet, QPoint(0, 0)), field->size());
            QVERIFY2(sheet->rect().contains(at), name);
            QVERIFY2(field->width() >= field->minimumSizeHint().width(), name);
        }
        // A grade in bold whole in its column.
        QFont bold = sheet->view()->font();
        // Passing grades are drawn bold, and bold is wider, so the plain font's metrics would let
        // a column through that cuts them.
        bold.setBold(true);
        QVERIFY(sheet->view()->columnWidth(SheetModel::FirstWork)
                > QFontMetrics(bold).horizontalAdvance(QStringLiteral("Удовлетворительно")));
        // The names are in the vertical header, which stays put when the works scroll sideways, so
        // its width is what has to hold them.
        QVERIFY(
            sheet->view()->verticalHeader()->width()
            > sheet->view()->fontMetrics().horizontalAdvance(QStringLiteral("Васильев Дмитрий")));
    }

    // Ctrl+P prints on «Ведомость»; on the other pages it is what it was,
    // the results' sheet to sign.
    void ctrlP()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows' print dialog is its own window, not Qt's");
#endif
        setSetting(QStringLiteral("roster"), m_roster);
        JournalWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(openOn(window, m_folder));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabs"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("&Ведомость"));
        QCOMPARE(tabs->widget(3), window.sheetPage());
        // Sets the watch, presses Ctrl+P and gives the class and title of the dialog that came, or
        // an empty text if none did. The title is needed because the class alone would not tell
        // one save dialog from another.
        const auto askedBy = [&] {
            QString asked;
            whenDialogOpens([&](QDialog *dialog) {
                asked = QString::fromLatin1(dialog->metaObject()->className()) + u' '
                    + dialog->windowTitle();
                dialog->reject();
            });
            // The window active again, as a dialog closed leaves it.
            window.activateWindow();
            // The shortcut needs an active window; without one there is no use in pressing the
            // key, and the empty text fails the comparison.
            if (!QTest::qWaitForWindowActive(&window)) {
                return QString();
            }
            QWidget *focus = QApplication::focusWidget();
            // Sent to the widget with the focus, as a real key would be, so that a view or field
            // that swallowed Ctrl+P would show.
            QTest::keyClick(focus ? focus : &window, Qt::Key_P, Qt::ControlModifier);
            return QTest::qWaitFor([&] { return !asked.isEmpty(); }, 10000) ? asked : QString();
        };
        QCOMPARE(askedBy(), QStringLiteral("QFileDialog Лист для подписи"));
        tabs->setCurrentWidget(window.sheetPage());
        window.sheetPage()->view()->setFocus();
        QCOMPARE(askedBy(), QStringLiteral("QPrintDialog Печать ведомости"));
        tabs->setCurrentWidget(window.resultsPage());
        QCOMPARE(askedBy(), QStringLiteral("QFileDialog Лист для подписи"));
        // The menu shows the key beside what it does.
        QCOMPARE(window.findChild<QAction *>(QStringLiteral("saveResultsPdf"))->shortcut(),
                 QKeySequence(QKeySequence::Print));
        // Were both actions given the key, Qt would call it ambiguous and trigger neither.
        QVERIFY(window.findChild<QAction *>(QStringLiteral("printSheet"))->shortcut().isEmpty());
    }

#ifndef Q_OS_WIN
    // The exports through the menu write what the page shows: its rule,
    // its heading's fields, its group.
    void exportsWhatThePageShows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::newRow("CSV") << u"saveSheetCsv"_qs << u"ведомость.csv"_qs;
        QTest::newRow("XLSX") << u"saveSheetXlsx"_qs << u"ведомость.xlsx"_qs;
        QTest::newRow("PDF") << u"saveSheetPdf"_qs << u"ведомость.pdf"_qs;
    }
    void exportsWhatThePageShows()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        if (action == u"saveSheetXlsx"_qs && !journalview::canWriteXlsx()) {
            QSKIP("built without libxlsxwriter");
        }
        setSetting(QStringLiteral("roster"), m_roster);
        JournalWindow window;
        window.show();
        QVERIFY(openOn(window, m_folder));
        SheetPage *page = window.sheetPage();
        // Entry 1 is the last attempt, not the default, so a file made by the default rule is
        // caught by the grades looked for below.
        page->findChild<QComboBox *>(QStringLiteral("rule"))->setCurrentIndex(1);
        page->findChild<QLineEdit *>(QStringLiteral("teacher"))
            ->setText(QStringLiteral("Сидоров С. С."));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(file);
        // The answer is set up first, since trigger() may not return until the dialog is closed.
        saveAs(path);
        window.findChild<QAction *>(action)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isExporting(), 60000);
        QVERIFY(QFile::exists(path));
        if (file.endsWith(u".csv"_qs)) {
            // Byte for byte what sheetCsv() gives for the page's sheet; the check after it makes
            // sure that this sheet is by the chosen rule.
            QCOMPARE(fileBytes(path), journalview::sheetCsv(page->sheet()));
            QVERIFY(fileBytes(path).contains(
                u"\r\nАбрамов Олег;Неудовлетворительно;Удовлетворительно\r\n"_qs.toUtf8()));
        } else if (file.endsWith(u".xlsx"_qs)) {
            QString error;
            const auto rows = journal::xlsxRows(fileBytes(path), &error);
            QVERIFY2(rows, qPrintable(error));
            QVERIFY(std::find(rows->begin(), rows->end(),
                              QStringList {u"Преподаватель: Сидоров С. С."_qs})
                    != rows->end());
            QVERIFY(std::find(rows->begin(), rows->end(),
                              QStringList {u"Правило: последняя попытка"_qs})
                    != rows->end());
            // Each work takes two cells, the grade's number and its name: row number 1, the
            // student, a 2 for work 9, a 3 for work 10, then the 1 work passed.
            QVERIFY(std::find(rows->begin(), rows->end(),
                              QStringList {u"1"_qs, u"Абрамов Олег"_qs, u"2"_qs,
                                           u"Неудовлетворительно"_qs, u"3"_qs,
                                           u"Удовлетворительно"_qs, u"1"_qs})
                    != rows->end());
        } else {
            const QString text = pdfText(path, {QStringLiteral("-layout")});
            QVERIFY2(text.contains(u"Правило: последняя попытка"_qs), qPrintable(text));
            QVERIFY(text.contains(u"Преподаватель: Сидоров С. С."_qs));
            // The PDF puts the grade's number, its short name and the attempts in one cell, «2
            // неуд. (2)». The blanks between cells depend on the column widths, so the pattern
            // takes as many as there are.
            static const QRegularExpression abramov(QStringLiteral(
                "1\\s+Абрамов Олег\\s+2 неуд\\. \\(2\\)\\s+3 удовл\\. \\(2\\)\\s+1 из 2"));
            QVERIFY2(text.contains(abramov), qPrintable(text));
        }
    }

    // The printer gets the PDF's pages, whatever its resolution: printed to
    // a file here, read back word for word.
    void printedAsThePdf()
    {
        QWidget window;
        auto *page = new SheetPage(&window);
        page->setData(*loaded(manyWorks(25, 12)), false);
        page->findChild<QLineEdit *>(QStringLiteral("teacher"))
            ->setText(QStringLiteral("Сидоров С. С."));
        SheetActions actions(&window, page);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::shared_ptr<QPrinter> printer = actions.sheetPrinter();
        QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);
        // The printer stays as the page set it up, landscape included, and just its output is
        // turned to a PDF file, so no real printer is needed.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        // Before print(), so that its one message is counted even if it comes at once.
        QSignalSpy told(&actions, &SheetActions::told);
        actions.print(printer);
        QTRY_VERIFY_WITH_TIMEOUT(!actions.isExporting(), 60000);
        QCOMPARE(told.size(), 1);
        QString error;
        const QString pdf = dir.filePath(QStringLiteral("saved.pdf"));
        QVERIFY2(journalview::sheetPdf(pdf, page->sheet(), page->heading(), &error),
                 qPrintable(error));
        const auto words = [](const QString &text) {
            return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        };
        // A text near its cell's width may wrap on one and not on the other:
        // the same words, not always in pdftotext's order.
        QStringList printed = words(pdfText(dir.filePath(QStringLiteral("printed.pdf"))));
        QStringList saved = words(pdfText(pdf));
        // Two empty lists would be equal as well, so there has to be enough text for the
        // comparison to mean something.
        QVERIFY(printed.size() > 400);
        printed.sort();
        saved.sort();
        QCOMPARE(printed, saved);
        QCOMPARE(pdfPages(dir.filePath(QStringLiteral("printed.pdf"))), pdfPages(pdf));
    }

    // The sheet to sign read back: the heading, every name, the grades as
    // the dean's office abbreviates them, no cell into the next, and the
    // signatures on the last page under its last rows, however the rows
    // fill the pages; with 12 works and with 18.
    void sheetPdf_data()
    {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("works");
        for (const int works : {12, 18}) {
            // 10, 13 and so on to 34: nine lengths for each number of works, so that the last page
            // is filled to different degrees.
            for (int students = 10; students <= 34; students += 3) {
                QTest::addRow("%d students, %d works", students, works) << students << works;
            }
            QTest::addRow("one student, %d works", works) << 1 << works;
        }
    }
    void sheetPdf()
    {
        QFETCH(int, students);
        QFETCH(int, works);
        const journal::Results results = manyWorks(students, works);
        journal::SheetOptions options;
        options.group = QStringLiteral("ИБ-21");
        const journal::Sheet sheet = journal::groupSheet(results, options);
        QCOMPARE(int(sheet.works.size()), works);
        const QString pdf = m_dir.filePath(QStringLiteral("sheet.pdf"));
        QString error;
        QVERIFY2(journalview::sheetPdf(pdf, sheet, headingOf(sheet), &error), qPrintable(error));
        const int pages = pdfPages(pdf);
        QVERIFY(pages >= 1);
        const QString first = pageText(pdf, 1);
        for (const QString &line :
             {u"Ведомость результатов тестов по лабораторным работам"_qs,
              u"Дисциплина: Безопасность жизнедеятельности и экология"_qs, u"Группа: ИБ-21"_qs,
              u"Семестр: осенний семестр 2026/2027"_qs, u"Преподаватель: Сидоров С. С."_qs,
              u"Правило: лучшая из попыток"_qs, u"Зачтено: от «Удовлетворительно»"_qs,
              u"Составлено: 20.12.2026"_qs}) {
            QVERIFY2(first.contains(line), qPrintable(line + u'\n' + first));
        }
        QVERIFY(first.contains(u"5 отл."_qs));
        // A name too long for its cell goes on in the cell's next line.
        const QString all = pdfText(pdf, {QStringLiteral("-layout")});
        for (const journal::SheetRow &row : sheet.rows) {
            QVERIFY2(all.contains(row.name), qPrintable(row.name));
        }
        // One row alone is outside the roster, so one mark. Looked for without its end, as a
        // narrow cell may break the line there.
        QCOMPARE(all.count(u"(нет в"_qs), 1);
        QVERIFY(all.contains(QStringLiteral("ЛР %1").arg(sheet.works.back())));
        const QStringList crossed = overlaps(pdf);
        QVERIFY2(crossed.isEmpty(), qPrintable(crossed.join(u'\n')));

        const QString last = pageText(pdf, pages);
        for (const QString &word : {u"Зачтено"_qs, u"Сдавали"_qs, u"Преподаватель:"_qs,
                                    u"Заведующий кафедрой:"_qs, u"(подпись)"_qs}) {
            QVERIFY2(last.contains(word), qPrintable(word + u'\n' + last));
        }
        // A student's line starts with its number and two words, the surname and the name.
        static const QRegularExpression line(QStringLiteral("^\\s*\\d+\\s+\\S+ \\S+"),
                                             QRegularExpression::MultilineOption);
        // At least three rows have to stay with the signatures, or all of them where there are
        // fewer: with one student the sheet has 2 rows, the unlisted name being the second, and
        // min(3, 2) asks for 2.
        QVERIFY2(last.count(line) >= std::min(3, int(sheet.rows.size())), qPrintable(last));
    }

    // tamviron-journal --sheet as scripts run it: CSV on standard output, a
    // row a student, a column a work; the exit codes.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("lines");
        // The two marks in percent signs are replaced by commandLine() with the real paths.
        const QString folder = QStringLiteral("%FOLDER%");
        const QString roster = QStringLiteral("%ROSTER%");
        // The beginning many rows share. It is copied before arguments are added, because << on a
        // QStringList appends to the list itself.
        const QStringList sheet {u"--sheet"_qs, folder, u"--roster"_qs, roster};
        // Exit code 0 goes with a sheet printed, 1 with a folder or file that cannot be read or
        // written, 2 with a request that cannot be met as put, such as one without --group or with
        // a group the roster lacks.
        QTest::newRow("CSV, the best attempt")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs) << 0 << QString()
            << QStringList {u"Студент;9;10"_qs,        u"Абрамов Олег;Отлично;Удовлетворительно"_qs,
                            u"Белова Анна;Хорошо;"_qs, u"Васильев Дмитрий;Удовлетворительно;"_qs,
                            u"Гусев Егор;;"_qs,        u"Петров Пётр, ИБ-21;Хорошо;"_qs};
        // Two lines are enough: commandLine() compares as many as are given, from the top.
        QTest::newRow("the group written otherwise")
            << (QStringList(sheet) << u"--group"_qs << u"иб 21"_qs) << 0 << QString()
            << QStringList {u"Студент;9;10"_qs, u"Абрамов Олег;Отлично;Удовлетворительно"_qs};
        QTest::newRow("--rule last")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--rule"_qs << u"last"_qs)
            << 0 << QString()
            << QStringList {u"Студент;9;10"_qs,
                            u"Абрамов Олег;Неудовлетворительно;Удовлетворительно"_qs,
                            u"Белова Анна;Удовлетворительно;"_qs};
        QTest::newRow("--from") << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs
                                                       << u"--from"_qs << u"2026-11-09"_qs)
                                << 0 << QString()
                                << QStringList {
                                       u"Студент;9;10"_qs,
                                       u"Абрамов Олег;Неудовлетворительно;Удовлетворительно"_qs,
                                       u"Белова Анна;Хорошо;"_qs, u"Васильев Дмитрий;;"_qs,
                                       u"Гусев Егор;;"_qs};
        // Work 10 keeps its column though its graded test was on 10.11: no grade falls within the
        // days, so the cell is empty.
        QTest::newRow("--to") << (QStringList(sheet)
                                  << u"--group"_qs << u"ИБ-21"_qs << u"--to"_qs << u"2026-11-05"_qs)
                              << 0 << QString()
                              << QStringList {u"Студент;9;10"_qs, u"Абрамов Олег;Отлично;"_qs,
                                              u"Белова Анна;Неудовлетворительно;"_qs};
        QTest::newRow("another group")
            << (QStringList(sheet) << u"--group"_qs << u"ХТ-23"_qs) << 0 << QString()
            << QStringList {u"Студент;12"_qs, u"Дьячков Юрий;Отлично"_qs};
        QTest::newRow("no roster")
            << QStringList {u"--sheet"_qs, folder, u"--group"_qs, u"ИБ-21"_qs} << 2
            << u"a sheet needs a roster: --roster FILE, or roster= in the configuration"_qs
            << QStringList();
        QTest::newRow("a group the roster lacks")
            << (QStringList(sheet) << u"--group"_qs << u"ЭК-99"_qs) << 2
            << u"has no group ЭК-99; its groups: ИБ-21, ХТ-23"_qs << QStringList();
        QTest::newRow("a folder that is not there")
            << QStringList {u"--sheet"_qs,  u"/nonexistent/journal"_qs,
                            u"--group"_qs,  u"ИБ-21"_qs,
                            u"--roster"_qs, roster}
            << 1 << u"cannot read the folder /nonexistent/journal"_qs << QStringList();
        QTest::newRow("a roster that is not there")
            << QStringList {u"--sheet"_qs, folder,         u"--group"_qs,
                            u"ИБ-21"_qs,   u"--roster"_qs, u"/nonexistent/roster.csv"_qs}
            << 1 << u"cannot read the roster /nonexistent/roster.csv"_qs << QStringList();
        QTest::newRow("--pdf into no folder")
            << (QStringList(sheet)
                << u"--group"_qs << u"ИБ-21"_qs << u"--pdf"_qs << u"/nonexistent/sheet.pdf"_qs)
            << 1 << u"cannot write /nonexistent/sheet.pdf"_qs << QStringList();
        if (journalview::canWriteXlsx()) {
            QTest::newRow("--xlsx into no folder")
                << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--xlsx"_qs
                                       << u"/nonexistent/sheet.xlsx"_qs)
                << 1 << u"/nonexistent/sheet.xlsx"_qs << QStringList();
        }
        QTest::newRow("no group") << sheet << 2 << u"--sheet needs --group"_qs << QStringList();
        QTest::newRow("a rule of no name")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--rule"_qs << u"average"_qs)
            << 2 << u"not a rule: average (best, last or first)"_qs << QStringList();
        QTest::newRow("two files")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--xlsx"_qs << u"a.xlsx"_qs
                                   << u"--pdf"_qs << u"a.pdf"_qs)
            << 2 << u"one file at a time: --xlsx, --pdf"_qs << QStringList();
        QTest::newRow("--xlsx without a file")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--xlsx"_qs) << 2
            << u"--xlsx needs a file"_qs << QStringList();
        QTest::newRow("a filter a sheet does not take")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--work"_qs << u"9"_qs) << 2
            << u"--sheet takes no --work"_qs << QStringList();
        // --group belongs to --sheet: the results' CSV here and the window in the next row refuse
        // it and do not ignore it.
        QTest::newRow("--group for the results")
            << QStringList {u"--csv"_qs, folder, u"--group"_qs, u"ИБ-21"_qs} << 2
            << u"--csv takes no --group"_qs << QStringList();
        QTest::newRow("--group for the window")
            << QStringList {folder, u"--group"_qs, u"ИБ-21"_qs} << 2
            << u"the window takes no --group"_qs << QStringList();
        QTest::newRow("--sheet and --csv")
            << (QStringList(sheet) << u"--group"_qs << u"ИБ-21"_qs << u"--csv"_qs << folder) << 2
            << u"one command at a time: --csv, --sheet"_qs << QStringList();
        QTest::newRow("--sheet without a folder")
            << QStringList {u"--group"_qs, u"ИБ-21"_qs, u"--sheet"_qs} << 2
            << u"a folder is needed"_qs << QStringList();
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QStringList, lines);
        // Without --roster the program falls back on the roster of the system's configuration.
        // Where one is named, the rows that expect none would get another answer.
        if (!arguments.contains(u"--roster"_qs) && !journal::systemConfig().roster.isEmpty()) {
            QSKIP("this computer's configuration names a roster");
        }
        // QFETCH made a copy, so replacing the marks here leaves the data rows as they were.
        arguments.replaceInStrings(QStringLiteral("%FOLDER%"), m_folder);
        arguments.replaceInStrings(QStringLiteral("%ROSTER%"), m_roster);
        const Run result = journalTool(arguments);
        QCOMPARE(result.exitCode, exitCode);
        const QString err = QString::fromLocal8Bit(result.err);
        QVERIFY2(err.contains(said), qPrintable(err));
        // Two refusals with code 2 are left out of this check, no roster and an unknown group:
        // there the message alone is asked for.
        if (exitCode == 2 && !said.startsWith(u"a sheet needs"_qs)
            && !said.contains(u"has no group"_qs)) {
            // A bad argument: the usage after it, with the sheet's options.
            for (const char *option : {"--sheet", "--group", "--rule", "--roster", "--xlsx"}) {
                QVERIFY2(result.err.contains(option), option);
            }
        }
        if (exitCode != 0) {
            // On failure standard output stays empty, so a script that sends it to a file does not
            // take a message for the sheet.
            QVERIFY(result.out.isEmpty());
            return;
        }
        QVERIFY(result.out.startsWith("\xEF\xBB\xBF")); // the byte order mark
        // The mark is three bytes, so the text starts at byte 3. The last line ends with a break
        // too, and split() then gives an empty string after it.
        const QStringList out = QString::fromUtf8(result.out.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(out.last(), QString());
        QCOMPARE(out.mid(0, int(lines.size())), lines);
    }

    // --xlsx and --pdf write the same sheet as files, read back.
    void commandLineFiles()
    {
        const QString xlsx = m_dir.filePath(QStringLiteral("ИБ-21.xlsx"));
        const QString pdf = m_dir.filePath(QStringLiteral("ИБ-21.pdf"));
        const QStringList sheet {u"--sheet"_qs, m_folder,      u"--roster"_qs,
                                 m_roster,      u"--group"_qs, u"ИБ-21"_qs};
        const Run printed = journalTool(QStringList(sheet) << u"--pdf"_qs << pdf);
        QCOMPARE(printed.exitCode, 0);
        QVERIFY(printed.out.isEmpty());
        const QString text = pdfText(pdf, {QStringLiteral("-layout")});
        QVERIFY2(text.contains(u"Группа: ИБ-21"_qs), qPrintable(text));
        QVERIFY(text.contains(u"Семестр: осенний семестр 2026/2027"_qs));
        QVERIFY(text.contains(u"Петров Пётр, ИБ-21 (нет в списке)"_qs));
        QVERIFY(text.contains(QRegularExpression(u"1\\s+Абрамов Олег\\s+5 отл\\. \\(2\\)"_qs)));
        QVERIFY(text.contains(u"Заведующий кафедрой:"_qs));
        // The PDF comes first in this test, so it is checked before a build without the library
        // skips the rest.
        if (!journalview::canWriteXlsx()) {
            QSKIP("built without libxlsxwriter");
        }
        const Run written = journalTool(QStringList(sheet) << u"--xlsx"_qs << xlsx);
        QCOMPARE(written.exitCode, 0);
        QString error;
        const auto rows = journal::xlsxRows(fileBytes(xlsx), &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->at(2), QStringList {u"Группа: ИБ-21"_qs});
        // Гусев took nothing: for each of the two works an empty number and an empty grade, then 0
        // passed.
        QVERIFY(std::find(rows->begin(), rows->end(),
                          QStringList {u"4"_qs, u"Гусев Егор"_qs, u""_qs, u""_qs, u""_qs, u""_qs,
                                       u"0"_qs})
                != rows->end());
    }
#endif
};

QTEST_MAIN(TestSheetPage)
#include "tst_sheetpage.moc"
