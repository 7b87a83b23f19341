// The layer over libpq against a private PostgreSQL server: the TLS rule, the password from
// libpq's file, values in and out, transactions, notifications, and the failures an operator
// must be able to act on.
#include "core/app/errors.h"
#include "core/data/pgsql.h"
#include "core/data/sqlite.h"
#include "httpsserver.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QUuid>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <memory>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;

// One server serves all the tests, so what a test changes on it lasts. Most tables here are
// temporary and vanish with their connection, a swapped certificate is put back, and the last test
// stops the server and starts it again.
class TestPgsql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sslModeForHost_data();
    void sslModeForHost();
    void connectsWithTlsAndPasswordFile();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void statementErrors_data();
    void statementErrors();
    void transactions();
    void notificationsArrive();
    void connectFailures_data();
    void connectFailures();
    void unreachableServer();

private:
    // The test database as the superuser.
    void openAdmin(PgConnection& conn) const
    {
        conn.open(m_server->superuserSettings(u"vandrel"_s));
    }

    // Held by pointer so that cleanupTestCase() can destroy the server early and then look for its
    // process.
    std::unique_ptr<test::PgTestServer> m_server;
    // Keeps password files and a second certificate authority until the whole class is done, so
    // later data rows can use them again.
    QTemporaryDir m_dir;
};

void TestPgsql::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
    // The result is the error text, so an empty one means success. The other helpers of the server
    // checked with isEmpty() follow the same rule.
    const QString made = m_server->runSql(u"CREATE DATABASE vandrel"_s);
    QVERIFY2(made.isEmpty(), qPrintable(made));
}

void TestPgsql::cleanupTestCase()
{
    if (!m_server)
        return;
    // Read before the reset, since the object that knows the number is gone afterwards.
    const qint64 pid = m_server->processId();
    // kill() takes zero and negative numbers for groups of processes, so the check below would ask
    // about something else.
    QVERIFY(pid > 0);
    m_server.reset();
    // The server is gone with the object, not left running.
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
    // Signal 0 only asks whether the process exists. A result of -1 could also mean that it exists
    // but may not be signalled (EPERM), so the reason is checked too.
    QCOMPARE(errno, ESRCH);
}

void TestPgsql::sslModeForHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("mode"); // empty: libpq's default

    // Expected for hosts reached over a network: the connection is encrypted and the certificate
    // must fit the host's name.
    const QString verify = u"verify-full"_s;
    QTest::newRow("default socket") << QString() << QString();
    QTest::newRow("socket folder") << u"/var/run/postgresql"_s << QString();
    QTest::newRow("abstract socket") << u"@pg"_s << QString();
    QTest::newRow("localhost") << u"localhost"_s << QString();
    QTest::newRow("localhost, capitals") << u"LocalHost"_s << QString();
    QTest::newRow("IPv4 loopback") << u"127.0.0.1"_s << QString();
    QTest::newRow("other IPv4 loopback") << u"127.0.0.2"_s << QString();
    QTest::newRow("IPv6 loopback") << u"::1"_s << QString();
    // libpq takes a list of hosts separated by commas and tries them in turn. The list counts as
    // local when all its entries are, so one remote name in either place, as in the last two rows,
    // asks for verify-full.
    QTest::newRow("local list") << u"localhost,/tmp"_s << QString();
    QTest::newRow("name") << u"pg.club.example"_s << verify;
    QTest::newRow("bare name") << u"clubserver"_s << verify;
    // This row and the next catch a comparison that looks only at the end or the beginning of the
    // name.
    QTest::newRow("name ending in localhost") << u"evil-localhost"_s << verify;
    QTest::newRow("subdomain of localhost") << u"localhost.club.example"_s << verify;
    QTest::newRow("LAN address") << u"192.168.1.10"_s << verify;
    QTest::newRow("IPv6 address") << u"2001:db8::5"_s << verify;
    QTest::newRow("any address") << u"0.0.0.0"_s << verify;
    // Blanks are not trimmed: a text that is not exactly a local host gets the strict mode.
    QTest::newRow("blank before localhost") << u" localhost"_s << verify;
    QTest::newRow("blank after loopback") << u"127.0.0.1 "_s << verify;
    QTest::newRow("list with a remote host") << u"localhost,pg.club.example"_s << verify;
    QTest::newRow("list, remote first") << u"pg.club.example,127.0.0.1"_s << verify;
}

void TestPgsql::sslModeForHost()
{
    QFETCH(QString, host);
    QFETCH(QString, mode);
    QCOMPARE(sslModeFor(host), mode);
    // Ties the two functions together: a host is local exactly when no mode is forced on it.
    QCOMPARE(isLocalHost(host), mode.isEmpty());
}

void TestPgsql::connectsWithTlsAndPasswordFile()
{
    // verify-full: the certificate is made out to the name and signed by the trusted authority.
    {
        // Has to exist before open() connects by name. The block ends its effect before the
        // connection by address below.
        const test::ViaTlsHost via;
        PgConnection conn;
        // Connects as the ordinary role and passes no password, which libpq then has to find in
        // the password file.
        conn.open({test::PgTestServer::tlsHost, m_server->port(), u"vandrel"_s,
                   test::PgTestServer::role});
        // The form is host:port/database. Error texts begin with it, as statementErrors() checks.
        QCOMPARE(conn.server(), test::PgTestServer::tlsHost + u':' +
                                    QString::number(m_server->port()) + u"/vandrel"_s);
        QCOMPARE(conn.scalar(u"SELECT current_user"_s).toString(), test::PgTestServer::role);
        // The view has a row for each server process, so the query picks the one that serves this
        // connection.
        QCOMPARE(conn.scalar(u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s),
                 QVariant(true));
    }
    // This machine by address: libpq's default, which still takes TLS when the server offers it.
    PgConnection local;
    local.open(m_server->roleSettings(u"vandrel"_s));
    QCOMPARE(local.scalar(u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s),
             QVariant(true));
}

void TestPgsql::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QVariant>("out");

    const auto stamp = [](const char* text) {
        return QVariant(dateTimeFromText(QString::fromLatin1(text)));
    };
    // Holds a single quote, a semicolon, a comment mark, a backslash and double quotes. Sent as a
    // parameter it is not parsed as SQL and must come back unchanged.
    const QString quoted = uR"(O'Brien; DROP TABLE x; -- \ "y")"_s;
    QTest::newRow("text") << u"text"_s << QVariant(u"Grüße 𝄞"_s) << QVariant(u"Grüße 𝄞"_s);
    QTest::newRow("quotes stay text") << u"varchar(60)"_s << QVariant(quoted) << QVariant(quoted);
    QTest::newRow("empty text is not NULL") << u"text"_s << QVariant(u""_s) << QVariant(u""_s);
    QTest::newRow("NULL") << u"text"_s << QVariant() << QVariant();
    QTest::newRow("true") << u"boolean"_s << QVariant(true) << QVariant(true);
    QTest::newRow("false") << u"boolean"_s << QVariant(false) << QVariant(false);
    // An int goes in and a qint64 comes out, so callers should not expect the type they stored.
    QTest::newRow("integer") << u"integer"_s << QVariant(-42) << QVariant(qint64(-42));
    // 2 to the power of 62 does not fit in 32 bits, so a conversion through int anywhere on the
    // way would show.
    QTest::newRow("bigint") << u"bigint"_s << QVariant(qint64(1) << 62)
                            << QVariant(qint64(1) << 62);
    QTest::newRow("double") << u"double precision"_s << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("timestamp, milliseconds")
        << u"timestamp(3)"_s << stamp("2024-05-01 19:30:07.123")
        << stamp("2024-05-01 19:30:07.123");
    // The server drops trailing zeros of the fraction, and the fraction when it is zero.
    QTest::newRow("timestamp, tenths") << u"timestamp(3)"_s << stamp("2024-05-01 19:30:07.100")
                                       << stamp("2024-05-01 19:30:07.100");
    QTest::newRow("timestamp, whole second")
        << u"timestamp(3)"_s << stamp("2024-12-31 23:59:59.000")
        << stamp("2024-12-31 23:59:59.000");
    // A QDateTime that is not valid has no text form to store, so it goes in as NULL and comes
    // back as an empty QVariant.
    QTest::newRow("invalid timestamp is NULL")
        << u"timestamp(3)"_s << QVariant(QDateTime()) << QVariant();
    const QString uid = u"0b7e2c4e-5a1d-4f8e-9c3b-2d6f1a0e9b77"_s;
    // Comes back as text, in lower case and without braces, so it can be compared with the text
    // that was sent.
    QTest::newRow("uuid") << u"uuid"_s << QVariant(uid) << QVariant(uid);
}

void TestPgsql::valuesRoundTrip()
{
    QFETCH(QString, type);
    QFETCH(QVariant, in);
    QFETCH(QVariant, out);

    PgConnection conn;
    openAdmin(conn);
    // Stored and read back through a table, as the program will.
    conn.exec(u"CREATE TEMP TABLE v (x "_s + type + u')');
    QCOMPARE(conn.exec(u"INSERT INTO v VALUES ($1)"_s, {in}).affectedRows(), 1);
    // The second column is the server's own view of the value. It would show an empty text stored
    // in place of NULL, even if the client reported the two alike.
    const PgResult result = conn.exec(u"SELECT x, x IS NULL FROM v"_s);
    QCOMPARE(result.rows(), 1);
    QCOMPARE(result.isNull(0, 0), !out.isValid());
    QCOMPARE(result.value(0, 1), QVariant(!out.isValid()));
    QCOMPARE(result.value(0, 0), out);
}

void TestPgsql::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("state"); // SQLSTATE; empty for a failure before the server
    QTest::addColumn<QString>("words");

    QTest::newRow("no such table") << u"SELECT * FROM nowhere"_s << QVariantList() << u"42P01"_s
                                   << u"relation \"nowhere\" does not exist"_s;
    // Relies on the row W1AW that statementErrors() stores before it runs the statement.
    QTest::newRow("duplicate key") << u"INSERT INTO once VALUES ($1)"_s << QVariantList{u"W1AW"_s}
                                   << u"23505"_s << u"(k)=(W1AW) already exists"_s;
    // The text has 13 characters and the column takes 8. PostgreSQL refuses it rather than cutting
    // it short.
    QTest::newRow("too long") << u"INSERT INTO once VALUES ($1)"_s
                              << QVariantList{u"W1AW-TOO-LONG"_s} << u"22001"_s
                              << u"value too long for type character varying(8)"_s;
    // libpq takes a text parameter up to its first NUL, so "a" would be sent and the rest lost
    // without a word. The value is refused before it reaches the server, hence no SQLSTATE.
    QTest::newRow("NUL in a text") << u"SELECT $1"_s << QVariantList{QString(u"a\0b"_s)}
                                   << QString() << u"holds a NUL character"_s;
}

void TestPgsql::statementErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QString, state);
    QFETCH(QString, words);

    PgConnection conn;
    openAdmin(conn);
    // Temporary, so each data row starts with a table of its own that holds just W1AW.
    conn.exec(u"CREATE TEMP TABLE once (k varchar(8) PRIMARY KEY)"_s);
    conn.exec(u"INSERT INTO once VALUES ('W1AW')"_s);
    try {
        conn.exec(sql, params);
        QFAIL("the statement ran");
    } catch (const PgError& e) {
        // A refusal by the server carries its SQLSTATE, so callers can tell a duplicate key
        // (23505) from other errors without reading the words.
        QCOMPARE(e.sqlState(), state);
        QVERIFY2(e.text().startsWith(conn.server() + u": "_s), qPrintable(e.text()));
        QVERIFY2(e.text().contains(words), qPrintable(e.text()));
    } catch (const DbError& e) {
        // A row that expects an SQLSTATE must not pass by way of this more general error.
        QVERIFY2(state.isEmpty(), qPrintable(e.text()));
        QVERIFY2(e.text().startsWith(conn.server() + u": "_s), qPrintable(e.text()));
        QVERIFY2(e.text().contains(words), qPrintable(e.text()));
    }
    // The connection goes on after a refused statement.
    QCOMPARE(conn.scalar(u"SELECT count(*) FROM once"_s), QVariant(qint64(1)));
}

void TestPgsql::transactions()
{
    PgConnection conn;
    openAdmin(conn);
    // UNIQUE gives the third transaction below a statement that is sure to fail.
    conn.exec(u"CREATE TEMP TABLE t (k text UNIQUE)"_s);
    const auto count = [&conn] {
        return conn.scalar(u"SELECT count(*) FROM t"_s).toLongLong();
    };

    conn.begin();
    conn.exec(u"INSERT INTO t VALUES ('undone')"_s);
    conn.rollback();
    QCOMPARE(count(), 0);

    conn.begin();
    conn.exec(u"INSERT INTO t VALUES ('kept')"_s);
    conn.commit();
    QCOMPARE(count(), 1);

    // A failed statement spoils the transaction: COMMIT must not pass for success.
    conn.begin();
    conn.exec(u"INSERT INTO t VALUES ('lost')"_s);
    // 'kept' is already in the table from the transaction before, so this breaks the UNIQUE rule
    // and the server marks the whole transaction as failed.
    QVERIFY_THROWS_EXCEPTION(PgError, conn.exec(u"INSERT INTO t VALUES ('kept')"_s));
    try {
        // PostgreSQL answers COMMIT in a failed transaction with a rollback and reports no error,
        // so commit() has to notice this itself and throw.
        conn.commit();
        QFAIL("a failed transaction committed");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(u"nothing of it was stored"_s), qPrintable(e.text()));
    }
    // 'lost' is gone with its transaction. That the query runs at all shows the transaction has
    // ended, since the server refuses queries inside a failed one.
    QCOMPARE(count(), 1);

    conn.rollback(); // no transaction open: nothing to do, nothing thrown
    QCOMPARE(count(), 1);
}

void TestPgsql::notificationsArrive()
{
    PgConnection listener;
    PgConnection sender;
    openAdmin(listener);
    openAdmin(sender);
    // A channel name that only works when quoted as a name.
    const QString channel = u"net \"control\""_s;
    // LISTEN takes a name, so the blank and the double quotes must be quoted for it. pg_notify()
    // below takes the same channel as plain text.
    listener.listen(channel);

    // Nothing sent yet: the call returns at once with nothing.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(listener.consumeNotifications().isEmpty());
    QVERIFY(clock.elapsed() < 1000);

    sender.exec(u"SELECT pg_notify($1, $2)"_s, {channel, u"checkin:insert:1"_s});
    // Sent between the other two, so a listener that took in other channels would return it as the
    // second notification.
    sender.exec(u"SELECT pg_notify($1, $2)"_s, {u"elsewhere"_s, u"not for us"_s});
    sender.exec(u"SELECT pg_notify($1, $2)"_s, {channel, u"Grüße"_s});
    const QList<PgNotification> received = test::waitForNotifications(listener, 2);
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0].channel, channel);
    QCOMPARE(received[0].payload, u"checkin:insert:1"_s);
    QCOMPARE(received[1].payload, u"Grüße"_s);
    // Names the server process of the sending connection, by which a station can recognise its own
    // changes.
    QCOMPARE(qint64(received[0].senderPid), sender.scalar(u"SELECT pg_backend_pid()"_s));
    // Each notification is handed over once, so a second call finds none left.
    QVERIFY(listener.consumeNotifications().isEmpty());
}

void TestPgsql::connectFailures_data()
{
    QTest::addColumn<bool>("byName");         // through tlsHost (verify-full), else 127.0.0.1
    QTest::addColumn<QByteArray>("password"); // in the password file; "-": the server's file
    QTest::addColumn<QString>("rootCert");    // "ca", "other-ca" or "missing"
    QTest::addColumn<bool>("otherHostCertificate");
    QTest::addColumn<QStringList>("words");

    const QString tlsHint = u"~/.postgresql/root.crt (or the file PGSSLROOTCERT names)"_s;
    // Connects by address, where the certificate is not verified, so the password is what fails.
    QTest::newRow("wrong password")
        << false << QByteArray("not-the-password") << u"ca"_s << false
        << QStringList{u"password authentication failed for user \"vandrel_station\""_s};
    QTest::newRow("no password") << false << QByteArray() << u"ca"_s << false
                                 << QStringList{u"no password supplied"_s,
                                                u"~/.pgpass (mode 0600)"_s, u"PGPASSFILE"_s};
    // The authority is the right one here and only the name in the certificate is wrong, which
    // verify-full refuses too.
    QTest::newRow("certificate for another host")
        << true << QByteArray("-") << u"ca"_s << true
        << QStringList{u"does not match host name \"pg.vandrel.test\""_s, tlsHint};
    QTest::newRow("unknown authority") << true << QByteArray("-") << u"other-ca"_s << false
                                       << QStringList{u"certificate verify failed"_s, tlsHint};
    QTest::newRow("no authority on the station")
        << true << QByteArray("-") << u"missing"_s << false
        << QStringList{u"root certificate file"_s, u"does not exist"_s, tlsHint};
}

void TestPgsql::connectFailures()
{
    QFETCH(bool, byName);
    QFETCH(QByteArray, password);
    QFETCH(QString, rootCert);
    QFETCH(bool, otherHostCertificate);
    QFETCH(QStringList, words);

    QString passFile = m_server->passFile();
    if (password != "-") {
        // A new name for each data row, so no row reads the password of another.
        passFile = m_dir.filePath(QUuid::createUuid().toString(QUuid::Id128));
        QFile f(passFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password, and an asterisk matches
        // anything. With no password the file stays empty, which leads to "no password supplied".
        if (!password.isEmpty())
            f.write("*:*:*:" + test::PgTestServer::role.toUtf8() + ':' + password + '\n');
        // Closed before connecting, so that the line is on disk when libpq reads the file.
        f.close();
        // libpq ignores a password file that its group or others can read, so with wider
        // permissions the wrong-password row would fail for lack of a password instead.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QString caFile = m_server->caFile();
    if (rootCert == u"other-ca") {
        const QString dir = m_dir.filePath(u"other-ca"_s);
        test::TestCertificates other;
        // The folder outlives the data row, so certificates already made are used again.
        if (!QFile::exists(dir + u"/ca.pem")) {
            QVERIFY(QDir().mkpath(dir));
            const QString error = test::makeTestCertificates(dir, other);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        caFile = dir + u"/ca.pem";
    } else if (rootCert == u"missing") {
        // Nothing creates this file: libpq must report that it is missing rather than go on
        // without verifying.
        caFile = m_dir.filePath(u"no-such-root.crt"_s);
    }
    if (otherHostCertificate) {
        const QString error =
            m_server->useCertificate(test::PgTestServer::Certificate::ForOtherHost);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Runs on every way out, including the early return of a failed check. The other host's
    // certificate would otherwise stay on the server and break later connections by name.
    const auto restore = qScopeGuard([this, otherHostCertificate] {
        if (otherHostCertificate)
            QVERIFY(
                m_server->useCertificate(test::PgTestServer::Certificate::ForTlsHost).isEmpty());
    });

    const SharedDbSettings settings{byName ? test::PgTestServer::tlsHost : u"127.0.0.1"_s,
                                    m_server->port(), u"vandrel"_s, test::PgTestServer::role};
    // libpq reads both variables while connecting, so these objects have to live until open() is
    // done. They put the environment back at the end of the row.
    const test::ScopedEnv passEnv("PGPASSFILE", QFile::encodeName(passFile));
    const test::ScopedEnv caEnv("PGSSLROOTCERT", QFile::encodeName(caFile));
    // Optional because rows that connect by address do without it, while for the others it must
    // outlive the if below and last until open().
    std::optional<test::ViaTlsHost> via;
    if (byName)
        via.emplace();
    PgConnection conn;
    try {
        conn.open(settings);
        QFAIL("connected");
    } catch (const DbError& e) {
        // The text begins with the host as it was given, so an operator sees which setting to look
        // at before the reason.
        const QString where = u"Cannot connect to the shared database at "_s + settings.host +
                              u':' + QString::number(settings.port) + u"/vandrel: "_s;
        QVERIFY2(e.text().startsWith(where), qPrintable(e.text()));
        for (const QString& w : words)
            QVERIFY2(e.text().contains(w), qPrintable(e.text()));
    }
    // A failed open() must not leave a half-made connection behind that passes for an open one.
    QVERIFY(!conn.isOpen());
}

void TestPgsql::unreachableServer()
{
    {
        PgConnection conn;
        openAdmin(conn);
        // Not temporary: the table has to outlive this connection and the stop of the server.
        conn.exec(u"CREATE TABLE kept (k text)"_s);
        conn.exec(u"INSERT INTO kept VALUES ('before the stop')"_s);
    }
    PgConnection listener;
    listener.open(m_server->roleSettings(u"vandrel"_s));
    listener.listen(u"vandrel_changes"_s);
    // Port and process number are noted while the server runs, to compare with after it has
    // stopped and started.
    const quint16 port = m_server->port();
    const qint64 pid = m_server->processId();

    m_server->stop();
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
    // A connection the server dropped says so, naming the server.
    try {
        // The listener sends nothing itself, so the loss has to be noticed while waiting. The
        // limit of 2000 keeps the test from hanging if it is not.
        test::waitForNotifications(listener, 1, 2000);
        QFAIL("a lost connection went unnoticed");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(listener.server() + u": "_s), qPrintable(e.text()));
    }

    // Refused at once: nothing listens on the port.
    PgConnection conn;
    QElapsedTimer clock;
    clock.start();
    try {
        conn.open(m_server->roleSettings(u"vandrel"_s));
        QFAIL("connected to a stopped server");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(u"127.0.0.1:"_s + QString::number(port) + u"/vandrel"_s),
                 qPrintable(e.text()));
        QVERIFY2(e.text().contains(u"Connection refused"_s), qPrintable(e.text()));
    }
    // Less than the 4000 ms that the silent server below takes at least, so a refusal is told
    // apart from a wait that ran out.
    QVERIFY(clock.elapsed() < 4000);

    // Started again: the same port, the same data.
    const QString error = m_server->start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(m_server->port(), port);
    // Uses the object whose open() failed above: a failure must not keep it from connecting later.
    openAdmin(conn);
    QCOMPARE(conn.scalar(u"SELECT k FROM kept"_s).toString(), u"before the stop"_s);

    // A host that takes the connection and never answers: given up after the timeout.
    QTcpServer silent;
    // Port 0 lets the system pick a free one. The system completes the connection for a listening
    // socket by itself, so libpq gets through and then waits for an answer that does not come.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    clock.restart();
    try {
        conn.open({u"127.0.0.1"_s, silent.serverPort(), u"vandrel"_s, test::PgTestServer::role});
        QFAIL("connected to a silent server");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(u"timeout expired"_s), qPrintable(e.text()));
    }
    // The lower bound shows that the timeout ended the attempt and not some quick error. The upper
    // one leaves room for a slow machine but still catches a wait without limit.
    QVERIFY2(clock.elapsed() >= 4000 && clock.elapsed() < 15000,
             qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestPgsql)
#include "tst_pgsql.moc"
