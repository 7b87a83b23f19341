#pragma once

#include "core/reports/sessionrecords.h"

#include <QStringList>

namespace vandrel::reports {

// Which sessions count: those of the named nets (every net when empty) dated from..to,
// both days included.
struct StatisticsQuery
{
    QStringList nets;
    QDate from;
    QDate to;
};

struct StationAttendance
{
    QString callsign;
    QString name; // as at the station's latest check-in in the range
    int sessions = 0;
    double share = 0; // of the sessions in the range, 0..1
    QDate first;
    QDate last;
    int longestRun = 0; // consecutive sessions in the range, in session order
};

struct SessionPoint
{
    QDate date;
    QTime start;
    QString net;
    int checkins = 0;
};

struct MonthCounts
{
    QDate month; // the first of the month
    int newStations = 0;
    int returningStations = 0;
};

struct NetStatistics
{
    int sessions = 0;
    int checkins = 0; // stations per session, summed: a station twice in a session counts once
    double averageCheckins = 0;
    int highestCheckins = 0;
    int lowestCheckins = 0;
    int uniqueStations = 0;
    // Stations whose first check-in to the chosen nets, in all the history, is in the range.
    int firstTimeStations = 0;
    // Over the sessions with an end time; a session that ends before it starts ran past
    // midnight.
    double averageMinutes = 0;
    int sessionsWithMinutes = 0;
    int trafficHandled = 0; // check-ins that carried traffic
    // Most sessions first, then by call sign.
    QList<StationAttendance> attendance;
    // In session order (date, then start time).
    QList<SessionPoint> perSession;
    // The months of the range that had a session, oldest first.
    QList<MonthCounts> perMonth;
};

// Every figure over the sessions that the query takes from the history. The history may hold
// sessions of any net and date: those outside the query still tell who checked in before.
NetStatistics computeStatistics(const QList<SessionRecord>& history, const StatisticsQuery& query);

} // namespace vandrel::reports
