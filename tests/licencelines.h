#pragma once

#include "core/data/sqlite.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Lines of the FCC licence files for test fixtures, in their real layout.
namespace vandrel::test {

// One entity line (EN.dat) of 30 fields.
inline QByteArray enLine(const QByteArray& call, const QByteArray& name, const QByteArray& city,
                         const QByteArray& state, const QByteArray& sysid = "100")
{
    QList<QByteArray> f(30);
    f[0] = "EN";
    f[1] = sysid;
    f[4] = call;
    f[5] = "L";
    f[6] = "L0" + sysid;
    f[7] = name;
    f[8] = "FIRST";
    f[9] = "Q";
    f[10] = "LAST";
    f[15] = "1 MAIN ST";
    f[16] = city;
    f[17] = state;
    f[18] = "12345";
    f[21] = "000";
    f[22] = "0012345678";
    f[23] = "I";
    return f.join('|');
}

// One header line (HD.dat) of 59 fields.
inline QByteArray hdLine(const QByteArray& call, const QByteArray& status = "A",
                         const QByteArray& issued = "09/26/2025",
                         const QByteArray& expires = "08/15/2034")
{
    QList<QByteArray> f(59);
    f[0] = "HD";
    f[1] = "100";
    f[4] = call;
    f[5] = status;
    f[6] = "HA";
    f[7] = issued;
    f[8] = expires;
    return f.join('|');
}

// One amateur line (AM.dat) of 18 fields.
inline QByteArray amLine(const QByteArray& sysid, const QByteArray& call,
                         const QByteArray& operatorClass, const QByteArray& previousCall = {})
{
    QList<QByteArray> f(18);
    f[0] = "AM";
    f[1] = sysid;
    f[4] = call;
    f[5] = operatorClass;
    f[6] = "D";
    f[15] = previousCall;
    return f.join('|');
}

// Brings an fcc.db of the current layout back to that of version 2, before the columns of a
// licence's standing, as installations of that version hold it.
inline void makeLicenceLayoutVersion2(vandrel::data::Connection& db)
{
    QString sql = QStringLiteral("DROP INDEX GEN_prevcall; DROP INDEX HEN_prevcall; "
                                 "DROP TABLE licence_data;");
    for (const char* table : {"GEN", "HEN"}) {
        for (const char* column : {"cancelled", "opclass", "prevcall"})
            sql += QStringLiteral("ALTER TABLE %1 DROP COLUMN %2;")
                       .arg(QLatin1String(table), QLatin1String(column));
    }
    db.exec(sql + QStringLiteral("PRAGMA user_version = 2"));
}

} // namespace vandrel::test
