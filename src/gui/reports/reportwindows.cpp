/*
 * Opens the report windows from the menu and keeps each one for reuse. Menu actions call the
 * getters, which make a window on first use with the owner as its parent. The QPointers turn null
 * if a window is destroyed, so the next request makes a new one instead of using a dead pointer.
 */
#include "gui/reports/reportwindows.h"

#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/reports/csvwindow.h"
#include "gui/reports/statisticswindow.h"

#include <QAction>

namespace vandrel::gui {

ReportWindows::ReportWindows(Context& ctx, data::DataModule& dm, Printing& printing, QWidget* owner)
    : QObject(owner), m_ctx(ctx), m_dm(dm), m_printing(printing), m_owner(owner)
{
    setObjectName(QStringLiteral("rptwindows"));
}

ReportWindows::~ReportWindows() = default;

const ReportsMenu& ReportWindows::addMenu(QMenuBar* bar, QAction* before)
{
    using Kind = SessionReportWindow::Kind;
    m_menu = buildReportsMenu(bar, before);
    // Gives back a handler that holds its kind by value, so no window is made until the item is
    // triggered.
    const auto showReport = [this](Kind kind) {
        return [this, kind] {
            show(sessionReport(kind));
        };
    };
    connectGuarded(m_ctx.prompter, m_menu.ics309, &QAction::triggered, this,
                   showReport(Kind::Ics309));
    connectGuarded(m_ctx.prompter, m_menu.ics214, &QAction::triggered, this,
                   showReport(Kind::Ics214));
    connectGuarded(m_ctx.prompter, m_menu.netReport, &QAction::triggered, this,
                   showReport(Kind::NetReport));
    connectGuarded(m_ctx.prompter, m_menu.exportCsv, &QAction::triggered, this,
                   [this] { show(csv()); });
    // This window has its own way of being shown, so it does not go through show like the others.
    connectGuarded(m_ctx.prompter, m_menu.statistics, &QAction::triggered, this,
                   [this] { statistics()->showWithHistory(); });
    return m_menu;
}

SessionReportWindow* ReportWindows::sessionReport(SessionReportWindow::Kind kind)
{
    // A reference, so the new window is stored in the array itself. The kind is used as the index
    // and must stay below 3.
    QPointer<SessionReportWindow>& window = m_windows[int(kind)];
    if (!window)
        window = new SessionReportWindow(kind, m_ctx, m_dm, m_printing, m_owner);
    return window;
}

CsvWindow* ReportWindows::csv()
{
    if (!m_csv)
        m_csv = new CsvWindow(m_ctx, m_dm, m_owner);
    return m_csv;
}

StatisticsWindow* ReportWindows::statistics()
{
    // The window gets a function for the history instead of the data, so nothing is read from the
    // store here.
    if (!m_statistics)
        m_statistics = new StatisticsWindow(
            m_ctx.prompter, m_ctx.clock, m_printing,
            [this] { return reports::statisticsHistory(m_dm, m_ctx.clock); }, m_owner);
    return m_statistics;
}

void ReportWindows::show(QWidget* window)
{
    // Showing does nothing for a window already open, so raising and activating bring it forward
    // from behind others.
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace vandrel::gui
