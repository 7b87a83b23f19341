#pragma once

// A private PostgreSQL server for the tests of the shared database: its own cluster in a
// temporary folder, on a free port of 127.0.0.1 and a socket in that folder, with TLS from a
// throw-away certificate authority. fsync is off: the cluster dies with the test.
//
// As root (CI) the server runs as nobody, since initdb and postgres refuse root. The server
// process is a child of the thread that started it and gets SIGINT (a fast shutdown) when that
// thread ends, so a test that crashes leaves no server behind; the destructor stops it too.
//
// libpq reads PGHOSTADDR for every connection, this class's own among them: a test that sets
// it (to reach tlsHost) unsets it again before calling start() or runSql().

#include "core/data/pgsql.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace vandrel::test {

class PgTestServer
{
public:
    // Which certificate the server shows.
    enum class Certificate
    {
        ForTlsHost,   // made out to tlsHost
        ForOtherHost, // made out to another name: verify-full must refuse it
    };

    // The superuser, reached over the socket without a password.
    static inline const QString superuser = QStringLiteral("vandrel_admin");
    // A login role reached over TCP with a password (scram-sha-256) from passFile().
    static inline const QString role = QStringLiteral("vandrel_station");
    // The name the server's certificate is made out to; it resolves nowhere, so a connection
    // to it goes to 127.0.0.1 through PGHOSTADDR.
    static inline const QString tlsHost = QStringLiteral("pg.vandrel.test");

    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    // Empty when the PostgreSQL server programs are installed; otherwise why a test skips.
    static QString unavailableReason();

    // The first call makes the certificates and the cluster, picks the port and starts the
    // server; later calls start it again on the same port and data. Returns empty text on
    // success, else what went wrong (with the end of the server's log).
    QString start();
    // A fast shutdown that waits for the server to end; nothing when it is not running.
    void stop();
    bool isRunning() const;
    // The server's process id, 0 when it is not running.
    qint64 processId() const;
    // Shows the given certificate from now on, restarting a running server.
    QString useCertificate(Certificate certificate);

    quint16 port() const { return m_port; }
    QString socketDir() const { return m_dir.path(); }
    // The authority's certificate, for PGSSLROOTCERT.
    QString caFile() const;
    // A password file (mode 0600) holding role's password, for PGPASSFILE.
    QString passFile() const;
    QString rolePassword() const { return m_password; }

    // The superuser over the socket, and role over TCP to 127.0.0.1.
    data::SharedDbSettings superuserSettings(const QString& database) const;
    data::SharedDbSettings roleSettings(const QString& database) const;

    // Drops the database if it is there (whoever is connected) and makes it anew, with the
    // CREATE DATABASE options given; empty text on success, else the server's message.
    QString recreateDatabase(const QString& name, const QString& options = {}) const;
    // Runs SQL as the superuser; empty text on success, else the server's message.
    QString runSql(const QString& sql, const QString& database = QStringLiteral("postgres")) const;

private:
    QString prepare();
    QString launch();
    QString logTail() const;

    QTemporaryDir m_dir;
    QString m_binDir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_password;
    Certificate m_certificate = Certificate::ForTlsHost;
    bool m_prepared = false;
};

} // namespace vandrel::test
