#pragma once

// A real net database in a throw-away home with everything a net window is built with.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/data/sqlite.h"
#include "gui/app/context.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDateTime>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVariant>

namespace vandrel::test {

struct NetRow
{
    QString name;
    QString sced;
    QString purp;
    QString controller;
    QVariant servtyp; // null for a net stored without one
    QString script;
};

class NetFixture
{
public:
    NetFixture() { dm.openDatabases(); }

    TempHome home;
    RunState run;
    gui::Windows windows;
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(19, 5, 9, 45))};
    ScriptedPrompter prompter;
    data::DataModule dm{home.paths(), clock};

    // Stores a net as a finished add would have, leaving the cursor on it.
    void addNet(const NetRow& net)
    {
        data::TableCursor& nets = dm.nets;
        nets.append();
        nets.setValue(QStringLiteral("name"), net.name);
        nets.setValue(QStringLiteral("Sced"), net.sced);
        nets.setValue(QStringLiteral("purp"), net.purp);
        nets.setValue(QStringLiteral("controller"), net.controller);
        nets.setValue(QStringLiteral("servtyp"), net.servtyp);
        nets.setValue(QStringLiteral("script"), net.script);
        nets.post();
    }

    // The nets as the file holds them, read through a connection of their own, by name:
    // name, Sced, purp, controller, servtyp (a null one as "<null>"), script.
    QList<QStringList> storedNets() const
    {
        data::Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        data::Statement st = c.prepare(QStringLiteral(
            "SELECT name, Sced, purp, controller, servtyp, script FROM nets ORDER BY name"));
        QList<QStringList> rows;
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < 6; ++i) {
                const QVariant v = st.column(i);
                row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << row;
        }
        return rows;
    }

    qint64 storedCount(const QString& table) const
    {
        data::Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        return c.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
};

} // namespace vandrel::test
