#include "core/transfer/netmerge.h"

#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/sharedlink.h"
#include "core/data/sqlite.h"
#include "core/text/bidi.h"
#include "core/transfer/mergerules.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace vandrel {

int& MergeCounts::operator[](NetTable table)
{
    switch (table) {
    case NetTable::Members:
        return members;
    case NetTable::Nets:
        return nets;
    case NetTable::Sessions:
        return sessions;
    case NetTable::Checkins:
        break;
    }
    return checkins;
}

int MergeCounts::operator[](NetTable table) const
{
    return const_cast<MergeCounts&>(*this)[table];
}

namespace {

namespace mf = data::field::members;

const QString kNothingImported = QStringLiteral(" Nothing was imported.");

// The file to import: outside input, so nothing in it may run. It is opened read-only and
// immutable (no journal, no lock files beside it), with triggers and views switched off, the
// schema untrusted (functions with side effects refused in it) and defensive mode on.
class ImportFile
{
public:
    explicit ImportFile(const QString& path)
    {
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
            throw DbError(isolated(path) + QStringLiteral(": the file cannot be read."));
        // SQLite would say only "file is not a database", and only at the first query.
        static const QByteArray magic("SQLite format 3", 16);
        if (f.read(16) != magic)
            throw DbError(isolated(path) +
                          QStringLiteral(": the file is not an SQLite database, so it "
                                         "is no export of Vandrel's net data."));
        f.close();
        m_db.openUntrusted(path);
    }

    data::Connection& connection() { return m_db; }

private:
    data::Connection m_db;
};

// The whole file is looked at before anything is committed, so that a damaged or incomplete
// file is refused as a whole. Checking every page takes about as long as reading the file, so
// it runs on a thread and a connection of its own while the merge reads and writes; the merge
// commits only once it passed, and should the merge fail meanwhile, the check's verdict still
// comes first: a damaged file is refused as damaged, whatever its damage made the merge
// stumble on.
class IntegrityCheck
{
public:
    explicit IntegrityCheck(const QString& path)
    {
        m_db.openUntrusted(path);
        m_thread = std::thread([this] { run(); });
    }
    ~IntegrityCheck()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    IntegrityCheck(const IntegrityCheck&) = delete;
    IntegrityCheck& operator=(const IntegrityCheck&) = delete;

    // Waits for the check; throws DbError when the file is damaged (again at every call).
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    void run() noexcept
    {
        try {
            data::Statement q(m_db, QStringLiteral("PRAGMA integrity_check(5)"),
                              {.sqlInMessage = false});
            QStringList problems;
            while (q.step())
                problems << q.text(0);
            if (problems != QStringList{QStringLiteral("ok")})
                throw DbError(isolated(m_db.path()) + QStringLiteral(": the file is damaged (") +
                              problems.join(QStringLiteral("; ")) + QStringLiteral(")."));
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    data::Connection m_db;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// net.db as a target: a station's own tables, identified by SQLite's rowid, without unique
// rules of their own.
class NetDbTarget final : public MergeTarget
{
public:
    explicit NetDbTarget(data::Connection& db) : m_db(db) {}

    bool keepsUniqueKeys() const override { return false; }

    void readStored(const TableRule& rule, const QList<int>& keys,
                    const StoredRowSink& take) override
    {
        QStringList cols{QStringLiteral("rowid")};
        for (int k : keys)
            cols << data::quotedName(rule.columns.at(k));
        for (int s : rule.stamps)
            cols << data::quotedName(rule.columns.at(s));
        data::Statement q(m_db,
                          QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + data::quotedName(rule.target) +
                              QStringLiteral(" ORDER BY rowid"),
                          {.sqlInMessage = false});
        const int width = static_cast<int>(keys.size());
        QStringList parts;
        while (q.step()) {
            parts.clear();
            for (int k = 0; k < width; ++k)
                parts << q.text(k + 1);
            QString stamp;
            for (int s = 0; s < rule.stamps.size() && stamp.isEmpty(); ++s)
                stamp = q.text(width + 1 + s);
            take({q.integer(0), stamp}, parts);
        }
    }

    std::optional<qint64> insert(const TableRule& rule, const QVariantList& values) override
    {
        prepare(rule);
        m_insert->bindAll(values).run();
        return m_db.lastInsertRowId();
    }

    std::optional<StoredMatch> storedDuplicate(const TableRule&, const QVariantList&) override
    {
        return std::nullopt; // insert() refuses nothing
    }

    bool update(const TableRule& rule, qint64 rowid, const QVariantList& values) override
    {
        prepare(rule);
        m_update->bindAll(values);
        m_update->bind(static_cast<int>(values.size()) + 1, rowid);
        m_update->run();
        return m_db.changes() > 0;
    }

private:
    // The insert and update of a table, prepared once for all its rows.
    void prepare(const TableRule& rule)
    {
        if (m_insert && m_table == rule.target)
            return;
        QStringList names;
        for (const QString& c : rule.columns)
            names << data::quotedName(c);
        const QString table = data::quotedName(rule.target);
        m_insert.reset();
        m_update.reset();
        m_insert.emplace(m_db,
                         QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                             names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                             QStringList(names.size(), QStringLiteral("?")).join(u',') + u')',
                         data::PrepareOptions{.sqlInMessage = false});
        // A row that holds the values already is not written, so the counters tell the rows
        // that changed.
        QStringList differs;
        for (qsizetype i = 0; i < names.size(); ++i)
            differs << names.at(i) + QStringLiteral(" IS NOT ?") + QString::number(i + 1);
        m_update.emplace(m_db,
                         QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                             names.join(QStringLiteral(" = ?, ")) +
                             QStringLiteral(" = ? WHERE rowid = ?") +
                             QString::number(names.size() + 1) + QStringLiteral(" AND (") +
                             differs.join(QStringLiteral(" OR ")) + u')',
                         data::PrepareOptions{.sqlInMessage = false});
        m_table = rule.target;
    }

    data::Connection& m_db;
    QString m_table;
    std::optional<data::Statement> m_insert;
    std::optional<data::Statement> m_update;
};

} // namespace

MergeCounts mergeNetFile(const QString& netDb, const QString& file, const MergeProgress& progress,
                         const std::atomic<bool>* stop)
{
    MergeCounts counts;
    try {
        ImportFile source(file);
        IntegrityCheck integrity(file);
        try {
            checkSourceTables(source.connection(),
                              QStringLiteral(", so this is no complete export"));

            data::Connection ndb;
            // Both connections are this thread's alone: SQLite need not lock them on every
            // call.
            ndb.openExisting(netDb, mf::table, data::Connection::Locking::OneThread);
            // As the data module writes: every commit survives a power cut.
            ndb.exec(QStringLiteral("PRAGMA synchronous = FULL"));
            // A merge writes the whole of a big history in one transaction: with the default
            // page cache, pages spill to the log and are written there again and again.
            ndb.exec(QStringLiteral("PRAGMA cache_size = -262144"));
            ndb.exec(QStringLiteral("BEGIN IMMEDIATE"));
            try {
                NetDbTarget target(ndb);
                counts = mergeTables(source.connection(), target, progress, stop,
                                     QStringLiteral("The import was stopped before it ended."));
                integrity.wait();
                ndb.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                ndb.rollback();
                throw;
            }
            // The merged pages go from the log into the file here, not in whoever closes
            // net.db next (the GUI thread, reopening it); a reader still busy only makes this
            // stop early.
            sqlite3_wal_checkpoint_v2(ndb.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
        } catch (...) {
            integrity.wait(); // a damaged file is refused as damaged
            throw;
        }
    } catch (const Error& e) {
        QString text = e.text();
        if (!text.endsWith(u'.'))
            text += u'.';
        throw DbError(text + kNothingImported);
    }
    return counts;
}

QString sharedTransferRefusal(const data::DataModule& dm)
{
    if (!dm.isShared())
        return {};
    return QStringLiteral("This run keeps the net data on the shared database at ") +
           data::serverName(dm.sharedLink()->settings()) +
           QStringLiteral(". Export and import work on this station's own database (net.db): "
                          "choose it in Config, Shared Database, and start Vandrel again.");
}

MergeCounts mergeNetData(data::DataModule& dm, const QString& file, const MergeProgress& progress)
{
    if (!dm.netDb.isOpen())
        throw DbError(QStringLiteral("net.db: the database is not open.") + kNothingImported);
    const MergeCounts counts = mergeNetFile(dm.netDb.path(), file, progress);
    // Every view of the program reads the merged tables afresh.
    dm.closeDatabases();
    dm.openDatabaseFiles();
    return counts;
}

} // namespace vandrel
