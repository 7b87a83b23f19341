#include "core/data/outboxsender.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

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
        // Changes to a new row queued behind it go with it; a new row deleted before it went
        // does not go at all. The station only adds to the queue, so what is read here stays.
        QSet<qint64> done;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            OutboxRow& row = rows[i];
            if (done.contains(row.seq))
                continue;
            std::vector<qint64> folded;
            bool deleted = false;
            if (row.op == Op::Insert) {
                for (std::size_t j = i + 1; j < rows.size() && !deleted; ++j) {
                    const OutboxRow& later = rows[j];
                    if (later.target != row.rowid())
                        continue;
                    folded.push_back(later.seq);
                    if (later.op == Op::Delete) {
                        deleted = true;
                        continue;
                    }
                    for (qsizetype f = 0; f < later.fields.size(); ++f) {
                        const qsizetype at = row.fields.indexOf(later.fields.at(f));
                        if (at >= 0)
                            row.values[at] = later.values.at(f);
                    }
                }
            }
            if (deleted) {
                folded.push_back(row.seq);
                try {
                    m_box.drop(folded);
                } catch (const DbError& e) {
                    report.told.append(e.text());
                    return report;
                }
                for (const qint64 seq : folded)
                    done.insert(seq);
                continue;
            }
            bool stored = false;
            if (!send(row, folded, report, &stored))
                return report;
            if (stored)
                for (const qint64 seq : folded)
                    done.insert(seq);
        }
    }
}

std::optional<qint64> OutboxSender::serverRowid(const OutboxRow& row)
{
    if (!isProvisional(row.target))
        return row.target;
    return m_box.serverRowid(row.target);
}

bool OutboxSender::send(const OutboxRow& row, const std::vector<qint64>& folded, SendReport& report,
                        bool* stored)
{
    // What the server did, before the file is told.
    enum class Done
    {
        Stored,
        Duplicate,
        Gone, // a change to a row no longer there: not stored
        Moot  // a change to a new row that was never stored
    };
    Done done = Done::Stored;
    qint64 rowid = 0;
    try {
        if (row.op == Op::Insert) {
            std::optional<qint64> made;
            if (row.table == field::checkins::table) {
                bool known = false;
                made = m_server.insertWithUid(row.table, row.fields, row.values, row.uid, &known);
                if (!made && known)
                    made = m_server.rowidOfUid(row.table, row.uid);
            } else {
                made = m_server.insertNamed(row.table, row.fields, row.values);
                // A session is one per identifier and date: one stored already is this one,
                // sent by a try whose answer was lost.
                if (!made && row.table == field::sessions::table) {
                    const QVariant known = m_conn.scalar(
                        QStringLiteral(
                            "SELECT rowid FROM sessions WHERE session = $1 AND date = $2"),
                        {valueOf(row, field::sessions::id), valueOf(row, field::sessions::date)});
                    if (known.isValid() && !known.isNull())
                        made = known.toLongLong();
                }
            }
            if (made)
                rowid = *made;
            else
                done = Done::Duplicate;
        } else if (const std::optional<qint64> target = serverRowid(row)) {
            rowid = *target;
            if (row.op == Op::Update) {
                if (!m_server.updateNamed(row.table, row.fields, rowid, row.values))
                    done = Done::Gone;
            } else {
                // A row deleted elsewhere already is as asked.
                m_server.remove(row.table, rowid);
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
                m_box.sent(row, rowid, folded);
                *stored = true;
                report.numbered.push_back({row.table, row.rowid(), rowid, rowOf(row)});
                if (row.table == field::checkins::table)
                    ++report.checkins;
            } else {
                m_box.remove(row.uid);
            }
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
