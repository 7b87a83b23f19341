#pragma once

#include "core/app/threadinbox.h"
#include "core/data/outbox.h"
#include "core/data/outboxsender.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"
#include "core/data/sharedchange.h"
#include "core/data/sharedworker.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

namespace vandrel::data {

class SharedStore;

// A station's link to the club's shared net database. Every write goes into the station's
// outbox (an SQLite file of its own) and returns at once; a worker thread (SharedWorker) owns
// the connections that send the outbox and listen for the changes every station's writes
// announce, each with its row (sharedchange.h). Each change another station made comes out as
// changed(); this station's own are left out, its cursors have them already. The reads the
// windows make go over a third connection, on the link's own thread.
//
// When the server cannot be reached the link goes offline: writes wait in the outbox and show
// at once, reads of the server are refused with a message saying why, and the worker tries to
// connect again every few seconds. Back online, the outbox is sent once and in order (each
// check-in under the identifier the station made for it, so one whose first try reached the
// server is not stored twice), and reconnected() tells what the server refused then.
class SharedLink : public QObject
{
    Q_OBJECT

public:
    SharedLink(SharedDbSettings settings, QString outboxPath, QObject* parent = nullptr);
    ~SharedLink() override;
    SharedLink(const SharedLink&) = delete;
    SharedLink& operator=(const SharedLink&) = delete;

    // Connects, brings the tables up to date, sends what a run that ended offline left in the
    // outbox and starts the worker, waiting a few seconds at most for a server that does not
    // answer. Throws DbError naming the server.
    void open();
    // Stops the worker, which sends what waits first while it is connected.
    void close();
    // In use, online or offline.
    bool isOpen() const { return m_open; }
    bool isOnline() const { return m_online; }
    // Why the server cannot be reached; empty while online.
    const QString& offlineReason() const { return m_offlineReason; }
    // Check-ins waiting in the outbox (not those deleted before they went).
    int waiting();
    // Writes of every kind waiting in the outbox (sent soon after they are made while online).
    int queuedWrites();
    // Waits, while online, until the worker has sent what waits now (ten seconds at most): for
    // tests and tools that need the server to hold a write before anything else happens. What
    // the server did is told through the event loop, as always.
    void flush();
    // What sending the outbox at open() came to (how many went, what was refused or set
    // aside), for the main window to say at start-up; empty when the outbox was empty.
    const QString& openReport() const { return m_openReport; }
    // What the main window shows of the link.
    QString stateText();

    const SharedDbSettings& settings() const { return m_settings; }
    // The connection the link reads with (not the worker's).
    PgConnection& connection() { return m_reader; }
    RowStore& store();

    // How long offline waits between tries to connect again.
    void setRetryInterval(int ms);

    // Tells rowsRefused() of rows this station does not take in, once the event loop is back.
    void noteRefusedRows(const QStringList& why);

Q_SIGNALS:
    // A row was stored, changed or deleted by another station; the change carries the row
    // unless it was too long for a notification.
    void changed(const vandrel::data::SharedChange& change);
    // The same as the typed records announce it, for a change that carried its row; made
    // only while something is connected.
    void rowChanged(const vandrel::data::RowChange& change);
    // A row this station stored and showed with the provisional identifier from is known by
    // the server's identifier from now on: stored carries it, with the row as it went.
    void renumbered(const vandrel::data::SharedChange& stored, qint64 from);
    // Online or offline, or the number of check-ins waiting, changed.
    void stateChanged();
    // Back online with the outbox sent; the rows changed meanwhile must be read again.
    // told holds what did not go, one text per check-in: a duplicate (a station checked in
    // meanwhile at another station), a row the server refused for good or one damaged in the
    // outbox, both set aside.
    void reconnected(const QStringList& told);
    // Rows read from the server that this station does not show, one text each: their call
    // sign is none. Queued, so that it is told after the read that found them.
    void rowsRefused(const QStringList& why);
    // Writes of this station the shared database did not store as asked, one text each (a
    // duplicate, a change to a row deleted elsewhere, one refused for good and set aside);
    // changed() has put the rows back as the server holds them.
    void notStored(const QStringList& told);

private:
    friend class SharedStore;

    // Emits changed() and rowChanged().
    void announce(const SharedChange& change);
    // A write went into the outbox: the worker sends it.
    void queued();
    // A read failed: offline, with that reason, when the connection is lost.
    void noteFailure(const QString& why);
    void goOffline(const QString& why);
    // While online a write waits in the outbox for milliseconds, and a kill does not lose it
    // (SQLite's log is written before the write returns): only the file's sync to the disk is
    // left for the checkpoint. While offline the outbox is all there is, and every write is
    // synced before it returns, so that it survives a power cut.
    void useSync(Outbox::Sync sync);
    // What the worker hands back.
    // tell: notStored() says what the server did not store (else reconnected() does).
    void takeReport(const SendReport& report, bool tell);
    void takeChanges(const std::vector<std::pair<SharedChange, bool>>& changes);
    // This station queued a change to that row; its notification is still to come.
    void noteOwnWrite(const QString& table, qint64 rowid);
    void takeReconnection(const std::shared_ptr<PgConnection>& reader, const SendReport& report);
    // Replies of a worker of an earlier open() are dropped.
    SharedWorkerReplies repliesFor(quint64 generation);

    SharedDbSettings m_settings;
    PgConnection m_reader;
    Outbox m_outbox;
    QString m_outboxPath;
    std::unique_ptr<PgRowStore> m_server;
    std::unique_ptr<SharedStore> m_store;
    // Rows this station showed with a provisional identifier that it knows by the server's now.
    QSet<qint64> m_renumbered;
    // This station's changes whose notifications have not come back yet, by row, from the
    // moment they were queued: another station's change to such a row may be older than what
    // this station stored.
    using OwnWrite = std::pair<QString, qint64>;
    QHash<OwnWrite, int> m_ownWrites;
    bool m_open = false;
    bool m_online = false;
    QString m_offlineReason;
    QString m_openReport;
    int m_retryMs = 3000;
    quint64 m_generation = 0;
    ThreadInbox m_inbox; // the worker's hand-back; outlives it
    std::unique_ptr<SharedWorker> m_worker;
};

} // namespace vandrel::data
