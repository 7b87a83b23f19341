#include "core/data/schema.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"

namespace vandrel::data {

const QList<Migration>& netMigrations()
{
    static const QList<Migration> steps{
        // The roster's order (call signs by their bytes): showing its first people reads them
        // from this index instead of sorting them all.
        {2, QStringLiteral("CREATE INDEX IF NOT EXISTS members_order ON members (callsign)")},
        // When a session or check-in was last stored, so that a merge takes the copy edited
        // last; rows of before hold none and are compared by the time they were made.
        {3, QStringLiteral("ALTER TABLE sessions ADD COLUMN changed DATETIME;"
                           "ALTER TABLE checkin ADD COLUMN changed DATETIME")},
        // What the operator types for a session's incident forms: one row per session.
        {4,
         QStringLiteral("CREATE TABLE IF NOT EXISTS incidents (session VARCHAR(20) NOT NULL, date "
                        "VARCHAR(10) NOT NULL, incident VARCHAR(100), activation VARCHAR(50), "
                        "prepname VARCHAR(50), prepcall VARCHAR(15), PRIMARY KEY (session, "
                        "date))")},
        // Net control's console: each check-in's status, remarks and traffic, the session's
        // turn, and the net's rule for its regulars; rows of before hold none (In, Routine,
        // the default rule).
        {5, QStringLiteral("ALTER TABLE checkin ADD COLUMN status VARCHAR(10);"
                           "ALTER TABLE checkin ADD COLUMN lefttime DATETIME;"
                           "ALTER TABLE checkin ADD COLUMN rechecks TEXT;"
                           "ALTER TABLE checkin ADD COLUMN relayby VARCHAR(15);"
                           "ALTER TABLE checkin ADD COLUMN remarks VARCHAR(255);"
                           "ALTER TABLE checkin ADD COLUMN preced VARCHAR(10);"
                           "ALTER TABLE checkin ADD COLUMN trafficto VARCHAR(50);"
                           "ALTER TABLE checkin ADD COLUMN handled BOOLEAN;"
                           "ALTER TABLE sessions ADD COLUMN turncall VARCHAR(15);"
                           "ALTER TABLE sessions ADD COLUMN turnseq DATETIME;"
                           "ALTER TABLE nets ADD COLUMN regsess VARCHAR(3);"
                           "ALTER TABLE nets ADD COLUMN regpct VARCHAR(3)")},
    };
    return steps;
}

const QList<Migration>& licenceMigrations()
{
    static const QList<Migration> steps{
        // Look-ups by call sign; an import of an older version, stopped between storing its
        // rows and making the index again, left a table without it.
        {2, QStringLiteral("CREATE INDEX IF NOT EXISTS GEN_callsign ON GEN (callsign COLLATE "
                           "NOCASE); CREATE INDEX IF NOT EXISTS HEN_callsign ON HEN (callsign "
                           "COLLATE NOCASE)")},
        // What the licence header and the amateur file say of a licence's standing; rows
        // imported before hold none of it until the next import. The newest grant date of each
        // table tells how recent its data is.
        {3,
         QStringLiteral(
             "ALTER TABLE GEN ADD COLUMN cancelled VARCHAR(10);"
             "ALTER TABLE GEN ADD COLUMN opclass VARCHAR(1);"
             "ALTER TABLE GEN ADD COLUMN prevcall VARCHAR(10);"
             "ALTER TABLE HEN ADD COLUMN cancelled VARCHAR(10);"
             "ALTER TABLE HEN ADD COLUMN opclass VARCHAR(1);"
             "ALTER TABLE HEN ADD COLUMN prevcall VARCHAR(10);"
             "CREATE INDEX GEN_prevcall ON GEN (prevcall COLLATE NOCASE) "
             "WHERE prevcall <> '';"
             "CREATE INDEX HEN_prevcall ON HEN (prevcall COLLATE NOCASE) "
             "WHERE prevcall <> '';"
             "CREATE TABLE licence_data (tablename TEXT PRIMARY KEY COLLATE NOCASE, newest TEXT)")},
    };
    return steps;
}

int schemaVersion(const QList<Migration>& steps)
{
    return steps.isEmpty() ? 1 : steps.constLast().version;
}

void migrate(Connection& db, const QList<Migration>& steps)
{
    const int known = schemaVersion(steps);
    const int version = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > known)
        throw DbError(db.path() +
                      QStringLiteral(" was written by a newer version of Vandrel "
                                     "(schema ") +
                      QString::number(version) + QStringLiteral("; this version knows up to ") +
                      QString::number(known) + QStringLiteral(")."));
    for (const Migration& step : steps) {
        if (step.version <= version)
            continue;
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            db.exec(step.sql);
            db.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(step.version));
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

} // namespace vandrel::data
