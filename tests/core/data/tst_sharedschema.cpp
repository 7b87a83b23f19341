// The shared net database on a private PostgreSQL server: its tables against net.db's, the
// rules that keep two stations from storing one thing twice, the change notifications, the
// numbered steps under their lock, and the station role's SQL.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/fields.h"
#include "core/data/netstore.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"
#include "core/data/records.h"
#include "core/data/rowstore.h"
#include "core/data/sharedchange.h"
#include "core/data/sharedschema.h"
#include "core/data/sqlite.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QtTest>
#include <latch>
#include <memory>
#include <thread>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;

namespace {

// The parameters run call sign, date, session, uid. A NULL in the fourth makes COALESCE fall back
// to a generated uid, while a given uid lets a test send the same check-in twice. RETURNING hands
// back the rowid, which callers need for later updates and deletes.
const QString CheckinSql = u"INSERT INTO checkin (callsign, date, session, seq, uid) "
                           u"VALUES ($1, $2, $3, now(), COALESCE($4::uuid, gen_random_uuid())) "
                           u"RETURNING rowid"_s;
// Here the name comes second, before the date and session, unlike in CheckinSql, so the argument
// lists of the two cannot be swapped. No uid is given, which leaves the table to supply it.
const QString NamedCheckinSql = u"INSERT INTO checkin (callsign, name, date, session, seq) "
                                u"VALUES ($1, $2, $3, $4, now()) RETURNING rowid"_s;
const QString SessionSql = u"INSERT INTO sessions (session, date) VALUES ($1, $2)"_s;

// A column as "name type NOT NULL", the way both sides are compared.
QString describe(const QString& name, const QString& type, bool notNull)
{
    return name + u' ' + type + (notNull ? u" NOT NULL"_s : QString());
}

// The PostgreSQL type that stands for a type of net.sql.
QString sharedType(const QString& sqliteType)
{
    const QString t = sqliteType.toUpper();
    // "VARCHAR" is seven letters, so mid(7) keeps just the length: VARCHAR(20) becomes "character
    // varying(20)", and a bare VARCHAR becomes "character varying".
    if (t.startsWith(u"VARCHAR"_s))
        return u"character varying"_s + t.mid(7);
    // The precision goes at the end because tablesMatchNetDb builds the server's side the same
    // way, from the type name and datetime_precision. It is a spelling for comparison, not one
    // PostgreSQL would accept in a CREATE TABLE.
    if (t == u"DATETIME")
        return u"timestamp without time zone(3)"_s;
    return t.toLower(); // TEXT, BOOLEAN
}

// A name that is none of the first three gets the check-in fields, with no error, so a new table
// in changesAreNotified_data needs its own branch here.
QList<FieldDef> fieldsOf(const QString& table)
{
    if (table == u"members")
        return memberFields();
    if (table == u"nets")
        return netFields();
    if (table == u"sessions")
        return sessionFields();
    return checkinFields();
}

} // namespace

// One server serves the whole run, while init() gives each test function, and each row of a
// data-driven one, a new database called "net". Tests then open their own connections to it as
// superuser, mostly call migrateShared first, and use further connections to stand for other
// stations. Nothing stored in "net" carries over, so the tests do not depend on their order.
class TestSharedSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void tablesMatchNetDb();
    void rulesOfLiveUse_data();
    void rulesOfLiveUse();
    void checkinRuleAgreesWithNetDb_data();
    void checkinRuleAgreesWithNetDb();
    void changesAreNotified_data();
    void changesAreNotified();
    void rowTooLongForANotification();
    void olderSchemaUpgraded();
    void stepsRunInOrder();
    void newerDatabaseRefused();
    void racingStationsMakeItOnce();
    void stationRole_data();
    void stationRole();
    void roleNamesPostgresCannotHold_data();
    void roleNamesPostgresCannotHold();

private:
    // Returns the error text, empty on success, for the caller to check. The default name matches
    // that of openAdmin, so a test that names neither works on the database init() made.
    QString freshDatabase(const QString& name = u"net"_s) const
    {
        return m_server->recreateDatabase(name);
    }
    // Connects as superuser, so rights never get in the way of a test of the schema itself. The
    // rights of an ordinary station are tested only in stationRole, which logs in as the role.
    void openAdmin(PgConnection& conn, const QString& database = u"net"_s) const
    {
        conn.open(m_server->superuserSettings(database));
    }

    std::unique_ptr<test::PgTestServer> m_server;
    // Holds the password files stationRole writes, and is deleted with them when the test object
    // goes.
    QTemporaryDir m_dir;
};

void TestSharedSchema::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
}

// QtTest calls this before each data row too, not just once per function. A failed check here
// keeps that row from running on a database left over from the one before.
void TestSharedSchema::init()
{
    const QString error = freshDatabase();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSharedSchema::tablesMatchNetDb()
{
    PgConnection db;
    openAdmin(db);
    // A database no station has started on yet counts as version 0, with no error for the missing
    // version table.
    QCOMPARE(storedSharedVersion(db), 0);
    migrateShared(db);
    // Taken from the list of steps rather than written as a number, so adding a step does not
    // break this test.
    const int newest = schemaVersion(sharedMigrations());
    QCOMPARE(storedSharedVersion(db), newest);
    migrateShared(db); // up to date: nothing to do
    QCOMPARE(storedSharedVersion(db), newest);

    Connection netDb;
    netDb.open(u":memory:"_s);
    QFile schema(QStringLiteral(VANDREL_NET_SCHEMA));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    netDb.exec(QString::fromUtf8(schema.readAll()));

    for (const QString& table : {u"members"_s, u"nets"_s, u"sessions"_s, u"checkin"_s}) {
        QStringList expected{describe(u"rowid"_s, u"bigint"_s, true)};
        Statement columns =
            netDb.prepare(u"SELECT name, type, \"notnull\" FROM pragma_table_info(?)"_s);
        columns.bind(1, table);
        while (columns.step()) {
            expected << describe(columns.text(0).toLower(), sharedType(columns.text(1)),
                                 columns.integer(2) != 0);
            // The shared table's own column came in its first version, before the changed
            // stamp was added to both.
            if (table == u"checkin" && columns.text(0) == u"seq")
                expected << describe(u"uid"_s, u"uuid"_s, true);
        }

        // ORDER BY ordinal_position matters because the lists are compared in order: a column in
        // another place fails just as a missing one does. The LIKE is worked out by the server so
        // that the loop below adds a precision to timestamps only.
        const PgResult result = db.exec(
            u"SELECT column_name, data_type, character_maximum_length, datetime_precision, "
            u"data_type LIKE 'timestamp%', is_nullable = 'NO' FROM information_schema.columns "
            u"WHERE table_schema = 'public' AND table_name = $1 ORDER BY ordinal_position"_s,
            {table});
        QStringList actual;
        for (int r = 0; r < result.rows(); ++r) {
            // A length is added when there is one, otherwise the precision of a timestamp:
            // "character varying" with 20 gives "character varying(20)", and "timestamp without
            // time zone" with 3 gives "timestamp without time zone(3)". Both match what sharedType
            // returns.
            QString type = result.text(r, 1);
            if (!result.isNull(r, 2))
                type += u'(' + result.text(r, 2) + u')';
            else if (result.value(r, 4).toBool())
                type += u'(' + result.text(r, 3) + u')';
            actual << describe(result.text(r, 0), type, result.value(r, 5).toBool());
        }
        QCOMPARE(actual, expected);

        // With GENERATED ALWAYS the server refuses an INSERT that names its own rowid, unless it
        // says OVERRIDING SYSTEM VALUE. Row numbers are thus handed out in one place, however many
        // stations write.
        const PgResult identity = db.exec(
            u"SELECT is_identity, identity_generation FROM information_schema.columns "
            u"WHERE table_schema = 'public' AND table_name = $1 AND column_name = 'rowid'"_s,
            {table});
        QCOMPARE(identity.text(0, 0), u"YES"_s);
        QCOMPARE(identity.text(0, 1), u"ALWAYS"_s);
    }
}

void TestSharedSchema::rulesOfLiveUse_data()
{
    QTest::addColumn<QString>("firstSql");
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QString>("secondSql");
    QTest::addColumn<QVariantList>("second");
    QTest::addColumn<bool>("refused");

    const QString uid = u"6f1c1d2e-8a43-4c5b-b1f0-3e2d9c7a5b10"_s;
    const QString date = u"2024-05-01"_s;
    // The empty QVariant is sent as NULL, so each insert gets a new uid. A refusal in these rows
    // can then come only from the call sign rule, not from a repeated uid.
    const QVariantList w1aw{u"W1AW"_s, date, u"S1"_s, QVariant()};
    QTest::newRow("same call sign, other letter case")
        << CheckinSql << w1aw << CheckinSql << QVariantList{u"w1aw"_s, date, u"S1"_s, QVariant()}
        << true;
    QTest::newRow("same call sign, next session")
        << CheckinSql << w1aw << CheckinSql << QVariantList{u"W1AW"_s, date, u"S2"_s, QVariant()}
        << false;
    // The session id repeats but the date differs. A session is known by both together, so this is
    // a check-in to another session.
    QTest::newRow("same call sign and session, next day")
        << CheckinSql << w1aw << CheckinSql
        << QVariantList{u"W1AW"_s, u"2024-05-08"_s, u"S1"_s, QVariant()} << false;
    // The family of a GMRS licensee shares its call, each under their own name.
    const QVariantList jane{u"WRXZ123"_s, u"Jane"_s, date, u"S1"_s};
    QTest::newRow("family member under the same call")
        << NamedCheckinSql << jane << NamedCheckinSql
        << QVariantList{u"WRXZ123"_s, u"John Doe"_s, date, u"S1"_s} << false;
    QTest::newRow("same person, other letter case")
        << NamedCheckinSql << jane << NamedCheckinSql
        << QVariantList{u"wrxz123"_s, u"JANE"_s, date, u"S1"_s} << true;
    // The call signs differ on purpose: the call sign rule would let the second insert through, so
    // only the repeated uid can refuse it.
    QTest::newRow("check-in sent again")
        << CheckinSql << QVariantList{u"W1AW"_s, date, u"S1"_s, uid} << CheckinSql
        << QVariantList{u"K1ABC"_s, date, u"S1"_s, uid} << true;
    QTest::newRow("session id twice on one date")
        << SessionSql << QVariantList{u"S1"_s, date} << SessionSql << QVariantList{u"S1"_s, date}
        << true;
    QTest::newRow("session id on another date")
        << SessionSql << QVariantList{u"S1"_s, date} << SessionSql
        << QVariantList{u"S1"_s, u"2024-05-08"_s} << false;
}

void TestSharedSchema::rulesOfLiveUse()
{
    QFETCH(QString, firstSql);
    QFETCH(QVariantList, first);
    QFETCH(QString, secondSql);
    QFETCH(QVariantList, second);
    QFETCH(bool, refused);

    // Two stations, each with its own connection.
    PgConnection one;
    PgConnection two;
    openAdmin(one);
    migrateShared(one);
    openAdmin(two);
    // Outside the try block, since the first insert has to succeed in each row. An error here is a
    // broken test and must not pass for the expected refusal.
    one.exec(firstSql, first);
    try {
        two.exec(secondSql, second);
        QVERIFY2(!refused, "stored twice");
    } catch (const PgError& e) {
        QVERIFY2(refused, qPrintable(e.text()));
        // 23505 is PostgreSQL's code for a unique violation. Checking it keeps a mistyped
        // statement or a missing column from counting as the rule at work.
        QCOMPARE(e.sqlState(), u"23505"_s);
    }
    // A check-in stored without a uid was given one.
    QCOMPARE(one.scalar(u"SELECT count(*) FROM checkin WHERE uid IS NULL"_s), QVariant(qint64(0)));
}

// One check-in per call sign of a session (letter case ignored), and on a GMRS net one per
// call sign and name: net.db's store keeps that rule in its command, the shared table in its
// unique index, which is what holds when two stations race. The two must agree where the
// index can see the rule; the index cannot see the net's service (a check-in row has none),
// so on a HAM net it takes the GMRS form, and only the command refuses a second name.
void TestSharedSchema::checkinRuleAgreesWithNetDb_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QStringList>("first");  // call sign, name
    QTest::addColumn<QStringList>("second"); // call sign, name
    QTest::addColumn<bool>("netDbRefuses");
    QTest::addColumn<bool>("sharedRefuses");

    for (const QString& service : {u"HAM"_s, u"GMRS"_s}) {
        // The service changes one expectation only, in the last row: for the same call under
        // another name net.db refuses on HAM (!gmrs is true) and accepts on GMRS, while the shared
        // table accepts on both.
        const bool gmrs = service == u"GMRS";
        // Starts a row whose name carries the service, such as "HAM: same call sign and name", so
        // the two rounds of the loop do not share names. It has already streamed the service
        // column, so callers go on with the first check-in.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(service + u": "_s + QLatin1String(name))) << service;
        };
        row("same call sign and name") << QStringList{u"WRXZ123"_s, u"Jane Doe"_s}
                                       << QStringList{u"WRXZ123"_s, u"Jane Doe"_s} << true << true;
        row("both in other letter case")
            << QStringList{u"WRXZ123"_s, u"Jane Doe"_s} << QStringList{u"wrxz123"_s, u"JANE DOE"_s}
            << true << true;
        row("another call sign, same name")
            << QStringList{u"WRXZ123"_s, u"Jane Doe"_s} << QStringList{u"WRXZ124"_s, u"Jane Doe"_s}
            << false << false;
        // A family member on GMRS; on HAM the same station under a corrected name.
        row("same call sign, another name")
            << QStringList{u"WRXZ123"_s, u"Jane Doe"_s} << QStringList{u"WRXZ123"_s, u"John Doe"_s}
            << !gmrs << false;
    }
}

void TestSharedSchema::checkinRuleAgreesWithNetDb()
{
    QFETCH(QString, service);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, netDbRefuses);
    QFETCH(bool, sharedRefuses);
    const QString id = u"20240501190000"_s;
    const QString date = u"05/01/2024"_s;

    // net.db, through the command check-in entry uses.
    Connection netDb;
    netDb.open(u":memory:"_s);
    QFile schema(QStringLiteral(VANDREL_NET_SCHEMA));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    netDb.exec(QString::fromUtf8(schema.readAll()));
    // The row store works on netDb and the net store on both rows and clock, so these must be
    // declared in this order to be destroyed in the reverse one.
    SqliteRowStore rows(netDb);
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(19, 0))};
    NetStore store(rows, clock);
    Session session;
    session.id = id;
    session.date = date;
    session.startTime = u"19:00"_s;
    session.netName = u"County Net"_s;
    session.service = service;
    // The session has to be stored before the check-ins: they carry only its id and date, and the
    // service that decides between the HAM and GMRS rules is given here alone.
    QVERIFY(store.startSession(session).stored());
    // Returns the outcome unchecked, because the first check-in must be stored while the second
    // may rightly be a duplicate.
    const auto checkIn = [&](const QStringList& who) {
        Checkin c;
        c.callsign = who.at(0);
        c.name = who.at(1);
        c.session = id;
        c.date = date;
        return store.addCheckin(c);
    };
    QVERIFY(checkIn(first).stored());
    const Outcome again = checkIn(second);
    QCOMPARE(again.status == Outcome::Status::Duplicate, netDbRefuses);
    // Without this, a second check-in that failed for some other reason would pass in the rows
    // that expect no duplicate, since Failed and Refused are not Duplicate either.
    QVERIFY(again.status != Outcome::Status::Failed && again.status != Outcome::Status::Refused);

    // The shared table, written as by two stations at once: only its own rules stand.
    PgConnection db;
    openAdmin(db);
    migrateShared(db);
    // Plain SQL goes round the store's command, so nothing looks for an earlier check-in first.
    // That is the position of a station whose look came before the other's row was stored.
    db.exec(NamedCheckinSql, {first.at(0), first.at(1), date, id});
    bool refused = false;
    try {
        db.exec(NamedCheckinSql, {second.at(0), second.at(1), date, id});
    } catch (const PgError& e) {
        QCOMPARE(e.sqlState(), u"23505"_s);
        refused = true;
    }
    QCOMPARE(refused, sharedRefuses);
    // What the index refuses, the command refuses too: a station never offers a check-in the
    // server must turn down, except when another station stored it first.
    QVERIFY(!sharedRefuses || netDbRefuses);
}

// Each update sets a column its insert left out, so the row before and after differ, and takes the
// rowid as its only parameter. The 'x' dates serve because the date columns hold text.
void TestSharedSchema::changesAreNotified_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("update");

    QTest::newRow("members") << u"members"_s << u"INSERT INTO members (callsign) VALUES ('W1AW')"_s
                             << u"UPDATE members SET name = 'Hiram' WHERE rowid = $1"_s;
    QTest::newRow("nets") << u"nets"_s
                          << u"INSERT INTO nets (name, sced, purp) VALUES ('Net', 'Mon', 'Drill')"_s
                          << u"UPDATE nets SET controller = 'W1AW' WHERE rowid = $1"_s;
    QTest::newRow("sessions") << u"sessions"_s
                              << u"INSERT INTO sessions (session, date) VALUES ('S1', 'x')"_s
                              << u"UPDATE sessions SET etime = '20:00' WHERE rowid = $1"_s;
    QTest::newRow("checkin")
        << u"checkin"_s
        << u"INSERT INTO checkin (callsign, date, session, seq) VALUES ('W1AW', 'x', 'S1', now())"_s
        << u"UPDATE checkin SET traffic = true WHERE rowid = $1"_s;
}

void TestSharedSchema::changesAreNotified()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, update);

    PgConnection station;
    PgConnection other;
    openAdmin(station);
    migrateShared(station);
    // PostgreSQL delivers only what is committed after LISTEN, so both channels are opened before
    // the other connection writes anything.
    station.listen(sharedRowsChannel);
    station.listen(sharedChangesChannel);
    openAdmin(other);

    // The row as a read of the server gives it, after each change.
    const QList<FieldDef> fields = fieldsOf(table);
    PgRowStore store(other, m_server->superuserSettings(u"net"_s));
    const RowQuery query{table, fields, {}, {}, {}};
    const qint64 rowid = other.scalar(insert + u" RETURNING rowid"_s).toLongLong();
    // Read between the two writes, as this is the only moment the row has its first values. The
    // read after the update serves twice, for the update and for the deletion.
    const std::optional<StoredRow> inserted = store.selectRow(query, rowid);
    other.exec(update, {rowid});
    const std::optional<StoredRow> updated = store.selectRow(query, rowid);
    // If the update changed nothing, the comparisons below could not tell a payload with the old
    // row from one with the new.
    QVERIFY(inserted && updated && inserted->values != updated->values);
    other.exec(u"DELETE FROM "_s + table + u" WHERE rowid = $1"_s, {rowid});

    const QString id = QString::number(rowid);
    // Three changes on two channels make six notifications. They are sorted by channel below, so
    // the test depends on the order within a channel but not on how the two are interleaved.
    const QList<PgNotification> received = test::waitForNotifications(station, 6);
    QStringList shortForms;
    QList<SharedChange> changes;
    for (const PgNotification& n : received) {
        if (n.channel == sharedChangesChannel) {
            shortForms << n.payload;
            continue;
        }
        QCOMPARE(n.channel, sharedRowsChannel);
        const std::optional<SharedChange> change = parseSharedChange(n.payload);
        QVERIFY2(change, qPrintable(n.payload));
        changes << *change;
    }
    // Stations of an older version still hear of every change in the form they read.
    QCOMPARE(shortForms, (QStringList{table + u":insert:"_s + id, table + u":update:"_s + id,
                                      table + u":delete:"_s + id}));

    // Each change carries its row exactly as a read would give it, the deleted one as it
    // was; and the typed record.
    const QList<SharedChange::Op> ops{SharedChange::Op::Insert, SharedChange::Op::Update,
                                      SharedChange::Op::Delete};
    const QList<RowChange::Kind> kinds{RowChange::Kind::Added, RowChange::Kind::Updated,
                                       RowChange::Kind::Removed};
    // A deletion has no new row, so its payload must hold the last one stored. For i = 2 that
    // means Op::Delete, Kind::Removed and the updated values, not the inserted ones.
    const QList<QVariantList> rows{inserted->values, updated->values, updated->values};
    QCOMPARE(changes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const SharedChange& c = changes.at(i);
        QCOMPARE(c.table, table);
        QCOMPARE(c.op, ops.at(i));
        QCOMPARE(c.rowid, rowid);
        // The payload is read against the same field list as selectRow used, so the values line up
        // by position and can be compared as whole lists.
        const std::optional<StoredRow> row = c.rowFor(fields);
        QVERIFY(row);
        QCOMPARE(row->values, rows.at(i));
        const std::optional<RowChange> typed = rowChangeOf(c);
        QVERIFY(typed);
        QCOMPARE(typed->kind, kinds.at(i));
    }
}

void TestSharedSchema::rowTooLongForANotification()
{
    PgConnection station;
    PgConnection other;
    openAdmin(station);
    migrateShared(station);
    station.listen(sharedRowsChannel);
    openAdmin(other);

    // A script of 9,000 letters: the payload would pass NOTIFY's 8,000 bytes.
    const qint64 rowid =
        other
            .scalar(u"INSERT INTO nets (name, sced, purp, script) "
                    u"VALUES ('Net', 'Mon', 'Drill', repeat('x', 9000)) RETURNING rowid"_s)
            .toLongLong();
    // This station listens on the rows channel only, so one insert means one notification. That it
    // arrives at all shows that the long script did not make the INSERT fail.
    const QList<PgNotification> received = test::waitForNotifications(station, 1);
    QCOMPARE(received.size(), 1);
    const std::optional<SharedChange> change = parseSharedChange(received.at(0).payload);
    QVERIFY(change);
    QCOMPARE(change->rowid, rowid);
    QCOMPARE(change->op, SharedChange::Op::Insert);
    // Told without the row, which the station reads.
    QVERIFY(!change->carriesRow());
    QVERIFY(!change->rowFor(netFields()));
}

void TestSharedSchema::olderSchemaUpgraded()
{
    // A database of the version before the rows channel, in use, with a check-in stored.
    PgConnection old;
    openAdmin(old);
    // mid(0, 2) keeps steps 1 and 2, which leaves the database at version 2 as a station knowing
    // only those would.
    migrateShared(old, sharedMigrations().mid(0, 2));
    QCOMPARE(storedSharedVersion(old), 2);
    const QVariant rowid =
        old.scalar(CheckinSql, {u"W1AW"_s, u"07/03/2026"_s, u"S1"_s, QVariant()});
    // A station of that version listens on the changes channel, a newer one on both.
    PgConnection olderStation;
    openAdmin(olderStation);
    olderStation.listen(sharedChangesChannel);
    PgConnection station;
    openAdmin(station);
    // LISTEN works on a channel nothing sends to yet, so a newer station may connect before the
    // database has been brought up to date.
    station.listen(sharedRowsChannel);
    old.exec(u"UPDATE checkin SET traffic = true WHERE rowid = $1"_s, {rowid});
    QCOMPARE(test::waitForNotifications(olderStation, 1).size(), 1);
    // Comes after the wait on the changes channel, which shows that the update was committed and
    // announced. An empty result here then means the rows channel is not in use, not that the
    // change is late.
    QVERIFY(test::waitForNotifications(station, 1, 200).isEmpty());

    // A newer station's start brings it up to date; the row stays as it was.
    PgConnection newer;
    openAdmin(newer);
    migrateShared(newer);
    QCOMPARE(storedSharedVersion(newer), schemaVersion(sharedMigrations()));
    // Sent over the connection opened before the upgrade: a station that stays connected goes on
    // writing, and its changes now reach both channels.
    old.exec(u"UPDATE checkin SET chkonly = true WHERE rowid = $1"_s, {rowid});

    const QList<PgNotification> shortForm = test::waitForNotifications(olderStation, 1);
    QCOMPARE(shortForm.size(), 1);
    QCOMPARE(shortForm.at(0).payload, u"checkin:update:"_s + rowid.toString());
    const QList<PgNotification> received = test::waitForNotifications(station, 1);
    QCOMPARE(received.size(), 1);
    const std::optional<SharedChange> change = parseSharedChange(received.at(0).payload);
    QVERIFY(change);
    const std::optional<RowChange> typed = rowChangeOf(*change);
    QVERIFY(typed);
    const Checkin& checkin = std::get<Checkin>(typed->row);
    QCOMPARE(checkin.callsign, u"W1AW"_s);
    QCOMPARE(checkin.sessionKey(), (SessionKey{u"S1"_s, u"07/03/2026"_s}));
    // traffic was set before the upgrade and chkonly after it. Both being true shows that the
    // payload holds the whole row, not just the column that changed last.
    QVERIFY(checkin.traffic && checkin.checkOnly);
}

// Uses small steps of its own in place of the real ones, so it can count what ran and make one
// fail.
void TestSharedSchema::stepsRunInOrder()
{
    const Migration one{1, u"CREATE TABLE a (x int)"_s};
    const Migration two{2, u"CREATE TABLE b (x int)"_s};
    // The first statement is good and the second divides by zero, so table c stands only if a step
    // is not undone as a whole.
    const Migration broken{3, u"CREATE TABLE c (x int); SELECT 1 / 0"_s};
    // to_regclass gives NULL for a name that does not exist, where a cast to regclass would raise
    // an error.
    const auto exists = [](PgConnection& db, const char* table) {
        return db.scalar(u"SELECT to_regclass($1) IS NOT NULL"_s, {QString::fromLatin1(table)})
            .toBool();
    };

    PgConnection db;
    openAdmin(db);
    migrateShared(db, {one});
    QCOMPARE(storedSharedVersion(db), 1);
    // Step 1 again would fail ("a" exists): only the step the database lacks runs.
    migrateShared(db, {one, two});
    QCOMPARE(storedSharedVersion(db), 2);
    QVERIFY(exists(db, "b"));

    try {
        migrateShared(db, {one, two, broken});
        QFAIL("a failing step passed");
    } catch (const PgError& e) {
        QVERIFY2(e.text().startsWith(db.server() + u": "_s), qPrintable(e.text()));
        QVERIFY2(e.text().contains(u"division by zero"_s), qPrintable(e.text()));
        // The message must name the server, the cause and the step, so that whoever reads it knows
        // where to look. Steps 1 and 2 are in the list as well but already done, so the number
        // reported is 3.
        QVERIFY2(e.text().contains(u"in step 3 of the shared schema"_s), qPrintable(e.text()));
    }
    // The failed step left nothing, and the version of the one before.
    QCOMPARE(storedSharedVersion(db), 2);
    QVERIFY(!exists(db, "c"));
}

void TestSharedSchema::newerDatabaseRefused()
{
    PgConnection db;
    openAdmin(db);
    migrateShared(db);
    const int newest = schemaVersion(sharedMigrations());
    // Raises the stored version by one, as a station with one more step would leave it. If the
    // newest step known here were 5, the database would say 6 and the message "schema 6; this
    // version knows up to 5".
    const QString error = m_server->runSql(
        u"UPDATE vandrel_schema SET version = "_s + QString::number(newest + 1), u"net"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    try {
        migrateShared(db);
        QFAIL("a database of a newer version was used");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(db.server() + u": "_s), qPrintable(e.text()));
        QVERIFY2(e.text().contains(u"newer version of Vandrel (schema "_s +
                                   QString::number(newest + 1) + u"; this version knows up to "_s +
                                   QString::number(newest) + u')'),
                 qPrintable(e.text()));
    }
    // The refusal must leave the stored version alone. Were it lowered, a newer station would run
    // its last step a second time.
    QCOMPARE(storedSharedVersion(db), newest + 1);
}

void TestSharedSchema::racingStationsMakeItOnce()
{
    // The overlap is a matter of timing: a few rounds make a missing lock show.
    for (int round = 0; round < 5; ++round) {
        // The first round uses the database init() has just made; later ones need a new one, as
        // there is nothing to race for once the tables exist.
        if (round > 0) {
            const QString error = freshDatabase();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        const SharedDbSettings settings = m_server->superuserSettings(u"net"_s);
        // Both threads connect first and are then let go together, so the time a connection takes
        // does not keep their migrations apart.
        std::latch ready(2);
        // Each thread writes only its own element, and the test reads them after both joins, so no
        // lock is needed.
        QString failures[2];
        const auto station = [&](int i) {
            // The connection is made and used within its own thread. Errors are caught there too,
            // since an exception leaving a std::thread ends the program; they go into failures for
            // the main thread to check.
            PgConnection db;
            try {
                db.open(settings);
            } catch (const Error& e) {
                failures[i] = e.text();
            }
            // Must be reached even when open() has failed, or the other thread would wait here for
            // ever. This is why opening has a try block of its own.
            ready.arrive_and_wait();
            try {
                if (db.isOpen())
                    migrateShared(db);
            } catch (const Error& e) {
                failures[i] = e.text();
            }
        };
        std::thread first(station, 0);
        std::thread second(station, 1);
        // Both joins come before the first check: a failing QVERIFY2 returns at once, and
        // destroying a thread that is not joined ends the program.
        first.join();
        second.join();
        QVERIFY2(failures[0].isEmpty(), qPrintable(failures[0]));
        QVERIFY2(failures[1].isEmpty(), qPrintable(failures[1]));

        PgConnection db;
        openAdmin(db);
        QCOMPARE(storedSharedVersion(db), schemaVersion(sharedMigrations()));
        // The version table must keep a single row. Two stations that each took the database for
        // new could leave two, even with the right version in both.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM vandrel_schema"_s), QVariant(qint64(1)));
    }
}

void TestSharedSchema::stationRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("database");

    QTest::newRow("plain names") << u"station_w1aw"_s << u"net"_s;
    // Quotes, blanks, capitals and a "%1" survive as names, and cannot end a statement.
    QTest::newRow("names that need quoting")
        << u"Net \"Ops\" %1; DROP ROLE x"_s << u"Club's Net %2"_s;
}

void TestSharedSchema::stationRole()
{
    QFETCH(QString, role);
    QFETCH(QString, database);

    QString error = freshDatabase(database);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    {
        PgConnection admin;
        openAdmin(admin, database);
        migrateShared(admin);
        // A table that is not part of the schema, made before the role's SQL runs, so that a grant
        // on all tables of the database would show up in the refusals below.
        admin.exec(u"CREATE TABLE club_secrets (x text)"_s);
    }
    // Runs after migrateShared because rights are granted on tables that exist, and inside the
    // station's own database because table rights belong to one database.
    error = m_server->runSql(sharedRoleSql(role, database), database);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // What the administrator does with \password.
    error = m_server->runSql(u"ALTER ROLE "_s + quotedName(role) + u" PASSWORD 'on the air'"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The hash of the role gives each data row its own file and keeps quotes and blanks out of the
    // file name.
    const QString passFile = m_dir.filePath(u"pgpass-"_s + QString::number(qHash(role)));
    {
        QFile f(passFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password, the first three matching
        // anything. A colon or backslash in the role would need a backslash before it; the names
        // used here have neither.
        f.write("*:*:*:" + role.toUtf8() + ":on the air\n");
        f.close();
        // On Unix, libpq ignores a password file that its group or others can read, and the login
        // would then fail for want of a password.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // libpq looks at the variable when it connects, so this object has to live until the last
    // connection of the test, the one to "postgres", is open.
    const test::ScopedEnv passEnv("PGPASSFILE", QFile::encodeName(passFile));
    PgConnection station;
    station.open({u"127.0.0.1"_s, m_server->port(), database, role});
    // Compares with the raw name, which shows that quoting kept the capitals, blanks and quotes
    // instead of folding or cutting them.
    QCOMPARE(station.scalar(u"SELECT current_user"_s).toString(), role);

    // A start checks the version, which needs no right to make tables.
    migrateShared(station);
    const QVariant rowid =
        station.scalar(CheckinSql, {u"W1AW"_s, u"2024-05-01"_s, u"S1"_s, QVariant()});
    QVERIFY(rowid.isValid());
    // currval needs a right on the sequence behind rowid, apart from the rights on the table, and
    // answers for this connection only. It must therefore follow the insert above on the same
    // connection.
    QCOMPARE(station.scalar(u"SELECT currval(pg_get_serial_sequence('checkin', 'rowid'))"_s),
             rowid);
    QCOMPARE(station.exec(u"UPDATE checkin SET traffic = true WHERE rowid = $1"_s, {rowid})
                 .affectedRows(),
             1);
    for (const QString& table : {u"members"_s, u"nets"_s, u"sessions"_s})
        station.exec(u"SELECT * FROM "_s + table);
    QCOMPARE(station.exec(u"DELETE FROM checkin WHERE rowid = $1"_s, {rowid}).affectedRows(), 1);

    // PostgreSQL lets every role make temporary tables by default, so that statement is refused
    // only if the right was taken away. DROP and ALTER need ownership of the table, which no grant
    // of table rights gives.
    for (const QString& refused :
         {u"CREATE TABLE mine (x int)"_s, u"CREATE TEMP TABLE mine (x int)"_s,
          u"SELECT * FROM club_secrets"_s, u"UPDATE vandrel_schema SET version = 9"_s,
          u"DROP TABLE checkin"_s, u"TRUNCATE checkin"_s, u"ALTER TABLE members ADD x int"_s}) {
        try {
            station.exec(refused);
            QFAIL(qPrintable(u"the station role may run: "_s + refused));
        } catch (const PgError& e) {
            // 42501 means insufficient privilege. Another code, such as one for a missing table,
            // would mean that the statement failed without testing the role's rights.
            QVERIFY2(e.sqlState() == u"42501", qPrintable(refused + u": "_s + e.text()));
        }
    }

    // On a database without the tables, the station cannot make them, and says where.
    PgConnection empty;
    // Roles belong to the whole server, so the same login works on its standard "postgres"
    // database, where these tests make no tables.
    empty.open({u"127.0.0.1"_s, m_server->port(), u"postgres"_s, role});
    try {
        migrateShared(empty);
        QFAIL("the station role made the tables");
    } catch (const PgError& e) {
        QCOMPARE(e.sqlState(), u"42501"_s);
        QVERIFY2(e.text().contains(u"in step 1 of the shared schema"_s), qPrintable(e.text()));
    }
}

void TestSharedSchema::roleNamesPostgresCannotHold_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("refused");

    QTest::newRow("63 bytes") << QString(63, u'a') << u"net"_s << false;
    // PostgreSQL keeps at most 63 bytes of a name and cuts a longer one with only a notice, so the
    // SQL would create a role other than the one asked for.
    QTest::newRow("64 bytes") << QString(64, u'a') << u"net"_s << true;
    // é takes two bytes in UTF-8, so 32 letters make 64 bytes. A limit counted in letters would
    // let this name through.
    QTest::newRow("64 bytes in 32 letters") << QString(32, u'é') << u"net"_s << true;
    QTest::newRow("empty role") << QString() << u"net"_s << true;
    QTest::newRow("empty database") << u"station"_s << QString() << true;
    // The _s literal knows its length, so the string has five characters with the NUL in the
    // middle. Built from a plain pointer it would end at "net" and test nothing.
    QTest::newRow("NUL in the database") << u"station"_s << QString(u"net\0x"_s) << true;
}

void TestSharedSchema::roleNamesPostgresCannotHold()
{
    QFETCH(QString, role);
    QFETCH(QString, database);
    QFETCH(bool, refused);

    try {
        // This only builds text, so neither a connection nor a server call is involved and the
        // refusal has to come from sharedRoleSql itself.
        const QString sql = sharedRoleSql(role, database);
        QVERIFY2(!refused, qPrintable(sql));
        QVERIFY(sql.contains(u"CREATE ROLE "_s + quotedName(role) + u" LOGIN;"_s));
    } catch (const Error& e) {
        QVERIFY2(refused, qPrintable(e.text()));
    }
}

QTEST_GUILESS_MAIN(TestSharedSchema)
#include "tst_sharedschema.moc"
