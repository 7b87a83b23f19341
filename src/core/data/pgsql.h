#pragma once

// The thin layer over libpq, for the club's shared net database on a PostgreSQL server. Like
// the SQLite layer (sqlite.h): values are always passed as parameters, names pass through the
// quoting helper, and failures throw DbError with a text that names the server.
#include "core/app/errors.h"
#include "core/app/shareddb.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <atomic>
#include <utility>

struct pg_conn;
struct pg_result;

namespace vandrel::data {

// Where the shared database is (core/app/shareddb.h): no password, on purpose; libpq finds it
// the way every PostgreSQL client does (~/.pgpass with mode 0600, the file PGPASSFILE names, or
// a service file). An empty host or a port of 0 leaves the value to libpq's defaults.
using vandrel::SharedDbSettings;

// "host:port/database", as messages name the server.
QString serverName(const SharedDbSettings& settings);

// A timestamp as PostgreSQL writes it, "2024-05-01 19:30:00" (or with a "T" in the place of the
// space, as in JSON) and as many digits of the fraction as it has; invalid when it is not one.
QDateTime timestampFromText(const QString& text);

// True when host is this machine: empty (libpq's local socket), a socket folder, "localhost" or
// a loopback address. A comma-separated list of hosts is local only when all of them are.
bool isLocalHost(const QString& host);

// The sslmode to connect to host with: "verify-full" for any other machine, so the server must
// show a certificate for that very name from an authority the station trusts; empty for this
// machine, which leaves libpq's default (prefer).
QString sslModeFor(const QString& host);

// The keyword/value pairs the connection opens with, in order.
using ConnectionParameters = QList<std::pair<QByteArray, QByteArray>>;
ConnectionParameters connectionParameters(const SharedDbSettings& settings);

// A failure the server reported for a statement, with its SQLSTATE code ("23505" for a
// duplicate key), so a caller can tell an expected refusal from a broken connection.
class PgError : public DbError
{
public:
    PgError(const QString& text, const QString& sqlState) : DbError(text), m_sqlState(sqlState) {}
    const QString& sqlState() const noexcept { return m_sqlState; }

private:
    QString m_sqlState;
};

// The rows of one statement. Values arrive as text; value() converts them by column type:
// boolean to bool, integers to qint64, timestamps to QDateTime, NULL to a null QVariant, the
// rest to QString.
class PgResult
{
public:
    explicit PgResult(pg_result* result = nullptr) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QVariant value(int row, int column) const;
    // Rows an INSERT, UPDATE or DELETE touched.
    qint64 affectedRows() const;
    // The server's word for what was done: "INSERT 0 1", "COMMIT", "ROLLBACK".
    QByteArray commandTag() const;

private:
    pg_result* m_result;
};

// One NOTIFY received.
struct PgNotification
{
    QString channel;
    QString payload;
    int senderPid = 0; // the server process of the connection that sent it
};

// One connection to a PostgreSQL database, for one thread. Outside a transaction each
// statement commits when it returns, as on SQLite.
class PgConnection
{
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    // A connection opened on a helper thread is handed to the thread that uses it.
    PgConnection(PgConnection&& other) noexcept;
    PgConnection& operator=(PgConnection&& other) noexcept;

    // Connects, waiting at most a few seconds for a server that does not answer. Throws
    // DbError naming the server, with libpq's reason and, where one helps, what to do. With a
    // stop flag, setting it ends the wait within a tenth of a second (a helper thread that is
    // told to stop), with DbError.
    void open(const SharedDbSettings& settings, const std::atomic<bool>* stop = nullptr);
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    // The connection was open and is lost: the server went, or the network between. A
    // statement that failed meanwhile may or may not have been carried out.
    bool isBroken() const;
    // "host:port/database" of this connection, for messages.
    const QString& server() const { return m_server; }

    // Runs one statement; params fill $1, $2, ... as text, a null QVariant as NULL (QString as
    // UTF-8, bool as true/false, QDateTime as in sqlite.h). Throws PgError.
    PgResult exec(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Runs several statements without parameters or results (a schema step). Throws PgError.
    void execScript(const QString& sql);

    void begin();
    void commit();
    // Undoes the open transaction, if any. Never throws: it runs while another failure is on
    // its way, which is the one to report.
    void rollback() noexcept;

    // Asks for the NOTIFYs of a channel. They arrive with the results of later statements or
    // on the socket; consumeNotifications() collects them.
    void listen(const QString& channel);
    // The connection's socket, to wait on for notifications; -1 when closed.
    int socket() const;
    // The server process of this connection (a notification's senderPid); 0 when closed.
    int backendPid() const;
    // Reads what the server has sent without waiting and returns the notifications received
    // so far, oldest first. Throws DbError when the connection is lost.
    QList<PgNotification> consumeNotifications();

    pg_conn* handle() const { return m_conn; }

private:
    // Takes the result; throws PgError when it is a failure.
    PgResult checked(pg_result* result);

    pg_conn* m_conn = nullptr;
    QString m_server;
};

} // namespace vandrel::data
