// Ctrl+Z in Quick Search over a real net database: the check-in of the last Enter goes, with
// the person that Enter put on the roster, once, and only in the session it was made in.
#include "core/app/clock.h"
#include "core/console/undolast.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "netdbfixture.h"

#include <QtTest>

using namespace vandrel;
using namespace vandrel::console;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

class TstConsoleUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoTheLastEnter();
};

void TstConsoleUndo::undoTheLastEnter()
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

QTEST_GUILESS_MAIN(TstConsoleUndo)
#include "tst_consoleundo.moc"
