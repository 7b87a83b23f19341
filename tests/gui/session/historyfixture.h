#pragma once

// Three past sessions with their check-ins in a real net database, and the run-time values a
// window is built with.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "gui/app/context.h"
#include "testsupport.h"

namespace vandrel::test {

struct PastSession
{
    const char* id;
    const char* date;
    const char* netname;
    const char* control;
    const char* servtyp;
    int checkins;
};

// Oldest first; the cursor lists them newest first, so row 0 is the last one here.
inline const PastSession kPast[] = {
    {"1ADB0", "01/01/2026", "Tuesday Net", "Ann Able", "", 2},
    {"AB0D10", "02/10/2026", "Weather Net", "Bob Baker", "GMRS", 3},
    {"45CE1A9", "07/03/2026", "Evening Net", "Cy Cole", "HAM", 1},
};

// The session shown in a given row of the sessions grid.
inline const PastSession& pastAtRow(int row)
{
    return kPast[std::size(kPast) - 1 - row];
}

inline void addPastSessions(data::DataModule& dm, FixedClock& clock)
{
    for (const PastSession& s : kPast) {
        clock.advance(3'600'000);
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), QString::fromLatin1(s.id));
        dm.sessions.setValue(QStringLiteral("date"), QString::fromLatin1(s.date));
        dm.sessions.setValue(QStringLiteral("netname"), QString::fromLatin1(s.netname));
        dm.sessions.setValue(QStringLiteral("control"), QString::fromLatin1(s.control));
        dm.sessions.setValue(QStringLiteral("servtyp"), QString::fromLatin1(s.servtyp));
        dm.sessions.setValue(QStringLiteral("stime"), QStringLiteral("19:00"));
        dm.sessions.setValue(QStringLiteral("etime"), QStringLiteral("19:45"));
        dm.sessions.setValue(QStringLiteral("mod"), clock.now());
        dm.sessions.post(); // now the newest, so current
        for (int i = 0; i < s.checkins; ++i) {
            clock.advance(1000);
            dm.checkins.append();
            dm.checkins.setValue(QStringLiteral("callsign"), QStringLiteral("kd2ab%1").arg(i));
            dm.checkins.setValue(QStringLiteral("name"), QStringLiteral("operator %1").arg(i));
            dm.checkins.setValue(QStringLiteral("location"), QStringLiteral("springfield"));
            dm.checkins.setValue(QStringLiteral("date"), QString::fromLatin1(s.date));
            dm.checkins.setValue(QStringLiteral("traffic"), i == 0);
            dm.checkins.post();
        }
    }
}

// What a window is built with, on a data module of its own.
struct HistoryEnv
{
    explicit HistoryEnv(bool withSessions = true)
    {
        dm.openDatabases();
        if (withSessions)
            addPastSessions(dm, clock);
    }

    // A value of a session as stored, read on a connection of its own.
    QString stored(const char* id, const char* field) const
    {
        data::Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        return c
            .scalar(QStringLiteral("SELECT \"%1\" FROM sessions WHERE session = ?")
                        .arg(QLatin1String(field)),
                    {QString::fromLatin1(id)})
            .toString();
    }

    TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(9, 0))};
    RunState run;
    Settings settings{home.paths(), run};
    gui::Windows windows;
    ScriptedPrompter prompter;
    gui::Context ctx{home.paths(), run, settings, clock, prompter, windows};
    data::DataModule dm{home.paths(), clock};
};

} // namespace vandrel::test
