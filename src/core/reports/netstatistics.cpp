#include "core/reports/netstatistics.h"

#include "core/data/sqlite.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace vandrel::reports {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

QTime parseTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const auto* format : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

bool sessionBefore(const StatSession* a, const StatSession* b)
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

int sessionMinutes(const QTime& start, const QTime& end)
{
    if (!start.isValid() || !end.isValid())
        return -1;
    int minutes = start.secsTo(end) / 60;
    if (minutes < 0)
        minutes += kMinutesPerDay;
    return minutes;
}

NetStatistics computeStatistics(const QList<StatSession>& history, const StatisticsQuery& query)
{
    QSet<QString> nets;
    for (const QString& net : query.nets)
        nets.insert(net);
    const auto netChosen = [&](const StatSession& s) {
        return nets.isEmpty() || nets.contains(s.net);
    };

    QList<const StatSession*> ofNets;
    for (const StatSession& s : history) {
        if (netChosen(s))
            ofNets.append(&s);
    }
    std::sort(ofNets.begin(), ofNets.end(), sessionBefore);

    // The day of each station's first check-in to the chosen nets, over all the history.
    QHash<QString, QDate> firstEver;
    for (const StatSession* s : ofNets) {
        for (const StatCheckin& c : s->checkins) {
            const QString key = stationKey(c.callsign);
            if (!firstEver.contains(key))
                firstEver.insert(key, s->date);
        }
    }

    const auto inRange = [&](const QDate& d) {
        return (!query.from.isValid() || d >= query.from) && (!query.to.isValid() || d <= query.to);
    };
    QList<const StatSession*> taken;
    for (const StatSession* s : ofNets) {
        if (inRange(s->date))
            taken.append(s);
    }

    NetStatistics stats;
    stats.sessions = int(taken.size());
    QHash<QString, StationTally> tallies;
    QMap<QDate, QPair<QSet<QString>, QSet<QString>>> months; // month: new, returning
    long long minutesSum = 0;

    for (int index = 0; index < stats.sessions; ++index) {
        const StatSession& s = *taken[index];
        QSet<QString> seenHere;
        for (const StatCheckin& c : s.checkins) {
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
    for (const StatSession* s : taken) {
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

QList<StatSession> readStatHistory(data::Connection& netDb)
{
    QList<StatSession> sessions;
    QHash<QPair<QString, QString>, qsizetype> byKey; // (session id, date text) -> index

    data::Statement ss(netDb, QStringLiteral("SELECT session, date, stime, etime, netname "
                                             "FROM sessions"));
    while (ss.step()) {
        StatSession s;
        s.id = ss.text(0);
        const QString dateText = ss.text(1);
        s.date = QDate::fromString(dateText.trimmed(), QStringLiteral("MM/dd/yyyy"));
        s.start = parseTime(ss.text(2));
        s.end = parseTime(ss.text(3));
        s.net = ss.text(4);
        if (!s.date.isValid() || byKey.contains({s.id, dateText}))
            continue;
        byKey.insert({s.id, dateText}, sessions.size());
        sessions.append(std::move(s));
    }

    data::Statement cs(netDb, QStringLiteral("SELECT session, date, callsign, name, seq, "
                                             "traffic FROM checkin ORDER BY seq"));
    while (cs.step()) {
        const auto at = byKey.constFind({cs.text(0), cs.text(1)});
        if (at == byKey.cend())
            continue; // a check-in whose session is gone counts nowhere
        StatCheckin c;
        c.callsign = cs.text(2);
        c.name = cs.text(3);
        c.arrived = data::dateTimeFromText(cs.text(4));
        c.traffic = cs.integer(5) != 0;
        sessions[*at].checkins.append(std::move(c));
    }
    return sessions;
}

} // namespace vandrel::reports
