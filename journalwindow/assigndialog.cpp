/*
 * Lets the teacher pick the roster entry behind a name found in tests. The constructor builds the
 * widgets and calls narrow(), which refills the list on each change of the search text: suggested
 * entries first, the rest after. Every row carries its roster index, and chosen() reads that index
 * back, so the order of rows is free to change. The Ok button follows chosen() and is enabled only
 * while it gives an entry.
 */
#include "assigndialog.h"

#include "journalview/words.h"

#include "journal/names.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

// The roster is held by reference, so it must outlive the dialog and keep its entries in place;
// the candidates are indexes into it. The group is what follows the first bar of the name's key.
AssignDialog::AssignDialog(const journal::Roster &roster, const journal::UnknownName &name,
                           QWidget *parent)
    : QDialog(parent), m_roster(roster), m_near(name.candidates), m_group(name.key.section(u'|', 1))
{
    setObjectName(QStringLiteral("AssignDialog"));
    setWindowTitle(QStringLiteral("Кто это"));
    auto *layout = new QVBoxLayout(this);
    auto *typed = new QLabel(this);
    // The name comes from a record, so it is shown as plain text: markup in it would otherwise be
    // rendered.
    typed->setTextFormat(Qt::PlainText);
    typed->setWordWrap(true);
    typed->setText(QStringLiteral("В тестах (%1) записано: «%2». Это студент из списка:")
                       .arg(name.tests)
                       .arg(name.typed));
    layout->addWidget(typed);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("фамилия, имя, группа"));
    m_search->setClearButtonEnabled(true);
    auto *searchLabel = new QLabel(QStringLiteral("&Найти в списке:"), this);
    searchLabel->setBuddy(m_search);
    layout->addWidget(searchLabel);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("entries"));
    m_list->setAccessibleName(QStringLiteral("Студенты списка"));
    m_list->setMinimumSize(m_list->fontMetrics().averageCharWidth() * 60,
                           m_list->fontMetrics().height() * 14);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Сопоставить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_search, &QLineEdit::textChanged, this, &AssignDialog::narrow);
    const auto okEnabled
        = [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(chosen() >= 0); };
    connect(m_list, &QListWidget::currentRowChanged, this, okEnabled);
    narrow();
    // Called once by hand, because an empty roster changes no current row and Ok would stay
    // enabled.
    okEnabled();
    m_search->setFocus();
}

int AssignDialog::chosen() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // A current row can be deselected with Ctrl+click, so being current is not enough to count as
    // chosen.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

void AssignDialog::narrow()
{
    // Folded like the entries it is compared with. Each word must occur somewhere, in any order,
    // so "ив 21" can find a name and a group; no words at all fit everyone.
    const QStringList words
        = journal::foldText(m_search->text().simplified()).split(u' ', Qt::SkipEmptyParts);
    const auto fits = [&](int entry) {
        const QString text
            = journal::foldText(journalview::entryText(m_roster.entries[std::size_t(entry)])) + u' '
            + journal::groupKey(m_roster.entries[std::size_t(entry)].group);
        return std::all_of(words.begin(), words.end(),
                           [&](const QString &w) { return text.contains(w); });
    };
    // The near ones first, then the typed group's students, then the roster
    // by group and name.
    std::vector<int> all(m_roster.entries.size());
    std::iota(all.begin(), all.end(), 0);
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    // Digits compare as numbers, so ИБ-3 stands before ИБ-21.
    collator.setNumericMode(true);
    const auto ownGroup = [&](int entry) {
        return journal::groupKey(m_roster.entries[std::size_t(entry)].group) == m_group;
    };
    // Own group first, then group, then full name; entries equal in all of these keep the roster's
    // order.
    std::stable_sort(all.begin(), all.end(), [&](int a, int b) {
        if (ownGroup(a) != ownGroup(b)) {
            return ownGroup(a);
        }
        const journal::RosterEntry &x = m_roster.entries[std::size_t(a)];
        const journal::RosterEntry &y = m_roster.entries[std::size_t(b)];
        const int group = collator.compare(x.group, y.group);
        return group != 0 ? group < 0 : collator.compare(x.fullName(), y.fullName()) < 0;
    });
    m_list->clear();
    for (const int entry : m_near) {
        if (fits(entry)) {
            auto *item = new QListWidgetItem(
                QStringLiteral("%1 — похож")
                    .arg(journalview::entryText(m_roster.entries[std::size_t(entry)])),
                m_list);
            item->setData(Qt::UserRole, entry);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    for (const int entry : all) {
        // Suggested entries already stand at the top, and skipping them here keeps each from being
        // listed twice.
        if (std::find(m_near.begin(), m_near.end(), entry) == m_near.end() && fits(entry)) {
            auto *item = new QListWidgetItem(
                journalview::entryText(m_roster.entries[std::size_t(entry)]), m_list);
            item->setData(Qt::UserRole, entry);
        }
    }
    if (m_list->count() > 0) {
        // The first hit is made current, so Enter after typing takes it.
        m_list->setCurrentRow(0);
    }
}
