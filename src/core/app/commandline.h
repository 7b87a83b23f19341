#pragma once

// The program's modes that print an answer and end, with no window and nothing read from or
// written to the data directory, so that they run without a display (on the club's server,
// say).
#include <QByteArray>
#include <QStringList>
#include <optional>

namespace vandrel {

// What such a mode prints on standard output and standard error, and its exit code.
struct CommandLineResult
{
    int exitCode = 0;
    QByteArray out;
    QByteArray err;
};

// The mode the arguments (those after the program's name) ask for, run; nothing when they ask
// for the windows. The one mode:
//   --shared-role-sql ROLE DATABASE   the SQL an administrator runs to make a station's login
//                                     role (data::sharedRoleSql); exit code 1 with the reason
//                                     for a name PostgreSQL cannot hold, 2 with the usage for
//                                     other arguments than these two.
std::optional<CommandLineResult> runCommandLine(const QStringList& arguments);

} // namespace vandrel
