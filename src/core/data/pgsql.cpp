#include "core/data/pgsql.h"

#include "core/data/sqlite.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <algorithm>
#include <cerrno>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <vector>

namespace vandrel::data {

namespace {

// Long enough for a server across the internet, short enough that an operator who mistyped
// the host hears about it before giving up on the program.
constexpr int ConnectTimeoutSeconds = 5;

// Type identifiers of PostgreSQL's built-in types (pg_type.oid), fixed since the early
// versions; the server headers that name them are not part of libpq.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid ObjectIdOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid TimestampOid = 1114;

// libpq's messages end in a newline and indent their second line with a tab.
QString libpqText(const char* message)
{
    QString text = QString::fromUtf8(message).trimmed();
    text.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    return text;
}

QString connectionText(const PGconn* conn)
{
    return conn ? libpqText(PQerrorMessage(conn)) : QStringLiteral("out of memory");
}

// How a connection made step by step ended, when it did not end by itself.
enum class PolledEnd
{
    ByItself, // connected, or failed with libpq's reason
    Stopped,
    TimedOut
};

// Connects step by step, looking at the stop flag between waits of a tenth of a second at
// most, so that a helper told to stop does not wait out a server that does not answer. libpq
// applies connect_timeout only to a blocking connect: the same limit is kept here.
PGconn* connectPolled(const char* const* keys, const char* const* values,
                      const std::atomic<bool>& stop, PolledEnd* end)
{
    *end = PolledEnd::ByItself;
    PGconn* conn = PQconnectStartParams(keys, values, 0);
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        return conn;
    const QDeadlineTimer deadline(qint64(ConnectTimeoutSeconds) * 1000);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (stop.load()) {
            *end = PolledEnd::Stopped;
            return conn;
        }
        if (deadline.hasExpired()) {
            *end = PolledEnd::TimedOut;
            return conn;
        }
        const int socket = PQsocket(conn);
        if (socket < 0) {
            state = PQconnectPoll(conn);
            continue;
        }
        pollfd fd{socket, static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int wait = static_cast<int>(std::min<qint64>(100, deadline.remainingTime()));
        const int ready = ::poll(&fd, 1, wait);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            state = PQconnectPoll(conn);
    }
    return conn;
}

// The text form of a parameter, nothing for NULL.
std::optional<QByteArray> parameterText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QByteArray::number(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return dateTimeToText(dt).toUtf8();
    }
    default:
        return value.toString().toUtf8();
    }
}

} // namespace

QDateTime timestampFromText(const QString& text)
{
    // sqlite.h reads the form with three digits of the fraction.
    QString t = text;
    if (t.size() > 10 && t[10] == u'T')
        t[10] = u' ';
    if (t.size() == 19)
        t += QStringLiteral(".000");
    else if (t.size() > 19 && t.size() < 23 && t[19] == u'.')
        t += QString(23 - t.size(), u'0');
    else if (t.size() > 23 && t[19] == u'.')
        t.truncate(23);
    return dateTimeFromText(t);
}

QString serverName(const SharedDbSettings& settings)
{
    return settings.host + u':' + (settings.port > 0 ? QString::number(settings.port) : QString()) +
           u'/' + settings.database;
}

bool isLocalHost(const QString& host)
{
    const QStringList hosts = host.split(u',');
    for (const QString& h : hosts) {
        // Empty is libpq's default, the local socket; '@' starts an abstract socket's name.
        if (h.isEmpty() || h.startsWith(u'/') || h.startsWith(u'@'))
            continue;
        if (h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
            continue;
        // libpq takes each host as it is written, while QHostAddress would skip blanks.
        QHostAddress address;
        const bool blanks = std::any_of(h.cbegin(), h.cend(), [](QChar c) { return c.isSpace(); });
        if (!blanks && address.setAddress(h) && address.isLoopback())
            continue;
        return false;
    }
    return true;
}

QString sslModeFor(const QString& host)
{
    // The other machine's certificate is what tells the club's server from anyone on the
    // path; there is no setting to weaken that.
    return isLocalHost(host) ? QString() : QStringLiteral("verify-full");
}

ConnectionParameters connectionParameters(const SharedDbSettings& settings)
{
    ConnectionParameters params;
    const auto add = [&params](const char* key, const QString& value) {
        if (!value.isEmpty())
            params.append({QByteArray(key), value.toUtf8()});
    };
    add("host", settings.host);
    add("port", settings.port > 0 ? QString::number(settings.port) : QString());
    add("dbname", settings.database);
    add("user", settings.user);
    add("sslmode", sslModeFor(settings.host));
    // Encryption through Kerberos would take the place of TLS and its certificate check.
    add("gssencmode", QStringLiteral("disable"));
    add("connect_timeout", QString::number(ConnectTimeoutSeconds));
    // A server that goes without a word (a cable pulled, a router gone) is noticed in seconds,
    // not when TCP gives up minutes later: a statement sent into the void fails after 5 s,
    // an idle connection (the listening one) is found dead after 9 s, and the station goes
    // offline and keeps checking stations in. A socket on this machine ignores these.
    add("keepalives", QStringLiteral("1"));
    add("keepalives_idle", QStringLiteral("5"));
    add("keepalives_interval", QStringLiteral("2"));
    add("keepalives_count", QStringLiteral("2"));
    add("tcp_user_timeout", QStringLiteral("5000"));
    add("client_encoding", QStringLiteral("UTF8"));
    // Timestamps come back in the one form PgResult reads, whatever the server's default.
    add("options", QStringLiteral("-c DateStyle=ISO"));
    add("fallback_application_name", QStringLiteral("vandrel"));
    return params;
}

// PgResult

PgResult::~PgResult()
{
    PQclear(m_result);
}

PgResult& PgResult::operator=(PgResult&& other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

int PgResult::rows() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int PgResult::columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result, column));
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QVariant PgResult::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const QString t = text(row, column);
    switch (PQftype(m_result, column)) {
    case BoolOid:
        return t == u't';
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
    case ObjectIdOid:
        return t.toLongLong();
    case Float4Oid:
    case Float8Oid:
        return t.toDouble();
    case TimestampOid:
        return timestampFromText(t);
    default:
        return t;
    }
}

qint64 PgResult::affectedRows() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toLongLong() : 0;
}

QByteArray PgResult::commandTag() const
{
    return m_result ? QByteArray(PQcmdStatus(m_result)) : QByteArray();
}

// PgConnection

PgConnection::~PgConnection()
{
    close();
}

PgConnection::PgConnection(PgConnection&& other) noexcept
    : m_conn(std::exchange(other.m_conn, nullptr)), m_server(std::move(other.m_server))
{}

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept
{
    if (this != &other) {
        close();
        m_conn = std::exchange(other.m_conn, nullptr);
        m_server = std::move(other.m_server);
    }
    return *this;
}

bool PgConnection::isBroken() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_BAD;
}

void PgConnection::open(const SharedDbSettings& settings, const std::atomic<bool>* stop)
{
    close();
    const ConnectionParameters params = connectionParameters(settings);
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : params) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // 0: a database name is only a name, never read as a connection string.
    PolledEnd end = PolledEnd::ByItself;
    PGconn* conn = stop ? connectPolled(keys.data(), values.data(), *stop, &end)
                        : PQconnectdbParams(keys.data(), values.data(), 0);

    // libpq fills in its defaults (PGHOST, PGPORT, the local socket) for what the settings
    // leave empty; messages name what was really tried.
    SharedDbSettings tried = settings;
    if (conn) {
        if (tried.host.isEmpty())
            tried.host = QString::fromUtf8(PQhost(conn));
        if (tried.port <= 0)
            tried.port = QByteArray(PQport(conn)).toInt();
        if (tried.database.isEmpty())
            tried.database = QString::fromUtf8(PQdb(conn));
    }
    m_server = serverName(tried);

    if (end != PolledEnd::ByItself) {
        PQfinish(conn);
        throw DbError(QStringLiteral("Cannot connect to the shared database at ") + m_server +
                      (end == PolledEnd::Stopped ? QStringLiteral(": stopped before it answered")
                                                 : QStringLiteral(": timeout expired")));
    }
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        QString text = QStringLiteral("Cannot connect to the shared database at ") + m_server +
                       QStringLiteral(": ") + connectionText(conn);
        if (conn && PQconnectionNeedsPassword(conn))
            text += QStringLiteral("\nNo password for it was found: add a line for this server "
                                   "to ~/.pgpass (mode 0600) or to the file PGPASSFILE names.");
        // libpq's own advice for a certificate it refused is to lower sslmode, which Vandrel
        // does not do; its English words are the only sign of that case.
        if (sslModeFor(settings.host) == u"verify-full" &&
            text.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
            text += QStringLiteral(
                "\nVandrel verifies the certificate of a server on another machine: it must be "
                "made out to the host name in the settings and signed by an authority whose "
                "certificate is in ~/.postgresql/root.crt (or the file PGSSLROOTCERT names).");
        PQfinish(conn);
        throw DbError(text);
    }
    m_conn = conn;
    // Notices ("already exists, skipping") would go to stderr; nothing here acts on them.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
}

void PgConnection::close()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

PgResult PgConnection::checked(PGresult* result)
{
    PgResult owned(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return owned;

    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Without a server's message the connection itself failed (lost, never open).
    QString text = primary ? libpqText(primary) : connectionText(m_conn);
    if (detail)
        text += QStringLiteral(" (") + libpqText(detail) + u')';
    throw PgError(m_server + QStringLiteral(": ") + text,
                  state ? QString::fromLatin1(state) : QString());
}

PgResult PgConnection::exec(const QString& sql, const QVariantList& params)
{
    if (!m_conn)
        throw DbError(QStringLiteral("(no shared database): the connection is not open"));
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(static_cast<std::size_t>(params.size()));
    for (const QVariant& param : params) {
        const std::optional<QByteArray> text = parameterText(param);
        // Values travel as C strings, and the server stores no NUL in text anyway.
        if (text && text->contains('\0'))
            throw DbError(m_server + QStringLiteral(": a text to store holds a NUL character"));
        texts.push_back(text.value_or(QByteArray()));
        values.push_back(text ? texts.back().constData() : nullptr);
    }
    const QByteArray utf8 = sql.toUtf8();
    return checked(PQexecParams(m_conn, utf8.constData(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
}

QVariant PgConnection::scalar(const QString& sql, const QVariantList& params)
{
    const PgResult result = exec(sql, params);
    return result.rows() > 0 && result.columns() > 0 ? result.value(0, 0) : QVariant();
}

void PgConnection::execScript(const QString& sql)
{
    if (!m_conn)
        throw DbError(QStringLiteral("(no shared database): the connection is not open"));
    checked(PQexec(m_conn, sql.toUtf8().constData()));
}

void PgConnection::begin()
{
    exec(QStringLiteral("BEGIN"));
}

void PgConnection::commit()
{
    // After a failed statement the server answers COMMIT by rolling back, without an error:
    // the caller must hear that nothing was stored.
    const bool failed = m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
    const PgResult result = exec(QStringLiteral("COMMIT"));
    if (failed || result.commandTag() == "ROLLBACK")
        throw DbError(m_server + QStringLiteral(": a statement of the transaction failed, so "
                                                "nothing of it was stored"));
}

void PgConnection::rollback() noexcept
{
    if (!m_conn)
        return;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    if (status == PQTRANS_INTRANS || status == PQTRANS_INERROR)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

void PgConnection::listen(const QString& channel)
{
    exec(QStringLiteral("LISTEN ") + quotedName(channel));
}

int PgConnection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

int PgConnection::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

QList<PgNotification> PgConnection::consumeNotifications()
{
    if (!m_conn)
        throw DbError(QStringLiteral("(no shared database): the connection is not open"));
    if (!PQconsumeInput(m_conn))
        throw DbError(m_server + QStringLiteral(": ") + connectionText(m_conn));
    QList<PgNotification> received;
    while (PGnotify* n = PQnotifies(m_conn)) {
        received.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
    return received;
}

} // namespace vandrel::data
