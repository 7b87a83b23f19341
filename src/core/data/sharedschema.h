#pragma once

// The club's shared net database on PostgreSQL: the tables of net.db (members, nets, sessions,
// checkin) with the same fields and lengths, their numbered schema steps, and the SQL an
// administrator runs to let a station's login role use them.
//
// How the tables differ from net.db:
// - column names are those of fields.h in lower case ("Name" is name, "Sced" is sced), the
//   form PostgreSQL folds unquoted names to, so SQL typed in psql needs no quotes;
// - every table has rowid, a BIGINT identity the server hands out, in the place of SQLite's
//   rowid, so a query that reads rowid reads the same on both;
// - booleans are BOOLEAN, and the DATETIME fields TIMESTAMP(3) without a time zone: the
//   station's local wall-clock time to the millisecond, as net.db holds it in text;
// - checkin has uid, a UUID the station makes for each check-in, so that sending a check-in
//   again after a lost answer never stores it twice;
// - one check-in per call sign (letter case ignored) for a session and date, and one session
//   per session id and date, are rules of the tables: two stations cannot both store one;
// - every insert, update and delete sends, when its transaction commits, a notification on
//   sharedRowsChannel that carries the row (sharedchange.h), and one on sharedChangesChannel
//   with the payload "table:op:rowid" (op being insert, update or delete), which stations of
//   versions before the rows channel listen to.
#include "core/data/schema.h"

#include <QList>
#include <QString>

namespace vandrel::data {

class PgConnection;

inline const QString sharedChangesChannel = QStringLiteral("vandrel_changes");
inline const QString sharedRowsChannel = QStringLiteral("vandrel_rows");

// The steps of the shared database, oldest first; version 1 makes the tables.
const QList<Migration>& sharedMigrations();

// The version the database holds: 0 for one without Vandrel's tables. Throws DbError.
int storedSharedVersion(PgConnection& db);

// Brings the database up to the newest version of steps. Each step runs in a transaction of
// its own that also sets the version, under a lock on the database, so that two stations
// starting at once on an empty database make the tables once: the second finds them made. A
// database already at the newest version is only read, so a station's role needs no right to
// make tables. A database of a newer version than the steps know is refused with a DbError
// naming the server and both versions, and nothing is written. Throws DbError.
void migrateShared(PgConnection& db, const QList<Migration>& steps = sharedMigrations());

// The SQL an administrator runs, as the owner of the database and after Vandrel has made the
// tables, to make a login role that may connect to database and read and write the four
// tables and nothing else (it may read the schema version, which every start checks). It
// holds no password: the administrator gives one with \password in psql. Throws Error for a
// name PostgreSQL cannot hold (empty, longer than 63 bytes, a NUL character).
QString sharedRoleSql(const QString& role, const QString& database);

} // namespace vandrel::data
