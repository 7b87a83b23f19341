// A station's net.db copied into the club's shared database on a private PostgreSQL server:
// the rows it gives, the matching that makes a second copy add nothing, and the one
// transaction that a failure or a stop leaves as it was.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/pgsql.h"
#include "core/data/sharedschema.h"
#include "core/transfer/sharedcopy.h"
#include "pgfixture.h"
#include "pgtestserver.h"
#include "testsupport.h"

#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace Qt::StringLiterals;

namespace {

// A station on its own net.db, filled with a club's data as the program stores it. Two
// check-ins of K9XYZ in 45CE1A9 carry different names, the later last; two of W1AW the same,
// the later first.
struct Station
{
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(19, 5))};
    data::DataModule dm{home.paths(), clock};

    Station()
    {
        dm.openDatabases();
        dm.netDb.exec(
            u"INSERT INTO members (callsign, Name, location, current, phone, handle, arrl) VALUES"
            " ('K9XYZ', 'John Smith', 'Springfield', 1, '217-555-0101', 'Johnny', 0),"
            " ('W1AW', 'Hiram Maxim', 'Newington', 0, NULL, NULL, 1);"
            "INSERT INTO nets (name, Sced, purp, script, controller, servtyp) VALUES"
            " ('Sunday Evening Net', 'Sundays 7 PM', 'Weekly check-in', 'Good evening...',"
            " 'John Smith', 'HAM');"
            "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp)"
            " VALUES ('45CE1A9', '07/03/2026', '19:05', '19:48', 'John Smith',"
            " 'Sunday Evening Net', '2026-07-03 19:05:09.045', 'HAM'),"
            // A stamp no one can read: the shared table holds none in its place.
            " ('AB0D10', '01/12/2026', '10:00', '', 'John Smith', 'Sunday Evening Net', 'soon',"
            " 'HAM');"
            "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly,"
            " traffic, seq) VALUES"
            " ('K9XYZ', 'John Smith', 'Springfield', '07/03/2026', 1, '45CE1A9', 0, 1,"
            " '2026-07-03 19:06:00.000'),"
            " ('W1AW', 'Hiram Maxim', 'Newington', '07/03/2026', 0, '45CE1A9', 1, 0,"
            " '2026-07-03 19:07:30.500'),"
            " ('K9XYZ', 'Johnny Smith', 'Chicago', '07/03/2026', 1, '45CE1A9', 0, 0,"
            " '2026-07-03 19:20:00.000'),"
            " ('W1AW', 'H. Maxim', 'Hartford', '07/03/2026', 0, '45CE1A9', 0, 0,"
            " '2026-07-03 19:00:00.000');"_s);
    }

    QString netDb() const { return home.paths().file(u"net.db"_s); }
};

// Rows read; the first copy adds each but the later K9XYZ, which replaces the earlier (and
// the earlier W1AW, which is left).
const MergeCounts kStationCounts{2, 1, 2, 4};
const MergeCounts kFirstCopyCounts{2, 1, 2, 4, {2, 1, 2, 2}, {0, 0, 0, 1}};

const QStringList kMembers{u"K9XYZ|John Smith|Springfield|t|217-555-0101|Johnny|f"_s,
                           u"W1AW|Hiram Maxim|Newington|f|||t"_s};
const QStringList kNets{
    u"Sunday Evening Net|Sundays 7 PM|Weekly check-in|Good evening...|John Smith|HAM"_s};
const QStringList kSessions{
    u"45CE1A9|07/03/2026|19:05|19:48|John Smith|Sunday Evening Net|2026-07-03 19:05:09.045|HAM"_s,
    u"AB0D10|01/12/2026|10:00||John Smith|Sunday Evening Net||HAM"_s};
const QStringList kCheckins{
    u"K9XYZ|Johnny Smith|Chicago|07/03/2026|t|45CE1A9|f|f|2026-07-03 19:20:00.000"_s,
    u"W1AW|Hiram Maxim|Newington|07/03/2026|f|45CE1A9|t|f|2026-07-03 19:07:30.500"_s};

const QString kMemberCols = u"callsign, name, location, current, phone, handle, arrl"_s;
const QString kNetCols = u"name, sced, purp, script, controller, servtyp"_s;
const QString kSessionCols = u"session, date, stime, etime, control, netname, "
                             u"to_char(mod, 'YYYY-MM-DD HH24:MI:SS.MS'), servtyp"_s;
const QString kCheckinCols = u"callsign, name, location, date, member, session, chkonly, "
                             u"traffic, to_char(seq, 'YYYY-MM-DD HH24:MI:SS.MS')"_s;

} // namespace

class TestSharedCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void copyGivesNetDbsRowsAndTwiceAddsNothing();
    void checkInsOfAnotherStationMatchWithoutTheName_data();
    void checkInsOfAnotherStationMatchWithoutTheName();
    void callSignsTheServerHoldsEqualNeverReachIt();
    void failureLeavesTheSharedDatabaseAsItWas_data();
    void failureLeavesTheSharedDatabaseAsItWas();

private:
    SharedDbSettings settings(const QString& database = u"net"_s) const
    {
        return m_server->superuserSettings(database);
    }
    // A table's rows as "a|b|c" texts, columns as named; with the rowid first when asked.
    QStringList rows(const QString& table, const QString& columns, bool withRowid = false,
                     const QString& database = u"net"_s) const
    {
        data::PgConnection db;
        db.open(settings(database));
        const QString cols = withRowid ? u"rowid, "_s + columns : columns;
        const data::PgResult result =
            db.exec(u"SELECT "_s + cols + u" FROM "_s + table + u" ORDER BY "_s + cols);
        QStringList out;
        for (int r = 0; r < result.rows(); ++r) {
            QStringList row;
            for (int c = 0; c < result.columns(); ++c)
                row << result.text(r, c);
            out << row.join(u'|');
        }
        return out;
    }
    // Every row of the four tables, with its rowid.
    QStringList everything() const
    {
        return rows(u"members"_s, kMemberCols, true) + rows(u"nets"_s, kNetCols, true) +
               rows(u"sessions"_s, kSessionCols, true) + rows(u"checkin"_s, kCheckinCols, true);
    }

    std::unique_ptr<test::PgTestServer> m_server;
};

void TestSharedCopy::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
}

void TestSharedCopy::init()
{
    const QString error = m_server->recreateDatabase(u"net"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSharedCopy::copyGivesNetDbsRowsAndTwiceAddsNothing()
{
    Station station;
    // Into a database without the tables: the copy makes them.
    QCOMPARE(copyNetDbToShared(station.netDb(), settings()), kFirstCopyCounts);
    QCOMPARE(rows(u"members"_s, kMemberCols), kMembers);
    QCOMPARE(rows(u"nets"_s, kNetCols), kNets);
    QCOMPARE(rows(u"sessions"_s, kSessionCols), kSessions);
    QCOMPARE(rows(u"checkin"_s, kCheckinCols), kCheckins);
    const QStringList first = everything();

    // Again, with net.db closed as while the station runs on the shared database: every row
    // is matched, none added, none written (no station hears of a change).
    station.dm.closeDatabases();
    data::PgConnection listener;
    listener.open(settings());
    listener.listen(data::sharedChangesChannel);
    QCOMPARE(copyNetDbToShared(station.netDb(), settings()), kStationCounts);
    QCOMPARE(everything(), first);
    QCOMPARE(test::waitForNotifications(listener, 1, 500).size(), 0);

    const QString report = sharedCopyReport(kFirstCopyCounts, settings());
    QVERIFY2(report.contains(data::serverName(settings()) +
                             u": 2 people, 1 nets, 2 sessions and 4 check-ins were read from "
                             u"net.db; 7 rows were added and 1 updated."_s),
             qPrintable(report));
    QVERIFY2(report.contains(u"keeps the later one only"_s), qPrintable(report));
}

void TestSharedCopy::checkInsOfAnotherStationMatchWithoutTheName_data()
{
    // Another station stored K9XYZ's check-in of 45CE1A9 first; net.db's later one of the
    // two it holds is stamped 19:20:00.000.
    QTest::addColumn<QString>("storedCall");
    QTest::addColumn<QString>("storedStamp");
    QTest::addColumn<QString>("kept");
    QTest::newRow("earlier under another name is replaced")
        << u"K9XYZ"_s << u"2026-07-03 19:19:59.999"_s << u"K9XYZ|Johnny Smith"_s;
    QTest::newRow("equal is left")
        << u"K9XYZ"_s << u"2026-07-03 19:20:00.000"_s << u"K9XYZ|Jon Smith"_s;
    QTest::newRow("later is left")
        << u"K9XYZ"_s << u"2026-07-03 19:20:00.001"_s << u"K9XYZ|Jon Smith"_s;
    QTest::newRow("call sign in other letter case is the same station")
        << u"k9xyz"_s << u"2026-07-03 19:00:00.000"_s << u"K9XYZ|Johnny Smith"_s;
}

void TestSharedCopy::checkInsOfAnotherStationMatchWithoutTheName()
{
    QFETCH(QString, storedCall);
    QFETCH(QString, storedStamp);
    QFETCH(QString, kept);
    {
        data::PgConnection other;
        other.open(settings());
        data::migrateShared(other);
        other.exec(u"INSERT INTO checkin (callsign, name, date, session, seq) VALUES"
                   " ($1, 'Jon Smith', '07/03/2026', '45CE1A9', $2)"_s,
                   {storedCall, storedStamp});
    }
    Station station;
    copyNetDbToShared(station.netDb(), settings());
    QCOMPARE(rows(u"checkin"_s, u"callsign, name"_s), (QStringList{kept, u"W1AW|Hiram Maxim"_s}));
}

void TestSharedCopy::callSignsTheServerHoldsEqualNeverReachIt()
{
    // Under ICU's rules upper() makes the dotless ı an I, so the checkin table's unique rule
    // takes KI1X and Kı1X for one call sign, while their case-folded forms differ.
    const QString error = m_server->runSql(u"DROP DATABASE IF EXISTS neticu WITH (FORCE);"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (const QString refused =
            m_server->runSql(u"CREATE DATABASE neticu TEMPLATE template0 ENCODING 'UTF8' "
                             u"LOCALE_PROVIDER icu ICU_LOCALE 'und' LOCALE 'C.UTF-8'"_s);
        !refused.isEmpty())
        QSKIP(qPrintable(u"no ICU collation: "_s + refused));
    {
        data::PgConnection other;
        other.open(settings(u"neticu"_s));
        data::migrateShared(other);
        other.exec(u"INSERT INTO checkin (callsign, name, date, session, seq) VALUES"
                   " ('KI1X', 'Ann', '07/03/2026', '45CE1A9', '2026-07-03 19:00:00')"_s);
    }
    Station station;
    station.dm.netDb.exec(u"INSERT INTO checkin (callsign, name, date, session, seq) VALUES"
                          " ('Kı1X', 'Ann Lee', '07/03/2026', '45CE1A9',"
                          " '2026-07-03 19:30:00.000')"_s);
    // Such a call sign is none by the rule every stored call sign follows: it is refused,
    // with the reason, before the server's collation can take it for another.
    try {
        copyNetDbToShared(station.netDb(), settings(u"neticu"_s));
        QFAIL("the copy went through");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(u"Kı1X is not a call sign. Only letters, digits and \"/\" "
                                   u"belong in one."_s),
                 qPrintable(e.text()));
    }
    QCOMPARE(rows(u"checkin"_s, u"callsign, name"_s, false, u"neticu"_s),
             (QStringList{u"KI1X|Ann"_s}));
}

void TestSharedCopy::failureLeavesTheSharedDatabaseAsItWas_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("stopped once the people are written")
        << u"stop"_s << u"The copy was stopped before it ended."_s;
    QTest::newRow("the last check-in refused by the server")
        << u"server"_s << u"row 6 of the table checkin could not be stored: "_s;
    QTest::newRow("a check-in time that is no time")
        << u"stamp"_s << u"Check-in time holds \"soon\", which is no date and time"_s;
    QTest::newRow("the server gone") << u"gone"_s << u"Cannot connect to the shared database"_s;
}

void TestSharedCopy::failureLeavesTheSharedDatabaseAsItWas()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    Station station;
    copyNetDbToShared(station.netDb(), settings());
    // Changes that a copy would store: a person moved, a later check-in, a new one.
    station.dm.netDb.exec(
        u"UPDATE members SET location = 'Peoria' WHERE callsign = 'K9XYZ';"
        "UPDATE checkin SET seq = '2026-07-03 21:00:00.000' WHERE name = 'Hiram Maxim';"
        "INSERT INTO checkin (callsign, name, date, session, seq) VALUES"
        " ('N0NEW', 'New One', '07/03/2026', '45CE1A9', '2026-07-03 19:30:00.000');"_s);
    const QStringList before = everything();

    std::atomic<bool> stop = false;
    MergeProgress progress;
    SharedDbSettings target = settings();
    if (kind == u"stop") {
        progress.tableDone = [&](NetTable t, int) {
            if (t == NetTable::Members)
                stop = true;
        };
    } else if (kind == u"server") {
        // A rule of the club's own, which a check-in after all the others breaks.
        const QString error = m_server->runSql(
            u"ALTER TABLE checkin ADD CONSTRAINT no_tests CHECK (callsign <> 'N0FAIL')"_s,
            u"net"_s);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        station.dm.netDb.exec(u"INSERT INTO checkin (callsign, date, session, seq) VALUES"
                              " ('N0FAIL', '07/03/2026', '45CE1A9', '2026-07-03 19:40:00.000')"_s);
    } else if (kind == u"stamp") {
        station.dm.netDb.exec(u"UPDATE checkin SET seq = 'soon' WHERE callsign = 'N0NEW'"_s);
    } else {
        target.port = 1; // nothing listens there
        target.host = u"127.0.0.1"_s;
    }

    try {
        copyNetDbToShared(station.netDb(), target, progress, &stop);
        QFAIL("the copy went through");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
        QVERIFY2(e.text().endsWith(u" Nothing was copied."_s), qPrintable(e.text()));
    }
    QCOMPARE(everything(), before);
}

QTEST_GUILESS_MAIN(TestSharedCopy)
#include "tst_sharedcopy.moc"
