#pragma once

#include "core/app/settings.h"
#include "core/data/checkinmodel.h"
#include "core/data/licencetable.h"
#include "core/data/netsmodel.h"
#include "core/data/netstore.h"
#include "core/data/peoplemodel.h"
#include "core/data/rowstore.h"
#include "core/data/sessionsmodel.h"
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

class SharedLink;
struct SharedChange;

// The data module: both database connections, the net tables as commands (store()) with the
// row models that follow them, one cursor per table and the record rules that run on every
// post, whichever window posts. Owned by the main window for the whole run.
//
// While some windows still work through the cursors and others through the commands, a bridge
// keeps every view current: a row a command stored is taken in by that table's cursor, a row
// a cursor posted or deleted is announced to the models, and a change from another station
// reaches the cursors and the models once each.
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
    // The net tables as explicit commands, over netStore() (it follows the shared database in
    // and out): what a window stores goes through here, and every model follows it.
    NetStore& store() { return *m_commands; }
    // The check-ins of the shown session, for the check-in grid and the count: the session of
    // the sessions cursor's current row, followed as it moves. Read again when the databases
    // open and when the shared database comes back.
    CheckinModel& checkinList() { return *m_checkinList; }
    // The whole roster in Quick Search order, each row with the person's key (KeyRole): the
    // look-ups of a call sign at check-in. Read when first asked for after the databases
    // opened, so that a big roster costs start-up nothing until a window shows it.
    PeopleModel& people();
    // The same model unread, for a view to be bound to at start-up: its rows come when
    // people() is first asked for.
    PeopleModel& peopleModel() { return *m_people; }
    // The nets in their order, each row with the net's key (KeyRole): the net windows' lists
    // and the script of the shown session's net. Read when the databases open.
    NetsModel& netList() { return *m_nets; }
    // Every session, newest first, each row the session's record: read when first asked for
    // after the databases opened (years of sessions cost start-up nothing), then followed.
    SessionsModel& sessionList();
    // The session a check-in goes to: the one the check-in list shows, or, after another
    // station deleted that one, the session that is gone (so that a check-in is refused, not
    // filed into whichever session is shown next) until the operator shows another.
    SessionKey checkinSession() const;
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

    // The roster was stored or replaced outside its cursor's own posts (an import): the Quick
    // Search list starts again (rosterRestarted).
    void restartRoster() { Q_EMIT rosterRestarted(); }

    // A row of one of the net tables was stored, changed or deleted by another station: that
    // table's cursor takes it in where it stands (TableCursor::takeChangeFromElsewhere), the
    // models take it from store().announce(), and the check-in count and the Quick Search list
    // follow. A new session started elsewhere becomes the shown one at a station that showed
    // the newest and runs none of its own. Other tables are ignored.
    void takeChangeFromElsewhere(const QString& table, qint64 rowid);
    // The same with what the shared database's notification carried: the row itself, so
    // that nothing is read, and a check-in of a session not shown costs nothing.
    void takeChangeFromElsewhere(const SharedChange& change);

    // Whether a stored session of that date carries the identifier.
    bool sessionIdTaken(const QString& id, const QString& date);
    // The session the windows show (the sessions cursor's current row) as it is stored;
    // nothing when there is none.
    std::optional<Session> shownSessionRecord() const;

    // One Quick Search item per roster row, in call-sign order: callsign "=" Name.
    QStringList quickSearchItems() const;
    // Shows the number of check-ins of the current session on the main window.
    void showCheckinCount();
    // Shows on the main window whether the shared database is reached; nothing on net.db.
    void showSharedState();

    const AppPaths& paths() const { return m_paths; }

Q_SIGNALS:
    // What the rules tell whoever shows the data (the main window observes them; nothing
    // here knows a window):
    // the session row began or ended being typed into (inserting: a new row). New Session
    // may be offered when newOffered, End Session when endOffered.
    void sessionButtonsChanged(bool newOffered, bool endOffered);
    // a box of the shown session was typed into: there is something for Save Changes.
    void sessionEdited();
    void checkinCountChanged(int count);
    // the roster was stored or deleted: the Quick Search list starts again from the roster,
    // its text cleared and its first item selected.
    void rosterRestarted();
    // the shared database's state (connected, or offline with check-ins waiting); a station
    // on its own net.db is never told.
    void sharedStateChanged(const QString& text, bool offline);
    // what the operator must hear about the shared database's rows.
    void sharedNews(const QString& text);
    // a tick in the check-in grid that the store refused or could not store, with its text;
    // the row stays as stored.
    void commandRefused(const QString& message);

private:
    void copyTemplate(const QString& name, const QString& target);
    // Opens the net tables on the server shared.ini names, or on net.db.
    void openNetTables();
    void openLocalNetTables();
    // What waits in the station's outbox while the shared database is out of reach: how many
    // check-ins and which, and any row set aside as damaged; empty when nothing waits.
    QString waitingInOutbox() const;
    void sharedReconnected(const QStringList& refused);
    // A row this station stored is known by the shared database's identifier now.
    void takeRenumbering(const SharedChange& stored, qint64 from);
    void useStore(RowStore* store);
    // The bridge between cursors and commands (see the class comment).
    void connectBridge();
    void cursorTakesCommand(const RowChange& change);
    // The models read their rows again: the store changed, or changes were missed.
    void reloadModels();
    // The session of the sessions cursor's current row, which the check-in list shows.
    SessionKey shownSession() const;
    void followShownSession();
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

    AppPaths m_paths;
    const Clock& m_clock;
    SqliteRowStore m_localStore{netDb};
    RowStore* m_netStore = &m_localStore;
    // Declared before the models, which hold it, so that it goes after them.
    std::unique_ptr<NetStore> m_commands;
    std::unique_ptr<CheckinModel> m_checkinList;
    std::unique_ptr<PeopleModel> m_people;
    SessionKey m_lostSession;  // the shown session, deleted elsewhere, until another is shown
    bool m_peopleDue = false;  // the roster is to be read at the next people()
    bool m_peopleRead = false; // people() was asked for: the roster is kept read
    std::unique_ptr<NetsModel> m_nets;
    std::unique_ptr<SessionsModel> m_sessionList;
    bool m_sessionsDue = false;  // the sessions are to be read at the next sessionList()
    bool m_sessionsRead = false; // sessionList() was asked for: the sessions are kept read
    std::unique_ptr<SharedLink> m_shared;
    QString m_sharedNotice;
    std::function<bool()> m_runsOwnSession;
    QString m_licenceProblem;
    bool m_licenceImportRunning = false;
};

} // namespace vandrel::data
