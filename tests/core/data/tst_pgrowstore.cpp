// Cursors over the shared tables on a private PostgreSQL server: the same rows, order and
// writes as over net.db, the server's rules deciding between two stations, and a change one
// station stores taken in by another.
#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"
#include "core/data/sharedschema.h"
#include "core/data/tablecursor.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QtTest>
#include <latch>
#include <memory>
#include <thread>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;

class TestPgRowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void firstRowsAgreeWithTheCursorsOrder_data();
    void firstRowsAgreeWithTheCursorsOrder();
    void valuesAndWritesRoundTrip();
    void serverDecidesBetweenTwoStations();
    void checkinSentAgainIsNotDoubled();
    void prefetchReadsOverAConnectionOfItsOwn();
    void changeStoredByAnotherStationTakenIn();

private:
    // Names the database that init() makes afresh. The superuser's rights keep table permissions
    // out of these tests.
    SharedDbSettings settings() const { return m_server->superuserSettings(u"net"_s); }

    std::unique_ptr<test::PgTestServer> m_server;
};

void TestPgRowStore::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
}

// Runs before each test and before each data row, so rows left by one cannot disturb the next. The
// admin connection closes on return, before the test opens its own.
void TestPgRowStore::init()
{
    // A linguistic collation, as a club's server is likely to have: the order of the cursors
    // must not depend on it.
    const QString error = m_server->recreateDatabase(
        u"net"_s, u"TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'en-US' LOCALE 'C.UTF-8'"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    PgConnection admin;
    admin.open(settings());
    migrateShared(admin);
}

void TestPgRowStore::firstRowsAgreeWithTheCursorsOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    // Nulls, letter case, digits and a letter outside ASCII: the server's first rows must be
    // the rows the cursor's own order puts first.
    QTest::newRow("roster by call sign")
        << u"members"_s
        << u"INSERT INTO members (callsign) VALUES ('k1a'), ('K1B'), ('K1a'), ('1K'), ('Ä1'), "
           u"('K1A'), ('K10'), ('K9'), ('ka'), ('KA')"_s
        << u"callsign"_s << false;
    // C and F share one time, and A and D have none, so the order has to deal with ties and nulls
    // at both ends of a descending sort. B and C differ by 9 milliseconds.
    QTest::newRow("sessions newest first")
        << u"sessions"_s
        << u"INSERT INTO sessions (session, date, mod) VALUES ('A', '1', NULL), "
           u"('B', '1', '2024-01-01 10:00:00.001'), ('C', '1', '2024-01-01 10:00:00.010'), "
           u"('D', '1', NULL), ('E', '1', '2023-12-31 23:59:59.999'), "
           u"('F', '1', '2024-01-01 10:00:00.010')"_s
        << u"mod"_s << true;
}

// Opens one cursor as the reference, then a new one for each smaller fetch size, and checks that
// the server picked the rows that belong first. A server that sorted by another rule than the
// cursor would send the wrong ones.
void TestPgRowStore::firstRowsAgreeWithTheCursorsOrder()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, field);
    QFETCH(bool, descending);
    PgConnection conn;
    conn.open(settings());
    conn.execScript(insert);
    PgRowStore store(conn, settings());
    const QList<FieldDef> fields = table == u"members" ? memberFields() : sessionFields();

    TableCursor whole(table, fields, {{field, descending}});
    whole.setStore(&store);
    whole.open();
    // Ten call signs give the sizes 1 to 9, and six sessions 1 to 5, so the cut falls once between
    // each pair of neighbours. The full size is left out because canFetchMore() must still hold.
    for (int size = 1; size < whole.rowCount(); ++size) {
        TableCursor part(table, fields, {{field, descending}});
        part.setFetchSize(size);
        part.setStore(&store);
        part.open();
        QCOMPARE(part.fetchedCount(), size);
        QVERIFY(part.canFetchMore());
        // Compares the sort field alone, so rows with equal values, such as sessions C and F, may
        // change places without failing.
        for (int r = 0; r < size; ++r)
            QCOMPARE(part.valueAt(r, field), whole.valueAt(r, field));
        QCOMPARE(part.rowCount(), whole.rowCount());
    }
}

void TestPgRowStore::valuesAndWritesRoundTrip()
{
    PgConnection conn;
    conn.open(settings());
    PgRowStore store(conn, settings());
    TableCursor members(u"members"_s, memberFields(), {{u"callsign"_s}});
    members.setStore(&store);
    members.open();
    // The 45 milliseconds must survive the trip: a column or a text form cut to whole seconds
    // would fail the comparison below.
    const QDateTime stamp(QDate(2026, 7, 3), QTime(19, 5, 9, 45));
    members.append();
    members.setValue(u"callsign"_s, u"K9XYZ"_s);
    members.setValue(u"Name"_s, u"Jöhn O'Brien"_s);
    members.setValue(u"current"_s, true);
    members.setValue(u"arrl"_s, false);
    members.setValue(u"mod"_s, stamp);
    QCOMPARE(members.post(), TableCursor::PostResult::Stored);
    members.append();
    members.setValue(u"callsign"_s, u"K1ABC"_s);
    members.post();

    // Another station reads what this one stored, types and all.
    PgConnection other;
    // A second connection and store share no cursor state with the first, so what is read here
    // came from the server.
    other.open(settings());
    PgRowStore otherStore(other, settings());
    TableCursor read(u"members"_s, memberFields(), {{u"callsign"_s}});
    read.setStore(&otherStore);
    read.open();
    QCOMPARE(read.rowCount(), 2);
    QCOMPARE(read.text(u"callsign"_s), u"K1ABC"_s);
    // K1ABC was posted without this field, which has to come back as null and not as false. K9XYZ
    // below has a stored false to tell the two apart.
    QVERIFY(read.value(u"current"_s).isNull());
    QVERIFY(read.next());
    QCOMPARE(read.text(u"Name"_s), u"Jöhn O'Brien"_s);
    QCOMPARE(read.value(u"current"_s), QVariant(true));
    QCOMPARE(read.value(u"arrl"_s), QVariant(false));
    QCOMPARE(read.value(u"mod"_s).toDateTime(), stamp);

    // An edit that moves the row, then a delete.
    members.first();
    // The first row is K1ABC. As W1ABC it sorts after K9XYZ, so the row goes from index 0 to 1 and
    // the cursor has to go with it.
    members.edit();
    members.setValue(u"callsign"_s, u"W1ABC"_s);
    members.post();
    QCOMPARE(members.text(u"callsign"_s), u"W1ABC"_s);
    QCOMPARE(members.currentIndex(), 1);
    // Removes the current row. Had the cursor stayed at index 0 after the move, K9XYZ would be
    // deleted instead, which the query below would show.
    members.remove();
    QCOMPARE(conn.scalar(u"SELECT string_agg(callsign, ',') FROM members"_s).toString(),
             u"K9XYZ"_s);
}

void TestPgRowStore::serverDecidesBetweenTwoStations()
{
    // Two stations check the same people in to one session at the same moment, many times
    // over: every call sign is stored once, and the other station is told it is a duplicate.
    constexpr int people = 200;
    // Holds each thread until both have connected, so the inserts overlap. Without it one station
    // could finish before the other starts, and nothing would compete.
    std::latch ready(2);
    // Each thread writes its own element of these arrays, and they are read after both joins, so
    // no lock is needed.
    int stored[2] = {0, 0};
    int duplicates[2] = {0, 0};
    QString failure[2];
    const QList<FieldDef> fields = checkinFields();
    // Runs in a thread of its own with its own connection. Errors are kept as text for the main
    // thread, because an exception that leaves a std::thread ends the program.
    auto station = [&](int s) {
        try {
            PgConnection conn;
            conn.open(settings());
            PgRowStore store(conn, settings());
            ready.arrive_and_wait();
            for (int i = 0; i < people; ++i) {
                // One slot for each field, in the order of the field list. Slots not filled below
                // stay null.
                QVariantList values(fields.size());
                values[fieldIndex(fields, u"callsign"_s)] = u"K%1"_s.arg(i);
                values[fieldIndex(fields, u"session"_s)] = u"ABC"_s;
                values[fieldIndex(fields, u"date"_s)] = u"07/03/2026"_s;
                values[fieldIndex(fields, u"seq"_s)] = QDateTime::currentDateTime();
                // One station types in lower case: the rule ignores letter case.
                if (s == 1)
                    values[fieldIndex(fields, u"callsign"_s)] = u"k%1"_s.arg(i);
                // A duplicate is an ordinary answer, false, and not an exception, so the loop goes
                // on with the next call sign.
                if (store.insert(u"checkin"_s, fields, values))
                    ++stored[s];
                else
                    ++duplicates[s];
            }
        } catch (const Error& e) {
            failure[s] = e.text();
        }
    };
    std::thread a(station, 0);
    std::thread b(station, 1);
    a.join();
    b.join();
    QVERIFY2(failure[0].isEmpty(), qPrintable(failure[0]));
    QVERIFY2(failure[1].isEmpty(), qPrintable(failure[1]));
    // Two stations make 400 attempts at 200 call signs, so 200 are stored and 200 refused. How
    // these divide between the stations depends on timing, hence only the sums are checked.
    QCOMPARE(stored[0] + stored[1], people);
    QCOMPARE(duplicates[0] + duplicates[1], people);
    PgConnection conn;
    conn.open(settings());
    QCOMPARE(conn.scalar(u"SELECT count(*) FROM checkin"_s).toInt(), people);
}

// The result says whether a row was stored, and known says why not: true when this identifier is
// already there, false when another row holds the same check-in.
void TestPgRowStore::checkinSentAgainIsNotDoubled()
{
    PgConnection conn;
    conn.open(settings());
    PgRowStore store(conn, settings());
    const QStringList fields{u"callsign"_s, u"session"_s, u"date"_s, u"seq"_s};
    const QVariantList values{u"K9XYZ"_s, u"ABC"_s, u"07/03/2026"_s, QDateTime::currentDateTime()};
    const QString uid = u"6f1c1a9e-7c1b-4c51-9d43-3b0b7b0d2a11"_s;
    // Starts as true so that the first call has to write false. The later calls likewise each have
    // to change what the one before left.
    bool known = true;
    QVERIFY(store.insertWithUid(u"checkin"_s, fields, values, uid, &known));
    QVERIFY(!known);
    // The answer was lost and the station sends it again: the server knows the row.
    QVERIFY(!store.insertWithUid(u"checkin"_s, fields, values, uid, &known));
    QVERIFY(known);
    // Another station's check-in of the same call sign is a duplicate, not a known row.
    QVERIFY(!store.insertWithUid(u"checkin"_s, fields, values,
                                 u"0d7e1c55-0000-4000-8000-000000000001"_s, &known));
    QVERIFY(!known);
    QCOMPARE(conn.scalar(u"SELECT count(*) FROM checkin"_s).toInt(), 1);
}

void TestPgRowStore::prefetchReadsOverAConnectionOfItsOwn()
{
    PgConnection conn;
    conn.open(settings());
    conn.execScript(
        u"INSERT INTO members (callsign) SELECT 'K' || g FROM generate_series(1, 500) g"_s);
    PgRowStore store(conn, settings());
    TableCursor members(u"members"_s, memberFields(), {{u"callsign"_s}});
    // 40 of the 500 rows are read on opening, which leaves 460 for prefetch() to bring in.
    members.setFetchSize(40);
    members.setStore(&store);
    members.open();
    QCOMPARE(members.fetchedCount(), 40);
    members.prefetch();
    QVERIFY(members.isPrefetching());
    // Keeps the event loop running while it waits, so rows read in the background can be handed to
    // the cursor. A plain comparison here would run too early.
    QTRY_COMPARE(members.fetchedCount(), 500);
    QVERIFY(!members.canFetchMore());
}

void TestPgRowStore::changeStoredByAnotherStationTakenIn()
{
    PgConnection a;
    a.open(settings());
    PgConnection b;
    b.open(settings());
    PgRowStore storeA(a, settings());
    PgRowStore storeB(b, settings());
    TableCursor sessionsA(u"sessions"_s, sessionFields(), {{u"mod"_s, true}});
    TableCursor checkinsA(u"checkin"_s, checkinFields(), {});
    TableCursor sessionsB(u"sessions"_s, sessionFields(), {{u"mod"_s, true}});
    TableCursor checkinsB(u"checkin"_s, checkinFields(), {});
    for (auto [s, c, store] : {std::tuple{&sessionsA, &checkinsA, &storeA},
                               std::tuple{&sessionsB, &checkinsB, &storeB}}) {
        s->setStore(store);
        c->setStore(store);
        // The check-in cursor shows the rows whose session and date match the current row of its
        // session cursor.
        c->setMaster(s, {u"session"_s, u"date"_s});
    }
    // Stored before the cursors open, so both stations start on session ABC and neither has to be
    // told of it.
    a.execScript(
        u"INSERT INTO sessions (session, date, mod) VALUES ('ABC', '07/03/2026', now())"_s);
    for (TableCursor* c : {&sessionsA, &checkinsA, &sessionsB, &checkinsB})
        c->open();
    // PostgreSQL delivers a notification to sessions that are already listening, so this has to
    // come before the post below.
    b.listen(sharedChangesChannel);

    // Session and date are not set here: they have to come from the master row. Station B would
    // otherwise not find the check-in under its own session ABC.
    checkinsA.append();
    checkinsA.setValue(u"callsign"_s, u"K9XYZ"_s);
    checkinsA.setValue(u"seq"_s, QDateTime::currentDateTime());
    checkinsA.post();
    const QList<PgNotification> told = test::waitForNotifications(b, 1);
    QCOMPARE(told.size(), 1);
    // The parts are separated by colons. The first is the table and the third the row's number,
    // which is what the other station's cursor needs to fetch it.
    const QStringList parts = told[0].payload.split(u':');
    QCOMPARE(parts.value(0), u"checkin"_s);
    checkinsB.takeChangeFromElsewhere(parts.value(2).toLongLong());
    // The cursor was opened while the table was empty, so this row came in through the call above,
    // without reopening.
    QCOMPARE(checkinsB.rowCount(), 1);
    QCOMPARE(checkinsB.text(u"callsign"_s), u"K9XYZ"_s);
}

QTEST_GUILESS_MAIN(TestPgRowStore)
#include "tst_pgrowstore.moc"
