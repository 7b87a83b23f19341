/*
 * Translates a net's service between its text, the number of the checked item and the Service
 * value, and picks the net to preselect. For that choice preselectedNet has readSchedule turn each
 * net's free-text schedule into weekdays, a time and a UTC flag, then secondsToNearestMeeting
 * measures how far the closest meeting lies from now. A net without a readable time is left out of
 * that comparison, but can still be picked by name or as the first.
 */
#include "core/session/netselection.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vandrel {

QString serviceTypeOfItem(int checkedItem)
{
    return checkedItem == 0 ? kServiceGmrs : kServiceHam;
}

int itemOfServiceType(const QString& servtyp)
{
    return servtyp == kServiceGmrs ? 0 : 1;
}

QString serviceTypeOf(licence::Service service)
{
    return licence::serviceText(service);
}

licence::Service serviceOfItem(int checkedItem)
{
    return checkedItem == 1 ? licence::Service::Ham : licence::Service::Gmrs;
}

int itemOfService(licence::Service service)
{
    return service == licence::Service::Gmrs ? 0 : 1;
}

std::optional<licence::Service> serviceOfNet(const QString& servtyp, int defmode)
{
    // A text that is set decides alone: defmode counts only when servtyp is empty.
    if (!servtyp.isEmpty()) {
        // Only the exact text counts: "gmrs" or "Gmrs" is some other service.
        return licence::serviceOfText(servtyp);
    }
    if (defmode == 0)
        return licence::Service::Gmrs;
    if (defmode == 1)
        return licence::Service::Ham;
    return std::nullopt;
}

std::optional<NetSchedule> readSchedule(const QString& sced)
{
    const QString text = sced.toLower();
    NetSchedule schedule;

    // 7pm, 7:30 p.m., 7 PM
    static const QRegularExpression twelveHour(
        QStringLiteral(R"(\b(1[0-2]|0?[1-9])(?::([0-5]\d))?\s*([ap])\.?\s?m\b\.?)"));
    // 19:30, 2000Z, 0100 UTC
    static const QRegularExpression twentyFour(QStringLiteral(
        R"(\b([01]?\d|2[0-3]):([0-5]\d)\b|\b([01]\d|2[0-3])([0-5]\d)(?=\s*(?:z|utc|gmt)\b))"));
    static const QRegularExpression zoneAfter(QStringLiteral(R"(^\s*(?:z|utc|gmt)\b)"));
    qsizetype timeEnd = -1;
    // The twelve-hour form goes first, since "7:30 pm" would also match the other pattern and be
    // read as 07:30.
    if (const QRegularExpressionMatch m = twelveHour.match(text); m.hasMatch()) {
        // 12 % 12 is 0, so 12 am gives hour 0, 12 pm gives 12 and 7 pm gives 19; absent minutes
        // convert to 0 below.
        const int hour = m.captured(1).toInt() % 12 + (m.captured(3) == u'p' ? 12 : 0);
        schedule.time = QTime(hour, m.captured(2).toInt());
        timeEnd = m.capturedEnd(0);
    } else if (const QRegularExpressionMatch t = twentyFour.match(text); t.hasMatch()) {
        const bool colon = t.hasCaptured(1);
        schedule.time = QTime(t.captured(colon ? 1 : 3).toInt(), t.captured(colon ? 2 : 4).toInt());
        timeEnd = t.capturedEnd(0);
    } else if (text.contains(QLatin1String("noon"))) {
        schedule.time = QTime(12, 0);
    } else if (text.contains(QLatin1String("midnight"))) {
        schedule.time = QTime(0, 0);
    } else {
        return std::nullopt;
    }
    // The 24-hour pattern only looks ahead at the zone, so in "2000z" the match ends before the
    // "z" and it is found here. Noon and midnight leave timeEnd at -1 and skip this.
    if (timeEnd >= 0)
        schedule.utc = zoneAfter.match(text.mid(timeEnd)).hasMatch();

    static const QRegularExpression weekday(QStringLiteral(
        R"(\b(monday|mon|tuesday|tues|tue|wednesday|weds|wed|thursday|thurs|thur|thu|friday|fri|saturday|sat|sunday|sun)s?\b)"));
    for (auto it = weekday.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured(1);
        static const char* const starts[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
        // Days count from 1 for Monday, as QDate::dayOfWeek does, so "Thurs" gives 4; a day named
        // twice is kept once.
        for (int day = 1; day <= 7; ++day)
            if (word.startsWith(QLatin1String(starts[day - 1])) && !schedule.days.contains(day))
                schedule.days << day;
    }
    std::sort(schedule.days.begin(), schedule.days.end());
    return schedule;
}

qint64 secondsToNearestMeeting(const NetSchedule& schedule, const QDateTime& now)
{
    // Dates are counted in the meeting's own zone: 20:00 on Monday at UTC-5 is already Tuesday in
    // UTC.
    const QDateTime here = schedule.utc ? now.toUTC() : now;
    qint64 nearest = std::numeric_limits<qint64>::max();
    // A week either side holds the meeting before now and the one after.
    for (int offset = -7; offset <= 7; ++offset) {
        const QDate day = here.date().addDays(offset);
        if (!schedule.days.isEmpty() && !schedule.days.contains(day.dayOfWeek()))
            continue;
        const QDateTime meeting = schedule.utc ? QDateTime(day, schedule.time, QTimeZone::utc())
                                               : QDateTime(day, schedule.time, now.timeZone());
        // Past and coming meetings weigh the same: one begun 30 minutes ago and one due in 30
        // minutes both give 1800.
        nearest = std::min(nearest, std::abs(meeting.secsTo(now)));
    }
    return nearest;
}

int preselectedNet(const QList<NetListing>& nets, const QString& lastUsed, const QDateTime& now)
{
    if (nets.isEmpty())
        return -1;
    constexpr qint64 tonight = qint64(12) * 3600;
    int nearest = -1;
    qint64 nearestSeconds = std::numeric_limits<qint64>::max();
    for (int i = 0; i < nets.size(); ++i) {
        const std::optional<NetSchedule> schedule = readSchedule(nets.at(i).schedule);
        if (!schedule)
            continue;
        const qint64 seconds = secondsToNearestMeeting(*schedule, now);
        // Strictly less, so of two nets equally near the earlier in the list stays.
        if (seconds < nearestSeconds) {
            nearest = i;
            nearestSeconds = seconds;
        }
    }
    // A meeting within 12 hours wins over the last used net; failing both, the final return takes
    // the nearest however far off, or the first net when no schedule could be read.
    if (nearest >= 0 && nearestSeconds <= tonight)
        return nearest;
    if (!lastUsed.isEmpty()) {
        for (int i = 0; i < nets.size(); ++i)
            if (nets.at(i).name == lastUsed)
                return i;
    }
    return nearest >= 0 ? nearest : 0;
}

} // namespace vandrel
