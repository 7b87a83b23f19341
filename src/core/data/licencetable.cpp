#include "core/data/licencetable.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"

namespace vandrel::data {

const QStringList& LicenceTable::columns()
{
    static const QStringList names{
        QStringLiteral("dbtype"),    QStringLiteral("sysid"),    QStringLiteral("uls"),
        QStringLiteral("ebf"),       QStringLiteral("callsign"), QStringLiteral("entity_type"),
        QStringLiteral("licenseid"), QStringLiteral("name"),     QStringLiteral("first"),
        QStringLiteral("mi"),        QStringLiteral("last"),     QStringLiteral("suffix"),
        QStringLiteral("phone"),     QStringLiteral("fax"),      QStringLiteral("email"),
        QStringLiteral("address"),   QStringLiteral("city"),     QStringLiteral("state"),
        QStringLiteral("zip"),       QStringLiteral("po"),       QStringLiteral("attn"),
        QStringLiteral("sgin"),      QStringLiteral("frn"),      QStringLiteral("status"),
        QStringLiteral("code"),      QStringLiteral("issued"),   QStringLiteral("expires")};
    return names;
}

void LicenceTable::open()
{
    if (!m_conn || !m_conn->isOpen())
        throw DbError(QStringLiteral("The licence database is not open."));
    if (!m_conn->hasTable(m_table))
        throw DbError(m_conn->path() + QStringLiteral(": table ") + m_table +
                      QStringLiteral(" is missing"));
    // Look-ups need the call-sign index; an import stopped between storing its rows and
    // making the index again leaves the table without it. The names are ours, never user text.
    m_conn->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + m_table +
                 QStringLiteral("_callsign ON ") + m_table +
                 QStringLiteral(" (callsign COLLATE NOCASE)"));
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
    m_current.clear();
    if (!m_active)
        throw DbError(m_table + QStringLiteral(": the table is not open"));
    // The table name is one of ours, never user text; the call sign is bound.
    Statement st(*m_conn, QStringLiteral("SELECT ") + columns().join(u',') +
                              QStringLiteral(" FROM ") + m_table +
                              QStringLiteral(" WHERE callsign = ?1 COLLATE NOCASE"
                                             " ORDER BY status = 'A' DESC, rowid LIMIT 1"));
    st.bind(1, callsign);
    if (!st.step())
        return false;
    const QStringList& cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        m_current.insert(cols.at(i), st.text(i));
    return true;
}

qint64 LicenceTable::count() const
{
    if (!m_active)
        return 0;
    return m_conn->scalar(QStringLiteral("SELECT count(*) FROM ") + m_table).toLongLong();
}

} // namespace vandrel::data
