/*
 * Answers the options that need no more than a text in reply: help, version and the SQL for a
 * shared database role. The outcome is handed back as output, error text and exit code instead of
 * being printed here. An empty optional means that the arguments are not for this code and the
 * caller has to deal with them.
 */
#include "core/app/commandline.h"

#include "core/app/errors.h"
#include "core/app/startup.h"
#include "core/data/sharedschema.h"

namespace vandrel {

namespace {

const QString kRoleSqlOption = QStringLiteral("--shared-role-sql");

// The role option is spelled out here as well as in kRoleSqlOption, so the two must change
// together.
const char* const kUsage =
    "Usage: vandrel [NEW]\n"
    "       vandrel --shared-role-sql ROLE DATABASE\n"
    "       vandrel --help | --version\n"
    "\n"
    "Logs the check-ins of a radio club's net (amateur radio and GMRS).\n"
    "\n"
    "  NEW                      delete net.db, net.cfg and fcc.db from the data\n"
    "                           directory (~/.config/Vandrel) and start afresh\n"
    "  --shared-role-sql ROLE DATABASE\n"
    "                           print the SQL that makes a station's login role on\n"
    "                           the club's shared PostgreSQL database, and exit\n"
    "  --help                   print this text and exit\n"
    "  --version                print the version and the licence, and exit\n";

} // namespace

QByteArray versionText()
{
    return "Vandrel " + kProgramVersion.toUtf8() +
           "\n"
           "Copyright (C) 2026 the Vandrel developers\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later "
           "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Just the first argument selects the answer: "--help NEW" gives the help text, while "NEW --help"
// gives nullopt.
std::optional<CommandLineResult> runCommandLine(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    CommandLineResult result;
    // Asked for on their own or before anything else, as other programs answer them.
    if (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        result.out = kUsage;
        return result;
    }
    if (arguments.first() == QLatin1String("--version")) {
        result.out = versionText();
        return result;
    }
    if (arguments.first() != kRoleSqlOption)
        return std::nullopt;
    // The count includes the option itself, followed by ROLE and DATABASE.
    if (arguments.size() != 3) {
        result.exitCode = ExitUsage;
        result.err = "usage: vandrel " + kRoleSqlOption.toUtf8() + " ROLE DATABASE\n";
        return result;
    }
    try {
        // If this throws, the assignment never happens and out stays as it was, so the failure
        // shows in err and the exit code.
        result.out = data::sharedRoleSql(arguments.at(1), arguments.at(2)).toUtf8();
    } catch (const Error& e) {
        result.exitCode = ExitCannotStart;
        result.err = "vandrel: " + e.text().toUtf8() + '\n';
    }
    return result;
}

} // namespace vandrel
