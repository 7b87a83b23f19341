/*
 * Builds and runs a private PostgreSQL cluster inside a temporary folder. The first start() goes
 * through prepare(), which makes certificates, runs initdb, writes the access rules, launches the
 * server and creates the login role; later starts only call launch() on the same data and port.
 * The helpers at the top find the server programs and work out which user they run as, so that
 * files made by the test can be read by the server. Failures travel as text: an empty string means
 * success, and each step runs only while the error so far is empty.
 */
#include "pgtestserver.h"

#include "core/data/sqlite.h"
#include "httpsserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace vandrel::test {

namespace {

// Applied separately to initdb, to starting the process and to the wait for readiness, so a first
// start can take longer than this in all.
constexpr int StartTimeoutMs = 60000;
// stop() may wait this long twice: once after SIGINT and once more after the forced kill.
constexpr int StopTimeoutMs = 30000;

// Returns the first folder that holds both initdb and postgres, asking pg_config before trying
// Debian's folders; empty when there is none.
QString findBinDir()
{
    QStringList candidates;
    QProcess pgConfig;
    pgConfig.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // Without pg_config on the path the wait fails, and the search goes on with the folders below.
    if (pgConfig.waitForFinished(10000) && pgConfig.exitCode() == 0)
        candidates << QString::fromLocal8Bit(pgConfig.readAllStandardOutput()).trimmed();
    // Debian's layout, newest version first.
    QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares as numbers: as text "9" would come before "16". A name that is not a number counts
    // as 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
        candidates << u"/usr/lib/postgresql/" + v + u"/bin";
    // Both programs are checked because pg_config can be installed without the server.
    for (const QString& dir : candidates)
        if (QFileInfo(dir + u"/initdb").isExecutable() &&
            QFileInfo(dir + u"/postgres").isExecutable())
            return dir;
    return {};
}

// initdb and postgres refuse to run as root: then they run as nobody.
struct ServerUser
{
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// For a test that is not run as root, switchUser stays false and the helpers below leave user and
// ownership alone.
ServerUser serverUser()
{
    ServerUser user;
    if (geteuid() != 0)
        return user;
    if (const passwd* pw = getpwnam("nobody")) {
        user.switchUser = true;
        user.uid = pw->pw_uid;
        user.gid = pw->pw_gid;
        // Where there is no group of this name, the primary group of nobody stays in use.
        if (const group* gr = getgrnam("nogroup"))
            user.gid = gr->gr_gid;
    }
    return user;
}

// The program and arguments that run program as the server's user. --pdeathsig ends the
// server with the thread that started it, should a test die without stopping it.
std::pair<QString, QStringList> asServerUser(const QString& program, const QStringList& args,
                                             bool dieWithParent)
{
    const ServerUser user = serverUser();
    QStringList setpriv;
    if (user.switchUser)
        setpriv << u"--reuid=" + QString::number(user.uid)
                << u"--regid=" + QString::number(user.gid) << QStringLiteral("--clear-groups");
    if (dieWithParent)
        setpriv << QStringLiteral("--pdeathsig=INT");
    if (setpriv.isEmpty())
        return {program, args};
    // setpriv replaces itself with the program, so the process id QProcess knows is the program's
    // own and the signal in stop() reaches postgres directly.
    return {QStringLiteral("setpriv"), setpriv + QStringList{program} + args};
}

// Changes the owner of this one path, not of what lies below it; does nothing when the server runs
// as the test's own user.
QString giveToServerUser(const QString& path)
{
    const ServerUser user = serverUser();
    if (user.switchUser && ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) != 0)
        return path + QStringLiteral(": cannot hand it to the server's user");
    return {};
}

// Writes a file readable by its owner only (the server refuses a key others can read).
QString writePrivateFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // A short write counts as a failure too, so a truncated key or password file is reported here.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return path + u": " + f.errorString();
    f.close();
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return path + u": " + f.errorString();
    return {};
}

// Port 0 lets the system choose. The probe closes on return, so the port is only likely to be free
// still, which is why prepare() tries more than once. Returns 0 when listening fails.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

// Defined here and not in the header, where QProcess is only declared and the unique_ptr to it
// could not be destroyed.
PgTestServer::PgTestServer() = default;

// Stops the server before the members go, so that it no longer uses the folder when QTemporaryDir
// removes it.
PgTestServer::~PgTestServer()
{
    stop();
}

QString PgTestServer::unavailableReason()
{
    if (findBinDir().isEmpty())
        return QStringLiteral("the PostgreSQL server programs (initdb, postgres) are not "
                              "installed; scripts/install-deps.sh installs them");
    return {};
}

QString PgTestServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca/ca.pem"));
}

QString PgTestServer::passFile() const
{
    return m_dir.filePath(QStringLiteral("pgpass"));
}

data::SharedDbSettings PgTestServer::superuserSettings(const QString& database) const
{
    return {socketDir(), m_port, database, superuser};
}

data::SharedDbSettings PgTestServer::roleSettings(const QString& database) const
{
    return {QStringLiteral("127.0.0.1"), m_port, database, role};
}

// The order matters: the folder must belong to the server's user before initdb writes in it, the
// access rules must be in place before the launch, and the role needs a running server.
QString PgTestServer::prepare()
{
    m_binDir = findBinDir();
    if (m_binDir.isEmpty())
        return unavailableReason();
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder: ") + m_dir.errorString();
    // QTemporaryDir makes the folder for its owner alone, so without this a server running as
    // nobody could not enter it.
    QString error = giveToServerUser(m_dir.path());

    // The certificates the server shows, signed by an authority of this server alone.
    const QString caDir = m_dir.filePath(QStringLiteral("ca"));
    TestCertificates ca;
    if (error.isEmpty() && !QDir().mkpath(caDir))
        error = caDir + QStringLiteral(": cannot make it");
    if (error.isEmpty())
        error = makeTestCertificates(caDir, ca);
    if (error.isEmpty())
        error =
            issueServerCertificate(caDir, QStringLiteral("tlshost"), tlsHost, u"DNS:" + tlsHost);
    if (error.isEmpty())
        error = issueServerCertificate(caDir, QStringLiteral("otherhost"),
                                       QStringLiteral("other.vandrel.test"),
                                       QStringLiteral("DNS:other.vandrel.test"));
    // The server gets its own copies beside the ca folder: postgres must be able to read the key
    // and refuses one that is open to others. The names here are the ones launch() builds from
    // m_certificate.
    for (const QString& name : {QStringLiteral("tlshost.pem"), QStringLiteral("tlshost.key"),
                                QStringLiteral("otherhost.pem"), QStringLiteral("otherhost.key")}) {
        if (!error.isEmpty())
            break;
        QFile from(caDir + u'/' + name);
        if (!from.open(QIODevice::ReadOnly))
            error = from.fileName() + u": " + from.errorString();
        const QString to = m_dir.filePath(name);
        if (error.isEmpty())
            error = writePrivateFile(to, from.readAll());
        if (error.isEmpty())
            error = giveToServerUser(to);
    }
    if (!error.isEmpty())
        return error;

    const QString data = m_dir.filePath(QStringLiteral("data"));
    QProcess initdb;
    // Puts initdb's error output into the text returned below when it fails.
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    const auto [program, args] = asServerUser(
        m_binDir + u"/initdb",
        {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser,
         QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
         QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
         QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
        false);
    initdb.start(program, args);
    if (!initdb.waitForFinished(StartTimeoutMs) || initdb.exitStatus() != QProcess::NormalExit ||
        initdb.exitCode() != 0)
        return QStringLiteral("initdb failed: ") + initdb.errorString() + u'\n' +
               QString::fromLocal8Bit(initdb.readAll());

    // The superuser only over the socket; everyone else over TLS with a password.
    error = writePrivateFile(data + u"/pg_hba.conf",
                             "local all " + superuser.toUtf8() +
                                 " trust\n"
                                 "hostssl all all 127.0.0.1/32 scram-sha-256\n");
    // The file was just written by the test's user with owner-only access; as root, the server
    // could not read it without this.
    if (error.isEmpty())
        error = giveToServerUser(data + u"/pg_hba.conf");
    if (!error.isEmpty())
        return error;

    // Another program may take the free port before the server does: then another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt takes a new port. The one that works stays in m_port for every later
        // launch, and the password file below names it.
        m_port = freePort();
        error = launch();
        if (error.isEmpty())
            break;
    }
    if (!error.isEmpty())
        return error;

    // 32 hexadecimal digits: no quote to escape in the SQL below and no colon or backslash to
    // escape in the password file.
    m_password = QUuid::createUuid().toString(QUuid::Id128);
    error = runSql(u"CREATE ROLE " + role + u" LOGIN PASSWORD '" + m_password + u"'");
    // The fields are host, port, database, user and password. With port 54321 the line starts
    // "*:54321:*:vandrel_station:", so it matches whichever host name or database a test connects
    // to.
    if (error.isEmpty())
        error =
            writePrivateFile(passFile(), "*:" + QByteArray::number(m_port) + ":*:" + role.toUtf8() +
                                             ':' + m_password.toUtf8() + '\n');
    // Set only once all steps have worked; until then start() comes here again.
    m_prepared = error.isEmpty();
    return error;
}

QString PgTestServer::start()
{
    if (!m_prepared)
        return prepare();
    // A second launch() would replace m_process and so kill the server that is running.
    if (isRunning())
        return {};
    return launch();
}

// Needs m_binDir, m_port and the cluster from prepare(). Returns only when the server accepts
// connections; on each failure m_process is left empty.
QString PgTestServer::launch()
{
    const QString certificate = m_certificate == Certificate::ForTlsHost
                                    ? QStringLiteral("tlshost")
                                    : QStringLiteral("otherhost");
    const QStringList settings{
        u"port=" + QString::number(m_port),
        QStringLiteral("listen_addresses=127.0.0.1"),
        u"unix_socket_directories=" + m_dir.path(),
        // The cluster lives as long as the test: nothing needs to reach the disk.
        QStringLiteral("fsync=off"),
        QStringLiteral("synchronous_commit=off"),
        QStringLiteral("full_page_writes=off"),
        QStringLiteral("autovacuum=off"),
        QStringLiteral("shared_buffers=16MB"),
        QStringLiteral("ssl=on"),
        u"ssl_cert_file=" + m_dir.filePath(certificate + u".pem"),
        u"ssl_key_file=" + m_dir.filePath(certificate + u".key"),
    };
    // Settings given with -c override the cluster's configuration file, so another certificate
    // needs only a new launch and no edited file.
    QStringList args{QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data"))};
    for (const QString& s : settings)
        args << QStringLiteral("-c") << s;
    const auto [program, fullArgs] = asServerUser(m_binDir + u"/postgres", args, true);

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier launches, and a file, unlike a pipe, needs nobody to
    // read it while the server runs.
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")),
                                     QIODevice::Append);
    m_process->start(program, fullArgs);
    if (!m_process->waitForStarted(StartTimeoutMs)) {
        const QString reason = m_process->errorString();
        m_process.reset();
        return QStringLiteral("cannot start postgres: ") + reason;
    }

    const QByteArray host = QFile::encodeName(m_dir.path());
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray user = superuser.toUtf8();
    // The two arrays are read in pairs up to the null entry. The timeout of 2 seconds keeps a
    // single ping from using up the whole deadline.
    const char* keys[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), "postgres", user.constData(), "2",
                            nullptr};
    const QDeadlineTimer deadline(StartTimeoutMs);
    // A server that is still starting up rejects connections, which is not PQPING_OK either, so
    // the loop goes on until it is ready.
    while (PQpingParams(keys, values, 0) != PQPING_OK) {
        // No event loop runs here; the waitForFinished() at the end of the loop is what lets
        // QProcess notice that the server has ended.
        if (m_process->state() == QProcess::NotRunning) {
            m_process.reset();
            return QStringLiteral("postgres ended while starting:\n") + logTail();
        }
        if (deadline.hasExpired()) {
            stop();
            return QStringLiteral("postgres did not get ready in time:\n") + logTail();
        }
        m_process->waitForFinished(50); // a pause that ends early if the server does
    }
    return {};
}

// Leaves the data folder, port and password as they are, so start() can bring the same cluster
// back.
void PgTestServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // SIGINT is the fast shutdown: clients are cut off, the server ends cleanly.
        ::kill(static_cast<pid_t>(m_process->processId()), SIGINT);
        if (!m_process->waitForFinished(StopTimeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(StopTimeoutMs);
        }
    }
    // Also drops a process that had already ended by itself.
    m_process.reset();
}

bool PgTestServer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 PgTestServer::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

// On a stopped server the choice is only stored, and the next launch uses it. A running server is
// restarted, which cuts its connections.
QString PgTestServer::useCertificate(Certificate certificate)
{
    m_certificate = certificate;
    if (!isRunning())
        return {};
    stop();
    return launch();
}

// Two separate calls, because statements sent together run as one transaction and PostgreSQL
// refuses DROP DATABASE and CREATE DATABASE inside one. Options go into the SQL as they are,
// unquoted.
QString PgTestServer::recreateDatabase(const QString& name, const QString& options) const
{
    QString error = runSql(QStringLiteral("DROP DATABASE IF EXISTS ") + data::quotedName(name) +
                           QStringLiteral(" WITH (FORCE)"));
    if (error.isEmpty())
        error = runSql(QStringLiteral("CREATE DATABASE ") + data::quotedName(name) +
                       (options.isEmpty() ? QString() : u' ' + options));
    return error;
}

// Opens a new connection for each call, so session settings and temporary tables do not last from
// one call to the next.
QString PgTestServer::runSql(const QString& sql, const QString& database) const
{
    const QByteArray host = QFile::encodeName(m_dir.path());
    const QByteArray port = QByteArray::number(m_port);
    const QByteArray db = database.toUtf8();
    const QByteArray user = superuser.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr); // "skipping" and such
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        // A query that returns rows counts as success, but the rows are discarded.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    }
    // Needed after a failed connection too, since libpq still hands out an object that must be
    // freed.
    PQfinish(conn);
    return error.trimmed();
}

QString PgTestServer::logTail() const
{
    QFile log(m_dir.filePath(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = log.size();
    // Of 10000 bytes the last 3000 are read, from 7000 on; a log of 1200 bytes is read from the
    // start. The first line may be cut.
    log.seek(std::max<qint64>(0, size - 3000));
    return QString::fromLocal8Bit(log.readAll());
}

} // namespace vandrel::test
