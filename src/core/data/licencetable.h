#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace vandrel::data {

class Connection;

// One of the licence tables (GEN for GMRS, HEN for amateur). They hold over a million rows,
// so nothing is loaded whole: a look-up reads the one row it finds through the call-sign
// index and keeps it as the current row.
class LicenceTable
{
public:
    explicit LicenceTable(QString table) : m_table(std::move(table)) {}

    void setConnection(Connection* conn) { m_conn = conn; }
    const QString& tableName() const { return m_table; }

    // Checks that the table exists; throws DbError otherwise.
    void open();
    void close();
    bool isActive() const { return m_active; }

    // Moves to the licence whose call sign equals the text, ignoring case (an active licence
    // is preferred when one call sign has several). Returns whether one was found; when not,
    // there is no current row.
    bool locateCallsign(const QString& callsign);
    // Moves to the licence whose previous call sign equals the text, ignoring case: the one
    // that now holds a station's former call (an active licence first, then the newest
    // grant). Returns whether one was found; when not, there is no current row.
    bool locatePreviousCallsign(const QString& callsign);
    bool hasCurrent() const { return !m_current.isEmpty(); }
    QString value(const QString& column) const { return m_current.value(column); }

    qint64 count() const;

    // The newest grant date the imports of this table read: how recent its data is. Invalid
    // when no import since the table could tell (an older file, or a table never imported).
    QDate dataDate() const;

private:
    bool locate(const QString& column, const QString& callsign, const QString& extraCondition);

    QString m_table;
    Connection* m_conn = nullptr;
    bool m_active = false;
    QHash<QString, QString> m_current;
};

} // namespace vandrel::data
