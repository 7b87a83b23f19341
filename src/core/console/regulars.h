#pragma once

#include "core/data/records.h"

#include <QHash>
#include <QList>
#include <QString>

namespace vandrel::console {

// Who counts as a regular of a net: a station heard in at least percent of the net's last
// sessions (of those it has, when it has fewer). Both numbers are settings of the net.
struct RegularsRule
{
    int sessions = data::Net::DefaultRegularSessions;
    int percent = data::Net::DefaultRegularPercent;
};

// The net's own rule.
inline RegularsRule regularsRuleOf(const data::Net& net)
{
    return {net.regularSessions, net.regularPercent};
}

// A regular of the net, as the "Not yet checked in" list shows it.
struct Regular
{
    QString callsign;
    QString name;     // as the station was last checked in
    QString location; // the same
    int heard = 0;    // in how many of the sessions looked back over
    int of = 0;       // how many sessions were looked back over

    bool operator==(const Regular&) const = default;
};

// The net's sessions before the running one, newest first (by the time each was made, then by
// date), at most count of them: those whose net name is the net's (letter case ignored).
QList<data::SessionKey> lastSessionsOf(const QList<data::Session>& sessions, const QString& net,
                                       const data::SessionKey& running, int count);

// What a net has heard: built from the check-ins of its earlier sessions, it says who its
// regulars are and whether a station is new to it. A station is its call sign, and on a GMRS
// net (where a licensee's family share the call) its call sign and name.
class NetAttendance
{
public:
    explicit NetAttendance(bool byName = false) : m_byName(byName) {}

    // The check-ins of one earlier session, given newest session first. Only the first
    // rule.sessions of them count for the regulars; all of them for who is new.
    void addSession(const QList<data::Checkin>& checkins);

    // The regulars, most often heard first, then by call sign.
    QList<Regular> regulars(const RegularsRule& rule) const;
    // The regulars without a check-in in the running session: the "Not yet checked in" list.
    QList<Regular> notYetCheckedIn(const RegularsRule& rule,
                                   const QList<data::Checkin>& running) const;
    // A first-time station: no check-in to this net before.
    bool isNew(const data::Checkin& checkin) const;

private:
    QString stationOf(const QString& callsign, const QString& name) const;

    struct Heard
    {
        Regular regular;
        QList<int> sessions; // which of the sessions, by their place newest first
    };
    bool m_byName;
    int m_sessions = 0;
    QHash<QString, Heard> m_heard;
};

// The name of the regulars list, and the mark of a first-time station in the grid and the
// status line.
inline const QString NotYetCheckedIn = QStringLiteral("Not yet checked in");
inline const QString NewStation = QStringLiteral("New");

} // namespace vandrel::console
