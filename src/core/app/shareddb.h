#pragma once

#include <QString>

namespace vandrel {

struct AppPaths;

// Where a shared net database lives. There is no password: libpq reads it from ~/.pgpass or a
// PostgreSQL service file, so no file of Vandrel's ever holds one.
struct SharedDbSettings
{
    QString host; // a host name, an IP address, or the full path of the server's socket folder
    int port = 5432;
    QString database;
    QString user;

    bool operator==(const SharedDbSettings&) const = default;
};

// The station's choice of database: its own net.db (the default) or a shared server.
struct SharedDbChoice
{
    bool useShared = false;
    // Kept while net.db is chosen, so that changing back finds the server as it was typed.
    SharedDbSettings server;

    bool operator==(const SharedDbChoice&) const = default;
};

// What shared.ini gave. A file that is missing gives net.db and no problem. A file that is
// there but cannot be read, is not as Vandrel writes it, or names a server that cannot be used
// gives net.db with the problem said in full; the server holds what could be read of it, for
// the operator to correct.
struct SharedDbLoad
{
    SharedDbChoice choice;
    QString problem;
};

// shared.ini in the data directory: kept apart from net.cfg, whose record is fixed and read by
// other installations.
QString sharedDbFile(const AppPaths& paths);

SharedDbLoad loadSharedDbChoice(const AppPaths& paths);

// Replaces shared.ini with the choice. Throws Error when the choice cannot be used
// (sharedDbProblem), and IoError when an existing shared.ini cannot be read (it is left as it
// is) or the new one cannot be written (the old one stays).
void saveSharedDbChoice(const AppPaths& paths, const SharedDbChoice& choice);

// Why the choice cannot be used, for a message box; empty when it can. This station's own
// database always can.
QString sharedDbProblem(const SharedDbChoice& choice);

// Which setting sharedDbProblem speaks of, for the window to put the cursor there.
enum class SharedDbField
{
    None,
    Host,
    Port,
    Database,
    User
};
SharedDbField sharedDbProblemField(const SharedDbChoice& choice);

} // namespace vandrel
