/*
 * Finds single licences in one table of the licence database and keeps the last one found in
 * m_current. The connection has to be open before open() is called, and a look-up needs the table
 * open, while a count on a closed table is simply 0.
 */
#include "core/data/licencetable.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/sqlite.h"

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
    // Cleared first, so that a miss or an exception leaves no earlier licence behind to be taken
    // for this one.
    m_current.clear();
    if (!m_active)
        throw DbError(m_table + QStringLiteral(": the table is not open"));
    // The call sign is bound; the names are ours.
    Statement st(*m_conn, QStringLiteral("SELECT ") + licenceColumns().join(u',') +
                              QStringLiteral(" FROM ") + quotedName(m_table) +
                              QStringLiteral(" WHERE callsign = ?1 COLLATE NOCASE"
                                             " ORDER BY status = 'A' DESC, rowid LIMIT 1"));
    // Several rows may share a call sign: an active one wins, then the lowest rowid. With an
    // expired row 3 and an active row 8, row 8 is read.
    st.bind(1, callsign);
    if (!st.step())
        return false;
    // The query was built from this same list, so column i of the result belongs to name i.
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

} // namespace vandrel::data
