#include "problemspage.h"

#include "folderloader.h"
#include "words.h"

#include "journal/spool.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path).toHtmlEscaped();
}

} // namespace

ProblemsPage::ProblemsPage(QWidget *parent) : JournalPage(QStringLiteral("&Неполадки"), parent)
{
    setObjectName(QStringLiteral("ProblemsPage"));
    auto *layout = new QVBoxLayout(this);
    m_setup = new QLabel(this);
    m_setup->setObjectName(QStringLiteral("setup"));
    m_setup->setTextFormat(Qt::RichText);
    m_setup->setWordWrap(true);
    m_setup->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_setup);
    m_problems = new QTableWidget(0, 3, this);
    m_problems->setObjectName(QStringLiteral("problems"));
    m_problems->setAccessibleName(QStringLiteral("Файлы, которые не стали записями"));
    m_problems->setHorizontalHeaderLabels(
        {QStringLiteral("Файл"), QStringLiteral("Что с ним"), QStringLiteral("Почему")});
    m_problems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_problems->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A reason is read whole, in as many lines as the width leaves it.
    m_problems->setWordWrap(true);
    m_problems->setTabKeyNavigation(false);
    m_problems->verticalHeader()->hide();
    m_problems->horizontalHeader()->setStretchLastSection(true);
    // As wide as a record's name and the longest kind; the reason has the rest.
    const QFontMetrics metrics = m_problems->fontMetrics();
    const int margins
        = 2 * (m_problems->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    m_problems->setColumnWidth(0,
                               metrics.horizontalAdvance(QStringLiteral(
                                   "2026-12-15T10-42-07+0300_lab3-pc07_3f9c2a1e4b7d.json"))
                                   + margins);
    int kind = 0;
    for (const auto k : {journal::Problem::Unreadable, journal::Problem::Malformed,
                         journal::Problem::Unfinished, journal::Problem::Duplicate}) {
        kind = std::max(kind, metrics.horizontalAdvance(journalview::problemKindText(k)));
    }
    m_problems->setColumnWidth(1, kind + margins);
    connect(m_problems->horizontalHeader(), &QHeaderView::sectionResized, m_problems,
            &QTableView::resizeRowsToContents);
    layout->addWidget(m_problems, 1);
}

// The rows as high as their reasons take at the width the page has now.
void ProblemsPage::showEvent(QShowEvent *event)
{
    JournalPage::showEvent(event);
    m_problems->resizeRowsToContents();
}

void ProblemsPage::setData(const LoadedFolder &folder, const journal::Config &config)
{
    const journal::Reading &reading = folder.reading;
    m_problems->setRowCount(static_cast<int>(reading.problems.size()));
    int row = 0;
    for (const journal::Problem &problem : reading.problems) {
        const QString cells[]
            = {problem.file, journalview::problemKindText(problem.kind), problem.reason};
        for (int column = 0; column < 3; ++column) {
            auto *cell = new QTableWidgetItem(cells[column]);
            // The name as the folder has it, never taken for HTML.
            cell->setToolTip(journalview::plainToolTip(cells[column]));
            m_problems->setItem(row, column, cell);
        }
        ++row;
    }
    m_problems->resizeRowsToContents();
    setTitle(reading.problems.empty()
                 ? QStringLiteral("&Неполадки")
                 : QStringLiteral("&Неполадки (%1)").arg(reading.problems.size()));

    const int faulty
        = reading.count(journal::Problem::Unreadable) + reading.count(journal::Problem::Malformed);
    QStringList setup;
    if (!reading.error.isEmpty()) {
        setup << QStringLiteral("<b>Папку %1 не удалось прочесть: %2.</b>")
                     .arg(native(folder.folder), reading.error.toHtmlEscaped());
    }
    if (config.on) {
        setup << QStringLiteral("Журнал этого компьютера (%1): папка %2.")
                     .arg(native(config.source), native(config.folder));
    } else {
        setup << QStringLiteral("На этом компьютере журнал не включен.");
    }
    for (const QString &problem : config.problems) {
        setup << QStringLiteral("<b>Настройка журнала: %1.</b>").arg(problem.toHtmlEscaped());
    }
    if (folder.spoolWaiting > 0) {
        setup << QStringLiteral("<b>В очереди этого компьютера (%1) ждут отправки в папку "
                                "записей: %2.</b> Они уйдут, когда папка станет доступна.")
                     .arg(native(journal::Spool::defaultFolder()))
                     .arg(folder.spoolWaiting);
    }
    setup << QStringLiteral("Файлов записей: %1; прочитано тестов: %2; не прочитано: %3; "
                            "повторов (считаются один раз): %4; незаконченных копий: %5.")
                 .arg(reading.files)
                 .arg(folder.results ? folder.results->size() : 0)
                 .arg(faulty)
                 .arg(reading.count(journal::Problem::Duplicate))
                 .arg(reading.count(journal::Problem::Unfinished));
    m_setup->setText(setup.join(QStringLiteral("<br>")));
}
