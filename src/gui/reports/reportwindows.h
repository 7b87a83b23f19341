#pragma once

#include "gui/reports/reportsmenu.h"
#include "gui/reports/sessionreportwindow.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;
class CsvWindow;
class Printing;
class StatisticsWindow;

// The windows of the Reports menu, each made the first time it is asked for and kept from
// then on, so that what was typed in one stays between showings.
class ReportWindows : public QObject
{
    Q_OBJECT

public:
    ReportWindows(Context& ctx, data::DataModule& dm, Printing& printing, QWidget* owner);
    ~ReportWindows() override;

    // Adds the Reports menu to the bar before the given menu and connects its items.
    const ReportsMenu& addMenu(QMenuBar* bar, QAction* before);
    const ReportsMenu& menu() const { return m_menu; }

    SessionReportWindow* sessionReport(SessionReportWindow::Kind kind);
    CsvWindow* csv();
    StatisticsWindow* statistics();

private:
    void show(QWidget* window);

    Context& m_ctx;
    data::DataModule& m_dm;
    Printing& m_printing;
    QWidget* m_owner;
    ReportsMenu m_menu;
    QPointer<SessionReportWindow> m_windows[3];
    QPointer<CsvWindow> m_csv;
    QPointer<StatisticsWindow> m_statistics;
};

} // namespace vandrel::gui
