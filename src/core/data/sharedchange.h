#pragma once

// One change to a row of the shared net database, as the tables' trigger announces it on
// sharedRowsChannel: a JSON object
//
//     {"table": "checkin", "op": "insert", "rowid": 42, "row": {"callsign": "W1AW", ...}}
//
// op being insert, update or delete, and row the whole row under its column names (after the
// change; a deleted row as it was). The row is left out when the payload would pass
// PostgreSQL's limit of 8000 bytes (a net with a long script): the station reads it then.
// With the row a station takes the change in without asking the server, and a check-in of a
// session it does not show costs it nothing.
#include "core/data/fields.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vandrel::data {

struct SharedChange
{
    enum class Op
    {
        Insert,
        Update,
        Delete
    };
    QString table;
    Op op = Op::Update;
    qint64 rowid = 0;
    QJsonObject row; // empty when the payload did not carry it

    bool carriesRow() const { return !row.isEmpty(); }
    // The row's values for those fields, in their order and of the types a read of the server
    // gives; nothing when the payload did not carry the row or lacks one of the fields.
    std::optional<StoredRow> rowFor(const QList<FieldDef>& fields) const;
};

// Nothing for a payload that is not such an object.
std::optional<SharedChange> parseSharedChange(const QString& payload);

// The change as the typed records announce it; nothing when the payload did not carry the
// row or the table is not one of the four.
std::optional<RowChange> rowChangeOf(const SharedChange& change);

} // namespace vandrel::data
