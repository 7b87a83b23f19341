#pragma once

#include "core/app/settings.h"
#include "core/data/licencetable.h"
#include "core/data/rowstore.h"
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"
#include "core/licence/service.h"

#include <QObject>
#include <functional>
#include <memory>

namespace vandrel {
class Clock;
}

namespace vandrel::data {

class SessionView;
class SharedLink;
struct SharedChange;

// The data module: both database connections, one cursor per table and the record rules that
// run on every post, whichever window posts. Owned by the main window for the whole run.
class DataModule : public QObject
{
    Q_OBJECT

public:
    DataModule(AppPaths paths, const Clock& clock, QObject* parent = nullptr);
    ~DataModule() override;

    Connection netDb;     // net.db; closed while the net data is on a shared database
    Connection licenceDb; // fcc.db

    TableCursor members;
    TableCursor nets;
    TableCursor sessions;      // table sessions, newest first
    TableCursor checkins;      // table checkin, detail of sess on session and date, by seq
    LicenceTable gmrsLicences; // GMRS licensees
    LicenceTable hamLicences;  // amateur licensees

    // Creates the data directory, copies a template where a database file is missing (or
    // net.db is empty) and opens everything. Throws IoError or DbError naming the file.
    // A licence database that cannot be opened does not stop this: the net tables open, the
    // licence tables stay closed and licenceProblem() says why. A damaged one (empty, not a
    // database, malformed, without its tables) is set aside and replaced by the template, and
    // licenceProblem() says that instead: the licence data can always be imported again.
    void openDatabases();
    void openDatabaseFiles();
    // What start-up has to tell about the licence database; empty when all is well.
    const QString& licenceProblem() const { return m_licenceProblem; }

    // Where the net tables are: net.db, or the club's shared database when shared.ini chooses
    // one and it could be reached at opening (else net.db, and sharedNotice() says why).
    RowStore& netStore() { return *m_netStore; }
    bool isShared() const { return m_shared != nullptr; }
    // The shared database in use, when there is one.
    SharedLink* sharedLink() const { return m_shared.get(); }
    // What opening has to tell about shared.ini, the shared database or the check-ins that
    // waited in this station's outbox; empty when all is well.
    const QString& sharedNotice() const { return m_sharedNotice; }
    void closeDatabases();
    void openLicenceDb();
    void closeLicenceDb();
    // Replaces fcc.db (and any journal or log of it) by the template.
    void copyLicenceTemplate();
    // Renames a damaged fcc.db to fcc.db.damaged-<date>-<time> (its journal goes with it),
    // puts the template in its place and opens that. The net database is not touched.
    // Returns the message that says so; throws IoError or DbError when it cannot be done.
    QString replaceDamagedLicenceDb(const QString& reason);
    // Compacts the licence database.
    void compress();
    // The number of licences of the service's table; 0 while the licence database is closed.
    qint64 licenceCount(licence::Service service) const;

    // While an import writes the licence tables on a connection of its own, this one stays
    // closed and whatever would read them says importRunningMessage() instead.
    void beginLicenceImport();
    void endLicenceImport() { m_licenceImportRunning = false; }
    bool licenceImportRunning() const { return m_licenceImportRunning; }

    // Whether this station runs a session of its own (the session workflow answers), which a
    // session started elsewhere must not take the place of.
    void setRunsOwnSession(std::function<bool()> runs) { m_runsOwnSession = std::move(runs); }

    // The main window, once it exists; the rules that touch it are skipped without one.
    void setView(SessionView* view) { m_view = view; }

    // A row of one of the net tables was stored, changed or deleted by another station: that
    // table's cursor takes it in where it stands (TableCursor::takeChangeFromElsewhere), and the
    // check-in count and the Quick Search list follow their cursors. A new session started
    // elsewhere becomes the shown one at a station that showed the newest and runs none of
    // its own. Other tables are ignored.
    void takeChangeFromElsewhere(const QString& table, qint64 rowid);
    // The same with what the shared database's notification carried: the row itself, so
    // that nothing is read, and a check-in of a session not shown costs nothing.
    void takeChangeFromElsewhere(const SharedChange& change);

    // Whether a stored session of that date carries the identifier.
    bool sessionIdTaken(const QString& id, const QString& date);

    // One Quick Search item per roster row, in call-sign order: callsign "=" Name.
    QStringList quickSearchItems() const;
    // Shows the number of check-ins of the current session on the main window.
    void showCheckinCount();
    // Shows on the main window whether the shared database is reached; nothing on net.db.
    void showSharedState();

    const AppPaths& paths() const { return m_paths; }

private:
    void copyTemplate(const QString& name, const QString& target);
    // Opens the net tables on the server shared.ini names, or on net.db.
    void openNetTables();
    void openLocalNetTables();
    // What waits in the station's outbox while the shared database is out of reach: how many
    // check-ins and which, and any row set aside as damaged; empty when nothing waits.
    QString waitingInOutbox() const;
    void sharedReconnected(const QStringList& refused);
    void useStore(RowStore* store);
    QStringList licenceTables() const;
    void connectRules();

    void sessionStateChanged();
    void sessAfterEdit();
    bool sessBeforePost();
    void sessAfterPost();
    bool checkinsBeforePost();
    void checkinsAfterPost();
    void checkinsFieldChange(const QString& name);
    void checkinsChanged();
    bool membersBeforePost();
    void membersAfterPost();
    void membersAfterDelete();
    void membersFieldChange(const QString& name);

    AppPaths m_paths;
    const Clock& m_clock;
    SqliteRowStore m_localStore{netDb};
    RowStore* m_netStore = &m_localStore;
    std::unique_ptr<SharedLink> m_shared;
    QString m_sharedNotice;
    SessionView* m_view = nullptr;
    std::function<bool()> m_runsOwnSession;
    QString m_licenceProblem;
    bool m_licenceImportRunning = false;
};

} // namespace vandrel::data
