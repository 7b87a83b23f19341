#pragma once

#include "core/data/sqlite.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace vandrel::data {

// One row waiting to be sent: the identifier the station gave it, so that sending it again
// after a failure that left its fate unknown never stores it twice, and its values by field.
struct OutboxRow
{
    qint64 seq = 0; // the order it was queued in
    QString uid;
    QString table;
    QStringList fields;
    QVariantList values; // null, bool, integer or text (date-times as their stored text)
};

// Rows stored while the shared database could not be reached, kept in an SQLite file of the
// station's own until they have been sent: each add() is committed (and synced) when it
// returns, so a queued check-in survives a killed program or a power cut.
class Outbox
{
public:
    // Opens the file, making it when it is missing. Throws DbError naming the file.
    void open(const QString& path);
    void close() { m_db.close(); }
    bool isOpen() const { return m_db.isOpen(); }
    const QString& path() const { return m_db.path(); }

    // Queues a row behind those already waiting. A uid already queued is a DbError.
    qint64 add(const QString& uid, const QString& table, const QStringList& fields,
               const QVariantList& values);
    // Every row waiting, oldest first. A row that cannot be read back is set aside (see
    // setAside()) rather than holding up the others, and named in *setAsideNow with why.
    std::vector<OutboxRow> pending(QStringList* setAsideNow = nullptr);
    // The row queued as seq; nothing when it is not waiting (any more).
    std::optional<OutboxRow> find(qint64 seq);
    // New values for a waiting row, in the order of its fields (a flag ticked before it went).
    void update(qint64 seq, const QVariantList& values);
    // Drops a row once the shared database holds it.
    void remove(const QString& uid);
    // Moves a row out of the queue into the file's table setaside, kept with the reason and
    // the time, so that nothing typed is lost while the others go on: one that is damaged, or
    // that the shared database refused for good.
    void setAside(qint64 seq, const QString& reason);
    int count();
    int setAsideCount();

    // How a row is named to the operator: its call sign and the time it was taken.
    static QString describe(const OutboxRow& row);

private:
    Connection m_db;
};

} // namespace vandrel::data
