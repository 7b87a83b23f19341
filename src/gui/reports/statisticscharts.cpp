/*
 * Builds the charts of the statistics and gives them their colours. makeStatisticsChart picks the
 * builder for the kind, which sets up series, axes and texts without colours, then adds the title
 * and hands the chart to applyChartPalette. As the colours come in that last step alone, the same
 * function can recolour a chart that is already on show, and paperPalette supplies the colours for
 * paper. Each builder notes its highest value while filling its series, and countAxis scales the
 * number axis from it.
 */
#include "gui/reports/statisticscharts.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QLocale>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>

namespace vandrel::gui {

namespace {

// Up to this many sessions each shows as a point as well.
constexpr int kMarkedSessions = 60;
// Up to this many months each is named under its bar.
constexpr int kLabelledMonths = 36;

// Makes an axis from 0 up to the first multiple of the step that is not below `highest`. For 23
// the step becomes 5 and the top 25; for 60 the steps 1, 2, 5 and 10 are too small, so it is 20
// with the top at 60. A highest of 0 still gives the range 0 to 1.
QValueAxis* countAxis(const QString& title, int highest)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%d"));
    // Ticks on whole numbers only: 1, 2 or 5 times a power of ten apart, five or so of them.
    int step = 1;
    // The break below leaves only the inner loop; the outer one then ends by its own condition,
    // which is the same test turned round.
    for (int scale = 1; step * 5 < highest; scale *= 10) {
        for (int f : {1, 2, 5}) {
            step = f * scale;
            if (step * 5 >= highest)
                break;
        }
    }
    // The division rounds up to whole steps, and at least one step is kept so that the range is
    // never empty.
    const int top = std::max(1, (highest + step - 1) / step) * step;
    axis->setRange(0, top);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setMinorTickCount(0);
    return axis;
}

QChart* perSession(const reports::NetStatistics& stats)
{
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("Check-ins"));
    QList<QPointF> points;
    points.reserve(stats.perSession.size());
    int highest = 0;
    for (const reports::SessionPoint& p : stats.perSession) {
        // A session without a valid start time stands at midnight of its date.
        const QDateTime at(p.date, p.start.isValid() ? p.start : QTime(0, 0), Qt::UTC);
        points.append(QPointF(double(at.toMSecsSinceEpoch()), p.checkins));
        highest = std::max(highest, p.checkins);
    }
    series->replace(points);
    series->setPointsVisible(points.size() <= kMarkedSessions);
    chart->addSeries(series);

    auto* dates = new QDateTimeAxis;
    dates->setTitleText(QStringLiteral("Session date"));
    dates->setFormat(QStringLiteral("M/d/yyyy"));
    dates->setTickCount(6);
    if (!points.isEmpty()) {
        // A single day still gets a width to stand in.
        constexpr qint64 kDay = 24LL * 3600 * 1000;
        // The ends of the axis are taken from the first and last point without a search, so
        // perSession has to come in time order.
        const auto first = qint64(points.first().x());
        const auto last = qint64(points.last().x());
        // When first and last fall on the same instant, one day is added on either side, which
        // puts the point in the middle of a two-day range.
        dates->setRange(QDateTime::fromMSecsSinceEpoch(first - (first == last ? kDay : 0), Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(last + (first == last ? kDay : 0), Qt::UTC));
    }
    // An axis can be attached only once both it and the series belong to the chart, so addSeries
    // and addAxis come before attachAxis here and in the other builders.
    chart->addAxis(dates, Qt::AlignBottom);
    series->attachAxis(dates);
    QValueAxis* counts = countAxis(QStringLiteral("Check-ins"), highest);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    chart->legend()->hide();
    return chart;
}

// Expects `top` with the most frequent station first and fills bars and call signs from its end,
// in step, since a bar finds its name by position alone. Stations with 9, 7 and 4 sessions are
// appended as 4, 7, 9.
QChart* mostFrequent(const QList<reports::StationAttendance>& top)
{
    auto* chart = new QChart;
    auto* set = new QBarSet(QStringLiteral("Sessions attended"));
    QStringList calls;
    int highest = 0;
    // The bars go up from the bottom: the most frequent station stands at the top.
    for (qsizetype i = top.size() - 1; i >= 0; --i) {
        set->append(top[i].sessions);
        calls.append(top[i].callsign);
        highest = std::max(highest, top[i].sessions);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* stations = new QBarCategoryAxis;
    stations->setTitleText(QStringLiteral("Station"));
    stations->append(calls);
    stations->setTruncateLabels(false); // a call sign is short, and cut it says nothing
    chart->addAxis(stations, Qt::AlignLeft);
    series->attachAxis(stations);
    QValueAxis* counts = countAxis(QStringLiteral("Sessions attended"), highest);
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(counts);
    chart->legend()->hide();
    return chart;
}

// Stacks the new and returning stations of each month in one bar. The order of the two sets
// matters: the first one appended gets the highlight colour in applyChartPalette.
QChart* perMonth(const reports::NetStatistics& stats)
{
    auto* chart = new QChart;
    auto* fresh = new QBarSet(QStringLiteral("New"));
    auto* returning = new QBarSet(QStringLiteral("Returning"));
    QStringList months;
    int highest = 0;
    const QLocale c = QLocale::c();
    for (const reports::MonthCounts& m : stats.perMonth) {
        fresh->append(m.newStations);
        returning->append(m.returningStations);
        months.append(c.toString(m.month, QStringLiteral("MMM yyyy")));
        // The bars are stacked, so the axis must reach the sum: 4 new and 11 returning stations
        // need 15, not 11.
        highest = std::max(highest, m.newStations + m.returningStations);
    }
    auto* series = new QStackedBarSeries;
    series->append(fresh);
    series->append(returning);
    chart->addSeries(series);
    auto* axis = new QBarCategoryAxis;
    axis->append(months);
    // Up to 12 months are named upright, 13 to 36 turned by 90 degrees, and from 37 on the axis
    // title gives just the first and last month.
    if (months.size() > kLabelledMonths && !stats.perMonth.isEmpty()) {
        // Too many to read side by side: the table beside the chart names each month.
        axis->setLabelsVisible(false);
        axis->setTitleText(
            QStringLiteral("Month, %1 to %2")
                .arg(c.toString(stats.perMonth.first().month, QStringLiteral("MMM yyyy")),
                     c.toString(stats.perMonth.last().month, QStringLiteral("MMM yyyy"))));
    } else {
        axis->setTitleText(QStringLiteral("Month"));
        axis->setTruncateLabels(false);
        if (months.size() > 12)
            axis->setLabelsAngle(-90);
    }
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    QValueAxis* counts = countAxis(QStringLiteral("Stations"), highest);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

} // namespace

QString chartTitle(StatisticsChart kind)
{
    switch (kind) {
    case StatisticsChart::PerSession:
        return QStringLiteral("Check-ins per Session");
    case StatisticsChart::MostFrequent:
        return QStringLiteral("The %1 Most Frequent Stations").arg(kMostFrequentCount);
    case StatisticsChart::PerMonth:
        break;
    }
    return QStringLiteral("New and Returning Stations per Month");
}

QChart* makeStatisticsChart(StatisticsChart kind, const reports::NetStatistics& stats,
                            const QList<reports::StationAttendance>& top, const QPalette& palette)
{
    QChart* chart = nullptr;
    switch (kind) {
    case StatisticsChart::PerSession:
        chart = perSession(stats);
        break;
    case StatisticsChart::MostFrequent:
        chart = mostFrequent(top);
        break;
    case StatisticsChart::PerMonth:
        chart = perMonth(stats);
        break;
    }
    chart->setTitle(chartTitle(kind));
    // paintChart renders a chart as soon as it is made, so its drawing must not depend on an
    // animation having run.
    chart->setAnimationOptions(QChart::NoAnimation);
    applyChartPalette(chart, palette);
    return chart;
}

// Sets colours and the line's pen but leaves data, title and ranges alone, so it can be called
// again on the same chart whenever the palette changes.
void applyChartPalette(QChart* chart, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    chart->setBackgroundBrush(palette.brush(QPalette::Window));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setTitleBrush(text);
    chart->legend()->setLabelColor(text);
    const QList<QAbstractAxis*> axes = chart->axes();
    for (QAbstractAxis* axis : axes) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        axis->setLinePenColor(text);
        axis->setGridLineColor(palette.color(QPalette::Mid));
    }
    // The series in the highlight, a second one in a colour between it and the text.
    const QColor first = palette.color(QPalette::Highlight);
    const QColor second = palette.color(QPalette::Dark);
    const QList<QAbstractSeries*> all = chart->series();
    for (QAbstractSeries* series : all) {
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            QPen pen(first);
            pen.setWidthF(2);
            line->setPen(pen);
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            // Sets are coloured by position: the first gets the highlight and any later one the
            // second colour, so a third set would look like the second.
            const QList<QBarSet*> sets = bars->barSets();
            for (qsizetype i = 0; i < sets.size(); ++i) {
                const QColor fill = i == 0 ? first : second;
                sets[i]->setColor(fill);
                sets[i]->setBorderColor(fill);
            }
        }
    }
}

// The constructor takes a button and a window colour and works out the text from the window: black
// on a light one. Mid and Dark are then set to fixed greys, because applyChartPalette draws the
// grid lines and the second bar set with them.
QPalette paperPalette(const QPalette& screen)
{
    QPalette paper(Qt::black, Qt::white);
    paper.setColor(QPalette::Highlight, screen.color(QPalette::Highlight));
    paper.setColor(QPalette::Mid, QColor(0xc0, 0xc0, 0xc0));
    paper.setColor(QPalette::Dark, QColor(0x70, 0x70, 0x70));
    return paper;
}

} // namespace vandrel::gui
