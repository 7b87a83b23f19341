/*
 * Holds the console's rules for a check-in row: how its status and traffic read as text, and how a
 * chosen status or typed codes change it. The changing functions work on the Checkin passed in and
 * store nothing. consoleEditOf then gathers the resulting fields into the edit that is sent to the
 * store, so a change runs from a copy of the row through setStatus or applyCodes to consoleEditOf.
 */
#include "core/console/stationstatus.h"

#include "core/text/bidi.h"

#include <algorithm>

namespace vandrel::console {

using data::Checkin;
using data::Precedence;
using data::StationStatus;

QString consoleTime(const QDateTime& at)
{
    return at.time().toString(QStringLiteral("h:mm AP"));
}

QString statusText(const Checkin& checkin)
{
    switch (checkin.status) {
    case StationStatus::Out:
        // Without a valid leaving time the word stands alone, rather than with an empty time
        // behind it.
        return checkin.left.isValid() ? QStringLiteral("Out ") + consoleTime(checkin.left)
                                      : QStringLiteral("Out");
    case StationStatus::Recheck: {
        QStringList times;
        for (const QDateTime& at : checkin.rechecks)
            times << consoleTime(at);
        return times.isEmpty() ? QStringLiteral("Recheck")
                               : QStringLiteral("Recheck ") + times.join(QStringLiteral(", "));
    }
    case StationStatus::Relay:
        return checkin.relayedBy.isEmpty()
                   ? QStringLiteral("Relay")
                   : QStringLiteral("Relay by ") + isolated(checkin.relayedBy);
    case StationStatus::In:
    case StationStatus::ShortTime:
        break;
    }
    // In and Short time carry no details, so the plain name is enough.
    return data::statusName(checkin.status);
}

void setStatus(Checkin& checkin, StationStatus status, const QDateTime& at,
               const QString& relayedBy)
{
    switch (status) {
    case StationStatus::Out:
        checkin.left = at;
        break;
    case StationStatus::Recheck:
        // Each return is added to the list, so a second recheck shows both times.
        checkin.rechecks.append(at);
        break;
    case StationStatus::Relay:
        // An empty call keeps the relay named earlier instead of erasing it.
        if (!relayedBy.isEmpty())
            checkin.relayedBy = relayedBy.toUpper();
        break;
    case StationStatus::In:
    case StationStatus::ShortTime:
        break;
    }
    checkin.status = status;
}

void markRecheck(Checkin& checkin, const QDateTime& at)
{
    setStatus(checkin, StationStatus::Recheck, at);
}

QString recheckStatusLine(const Checkin& checkin, const QDateTime& at)
{
    return isolated(checkin.callsign) + QStringLiteral(" rechecked at ") + consoleTime(at);
}

void applyCodes(Checkin& checkin, const EntryCodes& codes)
{
    if (codes.traffic) {
        checkin.traffic = true;
        // A row whose earlier traffic was handled would otherwise stay out of openTraffic.
        checkin.handled = false;
    }
    if (codes.checkOnly)
        checkin.checkOnly = true;
    if (codes.shortTime)
        checkin.status = StationStatus::ShortTime;
    // This must come after the Short time code: when both were typed, the later assignment wins
    // and the row ends as Relay.
    if (!codes.relayedBy.isEmpty()) {
        checkin.status = StationStatus::Relay;
        checkin.relayedBy = codes.relayedBy.toUpper();
    }
    // The same remark again (Enter on the same line twice) is said once.
    const QString joined = QStringLiteral("; ") + codes.remark;
    // Only the whole text or its last part counts as a repeat. With "a; b" stored, "b" changes
    // nothing, while "a" gives "a; b; a". This return leaves the function, so any code that must
    // take effect regardless of the remark belongs above it.
    if (codes.remark.isEmpty() || checkin.remarks == codes.remark ||
        checkin.remarks.endsWith(joined))
        return;
    checkin.remarks = checkin.remarks.isEmpty() ? codes.remark : checkin.remarks + joined;
}

data::CheckinEdit consoleEditOf(const Checkin& checkin)
{
    // Name, location and member are not filled in here; the check-in table edits those. A new
    // console field has to be added to this list, or changes to it never reach the edit.
    data::CheckinEdit edit;
    edit.traffic = checkin.traffic;
    edit.checkOnly = checkin.checkOnly;
    edit.status = checkin.status;
    edit.left = checkin.left;
    edit.rechecks = checkin.rechecks;
    edit.relayedBy = checkin.relayedBy;
    edit.remarks = checkin.remarks;
    edit.precedence = checkin.precedence;
    edit.destination = checkin.destination;
    edit.handled = checkin.handled;
    return edit;
}

bool isUrgent(Precedence precedence)
{
    return precedence == Precedence::Priority || precedence == Precedence::Emergency;
}

QList<Checkin> openTraffic(const QList<Checkin>& checkins)
{
    QList<Checkin> open;
    for (const Checkin& c : checkins)
        if (c.traffic && !c.handled)
            open.append(c);
    // The comparison relies on the Precedence values rising with urgency. Rows equal in precedence
    // and arrival keep their order in the list.
    std::stable_sort(open.begin(), open.end(), [](const Checkin& a, const Checkin& b) {
        if (a.precedence != b.precedence)
            return a.precedence > b.precedence;
        return a.arrived < b.arrived;
    });
    return open;
}

QString trafficText(const Checkin& checkin)
{
    const QString precedence = data::precedenceName(checkin.precedence);
    // Capitals set Priority and Emergency apart from the other precedences without the help of
    // colour.
    QString text = (isUrgent(checkin.precedence) ? precedence.toUpper() : precedence) + u' ' +
                   isolated(checkin.callsign);
    if (!checkin.destination.isEmpty())
        text += QStringLiteral(" for ") + isolated(checkin.destination);
    return text;
}

QString trafficAnnouncement(const Checkin& checkin)
{
    // The precedence keeps its normal case here, unlike in trafficText, since this text is meant
    // to be heard.
    QString text = data::precedenceName(checkin.precedence) + QStringLiteral(" traffic from ") +
                   isolated(checkin.callsign);
    if (!checkin.destination.isEmpty())
        text += QStringLiteral(" for ") + isolated(checkin.destination);
    return text;
}

} // namespace vandrel::console
