#pragma once

// What the tests of the shared database share: libpq's environment pointed at the private
// server's files, the way to reach it by the name on its certificate, and a wait for
// notifications.
#include "core/data/pgsql.h"
#include "pgtestserver.h"

#include <QDeadlineTimer>
#include <QList>
#include <QtGlobal>
#include <clocale>
#include <memory>
#include <poll.h>

namespace vandrel::test {

// An environment variable set for the life of the object, then restored.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// libpq takes the password from the server's file and trusts its authority; what a
// developer's environment could add (another host, a password, a service) is cleared.
inline void useServerEnvironment(const PgTestServer& server)
{
    for (const char* name :
         {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGSSLMODE",
          "PGSERVICE", "PGSERVICEFILE", "PGOPTIONS", "PGCONNECT_TIMEOUT", "PGSSLCERT", "PGSSLKEY"})
        qunsetenv(name);
    qputenv("PGPASSFILE", QFile::encodeName(server.passFile()));
    qputenv("PGSSLROOTCERT", QFile::encodeName(server.caFile()));
    // The checks read libpq's own words, which follow the locale.
    std::setlocale(LC_MESSAGES, "C");
}

// Starts the private server a test case shares, from its initTestCase(), and points libpq's
// environment at it. The test case is skipped only when the PostgreSQL server programs are not
// installed; any other failure to start fails it. A macro, so that QSKIP and QVERIFY2 end the
// test function itself; the test includes QtTest.
#define VANDREL_START_PG_TEST_SERVER(server)                                                       \
    do {                                                                                           \
        if (const QString why = ::vandrel::test::PgTestServer::unavailableReason();                \
            !why.isEmpty())                                                                        \
            QSKIP(qPrintable(why));                                                                \
        (server) = std::make_unique<::vandrel::test::PgTestServer>();                              \
        const QString startError = (server)->start();                                              \
        QVERIFY2(startError.isEmpty(), qPrintable(startError));                                    \
        ::vandrel::test::useServerEnvironment(*(server));                                          \
    } while (false)

// While it lives, a connection to PgTestServer::tlsHost goes to 127.0.0.1, and libpq checks
// the certificate against that name. The server's own calls must not run meanwhile.
class ViaTlsHost
{
public:
    ViaTlsHost() = default;

private:
    ScopedEnv m_address{"PGHOSTADDR", QByteArrayLiteral("127.0.0.1")};
};

// The notifications that arrive within timeoutMs, waiting on the socket until count are in.
inline QList<data::PgNotification> waitForNotifications(data::PgConnection& conn, int count,
                                                        int timeoutMs = 5000)
{
    QList<data::PgNotification> received = conn.consumeNotifications();
    const QDeadlineTimer deadline(timeoutMs);
    while (received.size() < count && !deadline.hasExpired()) {
        pollfd fd{conn.socket(), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(deadline.remainingTime()));
        received += conn.consumeNotifications();
    }
    return received;
}

} // namespace vandrel::test
