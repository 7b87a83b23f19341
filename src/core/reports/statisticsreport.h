#pragma once

#include "core/reports/netstatistics.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace vandrel {
class Clock;
}
namespace vandrel::data {
class DataModule;
}

namespace vandrel::reports {

// Every stored session with its check-ins: from net.db in one pass over each table, or through
// the net store from the shared database when this run keeps the net data there. Throws
// DbError.
QList<SessionRecord> statisticsHistory(data::DataModule& dm, const Clock& clock);

// The nets the history holds, each once, in alphabetical order.
QStringList netNamesOf(const QList<SessionRecord>& history);
// The calendar year of the given day, first and last day included, over every net.
StatisticsQuery yearQuery(const QDate& day);

// One line of the figures, as the window shows them and the paper prints them.
struct StatisticsFigure
{
    QString caption;
    QString value;
};
QList<StatisticsFigure> statisticsFigures(const NetStatistics& stats);
// What the figures are of: "Tuesday Net, 1/1/2026 to 12/31/2026"; "All nets" for no nets.
QString statisticsScope(const StatisticsQuery& query);
// The stations that attended most, at most `count`; of equal attendance by call sign.
QList<StationAttendance> mostFrequentStations(const NetStatistics& stats, int count);
// A share of the sessions as shown: "75%".
QString shareText(double share);

// Draws a chart on the page in the given rectangle of device pixels.
using ChartPainter = std::function<void(QPainter& painter, const QRectF& area)>;

// The statistics as one print job: the scope, the figures, each chart (a page of its own when
// the rest of the page is too short), then the attendance table, its heads repeated on every
// page. Returns the number of pages; throws IoError when the device refuses the job.
int layOutStatistics(QPagedPaintDevice& device, const StatisticsQuery& query,
                     const NetStatistics& stats, const QList<ChartPainter>& charts);

} // namespace vandrel::reports
