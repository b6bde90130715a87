#include "listbox.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace forms {

namespace {

constexpr int IdRole = Qt::UserRole + 1;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// Rows a little apart, as a list to pick a name from reads more easily.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(size.height() + TListBox::RowPadding);
        return size;
    }
};

} // namespace

TListBox::TListBox(QWidget *parent) : QListView(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // A click chooses as the arrows do; the dialog hears of every change.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListBox::noteChoice);
}

QString TListBox::fold(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text.toLower()) {
        if (c == u'ё') {
            c = u'е';
        }
        if (isWordCharacter(c)) {
            folded += c;
        }
    }
    return folded;
}

bool TListBox::matches(const QString &text, const QString &typed)
{
    const QString wanted = fold(typed);
    if (wanted.isEmpty()) {
        return true;
    }
    using Index = decltype(text.size()); // int in Qt 5
    for (Index i = 0; i < text.size(); ++i) {
        const bool wordStarts
            = isWordCharacter(text.at(i)) && (i == 0 || !isWordCharacter(text.at(i - 1)));
        if (wordStarts && fold(text.mid(i)).startsWith(wanted)) {
            return true;
        }
    }
    return false;
}

void TListBox::setItems(std::vector<Item> items)
{
    m_items = std::move(items);
    m_typed.clear();
    narrow(QString(), -1);
    emit typedChanged(m_typed);
}

int TListBox::chosen() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().data(IdRole).toInt();
}

QString TListBox::chosenText() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data(Qt::DisplayRole).toString();
}

void TListBox::choose(int id)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [id](const Item &item) { return item.id == id; });
    if (found != m_items.end() && !matches(found->text, m_typed)) {
        m_typed.clear();
        emit typedChanged(m_typed);
    }
    narrow(m_typed, found != m_items.end() ? id : -1);
}

bool TListBox::type(const QString &text)
{
    const bool any = std::any_of(m_items.begin(), m_items.end(),
                                 [&text](const Item &item) { return matches(item.text, text); });
    if (!any) {
        return false;
    }
    // The first item left, unless the one chosen is still there.
    const int before = chosen();
    const bool keep = std::any_of(m_items.begin(), m_items.end(), [&](const Item &item) {
        return item.id == before && matches(item.text, text);
    });
    m_typed = text;
    // Blanks alone choose nothing yet.
    narrow(text, keep ? before : (fold(text).isEmpty() ? -1 : -2));
    emit typedChanged(m_typed);
    return true;
}

// chosenId: the item to choose, -1 for none, -2 for the first item shown.
void TListBox::narrow(const QString &typed, int chosenId)
{
    m_model->clear();
    QModelIndex choice;
    for (const Item &item : m_items) {
        if (!matches(item.text, typed)) {
            continue;
        }
        auto *row = new QStandardItem(item.text);
        row->setData(item.id, IdRole);
        // The whole text where the list cuts it short.
        row->setToolTip(item.text);
        row->setEditable(false);
        m_model->appendRow(row);
        if (item.id == chosenId || (chosenId == -2 && !choice.isValid())) {
            choice = row->index();
        }
    }
    // Set even when there is none: an item view given the focus with no
    // current item would make the first one current, and Enter would take it.
    setCurrentIndex(choice);
    if (choice.isValid()) {
        scrollTo(choice);
    }
    // Clearing the model drops the choice without a word.
    noteChoice();
}

void TListBox::noteChoice()
{
    const int now = chosen();
    if (now != m_chosen) {
        m_chosen = now;
        emit chosenChanged();
    }
}

void TListBox::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods
        = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        if (!m_typed.isEmpty()) {
            QString shorter = m_typed;
            shorter.chop(
                shorter.size() >= 2 && shorter.at(shorter.size() - 1).isLowSurrogate() ? 2 : 1);
            type(shorter);
        }
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() && mods == Qt::NoModifier) {
        if (!type(m_typed + text)) {
            QApplication::beep();
        }
        return;
    }
    QListView::keyPressEvent(event);
}

int TListBox::rowHeight() const
{
    return qMax(sizeHintForRow(0), fontMetrics().height() + RowPadding);
}

void TListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // With nothing chosen no item shows the focus: the first row's place does.
    if (hasFocus() && !currentIndex().isValid()) {
        QPainter painter(viewport());
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = QRect(0, 0, viewport()->width(), rowHeight());
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TListBox::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    viewport()->update();
    // Qt 6.4 gives screen readers the list alone: the item chosen is read
    // only when the choice moves. Coming back to the list, it is read too,
    // once the list's own focus, which follows this event, has been told.
    if (QAccessible::isActive()) {
        QMetaObject::invokeMethod(this, &TListBox::tellChosenFocused, Qt::QueuedConnection);
    }
}

void TListBox::tellChosenFocused()
{
    if (hasFocus() && currentIndex().isValid()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(currentIndex().row());
        QAccessible::updateAccessibility(&focus);
    }
}

void TListBox::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void TListBox::keyboardSearch(const QString &)
{
    // Typing narrows the list instead (keyPressEvent).
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (currentIndex().isValid() && chosen() >= 0) {
        emit entered();
    }
}

} // namespace forms
