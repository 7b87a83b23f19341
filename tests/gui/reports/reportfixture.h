/*
 * Builds a ready-made home on disk and then opens it the way a running program would.
 * prepareReportHome writes settings and records through its own Settings and DataModule, which go
 * out of scope before it returns, so ReportEnv reads back only what was really stored. ReportEnv
 * then loads the settings, opens the databases and shows the main window, in that order, because
 * each step works on the result of the one before. Tests drive the window through mainfrm and
 * reach the report windows through reports.
 */
#pragma once

// A home with the organisation's settings, a net, two sessions of it (the newer, shown at
// start, with three check-ins) and a roster of two, and the main window over it as the
// program builds it.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "gui/app/context.h"
#include "gui/reports/reportwindows.h"
#include "gui/session/mainwindow.h"
#include "testsupport.h"

#include <memory>

namespace vandrel::test {

// The evening of the newer session, 03/07/2025, so that session is dated today for the window
// under test.
inline const QDateTime kReportNow(QDate(2025, 3, 7), QTime(21, 30));

inline void prepareReportHome(const AppPaths& paths)
{
    // Check-ins are stamped with the clock as they are stored.
    FixedClock clock(kReportNow);
    RunState run;
    Settings s(paths, run);
    s.loadcfg();
    s.record().orgname = QByteArrayLiteral("Test Club");
    s.record().orgcontact = QByteArrayLiteral("Ann Lee");
    s.record().defmode = 1;
    s.save();

    data::DataModule dm(paths, clock);
    dm.openDatabases();
    dm.nets.append();
    dm.nets.setValue(QStringLiteral("name"), QStringLiteral("Tuesday Net"));
    dm.nets.setValue(QStringLiteral("Sced"), QStringLiteral("Tuesdays 20:00"));
    dm.nets.setValue(QStringLiteral("purp"), QStringLiteral("Weekly net"));
    dm.nets.setValue(QStringLiteral("servtyp"), QStringLiteral("HAM"));
    dm.nets.post();
    const struct
    {
        const char* id;
        const char* date;
        const char* start;
        QStringList calls;
    } sessions[] = {
        {"A1", "03/01/2025", "19:00", {QStringLiteral("N0OLD")}},
        {"B2",
         "03/07/2025",
         "20:00",
         {QStringLiteral("KD2AAA"), QStringLiteral("KD2BBB"), QStringLiteral("N0OLD")}}};
    int order = 0;
    for (const auto& s2 : sessions) {
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), QString::fromLatin1(s2.id));
        dm.sessions.setValue(QStringLiteral("date"), QString::fromLatin1(s2.date));
        dm.sessions.setValue(QStringLiteral("stime"), QString::fromLatin1(s2.start));
        dm.sessions.setValue(QStringLiteral("etime"), QStringLiteral("20:45"));
        dm.sessions.setValue(QStringLiteral("control"), QStringLiteral("Bob Jones W9NCS"));
        dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("Tuesday Net"));
        // The stamps grow with the order of the list: A1 gets 21:31 and B2 gets 21:32, which makes
        // B2 the newer session.
        dm.sessions.setValue(QStringLiteral("mod"), kReportNow.addSecs(++order * 60));
        dm.sessions.post();
        int minute = 0;
        for (const QString& call : s2.calls) {
            dm.checkins.append();
            dm.checkins.setValue(QStringLiteral("callsign"), call);
            dm.checkins.setValue(QStringLiteral("name"),
                                 QString(QStringLiteral("Op ") + call.right(3)));
            dm.checkins.setValue(QStringLiteral("location"), QStringLiteral("Springfield"));
            dm.checkins.setValue(QStringLiteral("date"), QString::fromLatin1(s2.date));
            dm.checkins.setValue(QStringLiteral("traffic"), call == u"KD2BBB");
            const QDate day =
                QDate::fromString(QString::fromLatin1(s2.date), QStringLiteral("MM/dd/yyyy"));
            // The clock has to be moved before post(), which takes the stamp. The minutes restart
            // for each session, so the three check-ins of B2 are stamped 20:01, 20:02 and 20:03 on
            // 7 March.
            clock.set(QDateTime(day, QTime(20, ++minute)));
            dm.checkins.post();
        }
    }
    for (const char* call : {"W1AW", "K9XYZ"}) {
        dm.members.append();
        dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
        dm.members.setValue(QStringLiteral("Name"),
                            QString(QStringLiteral("Member ") + QLatin1String(call)));
        dm.members.setValue(QStringLiteral("location"), QStringLiteral("Ogdenville"));
        dm.members.setValue(QStringLiteral("current"), true);
        dm.members.post();
    }
}

struct ReportEnv
{
    ReportEnv()
    {
        prepareReportHome(home.paths());
        settings.loadcfg();
        dm = std::make_unique<data::DataModule>(home.paths(), clock);
        dm->openDatabases();
        mainfrm = std::make_unique<gui::MainWindow>(ctx, *dm);
        mainfrm->show();
        // Looked up by object name, so it is null if the window has no such child. The window owns
        // the object, and the pointer is good only as long as mainfrm lives.
        reports = mainfrm->findChild<gui::ReportWindows*>(QStringLiteral("rptwindows"));
    }

    TempHome home;
    FixedClock clock{kReportNow};
    ScriptedPrompter prompter;
    RunState run;
    Settings settings{home.paths(), run};
    gui::Windows windows;
    // The context is built from the members above it. Members are initialised in the order of
    // declaration, so it has to stay below them.
    gui::Context ctx{home.paths(), run, settings, clock, prompter, windows};
    // Declared before the window that works on it: members are destroyed in reverse order, so the
    // window goes first.
    std::unique_ptr<data::DataModule> dm;
    std::unique_ptr<gui::MainWindow> mainfrm;
    gui::ReportWindows* reports = nullptr;
};

} // namespace vandrel::test
