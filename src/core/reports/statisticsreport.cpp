/*
 * Turns session records and finished statistics into text, and prints them. statisticsHistory
 * fetches the sessions, netNamesOf lists their nets and yearQuery builds a date range, while the
 * small text functions format results that arrive already worked out in a NetStatistics.
 * layOutStatistics reuses those same texts and moves one running height, y, down the page; its
 * local lambdas share that height and the page count.
 */
#include "core/reports/statisticsreport.h"

#include "core/data/datamodule.h"
#include "core/data/netstore.h"
#include "core/reports/formsheet.h"
#include "core/reports/reports.h"

#include <QSet>
#include <algorithm>

namespace vandrel::reports {

QList<SessionRecord> statisticsHistory(data::DataModule& dm, const Clock& clock)
{
    if (!dm.isShared())
        return readSessionRecords(dm.netDb);
    data::NetStore store(dm.netStore(), clock);
    return sessionRecordsOf(store);
}

QStringList netNamesOf(const QList<SessionRecord>& history)
{
    QSet<QString> seen;
    QStringList names;
    for (const SessionRecord& s : history) {
        if (!s.net.isEmpty() && !seen.contains(s.net)) {
            seen.insert(s.net);
            names.append(s.net);
        }
    }
    // "Tuesday Net" and "tuesday net" are two names to the set, so both are kept. The
    // case-sensitive comparison breaks their tie, which gives them a fixed order.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

StatisticsQuery yearQuery(const QDate& day)
{
    return {{}, QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
}

QList<StatisticsFigure> statisticsFigures(const NetStatistics& s)
{
    const auto number = [](int n) {
        return QString::number(n);
    };
    const auto decimal = [](double d) {
        return QString::number(d, 'f', 1);
    };
    // With no sessions there is no average, highest or lowest, so those values stay empty instead
    // of reading 0, while the plain counts still show 0. Average minutes has its own test on
    // sessionsWithMinutes.
    const bool any = s.sessions > 0;
    return {
        {QStringLiteral("Sessions"), number(s.sessions)},
        {QStringLiteral("Check-ins"), number(s.checkins)},
        {QStringLiteral("Average check-ins"), any ? decimal(s.averageCheckins) : QString()},
        {QStringLiteral("Highest check-ins"), any ? number(s.highestCheckins) : QString()},
        {QStringLiteral("Lowest check-ins"), any ? number(s.lowestCheckins) : QString()},
        {QStringLiteral("Unique stations"), number(s.uniqueStations)},
        {QStringLiteral("First-time stations"), number(s.firstTimeStations)},
        {QStringLiteral("Average minutes"),
         s.sessionsWithMinutes > 0 ? decimal(s.averageMinutes) : QString()},
        {QStringLiteral("Traffic handled"), number(s.trafficHandled)},
    };
}

QString statisticsScope(const StatisticsQuery& query)
{
    QString nets = query.nets.isEmpty() ? QStringLiteral("All nets") : query.nets.join(u", ");
    // An invalid date leaves that end open. Both ends are tested first, so the next two tests deal
    // with exactly one valid date.
    if (query.from.isValid() && query.to.isValid())
        return nets + QStringLiteral(", ") + rosterDate(query.from) + QStringLiteral(" to ") +
               rosterDate(query.to);
    if (query.from.isValid())
        return nets + QStringLiteral(", from ") + rosterDate(query.from);
    if (query.to.isValid())
        return nets + QStringLiteral(", to ") + rosterDate(query.to);
    return nets + QStringLiteral(", all dates");
}

// QList::mid takes a negative length as "up to the end", so without the clamp a count of -1 would
// return every station instead of none.
QList<StationAttendance> mostFrequentStations(const NetStatistics& stats, int count)
{
    // The attendance is in that order already.
    return stats.attendance.mid(0, std::max(count, 0));
}

QString shareText(double share)
{
    // Rounded to a whole percent: 2 of 3 sessions is 0.6667, times 100 is 66.67, shown as "67%".
    return QString::number(qRound(share * 100)) + u'%';
}

int layOutStatistics(QPagedPaintDevice& device, const StatisticsQuery& query,
                     const NetStatistics& stats, const QList<ChartPainter>& charts)
{
    constexpr double kLine = 0.22;
    constexpr double kChartHeight = 3.8;
    FormSheet sheet(device);
    const double w = sheet.width();
    int pages = 1;
    double y = 0;
    const auto newPage = [&] {
        sheet.newPage();
        ++pages;
        y = 0;
    };

    sheet.text(QRectF(0, y, w, 0.4), QStringLiteral("Net Statistics"), 14, true, Qt::AlignCenter);
    y += 0.45;
    sheet.text(QRectF(0, y, w, kLine), statisticsScope(query), 10, false, Qt::AlignCenter);
    y += 2 * kLine;
    for (const StatisticsFigure& f : statisticsFigures(stats)) {
        sheet.text(QRectF(0, y, 2.2, kLine), f.caption + u':', 10, true);
        sheet.text(QRectF(2.2, y, w - 2.2, kLine), f.value, 10);
        y += kLine;
    }
    y += kLine;

    for (const ChartPainter& chart : charts) {
        // The heading takes 0.89 and the nine figures with their gap 2.20, so the first chart
        // starts at 3.09. On a sheet 10 high it fits and moves y to 7.11; a second would end at
        // 10.91 and so starts a new page.
        if (y + kChartHeight > sheet.height())
            newPage();
        sheet.paint(QRectF(0, y, w, kChartHeight), chart);
        y += kChartHeight + kLine;
    }

    // Call sign, name, sessions, share, first, last, longest run.
    const double columns[] = {0, 1.1, 3.0, 3.8, 4.5, 5.4, 6.3};
    // A column ends where the next begins, so Name runs from 1.1 to 3.0. The last one has no
    // successor and takes the rest of the width.
    const auto right = [&](int c) {
        return c == 6 ? w : columns[c + 1];
    };
    const auto heads = [&] {
        const QString titles[] = {QStringLiteral("Call Sign"),  QStringLiteral("Name"),
                                  QStringLiteral("Sessions"),   QStringLiteral("Share"),
                                  QStringLiteral("First"),      QStringLiteral("Last"),
                                  QStringLiteral("Longest Run")};
        for (int c = 0; c < 7; ++c)
            sheet.text(QRectF(columns[c], y, right(c) - columns[c], kLine), titles[c], 10, true);
        y += kLine;
        sheet.rule(0, w, y);
        y += 0.04;
    };
    // The title and the heads need 0.56 together, so a free space of three lines, 0.66, keeps them
    // on one page.
    if (y + 3 * kLine > sheet.height())
        newPage();
    sheet.text(QRectF(0, y, w, kLine), QStringLiteral("Attendance"), 12, true);
    y += kLine + 0.08;
    heads();
    for (const StationAttendance& a : stats.attendance) {
        if (y + kLine > sheet.height()) {
            newPage();
            heads();
        }
        const QString cells[] = {a.callsign,
                                 a.name,
                                 QString::number(a.sessions),
                                 shareText(a.share),
                                 rosterDate(a.first),
                                 rosterDate(a.last),
                                 QString::number(a.longestRun)};
        for (int c = 0; c < 7; ++c)
            sheet.text(QRectF(columns[c], y, right(c) - columns[c], kLine), cells[c], 10);
        y += kLine;
    }
    sheet.finish();
    return pages;
}

} // namespace vandrel::reports
