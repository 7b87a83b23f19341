/*
 * Wraps SQLite's C interface in two classes that report failure by throwing DbError. A Connection
 * owns the database handle; a Statement owns one prepared statement and keeps a pointer to its
 * Connection, which must therefore outlive it. Failures while preparing, binding or stepping go
 * through fail(), which puts the file's path in the message and keeps the primary result code for
 * lastErrorCode(). checkDatabaseFile() works on a handle of its own and returns a verdict instead
 * of throwing. The last functions turn date-times into sortable text and back.
 */
#include "core/data/sqlite.h"

#include "core/app/errors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <sqlite3.h>

namespace vandrel::data {

namespace {

// Long enough to ride out another program reading the file (a backup, the sqlite3 shell),
// short enough that a stuck lock still ends in an error the operator sees.
constexpr int BusyTimeoutMs = 5000;

// Fields of fixed width from the year down to the millisecond, so that comparing the texts
// compares the times; dateTimeFromText() counts on the 23 characters.
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QString sqliteMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

// Connection

Connection::~Connection()
{
    close();
}

// A name, when given, goes to SQLite in place of the path, while messages keep the plain path.
// m_path is set before the open, so it stays known after a failure.
void Connection::openWith(const QString& path, int flags, const QByteArray& name)
{
    close();
    m_path = path;
    m_lastError = 0;
    const int rc = sqlite3_open_v2(name.isEmpty() ? path.toUtf8().constData() : name.constData(),
                                   &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails: the message has to be read
        // from it first, and then it must be closed.
        const QString message = sqliteMessage(m_db);
        close();
        // The handle is gone, so the code comes from rc. The mask drops the extended part: 526
        // (SQLITE_CANTOPEN_ISDIR) & 0xff = 14 (SQLITE_CANTOPEN).
        m_lastError = rc & 0xff;
        throw DbError(path + QStringLiteral(": ") + message);
    }
    sqlite3_busy_timeout(m_db, BusyTimeoutMs);
}

void Connection::open(const QString& path)
{
    openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Connection::openExisting(const QString& path, const QString& requiredTable, Locking locking)
{
    // Without CREATE a missing file is an error instead of a new empty database.
    openWith(path,
             SQLITE_OPEN_READWRITE | (locking == Locking::OneThread ? SQLITE_OPEN_NOMUTEX : 0));
    // SQLite reads the header only on the first query, so a file of random bytes opens fine
    // and fails here.
    bool found = false;
    try {
        found = hasTable(requiredTable);
    } catch (const DbError&) {
        // Read before close() drops the handle. m_lastError was set by the failed query and
        // outlives close(), so lastErrorCode() still tells damage from a lock.
        const QString message = sqliteMessage(m_db);
        close();
        throw DbError(path + QStringLiteral(": ") + message);
    }
    if (!found) {
        close();
        throw DbError(path + QStringLiteral(": no such table: ") + requiredTable);
    }
}

void Connection::openReadOnly(const QString& path)
{
    openWith(path, SQLITE_OPEN_READONLY);
}

void Connection::openUntrusted(const QString& path)
{
    // A URI is needed to pass immutable=1. Encoding keeps characters of the file's name from being
    // read as URI syntax: a?b.db becomes a%3Fb.db. With immutable, SQLite takes no locks and does
    // not look for changes, so the file must not be written while it is open.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() +
                           QByteArrayLiteral("?mode=ro&immutable=1");
    openWith(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, uri);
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

void Connection::close()
{
    if (m_db) {
        // close_v2 lets statements that are still alive finish their own clean-up.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::exec(const QString& sql)
{
    if (!m_db)
        fail(sql);
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : sqliteMessage(m_db);
        sqlite3_free(err);
        failWith(message);
    }
}

void Connection::rollback() noexcept
{
    // Outside a transaction ROLLBACK is itself an error, and after some failures, such as a full
    // disk, SQLite may already have rolled back.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Statement Connection::prepare(const QString& sql)
{
    return Statement(*this, sql);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& args)
{
    Statement st(*this, sql);
    st.bindAll(args);
    return st.step() ? st.column(0) : QVariant();
}

// Views count as tables here, unlike in checkDatabaseFile(). The constant 1 makes a hit a valid
// QVariant, while no row gives an invalid one.
bool Connection::hasTable(const QString& name)
{
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') "
                                 "AND name = ? COLLATE NOCASE"),
                  {name})
        .isValid();
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

void Connection::fail(const QString& what) const
{
    QString message = m_db ? sqliteMessage(m_db) : QStringLiteral("the database is not open");
    if (!what.isEmpty())
        message += QStringLiteral(" (") + what + u')';
    failWith(message);
}

void Connection::failWith(const QString& message) const
{
    if (m_db)
        m_lastError = sqlite3_errcode(m_db) & 0xff;
    const QString where = m_path.isEmpty() ? QStringLiteral("(no database)") : m_path;
    throw DbError(where + QStringLiteral(": ") + message);
}

bool isDamageCode(int code)
{
    // Lets extended codes match too: SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff = 11, which is
    // SQLITE_CORRUPT.
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

FileCheck checkDatabaseFile(const QString& path, const QStringList& tables)
{
    using Verdict = FileCheck::Verdict;
    const QFileInfo info(path);
    if (!info.isFile())
        return {Verdict::Unreachable, path + QStringLiteral(": the file is missing")};
    // SQLite takes an empty file for an empty database; for a file that should hold tables
    // that is the damage of a write that never happened.
    if (info.size() == 0)
        return {Verdict::Damaged, path + QStringLiteral(": the file is empty")};

    sqlite3* db = nullptr;
    const auto closer = qScopeGuard([&db] { sqlite3_close_v2(db); });
    // Without CREATE, so a file that vanishes meanwhile is not made anew; writable, because
    // rolling back a leftover journal writes to the file.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const auto verdict = [&](int code) {
        return FileCheck{isDamageCode(code) ? Verdict::Damaged : Verdict::Unreachable,
                         path + QStringLiteral(": ") + sqliteMessage(db)};
    };
    if (rc != SQLITE_OK)
        return verdict(rc);
    sqlite3_busy_timeout(db, BusyTimeoutMs);

    // Each query is one short read: the schema, then the first page of every table.
    const auto run = [&db](const QByteArray& sql, const QByteArray& value, bool* hasRow) {
        sqlite3_stmt* st = nullptr;
        int code = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (code == SQLITE_OK && !value.isNull())
            code = sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_STATIC);
        if (code == SQLITE_OK) {
            // One step is enough: a row and an empty table both count as readable, and anything
            // else is passed on as the error.
            code = sqlite3_step(st);
            if (hasRow)
                *hasRow = code == SQLITE_ROW;
            if (code == SQLITE_ROW || code == SQLITE_DONE)
                code = SQLITE_OK;
        }
        sqlite3_finalize(st);
        return code;
    };
    for (const QString& table : tables) {
        bool found = false;
        rc = run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                 table.toUtf8(), &found);
        if (rc != SQLITE_OK)
            return verdict(rc);
        if (!found)
            return {Verdict::Damaged, path + QStringLiteral(": no such table: ") + table};
        // Finds damage on the way to the first row; pages not needed for that are not read, so
        // Sound says nothing about them.
        rc = run("SELECT * FROM " + quotedName(table).toUtf8() + " LIMIT 1", {}, nullptr);
        if (rc != SQLITE_OK)
            return verdict(rc);
    }
    return {};
}

// Statement

Statement::Statement(Connection& conn, const QString& sql, PrepareOptions options) : m_conn(&conn)
{
    const QString what = options.sqlInMessage ? sql : QString();
    if (!conn.isOpen())
        conn.fail(what);
    const QByteArray utf8 = sql.toUtf8();
    // The size includes the closing zero, which spares SQLite a copy of the text. Only the first
    // statement in sql is compiled; text after it is ignored.
    if (sqlite3_prepare_v3(conn.handle(), utf8.constData(), static_cast<int>(utf8.size() + 1),
                           options.persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        conn.fail(what);
    }
    if (!m_stmt) // only white space or a comment
        throw DbError(conn.path() + QStringLiteral(": empty statement"));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& other) noexcept : m_conn(other.m_conn), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

Statement& Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // In Qt 6 a QVariant holding a null QString is not itself null, so it ends up in the default
    // case as empty text, not as NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, index, static_cast<sqlite3_int64>(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid()) {
                rc = sqlite3_bind_null(m_stmt, index);
            } else {
                const QByteArray utf8 = dateTimeToText(dt).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone at the end of this
                // block.
                rc = sqlite3_bind_text(m_stmt, index, utf8.constData(),
                                       static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_conn->fail(QStringLiteral("binding value %1").arg(index));
    return *this;
}

// The first value goes to position 1. Parameters beyond the list keep what they had: NULL on a new
// statement, the previous row's value after run().
Statement& Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

// A view whose data() is null, such as a default-constructed one, binds as NULL and not as empty
// text.
Statement& Statement::bindText(int index, std::string_view utf8)
{
    if (sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()),
                          SQLITE_STATIC) != SQLITE_OK)
        m_conn->fail(QStringLiteral("binding value %1").arg(index));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // SQLite's text (locked, constraint, disk full) says enough; reset keeps it readable.
    sqlite3_reset(m_stmt);
    m_conn->fail(QString());
}

void Statement::run()
{
    while (step()) {
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset; the old
    // values stay bound.
    sqlite3_reset(m_stmt);
}

bool Statement::tryRun()
{
    const int rc = sqlite3_step(m_stmt);
    // Resetting keeps a failure's code and text on the connection.
    sqlite3_reset(m_stmt);
    // The mask folds extended codes into their group: 2067 (SQLITE_CONSTRAINT_UNIQUE) & 0xff = 19
    // (SQLITE_CONSTRAINT). A row passed over this way leaves lastErrorCode() as it was.
    switch (rc & 0xff) {
    case SQLITE_DONE:
    case SQLITE_ROW:
        return true;
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
        return false;
    default:
        m_conn->fail(QString());
    }
}

// Unlike run(), also sets the parameters back to NULL, so that no value carries over to the next
// row.
void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

// Ask before text() or another converting read: after a conversion SQLite no longer defines the
// type.
int Statement::columnType(int index) const
{
    return sqlite3_column_type(m_stmt, index);
}

double Statement::real(int index) const
{
    return sqlite3_column_double(m_stmt, index);
}

QVariant Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, index);
    case SQLITE_TEXT:
        return text(index);
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(m_stmt, index);
        const int size = sqlite3_column_bytes(m_stmt, index);
        // An empty blob comes as a null pointer with size 0; the result is still a valid QVariant,
        // so it can be told from NULL.
        return QByteArray(static_cast<const char*>(data), size);
    }
    default:
        return {};
    }
}

QString Statement::text(int index) const
{
    // This call has to come first: it may convert the value to UTF-8, and the byte count is that
    // of the converted text.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return data ? QString::fromUtf8(data, size) : QString();
}

qint64 Statement::integer(int index) const
{
    return sqlite3_column_int64(m_stmt, index);
}

QString quotedName(const QString& identifier)
{
    // Doubling the inner quotes keeps the name from ending early: a"b becomes "a""b".
    QString q = identifier;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Date-time text

QString dateTimeToText(const QDateTime& dt)
{
    // No time zone is stored, and dateTimeFromText() gives local time back, so pass local times. 5
    // March 2024, 7:08:09 and 12 ms becomes 2024-03-05 07:08:09.012.
    return dt.isValid() ? dt.toString(DateTimeFormat) : QString();
}

QDateTime dateTimeFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The form this program writes, read from its fixed positions: opening a table converts
    // every stamp, and the general parser costs tens of microseconds each.
    if (t.size() == 23 && t[4] == u'-' && t[7] == u'-' && t[10] == u' ' && t[13] == u':' &&
        t[16] == u':' && t[19] == u'.') {
        bool ok = true;
        // One character that is no digit clears ok for good. For 2024-03-05 07:08:09.012 the calls
        // give 2024, 3 and 5, then 7, 8, 9 and 12 ms.
        const auto number = [&](int from, int width) {
            int value = 0;
            for (int i = from; i < from + width; ++i) {
                const QChar c = t[i];
                ok = ok && c >= u'0' && c <= u'9';
                value = value * 10 + (c.unicode() - u'0');
            }
            return value;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        if (ok && date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    // The stored form first; then the shorter forms other tools (the sqlite3 shell's
    // datetime(), an ISO writer) leave behind.
    for (const QString& format :
         {DateTimeFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
          QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
          QStringLiteral("yyyy-MM-dd")}) {
        // The whole text must match a format; a date alone gives midnight. When none matches, the
        // caller gets an invalid QDateTime, not an exception.
        QDateTime dt = QDateTime::fromString(t, format);
        if (dt.isValid())
            return dt;
    }
    return {};
}

} // namespace vandrel::data
