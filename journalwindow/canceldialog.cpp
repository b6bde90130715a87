/*
 * Shows what cancelling or restoring one question would do to the grades, and writes nothing
 * itself. The constructor looks the place up among the decisions already made and builds one of
 * two forms: a pair of radio buttons for a cancellation, or a note on the present one for a
 * restoration. Either way dryRun() passes choice() to journal::cancellationChanges and fills the
 * summary and the table, once on opening and again at each switch of the buttons. So the table
 * shows the outcome of exactly what choice() returns.
 */
#include "canceldialog.h"

#include "journalview/view.h"
#include "journalview/words.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The members are set in the order the class declares them: m_restoring reads m_results, because
// the parameter has been moved from by then. Results must not be null. The mode is settled here
// once and holds as long as the dialog lives.
CancelDialog::CancelDialog(std::shared_ptr<const journal::Results> results, int place,
                           QWidget *parent)
    : QDialog(parent), m_results(std::move(results)), m_place(place),
      m_restoring(m_results->decisions().cancelled.contains(place))
{
    setObjectName(QStringLiteral("CancelDialog"));
    // The place of a form packs the work and the number as thousands and remainder: 9003 is work
    // 9, number 3, shown as «9.3». The revision is unpacked separately.
    const int work = journal::placeOfForm(place) / 1000;
    const int number = journal::placeOfForm(place) % 1000;
    const int revision = journal::revisionOfForm(place);
    // As the questions' list names it: «9.3», or «9.3, ред. 2».
    const QString name = revision > 1
        ? QStringLiteral("%1.%2, ред. %3").arg(work).arg(number).arg(revision)
        : QStringLiteral("%1.%2").arg(work).arg(number);
    setWindowTitle(m_restoring ? QStringLiteral("Вернуть вопрос %1").arg(name)
                               : QStringLiteral("Отменить вопрос %1").arg(name));
    auto *layout = new QVBoxLayout(this);
    auto *question = new QLabel(this);
    // The text is shown as it stands: left to detect the format, QLabel could take a question
    // containing tags for rich text.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    const bank::BankQuestion *asked = journalview::findQuestion(work, number, revision);
    const QString text = journalview::questionText(asked);
    // All three values go into one arg() call, so a %1 or %2 inside a question's own text is not
    // replaced in its turn. An empty text gives way to the note in brackets.
    question->setText(QStringLiteral("Вопрос %1: %2\nВерный ответ по банку: %3")
                          .arg(name,
                               text.isEmpty() ? QStringLiteral("(нет в банке программы)") : text,
                               journalview::rightAnswer(asked)));
    layout->addWidget(question);
    // When restoring there is nothing to choose, so m_right and m_omit stay null, and
    // rightForAll() and leftOut() return null too.
    if (m_restoring) {
        auto *now = new QLabel(this);
        now->setTextFormat(Qt::PlainText);
        now->setWordWrap(true);
        now->setText(journalview::cancellationText(m_results->decisions().cancelled.value(place))
                     + QStringLiteral(". Вернуть его: он снова считается по ключу банка."));
        layout->addWidget(now);
    } else {
        m_right = new QRadioButton(QStringLiteral("&засчитать верным всем, кому он задан"), this);
        m_right->setObjectName(QStringLiteral("rightForAll"));
        m_omit = new QRadioButton(QStringLiteral("&не учитывать: оценивать тест по остальным "
                                                 "вопросам"),
                                  this);
        m_omit->setObjectName(QStringLiteral("leftOut"));
        m_right->setChecked(true);
        layout->addWidget(m_right);
        layout->addWidget(m_omit);
        // Connected only after setChecked(true), since dryRun() writes to m_summary and m_changes,
        // which do not exist yet. The two buttons exclude each other, so the toggling of this one
        // reports a switch either way, once.
        connect(m_right, &QRadioButton::toggled, this, &CancelDialog::dryRun);
    }
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_changes = new QTableWidget(0, 4, this);
    m_changes->setObjectName(QStringLiteral("changes"));
    m_changes->setAccessibleName(QStringLiteral("Оценки, которые изменятся"));
    m_changes->setHorizontalHeaderLabels({QStringLiteral("Дата и время"), QStringLiteral("Студент"),
                                          QStringLiteral("Была оценка"), QStringLiteral("Станет")});
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setTabKeyNavigation(false);
    m_changes->verticalHeader()->hide();
    m_changes->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics = m_changes->fontMetrics();
    // The columns are sized by sample texts in the table's own font, with 16 pixels to spare, so
    // they follow the font.
    m_changes->setColumnWidth(0,
                              metrics.horizontalAdvance(QStringLiteral("28.12.2026 20:48")) + 16);
    m_changes->setColumnWidth(
        1, metrics.horizontalAdvance(QStringLiteral("Константинопольская Александра")) + 16);
    const int grade = metrics.horizontalAdvance(QStringLiteral("Неудовлетворительно")) + 16;
    m_changes->setColumnWidth(2, grade);
    m_changes->setColumnWidth(3, grade);
    m_changes->setMinimumSize(m_changes->columnWidth(0) + m_changes->columnWidth(1) + 2 * grade
                                  + 40,
                              metrics.height() * 14);
    m_summary->setBuddy(m_changes);
    layout->addWidget(m_changes, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(m_restoring ? QStringLiteral("Вернуть вопрос")
                              : QStringLiteral("Отменить вопрос"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Закрыть"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first filling waits until every widget is there. When restoring it is also the only one,
    // as no button calls it again.
    dryRun();
}

// An empty result means restoring, both here and in the call to cancellationChanges. The mode is
// tested first because m_right is null in it.
std::optional<journal::Cancel> CancelDialog::choice() const
{
    if (m_restoring) {
        return std::nullopt;
    }
    return m_right->isChecked() ? journal::Cancel::Right : journal::Cancel::Omit;
}

void CancelDialog::dryRun()
{
    const std::vector<journal::GradeChange> changes
        = journal::cancellationChanges(*m_results, m_place, choice());
    // Counts the tests that ended in a grade, count in the results, and held this very form;
    // another revision of the question gives another place. A test adds one at most, even if the
    // form occurs in it twice. With 12 such tests and 3 changes the summary gives 12 and 3.
    int asked = 0;
    for (int row = 0; row < m_results->size(); ++row) {
        const journal::Record &r = m_results->record(row);
        if (r.endedBy == journal::Ending::Grade && m_results->counts(row)
            && std::any_of(r.questions.begin(), r.questions.end(), [&](const journal::Question &q) {
                   return journal::formOf(q.work, q.number, q.revision) == m_place;
               })) {
            ++asked;
        }
    }
    m_summary->setText(
        QStringLiteral("Вопрос задан в %1 тестах, доведенных до оценки. Изменятся оценки %2 из "
                       "них:")
            .arg(asked)
            .arg(changes.size()));
    // Rows left over from a longer list are dropped here; in the others setItem() replaces the old
    // item, and the table owns the new one.
    m_changes->setRowCount(static_cast<int>(changes.size()));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const journal::GradeChange &c = changes[i];
        // c.row indexes the whole results, while i is the row of this table; they must not be
        // swapped.
        const journal::Record &r = m_results->record(c.row);
        const QString cells[] = {journalview::timeText(r.started), r.student,
                                 journal::gradeWord(c.before), journal::gradeWord(c.after)};
        for (int column = 0; column < 4; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setToolTip(journalview::plainToolTip(cells[column]));
            m_changes->setItem(static_cast<int>(i), column, item);
        }
    }
}
