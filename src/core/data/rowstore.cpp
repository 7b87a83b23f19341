/*
 * Reads and writes the rows of SQLite tables over a single Connection, which the store either
 * borrows or owns. Each statement is built from quoted names, with the values bound to its
 * placeholders in the order of the field list, and a stored row is addressed by its rowid. Reads
 * and row changes first check that the connection is open. Transactions are left to the caller,
 * through begin(), commit() and rollback(). For reading elsewhere, helperReader() hands out a
 * factory that opens a second, read-only connection to the same file.
 */
#include "core/data/rowstore.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"

#include <sqlite3.h>

namespace vandrel::data {

namespace {

void requireOpen(const Connection& conn, const QString& table)
{
    if (!conn.isOpen())
        throw DbError(table + QStringLiteral(": the database is not open"));
}

// Keeps the order of fields, so that the placeholders line up with the values bound later.
QStringList quotedNames(const QList<FieldDef>& fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const FieldDef& def : fields)
        names << quotedName(def.name);
    return names;
}

} // namespace

// The connection is borrowed: it must outlive the store, which keeps only a reference.
SqliteRowStore::SqliteRowStore(Connection& conn) : m_conn(conn) {}

// The reference is taken before the pointer is moved, and stays good because the move does not
// relocate the Connection. Members are initialised in the order they are declared, so m_conn must
// be declared before m_own.
SqliteRowStore::SqliteRowStore(std::unique_ptr<Connection> own)
    : m_conn(*own), m_own(std::move(own))
{}

SqliteRowStore::~SqliteRowStore() = default;

bool SqliteRowStore::isOpen() const
{
    return m_conn.isOpen();
}

std::vector<StoredRow> SqliteRowStore::select(const RowQuery& query, const QVariantList& key,
                                              int limit, bool* more)
{
    requireOpen(m_conn, query.table);
    // The rowid takes column 0, so field i is read from column i + 1 below.
    QString sql = QStringLiteral("SELECT rowid");
    for (const FieldDef& def : query.fields)
        sql += QStringLiteral(", ") + quotedName(def.name);
    sql += QStringLiteral(" FROM ") + quotedName(query.table);
    // The key's values pair with the first link fields: two values give "WHERE a = ? AND b = ?",
    // and an empty key selects the whole table. A null in the key matches no row, since "=" is
    // never true for NULL in SQL.
    for (int i = 0; i < key.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
               quotedName(query.linkFields.at(i)) + QStringLiteral(" = ?");
    if (limit > 0) {
        // SQLite's order (nulls first, texts by their bytes, stamps as their text) picks the
        // first rows as the cursor's own order does.
        sql += QStringLiteral(" ORDER BY ");
        // orderIndex runs parallel to order and gives each sort column's place in fields. The
        // rowid comes last to settle ties, so equal rows keep a fixed order.
        for (qsizetype k = 0; k < query.order.size(); ++k)
            sql +=
                quotedName(query.fields.at(query.orderIndex.at(k)).name) +
                (query.order.at(k).descending ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
        // One more row than asked tells whether there are others.
        sql += QStringLiteral("rowid LIMIT ") + QString::number(limit + 1);
    } else {
        // Without a limit all matching rows are returned by rowid, and query.order is not applied
        // here.
        sql += QStringLiteral(" ORDER BY rowid");
    }

    Statement st = m_conn.prepare(sql);
    st.bindAll(key);
    std::vector<StoredRow> rows;
    const int width = static_cast<int>(query.fields.size());
    while (st.step()) {
        StoredRow row;
        row.rowid = st.integer(0);
        row.values.reserve(width);
        for (int i = 0; i < width; ++i)
            row.values << st.column(i + 1);
        rows.push_back(std::move(row));
    }
    // With a limit of 50 the statement asks for 51 rows: if 51 come, the last is dropped and
    // others is true; with 50 or fewer nothing is dropped.
    const bool others = limit > 0 && static_cast<int>(rows.size()) > limit;
    if (others)
        rows.pop_back();
    if (more)
        *more = others;
    return rows;
}

// Uses only the table and fields of the query; its links and order play no part. Returns nothing
// when no row has that rowid.
std::optional<StoredRow> SqliteRowStore::selectRow(const RowQuery& query, qint64 rowid)
{
    requireOpen(m_conn, query.table);
    QString sql = QStringLiteral("SELECT rowid");
    for (const FieldDef& def : query.fields)
        sql += QStringLiteral(", ") + quotedName(def.name);
    Statement st = m_conn.prepare(sql + QStringLiteral(" FROM ") + quotedName(query.table) +
                                  QStringLiteral(" WHERE rowid = ?"));
    st.bind(1, rowid);
    if (!st.step())
        return std::nullopt;
    StoredRow row;
    row.rowid = st.integer(0);
    for (int i = 0; i < query.fields.size(); ++i)
        row.values << st.column(i + 1);
    return row;
}

// An empty result means that a unique or primary key already holds such a row, so a caller can
// tell a duplicate from a failure.
std::optional<qint64> SqliteRowStore::insert(const QString& table, const QList<FieldDef>& fields,
                                             const QVariantList& values)
{
    requireOpen(m_conn, table);
    const QStringList names = quotedNames(fields);
    Statement st =
        m_conn.prepare(QStringLiteral("INSERT INTO ") + quotedName(table) + QStringLiteral(" (") +
                       names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                       QStringList(names.size(), QStringLiteral("?")).join(u',') + u')');
    st.bindAll(values);
    if (!st.tryRun()) {
        // A unique index says the row is there already; a required field or a type that
        // does not fit is a fault to tell.
        const int code = sqlite3_extended_errcode(m_conn.handle());
        // The extended code is needed because SQLite's plain constraint code is the same for a
        // duplicate and for a missing required value.
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
            return std::nullopt;
        m_conn.fail(QString());
    }
    // Read straight after the insert, because the next one on this connection replaces it.
    return m_conn.lastInsertRowId();
}

void SqliteRowStore::update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                            const QVariantList& values)
{
    requireOpen(m_conn, table);
    const QStringList names = quotedNames(fields);
    // The separator carries the placeholders: names a and b give "SET a = ?, b = ? WHERE rowid =
    // ?", the last name getting its own from the closing text.
    Statement st = m_conn.prepare(QStringLiteral("UPDATE ") + quotedName(table) +
                                  QStringLiteral(" SET ") + names.join(QStringLiteral(" = ?, ")) +
                                  QStringLiteral(" = ? WHERE rowid = ?"));
    st.bindAll(values);
    // Placeholders count from 1, so after 8 values the rowid is number 9. This holds only while
    // there are as many values as fields.
    st.bind(static_cast<int>(values.size()) + 1, rowid);
    st.run();
}

void SqliteRowStore::remove(const QString& table, qint64 rowid)
{
    requireOpen(m_conn, table);
    Statement st = m_conn.prepare(QStringLiteral("DELETE FROM ") + quotedName(table) +
                                  QStringLiteral(" WHERE rowid = ?"));
    st.bind(1, rowid);
    st.run();
}

// SQLite does not nest BEGIN, so a transaction must end with commit() or rollback() before the
// next one starts.
void SqliteRowStore::begin()
{
    // The write lock at once, so that another writer waits here rather than mid-way.
    m_conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteRowStore::commit()
{
    m_conn.exec(QStringLiteral("COMMIT"));
}

void SqliteRowStore::rollback() noexcept
{
    m_conn.rollback();
}

// Returns an empty factory when a second connection could not see the same data, so the caller
// must test it before use. SQLite's autocommit is off while a transaction is open, and its changes
// would be missing from the other connection.
RowStore::ReaderFactory SqliteRowStore::helperReader() const
{
    // Another connection sees only what is committed, and only in a file.
    if (!m_conn.isOpen() || !sqlite3_get_autocommit(m_conn.handle()))
        return {};
    const QString path = m_conn.path();
    // An empty path or one such as ":memory:" names a database private to its connection; opening
    // it again would give a different, empty one.
    if (path.isEmpty() || path.startsWith(u':') || path.startsWith(QStringLiteral("file:")))
        return {};
    // Captures a copy of the path and not the store, so the factory does not depend on this
    // store's lifetime. Each call opens a new connection, owned by the store it returns.
    return [path]() -> std::unique_ptr<RowStore> {
        auto own = std::make_unique<Connection>();
        own->openReadOnly(path);
        return std::make_unique<SqliteRowStore>(std::move(own));
    };
}

} // namespace vandrel::data
