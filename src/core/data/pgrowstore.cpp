/*
 * Builds the SQL for reading and changing rows of the shared tables and runs it on one
 * PgConnection. Table and column names are written into the statement through quotedName, while
 * values, keys and row ids travel as numbered parameters. Each statement first passes requireOpen,
 * then goes to exec or scalar, which throw on a failed statement. The ways of inserting differ
 * only in the column names and values they gather before insertRow, and reads turn result rows
 * into StoredRow through rowAt. Since all statements share m_conn, those between begin() and
 * commit() belong to one transaction.
 */
#include "core/data/pgrowstore.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"

#include <QJsonDocument>

namespace vandrel::data {

namespace {

// A field of fields.h as the shared tables name it.
QString column(const QString& field)
{
    return quotedName(field.toLower());
}

QString columnList(const QList<FieldDef>& fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const FieldDef& def : fields)
        names << column(def.name);
    return names.join(QStringLiteral(", "));
}

// Numbers run on from the given start: placeholders(1, 3) gives "$1, $2, $3".
QString placeholders(int from, int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << u'$' + QString::number(from + i);
    return marks.join(QStringLiteral(", "));
}

// Throws DbError with the table's name in front, so that the message tells which table was asked
// for.
void requireOpen(const PgConnection& conn, const QString& table)
{
    if (!conn.isOpen())
        throw DbError(table + QStringLiteral(": the shared database is not connected"));
}

// Expects a result whose first column is rowid, followed by the fields in the query's order: field
// i is read from column i + 1. Both select() and selectRow() build their column list that way.
StoredRow rowAt(const PgResult& result, int row, int width)
{
    StoredRow stored;
    stored.rowid = result.value(row, 0).toLongLong();
    stored.values.reserve(width);
    for (int i = 0; i < width; ++i)
        stored.values << result.value(row, i + 1);
    return stored;
}

} // namespace

// The connection is held by reference and not owned, so it must outlive the store.
PgRowStore::PgRowStore(PgConnection& conn, SharedDbSettings settings)
    : m_conn(conn), m_settings(std::move(settings))
{}

// The reference is bound before the pointer is moved, and m_conn is declared before m_own, so *own
// is still reachable at that point. The move leaves the connection itself where it is, which keeps
// m_conn good for as long as m_own lives. The pointer given must not be null.
PgRowStore::PgRowStore(std::unique_ptr<PgConnection> own, SharedDbSettings settings)
    : m_conn(*own), m_own(std::move(own)), m_settings(std::move(settings))
{}

PgRowStore::~PgRowStore() = default;

bool PgRowStore::isOpen() const
{
    return m_conn.isOpen();
}

// A key value is matched to the link field at the same place, so key may be shorter than
// linkFields but not longer; an empty key reads the whole table. With a limit of 0 or less every
// matching row comes back by rowid, query.order is not used, and *more becomes false.
std::vector<StoredRow> PgRowStore::select(const RowQuery& query, const QVariantList& key, int limit,
                                          bool* more)
{
    requireOpen(m_conn, query.table);
    QString sql = QStringLiteral("SELECT rowid, ") + columnList(query.fields) +
                  QStringLiteral(" FROM ") + quotedName(query.table);
    for (int i = 0; i < key.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
               column(query.linkFields.at(i)) + QStringLiteral(" = $") + QString::number(i + 1);
    if (limit > 0) {
        // The cursor's own order: nulls first (last when descending), texts by their code
        // points, which the "C" collation's byte order of UTF-8 gives.
        sql += QStringLiteral(" ORDER BY ");
        for (qsizetype k = 0; k < query.order.size(); ++k) {
            // orderIndex runs parallel to order and gives each ordering field's position in
            // query.fields, where its type is found.
            const FieldDef& def = query.fields.at(query.orderIndex.at(k));
            const bool text = def.type == FieldType::Text || def.type == FieldType::Memo;
            sql += column(def.name) + (text ? QStringLiteral(" COLLATE \"C\"") : QString()) +
                   (query.order.at(k).descending ? QStringLiteral(" DESC NULLS LAST, ")
                                                 : QStringLiteral(" ASC NULLS FIRST, "));
        }
        // rowid comes last so that rows equal in all ordering fields still have one fixed order.
        // One row more than asked for is read to learn whether others follow: a limit of 50 sends
        // LIMIT 51.
        sql += QStringLiteral("rowid LIMIT ") + QString::number(limit + 1);
    } else {
        sql += QStringLiteral(" ORDER BY rowid");
    }
    const PgResult result = m_conn.exec(sql, key);
    const int width = static_cast<int>(query.fields.size());
    std::vector<StoredRow> rows;
    rows.reserve(static_cast<std::size_t>(result.rows()));
    for (int r = 0; r < result.rows(); ++r)
        rows.push_back(rowAt(result, r, width));
    const bool others = limit > 0 && static_cast<int>(rows.size()) > limit;
    // With a limit of 50, 51 rows mean that more follow, and the extra one is dropped; 50 or fewer
    // mean the end was reached.
    if (others)
        rows.pop_back();
    if (more)
        *more = others;
    return rows;
}

std::optional<StoredRow> PgRowStore::selectRow(const RowQuery& query, qint64 rowid)
{
    requireOpen(m_conn, query.table);
    const PgResult result = m_conn.exec(
        QStringLiteral("SELECT rowid, ") + columnList(query.fields) + QStringLiteral(" FROM ") +
            quotedName(query.table) + QStringLiteral(" WHERE rowid = $1"),
        {rowid});
    if (result.rows() == 0)
        return std::nullopt;
    return rowAt(result, 0, static_cast<int>(query.fields.size()));
}

std::optional<qint64> PgRowStore::insert(const QString& table, const QList<FieldDef>& fields,
                                         const QVariantList& values)
{
    QStringList names;
    for (const FieldDef& def : fields)
        names << column(def.name);
    return insertRow(table, names, values);
}

// known is written without a check and must not be null. It is set only after insertRow returns,
// so it keeps its old value when that throws.
std::optional<qint64> PgRowStore::insertWithUid(const QString& table, const QStringList& fields,
                                                const QVariantList& values, const QString& uid,
                                                bool* known)
{
    QStringList names;
    for (const QString& f : fields)
        names << column(f);
    // The uid's column and its value are both put last, which keeps names and parameters in step.
    names << QStringLiteral("uid");
    QVariantList params = values;
    params << uid;
    // The second query runs only when no row was stored. Finding the uid then means this same row
    // is already there; not finding it means another unique rule refused the row.
    const std::optional<qint64> rowid = insertRow(table, names, params);
    *known = !rowid && m_conn
                           .scalar(QStringLiteral("SELECT 1 FROM ") + quotedName(table) +
                                       QStringLiteral(" WHERE uid = $1"),
                                   {uid})
                           .isValid();
    return rowid;
}

std::optional<qint64> PgRowStore::insertNamed(const QString& table, const QStringList& fields,
                                              const QVariantList& values)
{
    QStringList names;
    for (const QString& f : fields)
        names << column(f);
    return insertRow(table, names, values);
}

bool PgRowStore::updateNamed(const QString& table, const QStringList& fields, qint64 rowid,
                             const QVariantList& values)
{
    requireOpen(m_conn, table);
    QStringList sets;
    for (int i = 0; i < fields.size(); ++i)
        sets << column(fields.at(i)) + QStringLiteral(" = $") + QString::number(i + 1);
    QVariantList params = values;
    // The row id takes the number after the last value: with three fields the values are $1 to $3
    // and rowid is $4. This holds only when values has as many entries as fields.
    params << rowid;
    return m_conn
               .exec(QStringLiteral("UPDATE ") + quotedName(table) + QStringLiteral(" SET ") +
                         sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = $") +
                         QString::number(params.size()),
                     params)
               .affectedRows() > 0;
}

std::optional<qint64> PgRowStore::rowidOfUid(const QString& table, const QString& uid)
{
    requireOpen(m_conn, table);
    const QVariant v = m_conn.scalar(QStringLiteral("SELECT rowid FROM ") + quotedName(table) +
                                         QStringLiteral(" WHERE uid = $1"),
                                     {uid});
    // scalar() gives an invalid QVariant when no row matched.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

QJsonObject PgRowStore::rowAsJson(const QString& table, qint64 rowid)
{
    requireOpen(m_conn, table);
    const QVariant v = m_conn.scalar(QStringLiteral("SELECT row_to_json(t)::text FROM ") +
                                         quotedName(table) + QStringLiteral(" t WHERE rowid = $1"),
                                     {rowid});
    // Without a row the text is empty, which parses to a null document, and its object() is an
    // empty object.
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

// A conflict is not an error to the server, so a transaction in progress stays usable and the
// caller just gets nothing. Other failures still throw from exec. columns and params must be equal
// in number and order.
std::optional<qint64> PgRowStore::insertRow(const QString& table, const QStringList& columns,
                                            const QVariantList& params)
{
    requireOpen(m_conn, table);
    // The unique rules decide between two stations storing one row at once: the second
    // gets no row back.
    const PgResult result =
        m_conn.exec(QStringLiteral("INSERT INTO ") + quotedName(table) + QStringLiteral(" (") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                        placeholders(1, static_cast<int>(params.size())) +
                        QStringLiteral(") ON CONFLICT DO NOTHING RETURNING rowid"),
                    params);
    if (result.rows() == 0)
        return std::nullopt;
    return result.value(0, 0).toLongLong();
}

// Unlike updateNamed(), this does not report whether a row was changed: a rowid that is not in the
// table passes without an error.
void PgRowStore::update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                        const QVariantList& values)
{
    requireOpen(m_conn, table);
    QStringList sets;
    for (int i = 0; i < fields.size(); ++i)
        sets << column(fields.at(i).name) + QStringLiteral(" = $") + QString::number(i + 1);
    QVariantList params = values;
    params << rowid;
    m_conn.exec(QStringLiteral("UPDATE ") + quotedName(table) + QStringLiteral(" SET ") +
                    sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = $") +
                    QString::number(params.size()),
                params);
}

// Deleting a rowid that is not there changes nothing and raises no error.
void PgRowStore::remove(const QString& table, qint64 rowid)
{
    requireOpen(m_conn, table);
    m_conn.exec(QStringLiteral("DELETE FROM ") + quotedName(table) +
                    QStringLiteral(" WHERE rowid = $1"),
                {rowid});
}

// Gives an empty function when the connection is closed, so the caller has to test it before
// calling.
RowStore::ReaderFactory PgRowStore::helperReader() const
{
    if (!m_conn.isOpen())
        return {};
    // The settings are captured by copy, so the function does not depend on this store still
    // existing. Each call opens a new connection, because libpq does not allow two threads to use
    // one at the same time; a failed open throws from the call.
    return [settings = m_settings]() -> std::unique_ptr<RowStore> {
        auto own = std::make_unique<PgConnection>();
        own->open(settings);
        return std::make_unique<PgRowStore>(std::move(own), settings);
    };
}

} // namespace vandrel::data
