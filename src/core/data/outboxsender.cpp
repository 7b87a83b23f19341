#include "core/data/outboxsender.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"

#include <QJsonObject>
#include <QJsonValue>

namespace vandrel::data {

namespace {

using Op = OutboxRow::Op;

// The queued row as a notification would carry it.
QJsonObject rowOf(const OutboxRow& row)
{
    QJsonObject o;
    for (qsizetype i = 0; i < row.fields.size() && i < row.values.size(); ++i)
        o.insert(row.fields.at(i).toLower(), QJsonValue::fromVariant(row.values.at(i)));
    return o;
}

SharedChange gone(const OutboxRow& row)
{
    return {row.table, SharedChange::Op::Delete, row.rowid(), rowOf(row)};
}

QString valueOf(const OutboxRow& row, const QString& field)
{
    const qsizetype at = row.fields.indexOf(field);
    return at >= 0 && at < row.values.size() ? row.values.at(at).toString() : QString();
}

} // namespace

OutboxSender::OutboxSender(Outbox& box, PgRowStore& server, PgConnection& conn)
    : m_box(box), m_server(server), m_conn(conn)
{}

SendReport OutboxSender::sendAll()
{
    SendReport report;
    for (;;) {
        std::vector<OutboxRow> rows;
        try {
            rows = m_box.pending(&report.told);
        } catch (const DbError& e) {
            // The file itself cannot be read: nothing goes, and the operator hears why.
            report.told.append(e.text());
            return report;
        }
        if (rows.empty())
            return report;
        for (const OutboxRow& row : rows)
            if (!send(row, report))
                return report;
    }
}

std::optional<qint64> OutboxSender::serverRowid(const OutboxRow& row)
{
    if (!isProvisional(row.target))
        return row.target;
    return m_box.serverRowid(row.target);
}

bool OutboxSender::send(const OutboxRow& queued, SendReport& report)
{
    // A new row goes as it is once its sending began: the station may have changed it since
    // the queue was read, or dropped it (then there is nothing to send).
    OutboxRow row = queued;
    if (row.op == Op::Insert) {
        try {
            if (!m_box.markSending(row.seq))
                return true;
            if (std::optional<OutboxRow> now = m_box.find(row.seq))
                row = std::move(*now);
        } catch (const DbError& e) {
            report.told.append(e.text());
            return false;
        }
    }
    // What the server did, before the file is told.
    enum class Done
    {
        Stored,
        Duplicate,
        Gone, // a change to a row no longer there: not stored
        Moot  // a change to a new row that was never stored
    };
    Done done = Done::Stored;
    qint64 stored = 0;
    try {
        if (row.op == Op::Insert) {
            std::optional<qint64> rowid;
            if (row.table == field::checkins::table) {
                bool known = false;
                rowid = m_server.insertWithUid(row.table, row.fields, row.values, row.uid, &known);
                if (!rowid && known)
                    rowid = m_server.rowidOfUid(row.table, row.uid);
            } else {
                rowid = m_server.insertNamed(row.table, row.fields, row.values);
                // A session is one per identifier and date: one stored already is this one,
                // sent by a try whose answer was lost.
                if (!rowid && row.table == field::sessions::table) {
                    const QVariant known = m_conn.scalar(
                        QStringLiteral(
                            "SELECT rowid FROM sessions WHERE session = $1 AND date = $2"),
                        {valueOf(row, field::sessions::id), valueOf(row, field::sessions::date)});
                    if (known.isValid() && !known.isNull())
                        rowid = known.toLongLong();
                }
            }
            if (rowid)
                stored = *rowid;
            else
                done = Done::Duplicate;
        } else if (const std::optional<qint64> target = serverRowid(row)) {
            stored = *target;
            if (row.op == Op::Update) {
                if (!m_server.updateNamed(row.table, row.fields, stored, row.values))
                    done = Done::Gone;
            } else {
                // A row deleted elsewhere already is as asked.
                m_server.remove(row.table, stored);
            }
        } else {
            done = Done::Moot;
        }
    } catch (const DbError& e) {
        if (!m_conn.isOpen() || m_conn.isBroken()) {
            report.lost = true;
            report.lostReason = e.text();
            return false;
        }
        // Refused for good: kept aside, and said, so that nothing typed is lost unseen and
        // the writes behind it still go. The station shows what the server holds.
        try {
            m_box.setAside(row.seq, e.text());
            report.told.append(Outbox::describe(row) +
                               QStringLiteral(" was refused by the shared database and set aside "
                                              "in ") +
                               m_box.path() + QStringLiteral(": ") + e.text());
        } catch (const DbError& aside) {
            report.told.append(Outbox::describe(row) + QStringLiteral(": ") + e.text() + u' ' +
                               aside.text());
            return false;
        }
        if (row.op == Op::Insert) {
            report.corrections.push_back(gone(row));
        } else if (const std::optional<qint64> target = serverRowid(row)) {
            QJsonObject now;
            try {
                now = m_server.rowAsJson(row.table, *target);
            } catch (const DbError&) {
                // Read again by the station, which then finds out itself.
            }
            report.corrections.push_back({row.table,
                                          now.isEmpty()          ? SharedChange::Op::Update
                                          : row.op == Op::Delete ? SharedChange::Op::Insert
                                                                 : SharedChange::Op::Update,
                                          row.target, now});
        }
        return true;
    }
    try {
        switch (done) {
        case Done::Stored:
            if (row.op == Op::Insert) {
                m_box.sent(row, stored);
                report.numbered.push_back({row.table, row.rowid(), stored, rowOf(row)});
                if (row.table == field::checkins::table)
                    ++report.checkins;
            } else {
                m_box.remove(row.uid);
            }
            report.written.emplace_back(row.table, stored);
            break;
        case Done::Duplicate:
            m_box.remove(row.uid);
            report.told.append(Outbox::describe(row) + QStringLiteral(": Duplicate entry ignored"));
            report.corrections.push_back(gone(row));
            break;
        case Done::Gone:
            m_box.remove(row.uid);
            report.told.append(Outbox::describe(row) +
                               QStringLiteral(": deleted at another station meanwhile; the change "
                                              "made here was not stored"));
            report.corrections.push_back(gone(row));
            break;
        case Done::Moot:
            m_box.remove(row.uid);
            break;
        }
    } catch (const DbError& e) {
        // Stored, but still queued: the next try finds it by its uid or finds it as it is.
        report.told.append(e.text());
        return false;
    }
    return true;
}

} // namespace vandrel::data
