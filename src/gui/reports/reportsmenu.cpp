/*
 * Builds the Reports menu and returns its actions unconnected, so the caller decides what each one
 * opens.
 */
#include "gui/reports/reportsmenu.h"

#include <QMenu>
#include <QMenuBar>

namespace vandrel::gui {

namespace {

QAction* item(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    // The object name lets an action be found by name, whatever its visible text is.
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

ReportsMenu buildReportsMenu(QMenuBar* bar, QAction* before)
{
    ReportsMenu m;
    // The bar is the parent and deletes the menu with its actions; the returned struct only points
    // to them.
    m.menu = new QMenu(QStringLiteral("&Reports"), bar);
    m.menu->menuAction()->setObjectName(QStringLiteral("rptmnu"));
    bar->insertMenu(before, m.menu);
    m.ics309 = item(m.menu, "ics309mnu", QStringLiteral("ICS-&309 Communications Log..."));
    m.ics214 = item(m.menu, "ics214mnu", QStringLiteral("ICS-&214 Activity Log..."));
    m.netReport = item(m.menu, "netrptmnu", QStringLiteral("&Net Report..."));
    m.menu->addSeparator();
    m.statistics = item(m.menu, "statsmnu", QStringLiteral("&Statistics..."));
    m.exportCsv = item(m.menu, "csvmnu", QStringLiteral("&Export CSV..."));
    return m;
}

} // namespace vandrel::gui
