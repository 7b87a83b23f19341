#pragma once

#include "core/data/outbox.h"
#include "core/data/sharedchange.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vandrel::data {

class PgConnection;
class PgRowStore;

// What sending the outbox came to.
struct SendReport
{
    int checkins = 0; // new check-ins the server stored
    // One text per write that was not stored as asked: a duplicate, a change to a row deleted
    // elsewhere, a write the server refused for good or a row damaged in the file (both set
    // aside).
    QStringList told;
    // What the station shows that must change: a new row refused is gone, a change refused is
    // undone (the server's row), in the identifiers the station knows the rows by.
    std::vector<SharedChange> corrections;
    // New rows numbered by the server: the provisional identifier, the server's, and the row
    // as a notification would carry it.
    struct Numbered
    {
        QString table;
        qint64 provisional = 0;
        qint64 rowid = 0;
        QJsonObject row;
    };
    std::vector<Numbered> numbered;
    // The connection was lost on the way: what is left waits, the write under way with it.
    bool lost = false;
    QString lostReason;
};

// Sends what the outbox holds to the shared database, oldest first, on the connection of the
// thread that runs it. A new row goes under the identifier the station made for it, so that one
// whose first try reached the server although its answer was lost is not stored twice; a change
// queued for a row that was new names it by the server's identifier, once it has one.
class OutboxSender
{
public:
    OutboxSender(Outbox& box, PgRowStore& server, PgConnection& conn);

    // Sends until the outbox is empty, the connection is lost or a write cannot be dropped
    // from the file (which the next call tries again). Never throws.
    SendReport sendAll();

private:
    // False when sending must stop here; *stored says whether a new row (with the changes
    // folded into it) is on the server now.
    bool send(const OutboxRow& row, const std::vector<qint64>& folded, SendReport& report,
              bool* stored);
    // The server's identifier of the row a change names; nothing when it has none (a new row
    // that was refused).
    std::optional<qint64> serverRowid(const OutboxRow& row);

    Outbox& m_box;
    PgRowStore& m_server;
    PgConnection& m_conn;
};

} // namespace vandrel::data
