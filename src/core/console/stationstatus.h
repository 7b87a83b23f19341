#pragma once

#include "core/console/entrycodes.h"
#include "core/data/netstore.h"
#include "core/data/records.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace vandrel::console {

// A time of day as the console says it: "7:42 PM".
QString consoleTime(const QDateTime& at);

// The Status column's text: "In", "Short time", "Out 7:42 PM", "Recheck 7:42 PM, 8:01 PM" (each
// return), "Relay by K1ABC".
QString statusText(const data::Checkin& checkin);

// Sets the status net control chose for the station at that time: Out keeps the time it left,
// Recheck adds a return, Relay needs relayedBy (a call sign, upper case; kept from before when
// empty). The times of earlier returns and of leaving stay.
void setStatus(data::Checkin& checkin, data::StationStatus status, const QDateTime& at,
               const QString& relayedBy = {});

// The station was entered again in the session where it is checked in (whether it was in, or
// had gone Out): no second row, but this one is marked Recheck with the time.
void markRecheck(data::Checkin& checkin, const QDateTime& at);
// The status line of a recheck: "W1AW rechecked at 7:42 PM".
QString recheckStatusLine(const data::Checkin& checkin, const QDateTime& at);

// What the codes typed with the call say, applied to the check-in Enter made or to the row the
// station has in the session already: t and c tick their flags (new traffic is open traffic
// again), s makes it Short time, r CALL a relay by that call (over s, since the relay is how
// the station is reached), and a remark is added after what the row said before.
void applyCodes(data::Checkin& checkin, const EntryCodes& codes);

// The console's fields of a check-in as a command sends them, after the rules above were put
// on a copy of the row.
data::CheckinEdit consoleEditOf(const data::Checkin& checkin);

// Whether traffic of that precedence must stand out: Priority and Emergency.
bool isUrgent(data::Precedence precedence);

// The check-ins with traffic not handled yet, most urgent first, then in order of arrival.
QList<data::Checkin> openTraffic(const QList<data::Checkin>& checkins);

// One line of the Traffic panel, the precedence first in words so that it never rests on
// colour alone: "EMERGENCY W1AW for Boston", "Routine W1AW".
QString trafficText(const data::Checkin& checkin);
// What a screen reader is told when traffic of a station comes in: "Priority traffic from
// W1AW for Boston".
QString trafficAnnouncement(const data::Checkin& checkin);

} // namespace vandrel::console
