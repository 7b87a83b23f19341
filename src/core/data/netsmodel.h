#pragma once

#include "core/data/netstore.h"
#include "core/data/recordrows.h"

#include <QHash>
#include <QList>

namespace vandrel::data {

// The nets for the net list, the net selector and the script viewer, in the nets' order (by
// name, letter case counting, as the stored index has them), each row carrying the net's key
// in KeyRole. It owns its rows and follows the store's announcements one row at a time: a new
// net goes in at its place, a renamed one moves there (a view keeps it selected), a removed
// one goes; never a re-read or a re-sort of the list.
class NetsModel : public RecordRows<Net>
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        Schedule,
        Purpose,
        Script,
        Controller,
        Service,
        ColumnCount
    };
    static constexpr int KeyRole = Qt::UserRole + 1; // the net's rowid

    explicit NetsModel(NetStore& store, QObject* parent = nullptr);

    // Reads the nets again; the store's failure text, empty when they were read.
    QString reload();
    // Shows no net (the databases closed).
    void clear();

    const Net& netAt(int row) const { return m_rows.at(row); }
    // The row of that net, -1 when it is not listed.
    int rowOf(RowId rowid) const;
    // The first net of that name, letter case ignored (a session names its net so); -1 when
    // there is none.
    int rowNamed(const QString& name) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void take(const RowChange& change);
    // Where a net goes among the rows (the row at skip, when given, left out).
    int placeFor(const Net& n, int skip = -1) const;

    NetStore& m_store;
    QHash<RowId, QString> m_nameOf; // net -> its name, to find its row by a binary search
};

// Whether a comes before b in the nets' order: by name code unit by code unit, then as stored.
bool netsOrder(const Net& a, const Net& b);

} // namespace vandrel::data
