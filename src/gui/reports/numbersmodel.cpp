/*
 * Shows rows kept by someone else, holding only their order and two functions that supply text and
 * sort keys. m_order maps each shown line to the row as given; data goes through it, and sorting
 * rearranges nothing else. The sort column and direction outlast a change of rows, so setRows can
 * apply them again.
 */
#include "gui/reports/numbersmodel.h"

#include <algorithm>
#include <numeric>

namespace vandrel::gui {

NumbersModel::NumbersModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{}

void NumbersModel::setRows(int count, Text text, Key key)
{
    beginResetModel();
    // A negative count is taken as no rows.
    m_order.resize(std::size_t(std::max(count, 0)));
    std::iota(m_order.begin(), m_order.end(), 0);
    m_text = std::move(text);
    m_key = std::move(key);
    // This needs the new text and key functions in place, since sortRows calls them. The column is
    // -1 until the first sort, and the rows then keep the order given.
    if (m_sortColumn >= 0)
        sortRows();
    endResetModel();
}

int NumbersModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent, which is a cell, has none.
    return parent.isValid() ? 0 : int(m_order.size());
}

int NumbersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant NumbersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || !m_text)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_text(givenRow(index.row()), index.column());
    return {};
}

QVariant NumbersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_headers.size() ? QVariant(m_headers[section])
                                                          : QVariant();
    // Numbers the lines from 1 as shown, so they do not move with the rows when sorting.
    return section + 1;
}

void NumbersModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The current cell and the selection stay on the rows they were on.
    const QModelIndexList before = persistentIndexList();
    // The rows given are noted before sortRows runs, because givenRow reads the order that is
    // about to change.
    std::vector<int> given;
    given.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before)
        given.push_back(givenRow(i.row()));
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
    std::vector<int> lineOf(m_order.size());
    for (std::size_t line = 0; line < m_order.size(); ++line)
        lineOf[std::size_t(m_order[line])] = int(line);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after.append(index(lineOf[std::size_t(given[std::size_t(k)])], before[k].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NumbersModel::sortRows()
{
    // Starting from the order given, not from the last sort, lets rows with equal keys fall back
    // to it.
    std::iota(m_order.begin(), m_order.end(), 0);
    if (!m_text)
        return;
    const int column = m_sortColumn;
    // Keys are fetched once per row, as the comparisons below would otherwise ask for them many
    // times over.
    std::vector<QVariant> keys(m_order.size());
    for (std::size_t row = 0; row < keys.size(); ++row)
        keys[row] = m_key ? m_key(int(row), column) : QVariant(m_text(int(row), column));
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Descending swaps the test instead of reversing the result, so ties keep their order: keys 5,
    // 7, 5 give rows 1, 0, 2.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QPartialOrdering c = QVariant::compare(keys[std::size_t(a)], keys[std::size_t(b)]);
        return descending ? c == QPartialOrdering::Greater : c == QPartialOrdering::Less;
    });
}

} // namespace vandrel::gui
