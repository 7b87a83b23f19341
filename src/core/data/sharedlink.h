#pragma once

#include "core/app/threadinbox.h"
#include "core/data/outbox.h"
#include "core/data/outboxsender.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"
#include "core/data/sharedchange.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

class QSocketNotifier;
class QTimer;

namespace vandrel::data {

class SharedStore;

// A station's link to the club's shared net database: one connection that reads and stores the
// rows, and a second that listens for the changes every station's writes announce, each with
// its row (sharedchange.h). Each change another station made comes out as changed(); this
// station's own are left out, its cursors have them already.
//
// When the server cannot be reached during a net the link goes offline: check-ins go to the
// station's outbox (an SQLite file of its own) and show at once with a provisional row
// identifier, other writes and reads are refused with a message saying why, and a helper thread
// tries to connect again every few seconds. Back online, the outbox is sent once and in order
// (each check-in under the identifier the station made for it, so one whose first try reached
// the server is not stored twice), and reconnected() tells what the server refused then.
class SharedLink : public QObject
{
    Q_OBJECT

public:
    SharedLink(SharedDbSettings settings, QString outboxPath, QObject* parent = nullptr);
    ~SharedLink() override;
    SharedLink(const SharedLink&) = delete;
    SharedLink& operator=(const SharedLink&) = delete;

    // Connects both, brings the tables up to date, starts listening and sends what a run
    // that ended offline left in the outbox, waiting a few seconds at most for a server that
    // does not answer. Throws DbError naming the server.
    void open();
    void close();
    // In use, online or offline.
    bool isOpen() const { return m_open; }
    bool isOnline() const { return m_online; }
    // Why the server cannot be reached; empty while online.
    const QString& offlineReason() const { return m_offlineReason; }
    // Check-ins waiting in the outbox.
    int waiting();
    // Writes of every kind waiting in the outbox (sent soon after they are made while online).
    int queuedWrites();
    // Sends what waits before it returns, while online: for close(), so that the end of a net
    // at Quit reaches the other stations, and for tests that need the server to hold a write
    // before anything else happens.
    void flush();
    // What sending the outbox at open() came to (how many went, what was refused or set
    // aside), for the main window to say at start-up; empty when the outbox was empty.
    const QString& openReport() const { return m_openReport; }
    // What the main window shows of the link.
    QString stateText();

    const SharedDbSettings& settings() const { return m_settings; }
    PgConnection& connection() { return m_rows; }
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
    // only while something is connected. A row renumbered comes as removed and added.
    void rowChanged(const vandrel::data::RowChange& change);
    // A row this station stored and showed with a provisional identifier is known by the
    // server's identifier from now on.
    void renumbered(const QString& table, qint64 from, qint64 to);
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

    void readNotifications();
    void listenOn();
    // Emits changed() and rowChanged().
    void announce(const SharedChange& change);
    // A write went into the outbox: it is sent once the event loop is back.
    void queued();
    // The connection failed under a statement: offline, with that reason, when it is lost.
    void noteFailure(const QString& why);
    void goOffline(const QString& why);
    void tryReconnect();
    // Sends what waits in the outbox now: what the server did comes as usual (changed() for
    // what it refused, renumbered() for new rows).
    SendReport sendOutbox();
    void takeReconnection(const std::shared_ptr<PgConnection>& rows,
                          const std::shared_ptr<PgConnection>& listener);
    void joinReconnector();

    SharedDbSettings m_settings;
    PgConnection m_rows;
    PgConnection m_listener;
    Outbox m_outbox;
    QString m_outboxPath;
    std::unique_ptr<PgRowStore> m_server;
    std::unique_ptr<SharedStore> m_store;
    // This station's writes whose notifications have not come back yet, by row: another
    // station's change to such a row may be older than what this station stored.
    using OwnWrite = std::pair<QString, qint64>;
    QHash<OwnWrite, int> m_ownWrites;
    // Rows this station showed with a provisional identifier that it knows by the server's now.
    QSet<qint64> m_renumbered;
    bool m_sendQueued = false;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
    bool m_open = false;
    bool m_online = false;
    QString m_offlineReason;
    QString m_openReport;
    ThreadInbox m_inbox; // the reconnector's hand-back; outlives it
    std::thread m_reconnector;
    // Closing tells the reconnector to stop waiting for a server that does not answer.
    std::atomic<bool> m_stopReconnecting{false};
};

} // namespace vandrel::data
