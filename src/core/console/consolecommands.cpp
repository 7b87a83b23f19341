/*
 * Turns console actions into edits of one check-in, or of the session's turn, and hands back the
 * store's Outcome. Recheck and status change a by-value copy of the row, so the caller's row stays
 * as it was whatever the store answers.
 */
#include "core/console/consolecommands.h"

#include "core/console/stationstatus.h"

namespace vandrel::console {

using data::Outcome;

Outcome recheck(data::NetStore& store, data::Checkin row, const EntryCodes& codes,
                const QDateTime& at)
{
    markRecheck(row, at);
    applyCodes(row, codes);
    return store.editCheckin(row.rowid, consoleEditOf(row));
}

Outcome setStationStatus(data::NetStore& store, data::Checkin row, data::StationStatus status,
                         const QDateTime& at, const QString& relayedBy)
{
    setStatus(row, status, at, relayedBy);
    return store.editCheckin(row.rowid, consoleEditOf(row));
}

Outcome setTraffic(data::NetStore& store, const data::Checkin& row, data::Precedence precedence,
                   const QString& destination)
{
    data::CheckinEdit edit;
    edit.traffic = true;
    // Sent along with the traffic, so that setting it on a check-in already handled opens it
    // again.
    edit.handled = false;
    edit.precedence = precedence;
    edit.destination = destination;
    return store.editCheckin(row.rowid, edit);
}

Outcome markHandled(data::NetStore& store, const data::Checkin& row, bool handled)
{
    data::CheckinEdit edit;
    edit.handled = handled;
    return store.editCheckin(row.rowid, edit);
}

Outcome moveTurn(data::NetStore& store, const data::SessionKey& session, TurnPointer& pointer,
                 const QList<data::Checkin>& rows, bool forward)
{
    // The step is tried on a copy, since the store may still refuse the turn.
    TurnPointer moved = pointer;
    if (!(forward ? moved.next(rows) : moved.back(rows)))
        return {Outcome::Status::Unchanged, {}, 0};
    Outcome o = store.setTurn(session, moved.key().callsign, moved.key().arrived);
    // The pointer also follows on Unchanged; any other answer leaves it at its old station.
    if (o.stored() || o.status == Outcome::Status::Unchanged)
        pointer = moved;
    return o;
}

} // namespace vandrel::console
