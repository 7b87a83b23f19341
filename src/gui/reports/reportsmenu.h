#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace vandrel::gui {

// The items of the Reports menu, for the windows that answer them.
struct ReportsMenu
{
    QMenu* menu = nullptr;
    QAction* ics309 = nullptr;
    QAction* ics214 = nullptr;
    QAction* netReport = nullptr;
    QAction* statistics = nullptr;
    QAction* exportCsv = nullptr;
};

// Puts the Reports menu on the bar, before the menu whose action is given (at the end when
// null).
ReportsMenu buildReportsMenu(QMenuBar* bar, QAction* before);

} // namespace vandrel::gui
