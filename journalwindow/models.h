// The journal's tables for Qt's item views: the tests the filter keeps,
// sorted as the view asks, and the questions with their figures.
#pragma once

#include "journalview/view.h"

#include <QAbstractTableModel>

#include <memory>

class ResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr journal::Column Columns[] = {
        journal::Column::Started, journal::Column::Student,  journal::Column::Work,
        journal::Column::Right,   journal::Column::Wrong,    journal::Column::Grade,
        journal::Column::Ending,  journal::Column::Computer,
    };

    // Before the date of a test that came while the window was open, and
    // what a screen reader and the tooltip say of it.
    static const QString ArrivedMark;
    static const QString ArrivedText;

    explicit ResultsModel(QObject *parent = nullptr);

    // arrived: the entries whose files came while the window was open,
    // by the entry's index; marked in bold, and in the date's cell in words
    // that a screen reader says too.
    void setResults(std::shared_ptr<const journal::Results> results,
                    std::vector<bool> arrived = {});
    bool isArrived(int entry) const
    {
        return std::size_t(entry) < m_arrived.size() && m_arrived[std::size_t(entry)];
    }
    void setFilter(const journal::Filter &filter);
    const journal::Filter &filter() const { return m_filter; }
    const std::vector<int> &rows() const { return m_rows; }
    const journal::Results *results() const { return m_results.get(); }
    // The entry's index at a row of the view.
    int entryAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void refill();

    std::shared_ptr<const journal::Results> m_results;
    journal::Filter m_filter;
    std::vector<int> m_rows;
    std::vector<bool> m_arrived;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};

class ItemsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Place, Asked, Facility, Discrimination, Timeouts, Median, Flags, ColumnCount };
    // A role whose value sorts as the column should.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit ItemsModel(QObject *parent = nullptr);

    void setItems(std::vector<journalview::Item> items);
    const std::vector<journalview::Item> &items() const { return m_items; }
    const journalview::Item &item(int row) const { return m_items[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<journalview::Item> m_items;
};
