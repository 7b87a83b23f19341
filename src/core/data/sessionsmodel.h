#pragma once

#include "core/data/netstore.h"
#include "core/data/recordrows.h"

#include <QList>

namespace vandrel::data {

// Every session, newest first (by when each was started, then in the order they were
// stored), for the session history and whatever shows the sessions. It owns its rows: it
// reads them once (load()) and then follows the store's announcements one row at a time with
// the proper begin and end signals, a new session put at its sorted place; one change never
// reads the list again.
class SessionsModel : public RecordRows<Session>
{
    Q_OBJECT

public:
    enum Column
    {
        Date,
        NetName,
        Control,
        Service,
        Start,
        End,
        ColumnCount
    };

    explicit SessionsModel(NetStore& store, QObject* parent = nullptr);

    // Reads every session from the store. Returns the store's failure text (the list is
    // then empty), empty when they were read.
    QString load();
    // Lists nothing (the databases closed).
    void clear();

    const Session& sessionAt(int row) const { return m_rows.at(row); }
    // The row of that session, -1 when it is not listed.
    int rowOf(RowId rowid) const;
    int rowOf(const SessionKey& key) const;
    // That session as listed, when it is.
    std::optional<Session> find(const SessionKey& key) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void take(const RowChange& change);
    // Where a session goes among the rows, skipping the row at skip (-1: none).
    int placeFor(const Session& s, int skip) const;

    NetStore& m_store;
};

// The list's order: the newer start first, a session never stamped last, and of one stamp
// the one stored first.
bool sessionListedBefore(const Session& a, const Session& b);

} // namespace vandrel::data
