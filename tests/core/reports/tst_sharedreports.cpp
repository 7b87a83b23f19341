// The reports' reading and the import of a session over the shared database: the same
// commands and records as on net.db, through the net store over the PostgreSQL row store.
#include "core/app/clock.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/netstore.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"
#include "core/data/sharedschema.h"
#include "core/reports/csvexport.h"
#include "core/reports/csvimport.h"
#include "core/reports/sessionrecords.h"
#include "core/reports/statisticsreport.h"
#include "pgfixture.h"
#include "pgtestserver.h"
#include "testsupport.h"

#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace vandrel::reports;
using namespace Qt::StringLiterals;

// Imports check-ins from CSV text into a PostgreSQL database and reads them back as session
// records, a roster export and yearly statistics. The first test puts a NetStore straight over a
// PgRowStore, while the second reaches the server through a DataModule that finds the saved choice
// of a shared database. Both use the one server held by the class, and each makes the database
// "net" anew, so neither depends on the other's rows.
class TestSharedReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void importedSessionReadBack();
    void statisticsReadFromTheSharedNet();

private:
    std::unique_ptr<test::PgTestServer> m_server;
};

void TestSharedReports::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
}

void TestSharedReports::importedSessionReadBack()
{
    const QString error = m_server->recreateDatabase(u"net"_s, {});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const data::SharedDbSettings settings = m_server->superuserSettings(u"net"_s);
    data::PgConnection conn;
    conn.open(settings);
    // Makes the tables, so it has to run before the insert into members.
    data::migrateShared(conn);
    conn.exec(u"INSERT INTO members (callsign, name, location, current) VALUES "
              u"('W1AW', 'Hiram', 'Newington', true)"_s);
    data::PgRowStore rows(conn, settings);
    FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(21, 0)));
    data::NetStore store(rows, clock);

    const CsvCheckinRows parsed = checkinRowsFromCsv(
        u"Call,Name,Time\r\nw1aw,,19:02\r\nKD2NEW,New,19:00\r\nW1AW,Twice,19:03\r\n"_s);
    QVERIFY(parsed.error.isEmpty());
    const SessionImportResult result = importSession(
        store, {u"Tuesday Net"_s, QDate(2026, 3, 2), u"W9NCS"_s, u"HAM"_s}, parsed.rows, {});
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.added, QStringList({u"W1AW"_s, u"KD2NEW"_s}));
    QCOMPARE(result.refused.size(), 1); // the server's unique rule or the store's, once only
    QCOMPARE(result.refused[0].line, 4);

    const QList<SessionRecord> all = sessionRecordsOf(store);
    QCOMPARE(all.size(), 1);
    const SessionRecord& s = all[0];
    QCOMPARE(s.net, u"Tuesday Net"_s);
    QCOMPARE(s.date, QDate(2026, 3, 2));
    // Start and end are the earliest and latest accepted times, not the first and last lines of
    // the file. The refused 19:03 does not count.
    QCOMPARE(s.start, QTime(19, 0));
    QCOMPARE(s.end, QTime(19, 2));
    QCOMPARE(s.checkins.size(), 2);
    // Check-ins come back by time, so KD2NEW at 19:00 stands before W1AW at 19:02, although it was
    // added second.
    QCOMPARE(s.checkins[0].callsign, u"KD2NEW"_s);
    QCOMPARE(s.checkins[1].name, u"Hiram"_s); // from the roster
    QCOMPARE(s.checkins[1].arrived, QDateTime(QDate(2026, 3, 2), QTime(19, 2), Qt::UTC));
    // The import adds nobody to the roster: KD2NEW checked in but is not listed.
    QCOMPARE(rosterCsv(store.people()), u"Call Sign,Name,Location,Current,Phone,Handle,ARRL\r\n"
                                        u"W1AW,Hiram,Newington,Yes,,,No\r\n"_s);
}

void TestSharedReports::statisticsReadFromTheSharedNet()
{
    const QString error = m_server->recreateDatabase(u"net"_s, {});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A station whose net data is on the server: its net.db stays closed.
    test::TempHome home;
    home.makeDataDir();
    // Saved before the data module opens its databases, which is when the choice takes effect.
    saveSharedDbChoice(home.paths(), {true, m_server->superuserSettings(u"net"_s)});
    FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(21, 0)));
    data::DataModule dm(home.paths(), clock);
    dm.openDatabases();
    // Checked first, because the same import and figures could also come out of a local net.db and
    // would then prove nothing about the server.
    QVERIFY2(dm.isShared(), qPrintable(dm.sharedNotice()));

    data::NetStore store(dm.netStore(), clock);
    const CsvCheckinRows parsed =
        checkinRowsFromCsv(u"Call,Name,Time\r\nW1AW,Hiram,19:02\r\nKD2NEW,New,19:00\r\n"_s);
    const SessionImportResult imported = importSession(
        store, {u"Tuesday Net"_s, QDate(2026, 3, 2), u"W9NCS"_s, u"HAM"_s}, parsed.rows, {});
    QVERIFY2(imported.error.isEmpty(), qPrintable(imported.error));

    const QList<SessionRecord> history = statisticsHistory(dm, clock);
    QCOMPARE(netNamesOf(history), QStringList({u"Tuesday Net"_s}));
    const NetStatistics stats = computeStatistics(history, yearQuery(QDate(2026, 3, 2)));
    QCOMPARE(stats.sessions, 1);
    QCOMPARE(stats.checkins, 2);
    QCOMPARE(stats.attendance.value(0).callsign, u"KD2NEW"_s);
}

// Nothing is drawn here, so the tests do without a GUI application object.
QTEST_GUILESS_MAIN(TestSharedReports)
#include "tst_sharedreports.moc"
