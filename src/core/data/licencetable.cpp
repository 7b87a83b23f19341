#include "core/data/licencetable.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/sqlite.h"

#include <QVariant>

namespace vandrel::data {

void LicenceTable::open()
{
    if (!m_conn || !m_conn->isOpen())
        throw DbError(QStringLiteral("The licence database is not open."));
    if (!m_conn->hasTable(m_table))
        throw DbError(m_conn->path() + QStringLiteral(": table ") + m_table +
                      QStringLiteral(" is missing"));
    m_active = true;
    m_current.clear();
}

void LicenceTable::close()
{
    m_active = false;
    m_current.clear();
}

bool LicenceTable::locateCallsign(const QString& callsign)
{
    return locate(field::licences::callsign, callsign, {});
}

bool LicenceTable::locatePreviousCallsign(const QString& callsign)
{
    // The condition of the partial index, which only then serves the look-up.
    if (callsign.isEmpty()) {
        m_current.clear();
        return false;
    }
    return locate(field::licences::previousCallsign, callsign,
                  QStringLiteral(" AND prevcall <> ''"));
}

bool LicenceTable::locate(const QString& column, const QString& callsign,
                          const QString& extraCondition)
{
    m_current.clear();
    if (!m_active)
        throw DbError(m_table + QStringLiteral(": the table is not open"));
    // The call sign is bound; the names are ours. Of several licences the active one, then
    // the newest grant (dates are mm/dd/yyyy), then the first stored.
    //
    // A weekly update adds a licence's newer record beside the one it had: of one licence
    // (one system identifier) only the record stored last counts, the one that holds its call
    // sign now or lists this one as its previous call. Both look-ups go through an index.
    const QString table = quotedName(m_table);
    const QString superseded =
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + table +
        QStringLiteral(" n WHERE n.callsign = h.callsign COLLATE NOCASE AND n.sysid = h.sysid "
                       "AND n.rowid > h.rowid) AND NOT EXISTS (SELECT 1 FROM ") +
        table +
        QStringLiteral(" n WHERE n.prevcall = h.callsign COLLATE NOCASE AND n.prevcall <> '' "
                       "AND n.sysid = h.sysid AND n.rowid > h.rowid)");
    Statement st(*m_conn,
                 QStringLiteral("SELECT ") + licenceColumns().join(u',') +
                     QStringLiteral(" FROM ") + table + QStringLiteral(" h WHERE ") +
                     quotedName(column) + QStringLiteral(" = ?1 COLLATE NOCASE") + extraCondition +
                     (column == field::licences::callsign ? superseded : QString()) +
                     QStringLiteral(" ORDER BY status = 'A' DESC") +
                     (column == field::licences::callsign
                          ? QString()
                          : QStringLiteral(", substr(issued, 7, 4) || substr(issued, 1, 2) || "
                                           "substr(issued, 4, 2) DESC")) +
                     QStringLiteral(", rowid LIMIT 1"));
    st.bind(1, callsign);
    if (!st.step())
        return false;
    const QStringList& cols = licenceColumns();
    for (int i = 0; i < cols.size(); ++i)
        m_current.insert(cols.at(i), st.text(i));
    return true;
}

qint64 LicenceTable::count() const
{
    if (!m_active)
        return 0;
    return m_conn->scalar(QStringLiteral("SELECT count(*) FROM ") + quotedName(m_table))
        .toLongLong();
}

QDate LicenceTable::dataDate() const
{
    if (!m_active)
        return {};
    const QVariant newest = m_conn->scalar(
        QStringLiteral("SELECT newest FROM licence_data WHERE tablename = ?1"), {m_table});
    return QDate::fromString(newest.toString(), Qt::ISODate);
}

} // namespace vandrel::data
