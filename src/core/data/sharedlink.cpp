#include "core/data/sharedlink.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/outboxsender.h"
#include "core/data/records.h"
#include "core/data/sharedschema.h"

#include <QMetaMethod>
#include <QUuid>

namespace vandrel::data {

namespace {

constexpr int DefaultRetryMs = 3000;

// The value a queued row holds for a field; nothing when it does not name the field.
std::optional<QVariant> queuedValue(const OutboxRow& row, const QString& field)
{
    for (qsizetype i = 0; i < row.fields.size() && i < row.values.size(); ++i)
        if (row.fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return row.values.at(i);
    return std::nullopt;
}

bool matchesKey(const OutboxRow& row, const RowQuery& query, const QVariantList& key)
{
    for (qsizetype i = 0; i < key.size() && i < query.linkFields.size(); ++i) {
        const std::optional<QVariant> v = queuedValue(row, query.linkFields.at(i));
        if (!v || v->toString() != key.at(i).toString())
            return false;
    }
    return true;
}

void applyQueued(StoredRow& stored, const OutboxRow& change, const QList<FieldDef>& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (std::optional<QVariant> v = queuedValue(change, fields.at(i).name))
            stored.values[i] = std::move(*v);
}

StoredRow storedOf(const OutboxRow& row, const QList<FieldDef>& fields)
{
    StoredRow stored{row.rowid(), {}};
    stored.values.resize(fields.size());
    applyQueued(stored, row, fields);
    return stored;
}

// The rows as this station stored them: the server's rows it knows by a provisional
// identifier under that one, then what waits in the outbox applied in order.
void overlay(std::vector<StoredRow>& rows, const RowQuery& query, const QVariantList& key,
             const OutboxSnapshot& snap)
{
    if (!snap.serverRowid.isEmpty()) {
        QHash<qint64, qint64> provisionalOf;
        for (auto it = snap.serverRowid.cbegin(); it != snap.serverRowid.cend(); ++it)
            provisionalOf.insert(it.value(), it.key());
        for (StoredRow& row : rows)
            if (const auto p = provisionalOf.constFind(row.rowid); p != provisionalOf.cend())
                row.rowid = *p;
    }
    const auto at = [&rows](qint64 rowid) {
        return std::find_if(rows.begin(), rows.end(),
                            [rowid](const StoredRow& r) { return r.rowid == rowid; });
    };
    for (const OutboxRow& q : snap.rows) {
        if (q.table != query.table)
            continue;
        switch (q.op) {
        case OutboxRow::Op::Insert:
            // Sent while this was read: the server's row is the one.
            if (!snap.serverRowid.contains(q.rowid()) && matchesKey(q, query, key))
                rows.push_back(storedOf(q, query.fields));
            break;
        case OutboxRow::Op::Update:
            if (const auto it = at(q.target); it != rows.end())
                applyQueued(*it, q, query.fields);
            break;
        case OutboxRow::Op::Delete:
            if (const auto it = at(q.target); it != rows.end())
                rows.erase(it);
            break;
        }
    }
}

} // namespace

// The link's rows as the cursors see them. Every write goes into the outbox and returns at
// once, a new row with a provisional identifier; the outbox is sent from there, online or not.
// Reads come from the server with what still waits in the outbox laid over them; while offline
// they are refused with the reason, but for rows the outbox alone holds.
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
        OutboxSnapshot snap = snapshot();
        std::vector<StoredRow> rows =
            online([&] { return m_server.select(query, key, limit, more); });
        resolveHead(snap, query.table);
        overlay(rows, query, key, snap);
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
        OutboxSnapshot snap = snapshot();
        std::vector<StoredRow> rows;
        const qint64 server = snap.serverRowid.value(rowid, rowid);
        if (!isProvisional(server)) {
            if (std::optional<StoredRow> row =
                    online([&] { return m_server.selectRow(query, server); }))
                rows.push_back(std::move(*row));
        }
        resolveHead(snap, query.table);
        overlay(rows, query, {}, snap);
        std::erase_if(rows, [rowid](const StoredRow& r) { return r.rowid != rowid; });
        if (rows.empty())
            return std::nullopt;
        if (QString why = callsignProblem(query.fields, rows.front().values); !why.isEmpty()) {
            m_link.noteRefusedRows({why});
            return std::nullopt;
        }
        return std::move(rows.front());
    }

    std::optional<qint64> insert(const QString& table, const QList<FieldDef>& fields,
                                 const QVariantList& values) override
    {
        // Made before the first try: if that try's answer is lost, the resend is known.
        const qint64 seq = m_link.m_outbox.add(newUid(), table, namesOf(fields), values);
        m_link.queued();
        return provisionalRowidBase + seq;
    }

    // Queued behind what waits; the sender folds a change to a new row that has not gone yet
    // into it, and drops a new row deleted before it went.
    void update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                const QVariantList& values) override
    {
        m_link.m_outbox.addChange(OutboxRow::Op::Update, newUid(), table, rowid, namesOf(fields),
                                  values);
        m_link.noteOwnWrite(table, rowid);
        m_link.queued();
    }

    void remove(const QString& table, qint64 rowid) override
    {
        m_link.m_outbox.addChange(OutboxRow::Op::Delete, newUid(), table, rowid, {}, {});
        m_link.noteOwnWrite(table, rowid);
        m_link.queued();
    }

    // Queued together; sent one by one, in order.
    void begin() override { m_link.m_outbox.begin(); }
    void commit() override
    {
        m_link.m_outbox.commit();
        m_link.queued();
    }
    void rollback() noexcept override { m_link.m_outbox.rollback(); }

    // A helper's reader sees the server only: none while writes wait.
    ReaderFactory helperReader() const override
    {
        return m_link.isOnline() && m_link.m_outbox.count() == 0 ? m_server.helperReader()
                                                                 : ReaderFactory();
    }

private:
    static QString newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static QStringList namesOf(const QList<FieldDef>& fields)
    {
        QStringList names;
        names.reserve(fields.size());
        for (const FieldDef& def : fields)
            names << def.name;
        return names;
    }

    // What waits in the outbox, with the server's identifiers of the rows the cursors still know
    // by provisional ones.
    OutboxSnapshot snapshot()
    {
        // A read waits for what is on its way (milliseconds while online), so that it finds
        // the server's rows and the queue in agreement; what still waits then is laid over.
        if (m_link.isOnline() && m_link.m_worker && m_link.m_outbox.count() > 0)
            m_link.m_worker->waitForSent(2000);
        OutboxSnapshot snap = m_link.m_outbox.snapshot();
        // Rows renumbered here are read by the server's identifiers; a row sent whose new
        // identifier has not reached the cursors yet is read by the one they know.
        for (auto it = snap.serverRowid.begin(); it != snap.serverRowid.end();)
            it = m_link.m_renumbered.contains(it.key()) ? snap.serverRowid.erase(it) : ++it;
        return snap;
    }

    // After the server's rows were read: the oldest write may have been on its way, and a new
    // check-in or session there stored by now, which its uid or its key tells, so that it is
    // not read twice. (People and nets have neither: such a row may show twice for a moment,
    // until the worker's report renumbers it.)
    void resolveHead(OutboxSnapshot& snap, const QString& table)
    {
        if (!m_link.isOnline() || snap.rows.empty())
            return;
        const OutboxRow& head = snap.rows.front();
        if (head.op != OutboxRow::Op::Insert || head.table != table)
            return;
        std::optional<qint64> stored;
        if (table == field::checkins::table) {
            stored = online([&] { return m_server.rowidOfUid(table, head.uid); });
        } else if (table == field::sessions::table) {
            // One session per identifier and date: that one is this one.
            const auto value = [&head](const QString& f) {
                const qsizetype at = head.fields.indexOf(f);
                return at >= 0 ? head.values.at(at) : QVariant();
            };
            const QVariant r = online([&] {
                return m_link.m_reader.scalar(
                    QStringLiteral("SELECT rowid FROM sessions WHERE session = $1 AND date = $2"),
                    {value(field::sessions::id), value(field::sessions::date)});
            });
            if (r.isValid() && !r.isNull())
                stored = r.toLongLong();
        }
        if (stored)
            snap.serverRowid.insert(head.rowid(), *stored);
    }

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
      m_server(std::make_unique<PgRowStore>(m_reader, m_settings)),
      m_store(std::make_unique<SharedStore>(*this, *m_server))
{}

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
    m_retryMs = ms;
    if (m_worker)
        m_worker->setRetryInterval(ms);
}

SharedWorkerReplies SharedLink::repliesFor(quint64 generation)
{
    const auto current = [this, generation] {
        return m_open && m_generation == generation;
    };
    return {
        [this, current](const SendReport& report) {
            if (current())
                takeReport(report, true);
        },
        [this, current](const std::vector<std::pair<SharedChange, bool>>& changes) {
            if (current())
                takeChanges(changes);
        },
        [this, current](const QString& why) {
            if (current())
                goOffline(why);
        },
        [this, current](const std::shared_ptr<PgConnection>& reader, const SendReport& report) {
            if (current())
                takeReconnection(reader, report);
        },
    };
}

void SharedLink::open()
{
    close();
    PgConnection rows;
    PgConnection listener;
    try {
        m_outbox.open(m_outboxPath);
        m_reader.open(m_settings);
        migrateShared(m_reader);
        rows.open(m_settings);
        listener.open(m_settings);
        listener.listen(sharedRowsChannel);
        // Rows of an earlier run that changes still waiting name: nothing here shows them by
        // those identifiers.
        const OutboxSnapshot snap = m_outbox.snapshot();
        for (auto it = snap.serverRowid.cbegin(); it != snap.serverRowid.cend(); ++it)
            m_renumbered.insert(it.key());
    } catch (...) {
        close();
        throw;
    }
    m_open = true;
    m_online = true;
    m_offlineReason.clear();
    useSync(Outbox::Sync::Normal);
    // What a run that ended offline left behind goes before the worker starts. Nobody listens
    // yet: what came of it is kept for the main window to say when it starts.
    m_openReport.clear();
    PgRowStore server(rows, m_settings);
    const SendReport report = OutboxSender(m_outbox, server, rows).sendAll();
    QStringList told = report.told;
    if (report.checkins > 0)
        told.prepend((report.checkins == 1
                          ? QStringLiteral("1 check-in that waited in this station's outbox was")
                          : QString::number(report.checkins) +
                                QStringLiteral(" check-ins that waited in this station's outbox "
                                               "were")) +
                     QStringLiteral(" sent to the shared database."));
    for (const SendReport::Numbered& n : report.numbered)
        m_renumbered.insert(n.provisional);
    m_openReport = told.join(u'\n');
    // The worker commits after every row sent: its commits copy the log into the file.
    try {
        m_outbox.leaveCheckpointsToSender();
    } catch (const DbError&) {
        // Then the add that finds the log long does it, as before.
    }
    ++m_generation;
    m_worker =
        std::make_unique<SharedWorker>(m_settings, m_outboxPath, m_inbox, repliesFor(m_generation));
    m_worker->setRetryInterval(m_retryMs);
    try {
        m_worker->start(std::move(rows), std::move(listener));
    } catch (...) {
        close();
        throw;
    }
    if (report.lost) {
        m_openReport += (m_openReport.isEmpty() ? QString() : QStringLiteral("\n")) +
                        QStringLiteral("The shared database was lost again while the outbox was "
                                       "sent: what is left waits, and goes when it is back.");
        goOffline(report.lostReason);
    }
}

void SharedLink::flush()
{
    if (m_online && m_worker)
        m_worker->waitForSent(10000);
}

void SharedLink::close()
{
    // The worker sends what waits while it is connected, and gives up at once on a server
    // it is still connecting to.
    if (m_worker)
        m_worker->stop();
    m_worker.reset();
    m_reader.close();
    m_outbox.close();
    m_renumbered.clear();
    m_ownWrites.clear();
    m_open = false;
    m_online = false;
}

int SharedLink::queuedWrites()
{
    return m_outbox.isOpen() ? m_outbox.count() : 0;
}

int SharedLink::waiting()
{
    return m_outbox.isOpen() ? m_outbox.countNew(field::checkins::table) : 0;
}

QString SharedLink::stateText()
{
    if (m_online)
        return QStringLiteral("Shared database: ") + serverName(m_settings);
    const int n = waiting();
    const int others = m_outbox.isOpen() ? m_outbox.count() - n : 0;
    QString text = QStringLiteral("OFFLINE: the shared database cannot be reached. ") +
                   (n == 1 ? QStringLiteral("1 check-in waits")
                           : QString::number(n) + QStringLiteral(" check-ins wait"));
    if (others > 0)
        text += (others == 1 ? QStringLiteral(" and 1 other change")
                             : QStringLiteral(" and ") + QString::number(others) +
                                   QStringLiteral(" other changes"));
    return text + QStringLiteral(" to be sent.");
}

void SharedLink::announce(const SharedChange& change)
{
    Q_EMIT changed(change);
    if (isSignalConnected(QMetaMethod::fromSignal(&SharedLink::rowChanged)))
        if (const std::optional<RowChange> row = rowChangeOf(change))
            Q_EMIT rowChanged(*row);
}

void SharedLink::noteOwnWrite(const QString& table, qint64 rowid)
{
    ++m_ownWrites[OwnWrite{table, rowid}];
}

void SharedLink::takeChanges(const std::vector<std::pair<SharedChange, bool>>& changes)
{
    for (const auto& [received, own] : changes) {
        const auto pending = m_ownWrites.find(OwnWrite{received.table, received.rowid});
        if (own) {
            // The station has the row already; from here on, what others tell of it is newer
            // than this station's write.
            if (pending != m_ownWrites.end() && --*pending <= 0)
                m_ownWrites.erase(pending);
            continue;
        }
        // Another station's change that was made before this station's own write of the row
        // (whose notification is still to come) would put back what this station replaced:
        // the row is read instead.
        SharedChange change = received;
        if (pending != m_ownWrites.end())
            change.row = {};
        announce(change);
    }
}

void SharedLink::noteRefusedRows(const QStringList& why)
{
    QMetaObject::invokeMethod(
        this, [this, why] { Q_EMIT rowsRefused(why); }, Qt::QueuedConnection);
}

void SharedLink::noteFailure(const QString& why)
{
    if (m_online && (m_reader.isBroken() || !m_reader.isOpen())) {
        goOffline(why);
        // The worker's connections went the same way, most likely: it connects again and
        // hands back a new one for reading.
        if (m_worker)
            m_worker->reconnect();
    }
}

void SharedLink::goOffline(const QString& why)
{
    if (!m_online)
        return;
    m_online = false;
    m_offlineReason =
        why + QStringLiteral("\nWhat is stored at this station is kept and sent when the shared "
                             "database is back; reading the rows must wait until then.");
    m_reader.close();
    useSync(Outbox::Sync::Full);
    Q_EMIT stateChanged();
}

void SharedLink::useSync(Outbox::Sync sync)
{
    try {
        m_outbox.setSync(sync);
    } catch (const DbError&) {
        // Kept as it was: the next write says what is wrong with the file.
    }
}

void SharedLink::queued()
{
    Q_EMIT stateChanged();
    if (m_worker)
        m_worker->send();
}

void SharedLink::takeReconnection(const std::shared_ptr<PgConnection>& reader,
                                  const SendReport& report)
{
    m_reader = std::move(*reader);
    const bool wasOnline = m_online;
    // What the old connections stored is read again with everything else (reconnected()).
    if (!wasOnline)
        m_ownWrites.clear();
    m_online = true;
    m_offlineReason.clear();
    useSync(Outbox::Sync::Normal);
    takeReport(report, wasOnline);
    // Connected again for a loss this link had not seen: nothing to read again.
    if (!wasOnline)
        Q_EMIT reconnected(report.told);
}

void SharedLink::takeReport(const SendReport& report, bool tell)
{
    for (const SendReport::Numbered& n : report.numbered) {
        m_renumbered.insert(n.provisional);
        // A change queued while the row was new is known by the server's identifier now.
        if (const auto own = m_ownWrites.find(OwnWrite{n.table, n.provisional});
            own != m_ownWrites.end()) {
            m_ownWrites[OwnWrite{n.table, n.rowid}] += *own;
            m_ownWrites.remove(OwnWrite{n.table, n.provisional});
        }
        Q_EMIT renumbered({n.table, SharedChange::Op::Insert, n.rowid, n.row}, n.provisional);
    }
    for (const SharedChange& change : report.corrections)
        announce(change);
    if (tell && !report.told.isEmpty())
        Q_EMIT notStored(report.told);
    Q_EMIT stateChanged();
}

} // namespace vandrel::data
