#pragma once

#include <QString>
#include <QVariant>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel::data {

class Statement;

// One open SQLite database file. Every statement commits when it returns (auto-commit),
// so a stored row survives a killed process.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing file or creates it. Throws DbError naming the file.
    void open(const QString& path);
    // Whether SQLite guards the connection with a lock on every call. A connection used by
    // one thread only at a time (each thread here has its own) can do without; the bulk
    // import, with tens of millions of calls, is measurably faster so.
    enum class Locking
    {
        Serialized,
        OneThread
    };

    // Opens and checks that the file is an SQLite database holding the given table;
    // throws DbError naming the file otherwise.
    void openExisting(const QString& path, const QString& requiredTable,
                      Locking locking = Locking::Serialized);
    // Opens an existing file for reading only. Throws DbError naming the file.
    void openReadOnly(const QString& path);
    // Opens a file from outside (another installation's export) for reading only, so that
    // nothing in it may run: immutable (no journal, no lock files beside it), triggers and
    // views off, its schema untrusted, defensive mode on, every cell's size checked as its
    // page is read. Used by one thread at a time (Locking::OneThread). Throws DbError naming
    // the file.
    void openUntrusted(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }

    // Runs one or more statements without results. Throws DbError.
    void exec(const QString& sql);
    // Undoes the open transaction, if any. Never throws: it runs while another failure is on
    // its way, which is the one to report.
    void rollback() noexcept;
    Statement prepare(const QString& sql);
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const QVariantList& args = {});
    bool hasTable(const QString& name);
    qint64 lastInsertRowId() const;
    int changes() const;

    sqlite3* handle() const { return m_db; }
    // Throws DbError with SQLite's message for this connection, naming the file.
    [[noreturn]] void fail(const QString& what) const;
    // SQLite's primary result code of the last failure thrown since the file was opened (also
    // of a failed open), 0 when there was none: tells a damaged file from a locked one.
    int lastErrorCode() const { return m_lastError; }

private:
    // Opens with SQLite's open flags; throws DbError naming the file.
    void openWith(const QString& path, int flags, const QByteArray& name = {});
    [[noreturn]] void failWith(const QString& message) const;

    sqlite3* m_db = nullptr;
    QString m_path;
    mutable int m_lastError = 0;
};

// What a look into a database file found.
struct FileCheck
{
    enum class Verdict
    {
        Sound,
        Damaged,     // no SQLite database, malformed, or one of the tables missing
        Unreachable, // missing, locked, not readable or writable: the file itself may be fine
    };
    Verdict verdict = Verdict::Sound;
    QString reason; // SQLite's words or ours, for a message
};

// Opens an existing database file on a connection of its own (rolling back a journal left by
// a killed writer), reads its schema and the first rows of each of the tables. Cheap: it never
// reads a whole table.
FileCheck checkDatabaseFile(const QString& path, const QStringList& tables);

// Result codes that say the file's content is broken, not that it cannot be reached now.
bool isDamageCode(int code);

// How a statement is prepared.
struct PrepareOptions
{
    // Run many times (a bulk insert): SQLite keeps it out of its lookaside memory.
    bool persistent = false;
    // A failure to prepare names the statement in its message. Off for statements over a file
    // from outside, whose message says what is wrong with the file.
    bool sqlInMessage = true;
};

// A prepared statement. Values bind by position (1-based); QString binds as UTF-8 text,
// bool as 0/1, QDateTime as "yyyy-MM-dd HH:mm:ss.zzz" text, a null QVariant as NULL.
class Statement
{
public:
    Statement(Connection& conn, const QString& sql, PrepareOptions options = {});
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QVariant& value);
    Statement& bindAll(const QVariantList& values);
    // UTF-8 text bound without a copy: the bytes must stay where they are until the statement
    // has run (the bulk import binds millions of fields this way).
    Statement& bindText(int index, std::string_view utf8);
    // Advances to the next row; false when done. Throws DbError.
    bool step();
    // Runs to completion, for statements without results, and resets for the next values.
    void run();
    // run() for one row of many: false, with the statement reset, when the row breaks a rule
    // of the table (a constraint, too big, a mismatched type), so that it can be passed over;
    // other failures (locked, disk full, I/O) throw with SQLite's text.
    bool tryRun();
    void reset();

    int columnCount() const;
    // SQLite's storage class of the column's value: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB or SQLITE_NULL.
    int columnType(int index) const;
    double real(int index) const;
    QVariant column(int index) const; // integer, real, text (QString) or null
    QString text(int index) const;
    qint64 integer(int index) const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    Connection* m_conn;
    sqlite3_stmt* m_stmt = nullptr;
};

// A table, index or column name as SQL text: in double quotes, a quote inside doubled. Values
// are bound, never spliced; names cannot be bound.
QString quotedName(const QString& identifier);

// How date-time values are stored: ISO text that sorts in time order.
QString dateTimeToText(const QDateTime& dt);
QDateTime dateTimeFromText(const QString& text);

} // namespace vandrel::data
