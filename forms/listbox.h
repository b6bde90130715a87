// A list to choose one item from by keyboard: letters typed narrow it to
// the items that have a word beginning so (case, ё and е, blanks and
// punctuation aside) and choose the first of them; the arrows move the
// choice. One stop in the tab order, as a classic list box is.
#pragma once

#include <QListView>
#include <QString>

#include <vector>

class QStandardItemModel;

namespace forms {

class TListBox : public QListView
{
    Q_OBJECT
public:
    explicit TListBox(QWidget *parent);

    struct Item
    {
        QString text;
        int id = -1; // 0 or more
    };
    // New items, none chosen, nothing typed.
    void setItems(std::vector<Item> items);
    int count() const { return static_cast<int>(m_items.size()); }

    // The id of the item chosen, or -1 while none is.
    int chosen() const;
    QString chosenText() const;
    // Chooses the item with this id (-1: none), showing every item again if
    // the letters typed hide it.
    void choose(int id);

    // What was typed, as typed.
    QString typed() const { return m_typed; }
    // Narrows the list to what matches the text and chooses the first item
    // left; text that matches nothing is refused and changes nothing.
    bool type(const QString &text);

    // The Enter key on the list (the dialog keys hand it over).
    void pressEnter() { emit entered(); }

    // The height of a row, and what it has above the font's.
    int rowHeight() const;
    static constexpr int RowPadding = 4;

    // The text compared: lower case, ё as е, letters and digits only.
    static QString fold(const QString &text);
    // Whether letters typed find an item's text: they begin one of its words.
    static bool matches(const QString &text, const QString &typed);

signals:
    void chosenChanged();
    void typedChanged(const QString &typed);
    void entered();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void narrow(const QString &typed, int chosenId);
    void noteChoice();
    void tellChosenFocused();

    std::vector<Item> m_items;
    QString m_typed;
    int m_chosen = -1; // as last told
    QStandardItemModel *m_model = nullptr;
};

} // namespace forms
