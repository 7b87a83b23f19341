#pragma once

#include <QList>
#include <QString>

namespace vandrel::data {

class Connection;

// One step of a database's schema: the statements that bring a file of the version before it
// to this version. A file's version is SQLite's user_version in its header; the templates are
// made at the newest version, so a fresh installation needs no step.
struct Migration
{
    int version;
    QString sql;
};

// The steps of net.db and fcc.db, oldest first. Version 1 is the layout the files were first
// made with (0, no version at all, is the same layout).
const QList<Migration>& netMigrations();
const QList<Migration>& licenceMigrations();

// The version the steps lead to: the newest this program knows.
int schemaVersion(const QList<Migration>& steps);

// Brings the open database up to the newest version, each step in a transaction of its own
// that also sets the version, so that a failing step leaves the file as it was before that
// step. A file of a newer version than the steps know is refused with a DbError naming it,
// and nothing is written. Throws DbError.
void migrate(Connection& db, const QList<Migration>& steps);

} // namespace vandrel::data
