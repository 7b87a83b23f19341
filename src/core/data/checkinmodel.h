#pragma once

#include "core/data/netstore.h"
#include "core/data/recordrows.h"

#include <QList>

namespace vandrel::data {

// The check-ins of one session, in arrival order, for the check-in grid. It owns its rows: it
// reads them when a session is shown and then follows the store's announcements, each change
// one row at a time with the proper begin and end signals, a new check-in put at its place by
// its arrival time (never a re-read of the list). A tick in a flag column is a command on that
// row's key; what the store refuses leaves the row as stored, and is said by commandRefused().
class CheckinModel : public RecordRows<Checkin>
{
    Q_OBJECT

public:
    enum Column
    {
        Callsign,
        Name,
        Location,
        CheckOnly,
        Traffic,
        Member,
        Arrived,
        ColumnCount
    };

    explicit CheckinModel(NetStore& store, QObject* parent = nullptr);

    // Shows the check-ins of that session (none for an invalid key). Returns the store's
    // failure text, empty when they were read.
    QString show(const SessionKey& session);
    const SessionKey& shown() const { return m_shown; }

    const Checkin& checkinAt(int row) const { return m_rows.at(row); }
    // The row of that check-in, -1 when it is not shown.
    int rowOf(RowId rowid) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void commandRefused(const QString& message);

private:
    void take(const RowChange& change);
    // Where a check-in of that arrival time goes among the rows (after those of the same time).
    int placeFor(const QDateTime& arrived) const;

    NetStore& m_store;
    SessionKey m_shown;
};

} // namespace vandrel::data
