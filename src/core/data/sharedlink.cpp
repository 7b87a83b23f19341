#include "core/data/sharedlink.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/records.h"
#include "core/data/sharedschema.h"

#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTimer>
#include <QUuid>

namespace vandrel::data {

namespace {

constexpr int DefaultRetryMs = 3000;

bool isProvisional(qint64 rowid)
{
    return rowid >= provisionalRowidBase;
}

} // namespace

// The link's rows as the cursors see them: the server's while online; while offline, new
// check-ins go to the outbox and everything else is refused with the reason.
class SharedStore : public RowStore
{
public:
    SharedStore(SharedLink& link, PgRowStore& server) : m_link(link), m_server(server) {}

    bool isOpen() const override { return m_link.isOpen(); }

    // A row whose call sign no Vandrel would store (one written past the program, with psql
    // or by an older version) is not shown, and the operator is told which.
    std::vector<StoredRow> select(const RowQuery& query, const QVariantList& key, int limit,
                                  bool* more) override
    {
        std::vector<StoredRow> rows =
            online([&] { return m_server.select(query, key, limit, more); });
        QStringList refused;
        std::erase_if(rows, [&](const StoredRow& row) {
            QString why = callsignProblem(query.fields, row.values);
            if (why.isEmpty())
                return false;
            refused << std::move(why);
            return true;
        });
        if (!refused.isEmpty())
            m_link.noteRefusedRows(refused);
        return rows;
    }

    std::optional<StoredRow> selectRow(const RowQuery& query, qint64 rowid) override
    {
        std::optional<StoredRow> row = online([&] { return m_server.selectRow(query, rowid); });
        if (row) {
            if (QString why = callsignProblem(query.fields, row->values); !why.isEmpty()) {
                m_link.noteRefusedRows({why});
                return std::nullopt;
            }
        }
        return row;
    }

    std::optional<qint64> insert(const QString& table, const QList<FieldDef>& fields,
                                 const QVariantList& values) override
    {
        if (table != field::checkins::table)
            return online([&] {
                const std::optional<qint64> rowid = m_server.insert(table, fields, values);
                if (rowid)
                    m_link.noteOwnWrite(table, *rowid);
                return rowid;
            });
        QStringList names;
        for (const FieldDef& def : fields)
            names << def.name;
        // Made before the first try: if that try's answer is lost, the resend is known.
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (m_link.isOnline()) {
            try {
                bool known = false;
                const std::optional<qint64> rowid =
                    m_server.insertWithUid(table, names, values, uid, &known);
                if (rowid)
                    m_link.noteOwnWrite(table, *rowid);
                return rowid;
            } catch (const DbError& e) {
                m_link.noteFailure(e.text());
                if (m_link.isOnline())
                    throw;
                // Lost on the way: it may be stored or not; the outbox sends it again.
            }
        }
        const qint64 seq = m_link.m_outbox.add(uid, table, names, values);
        Q_EMIT m_link.stateChanged();
        return provisionalRowidBase + seq;
    }

    void update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                const QVariantList& values) override
    {
        if (isProvisional(rowid)) {
            if (!m_link.m_outbox.find(rowid - provisionalRowidBase))
                throw DbError(table + QStringLiteral(": that check-in has been sent already"));
            m_link.m_outbox.update(rowid - provisionalRowidBase, values);
            return;
        }
        online([&] {
            m_server.update(table, fields, rowid, values);
            m_link.noteOwnWrite(table, rowid);
            return 0;
        });
    }

    void remove(const QString& table, qint64 rowid) override
    {
        if (isProvisional(rowid)) {
            if (const std::optional<OutboxRow> row =
                    m_link.m_outbox.find(rowid - provisionalRowidBase))
                m_link.m_outbox.remove(row->uid);
            Q_EMIT m_link.stateChanged();
            return;
        }
        online([&] {
            m_server.remove(table, rowid);
            m_link.noteOwnWrite(table, rowid);
            return 0;
        });
    }

    void begin() override
    {
        online([&] {
            m_server.begin();
            return 0;
        });
    }
    void commit() override
    {
        online([&] {
            m_server.commit();
            return 0;
        });
    }
    void rollback() noexcept override { m_server.rollback(); }

    ReaderFactory helperReader() const override
    {
        return m_link.isOnline() ? m_server.helperReader() : ReaderFactory();
    }

private:
    // Runs work against the server; refused while offline, and a lost connection goes offline.
    template <typename Work> auto online(Work work) -> decltype(work())
    {
        if (!m_link.isOnline())
            throw DbError(m_link.m_offlineReason);
        try {
            return work();
        } catch (const DbError& e) {
            m_link.noteFailure(e.text());
            throw;
        }
    }

    SharedLink& m_link;
    PgRowStore& m_server;
};

SharedLink::SharedLink(SharedDbSettings settings, QString outboxPath, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_outboxPath(std::move(outboxPath)),
      m_server(std::make_unique<PgRowStore>(m_rows, m_settings)),
      m_store(std::make_unique<SharedStore>(*this, *m_server)), m_retry(new QTimer(this))
{
    m_retry->setInterval(DefaultRetryMs);
    connect(m_retry, &QTimer::timeout, this, &SharedLink::tryReconnect);
}

SharedLink::~SharedLink()
{
    close();
}

RowStore& SharedLink::store()
{
    return *m_store;
}

void SharedLink::setRetryInterval(int ms)
{
    m_retry->setInterval(ms);
}

void SharedLink::open()
{
    close();
    try {
        m_outbox.open(m_outboxPath);
        m_rows.open(m_settings);
        migrateShared(m_rows);
        m_listener.open(m_settings);
        m_listener.listen(sharedRowsChannel);
    } catch (...) {
        close();
        throw;
    }
    m_open = true;
    m_online = true;
    m_offlineReason.clear();
    listenOn();
    // Check-ins a run that ended offline left behind. Nobody listens yet: what came of them
    // is kept for the main window to say when it starts.
    m_openReport.clear();
    QStringList told;
    int sent = 0;
    const bool whole = sendOutbox(&told, &sent);
    if (sent > 0)
        told.prepend((sent == 1
                          ? QStringLiteral("1 check-in that waited in this station's outbox was")
                          : QString::number(sent) +
                                QStringLiteral(" check-ins that waited in this station's outbox "
                                               "were")) +
                     QStringLiteral(" sent to the shared database."));
    if (!whole)
        told.append(QStringLiteral("The shared database was lost again while the outbox was "
                                   "sent: what is left waits, and goes when it is back."));
    m_openReport = told.join(u'\n');
}

void SharedLink::close()
{
    m_retry->stop();
    joinReconnector();
    delete m_notifier;
    m_notifier = nullptr;
    m_listener.close();
    m_rows.close();
    m_outbox.close();
    m_ownWrites.clear();
    m_open = false;
    m_online = false;
}

void SharedLink::joinReconnector()
{
    if (!m_reconnector.joinable())
        return;
    // A helper that is still connecting gives up at once: closing never waits for a server.
    m_stopReconnecting = true;
    m_reconnector.join();
    m_stopReconnecting = false;
}

int SharedLink::waiting()
{
    return m_outbox.isOpen() ? m_outbox.count() : 0;
}

QString SharedLink::stateText()
{
    if (m_online)
        return QStringLiteral("Shared database: ") + serverName(m_settings);
    const int n = waiting();
    return QStringLiteral("OFFLINE: the shared database cannot be reached. ") +
           (n == 1 ? QStringLiteral("1 check-in waits")
                   : QString::number(n) + QStringLiteral(" check-ins wait")) +
           QStringLiteral(" to be sent.");
}

void SharedLink::listenOn()
{
    delete m_notifier;
    m_notifier = new QSocketNotifier(m_listener.socket(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SharedLink::readNotifications);
}

void SharedLink::readNotifications()
{
    QList<PgNotification> received;
    try {
        received = m_listener.consumeNotifications();
    } catch (const Error& e) {
        goOffline(e.text());
        return;
    }
    const int own = m_rows.backendPid();
    for (const PgNotification& n : std::as_const(received)) {
        if (n.channel != sharedRowsChannel)
            continue;
        std::optional<SharedChange> change = parseSharedChange(n.payload);
        if (!change)
            continue;
        const OwnWrite key{change->table, change->rowid};
        const auto pending = m_ownWrites.find(key);
        if (n.senderPid == own) {
            // This station's cursors have the row already; from here on, what others tell of
            // it is newer than this station's write.
            if (pending != m_ownWrites.end() && --*pending <= 0)
                m_ownWrites.erase(pending);
            continue;
        }
        // Another station's change that was made before this station's own write of the row
        // (whose notification is still to come) would put back what this station replaced:
        // the row is read instead.
        if (pending != m_ownWrites.end())
            change->row = {};
        Q_EMIT changed(*change);
        if (isSignalConnected(QMetaMethod::fromSignal(&SharedLink::rowChanged)))
            if (const std::optional<RowChange> row = rowChangeOf(*change))
                Q_EMIT rowChanged(*row);
    }
}

void SharedLink::noteRefusedRows(const QStringList& why)
{
    QMetaObject::invokeMethod(
        this, [this, why] { Q_EMIT rowsRefused(why); }, Qt::QueuedConnection);
}

void SharedLink::noteOwnWrite(const QString& table, qint64 rowid)
{
    ++m_ownWrites[OwnWrite{table, rowid}];
}

void SharedLink::noteFailure(const QString& why)
{
    if (m_online && (m_rows.isBroken() || !m_rows.isOpen()))
        goOffline(why);
}

void SharedLink::goOffline(const QString& why)
{
    if (!m_online)
        return;
    m_online = false;
    m_offlineReason =
        why + QStringLiteral("\nCheck-ins are kept at this station and sent when the shared "
                             "database is back; other changes must wait until then.");
    // The notifier would report the broken socket again and again.
    delete m_notifier;
    m_notifier = nullptr;
    m_listener.close();
    m_rows.close();
    m_retry->start();
    Q_EMIT stateChanged();
}

void SharedLink::tryReconnect()
{
    if (m_online || !m_open || m_reconnector.joinable())
        return;
    // Connecting waits for the network: a helper does it, the window goes on.
    m_reconnector = std::thread([this, settings = m_settings] {
        auto rows = std::make_shared<PgConnection>();
        auto listener = std::make_shared<PgConnection>();
        try {
            rows->open(settings, &m_stopReconnecting);
            listener->open(settings, &m_stopReconnecting);
            listener->listen(sharedRowsChannel);
        } catch (const std::exception&) {
            rows.reset();
            listener.reset();
        }
        try {
            m_inbox.post([this, rows, listener] { takeReconnection(rows, listener); });
        } catch (...) {
            // Out of memory: the next try comes with the timer.
        }
    });
}

void SharedLink::takeReconnection(const std::shared_ptr<PgConnection>& rows,
                                  const std::shared_ptr<PgConnection>& listener)
{
    joinReconnector();
    if (!rows || !m_open || m_online)
        return; // not yet: the timer tries again
    m_rows = std::move(*rows);
    m_listener = std::move(*listener);
    m_retry->stop();
    m_online = true;
    m_offlineReason.clear();
    // What the old connection stored is read again with everything else (reconnected()).
    m_ownWrites.clear();
    listenOn();
    QStringList told;
    int sent = 0;
    if (!sendOutbox(&told, &sent))
        return; // lost again on the way: offline once more, the rest still waits
    Q_EMIT stateChanged();
    Q_EMIT reconnected(told);
}

bool SharedLink::sendOutbox(QStringList* told, int* sent)
{
    std::vector<OutboxRow> rows;
    try {
        rows = m_outbox.pending(told);
    } catch (const DbError& e) {
        // The file itself cannot be read: nothing goes, and the operator hears why.
        told->append(e.text());
        return true;
    }
    for (const OutboxRow& row : rows) {
        try {
            bool known = false;
            const std::optional<qint64> stored =
                m_server->insertWithUid(row.table, row.fields, row.values, row.uid, &known);
            if (!stored && !known)
                told->append(Outbox::describe(row) + QStringLiteral(": Duplicate entry ignored"));
            else
                ++*sent;
            m_outbox.remove(row.uid);
        } catch (const DbError& e) {
            noteFailure(e.text());
            if (!m_online)
                return false;
            // Refused for good: kept aside, and said, so that nothing typed is lost unseen and
            // the rows behind it still go.
            try {
                m_outbox.setAside(row.seq, e.text());
                told->append(Outbox::describe(row) +
                             QStringLiteral(" was refused by the shared database and set aside "
                                            "in ") +
                             m_outbox.path() + QStringLiteral(": ") + e.text());
            } catch (const DbError& aside) {
                told->append(Outbox::describe(row) + QStringLiteral(": ") + e.text() + u' ' +
                             aside.text());
            }
        }
    }
    return true;
}

} // namespace vandrel::data
