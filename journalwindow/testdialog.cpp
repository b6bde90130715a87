#include "testdialog.h"

#include "journalview/view.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TestDialog::TestDialog(const journal::Entry &entry, QWidget *parent) : QDialog(parent)
{
    const journal::Record &r = entry.record;
    setObjectName(QStringLiteral("TestDialog"));
    setWindowTitle(QStringLiteral("Тест: %1, работа %2").arg(r.student.simplified()).arg(r.work));
    auto *layout = new QVBoxLayout(this);

    auto *facts = new QFormLayout;
    const auto fact = [&](const QString &name, const QString &value) {
        auto *label = new QLabel(value, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        facts->addRow(name, label);
    };
    fact(QStringLiteral("Студент:"), r.student);
    fact(QStringLiteral("Работа:"), journalview::workText(r.work, r.title));
    const qint64 seconds = r.started.secsTo(r.ended);
    const QString length = seconds >= 60
        ? QStringLiteral("%1 мин %2 с").arg(seconds / 60).arg(seconds % 60)
        : QStringLiteral("%1 с").arg(seconds);
    fact(QStringLiteral("Начало и конец:"),
         QStringLiteral("%1 — %2 (%3)")
             .arg(journalview::timeText(r.started), r.ended.toString(QStringLiteral("HH:mm")),
                  length));
    fact(QStringLiteral("Как закончен:"), journalview::endingText(r.endedBy));
    fact(QStringLiteral("Оценка:"), journalview::gradeText(r.grade));
    fact(QStringLiteral("Верно и неверно:"), QStringLiteral("%1 и %2").arg(r.right).arg(r.wrong));
    fact(QStringLiteral("Компьютер и вход:"), QStringLiteral("%1, %2").arg(r.computer, r.account));
    fact(QStringLiteral("Файл:"), entry.file);
    layout->addLayout(facts);

    m_questions = new QTableWidget(static_cast<int>(r.questions.size()), 5, this);
    m_questions->setObjectName(QStringLiteral("questions"));
    m_questions->setAccessibleName(QStringLiteral("Вопросы теста"));
    m_questions->setHorizontalHeaderLabels({QStringLiteral("Вопрос"), QStringLiteral("Ответ"),
                                            QStringLiteral("Правильный ответ"),
                                            QStringLiteral("Итог"), QStringLiteral("Секунды")});
    m_questions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_questions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_questions->setWordWrap(true);
    m_questions->setTabKeyNavigation(false);
    int row = 0;
    for (const journal::Question &q : r.questions) {
        // As it was asked: a question edited since shows its earlier text.
        const bank::BankQuestion *asked = journalview::findQuestion(r, q);
        const QString text = journalview::questionText(asked);
        const QString right = journalview::rightAnswer(asked);
        const QString cells[] = {
            QStringLiteral("%1%2. %3")
                .arg(QStringLiteral("%1.%2").arg(q.work).arg(q.number),
                     q.revision > 1 ? QStringLiteral(", ред. %1").arg(q.revision) : QString(),
                     text.isEmpty() ? QStringLiteral("(нет в банке этой версии)") : text),
            q.timedOut ? QStringLiteral("—") : q.answer,
            right.isEmpty() ? QStringLiteral("—") : right,
            journalview::outcomeText(q.right, q.timedOut),
            journalview::decimal(q.seconds, 1),
        };
        for (int column = 0; column < 5; ++column) {
            auto *cell = new QTableWidgetItem(cells[column]);
            if (column == 3 && !q.right) {
                cell->setForeground(QColor(0xa0, 0x10, 0x10));
            }
            if (column == 4) {
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            m_questions->setItem(row, column, cell);
        }
        ++row;
    }
    // Within the dialog's 1000 pixels, the seconds included.
    m_questions->setColumnWidth(0, 310);
    m_questions->setColumnWidth(1, 220);
    m_questions->setColumnWidth(2, 220);
    m_questions->setColumnWidth(3, 80);
    m_questions->horizontalHeader()->setStretchLastSection(true);
    m_questions->resizeRowsToContents();
    layout->addWidget(m_questions, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(1000, 520);
}
