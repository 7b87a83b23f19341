#pragma once

#include "core/reports/netstatistics.h"
#include "core/reports/statisticsreport.h"

#include <QDialog>
#include <QList>
#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace vandrel {
class Clock;
class Prompter;
} // namespace vandrel

namespace vandrel::gui {

class NumbersModel;
class Printing;
class ValueLabel;

// Attendance figures, the attendance table and three charts over the chosen nets and dates.
// The history is read once each time the window is opened and kept while it is open, so a
// change of nets or dates only computes again.
class StatisticsWindow : public QDialog
{
    Q_OBJECT

public:
    // Reads every stored session with its check-ins; throws Error.
    using HistoryReader = std::function<QList<reports::SessionRecord>()>;

    StatisticsWindow(Prompter& prompter, const Clock& clock, Printing& printing,
                     HistoryReader readHistory, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Reads the history, shows this year over every net and brings the window up.
    void showWithHistory();

    // The figures of the nets and dates chosen now.
    const reports::NetStatistics& statistics() const { return m_stats; }
    reports::StatisticsQuery query() const;
    // Fills figures, table and charts for the choice shown now.
    void recompute();

    bool printStatistics();
    bool saveStatisticsPdf();

    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* chartPage(QChartView*& view, QTableView*& table, NumbersModel*& model,
                       const char* name, const QString& tableName);
    void fillNets();
    bool anyNetChosen() const;
    void fillCharts();
    QList<reports::ChartPainter> chartPainters() const;

    Prompter& m_prompter;
    const Clock& m_clock;
    Printing& m_printing;
    HistoryReader m_readHistory;
    QList<reports::SessionRecord> m_history;
    reports::NetStatistics m_stats;
    QList<reports::StationAttendance> m_top;

    QListWidget* m_nets = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QList<ValueLabel*> m_figures;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_sortBy = nullptr;
    QTableView* m_attendance = nullptr;
    NumbersModel* m_attendanceModel = nullptr;
    QChartView* m_sessionChart = nullptr;
    QTableView* m_sessionTable = nullptr;
    NumbersModel* m_sessionModel = nullptr;
    QChartView* m_topChart = nullptr;
    QTableView* m_topTable = nullptr;
    NumbersModel* m_topModel = nullptr;
    QChartView* m_monthChart = nullptr;
    QTableView* m_monthTable = nullptr;
    NumbersModel* m_monthModel = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_pdf = nullptr;
    bool m_filling = false;
};

} // namespace vandrel::gui
