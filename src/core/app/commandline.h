#pragma once

// The program's modes that print an answer and end, with no window and nothing read from or
// written to the data directory, so that they run without a display (on the club's server,
// say).
#include <QByteArray>
#include <QString>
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

// The program's version, as the windows and --version show it.
inline const QString kProgramVersion = QStringLiteral("2.0.0");

// What --version prints: the version, the copyright and the licence.
QByteArray versionText();

// The mode the arguments (those after the program's name) ask for, run; nothing when they ask
// for the windows. The modes:
//   --help, -h                        the usage, exit code 0
//   --version                         versionText(), exit code 0
//   --shared-role-sql ROLE DATABASE   the SQL an administrator runs to make a station's login
//                                     role (data::sharedRoleSql); exit code 1 with the reason
//                                     for a name PostgreSQL cannot hold, 2 with the usage for
//                                     other arguments than these two.
std::optional<CommandLineResult> runCommandLine(const QStringList& arguments);

} // namespace vandrel
