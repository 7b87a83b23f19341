#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace vandrel::gui {

// A read-only table of numbers that the window keeps elsewhere: each cell's text (and the key
// it sorts by) is asked for when shown, so filling a table of ten thousand rows makes nothing
// per cell. Sorting keeps rows of equal keys in the order they came in.
class NumbersModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using Text = std::function<QString(int row, int column)>;
    using Key = std::function<QVariant(int row, int column)>;

    explicit NumbersModel(QStringList headers, QObject* parent = nullptr);

    // New rows, in the order given, sorted again as they were last sorted; without a key a
    // column sorts by its text.
    void setRows(int count, Text text, Key key = {});
    // Which of the rows given is shown on this line.
    int givenRow(int line) const { return m_order[std::size_t(line)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void sortRows();

    QStringList m_headers;
    std::vector<int> m_order;
    Text m_text;
    Key m_key;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace vandrel::gui
