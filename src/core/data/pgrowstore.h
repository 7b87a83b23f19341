#pragma once

#include "core/data/pgsql.h"
#include "core/data/rowstore.h"

#include <QJsonObject>
#include <memory>

namespace vandrel::data {

// The rows of the club's shared database on a PostgreSQL server, identified by its rowid
// column. Field names are those of fields.h in lower case, as the shared tables hold them. A
// check-in stored by insert() gets its uid from the server; insertWithUid() stores one under
// the identifier the station made for it (what the outbox needs). A row that breaks a
// unique rule of the tables (one check-in per call sign of a session, one session per
// identifier and date) is answered with no row, as RowStore says.
class PgRowStore : public RowStore
{
public:
    // Over a connection of the caller's; settings open the readers of helper threads.
    PgRowStore(PgConnection& conn, SharedDbSettings settings);
    // Over a connection of its own (a helper's reader).
    PgRowStore(std::unique_ptr<PgConnection> own, SharedDbSettings settings);
    ~PgRowStore() override;
    PgRowStore(const PgRowStore&) = delete;
    PgRowStore& operator=(const PgRowStore&) = delete;

    bool isOpen() const override;
    std::vector<StoredRow> select(const RowQuery& query, const QVariantList& key, int limit,
                                  bool* more) override;
    std::optional<StoredRow> selectRow(const RowQuery& query, qint64 rowid) override;
    std::optional<qint64> insert(const QString& table, const QList<FieldDef>& fields,
                                 const QVariantList& values) override;
    void update(const QString& table, const QList<FieldDef>& fields, qint64 rowid,
                const QVariantList& values) override;
    void remove(const QString& table, qint64 rowid) override;
    void begin() override { m_conn.begin(); }
    void commit() override { m_conn.commit(); }
    void rollback() noexcept override { m_conn.rollback(); }
    ReaderFactory helperReader() const override;

    // The insert of a check-in with the identifier the station made for it: nothing when the
    // table holds a row of that identifier or a duplicate of it; *known then says whether the
    // row of that identifier is there (it was stored before, by a try whose answer was lost).
    std::optional<qint64> insertWithUid(const QString& table, const QStringList& fields,
                                        const QVariantList& values, const QString& uid,
                                        bool* known);

    // A new row of fields named as fields.h names them: nothing when a unique rule refused it.
    std::optional<qint64> insertNamed(const QString& table, const QStringList& fields,
                                      const QVariantList& values);
    // New values for fields named so; false when the table holds no such row.
    bool updateNamed(const QString& table, const QStringList& fields, qint64 rowid,
                     const QVariantList& values);
    // The row of that uid (a check-in a try whose answer was lost stored), or nothing.
    std::optional<qint64> rowidOfUid(const QString& table, const QString& uid);
    // The row as the tables' notifications carry it (row_to_json); empty when there is none.
    QJsonObject rowAsJson(const QString& table, qint64 rowid);

private:
    // INSERT ... ON CONFLICT DO NOTHING over columns as the shared tables name them.
    std::optional<qint64> insertRow(const QString& table, const QStringList& columns,
                                    const QVariantList& params);

    PgConnection& m_conn;
    std::unique_ptr<PgConnection> m_own;
    SharedDbSettings m_settings;
};

} // namespace vandrel::data
