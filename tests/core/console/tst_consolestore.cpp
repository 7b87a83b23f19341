// The console's commands over real stores: its fields of a check-in and the session's turn
// stored and read back, on net.db and on the shared database (whose notification carries
// them to the other stations); Ctrl+Z in Quick Search taking back the check-in of the last
// Enter with the person that Enter put on the roster, once, and only in its session.
#include "core/app/clock.h"
#include "core/console/consolecommands.h"
#include "core/console/entrycodes.h"
#include "core/console/stationstatus.h"
#include "core/console/undolast.h"
#include "core/data/netstore.h"
#include "core/data/pgrowstore.h"
#include "core/data/pgsql.h"
#include "core/data/rowstore.h"
#include "core/data/sharedchange.h"
#include "core/data/sharedschema.h"
#include "netdbfixture.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace vandrel::console;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

class TstConsoleStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void consoleFieldsStored_data();
    void consoleFieldsStored();
    void commandsOnTheRow();
    void undoTheLastEnter();

private:
    std::unique_ptr<test::PgTestServer> m_server;
};

void TstConsoleStore::consoleFieldsStored_data()
{
    QTest::addColumn<bool>("shared");
    QTest::newRow("net.db") << false;
    QTest::newRow("shared database") << true;
}

void TstConsoleStore::consoleFieldsStored()
{
    QFETCH(bool, shared);
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    test::NetDb db;
    std::unique_ptr<PgConnection> conn;
    std::unique_ptr<PgConnection> listener;
    std::unique_ptr<RowStore> rows;
    if (shared) {
        if (!m_server)
            VANDREL_START_PG_TEST_SERVER(m_server);
        const QString error = m_server->recreateDatabase(u"net"_s, {});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const SharedDbSettings settings = m_server->superuserSettings(u"net"_s);
        conn = std::make_unique<PgConnection>();
        conn->open(settings);
        migrateShared(*conn);
        listener = std::make_unique<PgConnection>();
        listener->open(settings);
        listener->listen(sharedRowsChannel);
        rows = std::make_unique<PgRowStore>(*conn, settings);
    } else {
        rows = std::make_unique<SqliteRowStore>(db.conn);
    }
    NetStore store(*rows, clock);

    Session s;
    s.id = u"0106A"_s;
    s.date = u"01/06/2026"_s;
    s.startTime = u"19:00"_s;
    s.netName = u"County Net"_s;
    s.service = u"HAM"_s;
    QVERIFY(store.startSession(s).stored());
    Checkin c;
    c.callsign = u"W1AW"_s;
    c.session = s.id;
    c.date = s.date;
    const Outcome added = store.addCheckin(c);
    QVERIFY(added.stored());
    c = store.checkins(s.key()).first();
    const Checkin before = c;

    // Out, back twice, with Emergency traffic for Boston, relayed, and a remark.
    clock.advance(60'000);
    setStatus(c, StationStatus::Out, clock.now().addMSecs(123));
    markRecheck(c, clock.now().addSecs(60));
    markRecheck(c, clock.now().addSecs(120));
    applyCodes(c, parseEntry(u"W1AW t r k1abc ; for the EC"_s).codes);
    c.precedence = Precedence::Emergency;
    c.destination = u"Boston"_s;
    const Outcome edited = store.editCheckin(c.rowid, consoleEditOf(c));
    QVERIFY2(edited.stored(), qPrintable(edited.message));
    Checkin stored = store.checkins(s.key()).first();
    QCOMPARE(stored.changed, clock.now());
    stored.changed = c.changed;
    QCOMPARE(stored, c);
    QCOMPARE(stored.rechecks.size(), 2);
    QCOMPARE(stored.relayedBy, u"K1ABC"_s);
    QCOMPARE(store.editCheckin(c.rowid, consoleEditOf(c)).status, Outcome::Status::Unchanged);

    // What breaks a rule stores nothing.
    CheckinEdit bad;
    bad.relayedBy = u"K1-AB"_s;
    QCOMPARE(store.editCheckin(c.rowid, bad).status, Outcome::Status::Refused);
    bad = {};
    bad.handled = true;
    bad.remarks = QString(256, u'x');
    const Outcome tooLong = store.editCheckin(c.rowid, bad);
    QCOMPARE(tooLong.status, Outcome::Status::Refused);
    QCOMPARE(tooLong.message, u"Remarks is longer than 255 characters"_s);
    QVERIFY(!store.checkins(s.key()).first().handled);

    // The turn, kept with the session.
    QVERIFY(store.setTurn(s.key(), u"w1aw"_s, before.arrived).stored());
    QCOMPARE(store.session(s.key())->turnCallsign, u"W1AW"_s);
    QCOMPARE(store.session(s.key())->turnArrived, before.arrived);
    QCOMPARE(store.setTurn(s.key(), u"W1AW"_s, before.arrived).status, Outcome::Status::Unchanged);
    QCOMPARE(store.setTurn({u"0106B"_s, s.date}, u"W1AW"_s, before.arrived).status,
             Outcome::Status::Refused);

    if (shared) {
        // Another station takes the check-in's fields in from the notification alone.
        const QList<PgNotification> told = test::waitForNotifications(*listener, 4);
        std::optional<Checkin> seen;
        for (const PgNotification& n : told)
            if (const auto change = parseSharedChange(n.payload))
                if (const auto row = rowChangeOf(*change))
                    if (const auto* checkin = std::get_if<Checkin>(&row->row);
                        checkin && checkin->status == StationStatus::Relay)
                        seen = *checkin;
        QVERIFY(seen);
        seen->changed = c.changed;
        QCOMPARE(*seen, c);
    }
}

void TstConsoleStore::commandsOnTheRow()
{
    test::NetDb db;
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    SqliteRowStore rows(db.conn);
    NetStore store(rows, clock);
    Session s;
    s.id = u"0106A"_s;
    s.date = u"01/06/2026"_s;
    s.netName = u"County Net"_s;
    QVERIFY(store.startSession(s).stored());
    for (const QString& call : {u"K1AAA"_s, u"K1BBB"_s, u"K1CCC"_s}) {
        Checkin c;
        c.callsign = call;
        c.session = s.id;
        c.date = s.date;
        clock.advance(1000);
        QVERIFY(store.addCheckin(c).stored());
    }
    const auto row = [&](int i) {
        return store.checkins(s.key()).at(i);
    };
    const QDateTime out = clock.now().addSecs(600);
    const QDateTime back = clock.now().addSecs(900);

    // K1BBB leaves, and is entered again with traffic and a remark.
    QVERIFY(setStationStatus(store, row(1), StationStatus::Out, out).stored());
    QCOMPARE(statusText(row(1)), u"Out 7:10 PM"_s);
    QVERIFY(recheck(store, row(1), parseEntry(u"K1BBB t ; back home"_s).codes, back).stored());
    QCOMPARE(row(1).status, StationStatus::Recheck);
    QCOMPARE(row(1).left, out);
    QCOMPARE(row(1).rechecks, QList<QDateTime>{back});
    QCOMPARE(row(1).remarks, u"back home"_s);
    // A relay by what is no call sign is refused; the row stays.
    QCOMPARE(setStationStatus(store, row(1), StationStatus::Relay, back, u"K1-AB"_s).status,
             Outcome::Status::Refused);
    QCOMPARE(row(1).status, StationStatus::Recheck);

    // Its traffic is Priority, for Boston; one key marks it handled.
    QVERIFY(setTraffic(store, row(1), Precedence::Priority, u"Boston"_s).stored());
    QCOMPARE(trafficText(openTraffic(store.checkins(s.key())).value(0)),
             u"PRIORITY K1BBB for Boston"_s);
    QVERIFY(markHandled(store, row(1)).stored());
    QVERIFY(openTraffic(store.checkins(s.key())).isEmpty());

    // The turn down the list, kept with the session; at the end nothing is stored.
    TurnPointer turn;
    for (int i = 0; i < 3; ++i)
        QVERIFY(moveTurn(store, s.key(), turn, store.checkins(s.key()), true).stored());
    QCOMPARE(moveTurn(store, s.key(), turn, store.checkins(s.key()), true).status,
             Outcome::Status::Unchanged);
    QCOMPARE(store.session(s.key())->turnCallsign, u"K1CCC"_s);
    QVERIFY(moveTurn(store, s.key(), turn, store.checkins(s.key()), false).stored());
    TurnPointer elsewhere(turnKeyOf(*store.session(s.key())));
    QCOMPARE(elsewhere.rowIn(store.checkins(s.key())), 1);
}

void TstConsoleStore::undoTheLastEnter()
{
    test::NetDb db;
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    SqliteRowStore rows(db.conn);
    NetStore store(rows, clock);

    const auto startSession = [&](const QString& id) {
        Session s;
        s.id = id;
        s.date = u"01/06/2026"_s;
        s.startTime = u"19:00"_s;
        s.netName = u"County Net"_s;
        s.service = u"HAM"_s;
        QVERIFY(store.startSession(s).stored());
    };
    const auto enter = [&](const QString& call, const QString& session) {
        Checkin c;
        c.callsign = call;
        c.name = u"Pat"_s;
        c.session = session;
        c.date = u"01/06/2026"_s;
        clock.advance(1000);
        const Outcome o = store.addCheckin(c);
        c.rowid = o.rowid;
        return std::pair(o, c);
    };
    startSession(u"0106A"_s);
    const SessionKey running{u"0106A"_s, u"01/06/2026"_s};

    LastEnter last;
    QCOMPARE(last.plan(running), std::nullopt);
    const auto [k1aaaStored, k1aaa] = enter(u"K1AAA"_s, running.id);
    last.remember(k1aaaStored, k1aaa);
    // The next Enter found K1BBB in the licence data and put it on the roster.
    Person added;
    added.callsign = u"K1BBB"_s;
    added.name = u"Pat"_s;
    const Outcome person = store.savePerson(added);
    QVERIFY(person.stored());
    const auto [k1bbbStored, k1bbb] = enter(u"K1BBB"_s, running.id);
    last.remember(k1bbbStored, k1bbb, person.rowid);
    // A duplicate (a recheck) stores nothing and leaves the last Enter as it was.
    const auto [again, k1aaaAgain] = enter(u"K1AAA"_s, running.id);
    QCOMPARE(again.status, Outcome::Status::Duplicate);
    last.remember(again, k1aaaAgain);

    const std::optional<UndoPlan> plan = last.plan(running);
    QVERIFY(plan);
    QCOMPARE(plan->checkin.callsign, u"K1BBB"_s);
    QCOMPARE(undoQuestion(*plan),
             u"Remove the check-in of K1BBB (Pat)? K1BBB is removed from the roster too."_s);
    // Another session runs now: nothing of the earlier one is taken back.
    QCOMPARE(last.plan({u"0106B"_s, u"01/06/2026"_s}), std::nullopt);

    QVERIFY(undoLastCheckin(store, last, *plan).stored());
    QCOMPARE(undoneStatusLine(*plan), u"Check-in of K1BBB undone"_s);
    QCOMPARE(db.read(u"SELECT group_concat(callsign) FROM checkin"_s).toString(), u"K1AAA"_s);
    QCOMPARE(db.read(u"SELECT count(*) FROM members"_s).toInt(), 0);
    // Once: K1AAA's Enter is not taken back by a second Ctrl+Z.
    QCOMPARE(last.plan(running), std::nullopt);

    // A check-in removed by another path (the grid, another station) is not undone later.
    const auto [k1cccStored, k1ccc] = enter(u"K1CCC"_s, running.id);
    last.remember(k1cccStored, k1ccc);
    last.removed(k1ccc.rowid + 1);
    QVERIFY(last.plan(running));
    QVERIFY(store.removeCheckin(k1ccc.rowid).stored());
    last.removed(k1ccc.rowid);
    QCOMPARE(last.plan(running), std::nullopt);

    // A check-in gone before the undo is said, and nothing else is removed.
    const auto [k1dddStored, k1ddd] = enter(u"K1DDD"_s, running.id);
    last.remember(k1dddStored, k1ddd);
    QVERIFY(store.removeCheckin(k1ddd.rowid).stored());
    QCOMPARE(undoLastCheckin(store, last, *last.plan(running)).status, Outcome::Status::Refused);
}

QTEST_GUILESS_MAIN(TstConsoleStore)
#include "tst_consolestore.moc"
