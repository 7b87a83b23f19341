#pragma once

#include "core/data/fields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vandrel::data {

class Connection;

struct SortKey
{
    QString field;
    bool descending = false;
};

// One stored row: its identifier in the store (0 while not yet stored) and its values in the
// order of the fields it was read or written with.
struct StoredRow
{
    qint64 rowid = 0;
    QVariantList values;
};

// What reading the rows of a table needs, as values, so that a helper thread can read with a
// copy of its own.
struct RowQuery
{
    QString table;
    QList<FieldDef> fields;
    QStringList linkFields; // with a key: only the rows whose fields equal it
    QList<SortKey> order;
    QList<int> orderIndex; // field index of each sort key
};

// Where a cursor's rows live: the database behind the windows' cursors. Every write is
// committed when it returns. Implementations throw DbError naming the database.
class RowStore
{
public:
    virtual ~RowStore() = default;

    virtual bool isOpen() const = 0;
    // The rows whose link fields equal the key (all rows without one), in the order they were
    // stored; with a limit, the first rows of the query's presentation order (nulls first,
    // texts by their code units), at most limit of them, *more then saying whether there are
    // others. Values come as stored: the cursor brings them to its field types.
    virtual std::vector<StoredRow> select(const RowQuery& query, const QVariantList& key, int limit,
                                          bool* more) = 0;
    // The row with that identifier, nothing when there is none.
    virtual std::optional<StoredRow> selectRow(const RowQuery& query, qint64 rowid) = 0;
    // Stores a new row and returns its identifier; nothing when a unique rule of the store
    // says it holds that row already (stored meanwhile by another station, say), which is
    // then left as it is.
    virtual std::optional<qint64> insert(const QString& table, const QList<FieldDef>& fields,
                                         const QVariantList& values) = 0;
    virtual void update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                        const QVariantList& values) = 0;
    virtual void remove(const QString& table, qint64 rowid) = 0;

    // Writes made between begin() and commit() are stored together or not at all; rollback()
    // never throws (it runs while another failure is on its way).
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;

    // Opens a reader of its own that a helper thread may use while this store goes on serving
    // its owner; empty when there is none to be had now (an in-memory database, or one with a
    // change not yet committed that another connection would not see).
    using ReaderFactory = std::function<std::unique_ptr<RowStore>()>;
    virtual ReaderFactory helperReader() const { return {}; }
};

// The rows of an SQLite database file, identified by rowid.
class SqliteRowStore : public RowStore
{
public:
    explicit SqliteRowStore(Connection& conn);
    // Over a connection of its own (a helper's reader).
    explicit SqliteRowStore(std::unique_ptr<Connection> own);
    ~SqliteRowStore() override;
    SqliteRowStore(const SqliteRowStore&) = delete;
    SqliteRowStore& operator=(const SqliteRowStore&) = delete;

    bool isOpen() const override;
    std::vector<StoredRow> select(const RowQuery& query, const QVariantList& key, int limit,
                                  bool* more) override;
    std::optional<StoredRow> selectRow(const RowQuery& query, qint64 rowid) override;
    std::optional<qint64> insert(const QString& table, const QList<FieldDef>& fields,
                                 const QVariantList& values) override;
    void update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                const QVariantList& values) override;
    void remove(const QString& table, qint64 rowid) override;
    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    ReaderFactory helperReader() const override;

private:
    Connection& m_conn;
    std::unique_ptr<Connection> m_own;
};

} // namespace vandrel::data
