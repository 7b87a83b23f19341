#include "core/transfer/netmerge.h"

#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/recordrules.h"
#include "core/data/sharedlink.h"
#include "core/data/sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <sqlite3.h>

namespace vandrel {

int& MergeCounts::operator[](NetTable table)
{
    switch (table) {
    case NetTable::Members:
        return members;
    case NetTable::Nets:
        return nets;
    case NetTable::Sessions:
        return sessions;
    case NetTable::Checkins:
        break;
    }
    return checkins;
}

int MergeCounts::operator[](NetTable table) const
{
    return const_cast<MergeCounts&>(*this)[table];
}

namespace {

using data::FieldDef;
using data::FieldType;
namespace mf = data::field::members;
namespace nf = data::field::nets;
namespace sf = data::field::sessions;
namespace cf = data::field::checkins;

const QString kNothingImported = QStringLiteral(" Nothing was imported.");

// A statement over the file or net.db; a failure names the file, not the statement.
data::Statement query(data::Connection& conn, const QString& sql)
{
    return data::Statement(conn, sql, {.sqlInMessage = false});
}

// The file to import: outside input, so nothing in it may run. It is opened read-only and
// immutable (no journal, no lock files beside it), with triggers and views switched off, the
// schema untrusted (functions with side effects refused in it) and defensive mode on.
class ImportFile
{
public:
    explicit ImportFile(const QString& path)
    {
        QFile f(path);
        if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
            throw DbError(path + QStringLiteral(": the file cannot be read."));
        // SQLite would say only "file is not a database", and only at the first query.
        static const QByteArray magic("SQLite format 3", 16);
        if (f.read(16) != magic)
            throw DbError(path + QStringLiteral(": the file is not an SQLite database, so it "
                                                "is no export of Vandrel's net data."));
        f.close();
        m_db.openUntrusted(path);
    }

    data::Connection& connection() { return m_db; }
    const QString& path() const { return m_db.path(); }

    [[noreturn]] void refuse(const QString& why) const
    {
        throw DbError(path() + QStringLiteral(": ") + why);
    }

private:
    data::Connection m_db;
};

// How one table of the file is merged into its table of net.db.
struct TableRule
{
    enum class Normalise
    {
        None,
        Member,
        Session
    };

    NetTable table;
    QString source;         // the table as the file is read
    QString target;         // the table of net.db
    QList<FieldDef> fields; // the target's field definitions, as its cursor has them
    QStringList columns;    // read from the file and written, in this order
    QList<int> keys;        // columns that must all match, letter case ignored
    int stamp = -1;         // a match is replaced only when this column is later
    Normalise normalise = Normalise::None;
    bool latestStored = false; // of several stored matches, compare with the latest

    QList<FieldDef> defs() const
    {
        QList<FieldDef> out;
        for (const QString& c : columns)
            out << fields.at(data::requireFieldIndex(fields, target, c));
        return out;
    }
};

QList<TableRule> mergeRules()
{
    using N = TableRule::Normalise;
    return {
        {NetTable::Members,
         QStringLiteral("Members"),
         mf::table,
         data::memberFields(),
         {mf::callsign, mf::name, mf::location, mf::current, mf::handle, mf::phone, mf::arrl},
         {0, 1},
         -1,
         N::Member,
         false},
        {NetTable::Nets,
         QStringLiteral("Nets"),
         nf::table,
         data::netFields(),
         {nf::name, nf::purpose, nf::schedule, nf::script, nf::controller, nf::service},
         {0},
         -1,
         N::None,
         false},
        {NetTable::Sessions,
         QStringLiteral("sessions"),
         sf::table,
         data::sessionFields(),
         {sf::netName, sf::id, sf::date, sf::startTime, sf::endTime, sf::control, sf::created,
          sf::service},
         // An identifier is unique only within its date (12 January and 2 November at the same
         // time give the same one); with its date it is what links a session to its check-ins.
         {1, 2},
         6,
         N::Session,
         true},
        {NetTable::Checkins,
         QStringLiteral("checkin"),
         cf::table,
         data::checkinFields(),
         {cf::callsign, cf::name, cf::session, cf::date, cf::location, cf::member, cf::checkedIn,
          cf::checkOnly, cf::traffic},
         {0, 1, 2, 3},
         6,
         N::None,
         false},
    };
}

// The whole file is looked at before anything is written, so that a damaged or incomplete
// file is refused as a whole.
void checkFile(ImportFile& file, const QList<TableRule>& rules)
{
    {
        data::Statement q = query(file.connection(), QStringLiteral("PRAGMA integrity_check(5)"));
        QStringList problems;
        while (q.step())
            problems << q.text(0);
        if (problems != QStringList{QStringLiteral("ok")})
            file.refuse(QStringLiteral("the file is damaged (") +
                        problems.join(QStringLiteral("; ")) + QStringLiteral(")."));
    }
    for (const TableRule& rule : rules) {
        data::Statement kind =
            query(file.connection(), QStringLiteral("SELECT type, sql FROM sqlite_master WHERE "
                                                    "name = ?1 COLLATE NOCASE AND type IN "
                                                    "('table', 'view')"));
        kind.bind(1, rule.source);
        if (!kind.step())
            file.refuse(QStringLiteral("the table ") + rule.source +
                        QStringLiteral(" is missing, so this is no complete export."));
        if (kind.text(0) != QLatin1String("table") ||
            kind.text(1).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            file.refuse(rule.source + QStringLiteral(" is not a plain table."));

        data::Statement info = query(file.connection(), QStringLiteral("PRAGMA table_info(") +
                                                            data::quotedName(rule.source) + u')');
        QSet<QString> present;
        while (info.step())
            present.insert(info.text(1).toCaseFolded());
        for (const QString& column : rule.columns)
            if (!present.contains(column.toCaseFolded()))
                file.refuse(QStringLiteral("the table ") + rule.source +
                            QStringLiteral(" has no column ") + column + u'.');
    }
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

// Time stamps compared as numbers, without time zones (a merge compares hundreds of
// thousands of them): an empty or unreadable one is 0, the earliest.
qint64 stampOf(const QString& text)
{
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

// A value of the file in the form net.db stores for the field: text as text, flags as 0/1,
// time stamps in the program's own form when they can be read (kept as they are otherwise,
// as the tables do).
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

// The checks a row gets when the tables store it: required fields and lengths.
void validate(const QList<FieldDef>& defs, const QVariantList& values, const TableRule& rule,
              int rowNumber, const ImportFile& file)
{
    for (int i = 0; i < defs.size(); ++i) {
        const FieldDef& def = defs.at(i);
        const QVariant& v = values.at(i);
        const bool isText = def.type == FieldType::Text || def.type == FieldType::Memo;
        QString problem;
        if (def.required && (v.isNull() || (isText && v.toString().isEmpty())))
            problem = QStringLiteral("field '") + label(def) + QStringLiteral("' has no value");
        else if (!v.isNull() && data::exceedsLength(def, v.toString()))
            problem = label(def) + QStringLiteral(" is longer than ") +
                      QString::number(def.length) + QStringLiteral(" characters");
        if (!problem.isEmpty())
            file.refuse(QStringLiteral("row ") + QString::number(rowNumber) +
                        QStringLiteral(" of the table ") + rule.source +
                        QStringLiteral(" was refused: ") + problem + u'.');
    }
}

QString keyOf(const QStringList& parts)
{
    QString key;
    for (const QString& p : parts) {
        key += p.toCaseFolded();
        key += QChar(0x1f);
    }
    return key;
}

int mergeTable(const TableRule& rule, ImportFile& file, data::Connection& ndb,
               const std::atomic<bool>* stop)
{
    const QString& target = rule.target;
    const QList<FieldDef> defs = rule.defs();
    const int width = static_cast<int>(rule.columns.size());

    // The stored rows by key, read once: each row of the file then costs one hash look-up,
    // whatever the size of either side.
    struct Stored
    {
        qint64 rowid;
        qint64 stamp;
    };
    QHash<QString, Stored> stored;
    {
        QStringList cols{QStringLiteral("rowid")};
        for (int k : rule.keys)
            cols << data::quotedName(rule.columns.at(k));
        if (rule.stamp >= 0)
            cols << data::quotedName(rule.columns.at(rule.stamp));
        data::Statement q = query(ndb, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                                           QStringLiteral(" FROM ") + data::quotedName(target) +
                                           QStringLiteral(" ORDER BY rowid"));
        while (q.step()) {
            QStringList parts;
            for (int k = 0; k < rule.keys.size(); ++k)
                parts << q.text(k + 1);
            const qint64 stamp =
                rule.stamp >= 0 ? stampOf(q.text(static_cast<int>(rule.keys.size()) + 1)) : 0;
            const QString key = keyOf(parts);
            auto it = stored.find(key);
            if (it == stored.end())
                stored.insert(key, {q.integer(0), stamp});
            else if (rule.latestStored && stamp > it->stamp)
                *it = {q.integer(0), stamp};
        }
    }

    QStringList names;
    for (const QString& c : rule.columns)
        names << data::quotedName(c);
    data::Statement read =
        query(file.connection(), QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                     QStringLiteral(" FROM ") + data::quotedName(rule.source));
    data::Statement insert = query(
        ndb, QStringLiteral("INSERT INTO ") + data::quotedName(target) + QStringLiteral(" (") +
                 names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                 QStringList(width, QStringLiteral("?")).join(u',') + u')');
    data::Statement update = query(
        ndb, QStringLiteral("UPDATE ") + data::quotedName(target) + QStringLiteral(" SET ") +
                 names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?"));

    const int c0 = rule.columns.indexOf(mf::callsign);
    const int nameCol = rule.columns.indexOf(mf::name);
    const int locationCol = rule.columns.indexOf(mf::location);
    const int controlCol = rule.columns.indexOf(sf::control);
    const int netnameCol = rule.columns.indexOf(sf::netName);

    int count = 0;
    QVariantList values(width);
    QStringList parts;
    while (read.step()) {
        if (stop && stop->load(std::memory_order_relaxed))
            throw DbError(QStringLiteral("The import was stopped before it ended."));
        ++count;
        for (int i = 0; i < width; ++i)
            values[i] = readValue(read, i, defs.at(i).type);

        if (rule.normalise == TableRule::Normalise::Member) {
            QString call = values.at(c0).toString();
            QString name = values.at(nameCol).toString();
            QString location = values.at(locationCol).toString();
            if (!data::normaliseMember(call, name, location))
                continue; // never stored by hand either
            values[c0] = call;
            values[nameCol] = name;
            values[locationCol] = location;
        } else if (rule.normalise == TableRule::Normalise::Session) {
            QString control = values.at(controlCol).toString();
            QString netname = values.at(netnameCol).toString();
            data::normaliseSession(control, netname);
            values[controlCol] = control;
            values[netnameCol] = netname;
        }
        validate(defs, values, rule, count, file);

        parts.clear();
        for (int k : rule.keys)
            parts << values.at(k).toString();
        const QString key = keyOf(parts);
        const qint64 stamp = rule.stamp >= 0 ? stampOf(values.at(rule.stamp).toString()) : 0;
        auto it = stored.find(key);
        if (it == stored.end()) {
            for (int i = 0; i < width; ++i)
                insert.bind(i + 1, values.at(i));
            insert.run();
            // A later row of the file with the same key finds this one.
            stored.insert(key, {ndb.lastInsertRowId(), stamp});
        } else if (rule.stamp < 0 || stamp > it->stamp) {
            for (int i = 0; i < width; ++i)
                update.bind(i + 1, values.at(i));
            update.bind(width + 1, it->rowid);
            update.run();
            it->stamp = stamp;
        }
    }
    return count;
}

} // namespace

MergeCounts mergeNetFile(const QString& netDb, const QString& file, const MergeProgress& progress,
                         const std::atomic<bool>* stop)
{
    MergeCounts counts;
    const QList<TableRule> rules = mergeRules();
    try {
        ImportFile source(file);
        checkFile(source, rules);

        data::Connection ndb;
        ndb.openExisting(netDb, mf::table);
        // As the data module writes: every commit survives a power cut.
        ndb.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        // A merge writes the whole of a big history in one transaction: with the default page
        // cache, pages spill to the log and are written there again and again.
        ndb.exec(QStringLiteral("PRAGMA cache_size = -262144"));
        ndb.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const TableRule& rule : rules) {
                if (progress.tableStarted)
                    progress.tableStarted(rule.table);
                counts[rule.table] = mergeTable(rule, source, ndb, stop);
                if (progress.tableDone)
                    progress.tableDone(rule.table, counts[rule.table]);
            }
            ndb.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            ndb.rollback();
            throw;
        }
        // The merged pages go from the log into the file here, not in whoever closes net.db
        // next (the GUI thread, reopening it); a reader still busy only makes this stop early.
        sqlite3_wal_checkpoint_v2(ndb.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    } catch (const Error& e) {
        QString text = e.text();
        if (!text.endsWith(u'.'))
            text += u'.';
        throw DbError(text + kNothingImported);
    }
    return counts;
}

QString sharedTransferRefusal(const data::DataModule& dm)
{
    if (!dm.isShared())
        return {};
    return QStringLiteral("This run keeps the net data on the shared database at ") +
           data::serverName(dm.sharedLink()->settings()) +
           QStringLiteral(". Export and import work on this station's own database (net.db): "
                          "choose it in Config, Shared Database, and start Vandrel again.");
}

MergeCounts mergeNetData(data::DataModule& dm, const QString& file, const MergeProgress& progress)
{
    if (!dm.netDb.isOpen())
        throw DbError(QStringLiteral("net.db: the database is not open.") + kNothingImported);
    const MergeCounts counts = mergeNetFile(dm.netDb.path(), file, progress);
    // Every view of the program reads the merged tables afresh.
    dm.closedb();
    dm.opendb();
    return counts;
}

} // namespace vandrel
