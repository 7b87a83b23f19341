#include "core/data/sharedschema.h"

#include "core/app/errors.h"
#include "core/data/pgsql.h"
#include "core/data/sqlite.h"

#include <algorithm>

namespace vandrel::data {

namespace {

// The key of the advisory lock that orders the schema steps of all stations: "VANDREL" in
// ASCII, a number no other program is likely to pick.
constexpr qint64 SchemaLockKey = 0x56414E4452454C;

// The tables live in the schema every database has; the role's grants name it.
const QString SchemaName = QStringLiteral("public");

// PostgreSQL cuts longer names to this many bytes, which would make the role another one.
constexpr int MaxNameBytes = 63;

const QString Version1 = QStringLiteral(R"sql(
CREATE TABLE members (
  rowid    BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  callsign VARCHAR(15) NOT NULL,
  name     VARCHAR(50),
  location VARCHAR(50),
  current  BOOLEAN,
  phone    VARCHAR(12),
  handle   VARCHAR(50),
  mod      TIMESTAMP(3),
  arrl     BOOLEAN
);
CREATE INDEX members_callsign ON members (upper(callsign));
CREATE INDEX members_order ON members (callsign);

CREATE TABLE nets (
  rowid      BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  name       VARCHAR(100) NOT NULL,
  sced       VARCHAR(255) NOT NULL,
  purp       VARCHAR(1000) NOT NULL,
  script     TEXT,
  controller VARCHAR(60),
  servtyp    VARCHAR(5)
);

CREATE TABLE sessions (
  rowid   BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  session VARCHAR(20) NOT NULL,
  date    VARCHAR(10),
  stime   VARCHAR(8),
  etime   VARCHAR(8),
  control VARCHAR(50),
  netname VARCHAR(100),
  mod     TIMESTAMP(3),
  servtyp VARCHAR(5)
);
CREATE INDEX sessions_mod ON sessions (mod);
CREATE UNIQUE INDEX sessions_session ON sessions (session, date);

CREATE TABLE checkin (
  rowid    BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  callsign VARCHAR(15) NOT NULL,
  name     VARCHAR(50),
  location VARCHAR(50),
  date     VARCHAR(10) NOT NULL,
  member   BOOLEAN,
  session  VARCHAR(20) NOT NULL,
  chkonly  BOOLEAN,
  traffic  BOOLEAN,
  seq      TIMESTAMP(3) NOT NULL,
  uid      UUID NOT NULL UNIQUE DEFAULT gen_random_uuid()
);
-- Also serves the look-up of a session's check-ins.
CREATE UNIQUE INDEX checkin_once ON checkin (session, date, upper(callsign));

CREATE FUNCTION vandrel_notify_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  id BIGINT;
BEGIN
  IF TG_OP = 'DELETE' THEN
    id := OLD.rowid;
  ELSE
    id := NEW.rowid;
  END IF;
  PERFORM pg_notify('vandrel_changes', TG_TABLE_NAME || ':' || lower(TG_OP) || ':' || id);
  RETURN NULL;
END
$$;
CREATE TRIGGER members_changes AFTER INSERT OR UPDATE OR DELETE ON members
  FOR EACH ROW EXECUTE FUNCTION vandrel_notify_change();
CREATE TRIGGER nets_changes AFTER INSERT OR UPDATE OR DELETE ON nets
  FOR EACH ROW EXECUTE FUNCTION vandrel_notify_change();
CREATE TRIGGER sessions_changes AFTER INSERT OR UPDATE OR DELETE ON sessions
  FOR EACH ROW EXECUTE FUNCTION vandrel_notify_change();
CREATE TRIGGER checkin_changes AFTER INSERT OR UPDATE OR DELETE ON checkin
  FOR EACH ROW EXECUTE FUNCTION vandrel_notify_change();
)sql");

const QStringList& sharedTables()
{
    static const QStringList tables{QStringLiteral("members"), QStringLiteral("nets"),
                                    QStringLiteral("sessions"), QStringLiteral("checkin")};
    return tables;
}

QString checkedName(const QString& name, const char* what)
{
    const QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty() || utf8.size() > MaxNameBytes || utf8.contains('\0'))
        throw Error(QStringLiteral("The %1 name \"%2\" cannot be used: PostgreSQL takes 1 to %3 "
                                   "bytes without a NUL character.")
                        .arg(QString::fromLatin1(what), name, QString::number(MaxNameBytes)));
    return quotedName(name);
}

bool hasVersionTable(PgConnection& db)
{
    return db
        .scalar(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"),
                {QString(SchemaName + QStringLiteral(".vandrel_schema"))})
        .toBool();
}

// Every change announces its row on the rows channel, so that a station takes it in without
// reading it. The short form stays on the changes channel for stations of an older version
// that are running while this step is made (they read the row again, as they always did); at
// their next start the schema's version tells them this database is newer than they know.
const QString Version3 = QStringLiteral(R"sql(
CREATE OR REPLACE FUNCTION vandrel_notify_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  r RECORD;
  payload TEXT;
BEGIN
  IF TG_OP = 'DELETE' THEN
    r := OLD;
  ELSE
    r := NEW;
  END IF;
  PERFORM pg_notify('vandrel_changes', TG_TABLE_NAME || ':' || lower(TG_OP) || ':' || r.rowid);
  payload := json_build_object('table', TG_TABLE_NAME, 'op', lower(TG_OP), 'rowid', r.rowid,
                               'row', row_to_json(r))::text;
  -- NOTIFY takes less than 8000 bytes: a longer row is left for the station to read.
  IF octet_length(payload) >= 8000 THEN
    payload := json_build_object('table', TG_TABLE_NAME, 'op', lower(TG_OP),
                                 'rowid', r.rowid)::text;
  END IF;
  PERFORM pg_notify('vandrel_rows', payload);
  RETURN NULL;
END
$$;
)sql");

} // namespace

const QList<Migration>& sharedMigrations()
{
    static const QList<Migration> steps{
        {1, Version1},
        // When a session or check-in was last stored (net.db's step 3).
        {2, QStringLiteral("ALTER TABLE sessions ADD COLUMN changed TIMESTAMP(3);"
                           "ALTER TABLE checkin ADD COLUMN changed TIMESTAMP(3);")},
        {3, Version3},
        // One person once per session: the family of a GMRS licensee shares its call, each
        // under their own name.
        {4, QStringLiteral("DROP INDEX checkin_once;"
                           "CREATE UNIQUE INDEX checkin_once ON checkin "
                           "(session, date, upper(callsign), upper(coalesce(name, '')));")},
        // Net control's console (net.db's step 5).
        {5, QStringLiteral("ALTER TABLE checkin ADD COLUMN status VARCHAR(10),"
                           " ADD COLUMN lefttime TIMESTAMP(3), ADD COLUMN rechecks TEXT,"
                           " ADD COLUMN relayby VARCHAR(15), ADD COLUMN remarks VARCHAR(255),"
                           " ADD COLUMN preced VARCHAR(10), ADD COLUMN trafficto VARCHAR(50),"
                           " ADD COLUMN handled BOOLEAN;"
                           "ALTER TABLE sessions ADD COLUMN turncall VARCHAR(15),"
                           " ADD COLUMN turnseq TIMESTAMP(3);"
                           "ALTER TABLE nets ADD COLUMN regsess VARCHAR(3),"
                           " ADD COLUMN regpct VARCHAR(3);")},
    };
    return steps;
}

int storedSharedVersion(PgConnection& db)
{
    if (!hasVersionTable(db))
        return 0;
    return db
        .scalar(QStringLiteral("SELECT version FROM ") + quotedName(SchemaName) +
                QStringLiteral(".vandrel_schema"))
        .toInt();
}

void migrateShared(PgConnection& db, const QList<Migration>& steps)
{
    const int known = schemaVersion(steps);
    for (;;) {
        db.begin();
        try {
            // Whoever holds the lock may change the schema; the others read the version only
            // once that station has committed, so they see its work and skip it.
            db.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {SchemaLockKey});
            db.exec(QStringLiteral("SET LOCAL search_path = ") + quotedName(SchemaName));
            const int version = storedSharedVersion(db);
            if (version > known)
                throw DbError(db.server() +
                              QStringLiteral(": the shared database was written by a newer "
                                             "version of Vandrel (schema ") +
                              QString::number(version) +
                              QStringLiteral("; this version knows up to ") +
                              QString::number(known) + QStringLiteral(")."));
            const auto next = std::find_if(steps.cbegin(), steps.cend(), [version](const auto& s) {
                return s.version > version;
            });
            if (next == steps.cend()) {
                db.commit();
                return;
            }
            try {
                if (!hasVersionTable(db)) {
                    // At most one row: the unique index is over a constant.
                    db.execScript(QStringLiteral(
                        "CREATE TABLE vandrel_schema (version integer NOT NULL);"
                        "CREATE UNIQUE INDEX vandrel_schema_one ON vandrel_schema ((true));"
                        "INSERT INTO vandrel_schema VALUES (0);"));
                }
                db.execScript(next->sql);
            } catch (const PgError& e) {
                throw PgError(e.text() + QStringLiteral(" (in step ") +
                                  QString::number(next->version) +
                                  QStringLiteral(" of the shared schema)"),
                              e.sqlState());
            }
            db.exec(QStringLiteral("UPDATE vandrel_schema SET version = $1"), {next->version});
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

QString sharedRoleSql(const QString& role, const QString& database)
{
    const QString schema = quotedName(SchemaName);
    QStringList tables;
    QStringList sequences;
    for (const QString& table : sharedTables()) {
        tables << schema + u'.' + quotedName(table);
        // The identity columns' sequences have PostgreSQL's default names.
        sequences << schema + u'.' + quotedName(table + QStringLiteral("_rowid_seq"));
    }
    // One arg() call puts every name in at once, so a "%1" inside a name stays as it is. No
    // name goes into a comment: a line break in it would end the comment.
    return QStringLiteral(
               "-- A login role for a station of the net: the net's four tables and nothing\n"
               "-- else. Give it a password afterwards with \\password in psql.\n"
               "CREATE ROLE %1 LOGIN;\n"
               "-- The net's database is for the net alone: no role makes tables of its own.\n"
               "REVOKE CREATE ON SCHEMA %3 FROM PUBLIC;\n"
               "REVOKE TEMPORARY ON DATABASE %2 FROM PUBLIC;\n"
               "GRANT CONNECT ON DATABASE %2 TO %1;\n"
               "GRANT USAGE ON SCHEMA %3 TO %1;\n"
               "GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %4 TO %1;\n"
               "GRANT USAGE ON SEQUENCE %5 TO %1;\n"
               "-- Every start checks the schema version.\n"
               "GRANT SELECT ON TABLE %3.vandrel_schema TO %1;\n")
        .arg(checkedName(role, "role"), checkedName(database, "database"), schema,
             tables.join(QStringLiteral(", ")), sequences.join(QStringLiteral(", ")));
}

} // namespace vandrel::data
