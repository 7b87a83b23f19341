#pragma once

#include <QString>

namespace vandrel {

// Exit codes of the program besides 0.
enum ExitCode : int
{
    ExitCannotStart = 1,    // no usable home folder, data directory, lock, settings file or
                            // databases; or a command-line mode that cannot do what was asked
    ExitUsage = 2,          // the arguments of a command-line mode are wrong
    ExitAlreadyRunning = 3, // another Vandrel uses the data directory
    ExitNoSettings = 5      // the first start ended without saving the organisation settings
};

// Why the value of HOME cannot hold the data directory; empty when it can. The program then
// makes nothing: a data directory below "/" or in a home folder made up on the spot would
// hide the operator's real data.
QString homeProblem(const QString& home);

// What the operator reads when the databases cannot be opened at start. bytesFree is what
// the disk holding the data directory has left for this user (negative when unknown): a full
// disk shows up in SQLite as a bare "disk I/O error", which says nothing about what to do.
QString startFailureText(const QString& error, const QString& dataDir, qint64 bytesFree);

} // namespace vandrel
