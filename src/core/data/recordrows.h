#pragma once

#include <QAbstractTableModel>
#include <QList>

namespace vandrel::data {

// The rows of a model that follows stored changes one row at a time: each change put in with
// the proper begin and end signals, so that a view keeps its place and selection. The model
// decides where a row belongs; this does the moving.
template <typename Record> class RecordRows : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    void insertRecord(int at, const Record& record)
    {
        beginInsertRows({}, at, at);
        m_rows.insert(at, record);
        endInsertRows();
    }

    void removeRecord(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }

    // The row's new values, at `to`: its place counted among the other rows, where it moves
    // when that is not where it stands.
    void replaceRecord(int row, int to, const Record& record)
    {
        if (to != row) {
            // Qt counts the destination among the rows before the move.
            beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
            m_rows.move(row, to);
            m_rows[to] = record;
            endMoveRows();
        } else {
            m_rows[row] = record;
        }
        Q_EMIT dataChanged(index(to, 0), index(to, columnCount() - 1));
    }

    QList<Record> m_rows;
};

} // namespace vandrel::data
