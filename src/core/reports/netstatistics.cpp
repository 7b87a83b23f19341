#include "core/reports/netstatistics.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace vandrel::reports {

namespace {

bool sessionBefore(const SessionRecord* a, const SessionRecord* b)
{
    if (a->date != b->date)
        return a->date < b->date;
    if (a->start != b->start)
        return a->start < b->start;
    return a->id < b->id;
}

// A station's key: call signs are compared without regard to letter case.
QString stationKey(const QString& callsign)
{
    return callsign.trimmed().toUpper();
}

struct StationTally
{
    StationAttendance row;
    QDateTime latestArrival;
    int lastIndex = -2; // index of the last session attended, in the taken list
    int run = 0;
};

} // namespace

NetStatistics computeStatistics(const QList<SessionRecord>& history, const StatisticsQuery& query)
{
    QSet<QString> nets;
    for (const QString& net : query.nets)
        nets.insert(net);
    const auto netChosen = [&](const SessionRecord& s) {
        return nets.isEmpty() || nets.contains(s.net);
    };

    QList<const SessionRecord*> ofNets;
    for (const SessionRecord& s : history) {
        if (netChosen(s))
            ofNets.append(&s);
    }
    std::sort(ofNets.begin(), ofNets.end(), sessionBefore);

    // The day of each station's first check-in to the chosen nets, over all the history.
    QHash<QString, QDate> firstEver;
    for (const SessionRecord* s : ofNets) {
        for (const CheckinRecord& c : s->checkins) {
            const QString key = stationKey(c.callsign);
            if (!firstEver.contains(key))
                firstEver.insert(key, s->date);
        }
    }

    const auto inRange = [&](const QDate& d) {
        return (!query.from.isValid() || d >= query.from) && (!query.to.isValid() || d <= query.to);
    };
    QList<const SessionRecord*> taken;
    for (const SessionRecord* s : ofNets) {
        if (inRange(s->date))
            taken.append(s);
    }

    NetStatistics stats;
    stats.sessions = int(taken.size());
    QHash<QString, StationTally> tallies;
    QMap<QDate, QPair<QSet<QString>, QSet<QString>>> months; // month: new, returning
    long long minutesSum = 0;

    for (int index = 0; index < stats.sessions; ++index) {
        const SessionRecord& s = *taken[index];
        QSet<QString> seenHere;
        for (const CheckinRecord& c : s.checkins) {
            if (c.traffic)
                ++stats.trafficHandled;
            const QString key = stationKey(c.callsign);
            StationTally& tally = tallies[key];
            if (!tally.latestArrival.isValid() || c.arrived >= tally.latestArrival) {
                tally.latestArrival = c.arrived;
                tally.row.name = c.name;
            }
            if (seenHere.contains(key))
                continue; // a recheck: the station is counted once in a session
            seenHere.insert(key);
            if (tally.row.callsign.isEmpty()) {
                tally.row.callsign = key;
                tally.row.first = s.date;
            }
            ++tally.row.sessions;
            tally.row.last = s.date;
            tally.run = tally.lastIndex == index - 1 ? tally.run + 1 : 1;
            tally.lastIndex = index;
            tally.row.longestRun = std::max(tally.row.longestRun, tally.run);

            const QDate month(s.date.year(), s.date.month(), 1);
            auto& [fresh, returning] = months[month];
            const QDate first = firstEver.value(key);
            if (first.year() == s.date.year() && first.month() == s.date.month())
                fresh.insert(key);
            else
                returning.insert(key);
        }
        const int count = int(seenHere.size());
        stats.checkins += count;
        stats.highestCheckins = index == 0 ? count : std::max(stats.highestCheckins, count);
        stats.lowestCheckins = index == 0 ? count : std::min(stats.lowestCheckins, count);
        stats.perSession.append({s.date, s.start, s.net, count});

        const int minutes = sessionMinutes(s.start, s.end);
        if (minutes >= 0) {
            minutesSum += minutes;
            ++stats.sessionsWithMinutes;
        }
    }

    if (stats.sessions > 0)
        stats.averageCheckins = double(stats.checkins) / stats.sessions;
    if (stats.sessionsWithMinutes > 0)
        stats.averageMinutes = double(minutesSum) / stats.sessionsWithMinutes;

    stats.uniqueStations = int(tallies.size());
    stats.attendance.reserve(tallies.size());
    for (auto it = tallies.begin(); it != tallies.end(); ++it) {
        StationAttendance row = it->row;
        row.share = double(row.sessions) / stats.sessions;
        if (inRange(firstEver.value(it.key())))
            ++stats.firstTimeStations;
        stats.attendance.append(row);
    }
    std::sort(stats.attendance.begin(), stats.attendance.end(),
              [](const StationAttendance& a, const StationAttendance& b) {
                  if (a.sessions != b.sessions)
                      return a.sessions > b.sessions;
                  return a.callsign < b.callsign;
              });

    for (auto it = months.cbegin(); it != months.cend(); ++it)
        stats.perMonth.append({it.key(), int(it->first.size()), int(it->second.size())});
    // A month with sessions but no check-ins still shows, with nothing in it.
    for (const SessionRecord* s : taken) {
        const QDate month(s->date.year(), s->date.month(), 1);
        if (!months.contains(month)) {
            months.insert(month, {});
            const auto at =
                std::lower_bound(stats.perMonth.begin(), stats.perMonth.end(), month,
                                 [](const MonthCounts& m, const QDate& d) { return m.month < d; });
            stats.perMonth.insert(at, {month, 0, 0});
        }
    }
    return stats;
}

} // namespace vandrel::reports
