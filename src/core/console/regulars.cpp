/*
 * Works out who usually takes part in a net. lastSessionsOf picks the earlier sessions newest
 * first, and NetAttendance must be fed their check-ins in that same order, since it numbers
 * sessions as they arrive and takes a low number for a recent one. From those numbers it derives
 * the regulars, the regulars still missing, and whether a station is new.
 */
#include "core/console/regulars.h"

#include <QSet>
#include <algorithm>

namespace vandrel::console {

using data::Checkin;
using data::Session;
using data::SessionKey;

QList<SessionKey> lastSessionsOf(const QList<Session>& sessions, const QString& net,
                                 const SessionKey& running, int count)
{
    // These point into the caller's list, which stays unchanged until the keys are copied out.
    QList<const Session*> mine;
    for (const Session& s : sessions)
        if (s.netName.compare(net, Qt::CaseInsensitive) == 0 && s.key() != running)
            mine.append(&s);
    const auto dateOf = [](const Session* s) {
        return QDate::fromString(s->date, QStringLiteral("MM/dd/yyyy"));
    };
    // Sessions equal in both time and date keep the order in which they were given.
    std::stable_sort(mine.begin(), mine.end(), [&](const Session* a, const Session* b) {
        if (a->modified != b->modified)
            return a->modified > b->modified;
        return dateOf(a) > dateOf(b);
    });
    QList<SessionKey> keys;
    for (qsizetype i = 0; i < mine.size() && i < count; ++i)
        keys.append(mine[i]->key());
    return keys;
}

QString NetAttendance::stationOf(const QString& callsign, const QString& name) const
{
    const QString call = callsign.trimmed().toUpper();
    return m_byName ? call + u'=' + name.trimmed().toUpper() : call;
}

void NetAttendance::addSession(const QList<Checkin>& checkins)
{
    // A session without check-ins still takes a number, so it counts among the sessions looked
    // back over.
    const int place = m_sessions++;
    for (const Checkin& c : checkins) {
        Heard& heard = m_heard[stationOf(c.callsign, c.name)];
        // Once per session, however often the station was stored in it.
        if (!heard.sessions.isEmpty() && heard.sessions.constLast() == place)
            continue;
        // The first hearing is the most recent one, so its name and location are kept and older
        // sessions don't overwrite them.
        if (heard.sessions.isEmpty())
            heard.regular = {c.callsign.toUpper(), c.name, c.location, 0, 0};
        heard.sessions.append(place);
    }
}

QList<Regular> NetAttendance::regulars(const RegularsRule& rule) const
{
    // A rule of 10 sessions on a net that has 4 looks back over 4; a negative rule looks back over
    // none.
    const int of = std::min(std::max(rule.sessions, 0), m_sessions);
    QList<Regular> found;
    if (of == 0)
        return found;
    for (const Heard& h : m_heard) {
        // The places are in order: those below `of` are the sessions looked back over.
        const auto within = std::lower_bound(h.sessions.cbegin(), h.sessions.cend(), of);
        const int heard = static_cast<int>(within - h.sessions.cbegin());
        // Multiplying avoids rounding: at 50 percent of 5 sessions, 2 heard gives 200 against 250
        // and fails, 3 gives 300 and passes. The test for 0 keeps out stations heard only in older
        // sessions even when percent is 0.
        if (heard == 0 || qint64(heard) * 100 < qint64(rule.percent) * of)
            continue;
        Regular r = h.regular;
        r.heard = heard;
        r.of = of;
        found.append(r);
    }
    // The hash yields its entries in no fixed order; the name settles ties between stations that
    // share a call sign.
    std::sort(found.begin(), found.end(), [](const Regular& a, const Regular& b) {
        if (a.heard != b.heard)
            return a.heard > b.heard;
        if (a.callsign != b.callsign)
            return a.callsign < b.callsign;
        return a.name < b.name;
    });
    return found;
}

QList<Regular> NetAttendance::notYetCheckedIn(const RegularsRule& rule,
                                              const QList<Checkin>& running) const
{
    QSet<QString> in;
    for (const Checkin& c : running)
        in.insert(stationOf(c.callsign, c.name));
    QList<Regular> missing = regulars(rule);
    missing.removeIf([&](const Regular& r) { return in.contains(stationOf(r.callsign, r.name)); });
    return missing;
}

bool NetAttendance::isNew(const Checkin& checkin) const
{
    return !m_heard.contains(stationOf(checkin.callsign, checkin.name));
}

} // namespace vandrel::console
