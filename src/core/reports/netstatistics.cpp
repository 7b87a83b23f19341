/*
 * Computes attendance figures for the chosen nets in three passes. The first sorts their sessions
 * by time and gives each station a number; the second walks the sessions in the date range and
 * fills one Tally per station, along with the month and session rows; the last turns the tallies
 * into the attendance list. The passes share ofNets and stationsOf by index, so neither may be
 * reordered in between.
 */
#include "core/reports/netstatistics.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace vandrel::reports {

namespace {

bool sessionBefore(const SessionRecord* a, const SessionRecord* b)
{
    if (a->date != b->date)
        return a->date < b->date;
    if (a->start != b->start)
        return a->start < b->start;
    // The id settles sessions with the same date and start, as std::sort keeps no order among
    // equals.
    return a->id < b->id;
}

// A station's key: call signs are compared without regard to letter case.
QString stationKey(const QString& callsign)
{
    // Stored call signs are upper case already: those are shared, not copied.
    const bool asIs =
        !callsign.isEmpty() && !callsign.front().isSpace() && !callsign.back().isSpace() &&
        std::none_of(callsign.cbegin(), callsign.cend(), [](QChar c) { return c.isLower(); });
    return asIs ? callsign : callsign.trimmed().toUpper();
}

} // namespace

NetStatistics computeStatistics(const QList<SessionRecord>& history, const StatisticsQuery& query)
{
    QSet<QString> nets;
    for (const QString& net : query.nets)
        nets.insert(net);
    // Pointers into the caller's history, which must stay unchanged until the function returns. An
    // empty choice of nets takes every session.
    QList<const SessionRecord*> ofNets;
    for (const SessionRecord& s : history) {
        if (nets.isEmpty() || nets.contains(s.net))
            ofNets.append(&s);
    }
    std::sort(ofNets.begin(), ofNets.end(), sessionBefore);

    // Each station gets a number once; everything after works on numbers. The day of each
    // station's first check-in to the chosen nets is over all the history, not the range.
    QHash<QString, int> ids;
    std::vector<QDate> firstEver;
    std::vector<std::vector<int>> stationsOf(ofNets.size()); // per check-in, in order
    for (qsizetype i = 0; i < ofNets.size(); ++i) {
        std::vector<int>& row = stationsOf[i];
        row.reserve(ofNets[i]->checkins.size());
        for (const CheckinRecord& c : ofNets[i]->checkins) {
            const QString key = stationKey(c.callsign);
            auto at = ids.find(key);
            if (at == ids.end()) {
                // The next free number is also the index of the entry pushed to firstEver, so the
                // two must grow together. Sessions come in date order, so the first sighting holds
                // the earliest date.
                at = ids.insert(key, int(ids.size()));
                firstEver.push_back(ofNets[i]->date);
            }
            row.push_back(*at);
        }
    }

    const auto inRange = [&](const QDate& d) {
        // Both ends are inclusive, and an invalid date leaves its end open.
        return (!query.from.isValid() || d >= query.from) && (!query.to.isValid() || d <= query.to);
    };

    struct Tally
    {
        int sessions = 0;
        QDate first;
        QDate last;
        int lastIndex = -2; // the last session attended, as an index of the sessions taken
        int run = 0;
        int longestRun = 0;
        int lastMonth = -1; // the last month the station was counted in, new or returning
        const CheckinRecord* latest = nullptr;
    };
    std::vector<Tally> tallies(firstEver.size());

    NetStatistics stats;
    long long minutesSum = 0;
    int index = -1; // of the session among those taken
    for (qsizetype i = 0; i < ofNets.size(); ++i) {
        const SessionRecord& s = *ofNets[i];
        if (!inRange(s.date))
            continue;
        ++index;
        // Numbers the months without a gap across years: March 2024 gives 2024 * 12 + 3 - 1 =
        // 24290.
        const int monthKey = s.date.year() * 12 + s.date.month() - 1;
        // Date order makes it enough to look at the last row. A month with no session in the range
        // gets no row.
        if (stats.perMonth.isEmpty() ||
            stats.perMonth.last().month != QDate(s.date.year(), s.date.month(), 1))
            stats.perMonth.append({QDate(s.date.year(), s.date.month(), 1), 0, 0});
        MonthCounts& month = stats.perMonth.last();

        int count = 0;
        for (qsizetype k = 0; k < s.checkins.size(); ++k) {
            const CheckinRecord& c = s.checkins[k];
            Tally& t = tallies[stationsOf[i][k]];
            if (c.traffic)
                ++stats.trafficHandled;
            // Like the traffic count, this comes before the recheck is skipped, so a recheck can
            // supply the name shown. On equal arrivals the later one in the walk wins.
            if (!t.latest || c.arrived >= t.latest->arrived)
                t.latest = &c;
            if (t.lastIndex == index)
                continue; // a recheck: the station is counted once in a session
            ++count;
            if (t.sessions == 0)
                t.first = s.date;
            ++t.sessions;
            t.last = s.date;
            // Attending sessions 0, 1 and 3 gives runs of 1, 2 and 1, so the longest is 2.
            // Sessions outside the range take no index and don't break a run.
            t.run = t.lastIndex == index - 1 ? t.run + 1 : 1;
            t.lastIndex = index;
            t.longestRun = std::max(t.longestRun, t.run);
            if (t.lastMonth != monthKey) {
                t.lastMonth = monthKey;
                const QDate first = firstEver[stationsOf[i][k]];
                // Judged by the first check-in in all the history: with a range from the 15th, a
                // station first heard on the 3rd of that month is new here, yet not among
                // firstTimeStations.
                if (first.year() == s.date.year() && first.month() == s.date.month())
                    ++month.newStations;
                else
                    ++month.returningStations;
            }
        }
        stats.checkins += count;
        // The first session taken sets both extremes; later ones are compared with it.
        stats.highestCheckins = index == 0 ? count : std::max(stats.highestCheckins, count);
        stats.lowestCheckins = index == 0 ? count : std::min(stats.lowestCheckins, count);
        stats.perSession.append({s.date, s.start, s.net, count});

        const int minutes = sessionMinutes(s.start, s.end);
        // A session without a usable length is left out of both the sum and the divisor.
        if (minutes >= 0) {
            minutesSum += minutes;
            ++stats.sessionsWithMinutes;
        }
    }
    stats.sessions = index + 1;
    if (stats.sessions > 0)
        stats.averageCheckins = double(stats.checkins) / stats.sessions;
    if (stats.sessionsWithMinutes > 0)
        stats.averageMinutes = double(minutesSum) / stats.sessionsWithMinutes;

    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const Tally& t = tallies[*it];
        if (t.sessions == 0)
            continue; // heard only outside the range
        ++stats.uniqueStations;
        if (inRange(firstEver[*it]))
            ++stats.firstTimeStations;
        // A station that reaches this point attended a session in the range, so latest is set and
        // the divisor is above zero.
        stats.attendance.append({it.key(), t.latest->name, t.sessions,
                                 double(t.sessions) / stats.sessions, t.first, t.last,
                                 t.longestRun});
    }
    // QHash gives no fixed order. Most sessions come first, and ties go by call sign, which is
    // unique here.
    std::sort(stats.attendance.begin(), stats.attendance.end(),
              [](const StationAttendance& a, const StationAttendance& b) {
                  if (a.sessions != b.sessions)
                      return a.sessions > b.sessions;
                  return a.callsign < b.callsign;
              });
    return stats;
}

} // namespace vandrel::reports
