/*
 * Copies the tables of a local SQLite net.db into a PostgreSQL database as one server transaction.
 * copyNetDbToShared() opens both ends and hands mergeTables() a SharedTarget, through which the
 * merge reads, inserts, looks up and updates rows on the server. The target works on the
 * connection it is given and does not begin or end a transaction itself: commit and rollback
 * belong to copyNetDbToShared(). SharedCopyJob wraps that call for a worker, and
 * sharedCopyReport() puts the resulting counts into words.
 */
#include "core/transfer/sharedcopy.h"

#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/pgsql.h"
#include "core/data/sharedschema.h"
#include "core/data/sqlite.h"
#include "core/transfer/mergerules.h"

#include <QDateTime>

namespace vandrel {

namespace {

using data::FieldType;
using data::PgConnection;
using data::PgResult;
namespace cf = data::field::checkins;

// Closes the error text of copyNetDbToShared() and is also handed to MergeJob, so the wording is
// the same in both places.
const QString kNothingCopied = QStringLiteral("Nothing was copied.");

// A field of fields.h as the shared tables name it.
QString column(const QString& field)
{
    // PostgreSQL takes a quoted name letter for letter, so the field is put in lower case before
    // it is quoted; quoting alone would ask for a mixed-case column.
    return data::quotedName(field.toLower());
}

QString placeholder(qsizetype n)
{
    // PostgreSQL counts parameters from 1 and the lists here count from 0, so the value at index i
    // belongs to placeholder(i + 1).
    return u'$' + QString::number(n);
}

// The shared database as a target, within the transaction of the connection's owner. Its
// tables keep the unique rules of TableRule::uniqueKeys.
class SharedTarget final : public MergeTarget
{
public:
    explicit SharedTarget(PgConnection& db) : m_db(db) {}

    bool keepsUniqueKeys() const override { return true; }

    void readStored(const TableRule& rule, const QList<int>& keys,
                    const StoredRowSink& take) override
    {
        // The result columns are rowid, then the keys, then the stamps. With two keys, the keys
        // are columns 1 and 2 and the stamps start at column 3, which is the width + 1 used below.
        QStringList cols{QStringLiteral("rowid")};
        for (int k : keys)
            cols << column(rule.columns.at(k));
        for (int s : rule.stamps)
            cols << column(rule.columns.at(s));
        // SQL promises no row order without ORDER BY; sorting by rowid hands the rows to the sink
        // in the same order on every run.
        const PgResult result = m_db.exec(
            QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
            data::quotedName(rule.target) + QStringLiteral(" ORDER BY rowid"));
        const int width = static_cast<int>(keys.size());
        QStringList parts;
        for (int r = 0; r < result.rows(); ++r) {
            parts.clear();
            for (int k = 0; k < width; ++k)
                parts << result.text(r, k + 1);
            take({result.value(r, 0).toLongLong(), firstStamp(rule, result, r, width + 1)}, parts);
        }
    }

    // Returns the new rowid, or nothing when a unique rule kept the row out. An error would leave
    // the whole PostgreSQL transaction unusable, so a refusal has to come back as an empty result;
    // storedDuplicate() can then find the row in the way.
    std::optional<qint64> insert(const TableRule& rule, const QVariantList& values) override
    {
        QStringList names;
        QStringList marks;
        // Names, marks and values are matched by position alone, so values must hold one entry per
        // rule column in the rule's order.
        for (qsizetype i = 0; i < rule.columns.size(); ++i) {
            names << column(rule.columns.at(i));
            marks << placeholder(i + 1);
        }
        // A row the unique rules refuse gives no row back instead of failing the transaction.
        const PgResult result =
            m_db.exec(QStringLiteral("INSERT INTO ") + data::quotedName(rule.target) +
                          QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                          QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                          QStringLiteral(") ON CONFLICT DO NOTHING RETURNING rowid"),
                      serverValues(rule, values));
        if (result.rows() == 0)
            return std::nullopt;
        return result.value(0, 0).toLongLong();
    }

    std::optional<StoredMatch> storedDuplicate(const TableRule& rule,
                                               const QVariantList& values) override
    {
        if (rule.uniqueKeys.isEmpty())
            return std::nullopt;
        // The row the unique index holds, compared as the index compares (sharedschema.cpp).
        QStringList terms;
        QVariantList params;
        for (int k : rule.uniqueKeys) {
            const QString& name = rule.columns.at(k);
            params << values.at(k);
            // Taken after the value is appended, so the size is already the 1-based number: the
            // first key gets $1, the second $2.
            const QString mark = placeholder(params.size());
            // Call signs in check-ins match whatever their case, so "abc" finds a stored "ABC".
            // The other keys must be equal as they stand.
            if (rule.table == NetTable::Checkins && name == cf::callsign)
                terms << QStringLiteral("upper(") + column(name) + QStringLiteral(") = upper(") +
                             mark + u')';
            else
                terms << column(name) + QStringLiteral(" = ") + mark;
        }
        QString sql = QStringLiteral("SELECT rowid");
        for (int s : rule.stamps)
            sql += QStringLiteral(", ") + column(rule.columns.at(s));
        const PgResult result =
            m_db.exec(sql + QStringLiteral(" FROM ") + data::quotedName(rule.target) +
                          QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")),
                      params);
        if (result.rows() == 0)
            return std::nullopt;
        // Only rowid comes before the stamps in this query, so they are read from column 1.
        return StoredMatch{result.value(0, 0).toLongLong(), firstStamp(rule, result, 0, 1)};
    }

    // Returns true only when a row was really changed; a row that already holds these values and a
    // rowid that is not there both give false. IS DISTINCT FROM counts two nulls as equal, where
    // <> would give null and skip a change from or to null.
    bool update(const TableRule& rule, qint64 rowid, const QVariantList& values) override
    {
        QStringList sets;
        QStringList names;
        QStringList marks;
        for (qsizetype i = 0; i < rule.columns.size(); ++i) {
            const QString name = column(rule.columns.at(i));
            sets << name + QStringLiteral(" = ") + placeholder(i + 1);
            names << name;
            marks << placeholder(i + 1);
        }
        QVariantList params = serverValues(rule, values);
        // The rowid goes last, after the column values. With six columns, $1 to $6 serve both the
        // SET list and the comparison, and the rowid is $7.
        params << rowid;
        // A row that would stay as it is is not written: every station would hear of it.
        return m_db.exec(QStringLiteral("UPDATE ") + data::quotedName(rule.target) +
                             QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE rowid = ") + placeholder(params.size()) +
                             QStringLiteral(" AND (") + names.join(QStringLiteral(", ")) +
                             QStringLiteral(") IS DISTINCT FROM (") +
                             marks.join(QStringLiteral(", ")) + u')',
                         params)
                   .affectedRows() > 0;
    }

private:
    // A TIMESTAMP read back in net.db's text form, which the matching compares.
    static QString stampText(const PgResult& result, int row, int col)
    {
        // A null or unreadable time becomes empty text, which firstStamp() takes as a sign to try
        // the next column.
        const QDateTime dt = result.value(row, col).toDateTime();
        return dt.isValid() ? data::dateTimeToText(dt) : QString();
    }

    // The first of the rule's stamp columns, read from col on, that holds a time.
    static QString firstStamp(const TableRule& rule, const PgResult& result, int row, int col)
    {
        QString stamp;
        // The order of rule.stamps is the order of preference, and both queries select the stamps
        // in that order. The text stays empty when no column holds a time.
        for (int s = 0; s < rule.stamps.size() && stamp.isEmpty(); ++s)
            stamp = stampText(result, row, col + s);
        return stamp;
    }

    // The values as the server's columns take them. net.db keeps a time stamp it cannot read
    // as text; a TIMESTAMP column cannot, so such a stamp goes as none, which the matching
    // takes as the earliest anyway. A required one cannot go as none: the row is refused.
    static QVariantList serverValues(const TableRule& rule, const QVariantList& values)
    {
        // Works on a copy, so the caller's list keeps the original text. The field definitions and
        // the values are paired by index and must run in the same order.
        QVariantList out = values;
        const QList<data::FieldDef> defs = rule.defs();
        for (qsizetype i = 0; i < defs.size(); ++i) {
            const data::FieldDef& def = defs.at(i);
            // Other types, nulls and readable stamps pass through unchanged; only stamp text that
            // does not parse goes further.
            if (def.type != FieldType::DateTime || out.at(i).isNull() ||
                data::dateTimeFromText(out.at(i).toString()).isValid())
                continue;
            if (def.required)
                throw DbError((def.caption.isEmpty() ? def.name : def.caption) +
                              QStringLiteral(" holds \"") + out.at(i).toString() +
                              QStringLiteral("\", which is no date and time"));
            out[i] = QVariant();
        }
        return out;
    }

    PgConnection& m_db;
};

} // namespace

MergeCounts copyNetDbToShared(const QString& netDb, const SharedDbSettings& settings,
                              const MergeProgress& progress, const std::atomic<bool>* stop)
{
    MergeCounts counts;
    try {
        // The source is opened and checked before the server is contacted, so an unusable net.db
        // ends the copy without touching the shared database.
        data::Connection source;
        source.openReadOnly(netDb);
        checkSourceTables(source, QString());
        // One snapshot of all four tables, whatever the program writes to net.db meanwhile.
        source.exec(QStringLiteral("BEGIN"));

        PgConnection db;
        db.open(settings);
        // The tables must exist before the merge reads or writes them, so this comes before the
        // copy's own transaction begins.
        migrateShared(db);
        db.begin();
        try {
            SharedTarget target(db);
            counts = mergeTables(source, target, progress, stop,
                                 QStringLiteral("The copy was stopped before it ended."));
            db.commit();
        } catch (...) {
            // Catches everything, so the transaction is undone for exceptions that are not an
            // Error too, and then passes the same exception on.
            db.rollback();
            throw;
        }
        source.rollback();
    } catch (const Error& e) {
        // Joins two sentences: "no connection" becomes "no connection. Nothing was copied.", and a
        // text that already ends in a full stop gets no second one.
        QString text = e.text();
        if (!text.endsWith(u'.'))
            text += u'.';
        throw DbError(text + u' ' + kNothingCopied);
    }
    return counts;
}

QString sharedCopyReport(const MergeCounts& counts, const SharedDbSettings& settings)
{
    int added = 0;
    int updated = 0;
    for (NetTable t : {NetTable::Members, NetTable::Nets, NetTable::Sessions, NetTable::Checkins}) {
        added += counts.addedTo(t);
        updated += counts.updatedIn(t);
    }
    // One arg() call with all seven texts fills the places in a single pass, so a "%2" inside the
    // server name would not be taken for a place to fill.
    return QStringLiteral("This station's net data was copied to the shared database at %1: "
                          "%2 people, %3 nets, %4 sessions and %5 check-ins were read from "
                          "net.db; %6 rows were added and %7 updated. Rows the shared database "
                          "held already were matched, not added again. Where net.db holds two "
                          "check-ins of one call sign in one session under different names, "
                          "the shared database keeps the later one only.")
        .arg(data::serverName(settings), QString::number(counts.members),
             QString::number(counts.nets), QString::number(counts.sessions),
             QString::number(counts.checkins), QString::number(added), QString::number(updated));
}

SharedCopyJob::SharedCopyJob(QString netDb, SharedDbSettings settings, QObject* parent)
    : MergeJob(
          [netDb = std::move(netDb), settings = std::move(settings)](
              const MergeProgress& progress, const std::atomic<bool>* stop) {
              // The closure owns its copies of the path and settings, so they stay valid on the
              // worker after the caller's are gone.
              return copyNetDbToShared(netDb, settings, progress, stop);
          },
          {QStringLiteral("copy"), kNothingCopied}, parent)
{}

} // namespace vandrel
