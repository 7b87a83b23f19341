#pragma once

#include "core/licence/service.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace vandrel {
struct AppPaths;
}

namespace vandrel::licence {

// The operator's daily update of the licence data: whether it is on, at what time of day, of
// which services and, for a station that keeps only some states, which ones.
struct UpdateSchedule
{
    bool enabled = false;
    QTime at{3, 0};
    bool gmrs = false;
    bool ham = true;
    QStringList states; // upper-case two-letter codes; empty: every state

    QList<Service> services() const;
    bool operator==(const UpdateSchedule&) const = default;
};

// What the program remembers of the scheduled runs.
struct ScheduleLog
{
    QDateTime lastRun;  // when the last run that ended (done or failed) began
    QString lastNotice; // what it said
    bool lastFailed = false;
    // Per service, the day of its last run that imported: the days before it are in.
    QDate hamCovered;
    QDate gmrsCovered;

    QDate covered(Service service) const
    {
        return service == Service::Gmrs ? gmrsCovered : hamCovered;
    }
    void setCovered(Service service, QDate day)
    {
        (service == Service::Gmrs ? gmrsCovered : hamCovered) = day;
    }
    bool operator==(const ScheduleLog&) const = default;
};

struct ScheduleFile
{
    UpdateSchedule schedule;
    ScheduleLog log;
    QString problem; // a file that could not be read or used: said, and the schedule is off
};

// updates.ini in the data directory, apart from net.cfg, whose record is fixed.
QString scheduleFile(const AppPaths& paths);
// A missing file gives the defaults (off) and no problem.
ScheduleFile loadSchedule(const AppPaths& paths);
// Replaces the file whole; throws IoError when it cannot be written (the old one stays).
void saveSchedule(const AppPaths& paths, const UpdateSchedule& schedule, const ScheduleLog& log);

// Whether a scheduled update is to start now. It is due from its time of day to the end of
// that day, once: one that could not run at its time (the program was closed, a net or
// another licence update was running) runs as soon as it can the same day, and a day whose
// chance passed before midnight is skipped.
enum class ScheduleState
{
    Off,        // not switched on, or no service chosen
    NotYet,     // today's time has not come
    DoneToday,  // a run began today at or after today's time
    HeldForNet, // due, but a net runs: it waits for the net's end
    Due
};
ScheduleState scheduleState(const UpdateSchedule& schedule, const QDateTime& now,
                            const QDateTime& lastRun, bool netRunning);

// The days whose daily archives a run on `today` fetches, oldest first: from the day of the
// last run that imported (`covered`) to yesterday, at most the six days before today, Sundays
// left out (the FCC publishes no changes for them). Only yesterday when nothing was imported
// yet. Given as the download's day names, "mon" to "sat".
QStringList scheduledDays(const QDate& covered, const QDate& today);

// Parses a list of state codes typed as "IL, WI" (spaces or commas between). Nothing when a
// code is not two letters; `bad` then names it.
std::optional<QStringList> parseStates(const QString& text, QString* bad = nullptr);

} // namespace vandrel::licence
