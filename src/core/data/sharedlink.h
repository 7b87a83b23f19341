#pragma once

#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace vandrel::data {

// A station's link to the club's shared net database: one connection that reads and stores the
// rows, and a second that listens for the changes every station's writes announce. Each change
// another station made comes out as changed(); this station's own are left out, its cursors
// have them already.
class SharedLink : public QObject
{
    Q_OBJECT

public:
    explicit SharedLink(SharedDbSettings settings, QObject* parent = nullptr);
    ~SharedLink() override;
    SharedLink(const SharedLink&) = delete;
    SharedLink& operator=(const SharedLink&) = delete;

    // Connects both, brings the tables up to date and starts listening, waiting a few seconds
    // at most for a server that does not answer. Throws DbError naming the server.
    void open();
    void close();
    bool isOpen() const { return m_rows.isOpen(); }

    const SharedDbSettings& settings() const { return m_settings; }
    PgConnection& connection() { return m_rows; }
    RowStore& store() { return *m_store; }

Q_SIGNALS:
    // A row of table was stored, changed or deleted by another station.
    void changed(const QString& table, qint64 rowid);
    // The listening connection broke; why says so, naming the server.
    void lost(const QString& why);

private:
    void readNotifications();

    SharedDbSettings m_settings;
    PgConnection m_rows;
    PgConnection m_listener;
    std::unique_ptr<PgRowStore> m_store;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vandrel::data
