// The journal window's work on a folder, step by step: reading it, ordering
// its tests, a filter, a sort, the questions' figures, and the window itself
// from its start to the table drawn. One line of key=value figures; bench/
// journalwindow runs it on generated journals of growing size.
//
// Usage: bench_journalwindow FOLDER [THREADS]   the steps, one after another
//        bench_journalwindow --window FOLDER     the window alone, for its memory
//        bench_journalwindow --heartbeat FOLDER  the window alone, and the longest the
//                                                UI thread went without a 10 ms timer
//        bench_journalwindow --live FOLDER RECORD  the window open, RECORD copied into
//                                                FOLDER: the time until it is shown
//        bench_journalwindow --roster FILE FOLDER  re-grading, matching to the
//                                                roster, each group's sheet, the
//                                                largest one's PDF and workbook,
//                                                and «Ведомость» made and changed
// (offscreen unless told)
#include "journalview/folderloader.h"
#include "journalview/sheetxlsx.h"
#include "journalwindow/journalwindow.h"
#include "journalwindow/resultspage.h"
#include "journalwindow/sheetpage.h"

#include "journal/regrade.h"
#include "journal/roster.h"
#include "journal/sheet.h"
#include "journal/students.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

double ms(QElapsedTimer &clock)
{
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: bench_journalwindow FOLDER [THREADS] | --window FOLDER\n", stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "--window") == 0 && argc > 2) {
        QElapsedTimer clock;
        clock.start();
        JournalWindow window;
        window.show();
        window.openFolder(QString::fromLocal8Bit(argv[2]));
        if (!QTest::qWaitFor([&] { return !window.isLoading(); }, 600000)) {
            return 1;
        }
        window.resultsView()->viewport()->repaint();
        std::printf("window_ms=%.1f tests=%d\n", ms(clock), window.resultsModel()->rowCount());
        return 0;
    }
    if (std::strcmp(argv[1], "--heartbeat") == 0 && argc > 2) {
        // A timer due every 10 ms: the longest time between two of its
        // ticks is the longest the window did not answer.
        QElapsedTimer clock, beat;
        clock.start();
        beat.start();
        qint64 worst = 0;
        QTimer heart;
        heart.setInterval(10);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            worst = std::max(worst, beat.nsecsElapsed());
            beat.restart();
        });
        JournalWindow window;
        window.show();
        QCoreApplication::processEvents();
        heart.start();
        beat.restart();
        window.openFolder(QString::fromLocal8Bit(argv[2]));
        if (!QTest::qWaitFor([&] { return !window.isLoading(); }, 600000)) {
            return 1;
        }
        window.resultsView()->viewport()->repaint();
        const double shown = ms(clock);
        // The last gap too: the one the table's drawing took.
        QCoreApplication::processEvents();
        worst = std::max(worst, beat.nsecsElapsed());
        std::printf("window_ms=%.1f tests=%d worst_gap_ms=%.1f\n", shown,
                    window.resultsModel()->rowCount(), static_cast<double>(worst) / 1e6);
        return 0;
    }
    if (std::strcmp(argv[1], "--live") == 0 && argc > 3) {
        // A lab as it happens: the window open on the folder, a record put
        // there, the time until it is in the table, and the longest the
        // window did not answer meanwhile.
        const QString folder = QString::fromLocal8Bit(argv[2]);
        JournalWindow window;
        window.show();
        window.openFolder(folder);
        if (!QTest::qWaitFor([&] { return !window.isLoading(); }, 600000)) {
            return 1;
        }
        const int before = window.resultsModel()->rowCount();
        QElapsedTimer beat;
        qint64 worst = 0;
        QTimer heart;
        heart.setInterval(10);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            worst = std::max(worst, beat.nsecsElapsed());
            beat.restart();
        });
        // Put in at a random moment of the window's look.
        QTest::qWait(1000 + int(QDateTime::currentMSecsSinceEpoch() % 3000));
        const QString added = folder + QStringLiteral("/zz-added-by-the-benchmark.json");
        QFile::remove(added);
        QElapsedTimer clock;
        clock.start();
        heart.start();
        beat.start();
        if (!QFile::copy(QString::fromLocal8Bit(argv[3]), added)) {
            return 1;
        }
        const bool seen
            = QTest::qWaitFor([&] { return window.resultsModel()->rowCount() > before; }, 120000);
        const double arrived = ms(clock);
        QFile::remove(added);
        if (!seen) {
            return 1;
        }
        std::printf("arrived_ms=%.1f tests=%d worst_gap_ms=%.1f\n", arrived,
                    window.resultsModel()->rowCount(), static_cast<double>(worst) / 1e6);
        return 0;
    }
    if (std::strcmp(argv[1], "--roster") == 0 && argc > 3) {
        journal::Reading reading = journal::readFolder(QString::fromLocal8Bit(argv[3]));
        QElapsedTimer clock;
        clock.start();
        std::size_t problems = 0;
        for (const journal::Entry &entry : reading.entries) {
            problems += journal::checkRecord(entry.record).isEmpty() ? 0 : 1;
            journal::gradeRecord(entry.record);
        }
        const double regrade = ms(clock);
        const journal::RosterReading roster = journal::readRoster(QString::fromLocal8Bit(argv[2]));
        const double readRoster = ms(clock);
        auto directory
            = std::make_shared<const journal::Directory>(roster.roster, journal::Decisions());
        std::size_t matched = 0;
        for (const journal::Entry &entry : reading.entries) {
            matched += directory->identify(entry.record).known() ? 1 : 0;
        }
        const double match = ms(clock);
        const std::size_t records = reading.entries.size();
        const journal::Results results(std::move(reading.entries), {directory, {}});
        const double all = ms(clock);
        // Each group's sheet in turn: the slowest and their median.
        std::vector<double> sheets;
        journal::Sheet largest;
        for (const QString &group : roster.roster.groups()) {
            journal::SheetOptions options;
            options.group = group;
            journal::Sheet sheet = journal::groupSheet(results, options);
            sheets.push_back(ms(clock));
            if (sheet.rows.size() > largest.rows.size()) {
                largest = std::move(sheet);
            }
        }
        std::sort(sheets.begin(), sheets.end());
        // The largest group's sheet written as the window writes it.
        QTemporaryDir dir;
        journalview::SheetHeading heading;
        heading.group = largest.options.group;
        QString error;
        ms(clock);
        journalview::sheetPdf(dir.filePath(QStringLiteral("sheet.pdf")), largest, heading, &error);
        const double pdf = ms(clock);
        journalview::sheetXlsx(dir.filePath(QStringLiteral("sheet.xlsx")), largest,
                               results.directory().roster(), heading, &error);
        const double xlsx = ms(clock);
        // «Ведомость» on the folder, then another group chosen.
        LoadedFolder loaded;
        loaded.results = std::make_shared<const journal::Results>(results);
        ms(clock);
        SheetPage page;
        page.setData(loaded, false);
        const double pageMade = ms(clock);
        auto *groups = page.findChild<QComboBox *>(QStringLiteral("group"));
        groups->setCurrentIndex((groups->currentIndex() + 1) % std::max(1, groups->count()));
        const double pageGroup = ms(clock);
        std::printf("tests=%zu not_adding_up=%zu regrade_ms=%.1f roster_students=%zu "
                    "roster_read_ms=%.1f match_ms=%.1f matched=%zu students=%d results_ms=%.1f "
                    "groups=%zu sheet_median_ms=%.1f sheet_max_ms=%.1f largest=%zu works=%zu "
                    "sheet_pdf_ms=%.1f sheet_xlsx_ms=%.1f page_ms=%.1f page_group_ms=%.1f\n",
                    records, problems, regrade, roster.roster.entries.size(), readRoster, match,
                    matched, results.studentCount(), all, sheets.size(),
                    sheets.empty() ? 0.0 : sheets[sheets.size() / 2],
                    sheets.empty() ? 0.0 : sheets.back(), largest.rows.size(), largest.works.size(),
                    pdf, xlsx, pageMade, pageGroup);
        return 0;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    journal::ReadOptions options;
    options.threads = argc > 2 ? std::atoi(argv[2]) : 0;

    QElapsedTimer clock;
    clock.start();
    journal::Reading reading = journal::readFolder(folder, options);
    const double read = ms(clock);
    const journal::Results results(std::move(reading.entries));
    const double order = ms(clock);
    journal::Filter filter;
    filter.text = QStringLiteral("ИБ");
    filter.lastAttemptOnly = true;
    const std::vector<int> chosen = results.select(filter);
    const double select = ms(clock);
    std::vector<int> all = results.select({});
    ms(clock);
    results.sort(all, journal::Column::Student, Qt::AscendingOrder);
    const double sort = ms(clock);
    const std::vector<journalview::Item> items = journalview::items(results, all);
    const double figures = ms(clock);

    // The window as a teacher opens it: shown, the folder read, the table drawn.
    JournalWindow window;
    window.show();
    window.openFolder(folder);
    if (!QTest::qWaitFor([&] { return !window.isLoading(); }, 600000)) {
        std::fputs("bench_journalwindow: the folder was not read within 10 minutes\n", stderr);
        return 1;
    }
    window.resultsView()->viewport()->repaint();
    const double shown = ms(clock);

    std::printf("tests=%d problems=%zu read_ms=%.1f order_ms=%.1f filter_ms=%.1f sort_ms=%.1f "
                "items_ms=%.1f items=%zu chosen=%zu window_ms=%.1f\n",
                results.size(), reading.problems.size(), read, order, select, sort, figures,
                items.size(), chosen.size(), shown);
    return 0;
}
