// The net tables' commands over a real net database: each writes the row it names by its key,
// runs the record rules once, and says what it did; a refusal or a failing database leaves
// nothing stored and nothing announced.
#include "core/app/clock.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "netdbfixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using Status = Outcome::Status;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(vandrel::data::RowChange)

namespace {

struct Env
{
    Env() : rows(db.conn), store(rows, clock) {}

    Session newSession(const QString& id, const QString& date, const QString& service = u"HAM"_s)
    {
        Session s;
        s.id = id;
        s.date = date;
        s.startTime = u"19:00"_s;
        s.control = u"bob jones w9ncs"_s;
        s.netName = u"county net"_s;
        s.service = service;
        const Outcome o = store.startSession(s);
        if (!o.stored())
            qFatal("%s", qPrintable(o.message));
        clock.advance(1000);
        return *store.session(s.key());
    }

    Checkin checkinTo(const Session& s, const QString& call)
    {
        Checkin c;
        c.callsign = call;
        c.name = u"Pat"_s;
        c.session = s.id;
        c.date = s.date;
        return c;
    }

    qint64 count(const char* table) const
    {
        return db.read(u"SELECT count(*) FROM "_s + QLatin1String(table)).toLongLong();
    }

    test::NetDb db;
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    SqliteRowStore rows;
    NetStore store;
};

} // namespace

class TstNetStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<RowChange>(); }
    void checkIn();
    void checkInRefused_data();
    void checkInRefused();
    void failingDatabaseStoresNothing_data();
    void failingDatabaseStoresNothing();
    void endSessionByKey();
    void removeSessionWithItsCheckins();
    void editCheckin();
    void people();
    void savingWhatWasRemovedElsewhere();
};

void TstNetStore::checkIn()
{
    Env env;
    const Session s = env.newSession(u"0106A"_s, u"01/06/2026"_s);
    QCOMPARE(s.control, u"Bob Jones W9NCS"_s); // proper case keeps the call sign
    QSignalSpy changes(&env.store, &NetStore::rowChanged);

    const Outcome o = env.store.addCheckin(env.checkinTo(s, u" w1aw "_s));
    QVERIFY2(o.stored(), qPrintable(o.message));
    QVERIFY(o.rowid > 0);
    QCOMPARE(changes.size(), 1);
    const RowChange change = changes.first().first().value<RowChange>();
    QCOMPARE(change.kind, RowChange::Kind::Added);
    const Checkin announced = std::get<Checkin>(change.row);
    QCOMPARE(announced.rowid, o.rowid);
    QCOMPARE(announced.callsign, u"W1AW"_s);
    QCOMPARE(announced.arrived, env.clock.now());
    QCOMPARE(env.store.checkins(s.key()), QList<Checkin>{announced});

    // The same station again, in any letter case, is that row.
    const Outcome again = env.store.addCheckin(env.checkinTo(s, u"W1aw"_s));
    QCOMPARE(again.status, Status::Duplicate);
    QCOMPARE(again.message, u"Duplicate entry ignored"_s);
    QCOMPARE(again.rowid, o.rowid);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(env.count("checkin"), 1);

    // On a HAM net a call is one person; on a GMRS net the licensee's family share the call,
    // each under their own name.
    Checkin other = env.checkinTo(s, u"W1AW"_s);
    other.name = u"Jane"_s;
    QCOMPARE(env.store.addCheckin(other).status, Status::Duplicate);
    const Session gmrs = env.newSession(u"0106G"_s, u"01/06/2026"_s, u"GMRS"_s);
    Checkin family = env.checkinTo(gmrs, u"WRXZ123"_s);
    QVERIFY(env.store.addCheckin(family).stored());
    family.name = u"Jane"_s;
    QVERIFY(env.store.addCheckin(family).stored());
    family.name = u"JANE"_s;
    QCOMPARE(env.store.addCheckin(family).status, Status::Duplicate);
    QCOMPARE(env.count("checkin"), 3);
}

void TstNetStore::checkInRefused_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sessionGone");
    QTest::addColumn<QString>("message");
    QTest::newRow("no call sign")
        << u"W1AW/'X"_s << u"Pat"_s << false
        << u"W1AW/'X is not a call sign. Only letters, digits and \"/\" belong in one."_s;
    QTest::newRow("injection")
        << u"N1'\"X;--"_s << u"Pat"_s << false
        << u"N1'\"X;-- is not a call sign. Only letters, digits and \"/\" belong in one."_s;
    QTest::newRow("name too long")
        << u"W1AW"_s << QString(51, u'x') << false << u"Name is longer than 50 characters"_s;
    QTest::newRow("session deleted elsewhere")
        << u"W1AW"_s << u"Pat"_s << true
        << u"The session 0106A of 01/06/2026 no longer exists. The check-in of W1AW was not "
           "stored."_s;
}

void TstNetStore::checkInRefused()
{
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(bool, sessionGone);
    QFETCH(QString, message);
    Env env;
    const Session s = env.newSession(u"0106A"_s, u"01/06/2026"_s);
    if (sessionGone)
        env.db.run(u"DELETE FROM sessions"_s);
    QSignalSpy changes(&env.store, &NetStore::rowChanged);
    Checkin c = env.checkinTo(s, call);
    c.name = name;
    const Outcome o = env.store.addCheckin(c);
    QCOMPARE(o.status, Status::Refused);
    QCOMPARE(o.message, message);
    QVERIFY(changes.isEmpty());
    QCOMPARE(env.count("checkin"), 0);
}

void TstNetStore::failingDatabaseStoresNothing_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("message");
    // The disk full under net.db (the file may grow no more), and a database this station
    // may only read.
    QTest::newRow("disk full") << true << u"database or disk is full"_s;
    QTest::newRow("read only") << false << u"readonly"_s;
}

void TstNetStore::failingDatabaseStoresNothing()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, message);
    Env env;
    const Session s = env.newSession(u"0106A"_s, u"01/06/2026"_s);
    env.db.conn.exec(diskFull ? u"PRAGMA max_page_count = "_s +
                                    env.db.conn.scalar(u"PRAGMA page_count"_s).toString()
                              : u"PRAGMA query_only = ON"_s);
    QSignalSpy changes(&env.store, &NetStore::rowChanged);

    // Check-ins go in while the last page has room; the first that needs another fails.
    Outcome add;
    int stored = 0;
    for (; stored < 500; ++stored) {
        Checkin c = env.checkinTo(s, u"K%1AB"_s.arg(stored));
        c.name = QString(50, u'x');
        add = env.store.addCheckin(c);
        if (!add.stored())
            break;
    }
    QCOMPARE(add.status, Status::Failed);
    QVERIFY2(add.message.contains(message), qPrintable(add.message));
    QCOMPARE(changes.size(), stored); // the failed one is not announced
    const Outcome end = env.store.endSession(s.key(), u"19:30"_s);
    if (!diskFull) // an end time fits in the page it changes
        QCOMPARE(end.status, Status::Failed);

    env.db.conn.exec(u"PRAGMA query_only = OFF; PRAGMA max_page_count = 1073741823"_s);
    QCOMPARE(env.count("checkin"), stored);
    if (!diskFull)
        QVERIFY(!env.store.session(s.key())->ended()); // "Net closed" is never said for it
    // Freed again, the next check-in goes in with its own time, and the failed one never does.
    env.clock.advance(60'000);
    QVERIFY(env.store.addCheckin(env.checkinTo(s, u"N1NEW"_s)).stored());
    QCOMPARE(env.count("checkin"), stored + 1);
    QCOMPARE(
        env.db.read(u"SELECT count(*) FROM checkin WHERE callsign = ?"_s, {u"K%1AB"_s.arg(stored)})
            .toInt(),
        0);
}

void TstNetStore::endSessionByKey()
{
    Env env;
    const Session mine = env.newSession(u"0106A"_s, u"01/06/2026"_s);
    // A later session started elsewhere: the newest, first in the list.
    const Session later = env.newSession(u"0106B"_s, u"01/06/2026"_s);
    QCOMPARE(env.store.sessions().first().key(), later.key());

    const Outcome o = env.store.endSession(mine.key(), u"19:45"_s);
    QVERIFY2(o.stored(), qPrintable(o.message));
    QCOMPARE(env.store.session(mine.key())->endTime, u"19:45"_s);
    QVERIFY(!env.store.session(later.key())->ended());
    // Marked changed for a merge elsewhere, but still where it stood in the list.
    QCOMPARE(env.store.session(mine.key())->changed, env.clock.now());
    QCOMPARE(env.store.sessions().first().key(), later.key());

    // An end that is set is never written over.
    const Outcome again = env.store.endSession(mine.key(), u"20:10"_s);
    QCOMPARE(again.status, Status::Unchanged);
    QCOMPARE(again.message, u"19:45"_s);
    QCOMPARE(env.store.session(mine.key())->endTime, u"19:45"_s);

    const Outcome gone = env.store.endSession({u"0106C"_s, u"01/06/2026"_s}, u"20:00"_s);
    QCOMPARE(gone.status, Status::Refused);
    QCOMPARE(gone.message, u"The session 0106C of 01/06/2026 no longer exists."_s);
}

void TstNetStore::removeSessionWithItsCheckins()
{
    Env env;
    const Session a = env.newSession(u"0106A"_s, u"01/06/2026"_s);
    const Session sameIdOtherDay = env.newSession(u"0106A"_s, u"01/13/2026"_s);
    QVERIFY(env.store.addCheckin(env.checkinTo(a, u"W1AW"_s)).stored());
    QVERIFY(env.store.addCheckin(env.checkinTo(a, u"K1ABC"_s)).stored());
    QVERIFY(env.store.addCheckin(env.checkinTo(sameIdOtherDay, u"W1AW"_s)).stored());
    QSignalSpy changes(&env.store, &NetStore::rowChanged);

    QVERIFY(env.store.removeSession(a.key()).stored());
    QCOMPARE(changes.size(), 3);
    QCOMPARE(env.count("sessions"), 1);
    QCOMPARE(env.count("checkin"), 1);
    QCOMPARE(env.store.checkins(sameIdOtherDay.key()).size(), 1);
}

void TstNetStore::editCheckin()
{
    Env env;
    const Session s = env.newSession(u"0106A"_s, u"01/06/2026"_s);
    const RowId rowid = env.store.addCheckin(env.checkinTo(s, u"W1AW"_s)).rowid;
    QSignalSpy changes(&env.store, &NetStore::rowChanged);

    CheckinEdit tick;
    tick.traffic = true;
    env.clock.advance(60'000);
    QVERIFY(env.store.editCheckin(rowid, tick).stored());
    QCOMPARE(changes.size(), 1);
    QVERIFY(env.store.checkins(s.key()).first().traffic);
    // Marked as changed when it was stored, for a merge elsewhere to take it.
    QCOMPARE(env.store.checkins(s.key()).first().changed, env.clock.now());
    QCOMPARE(env.store.editCheckin(rowid, tick).status, Status::Unchanged);
    QCOMPARE(changes.size(), 1);

    QVERIFY(env.store.removeCheckin(rowid).stored());
    QCOMPARE(env.store.editCheckin(rowid, tick).status, Status::Refused);
    QCOMPARE(env.store.removeCheckin(rowid).status, Status::Refused);
}

void TstNetStore::people()
{
    Env env;
    Person p;
    p.callsign = u"k0pat"_s;
    p.name = u"PAT SMITH II"_s;
    p.location = u"ST. LOUIS"_s;
    const Outcome o = env.store.savePerson(p);
    QVERIFY2(o.stored(), qPrintable(o.message));
    const Person stored = env.store.people().first();
    QCOMPARE(stored.callsign, u"K0PAT"_s);
    QCOMPARE(stored.location, u"St. Louis"_s);
    QCOMPARE(stored.modified, env.clock.now());

    Person nobody;
    QCOMPARE(env.store.savePerson(nobody).status, Status::Refused);
    nobody.callsign = u"N1'X"_s;
    QVERIFY(env.store.savePerson(nobody).message.startsWith(u"N1'X is not a call sign."_s));
    QCOMPARE(env.count("members"), 1);

    QVERIFY(env.store.removePerson(o.rowid).stored());
    QCOMPARE(env.count("members"), 0);
}

void TstNetStore::savingWhatWasRemovedElsewhere()
{
    // A window kept a person and a net that another station then removed: saving them again
    // must neither store nor announce a row that is not there.
    Env env;
    Person p;
    p.callsign = u"K0PAT"_s;
    p.rowid = env.store.savePerson(p).rowid;
    Net n;
    n.name = u"Tuesday Net"_s;
    n.schedule = u"Tuesdays 7pm"_s;
    n.purpose = u"Practice"_s;
    n.rowid = env.store.saveNet(n).rowid;
    env.db.run(u"DELETE FROM members"_s);
    env.db.run(u"DELETE FROM nets"_s);
    QSignalSpy changes(&env.store, &NetStore::rowChanged);
    p.name = u"Pat"_s;
    const Outcome person = env.store.savePerson(p);
    QCOMPARE(person.status, Status::Refused);
    QCOMPARE(person.message, u"That person is no longer on the roster."_s);
    n.controller = u"Ann"_s;
    const Outcome net = env.store.saveNet(n);
    QCOMPARE(net.status, Status::Refused);
    QCOMPARE(net.message, u"That net no longer exists."_s);
    QVERIFY(changes.isEmpty());
    QCOMPARE(env.count("members"), 0);
    QCOMPARE(env.count("nets"), 0);
}

QTEST_GUILESS_MAIN(TstNetStore)
#include "tst_netstore.moc"
