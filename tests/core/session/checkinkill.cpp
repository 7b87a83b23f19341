// Starts a session, checks one roster entry in and dies by SIGKILL the moment the check-in is
// stored, so a test can show that what the grid shows is already on disk.
// Usage: checkinkill <program dir> <data dir>
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/session/checkinentry.h"
#include "core/session/sessionworkflow.h"
#include "rosterpick.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: checkinkill <program dir> <data dir>\n");
        return 2;
    }
    vandrel::AppPaths paths{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
    vandrel::SystemClock clock;
    vandrel::RunState run;
    vandrel::data::DataModule dm(paths, clock);
    dm.openDatabases();
    vandrel::SessionWorkflow workflow(dm, run, clock);
    vandrel::CheckinEntry entry(dm, run, clock);
    workflow.startSession(QStringLiteral("Kill Net"), QStringLiteral("Ann"), QStringLiteral("HAM"));
    const auto outcome =
        entry.checkIn(vandrel::test::rosterPick(dm, QStringLiteral("K9XYZ=John Smith")), {});
    if (outcome.result != vandrel::CheckinEntry::Result::Added || dm.checkins.rowCount() != 1)
        return 3;
    std::raise(SIGKILL);
    return 0;
}
