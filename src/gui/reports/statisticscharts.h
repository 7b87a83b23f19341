#pragma once

#include "core/reports/netstatistics.h"

#include <QList>
#include <QPalette>
#include <QString>

class QChart;

namespace vandrel::gui {

enum class StatisticsChart
{
    PerSession,   // check-ins of each session over time
    MostFrequent, // the stations that attended most
    PerMonth      // new and returning stations of each month
};

// How many stations the chart of the most frequent ones shows.
inline constexpr int kMostFrequentCount = 20;

QString chartTitle(StatisticsChart kind);

// A chart of the figures, in the colours of the palette, with its title and axis titles;
// `top` is the stations of the most frequent chart. The caller owns it.
QChart* makeStatisticsChart(StatisticsChart kind, const reports::NetStatistics& stats,
                            const QList<reports::StationAttendance>& top, const QPalette& palette);
// Puts the palette's colours on a chart made above: background, texts, axes and series.
void applyChartPalette(QChart* chart, const QPalette& palette);
// Black on white with the palette's own highlight, for paper whatever the screen shows.
QPalette paperPalette(const QPalette& screen);

} // namespace vandrel::gui
