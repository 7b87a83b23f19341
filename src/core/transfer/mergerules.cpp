#include "core/transfer/mergerules.h"

#include "core/app/errors.h"
#include "core/data/recordrules.h"
#include "core/data/sqlite.h"
#include "core/text/callsign.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace vandrel {

namespace {

using data::FieldDef;
using data::FieldType;
namespace mf = data::field::members;
namespace nf = data::field::nets;
namespace sf = data::field::sessions;
namespace cf = data::field::checkins;

// A statement over the source; a failure names the file, not the statement.
data::Statement query(data::Connection& conn, const QString& sql)
{
    return data::Statement(conn, sql, {.sqlInMessage = false});
}

[[noreturn]] void refuse(const data::Connection& source, const QString& why)
{
    throw DbError(source.path() + QStringLiteral(": ") + why);
}

// True for a stamp in the form the program writes, "yyyy-MM-dd HH:mm:ss.zzz".
bool isStoredStamp(const QString& t)
{
    if (t.size() != 23 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' ||
        t[16] != u':' || t[19] != u'.')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22})
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return true;
}

// A value of the source in the form net.db stores for the field: text as text, flags as
// bools, time stamps in the program's own form when they can be read (kept as they are
// otherwise, as the tables do).
QVariant readValue(const data::Statement& q, int column, FieldType type)
{
    const int stored = q.columnType(column);
    if (stored == SQLITE_NULL)
        return {};
    switch (type) {
    case FieldType::Boolean:
        if (stored == SQLITE_INTEGER)
            return q.integer(column) != 0;
        if (stored == SQLITE_FLOAT)
            return q.real(column) != 0.0;
        return QVariant(q.text(column)).toBool();
    case FieldType::DateTime: {
        const QString text = q.text(column);
        if (stampOf(text) != 0 && isStoredStamp(text))
            return text; // already as net.db holds it: no conversion round trip
        const QDateTime dt = data::dateTimeFromText(text);
        return dt.isValid() ? data::dateTimeToText(dt) : text;
    }
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    return q.text(column);
}

QString label(const FieldDef& def)
{
    return def.caption.isEmpty() ? def.name : def.caption;
}

// The checks a row gets when the tables store it: required fields, lengths and the one
// rule of what a call sign may be.
void validate(const QList<FieldDef>& defs, const QVariantList& values, const TableRule& rule,
              int rowNumber, const data::Connection& source)
{
    for (int i = 0; i < defs.size(); ++i) {
        const FieldDef& def = defs.at(i);
        const QVariant& v = values.at(i);
        const bool isText = def.type == FieldType::Text || def.type == FieldType::Memo;
        QString problem;
        if (def.required && (v.isNull() || (isText && v.toString().isEmpty())))
            problem = QStringLiteral("field '") + label(def) + QStringLiteral("' has no value");
        else if (isText && !v.isNull() && data::exceedsLength(def, v.toString()))
            problem = label(def) + QStringLiteral(" is longer than ") +
                      QString::number(def.length) + QStringLiteral(" characters");
        else if (const QString refusal =
                     def.callsign && !v.isNull() ? callsignRefusal(v.toString()) : QString();
                 !refusal.isEmpty())
            problem = refusal.chopped(1); // the message below ends the sentence
        if (!problem.isEmpty())
            refuse(source, QStringLiteral("row ") + QString::number(rowNumber) +
                               QStringLiteral(" of the table ") + rule.source +
                               QStringLiteral(" was refused: ") + problem + u'.');
    }
}

// The parts case-folded, each followed by a separator. Call signs, dates and identifiers are
// ASCII, whose folding is a lowercase letter: done here in place, without a folded copy of
// each part; any other text is folded by Qt.
QString keyOf(const QStringList& parts)
{
    qsizetype size = 0;
    for (const QString& p : parts)
        size += p.size() + 1;
    QString key;
    key.reserve(size);
    for (const QString& p : parts) {
        const qsizetype start = key.size();
        bool ascii = true;
        for (const QChar c : p) {
            const char16_t u = c.unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            key += QChar(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u);
        }
        if (!ascii) {
            key.truncate(start);
            key += p.toCaseFolded();
        }
        key += QChar(0x1f);
    }
    return key;
}

// How many rows the source's table holds, for the size of the tables kept in memory.
qsizetype rowCount(data::Connection& source, const QString& table)
{
    data::Statement q =
        query(source, QStringLiteral("SELECT count(*) FROM ") + data::quotedName(table));
    return q.step() ? static_cast<qsizetype>(q.integer(0)) : 0;
}

// The columns of the source's table, case-folded.
QSet<QString> sourceColumns(data::Connection& source, const QString& table)
{
    data::Statement info =
        query(source, QStringLiteral("PRAGMA table_info(") + data::quotedName(table) + u')');
    QSet<QString> present;
    while (info.step())
        present.insert(info.text(1).toCaseFolded());
    return present;
}

// The first of the stamp columns that holds a value, as a time.
qint64 stampOfValues(const TableRule& rule, const QVariantList& values)
{
    for (int s : rule.stamps) {
        const QString text = values.at(s).toString();
        if (!text.isEmpty())
            return stampOf(text);
    }
    return 0;
}

struct TableCount
{
    int read = 0;
    int added = 0;
    int updated = 0;
};

// A row of the source as the rules made it, ready to be matched and written.
struct SourceRow
{
    QVariantList values;
    QString key;
    qint64 stamp = 0;
    bool skipped = false; // the normalisation refused it: never stored by hand either
};

// Rows of the source in their order; the last batch also says how the reading ended.
struct SourceBatch
{
    std::vector<SourceRow> rows;
    bool last = false;
    bool stopped = false;       // stop turned true
    std::exception_ptr failure; // the reading failed after these rows
};

// The rows from the thread that reads the source to the one that writes the target, a few
// batches at most in between.
class RowPipe
{
public:
    static constexpr std::size_t BatchRows = 512;

    // False once the writer has given up: the reader ends.
    bool put(SourceBatch batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || m_batches.size() < MaxBatches; });
        if (m_closed)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }

    SourceBatch take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty(); });
        SourceBatch batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return batch;
    }

    // A batch the writer is done with goes back to the reader, whose allocations its rows
    // hold: freed on the thread that made them, they cost far less.
    void giveBack(SourceBatch batch)
    {
        const std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(batch));
    }

    // The batches given back, for the reader to free.
    std::deque<SourceBatch> takeSpent()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_spent, {});
    }

    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    static constexpr std::size_t MaxBatches = 64;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SourceBatch> m_batches;
    std::deque<SourceBatch> m_spent;
    bool m_closed = false;
};

// Reads the rule's table of the source, normalises and checks each row and makes its key and
// stamp, handing the rows to pipe in batches. Runs on a thread of its own, the only one that
// uses source meanwhile; whatever fails is handed on with the rows read before it.
void readSource(const TableRule& rule, data::Connection& source, const QStringList& names,
                const std::atomic<bool>* stop, RowPipe& pipe) noexcept
{
    SourceBatch batch;
    bool made = true; // the last row of batch is whole
    try {
        const bool stamped = !rule.stamps.isEmpty();
        const QList<FieldDef> defs = rule.defs();
        const int width = static_cast<int>(rule.columns.size());
        data::Statement read =
            query(source, QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                              QStringLiteral(" FROM ") + data::quotedName(rule.source));

        const int c0 = static_cast<int>(rule.columns.indexOf(mf::callsign));
        const int nameCol = static_cast<int>(rule.columns.indexOf(mf::name));
        const int locationCol = static_cast<int>(rule.columns.indexOf(mf::location));
        const int controlCol = static_cast<int>(rule.columns.indexOf(sf::control));
        const int netnameCol = static_cast<int>(rule.columns.indexOf(sf::netName));

        int rowNumber = 0;
        batch.rows.reserve(RowPipe::BatchRows);
        while (read.step()) {
            if (stop && stop->load(std::memory_order_relaxed)) {
                batch.stopped = true;
                break;
            }
            ++rowNumber;
            SourceRow& row = batch.rows.emplace_back();
            made = false;
            row.values.resize(width);
            QVariantList& values = row.values;
            for (int i = 0; i < width; ++i)
                values[i] = readValue(read, i, defs.at(i).type);

            if (rule.normalise == TableRule::Normalise::Member) {
                QString call = values.at(c0).toString();
                QString name = values.at(nameCol).toString();
                QString location = values.at(locationCol).toString();
                if (!data::normaliseMember(call, name, location)) {
                    row.skipped = true;
                } else {
                    values[c0] = call;
                    values[nameCol] = name;
                    values[locationCol] = location;
                }
            } else if (rule.normalise == TableRule::Normalise::Session) {
                QString control = values.at(controlCol).toString();
                QString netname = values.at(netnameCol).toString();
                data::normaliseSession(control, netname);
                values[controlCol] = control;
                values[netnameCol] = netname;
            }
            if (!row.skipped) {
                validate(defs, values, rule, rowNumber, source);
                row.stamp = stamped ? stampOfValues(rule, values) : 0;
            }
            made = true;
            if (batch.rows.size() == RowPipe::BatchRows) {
                if (!pipe.put(std::move(batch)))
                    return;
                batch = SourceBatch();
                batch.rows.reserve(RowPipe::BatchRows);
                pipe.takeSpent(); // freed here
            }
        }
    } catch (...) {
        // The row that failed is not handed on; those before it are.
        if (!made)
            batch.rows.pop_back();
        batch.failure = std::current_exception();
    }
    batch.last = true;
    try {
        pipe.put(std::move(batch));
    } catch (...) {
        // Nothing left to tell it with: the writer waits for the last batch.
        std::terminate();
    }
}

TableCount mergeTable(const TableRule& rule, data::Connection& source, MergeTarget& target,
                      const std::atomic<bool>* stop, const QString& stoppedText)
{
    const bool stamped = !rule.stamps.isEmpty();
    const QList<int>& keys =
        target.keepsUniqueKeys() && !rule.uniqueKeys.isEmpty() ? rule.uniqueKeys : rule.keys;

    // A file of an older version lacks the optional columns: they are read as empty.
    const QSet<QString> present =
        rule.optional.isEmpty() ? QSet<QString>() : sourceColumns(source, rule.source);
    QStringList names;
    for (const QString& c : rule.columns)
        names << (rule.optional.contains(c) && !present.contains(c.toCaseFolded())
                      ? QStringLiteral("NULL")
                      : data::quotedName(c));
    const qsizetype sourceRows = rowCount(source, rule.source);

    // The source is read, and its rows made ready, on a thread of its own while this one reads
    // the stored rows and then matches and writes: each side takes about half the work.
    RowPipe pipe;
    std::thread reader(
        [&rule, &source, &names, stop, &pipe] { readSource(rule, source, names, stop, pipe); });
    // Whatever ends this function, the reader is told and waited for before source is used
    // again.
    struct ReaderEnd
    {
        RowPipe& pipe;
        std::thread& thread;
        ~ReaderEnd()
        {
            pipe.close();
            thread.join();
        }
    } readerEnd{pipe, reader};

    // The stored rows by key, read once: each row of the source then costs one hash look-up,
    // whatever the size of either side.
    struct Stored
    {
        qint64 rowid;
        qint64 stamp;
    };
    QHash<QString, Stored> stored;
    // Grown once for both sides rather than doubled again and again as the rows come in.
    stored.reserve(sourceRows);
    target.readStored(rule, keys, [&](const StoredMatch& row, const QStringList& parts) {
        const qint64 stamp = stamped ? stampOf(row.stamp) : 0;
        const QString key = keyOf(parts);
        auto it = stored.find(key);
        if (it == stored.end())
            stored.insert(key, {row.rowid, stamp});
        else if (rule.latestStored && stamp > it->stamp)
            *it = {row.rowid, stamp};
    });
    stored.reserve(stored.size() + sourceRows);

    TableCount count;
    QStringList parts;
    for (;;) {
        SourceBatch batch = pipe.take();
        for (SourceRow& row : batch.rows) {
            if (stop && stop->load(std::memory_order_relaxed))
                throw DbError(stoppedText);
            ++count.read;
            if (row.skipped)
                continue;
            const QVariantList& values = row.values;
            // Made here: the table of keys outlives the batch.
            parts.clear();
            for (int k : keys)
                parts << values.at(k).toString();
            const QString key = keyOf(parts);
            try {
                auto it = stored.find(key);
                if (it == stored.end()) {
                    if (const std::optional<qint64> rowid = target.insert(rule, values)) {
                        // A later row of the source with the same key finds this one.
                        stored.insert(key, {*rowid, row.stamp});
                        ++count.added;
                        continue;
                    }
                    // The store's own rule found the row the matching missed: it is a match.
                    const std::optional<StoredMatch> match = target.storedDuplicate(rule, values);
                    if (!match)
                        throw DbError(QStringLiteral("the row was refused as a duplicate of a "
                                                     "row that cannot be found"));
                    it = stored.insert(key, {match->rowid, stamped ? stampOf(match->stamp) : 0});
                }
                if (!stamped || row.stamp > it->stamp) {
                    if (target.update(rule, it->rowid, values))
                        ++count.updated;
                    it->stamp = row.stamp;
                }
            } catch (const DbError& e) {
                refuse(source, QStringLiteral("row ") + QString::number(count.read) +
                                   QStringLiteral(" of the table ") + rule.source +
                                   QStringLiteral(" could not be stored: ") + e.text());
            }
        }
        if (batch.failure)
            std::rethrow_exception(batch.failure);
        if (batch.stopped)
            throw DbError(stoppedText);
        if (batch.last)
            return count;
        pipe.giveBack(std::move(batch));
    }
}

} // namespace

QList<data::FieldDef> TableRule::defs() const
{
    QList<FieldDef> out;
    for (const QString& c : columns)
        out << fields.at(data::requireFieldIndex(fields, target, c));
    return out;
}

const QList<TableRule>& mergeRules()
{
    using N = TableRule::Normalise;
    static const QList<TableRule> rules{
        {NetTable::Members,
         QStringLiteral("Members"),
         mf::table,
         data::memberFields(),
         {mf::callsign, mf::name, mf::location, mf::current, mf::handle, mf::phone, mf::arrl},
         {0, 1},
         {},
         {},
         N::Member,
         false,
         {}},
        {NetTable::Nets,
         QStringLiteral("Nets"),
         nf::table,
         data::netFields(),
         {nf::name, nf::purpose, nf::schedule, nf::script, nf::controller, nf::service,
          nf::regularSessions, nf::regularPercent},
         {0},
         {},
         {},
         N::None,
         false,
         {nf::regularSessions, nf::regularPercent}},
        {NetTable::Sessions,
         QStringLiteral("sessions"),
         sf::table,
         data::sessionFields(),
         {sf::netName, sf::id, sf::date, sf::startTime, sf::endTime, sf::control, sf::created,
          sf::service, sf::changed, sf::turnCallsign, sf::turnArrived},
         // An identifier is unique only within its date (12 January and 2 November at the same
         // time give the same one); with its date it is what links a session to its check-ins.
         {1, 2},
         {1, 2},
         {8, 6},
         N::Session,
         true,
         {sf::changed, sf::turnCallsign, sf::turnArrived}},
        {NetTable::Checkins,
         QStringLiteral("checkin"),
         cf::table,
         data::checkinFields(),
         {cf::callsign, cf::name, cf::session, cf::date, cf::location, cf::member, cf::checkedIn,
          cf::checkOnly, cf::traffic, cf::changed, cf::status, cf::left, cf::rechecks,
          cf::relayedBy, cf::remarks, cf::precedence, cf::destination, cf::handled},
         // One check-in per call sign of a session and date (check-in entry's rule on a HAM
         // net): a corrected name is the same check-in. The shared checkin table's unique rule
         // also takes the name, for the family of a GMRS licensee; this one does not.
         {0, 2, 3},
         {0, 2, 3},
         {9, 6},
         N::None,
         true,
         {cf::changed, cf::status, cf::left, cf::rechecks, cf::relayedBy, cf::remarks,
          cf::precedence, cf::destination, cf::handled}},
    };
    return rules;
}

void checkSourceTables(data::Connection& source, const QString& missingNote)
{
    for (const TableRule& rule : mergeRules()) {
        data::Statement kind =
            query(source, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ?1 "
                                         "COLLATE NOCASE AND type IN ('table', 'view')"));
        kind.bind(1, rule.source);
        if (!kind.step())
            refuse(source, QStringLiteral("the table ") + rule.source +
                               QStringLiteral(" is missing") + missingNote + u'.');
        if (kind.text(0) != QLatin1String("table") ||
            kind.text(1).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            refuse(source, rule.source + QStringLiteral(" is not a plain table."));

        const QSet<QString> present = sourceColumns(source, rule.source);
        for (const QString& column : rule.columns)
            if (!present.contains(column.toCaseFolded()) && !rule.optional.contains(column))
                refuse(source, QStringLiteral("the table ") + rule.source +
                                   QStringLiteral(" has no column ") + column + u'.');
    }
}

MergeCounts mergeTables(data::Connection& source, MergeTarget& target,
                        const MergeProgress& progress, const std::atomic<bool>* stop,
                        const QString& stoppedText)
{
    MergeCounts counts;
    for (const TableRule& rule : mergeRules()) {
        if (progress.tableStarted)
            progress.tableStarted(rule.table);
        const TableCount count = mergeTable(rule, source, target, stop, stoppedText);
        counts[rule.table] = count.read;
        counts.addedTo(rule.table) = count.added;
        counts.updatedIn(rule.table) = count.updated;
        if (progress.tableDone)
            progress.tableDone(rule.table, counts[rule.table]);
    }
    return counts;
}

qint64 stampOf(const QString& text)
{
    // Compared as numbers, without time zones: a merge compares hundreds of thousands.
    QDate date;
    QTime time;
    if (isStoredStamp(text)) {
        const auto number = [&](int from, int width) {
            int value = 0;
            for (int i = from; i < from + width; ++i)
                value = value * 10 + (text[i].unicode() - u'0');
            return value;
        };
        date = QDate(number(0, 4), number(5, 2), number(8, 2));
        time = QTime(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    } else {
        const QDateTime dt = data::dateTimeFromText(text);
        date = dt.date();
        time = dt.time();
    }
    if (!date.isValid() || !time.isValid())
        return 0;
    return date.toJulianDay() * 86'400'000LL + time.msecsSinceStartOfDay();
}

} // namespace vandrel
