#pragma once

#include "core/console/entrycodes.h"
#include "core/console/turnpointer.h"
#include "core/data/netstore.h"

#include <QDateTime>
#include <QList>

namespace vandrel::console {

// The console's changes as commands on a check-in's key (or the session's, for the turn): the
// rules of stationstatus.h put on a copy of the row as the window shows it, then stored with
// NetStore::editCheckin, so that the row model and the other stations follow the store's
// announcement. What the store refuses leaves the row as it was.

// A call entered again in its session (the store answered "Duplicate entry ignored" with the
// row it holds): the row marked Recheck at that time, with the codes typed on the line.
data::Outcome recheck(data::NetStore& store, data::Checkin row, const EntryCodes& codes,
                      const QDateTime& at);

// A status set from the keyboard on the selected check-in.
data::Outcome setStationStatus(data::NetStore& store, data::Checkin row, data::StationStatus status,
                               const QDateTime& at, const QString& relayedBy = {});

// The station's traffic with its precedence and destination (open, not handled).
data::Outcome setTraffic(data::NetStore& store, const data::Checkin& row,
                         data::Precedence precedence, const QString& destination);

// One key on the Traffic panel: the traffic taken (or open again).
data::Outcome markHandled(data::NetStore& store, const data::Checkin& row, bool handled = true);

// Moves the turn one station on (forward) or back over the session's rows and stores it with
// the session. Unchanged, nothing stored, at either end of the list.
data::Outcome moveTurn(data::NetStore& store, const data::SessionKey& session, TurnPointer& pointer,
                       const QList<data::Checkin>& rows, bool forward);

} // namespace vandrel::console
