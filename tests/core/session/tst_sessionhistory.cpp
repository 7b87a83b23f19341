// Deleting a session from the history on a real net database: what goes, what stays, and
// that a failure midway leaves no check-in without its session.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/session/sessionhistory.h"
#include "testsupport.h"

#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;

namespace {

const QString kWarning = QStringLiteral(
    "You are about to delete this item and any items linked to it, inculing any history "
    "records. Be certain that this is what you intend to do as it is NOT reversible. Continue?");

const QDateTime kStart = QDateTime(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// Three sessions, oldest first. Two share the identifier "AB0D10" on different dates, as two
// moments of different months can; only identifier and date together tell their check-ins
// apart.
struct Fixture
{
    Fixture() : clock(kStart), dm(home.paths(), clock)
    {
        dm.openDatabases();
        add(QStringLiteral("AB0D10"), QStringLiteral("01/12/2026"), 2);  // row 2
        add(QStringLiteral("AB0D10"), QStringLiteral("11/02/2026"), 5);  // row 1
        add(QStringLiteral("45CE1A9"), QStringLiteral("07/03/2026"), 1); // row 0, newest
    }

    void add(const QString& id, const QString& date, int checkins)
    {
        clock.advance(60'000);
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), id);
        dm.sessions.setValue(QStringLiteral("date"), date);
        dm.sessions.setValue(QStringLiteral("netname"), QString(QStringLiteral("Net ") + date));
        dm.sessions.setValue(QStringLiteral("mod"), clock.now());
        dm.sessions.post(); // the new session is now current, being the newest
        for (int i = 0; i < checkins; ++i) {
            clock.advance(1000);
            dm.checkins.append();
            dm.checkins.setValue(QStringLiteral("callsign"), i == 2
                                                                 ? QStringLiteral("K3FAIL")
                                                                 : QStringLiteral("W1A%1").arg(i));
            dm.checkins.setValue(QStringLiteral("date"), date);
            dm.checkins.post();
        }
    }

    // What another program opening net.db sees: only what was committed.
    qint64 stored(const QString& sql, const QVariantList& args = {}) const
    {
        Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        return c.scalar(sql, args).toLongLong();
    }
    qint64 checkinsOf(const QString& id, const QString& date) const
    {
        return stored(QStringLiteral("SELECT count(*) FROM checkin WHERE session = ? AND date = ?"),
                      {id, date});
    }
    qint64 sessionsOf(const QString& id, const QString& date) const
    {
        return stored(
            QStringLiteral("SELECT count(*) FROM sessions WHERE session = ? AND date = ?"),
            {id, date});
    }

    test::TempHome home;
    FixedClock clock;
    DataModule dm;
    test::ScriptedPrompter prompter;
};

} // namespace

class TestSessionHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deleteTakesCheckinsOfThatSessionOnly_data();
    void deleteTakesCheckinsOfThatSessionOnly();
    void cancelChangesNothing();
    void emptyTableAsksNothing();
    void failureMidwayKeepsEverything_data();
    void failureMidwayKeepsEverything();
};

void TestSessionHistory::deleteTakesCheckinsOfThatSessionOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("checkins");
    QTest::addColumn<QString>("nextNet"); // the session shown afterwards

    // The middle session has five check-ins and a namesake on another date that keeps its own.
    QTest::newRow("five check-ins") << 1 << QStringLiteral("AB0D10") << QStringLiteral("11/02/2026")
                                    << 5 << QStringLiteral("Net 01/12/2026");
    QTest::newRow("the oldest, its namesake stays")
        << 2 << QStringLiteral("AB0D10") << QStringLiteral("01/12/2026") << 2
        << QStringLiteral("Net 11/02/2026");
    QTest::newRow("the newest") << 0 << QStringLiteral("45CE1A9") << QStringLiteral("07/03/2026")
                                << 1 << QStringLiteral("Net 11/02/2026");
}

void TestSessionHistory::deleteTakesCheckinsOfThatSessionOnly()
{
    QFETCH(int, row);
    QFETCH(QString, id);
    QFETCH(QString, date);
    QFETCH(int, checkins);
    QFETCH(QString, nextNet);

    Fixture f;
    QVERIFY(f.dm.sessions.moveTo(row));
    QCOMPARE(f.dm.checkins.rowCount(), checkins);
    const qint64 allCheckins = f.stored(QStringLiteral("SELECT count(*) FROM checkin"));

    QVERIFY(deleteSession(f.dm, f.prompter));

    // The question names the session that goes.
    QCOMPARE(f.prompter.warnings,
             QStringList{kWarning + QStringLiteral("\n\nNet %1, %1, session %2").arg(date, id)});
    QCOMPARE(f.sessionsOf(id, date), 0);
    QCOMPARE(f.checkinsOf(id, date), 0);
    QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM sessions")), 2);
    QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM checkin")), allCheckins - checkins);

    // The cursors show the database as it now is, on a session that is still there.
    QCOMPARE(f.dm.sessions.rowCount(), 2);
    QCOMPARE(f.dm.sessions.text(QStringLiteral("netname")), nextNet);
    const QString shownId = f.dm.sessions.text(QStringLiteral("session"));
    const QString shownDate = f.dm.sessions.text(QStringLiteral("date"));
    QCOMPARE(f.dm.checkins.rowCount(), f.checkinsOf(shownId, shownDate));
    for (int i = 0; i < f.dm.checkins.rowCount(); ++i)
        QCOMPARE(f.dm.checkins.valueAt(i, QStringLiteral("date")).toString(), shownDate);
}

void TestSessionHistory::cancelChangesNothing()
{
    Fixture f;
    QVERIFY(f.dm.sessions.moveTo(1));
    f.prompter.answers = {WarningCancel};

    QVERIFY(!deleteSession(f.dm, f.prompter));

    QCOMPARE(
        f.prompter.warnings,
        QStringList{kWarning + QStringLiteral("\n\nNet 11/02/2026, 11/02/2026, session AB0D10")});
    QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM sessions")), 3);
    QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM checkin")), 8);
    QCOMPARE(f.dm.sessions.currentIndex(), 1);
    QCOMPARE(f.dm.checkins.rowCount(), 5);
}

void TestSessionHistory::emptyTableAsksNothing()
{
    test::TempHome home;
    FixedClock clock(kStart);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    test::ScriptedPrompter prompter;

    QVERIFY(!deleteSession(dm, prompter));
    QVERIFY(prompter.warnings.isEmpty());
    QVERIFY(dm.sessions.isEmpty());
    QCOMPARE(dm.sessions.state(), TableCursor::State::Browse);
}

void TestSessionHistory::failureMidwayKeepsEverything_data()
{
    QTest::addColumn<QString>("trigger");

    // The store refuses the third check-in, after two are already gone.
    QTest::newRow("on a check-in") << QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON checkin "
        "WHEN old.callsign = 'K3FAIL' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The store refuses the session after every check-in is gone.
    QTest::newRow("on the session")
        << QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON sessions "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // Every delete goes through and the commit is refused (a deferred constraint broken).
    QTest::newRow("at the commit")
        << QStringLiteral("PRAGMA foreign_keys = ON;"
                          "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                          "CREATE TABLE child (p INTEGER REFERENCES parent (id) "
                          "DEFERRABLE INITIALLY DEFERRED);"
                          "CREATE TRIGGER refuse AFTER DELETE ON sessions "
                          "BEGIN INSERT INTO child VALUES (42); END;");
}

void TestSessionHistory::failureMidwayKeepsEverything()
{
    QFETCH(QString, trigger);

    Fixture f;
    f.dm.netDb.exec(trigger);
    QVERIFY(f.dm.sessions.moveTo(1));
    const QString id = QStringLiteral("AB0D10");
    const QString date = QStringLiteral("11/02/2026");

    QVERIFY_THROWS_EXCEPTION(DbError, deleteSession(f.dm, f.prompter));

    QCOMPARE(f.sessionsOf(id, date), 1);
    QCOMPARE(f.checkinsOf(id, date), 5);
    // The operator still sees the session and all its check-ins.
    QCOMPARE(f.dm.sessions.rowCount(), 3);
    QCOMPARE(f.dm.sessions.text(QStringLiteral("session")), id);
    QCOMPARE(f.dm.sessions.text(QStringLiteral("date")), date);
    QCOMPARE(f.dm.checkins.rowCount(), 5);

    // No transaction is left open: once the fault is gone, the delete goes through and stays.
    f.dm.netDb.exec(QStringLiteral("DROP TRIGGER refuse;"));
    QVERIFY(deleteSession(f.dm, f.prompter));
    QCOMPARE(f.sessionsOf(id, date), 0);
    QCOMPARE(f.checkinsOf(id, date), 0);
}

QTEST_GUILESS_MAIN(TestSessionHistory)
#include "tst_sessionhistory.moc"
