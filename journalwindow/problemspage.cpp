/*
 * Shows what keeps a folder's tests from being counted: a rich-text status on top and three tables
 * below it, for records that disagree with the question bank, names missing from the roster, and
 * files that did not become records. Data enters through setData, which keeps the results, builds
 * m_unsoundRows and m_names, and refills the tables, headings, tab title and status from them. A
 * table row is an index into those two vectors, so the rows must stay in the order setData gave
 * them: the buttons and double clicks go from row to entry that way. The page changes no record or
 * roster itself; accepting, assigning and opening a test end in signals. Before the first setData
 * the tables are empty and the handlers do nothing.
 */
#include "problemspage.h"

#include "assigndialog.h"

#include "journalview/folderloader.h"
#include "journalview/words.h"

#include "journal/spool.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// For the setup label, which is rich text: an "&" or "<" in a folder's name must arrive escaped or
// it would be read as markup. Don't use it for the plain-text headings or table cells, where the
// escapes would show.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path).toHtmlEscaped();
}

} // namespace

namespace {

// The most rows a table of the page lays out. A folder can hold a hundred
// thousand files a student made; laying each out (a row, its wrapped text)
// would hold the window for seconds. Beyond this they are counted, not shown.
constexpr std::size_t MaxRows = 1000;

// 12 rows give 12, and 2500 give 1000. The limit is applied before the cast, so a huge total can't
// overflow the int that Qt's row counts take.
int shownRows(std::size_t total)
{
    return static_cast<int>(std::min(total, MaxRows));
}

// What a heading adds when its table shows only the first rows.
QString firstOnly(std::size_t total, const QString &whereAll = {})
{
    // Exactly 1000 rows still fit whole, so the sentence starts with 1001. It begins with a space
    // because the callers append it straight after a heading.
    if (total <= MaxRows) {
        return {};
    }
    // whereAll goes between the number and the full stop, so it brings its own leading comma or
    // semicolon.
    return QStringLiteral(" Показаны первые %1%2.").arg(MaxRows).arg(whereAll);
}

// Selection is by whole rows, and accept relies on it: selectedRows() lists only rows with all
// their columns selected. The parent given here is temporary, since a layout in the constructor
// moves the table into its section's box.
QTableWidget *makeTable(QWidget *parent, const QString &name, const QString &accessible,
                        const QStringList &heads)
{
    auto *table = new QTableWidget(0, static_cast<int>(heads.size()), parent);
    table->setObjectName(name);
    table->setAccessibleName(accessible);
    table->setHorizontalHeaderLabels(heads);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A reason is read whole, in as many lines as the width leaves it.
    table->setWordWrap(true);
    // Tab then moves on to the next widget instead of walking through the cells; the arrow keys
    // still move within the table.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // A narrower column wraps its text into more lines, and row heights don't follow by
    // themselves, so they are worked out again on each resize of a column.
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     &QTableView::resizeRowsToContents);
    return table;
}

// A section with nothing in it is its heading alone.
void showSection(QTableWidget *table, bool shown)
{
    // The parent is the section's box only once the constructor's section() has laid the table out
    // in it. Called earlier, this would find the whole page and hide the buttons of the other
    // sections too.
    QWidget *box = table->parentWidget();
    table->setVisible(shown);
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        button->setVisible(shown);
    }
    // Hidden children don't count in the layout's minimum, so the table and buttons must be hidden
    // before the hint is asked for; what is left is the heading's height. QWIDGETSIZE_MAX lifts
    // the limit again when rows come back.
    box->setMaximumHeight(shown ? QWIDGETSIZE_MAX : box->minimumSizeHint().height());
}

// A cell of text as it is: names and reasons come from the students' files.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(journalview::plainToolTip(text));
    return item;
}

// Plain text keeps anything put into a heading from being read as HTML, while the "&" mnemonic
// still works through the buddy that section() sets: its shortcut moves the focus to the table.
QLabel *head(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

// Builds the widgets and connections once; setData later only fills them. The column widths are
// set at the end, measured in the page's font from sample texts.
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

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split, 1);
    // Makes one pane of the splitter: heading, table, and a row of buttons if there are any.
    // Adding the table and buttons to the box's layouts makes the box their parent, which is how
    // showSection finds them later.
    const auto section
        = [&](QLabel **label, QTableWidget *table, std::initializer_list<QPushButton *> buttons) {
              auto *box = new QWidget(split);
              auto *boxLayout = new QVBoxLayout(box);
              boxLayout->setContentsMargins(0, 4, 0, 0);
              *label = head(box);
              (*label)->setBuddy(table);
              boxLayout->addWidget(*label);
              boxLayout->addWidget(table, 1);
              if (buttons.size() > 0) {
                  auto *row = new QHBoxLayout;
                  for (QPushButton *button : buttons) {
                      row->addWidget(button);
                  }
                  row->addStretch();
                  boxLayout->addLayout(row);
              }
              split->addWidget(box);
          };

    m_unsound = makeTable(this, QStringLiteral("unsound"),
                          QStringLiteral("Тесты, записи которых не сходятся с банком"),
                          {QStringLiteral("Дата и время"), QStringLiteral("Студент"),
                           QStringLiteral("Работа"), QStringLiteral("Решение"),
                           QStringLiteral("Что не сходится")});
    // Several rows at once: accept takes all the selected ones, and selectAlike may select many.
    // The other two tables act on one row at most.
    m_unsound->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_accept = new QPushButton(QStringLiteral("&Принять выбранные"), this);
    m_accept->setObjectName(QStringLiteral("accept"));
    m_accept->setToolTip(QStringLiteral("Считать эти тесты, оценив их ответы по ключу банка"));
    m_unaccept = new QPushButton(QStringLiteral("&Не принимать"), this);
    m_unaccept->setObjectName(QStringLiteral("unaccept"));
    m_alike = new QPushButton(QStringLiteral("Выбрать &такие же"), this);
    m_alike->setObjectName(QStringLiteral("alike"));
    m_alike->setToolTip(QStringLiteral("Выбрать все записи, которые не сходятся так же, как "
                                       "выбранная: тот же вопрос, тот же ответ"));
    section(&m_unsoundHead, m_unsound, {m_alike, m_accept, m_unaccept});
    connect(m_alike, &QPushButton::clicked, this, &ProblemsPage::selectAlike);
    connect(m_accept, &QPushButton::clicked, this, [this] { accept(true); });
    connect(m_unaccept, &QPushButton::clicked, this, [this] { accept(false); });
    // The row is turned into the entry's index in the results, which is what testActivated
    // carries. With the third-newest unsound test at row 2, the signal sends m_unsoundRows[2], not
    // 2.
    connect(m_unsound, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && std::size_t(row) < m_unsoundRows.size()) {
            emit testActivated(m_unsoundRows[std::size_t(row)]);
        }
    });

    m_unknown = makeTable(this, QStringLiteral("unknown"),
                          QStringLiteral("Имена, которых нет в списке студентов"),
                          {QStringLiteral("Как записано"), QStringLiteral("Тестов"),
                           QStringLiteral("Почему"), QStringLiteral("Похожие в списке")});
    m_unknown->setSelectionMode(QAbstractItemView::SingleSelection);
    m_assign = new QPushButton(QStringLiteral("&Сопоставить…"), this);
    m_assign->setObjectName(QStringLiteral("assign"));
    section(&m_unknownHead, m_unknown, {m_assign});
    connect(m_assign, &QPushButton::clicked, this, &ProblemsPage::assign);
    // The signal's row and column are dropped: the double click has already made its row the
    // current one, and assign reads that.
    connect(m_unknown, &QTableWidget::cellDoubleClicked, this, &ProblemsPage::assign);

    m_problems = makeTable(
        this, QStringLiteral("problems"), QStringLiteral("Файлы, которые не стали записями"),
        {QStringLiteral("Файл"), QStringLiteral("Что с ним"), QStringLiteral("Почему")});
    m_problems->setSelectionMode(QAbstractItemView::SingleSelection);
    section(&m_problemsHead, m_problems, {});

    // As wide as a record's name and the longest kind; the reason has the rest.
    const QFontMetrics metrics = m_problems->fontMetrics();
    // The space a cell's text needs beside itself: the style's focus margin plus one pixel on both
    // sides, and 4 more. With a focus margin of 2 this is 2 * (2 + 1) + 4 = 10 pixels.
    const int margins
        = 2 * (m_problems->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    m_problems->setColumnWidth(0,
                               metrics.horizontalAdvance(QStringLiteral(
                                   "2026-12-15T10-42-07+0300_lab3-pc07_3f9c2a1e4b7d.json"))
                                   + margins);
    int kind = 0;
    // The widest of the texts decides, so a new kind of problem has to be added to this list for
    // its text to be measured too.
    for (const auto k :
         {journal::Problem::Unreadable, journal::Problem::Malformed, journal::Problem::Unfinished,
          journal::Problem::Duplicate, journal::Problem::Conflict, journal::Problem::Copy}) {
        kind = std::max(kind, metrics.horizontalAdvance(journalview::problemKindText(k)));
    }
    m_problems->setColumnWidth(1, kind + margins);
    const int day = metrics.horizontalAdvance(QStringLiteral("28.12.2026 20:48")) + margins;
    const int name
        = metrics.horizontalAdvance(QStringLiteral("Константинопольская Александра")) + margins;
    m_unsound->setColumnWidth(0, day);
    m_unsound->setColumnWidth(1, name);
    // This column's cells are short, "ЛР" and a number, so its caption sets the width. The caption
    // is measured in the header's own font, which a style may make different from the cells'.
    m_unsound->setColumnWidth(2,
                              QFontMetrics(m_unsound->horizontalHeader()->font())
                                      .horizontalAdvance(QStringLiteral("Работа"))
                                  + 2 * margins);
    m_unsound->setColumnWidth(
        3, metrics.horizontalAdvance(QStringLiteral("принята (ivanova, 28.12.2026)")) + margins);
    m_unknown->setColumnWidth(0, name);
    m_unknown->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("Тестов")) + margins);
    m_unknown->setColumnWidth(
        2, metrics.horizontalAdvance(QStringLiteral("несколько таких в списке")) + margins);
}

// The rows as high as their reasons take at the width the page has now.
void ProblemsPage::showEvent(QShowEvent *event)
{
    // setData may have run while the page was hidden and its columns had other widths, so the
    // heights found then need not fit now.
    JournalPage::showEvent(event);
    for (QTableWidget *table : {m_unsound, m_unknown, m_problems}) {
        table->resizeRowsToContents();
    }
}

namespace {

// What does not add up, less where in the test: the same wrong key in
// question 2 of one test and question 5 of another is one fault.
QStringList faultsOf(const QStringList &problems)
{
    // Takes away only a prefix at the very start: "вопрос 2 нет ключа" becomes "нет ключа", while
    // a question number further on in the text stays and still tells two faults apart.
    static const QRegularExpression where(QStringLiteral("^вопрос \\d+ "));
    QStringList faults;
    for (const QString &problem : problems) {
        // remove() changes the string in place, so it works on a copy and the caller's list stays
        // as it is.
        faults << QString(problem).remove(where);
    }
    // Sorted so that the order of the questions doesn't matter when two tests are compared.
    // Repeats are kept: a test with the same fault twice is not like a test that has it once.
    faults.sort();
    return faults;
}

} // namespace

// Starts from the current row, the one with the focus, not from the whole selection: with several
// rows selected, only the current one is the pattern.
void ProblemsPage::selectAlike()
{
    const int current = m_unsound->currentRow();
    if (!m_data || current < 0 || std::size_t(current) >= m_unsoundRows.size()) {
        return;
    }
    const QStringList faults = faultsOf(m_data->problemsOf(m_unsoundRows[std::size_t(current)]));
    QItemSelection alike;
    // Only rows the table has can be selected. Of 1500 unsound tests the 500 beyond the limit are
    // not looked at, so accepting after this doesn't touch them.
    for (std::size_t i = 0; i < std::size_t(shownRows(m_unsoundRows.size())); ++i) {
        if (faultsOf(m_data->problemsOf(m_unsoundRows[i])) == faults) {
            const int row = static_cast<int>(i);
            alike.select(m_unsound->model()->index(row, 0),
                         m_unsound->model()->index(row, m_unsound->columnCount() - 1));
        }
    }
    // One call with the gathered ranges replaces the old selection. The current row is among them,
    // since it matches itself, and select() leaves it current, so pressing the button again
    // compares with the same test.
    m_unsound->selectionModel()->select(alike, QItemSelectionModel::ClearAndSelect);
}

// Serves both buttons: true accepts the selected tests, false takes the acceptance back. The two
// lists run in parallel, ids[i] and files[i] being of one record.
void ProblemsPage::accept(bool accept)
{
    QStringList ids, files;
    const QModelIndexList rows = m_unsound->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows) {
        const int entry = m_unsoundRows[std::size_t(index.row())];
        ids << m_data->at(entry).id();
        files << m_data->at(entry).file();
    }
    // The buttons are enabled by what the table holds, not by what is selected, so a click with
    // nothing selected gets here and must send nothing.
    if (!ids.isEmpty()) {
        emit acceptRequested(ids, files, accept);
    }
}

// Asks for the student behind the current unknown name and sends the choice on. Reached from the
// button and from a double click, so the row is checked here for both.
void ProblemsPage::assign()
{
    const int row = m_unknown->currentRow();
    if (!m_data || row < 0 || std::size_t(row) >= m_names.size()) {
        return;
    }
    const journal::UnknownName &name = m_names[std::size_t(row)];
    AssignDialog dialog(m_data->directory().roster(), name, this);
    // chosen() is an index into the roster's entries, and a negative one means no student, so it
    // must be tested before it is used as an index.
    if (dialog.exec() == QDialog::Accepted && dialog.chosen() >= 0) {
        emit assignRequested(name.key, name.typed,
                             m_data->directory().roster().entries[std::size_t(dialog.chosen())]);
    }
}

// Replaces all that the page shows. The row vectors are built before their tables are filled, and
// the counts before the headings and the title that use them.
void ProblemsPage::setData(const LoadedFolder &folder, const journal::Config &config,
                           const journal::BankFileUse &bank)
{
    m_data = folder.results;
    const journal::Results &results = *m_data;

    // The tests that do not add up, latest first.
    m_unsoundRows.clear();
    // Accepted tests are collected too, as their problems remain; they stay in the table so that
    // the acceptance can be taken back.
    for (int row = 0; row < results.size(); ++row) {
        if (!results.problemsOf(row).isEmpty()) {
            m_unsoundRows.push_back(row);
        }
    }
    // The newest come first, so these are the rows kept when the table is cut to its limit. Tests
    // with the same start keep their order in the results, so a reload of the same data doesn't
    // shuffle them.
    std::stable_sort(m_unsoundRows.begin(), m_unsoundRows.end(),
                     [&](int a, int b) { return results.startedMs(a) > results.startedMs(b); });
    int accepted = 0;
    // Counts over all unsound tests, also those past the table's limit, because the heading and
    // the tab's title give totals.
    for (const int entry : m_unsoundRows) {
        accepted += results.isAccepted(entry) ? 1 : 0;
    }
    // The rows must exist before setItem, which ignores a cell outside the table. A smaller count
    // also drops rows left from the previous data; in the rest setItem replaces the old items.
    m_unsound->setRowCount(shownRows(m_unsoundRows.size()));
    for (std::size_t i = 0; i < std::size_t(m_unsound->rowCount()); ++i) {
        const int entry = m_unsoundRows[i];
        const journal::Record &r = results.record(entry);
        const bool isAccepted = results.isAccepted(entry);
        QString decision = QStringLiteral("не считается");
        if (isAccepted) {
            const journal::Acceptance a = results.decisions().accepted.value(r.id);
            decision = QStringLiteral("принята (%1, %2)")
                           .arg(a.stamp.by, a.stamp.at.toString(QStringLiteral("dd.MM.yyyy")));
        }
        const QString cells[]
            = {journalview::timeText(r.started), r.student, QStringLiteral("ЛР %1").arg(r.work),
               decision, results.problemsOf(entry).join(u'\n')};
        for (int column = 0; column < 5; ++column) {
            m_unsound->setItem(static_cast<int>(i), column, cell(cells[column]));
        }
        // Replaces the tooltip that cell() has just set: the column shows only the work's number,
        // and the tooltip gives its title as well. It has to come after the loop that makes the
        // items.
        m_unsound->item(static_cast<int>(i), 2)
            ->setToolTip(journalview::plainToolTip(journalview::workText(r.work, r.title)));
    }
    m_unsoundHead->setText(
        m_unsoundRows.empty()
            ? QStringLiteral("Все записи тестов сходятся с банком вопросов")
            : QStringLiteral("&Записи, которые не сходятся с банком вопросов: %1 (принято: %2). "
                             "Они не считаются ни в итогах, ни в ведомости, пока их не примут.")
                    .arg(m_unsoundRows.size())
                    .arg(accepted)
                + firstOnly(m_unsoundRows.size(), QStringLiteral(", самые поздние")));

    // The names the roster does not know.
    m_names = journal::unknownNames(results);
    // Row i is m_names[i], in the order unknownNames gave them; assign depends on this match.
    m_unknown->setRowCount(shownRows(m_names.size()));
    const journal::Roster &roster = results.directory().roster();
    for (std::size_t i = 0; i < std::size_t(m_unknown->rowCount()); ++i) {
        const journal::UnknownName &name = m_names[i];
        QStringList near;
        // Candidates are indexes into the entries of this same roster, so they are looked up here
        // and not in another reading of the list. Each takes a line of its own in the cell.
        for (const int e : name.candidates) {
            near << journalview::entryText(roster.entries[std::size_t(e)]);
        }
        const QString cells[]
            = {name.typed, QString::number(name.tests),
               name.match == journal::Match::Ambiguous ? QStringLiteral("несколько таких в списке")
                                                       : QStringLiteral("нет в списке"),
               near.join(u'\n')};
        for (int column = 0; column < 4; ++column) {
            m_unknown->setItem(static_cast<int>(i), column, cell(cells[column]));
        }
    }
    // A missing roster is asked about first: without it, an empty m_names would not mean that the
    // names were found, and the second text would be wrong.
    m_unknownHead->setText(
        !results.directory().hasRoster()
            ? QStringLiteral("Список студентов не открыт: имена читаются, как записаны")
            : m_names.empty()
            ? QStringLiteral("Все имена в тестах найдены в списке студентов")
            : QStringLiteral("&Имена, которых нет в списке студентов: %1. Сопоставьте их со "
                             "студентами списка.")
                    .arg(m_names.size())
                + firstOnly(m_names.size(), QStringLiteral(", у которых больше тестов")));
    // Enabled by the data alone. Taking an acceptance back needs at least one accepted test, so
    // with five unsound tests and none accepted only that button is off.
    m_assign->setEnabled(!m_names.empty());
    m_accept->setEnabled(!m_unsoundRows.empty());
    m_alike->setEnabled(!m_unsoundRows.empty());
    m_unaccept->setEnabled(accepted > 0);
    showSection(m_unsound, !m_unsoundRows.empty());
    showSection(m_unknown, !m_names.empty());

    const journal::Reading &reading = folder.reading;
    m_problems->setRowCount(shownRows(reading.problems.size()));
    for (int row = 0; row < m_problems->rowCount(); ++row) {
        const journal::Problem &problem = reading.problems[std::size_t(row)];
        const QString cells[]
            = {problem.file, journalview::problemKindText(problem.kind), problem.reason};
        for (int column = 0; column < 3; ++column) {
            // The variable hides the function cell() within this loop, so the item and its tooltip
            // are made by hand. Calling cell() here would not compile.
            auto *cell = new QTableWidgetItem(cells[column]);
            // The name as the folder has it, never taken for HTML.
            cell->setToolTip(journalview::plainToolTip(cells[column]));
            m_problems->setItem(row, column, cell);
        }
    }
    showSection(m_problems, !reading.problems.empty());
    m_problemsHead->setText(
        reading.problems.empty()
            ? QStringLiteral("Все файлы папки — записи тестов")
            : QStringLiteral("&Файлы, которые не стали записями: %1.").arg(reading.problems.size())
                + firstOnly(reading.problems.size(),
                            QStringLiteral("; все с причинами выводит «tamviron-journal --csv "
                                           "папка» в поток ошибок")));
    // Once more after the filling, as a new text doesn't change its row's height by itself.
    for (QTableWidget *table : {m_unsound, m_unknown, m_problems}) {
        table->resizeRowsToContents();
    }
    // What still waits for a decision: problem files, unsound tests not yet accepted, and unknown
    // names. With 3 files, 5 unsound tests of which 2 are accepted, and 4 names, it is 3 + 3 + 4 =
    // 10. The difference can't be negative, as accepted counts within m_unsoundRows.
    const std::size_t open = reading.problems.size()
        + static_cast<std::size_t>(static_cast<int>(m_unsoundRows.size()) - accepted)
        + m_names.size();
    // With nothing open the number is left out. setTitle signals only a changed text, so a reload
    // with the same total leaves the tab alone.
    setTitle(open == 0 ? QStringLiteral("&Неполадки")
                       : QStringLiteral("&Неполадки (%1)").arg(open));

    // Only these two kinds make up "не прочитано" in the status; duplicates, unfinished copies and
    // conflicts get figures of their own further down.
    const int faulty
        = reading.count(journal::Problem::Unreadable) + reading.count(journal::Problem::Malformed);
    // Each string is one line of rich text, joined with <br> at the end. Paths go through native()
    // and problem texts through toHtmlEscaped(); a new line that quotes such text must do the
    // same. Bold marks what needs attention.
    QStringList setup;
    if (!reading.error.isEmpty()) {
        // Both texts go into a single arg call, which fills the places in one pass, so a "%2"
        // inside the folder's name is not taken for a place.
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
    // Not counted in the title, as the configuration's own problems are not.
    if (bank.path.isEmpty()) {
        // Three cases, in an order that matters: no path means the built-in bank, a path with a
        // problem means the checks fell back to it, and only then do the file's figures hold.
        setup << QStringLiteral("Банк: встроенный.");
    } else if (!bank.problem.isEmpty()) {
        setup << QStringLiteral("<b>Файл банка %1 не прочитан: %2.</b> Записи проверяются по "
                                "встроенному банку.")
                     .arg(native(bank.path), bank.problem.toHtmlEscaped());
    } else {
        setup << QStringLiteral("Банк этого компьютера: файл %1 (вопросов %2); записи "
                                "проверяются по нему.")
                     .arg(native(bank.path))
                     .arg(bank.questions);
    }
    const journal::ContextReading &context = folder.context;
    // Again no file, a failed one, or a read one. Lines skipped within a roster are listed only in
    // the last case, as they don't stop the rest from being used.
    if (context.rosterPath.isEmpty()) {
        setup << QStringLiteral("Список студентов не открыт («Файл» → «Открыть список "
                                "студентов…»): студенты различаются по именам, как их записали.");
    } else if (!context.roster.error.isEmpty()) {
        setup << QStringLiteral("<b>Список студентов %1 не прочитан: %2.</b> Имена читаются, как "
                                "записаны.")
                     .arg(native(context.rosterPath), context.roster.error.toHtmlEscaped());
    } else {
        setup << QStringLiteral("Список студентов %1: студентов %2, групп %3.")
                     .arg(native(context.rosterPath))
                     .arg(context.roster.roster.entries.size())
                     .arg(context.roster.roster.groups().size());
        const QStringList &skipped = context.roster.roster.problems;
        // At most ten skipped lines are spelled out and the rest are a number: 14 give ten lines
        // and then "4", while exactly 10 give no closing line. The index takes the type of size(),
        // which differs between Qt versions.
        for (decltype(skipped.size()) i = 0; i < skipped.size() && i < 10; ++i) {
            setup
                << QStringLiteral("<b>В списке пропущена %1.</b>").arg(skipped[i].toHtmlEscaped());
        }
        if (skipped.size() > 10) {
            setup << QStringLiteral("<b>И еще пропущено строк: %1.</b>").arg(skipped.size() - 10);
        }
    }
    if (!context.decisions.problem.isEmpty()) {
        setup << QStringLiteral("<b>Решения преподавателей (%1): %2.</b>")
                     .arg(QString::fromLatin1(journal::DecisionsFileName),
                          context.decisions.problem.toHtmlEscaped());
    }
    // Appears only while records wait in this computer's queue; they are not in the folder yet, so
    // the figures below don't include them.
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
    // The count is tested as it is declared, so zero conflicts add no line.
    if (const int conflicts = reading.count(journal::Problem::Conflict)) {
        setup << QStringLiteral("<b>Противоречий (одна запись в файлах с разным содержимым, не "
                                "считается ни один): %1.</b>")
                     .arg(conflicts);
    }
    m_setup->setText(setup.join(QStringLiteral("<br>")));
}
