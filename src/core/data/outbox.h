#pragma once

#include "core/data/sqlite.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace vandrel::data {

// Row identifiers from here on are rows this station stored that the shared database had not
// numbered yet when they were shown: they sort after every row the server gave, in the order
// they were queued. Such a row keeps its identifier at this station for the run.
inline constexpr qint64 provisionalRowidBase = qint64(1) << 62;

inline bool isProvisional(qint64 rowid)
{
    return rowid >= provisionalRowidBase;
}

// One write waiting to be sent: the identifier the station gave it, so that sending it again
// after a failure that left its fate unknown never stores it twice, and its values by field.
struct OutboxRow
{
    enum class Op
    {
        Insert,
        Update,
        Delete
    };
    qint64 seq = 0; // the order it was queued in
    QString uid;
    QString table;
    QStringList fields;
    QVariantList values; // null, bool, integer or text (date-times as their stored text)
    Op op = Op::Insert;
    qint64 target = 0; // an update's or a deletion's row, as this station knows it

    // The row as this station knows it: a new row's provisional identifier, else target.
    qint64 rowid() const { return op == Op::Insert ? provisionalRowidBase + seq : target; }
};

// What the queue holds: the rows waiting, oldest first, and the server's identifiers of rows
// sent that this station knows by a provisional one. Read in that order, so that a new row
// sent meanwhile may be in both (it is sent then), never in neither.
struct OutboxSnapshot
{
    std::vector<OutboxRow> rows;
    QHash<qint64, qint64> serverRowid; // provisional to the server's
};

// Every write a station makes to a shared database, kept in an SQLite file of the station's
// own until it has been sent: each add is committed (and synced) when it returns, so a queued
// check-in survives a killed program or a power cut. The GUI thread only adds and a sender only
// removes, each on a connection of its own; SQLite orders the two.
class Outbox
{
public:
    // Opens the file, making it when it is missing. Throws DbError naming the file. A sender's
    // connection need not sync what it notes (a row sent, once the server holds it): a power
    // cut then sends that row again, which its uid makes harmless.
    enum class Sync
    {
        Full,
        Normal
    };
    void open(const QString& path, Sync sync = Sync::Full);
    void setSync(Sync sync);
    // Leaves copying the log into the file (SQLite's checkpoint, which syncs the disk) to the
    // other connection to the file, the sender's, so that an add never waits for it.
    void leaveCheckpointsToSender();
    void close() { m_db.close(); }
    bool isOpen() const { return m_db.isOpen(); }
    const QString& path() const { return m_db.path(); }

    // Queues a new row behind those already waiting. A uid already queued is a DbError.
    qint64 add(const QString& uid, const QString& table, const QStringList& fields,
               const QVariantList& values);
    // Queues an update (the row's new values) or a deletion of a row this station knows.
    qint64 addChange(OutboxRow::Op op, const QString& uid, const QString& table, qint64 target,
                     const QStringList& fields, const QVariantList& values);
    // Every row waiting, oldest first. A row that cannot be read back is set aside (see
    // setAside()) rather than holding up the others, and named in *setAsideNow with why.
    std::vector<OutboxRow> pending(QStringList* setAsideNow = nullptr);
    // The rows waiting, then the server's identifiers.
    OutboxSnapshot snapshot();
    // The row queued as seq; nothing when it is not waiting (any more).
    std::optional<OutboxRow> find(qint64 seq);
    // The shared database holds the new row as serverRowid: dropped from the queue with the
    // changes folded into it, and the server's identifier kept for the changes queued after.
    void sent(const OutboxRow& row, qint64 serverRowid, const std::vector<qint64>& folded = {});
    // Drops those rows together (a new row deleted before it went, and its changes).
    void drop(const std::vector<qint64>& seqs);
    // The server's identifier of a row sent; nothing when it did not store it.
    std::optional<qint64> serverRowid(qint64 provisional);
    // Drops a row once the shared database holds it.
    void remove(const QString& uid);
    // Writes queued between begin() and commit() are queued together or not at all.
    void begin();
    void commit();
    void rollback() noexcept { m_db.rollback(); }
    // Moves a row out of the queue into the file's table setaside, kept with the reason and
    // the time, so that nothing typed is lost while the others go on: one that is damaged, or
    // that the shared database refused for good.
    void setAside(qint64 seq, const QString& reason);
    int count();
    // The new rows of that table waiting, but those deleted before they went.
    int countNew(const QString& table);
    int setAsideCount();

    // How a row is named to the operator: its call sign and the time it was taken.
    static QString describe(const OutboxRow& row);

private:
    Connection m_db;
};

} // namespace vandrel::data
