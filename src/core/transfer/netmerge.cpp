#include "core/transfer/netmerge.h"

#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/recordrules.h"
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

const QString kNothingImported = QStringLiteral(" Nothing was imported.");

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// A prepared statement on a raw connection; failures throw DbError naming `where`.
class Query
{
public:
    Query(sqlite3* db, const QString& sql, QString where) : m_db(db), m_where(std::move(where))
    {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size() + 1), &m_st,
                               nullptr) != SQLITE_OK ||
            !m_st)
            fail();
    }
    ~Query() { sqlite3_finalize(m_st); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    void run()
    {
        while (step()) {
        }
        sqlite3_reset(m_st);
    }
    void bind(int index, const QVariant& value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_st, index);
        } else if (value.metaType().id() == QMetaType::Bool) {
            rc = sqlite3_bind_int(m_st, index, value.toBool() ? 1 : 0);
        } else if (value.metaType().id() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(m_st, index, value.toLongLong());
        } else {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_st, index, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail();
    }
    int type(int i) const { return sqlite3_column_type(m_st, i); }
    qint64 integer(int i) const { return sqlite3_column_int64(m_st, i); }
    double real(int i) const { return sqlite3_column_double(m_st, i); }
    QString text(int i) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, i)) : QString();
    }

    [[noreturn]] void fail() const
    {
        throw DbError(m_where + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
    QString m_where;
};

// The file to import: outside input, so nothing in it may run. It is opened read-only and
// immutable (no journal, no lock files beside it), with triggers and views switched off, the
// schema untrusted (functions with side effects refused in it) and defensive mode on.
class ImportFile
{
public:
    explicit ImportFile(const QString& path) : m_path(path)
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

        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() +
                               QByteArrayLiteral("?mode=ro&immutable=1");
        if (sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK) {
            const QString message =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw DbError(path + QStringLiteral(": ") + message);
        }
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // A quoted name that is no column must be an error, not a text constant.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // Catches malformed cells as pages are read instead of trusting their sizes.
        exec(QStringLiteral("PRAGMA cell_size_check = ON"));
    }
    ~ImportFile() { sqlite3_close_v2(m_db); }
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

    void exec(const QString& sql)
    {
        Query q(m_db, sql, m_path);
        q.run();
    }

    [[noreturn]] void refuse(const QString& why) const
    {
        throw DbError(m_path + QStringLiteral(": ") + why);
    }

private:
    QString m_path;
    sqlite3* m_db = nullptr;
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
    QString source;                  // the table as the file is read
    const data::TableCursor* target; // its table name and field definitions
    QStringList columns;             // read from the file and written, in this order
    QList<int> keys;                 // columns that must all match, letter case ignored
    int stamp = -1;                  // a match is replaced only when this column is later
    Normalise normalise = Normalise::None;
    bool latestStored = false; // of several stored matches, compare with the latest

    QList<FieldDef> defs() const
    {
        QList<FieldDef> out;
        for (const QString& c : columns)
            out << target->field(c);
        return out;
    }
};

QList<TableRule> rulesFor(const data::DataModule& dm)
{
    using N = TableRule::Normalise;
    return {
        {NetTable::Members,
         QStringLiteral("Members"),
         &dm.members,
         {QStringLiteral("callsign"), QStringLiteral("Name"), QStringLiteral("location"),
          QStringLiteral("current"), QStringLiteral("handle"), QStringLiteral("phone"),
          QStringLiteral("arrl")},
         {0, 1},
         -1,
         N::Member,
         false},
        {NetTable::Nets,
         QStringLiteral("Nets"),
         &dm.nets,
         {QStringLiteral("name"), QStringLiteral("purp"), QStringLiteral("Sced"),
          QStringLiteral("script"), QStringLiteral("controller"), QStringLiteral("servtyp")},
         {0},
         -1,
         N::None,
         false},
        {NetTable::Sessions,
         QStringLiteral("sessions"),
         &dm.sessions,
         {QStringLiteral("netname"), QStringLiteral("session"), QStringLiteral("date"),
          QStringLiteral("stime"), QStringLiteral("etime"), QStringLiteral("control"),
          QStringLiteral("mod"), QStringLiteral("servtyp")},
         // An identifier is unique only within its date (12 January and 2 November at the same
         // time give the same one); with its date it is what links a session to its check-ins.
         {1, 2},
         6,
         N::Session,
         true},
        {NetTable::Checkins,
         QStringLiteral("checkin"),
         &dm.checkins,
         {QStringLiteral("callsign"), QStringLiteral("name"), QStringLiteral("session"),
          QStringLiteral("date"), QStringLiteral("location"), QStringLiteral("member"),
          QStringLiteral("seq"), QStringLiteral("chkonly"), QStringLiteral("traffic")},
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
        Query q(file.handle(), QStringLiteral("PRAGMA integrity_check(5)"), file.path());
        QStringList problems;
        while (q.step())
            problems << q.text(0);
        if (problems != QStringList{QStringLiteral("ok")})
            file.refuse(QStringLiteral("the file is damaged (") +
                        problems.join(QStringLiteral("; ")) + QStringLiteral(")."));
    }
    for (const TableRule& rule : rules) {
        Query kind(file.handle(),
                   QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ?1 "
                                  "COLLATE NOCASE AND type IN ('table', 'view')"),
                   file.path());
        kind.bind(1, rule.source);
        if (!kind.step())
            file.refuse(QStringLiteral("the table ") + rule.source +
                        QStringLiteral(" is missing, so this is no complete export."));
        if (kind.text(0) != QLatin1String("table") ||
            kind.text(1).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            file.refuse(rule.source + QStringLiteral(" is not a plain table."));

        Query info(file.handle(), QStringLiteral("PRAGMA table_info(") + quoted(rule.source) + u')',
                   file.path());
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
QVariant readValue(const Query& q, int column, FieldType type)
{
    const int stored = q.type(column);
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

// Lengths count characters, not UTF-16 units: a letter outside the basic plane is one.
bool tooLong(const QString& text, int length)
{
    if (text.size() <= length)
        return false;
    qsizetype chars = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++chars;
    return chars > length;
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
        else if (def.type == FieldType::Text && def.length > 0 && !v.isNull() &&
                 tooLong(v.toString(), def.length))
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

int mergeTable(const TableRule& rule, ImportFile& file, data::Connection& ndb)
{
    const QString target = rule.target->tableName();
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
            cols << quoted(rule.columns.at(k));
        if (rule.stamp >= 0)
            cols << quoted(rule.columns.at(rule.stamp));
        Query q(ndb.handle(),
                QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM ") + quoted(target) + QStringLiteral(" ORDER BY rowid"),
                ndb.path());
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
        names << quoted(c);
    Query read(file.handle(),
               QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM ") + quoted(rule.source),
               file.path());
    Query insert(ndb.handle(),
                 QStringLiteral("INSERT INTO ") + quoted(target) + QStringLiteral(" (") +
                     names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                     QStringList(width, QStringLiteral("?")).join(u',') + u')',
                 ndb.path());
    Query update(ndb.handle(),
                 QStringLiteral("UPDATE ") + quoted(target) + QStringLiteral(" SET ") +
                     names.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?"),
                 ndb.path());

    const int c0 = rule.columns.indexOf(QStringLiteral("callsign"));
    const int nameCol = rule.columns.indexOf(QStringLiteral("Name"));
    const int locationCol = rule.columns.indexOf(QStringLiteral("location"));
    const int controlCol = rule.columns.indexOf(QStringLiteral("control"));
    const int netnameCol = rule.columns.indexOf(QStringLiteral("netname"));

    int count = 0;
    QVariantList values(width);
    QStringList parts;
    while (read.step()) {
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

MergeCounts mergeNetData(data::DataModule& dm, const QString& file, const MergeProgress& progress)
{
    MergeCounts counts;
    const QList<TableRule> rules = rulesFor(dm);
    data::Connection& ndb = dm.netDb;
    try {
        if (!ndb.isOpen())
            throw DbError(QStringLiteral("net.db: the database is not open."));
        ImportFile source(file);
        checkFile(source, rules);

        // A merge writes the whole of a big history in one transaction: with the default page
        // cache, pages spill to the log and are written there again and again.
        const QString cacheSize = ndb.scalar(QStringLiteral("PRAGMA cache_size")).toString();
        const auto restoreCache = [&] {
            const QByteArray sql = QByteArray("PRAGMA cache_size = ") + cacheSize.toLatin1();
            sqlite3_exec(ndb.handle(), sql.constData(), nullptr, nullptr, nullptr);
        };
        ndb.exec(QStringLiteral("PRAGMA cache_size = -262144"));
        ndb.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const TableRule& rule : rules) {
                if (progress.tableStarted)
                    progress.tableStarted(rule.table);
                counts[rule.table] = mergeTable(rule, source, ndb);
                if (progress.tableDone)
                    progress.tableDone(rule.table, counts[rule.table]);
            }
            ndb.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(ndb.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            restoreCache();
            throw;
        }
        restoreCache();
    } catch (const Error& e) {
        QString text = e.text();
        if (!text.endsWith(u'.'))
            text += u'.';
        throw DbError(text + kNothingImported);
    }
    // Every view of the program reads the merged tables afresh.
    dm.closedb();
    dm.opendb();
    return counts;
}

} // namespace vandrel
// x
