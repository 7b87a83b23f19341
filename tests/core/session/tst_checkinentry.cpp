// Running a net without windows: sessions started and ended, stations checked in from the
// roster and from the licence data, on real database files.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/data/sharedchange.h"
#include "core/licence/licenceimport.h"
#include "core/session/checkinentry.h"
#include "core/session/familyentry.h"
#include "core/session/netstate.h"
#include "core/session/sessionworkflow.h"
#include "core/text/texthelpers.h"
#include "rosterpick.h"
#include "testsupport.h"

#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <functional>

using namespace vandrel;
using namespace Qt::StringLiterals;
using Result = CheckinEntry::Result;

namespace {

// The moment most tests start from. Its one-digit hour also shows that times are stored without a
// leading zero, as "9:05", and tests that need another date add days to it: one gives 07/04/2026,
// seven give 07/10/2026.
const QDateTime kStart(QDate(2026, 7, 3), QTime(9, 5, 0, 0));

// One station with its own data directory, clock and run state. The order of the members matters:
// the data module takes its paths from the home and a reference to the clock, and the workflow and
// the entry work on the data module. C++ destroys them in reverse, so the users go before what
// they use and the directory goes last.
struct Net
{
    test::TempHome home;
    // Time stands still until a test sets or advances it, so stored times can be compared exactly.
    FixedClock clock{kStart};
    RunState run;
    data::DataModule dm{home.paths(), clock};
    SessionWorkflow workflow{dm, run, clock};
    CheckinEntry entry{dm, run, clock};

    Net()
    {
        // The databases must be open before the roster and the licence tables can be filled.
        dm.openDatabases();
        addMember(QStringLiteral("K9XYZ"), QStringLiteral("John Smith"),
                  QStringLiteral("Springfield"), true);
        addMember(QStringLiteral("N0CALL"), QStringLiteral("Ann Other"), QStringLiteral("Ames"),
                  false);
        // Each row serves a case. W1NEW is licensed but not on the roster. K9XYZ carries another
        // name and city here than on the roster, which shows which source was used. One cancelled
        // licence has no call sign. W2LONG's name is too long for the roster. WRAB123 is in GEN
        // alone, so a net in HAM mode must not find it.
        dm.licenceDb.exec(
            QStringLiteral("INSERT INTO HEN (callsign, name, city, status) VALUES"
                           " ('W1NEW', 'DOE, JANE', 'NEWINGTON', 'A'),"
                           " ('K9XYZ', 'SMITH, JOHN Q', 'SHELBYVILLE', 'A'),"
                           " ('', 'CANCELLED LICENCE', 'NOWHERE', 'C'),"
                           " ('W2LONG', 'THE VERY LONG NAMED AMATEUR RADIO CLUB OF THE "
                           "GREATER METROPOLITAN AREA', 'X', 'A');"
                           "INSERT INTO GEN (callsign, name, city, status) VALUES "
                           "('WRAB123', 'ROE, RICK', 'DAYTON', 'A');"));
    }

    // Adds a person through the roster cursor: append opens a new row, the values go into it and
    // post stores it. The "current" flag given here is what a later check-in shows as "member".
    void addMember(const QString& call, const QString& name, const QString& location, bool current)
    {
        dm.members.append();
        dm.members.setValue(QStringLiteral("callsign"), call);
        dm.members.setValue(QStringLiteral("Name"), name);
        dm.members.setValue(QStringLiteral("location"), location);
        dm.members.setValue(QStringLiteral("current"), current);
        dm.members.post();
    }

    // Enter with nothing picked: without a person, the text alone decides who is checked in.
    CheckinEntry::Outcome typed(const QString& text) { return entry.checkIn(std::nullopt, text); }

    // Picks a person by an item of the form "CALL=Name" and hands over the item as the text too,
    // as if the box held the whole item.
    CheckinEntry::Outcome roster(const QString& item)
    {
        return entry.checkIn(test::rosterPick(dm, item), item);
    }

    // Typed text that the Quick Search box completed to a roster item.
    CheckinEntry::Outcome completed(const QString& typedText, const QString& item)
    {
        return entry.checkIn(test::rosterPick(dm, item), typedText);
    }

    // Reads the row the cursor stands on, which is the new one after a successful check-in. A
    // check-in without a name gives the call and a bare bar, as in "VE3ABC|".
    QString lastCheckin() const
    {
        return dm.checkins.text(QStringLiteral("callsign")) + u'|' +
               dm.checkins.text(QStringLiteral("name"));
    }

    // Asks the file through a connection of its own, so the answer is what has really been stored
    // and not what a cursor of the station under test holds in memory. Made for queries that
    // return one number.
    int stored(const QString& sql)
    {
        data::Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        return c.scalar(sql).toInt();
    }
};

} // namespace

class TestCheckinEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slots in this order, and a slot ending in _data first fills the rows for
    // the one it is named after. No test relies on what another left behind, since each sets up
    // its own data.
    void startAndEndSession();
    void sessionIdentifierNeverReusedOnOneDate();
    void sessionStartFitsControllerOrStoresNothing();
    void sessionStartedElsewhereAtTheSameMoment();
    void rosterCheckin();
    void licenceCheckinAddsToRoster();
    void rosterOnlyWhileLicencesImported();
    void typedTextNotFound_data();
    void typedTextNotFound();
    void emptyEnterChecksInNobody();
    void portableCallTakesItsBaseCallsPerson_data();
    void portableCallTakesItsBaseCallsPerson();
    void exactCallsignNeverReplacedByALongerOne_data();
    void exactCallsignNeverReplacedByALongerOne();
    void checkinAsTyped();
    void familyEntryOfText_data();
    void familyEntryOfText();
    void gmrsFamilyChecksInUnderTheLicenceCall();
    void licenceStandingAtCheckin_data();
    void licenceStandingAtCheckin();
    void duplicateDecidedByTheStore();
    void runningSessionShownAgain();
    void netState_data();
    void netState();
    void serviceModeChoosesTable();
    void longLicenceNameFitsTheRoster();
    void noSessionToCheckInTo();
    void failedStoreListsNothing_data();
    void failedStoreListsNothing();
    void sessionDeletedElsewhereRefusesCheckins();
    void checkinSurvivesKilledProcess();
};

void TestCheckinEntry::startAndEndSession()
{
    Net net;
    // An older session that must keep its end time empty.
    net.workflow.startSession(QStringLiteral("Old Net"), QStringLiteral("Bob"),
                              QStringLiteral("HAM"));
    net.workflow.endSession();
    // Blanks the end time that endSession has just written, which leaves a session that looks as
    // if it had never been ended. It is the one session so far, so first() finds it.
    net.dm.sessions.first();
    net.dm.sessions.edit();
    net.dm.sessions.setValue(QStringLiteral("etime"), QString());
    net.dm.sessions.post();

    net.clock.set(kStart.addDays(1));
    // Names arrive in mixed case and are expected in title case: "tuesday NIGHT net" is stored as
    // "Tuesday Night Net".
    const QString id = net.workflow.startSession(
        QStringLiteral("tuesday NIGHT net"), QStringLiteral("bob JONES"), QStringLiteral("GMRS"));
    QVERIFY(net.workflow.running());
    QCOMPARE(net.run.currentSessionId, id);
    QVERIFY(net.run.service == licence::Service::Gmrs);
    QCOMPARE(net.dm.sessions.text(QStringLiteral("session")), id);
    QCOMPARE(net.dm.sessions.text(QStringLiteral("date")), QStringLiteral("07/04/2026"));
    QCOMPARE(net.dm.sessions.text(QStringLiteral("stime")), QStringLiteral("9:05"));
    QCOMPARE(net.dm.sessions.text(QStringLiteral("netname")), QStringLiteral("Tuesday Night Net"));
    QCOMPARE(net.dm.sessions.text(QStringLiteral("control")), QStringLiteral("Bob Jones"));
    QCOMPARE(net.dm.checkins.rowCount(), 0);

    // 62 minutes after 9:05 is 10:07, the end time looked for below.
    net.clock.set(kStart.addDays(1).addSecs(62 * 60));
    net.workflow.endSession();
    QVERIFY(!net.workflow.running());
    // The first count shows that the running session got its end time, the second that it is the
    // only one with any. An end written to every session lacking one would also fill Old Net and
    // make the second count 2.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM sessions WHERE etime = '10:07' AND "
                                       "netname = 'Tuesday Night Net'")),
             1);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM sessions WHERE etime <> ''")), 1);
}

void TestCheckinEntry::sessionIdentifierNeverReusedOnOneDate()
{
    Net net;
    // The clock stands still: the second session of the same moment must still differ.
    const QString first = net.workflow.startSession(QStringLiteral("A"), {}, QStringLiteral("HAM"));
    net.workflow.endSession();
    const QString second =
        net.workflow.startSession(QStringLiteral("B"), {}, QStringLiteral("HAM"));
    net.workflow.endSession();
    QVERIFY(first != second);
    // Counted in the file, so the two sessions differ where they are stored and not just in the
    // returned values.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(DISTINCT session) FROM sessions")), 2);

    // 1:11 and 11:01 on one day give the same digits; the later session gets its own id.
    net.clock.set(QDateTime(QDate(2026, 7, 3), QTime(1, 11, 0)));
    const QString early = net.workflow.startSession(QStringLiteral("C"), {}, QStringLiteral("HAM"));
    net.workflow.endSession();
    net.clock.set(QDateTime(QDate(2026, 7, 3), QTime(11, 1, 0)));
    const QString late = net.workflow.startSession(QStringLiteral("D"), {}, QStringLiteral("HAM"));
    QVERIFY(early != late);
}

void TestCheckinEntry::sessionStartedElsewhereAtTheSameMoment()
{
    // Another station on the same data stores a session with the very identifier this one
    // picked, after this one looked and before it stored: the store refuses the second, and
    // this station's session gets an identifier of its own. The workflow reads the clock for
    // the identifier and looks whether it is free; the store reads the clock again to stamp
    // the row: that second reading is where the other station comes in between.
    struct RacingClock final : Clock
    {
        // Returns the same moment every time, so both stations arrive at the same identifier. The
        // second reading first lets the other station store its session. The counter moves on with
        // each reading, so this happens once and the retry that follows meets no further rival.
        QDateTime now() const override
        {
            if (++readings == 2 && race)
                race();
            return kStart;
        }
        std::function<void()> race;
        // now() is const, yet it has to count.
        mutable int readings = 0;
    } clock;
    test::TempHome home;
    RunState run;
    data::DataModule dm(home.paths(), clock);
    dm.openDatabases();
    SessionWorkflow workflow(dm, run, clock);
    // This index is what makes the store refuse a second row with the same session and date.
    // Without it both rows would go in and the race would pass unnoticed.
    dm.netDb.exec(QStringLiteral("CREATE UNIQUE INDEX sessions_once ON sessions (session, date);"));
    // The identifier the workflow will pick first, worked out ahead from the same moment so that
    // the other station can take it.
    const QString taken = newsessionid(kStart);
    const QString date = kStart.toString(QStringLiteral("MM/dd/yyyy"));
    const QString netDb = home.paths().file(QStringLiteral("net.db"));
    // Set after the databases are open, so that readings made while opening cannot trigger it. The
    // insert goes through a separate connection, as a second program would make it.
    clock.race = [&] {
        data::Connection other;
        other.open(netDb);
        data::Statement st = other.prepare(QStringLiteral(
            "INSERT INTO sessions (session, date, netname, mod) VALUES (?, ?, 'Theirs', ?)"));
        st.bindAll({taken, date, QStringLiteral("2026-07-03")});
        st.run();
    };
    // Opening the databases may have read the clock already. Counting from 0 makes reading one the
    // choice of the identifier and reading two the stamp on the row.
    clock.readings = 0;
    const QString id = workflow.startSession(QStringLiteral("Ours"), {}, QStringLiteral("HAM"));
    // Proves that the race took place; with fewer readings the checks below would say nothing
    // about a collision.
    QVERIFY(clock.readings >= 2);
    QVERIFY(id != taken);
    QCOMPARE(run.currentSessionId, id);
    QCOMPARE(dm.sessions.text(QStringLiteral("session")), id);
    QCOMPARE(dm.sessions.text(QStringLiteral("netname")), QStringLiteral("Ours"));
    data::Connection check;
    check.open(netDb);
    QCOMPARE(check.scalar(QStringLiteral("SELECT count(DISTINCT session) FROM sessions")).toInt(),
             2);
    // The other station's row must still be theirs: the retry takes a new identifier and does not
    // overwrite the row in its way.
    QCOMPARE(check.scalar(QStringLiteral("SELECT netname FROM sessions WHERE session = ?"), {taken})
                 .toString(),
             QStringLiteral("Theirs"));
    // A refused insert must not leave the cursor in the middle of an edit.
    QCOMPARE(dm.sessions.state(), data::TableCursor::State::Browse);
}

void TestCheckinEntry::sessionStartFitsControllerOrStoresNothing()
{
    Net net;
    // A net's controller holds 60 characters, a session's net control 50.
    const QString controller =
        QStringLiteral("the greater metropolitan amateur radio emergency service team");
    // The text has 61 characters and left(60) cuts it to what a controller may hold. The session
    // keeps the first 50, which end in the "S" of "Service", so a long controller is shortened and
    // does not stop the net from starting.
    const QString id = net.workflow.startSession(QStringLiteral("Net"), controller.left(60),
                                                 QStringLiteral("HAM"));
    QVERIFY(net.workflow.running());
    QCOMPARE(net.dm.sessions.state(), data::TableCursor::State::Browse);
    const QString fitted = QStringLiteral("The Greater Metropolitan Amateur Radio Emergency S");
    QCOMPARE(net.dm.sessions.text(QStringLiteral("control")), fitted);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM sessions WHERE control = "
                                       "'The Greater Metropolitan Amateur Radio Emergency S'")),
             1);
    net.workflow.endSession();
    // The clock has not moved, so the session ends at the minute it began. The count shows that
    // the shortened row can still be found and updated.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM sessions WHERE etime = '9:05'")), 1);

    // A session the table refuses leaves no half-made row behind: the shown session stays,
    // and the next start works.
    net.clock.set(kStart.addDays(1));
    // 101 characters are more than the net name takes. Unlike the controller, the name is not cut:
    // the start throws.
    QVERIFY_THROWS_EXCEPTION(
        DbError, net.workflow.startSession(QString(101, u'n'), {}, QStringLiteral("HAM")));
    QVERIFY(!net.workflow.running());
    // The run state still names the session that ended before, because a failed start must not put
    // its own identifier there.
    QCOMPARE(net.run.currentSessionId, id);
    QCOMPARE(net.dm.sessions.state(), data::TableCursor::State::Browse);
    QCOMPARE(net.dm.sessions.rowCount(), 1);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM sessions")), 1);
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM sessions")), 2);
}

void TestCheckinEntry::rosterCheckin()
{
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    // Completed text keeps the typed letters' case.
    QCOMPARE(net.roster(QStringLiteral("k9xYZ=John Smith")).result, Result::Added);
    QCOMPARE(net.dm.checkins.rowCount(), 1);
    QCOMPARE(net.dm.checkins.text(QStringLiteral("callsign")), QStringLiteral("K9XYZ"));
    QCOMPARE(net.dm.checkins.text(QStringLiteral("location")), QStringLiteral("Springfield"));
    // The flag follows "current" on the roster: set for John Smith, not set for Ann Other below.
    QVERIFY(net.dm.checkins.flag(QStringLiteral("member")));

    // The same person under the same call. Letter case made no difference to the first pick, so
    // both items lead to one roster entry.
    const CheckinEntry::Outcome again = net.roster(QStringLiteral("K9XYZ=John Smith"));
    QCOMPARE(again.result, Result::Duplicate);
    QCOMPARE(again.message, QStringLiteral("Duplicate entry ignored"));

    QCOMPARE(net.roster(QStringLiteral("N0CALL=Ann Other")).result, Result::Added);
    QVERIFY(!net.dm.checkins.flag(QStringLiteral("member")));
    // A roster item whose person has gone meanwhile stores nothing.
    net.addMember(QStringLiteral("W9GONE"), QStringLiteral("Nobody"), {}, false);
    // The person is picked while still on the roster and removed afterwards, so the check-in gets
    // a row id that leads nowhere.
    const std::optional<data::Person> gone =
        test::rosterPick(net.dm, QStringLiteral("W9GONE=Nobody"));
    QVERIFY(gone);
    QVERIFY(net.dm.store().removePerson(gone->rowid).stored());
    // The text "W9GONE" is passed along with the stale person, and still nobody is checked in. The
    // count after it stays at the two earlier check-ins.
    QCOMPARE(net.entry.checkIn(gone, QStringLiteral("W9GONE")).result, Result::Nothing);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 2);
}

void TestCheckinEntry::licenceCheckinAddsToRoster()
{
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    // Spaces around the call and its letter case do not matter: " w1new " is looked up as W1NEW.
    // The licence data holds "DOE, JANE" in capitals, and what is stored is "Doe, Jane".
    const CheckinEntry::Outcome added = net.typed(QStringLiteral(" w1new "));
    QCOMPARE(added.result, Result::AddedNewUser);
    QCOMPARE(added.message, QStringLiteral("Added new User Doe, Jane"));
    QCOMPARE(net.dm.checkins.text(QStringLiteral("name")), QStringLiteral("Doe, Jane"));
    QCOMPARE(net.dm.checkins.text(QStringLiteral("location")), QStringLiteral("Newington"));
    // Someone who joins the roster through a licence is added as not current, so the check-in does
    // not count as a member's.
    QVERIFY(!net.dm.checkins.flag(QStringLiteral("member")));
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members WHERE callsign = 'W1NEW' "
                                       "AND Name = 'Doe, Jane' AND NOT current")),
             1);

    // Typed again it is a roster entry now, and the duplicate is refused.
    QCOMPARE(net.typed(QStringLiteral("W1NEW")).result, Result::Duplicate);
    QCOMPARE(net.dm.checkins.rowCount(), 1);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members WHERE callsign = 'W1NEW'")),
             1);

    // A call sign on the roster is the roster's person, whatever name its licence carries.
    QCOMPARE(net.typed(QStringLiteral("K9XYZ")).result, Result::Added);
    QCOMPARE(net.lastCheckin(), QStringLiteral("K9XYZ|John Smith"));
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members WHERE callsign = 'K9XYZ'")),
             1);
}

void TestCheckinEntry::rosterOnlyWhileLicencesImported()
{
    // While an import rewrites the licence tables the roster still checks people in; a call
    // sign that would need the licence data is refused with a reason, not looked up.
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    // From here until endLicenceImport the licence tables may not be read, so K9XYZ gets in from
    // the roster alone while W1NEW would need a lookup.
    net.dm.beginLicenceImport();
    QCOMPARE(net.typed(QStringLiteral("K9XYZ")).result, Result::Added);
    const CheckinEntry::Outcome refused = net.typed(QStringLiteral("w1new"));
    QCOMPARE(refused.result, Result::NotLookedUp);
    // Only the start of the message is fixed here, so what follows the reason may change without
    // breaking the test.
    QVERIFY2(refused.message.startsWith(QStringLiteral("W1NEW was not looked up. The FCC database "
                                                       "is being updated.")),
             qPrintable(refused.message));
    QCOMPARE(net.dm.checkins.rowCount(), 1);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members WHERE callsign = 'W1NEW'")),
             0);
    // Afterwards the same call sign is found again.
    vandrel::licence::reopenAfterImport(net.dm);
    // Ended after the licence data has been reopened, so that lookups are allowed again only once
    // there is something to read.
    net.dm.endLicenceImport();
    QCOMPARE(net.typed(QStringLiteral("W1NEW")).result, Result::AddedNewUser);
}

void TestCheckinEntry::typedTextNotFound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // The two results are kept apart because they mean different things to the operator: NotFound
    // is text that was looked up without success, NotACallsign is text refused for its form, with
    // the broken rule in the message.
    const int notFound = int(Result::NotFound);
    const int notACall = int(Result::NotACallsign);
    QTest::newRow("unknown") << "k9zzz" << notFound << "K9ZZZ license not found.";
    QTest::newRow("gmrs call in ham mode") << "wrab123" << notFound << "WRAB123 license not found.";
    // Neither the portable call nor K9ZZZ is known. The message names the call as it was typed,
    // not the base it was reduced to.
    QTest::newRow("portable, base unknown")
        << "k9zzz/4" << notFound << "K9ZZZ/4 license not found.";
    // W1NEW is in the licence data, so if the quotes reached the SQL as syntax, this text would
    // find someone. It is expected to match nothing.
    QTest::newRow("sql") << "W1NEW' OR '1'='1" << notFound << "W1NEW' OR '1'='1 license not found.";
    // As a LIKE pattern "W1%" would match W1NEW. It is refused for its characters instead, before
    // it could stand for several stations.
    QTest::newRow("wildcards") << "W1%" << notACall
                               << "W1% is not a call sign. Only letters, digits and \"/\" belong "
                                  "in one.";
    QTest::newRow("quotes") << "N1'\"X;--" << notACall
                            << "N1'\"X;-- is not a call sign. Only letters, digits and \"/\" "
                               "belong in one.";
    QTest::newRow("no digit") << "smith" << notACall
                              << "SMITH is not a call sign. A call sign holds letters and a digit.";
    QTest::newRow("stroke at the end") << "w1aw/" << notACall
                                       << "W1AW/ is not a call sign. A \"/\" stands between two "
                                          "parts of it.";
    // Four times W1NEW makes 20 characters.
    QTest::newRow("too long") << "W1NEWW1NEWW1NEWW1NEW" << notACall
                              << "W1NEWW1NEWW1NEWW1NEW is not a call sign. It is longer than 15 "
                                 "characters.";
}

void TestCheckinEntry::typedTextNotFound()
{
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, message);
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    const CheckinEntry::Outcome outcome = net.typed(typed);
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(outcome.message, message);
    // Whatever the reason for the refusal, no row may have reached the file.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 0);
    // Ctrl+Enter refuses what Enter refuses, for the same reason.
    if (outcome.result == Result::NotACallsign) {
        const CheckinEntry::Outcome asTyped = net.entry.addAsTyped(typed);
        QCOMPARE(asTyped.result, Result::NotACallsign);
        QCOMPARE(asTyped.message, message);
        QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 0);
    }
}

void TestCheckinEntry::portableCallTakesItsBaseCallsPerson_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    // The last part is the member flag as 1 or 0. The test joins the cursor's fields in this same
    // order, so one comparison covers the whole row.
    QTest::addColumn<QString>("stored"); // call|name|location|member
    QTest::addColumn<QString>("roster"); // the roster entries of the base call afterwards

    const int added = int(Result::Added);
    const int newUser = int(Result::AddedNewUser);
    // The roster comes before the licence data, which knows K9XYZ under another name.
    QTest::newRow("roster, area suffix") << "k9xyz/4" << added << "K9XYZ/4|John Smith|Springfield|1"
                                         << "K9XYZ=John Smith";
    // A licensee found through a portable call is new to the roster and is entered there under the
    // base call, while the check-in keeps the call as it was used on the air.
    QTest::newRow("licence, mobile") << "W1NEW/M" << newUser << "W1NEW/M|Doe, Jane|Newington|0"
                                     << "W1NEW=Doe, Jane";
    QTest::newRow("licence, portable") << "w1new/p" << newUser << "W1NEW/P|Doe, Jane|Newington|0"
                                       << "W1NEW=Doe, Jane";
    // Here the home call comes after the stroke: the part before it is the foreign prefix, so the
    // base cannot be taken simply as the first part.
    QTest::newRow("licence, foreign prefix")
        << "ve3/w1new" << newUser << "VE3/W1NEW|Doe, Jane|Newington|0"
        << "W1NEW=Doe, Jane";
}

void TestCheckinEntry::portableCallTakesItsBaseCallsPerson()
{
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, stored);
    QFETCH(QString, roster);
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    const CheckinEntry::Outcome outcome = net.typed(typed);
    QCOMPARE(int(outcome.result), result);
    // The outcome reports the full call in capitals, "K9XYZ/4" for "k9xyz/4", and not the base
    // call that found the person.
    QCOMPARE(outcome.callsign, typed.toUpper());
    const data::TableCursor& c = net.dm.checkins;
    QCOMPARE(c.text(QStringLiteral("callsign")) + u'|' + c.text(QStringLiteral("name")) + u'|' +
                 c.text(QStringLiteral("location")) + u'|' +
                 QString::number(int(c.flag(QStringLiteral("member")))),
             stored);
    // The person is on the roster once, under the base call; the portable call is not.
    const QString base = roster.section(u'=', 0, 0);
    // The part before "=" is the base call. Looking it up afterwards shows that the person can be
    // found again without the suffix.
    const std::optional<data::Person> person = net.entry.rosterPersonFor(base);
    QVERIFY(person);
    QCOMPARE(person->callsign + u'=' + person->name, roster);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members WHERE callsign = '") + base +
                        QStringLiteral("'")),
             1);
    // A stroke in any roster call would mean that a portable call had become an entry of its own,
    // and the same person would then be listed once for each place they operate from.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members WHERE callsign LIKE '%/%'")),
             0);
    // The same portable call again is a duplicate of the first.
    if (outcome.result == Result::Added)
        QCOMPARE(net.typed(typed).result, Result::Duplicate);
}

void TestCheckinEntry::emptyEnterChecksInNobody()
{
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    // A null string and one of spaces alone both count as no entry. There is no message either,
    // because a stray Enter is not a mistake to report.
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        const CheckinEntry::Outcome outcome = net.typed(text);
        QCOMPARE(outcome.result, Result::Nothing);
        QVERIFY(outcome.message.isEmpty());
        QCOMPARE(net.entry.addAsTyped(text).result, Result::Nothing);
    }
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 0);
}

void TestCheckinEntry::exactCallsignNeverReplacedByALongerOne_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("typed");
    // The roster item the Quick Search box had completed the typed text to. The rows show when
    // that completion gives way to the call that was actually typed.
    QTest::addColumn<QString>("completedTo");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("checkedIn");

    const int added = int(Result::Added), newUser = int(Result::AddedNewUser);
    // KB8PV is licensed in its own right, so the typed call wins over the longer KB8PVD the box
    // offered, and Pat Short joins the roster.
    QTest::newRow("licensed call, longer one on the roster")
        << "HAM"
        << "kb8pv"
        << "KB8PVD=Dave Long" << newUser << "KB8PV|Short, Pat";
    QTest::newRow("the longer call itself") << "HAM"
                                            << "KB8PVD"
                                            << "KB8PVD=Dave Long" << added << "KB8PVD|Dave Long";
    // KB8P is neither on the roster nor in the licence data, so the completion to KB8PVD stands.
    QTest::newRow("a start that is no call sign completes")
        << "HAM"
        << "kb8p"
        << "KB8PVD=Dave Long" << added << "KB8PVD|Dave Long";
    // W1AW is on the roster as Hiram Maxim and licensed as ARRL. The result shows two rules at
    // once: the exact call beats the completed W1AW/4, and the roster beats the licence.
    QTest::newRow("roster call before a portable one")
        << "HAM"
        << "w1aw"
        << "W1AW/4=Ann Portable" << added << "W1AW|Hiram Maxim";
    QTest::newRow("roster call before its licence")
        << "HAM"
        << "K9XYZ"
        << "K9XYZ1=Kim Nine" << added << "K9XYZ|John Smith";
    QTest::newRow("one call, two names: the first in list order")
        << "HAM"
        << "n0call"
        << "N0CALL/M=Mo Bile" << added << "N0CALL|Ann Other";
    // KB8PV is only in the HAM table. A GMRS net does not find it there, so the completed entry is
    // used as for any unfinished text.
    QTest::newRow("unknown in this service: the completed entry")
        << "GMRS"
        << "KB8PV"
        << "KB8PVD=Dave Long" << added << "KB8PVD|Dave Long";
}

void TestCheckinEntry::exactCallsignNeverReplacedByALongerOne()
{
    QFETCH(QString, service);
    QFETCH(QString, typed);
    QFETCH(QString, completedTo);
    QFETCH(int, result);
    QFETCH(QString, checkedIn);
    Net net;
    net.addMember(QStringLiteral("KB8PVD"), QStringLiteral("Dave Long"), {}, true);
    net.addMember(QStringLiteral("W1AW/4"), QStringLiteral("Ann Portable"), {}, true);
    net.addMember(QStringLiteral("W1AW"), QStringLiteral("Hiram Maxim"), {}, true);
    net.addMember(QStringLiteral("K9XYZ1"), QStringLiteral("Kim Nine"), {}, true);
    // Stored after Ann Other, yet "Ann" comes first in the list.
    net.addMember(QStringLiteral("N0CALL"), QStringLiteral("Zed Zulu"), {}, true);
    net.dm.licenceDb.exec(QStringLiteral("INSERT INTO HEN (callsign, name, city, status) VALUES"
                                         " ('KB8PV', 'SHORT, PAT', 'AKRON', 'A'),"
                                         " ('W1AW', 'ARRL', 'NEWINGTON', 'A');"));
    net.workflow.startSession(QStringLiteral("Net"), {}, service);

    // Both are passed on: the person from the completed item and the text as the operator typed
    // it. The entry has to choose between them.
    const CheckinEntry::Outcome outcome = net.completed(typed, completedTo);
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(net.lastCheckin(), checkedIn);
    QCOMPARE(net.dm.checkins.rowCount(), 1);
}

void TestCheckinEntry::checkinAsTyped()
{
    Net net;
    QCOMPARE(net.entry.addAsTyped(QStringLiteral("VE3ABC")).result, Result::NoSession);
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    // Compared again at the end: checking in as typed never adds anyone to the roster.
    const int people = net.stored(QStringLiteral("SELECT count(*) FROM members"));

    const CheckinEntry::Outcome added = net.entry.addAsTyped(QStringLiteral(" ve3abc "));
    QCOMPARE(added.result, Result::Added);
    QCOMPARE(added.callsign, QStringLiteral("VE3ABC"));
    // No name is looked up or made up, so nothing follows the bar.
    QCOMPARE(net.lastCheckin(), QStringLiteral("VE3ABC|"));
    QVERIFY(!net.dm.checkins.flag(QStringLiteral("member")));
    QCOMPARE(net.entry.addAsTyped(QStringLiteral("VE3ABC")).result, Result::Duplicate);
    QCOMPARE(net.entry.addAsTyped(QStringLiteral("w1aw/4")).result, Result::Added);

    // Each text breaks a rule for call signs: a name attached with "=", a space inside, a "%"
    // sign, and 16 characters where 15 are allowed.
    for (const char* text : {"K9XYZ=John Smith", "K9 XYZ", "W1%", "K9XYZK9XYZK9XYZK"}) {
        const CheckinEntry::Outcome refused = net.entry.addAsTyped(QString::fromLatin1(text));
        QCOMPARE(refused.result, Result::NotACallsign);
        QVERIFY2(refused.message.contains(QStringLiteral(" is not a call sign. ")), text);
    }
    // A call sign holding an override cannot turn the rest of the message round.
    const CheckinEntry::Outcome reversed = net.entry.addAsTyped(QStringLiteral("\u202EW1AW"));
    QCOMPARE(reversed.result, Result::NotACallsign);
    // The call is wrapped in a first-strong isolate, U+2068 to U+2069, and the override U+202E
    // inside it is closed by U+202C first. The direction change therefore ends with the call, and
    // the sentence after it reads normally.
    QCOMPARE(reversed.message, QStringLiteral("\u2068\u202EW1AW\u202C\u2069 is not a call sign. "
                                              "Only letters, digits and \"/\" belong in one."));
    // ifnull lets the check accept a name stored as NULL as well as one stored empty.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin WHERE ifnull(name, '') = ''"
                                       " AND callsign IN ('VE3ABC', 'W1AW/4')")),
             2);
    QCOMPARE(net.dm.checkins.rowCount(), 2);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members")), people);
}

void TestCheckinEntry::familyEntryOfText_data()
{
    QTest::addColumn<QString>("text");
    // The split leaves letter case alone, as the lower-case row shows: capitals for the call and
    // the name come later, at the check-in.
    QTest::addColumn<QString>("split"); // "CALL|Name", empty when it is no family entry

    QTest::newRow("spaced") << u"WRXZ123 = Jane"_s << u"WRXZ123|Jane"_s;
    QTest::newRow("unspaced, name spaces made single")
        << u" wrxz123=jane   doe "_s << u"wrxz123|jane doe"_s;
    QTest::newRow("a second = is the name's") << u"WRXZ123 = a=b"_s << u"WRXZ123|a=b"_s;
    QTest::newRow("call alone") << u"WRXZ123"_s << QString();
    QTest::newRow("no name") << u"WRXZ123 = "_s << QString();
    QTest::newRow("no call") << u" = Jane"_s << QString();
    // A space is allowed in the name but not in the call, so this is not taken for a family entry
    // with the call cut short.
    QTest::newRow("space inside the call") << u"WRXZ 123 = Jane"_s << QString();
}

void TestCheckinEntry::familyEntryOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, split);
    const std::optional<FamilyEntry> family = familyEntryOf(text);
    // No family entry becomes an empty string. It cannot be mistaken for a result, since a real
    // split always contains the bar.
    QCOMPARE(family ? family->callsign + u'|' + family->name : QString(), split);
}

void TestCheckinEntry::gmrsFamilyChecksInUnderTheLicenceCall()
{
    Net net;
    net.workflow.startSession(u"Net"_s, {}, u"GMRS"_s);
    // Someone new to the roster: their own name under the call, the licensee's city.
    const CheckinEntry::Outcome jane = net.typed(u"wrab123 =  jane   roe "_s);
    // The call and the name are tidied separately: "wrab123 =  jane   roe " becomes WRAB123 and
    // Jane Roe, with capitals set and extra spaces gone.
    QCOMPARE(jane.result, Result::AddedNewUser);
    QCOMPARE(net.lastCheckin(), u"WRAB123|Jane Roe"_s);
    QCOMPARE(net.dm.checkins.text(u"location"_s), u"Dayton"_s);
    QCOMPARE(
        checkinStatusLine(jane, 1),
        u"WRAB123 Jane Roe checked in (family of Roe, Rick), 1 in the net, new on the roster"_s);
    // One check-in makes two roster entries: Jane's, with the city of the licence and not current,
    // and the licensee's own, checked next.
    QCOMPARE(net.stored(u"SELECT count(*) FROM members WHERE callsign = 'WRAB123' "
                        u"AND Name = 'Jane Roe' AND location = 'Dayton' AND NOT current"_s),
             1);
    // The licensee joined the roster with her, so that the call alone is still Rick.
    QCOMPARE(net.stored(u"SELECT count(*) FROM members WHERE callsign = 'WRAB123' "
                        u"AND Name = 'Roe, Rick'"_s),
             1);

    // The same person again, in any letter case, is refused; the licensee is another.
    QCOMPARE(net.typed(u"WRAB123 = JANE ROE"_s).result, Result::Duplicate);
    // The call alone means the licensee. The result is Added and not AddedNewUser because he
    // joined the roster with Jane, and he is not a duplicate because the same call stands there
    // under another name.
    const CheckinEntry::Outcome rick = net.typed(u"WRAB123"_s);
    QCOMPARE(rick.result, Result::Added);
    QCOMPARE(net.lastCheckin(), u"WRAB123|Roe, Rick"_s);
    // Rick holds the licence, so he is nobody's family and the status line has nothing to add in
    // brackets.
    QVERIFY(rick.familyOf.isEmpty());

    // One on the roster checks in with the roster's entry.
    net.addMember(u"WRAB123"_s, u"Tim Roe"_s, u"Kettering"_s, true);
    // The name matches in any letter case. Location and member flag then come from Tim's own
    // entry, so Kettering is stored and not the licence's Dayton.
    const CheckinEntry::Outcome tim = net.typed(u"WRAB123=tim roe"_s);
    QCOMPARE(tim.result, Result::Added);
    QCOMPARE(net.lastCheckin(), u"WRAB123|Tim Roe"_s);
    QCOMPARE(net.dm.checkins.text(u"location"_s), u"Kettering"_s);
    QVERIFY(net.dm.checkins.flag(u"member"_s));
    QCOMPARE(checkinStatusLine(tim, 3),
             u"WRAB123 Tim Roe checked in (family of Roe, Rick), 3 in the net"_s);

    // No licence, nobody made up.
    const CheckinEntry::Outcome unknown = net.typed(u"WRZZ999 = Ann"_s);
    QCOMPARE(unknown.result, Result::NotFound);
    QCOMPARE(unknown.message, u"WRZZ999 license not found."_s);
    QCOMPARE(net.stored(u"SELECT count(*) FROM checkin"_s), 3);

    // An amateur licence is one person's.
    net.workflow.endSession();
    net.workflow.startSession(u"Ham Net"_s, {}, u"HAM"_s);
    // K9XYZ is both licensed and on the roster, so the refusal is about the form "= Name" on a HAM
    // net and not about the call.
    const CheckinEntry::Outcome ham = net.typed(u"K9XYZ = Jane"_s);
    QCOMPARE(ham.result, Result::NotACallsign);
    QCOMPARE(ham.message, u"\"= Name\" is for GMRS families: on a HAM net each operator checks "
                          u"in under their own call sign."_s);
    QCOMPARE(net.dm.checkins.rowCount(), 0);
}

void TestCheckinEntry::duplicateDecidedByTheStore()
{
    // A second station on the same database whose rows were read before the first station
    // checked everyone in: its own rows say nothing against a second check-in, so the store's
    // unique rule has the last word, on every entry path.
    Net net;
    // The rule the test leans on: one row for each session, date, call and name. Since the name is
    // part of it, family members can share a call.
    net.dm.netDb.exec(QStringLiteral(
        "CREATE UNIQUE INDEX checkin_once ON checkin (session, date, callsign, name);"));
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    // Copying the run state puts the second station into the same running session, so its
    // check-ins would fall under the same session and date.
    RunState otherRun = net.run;
    data::DataModule other(net.home.paths(), net.clock);
    // Has to happen before the first check-in below, because the second station must read its rows
    // while there are none.
    other.openDatabaseFiles();
    CheckinEntry otherEntry(other, otherRun, net.clock);
    const int people = net.stored(QStringLiteral("SELECT count(*) FROM members"));

    QCOMPARE(net.roster(QStringLiteral("K9XYZ=John Smith")).result, Result::Added);
    QCOMPARE(net.typed(QStringLiteral("W1NEW")).result, Result::AddedNewUser);
    QCOMPARE(net.entry.addAsTyped(QStringLiteral("VE3ABC")).result, Result::Added);
    // Confirms that the second station still knows of no check-in. If it had seen them, its own
    // look at the rows would find the duplicates and the store would never be asked.
    QCOMPARE(other.checkins.rowCount(), 0);

    // One call for each way in: a roster pick, typed text that needs the licence data, and a call
    // checked in as typed.
    const CheckinEntry::Outcome outcomes[] = {
        otherEntry.checkIn(test::rosterPick(other, QStringLiteral("K9XYZ=John Smith")),
                           QStringLiteral("K9XYZ")),
        otherEntry.checkIn(std::nullopt, QStringLiteral("W1NEW")),
        otherEntry.addAsTyped(QStringLiteral("VE3ABC")),
    };
    for (const CheckinEntry::Outcome& o : outcomes) {
        QCOMPARE(o.result, Result::Duplicate);
        QCOMPARE(o.message, QStringLiteral("Duplicate entry ignored"));
    }
    // The refused rows are gone from the second station's cursor, which is back to browsing,
    // and the licensee was not added to the roster a second time.
    QCOMPARE(other.checkins.rowCount(), 0);
    QCOMPARE(other.checkins.state(), data::TableCursor::State::Browse);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 3);
    // The one new person is Jane Doe, added by the first station. The second station also meets
    // her as a new licensee, and its refused check-in must not leave a second entry.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM members")), people + 1);
    // Another station is still checked in.
    QCOMPARE(otherEntry.checkIn(std::nullopt, QStringLiteral("N0CALL")).result, Result::Added);
    // The refusals concerned those rows alone; the second station can go on storing in the same
    // session.
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 4);
}

void TestCheckinEntry::runningSessionShownAgain()
{
    Net net;
    // showRunning tells whether it had to move to another session. It returns false with no net
    // running and also when the running one is already shown.
    QVERIFY(!net.workflow.showRunning());
    net.workflow.startSession(QStringLiteral("Old Net"), {}, QStringLiteral("HAM"));
    net.workflow.endSession();
    net.clock.set(kStart.addDays(7));
    const QString id = net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    // A session is known by identifier and date together, so the right identifier with last week's
    // date is not the running session.
    QVERIFY(net.workflow.isRunning(id, QStringLiteral("07/10/2026")));
    QVERIFY(!net.workflow.isRunning(id, QStringLiteral("07/03/2026")));
    QVERIFY(!net.workflow.showRunning());

    // Last week's session shown (History moved the tab): the running one comes back.
    QVERIFY(net.dm.sessions.next());
    QCOMPARE(net.dm.sessions.text(QStringLiteral("netname")), QStringLiteral("Old Net"));
    QVERIFY(net.workflow.showRunning());
    QCOMPARE(net.dm.sessions.text(QStringLiteral("session")), id);
    QCOMPARE(net.dm.sessions.text(QStringLiteral("date")), QStringLiteral("07/10/2026"));

    // Ended, a shown older session stays shown for late check-ins.
    net.workflow.endSession();
    // With no net running there is nothing to return to, so the cursor must stay where the
    // operator put it.
    QVERIFY(net.dm.sessions.next());
    QVERIFY(!net.workflow.showRunning());
    QCOMPARE(net.dm.sessions.text(QStringLiteral("netname")), QStringLiteral("Old Net"));
}

void TestCheckinEntry::netState_data()
{
    QTest::addColumn<bool>("hasSession");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("stime");
    QTest::addColumn<QString>("etime");
    // The stored times are in 24 hours and the shown ones in 12. The last column says that the
    // session belongs to another station, in which case "running" says nothing about it.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("running") << true << true << "19:02"
                             << ""
                             << "Net running since 7:02 PM" << false;
    QTest::newRow("morning") << true << true << "9:05"
                             << ""
                             << "Net running since 9:05 AM" << false;
    QTest::newRow("closed") << true << false << "19:02"
                            << "19:48"
                            << "Net closed at 7:48 PM" << false;
    // Hour 0 is shown as 12 AM, so "0:15" becomes 12:15 AM. It is earlier on the clock than the
    // start because the net ran past midnight.
    QTest::newRow("midnight") << true << false << "23:30"
                              << "0:15"
                              << "Net closed at 12:15 AM" << false;
    // The same times as in the row for another station below, with a different text: this station
    // knows its own net is not running, so a missing end time means it was never entered.
    QTest::newRow("never ended") << true << false << "19:02"
                                 << ""
                                 << "Net closed, no end time" << false;
    // Text that cannot be read as a time is shown as it stands.
    QTest::newRow("hand-typed end") << true << false << ""
                                    << "late"
                                    << "Net closed at late" << false;
    QTest::newRow("no session") << false << false << ""
                                << ""
                                << "" << false;
    // For another station's net a missing end time is the only sign there is, so it is taken to be
    // still running.
    QTest::newRow("another station's") << true << false << "19:02"
                                       << ""
                                       << "Net running since 7:02 PM" << true;
    // A stored end time outweighs this station's belief that the net is running.
    QTest::newRow("this station's, ended by another") << true << true << "19:02"
                                                      << "19:48"
                                                      << "Net closed at 7:48 PM" << false;
    QTest::newRow("another station's, ended") << true << false << "19:02"
                                              << "19:48"
                                              << "Net closed at 7:48 PM" << true;
}

void TestCheckinEntry::netState()
{
    QFETCH(bool, hasSession);
    QFETCH(bool, running);
    QFETCH(QString, stime);
    QFETCH(QString, etime);
    QFETCH(QString, shown);
    QFETCH(bool, elsewhere);
    QCOMPARE(netStateText(hasSession, running, stime, etime, elsewhere), shown);
}

void TestCheckinEntry::licenceStandingAtCheckin_data()
{
    // How the station is entered: "typed" (Enter), "roster" (a roster item), "as typed"
    // (Ctrl+Enter); the service of the net; the newest grant date of the data; the status line,
    // and the check-in stored ("CALL|Name").
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QDate>("dataDate");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stored");

    // Thirteen days before the clock's date, against 44 days for the other. Data may have to be
    // recent before the absence of a call in it means anything, and the two dates fall on either
    // side of that limit.
    const QDate fresh(2026, 6, 20); // the clock says 07/03/2026
    const QDate stale(2026, 5, 20);
    // What follows the check-in in the line is information. A licence that needs attention is
    // named before it instead, as in the rows for expired and cancelled licences.
    QTest::newRow("licence: class and expiry")
        << u"typed"_s << u"w1gen"_s << u"HAM"_s << fresh
        << u"W1GEN Gene Ral checked in, 1 in the net, new on the roster. General, expires "
           "03/2031"_s
        << u"W1GEN|Gene Ral"_s;
    // A sentence of its own starts upper case; within one, it goes on lower case.
    QTest::newRow("licence without a class")
        << u"typed"_s << u"w1noc"_s << u"HAM"_s << fresh
        << u"W1NOC No Class checked in, 1 in the net, new on the roster. Expires 01/2030"_s
        << u"W1NOC|No Class"_s;
    // The typed N3OLD is nobody's call any more. The licence row that names it as the previous
    // call leads to W3NOC, and the check-in is stored under the new call.
    QTest::newRow("former call, the new licence without a class")
        << u"typed"_s << u"n3old"_s << u"HAM"_s << fresh
        << u"W3NOC Nell Oc checked in (N3OLD typed), 1 in the net, new on the roster. N3OLD now "
           "holds W3NOC, expires 01/2030"_s
        << u"W3NOC|Nell Oc"_s;
    QTest::newRow("roster call: its licence")
        << u"roster"_s << u"K9XYZ=John Smith"_s << u"HAM"_s << fresh
        << u"K9XYZ John Smith checked in, 1 in the net. Amateur Extra, expires 11/2027"_s
        << u"K9XYZ|John Smith"_s;
    QTest::newRow("expired") << u"typed"_s << u"W1EXP"_s << u"HAM"_s << fresh
                             << u"W1EXP: licence expired 02/2024. W1EXP Old Timer checked in, 1 "
                                "in the net, new on the roster"_s
                             << u"W1EXP|Old Timer"_s;
    // The status alone does not settle it: this licence is marked active, but its expiry of
    // 01/31/2026 lies before the clock's 07/03/2026.
    QTest::newRow("active, but past its expiry")
        << u"typed"_s << u"W1LATE"_s << u"HAM"_s << fresh
        << u"W1LATE: licence expired 01/2026. W1LATE Late Renewer checked in, 1 in the net, new "
           "on the roster"_s
        << u"W1LATE|Late Renewer"_s;
    // The month shown is that of the cancellation, 07/2024, and not the expiry of 2030 that the
    // row still carries.
    QTest::newRow("cancelled") << u"typed"_s << u"W1CAN"_s << u"HAM"_s << fresh
                               << u"W1CAN: licence cancelled 07/2024. W1CAN Can Celled checked "
                                  "in, 1 in the net, new on the roster"_s
                               << u"W1CAN|Can Celled"_s;
    // Without a cancellation date the line gives the standing and no month.
    QTest::newRow("terminated") << u"typed"_s << u"W1TRM"_s << u"HAM"_s << fresh
                                << u"W1TRM: licence terminated. W1TRM Term Inated checked in, 1 "
                                   "in the net, new on the roster"_s
                                << u"W1TRM|Term Inated"_s;
    QTest::newRow("roster call not in recent data")
        << u"roster"_s << u"N0CALL=Ann Other"_s << u"HAM"_s << fresh
        << u"N0CALL: not in the licence data. N0CALL Ann Other checked in, 1 in the net"_s
        << u"N0CALL|Ann Other"_s;
    // The same entry as in the row above, but with old data: a call missing there may simply be
    // newer than the data, so the operator is told nothing.
    QTest::newRow("roster call not in older data")
        << u"roster"_s << u"N0CALL=Ann Other"_s << u"HAM"_s << stale
        << u"N0CALL Ann Other checked in, 1 in the net"_s << u"N0CALL|Ann Other"_s;
    QTest::newRow("as typed, not in recent data")
        << u"as typed"_s << u"kx9new"_s << u"HAM"_s << fresh
        << u"KX9NEW: not in the licence data. KX9NEW checked in as typed, without a name, 1 in "
           "the net"_s
        << u"KX9NEW|"_s;
    // The warning speaks of W1EXP, whose licence it is, and the check-in keeps W1EXP/4.
    QTest::newRow("portable call: the licence of its home call")
        << u"as typed"_s << u"w1exp/4"_s << u"HAM"_s << fresh
        << u"W1EXP: licence expired 02/2024. W1EXP/4 checked in as typed, without a name, 1 in "
           "the net"_s
        << u"W1EXP/4|"_s;
    // N1ABC now holds K1ZZZ; the roster knows her under N1ABC.
    QTest::newRow("former call on the roster")
        << u"roster"_s << u"N1ABC=Nina Able"_s << u"HAM"_s << fresh
        << u"N1ABC Nina Able checked in, 1 in the net. N1ABC now holds K1ZZZ, General, expires "
           "05/2033"_s
        << u"N1ABC|Nina Able"_s;
    // K1ZZZ is not on the roster, but its licence names N1ABC as the former call, and that is Nina
    // Able's entry. Her name comes from there, the check-in goes under the new call, and she is
    // not reported as new.
    QTest::newRow("new call typed: the roster entry of the former")
        << u"typed"_s << u"k1zzz"_s << u"HAM"_s << fresh
        << u"K1ZZZ Nina Able checked in, 1 in the net. N1ABC now holds K1ZZZ, General, expires "
           "05/2033"_s
        << u"K1ZZZ|Nina Able"_s;
    QTest::newRow("former call typed, not on the roster")
        << u"typed"_s << u"n2old"_s << u"HAM"_s << fresh
        << u"W2NOW Walt Now checked in (N2OLD typed), 1 in the net, new on the roster. N2OLD now "
           "holds W2NOW, Technician, expires 08/2030"_s
        << u"W2NOW|Walt Now"_s;
    // K9XYZ has no GMRS licence. Its amateur licence is reported all the same, rather than a
    // warning that the call is missing.
    QTest::newRow("amateur on the roster of a GMRS net")
        << u"roster"_s << u"K9XYZ=John Smith"_s << u"GMRS"_s << fresh
        << u"K9XYZ John Smith checked in, 1 in the net. Amateur Extra, expires 11/2027"_s
        << u"K9XYZ|John Smith"_s;
}

void TestCheckinEntry::licenceStandingAtCheckin()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, service);
    QFETCH(QDate, dataDate);
    QFETCH(QString, line);
    QFETCH(QString, stored);

    Net net;
    net.addMember(u"N1ABC"_s, u"Nina Able"_s, u"Avon"_s, true);
    // One licence for each case in the rows. K9XYZ is already there and gets a class and an
    // expiry. The last column is the former call, which ties K1ZZZ to N1ABC, W2NOW to N2OLD and
    // W3NOC to N3OLD. Blank dates and classes are deliberate and show what the line leaves out.
    net.dm.licenceDb.exec(
        u"UPDATE HEN SET opclass = 'E', expires = '11/30/2027' WHERE callsign = 'K9XYZ';"
        "INSERT INTO HEN (callsign, name, city, status, expires, cancelled, opclass, prevcall) "
        "VALUES ('W1GEN', 'GENE RAL', 'X', 'A', '03/15/2031', '', 'G', ''),"
        " ('W1EXP', 'OLD TIMER', 'X', 'E', '02/10/2024', '', 'T', ''),"
        " ('W1LATE', 'LATE RENEWER', 'X', 'A', '01/31/2026', '', 'G', ''),"
        " ('W1CAN', 'CAN CELLED', 'X', 'C', '02/10/2030', '07/04/2024', 'T', ''),"
        " ('W1TRM', 'TERM INATED', 'X', 'T', '02/10/2030', '', 'T', ''),"
        " ('K1ZZZ', 'NINA ABLE', 'X', 'A', '05/01/2033', '', 'G', 'N1ABC'),"
        " ('W2NOW', 'WALT NOW', 'X', 'A', '08/01/2030', '', 'T', 'N2OLD'),"
        " ('W1NOC', 'NO CLASS', 'X', 'A', '01/15/2030', '', '', ''),"
        " ('W3NOC', 'NELL OC', 'X', 'A', '01/15/2030', '', '', 'N3OLD');"_s);
    // Gives both licence tables the same newest grant date. The one bound value is used twice
    // through ?1.
    net.dm.licenceDb.scalar(
        u"INSERT INTO licence_data (tablename, newest) VALUES ('HEN', ?1), ('GEN', ?1)"_s,
        {dataDate.toString(Qt::ISODate)});
    net.workflow.startSession(u"Net"_s, {}, service);
    const int people = net.stored(u"SELECT count(*) FROM members"_s);

    const CheckinEntry::Outcome out = how == u"as typed"_s ? net.entry.addAsTyped(text)
                                      : how == u"roster"_s ? net.roster(text)
                                                           : net.typed(text);
    // The check-in is made whatever the licence data says.
    QCOMPARE(checkinStatusLine(out, net.dm.checkins.rowCount()), line);
    // Checked besides the line because the two can differ: a former call that was typed appears in
    // the line, while the row holds the new one.
    QCOMPARE(net.lastCheckin(), stored);
    // A roster entry found through a former call is no new person.
    if (text == u"k1zzz"_s)
        QCOMPARE(net.stored(u"SELECT count(*) FROM members"_s), people);
}

void TestCheckinEntry::serviceModeChoosesTable()
{
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("GMRS"));
    // W1NEW has an amateur licence only, and a GMRS net does not fall back on it to add someone
    // new.
    QCOMPARE(net.typed(QStringLiteral("W1NEW")).result, Result::NotFound);
    // With no service chosen, the GMRS call is not found either.
    net.run.service.reset();
    QCOMPARE(net.typed(QStringLiteral("WRAB123")).result, Result::NotFound);
    // The service is read from the run state at each check-in, so changing it takes effect within
    // the running session.
    net.run.service = licence::Service::Gmrs;
    QCOMPARE(net.typed(QStringLiteral("WRAB123")).result, Result::AddedNewUser);
}

void TestCheckinEntry::longLicenceNameFitsTheRoster()
{
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    QCOMPARE(net.typed(QStringLiteral("W2LONG")).result, Result::AddedNewUser);
    const QString name = net.dm.checkins.text(QStringLiteral("name"));
    // The licence name is far longer than 50 characters. It has to be shortened on the way, or the
    // roster would refuse the person and the check-in with them.
    QVERIFY(name.size() <= 50);
    QVERIFY(name.startsWith(QStringLiteral("The Very Long Named")));
}

void TestCheckinEntry::noSessionToCheckInTo()
{
    Net net;
    // Both calls are known, one from the licence data and one from the roster, so the missing
    // session is the only reason to refuse them.
    QCOMPARE(net.typed(QStringLiteral("W1NEW")).result, Result::NoSession);
    QCOMPARE(net.roster(QStringLiteral("K9XYZ=John Smith")).result, Result::NoSession);
    QCOMPARE(net.stored(QStringLiteral("SELECT count(*) FROM checkin")), 0);
}

void TestCheckinEntry::failedStoreListsNothing_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("message");
    // The disk full under net.db (the file may grow no more), and a database this station
    // may only read.
    QTest::newRow("disk full") << true << u"database or disk is full"_s;
    QTest::newRow("read only") << false << u"readonly"_s;
}

void TestCheckinEntry::failedStoreListsNothing()
{
    QFETCH(bool, diskFull);
    QFETCH(QString, message);
    Net net;
    net.workflow.startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    // Either setting applies to this station's connection and makes its writes fail in a real way.
    // Limiting the file to its present number of pages lets rows in until a new page is needed,
    // while query_only refuses the very first. stored() has its own connection and can still read.
    net.dm.netDb.exec(diskFull ? u"PRAGMA max_page_count = "_s +
                                     net.dm.netDb.scalar(u"PRAGMA page_count"_s).toString()
                               : u"PRAGMA query_only = ON"_s);
    // Check-ins go in while the last page has room; the first that needs another fails.
    CheckinEntry::Outcome failed;
    // Counts the successes and so is also the number in the call that failed: after K0AB to K6AB,
    // for instance, it is 7 and K7AB is the one refused.
    int stored = 0;
    // The limit keeps the test from running on if nothing fails. The last result would then be
    // Added, and the next check would report it.
    for (; stored < 2000; ++stored) {
        failed =
            net.entry.addLine(u"K%1AB"_s.arg(stored), QString(30, u'x'), QString(30, u'y'), false);
        if (failed.result != Result::Added)
            break;
    }
    QCOMPARE(failed.result, Result::Failed);
    QVERIFY2(failed.message.contains(message), qPrintable(failed.message));
    // The operator is told; nothing is listed or counted that the store does not hold.
    QCOMPARE(checkinStatusLine(failed, net.dm.checkinList().rowCount()), failed.message);
    // The list on screen and the cursor must both agree with what was stored; a row left over from
    // the failed insert would make either one too long.
    QCOMPARE(net.dm.checkinList().rowCount(), stored);
    QCOMPARE(net.dm.checkins.rowCount(), stored);
    QCOMPARE(net.dm.checkins.state(), data::TableCursor::State::Browse);
    // A licensee whose check-in fails joins no roster either.
    if (!diskFull) { // a shorter row may still fit the last page
        const int people = net.stored(u"SELECT count(*) FROM members"_s);
        // Both the person and the check-in would be new here. If the person were kept although the
        // check-in failed, the roster would grow by someone who never joined a net.
        QCOMPARE(net.typed(u"W1NEW"_s).result, Result::Failed);
        QCOMPARE(net.dm.people().rowCount(), people);
    }

    // Freed again, the next check-in goes in with its own time, and the failed one never does.
    net.dm.netDb.exec(u"PRAGMA query_only = OFF; PRAGMA max_page_count = 1073741823"_s);
    // Moves the clock on, so that the new check-in's time can be told from that of the failed one.
    net.clock.advance(60'000);
    QCOMPARE(net.entry.addAsTyped(u"N1NEW"_s).result, Result::Added);
    QCOMPARE(net.stored(u"SELECT count(*) FROM checkin"_s), stored + 1);
    // Looks for the call that was refused, which must not slip in with the next successful write.
    QCOMPARE(net.stored(u"SELECT count(*) FROM checkin WHERE callsign = 'K%1AB'"_s.arg(stored)), 0);
    QCOMPARE(net.dm.checkinList().rowCount(), stored + 1);
    // The list counts from 0, so index "stored" is the row just added. Its time must be the
    // present one and not a value kept from the failed attempt.
    QCOMPARE(net.dm.checkinList().checkinAt(stored).arrived, net.clock.now());
}

void TestCheckinEntry::sessionDeletedElsewhereRefusesCheckins()
{
    Net net;
    net.workflow.startSession(u"Last Week"_s, u"Bob"_s, u"HAM"_s);
    net.workflow.endSession();
    // Lets the two sessions start at different times, so that Last Week is plainly the older one.
    net.clock.advance(3'600'000);
    const QString id = net.workflow.startSession(u"Net"_s, u"Bob"_s, u"HAM"_s);
    QCOMPARE(net.entry.addAsTyped(u"K1AAA"_s).result, Result::Added);
    const data::SessionKey running{id, net.dm.sessions.text(data::field::sessions::date)};
    // Read while the session still exists, because its row id and values are needed for the notice
    // of its deletion.
    const data::Session gone = *net.dm.store().session(running);

    // Another station deletes the running session, and says so.
    {
        data::Connection other;
        other.open(net.home.paths().file(u"net.db"_s));
        // Goes straight to the file, so this station's cursor knows nothing of it until the change
        // is handed over below.
        other.exec(u"DELETE FROM checkin; DELETE FROM sessions WHERE session = '%1'"_s.arg(id));
    }
    QJsonObject row;
    const QList<data::FieldDef> fields = data::sessionFields();
    const QVariantList values = data::valuesOf(gone);
    // Builds the row as the notice carries it, with field names in lower case. Names and values
    // are paired by position, so both lists have to follow the same order of fields.
    for (qsizetype i = 0; i < fields.size(); ++i)
        row.insert(fields[i].name.toLower(), QJsonValue::fromVariant(values[i]));
    net.dm.takeChangeFromElsewhere(data::SharedChange{
        data::field::sessions::table, data::SharedChange::Op::Delete, gone.rowid, row});
    // With its row gone the cursor has moved to the neighbouring session. This is the situation
    // under test: check-ins that simply followed the cursor would now end up in Last Week.
    QCOMPARE(net.dm.sessions.text(data::field::sessions::netName), u"Last Week"_s);

    // The next check-ins are refused, not filed into last week's net.
    for (const QString& call : {u"W1AW"_s, u"N0CALL"_s}) {
        const CheckinEntry::Outcome refused =
            call == u"W1AW"_s ? net.entry.addAsTyped(call) : net.typed(call);
        // Refused and not NoSession: a session is shown and the run state still names one, but
        // that one is gone.
        QCOMPARE(refused.result, Result::Refused);
        QCOMPARE(refused.message,
                 u"The session %1 of %2 no longer exists. The check-in of %3 was not stored."_s.arg(
                     id, running.date, call));
    }
    // The only earlier check-in was deleted along with the session, so a single row here would be
    // one of the refused ones.
    QCOMPARE(net.stored(u"SELECT count(*) FROM checkin"_s), 0);
    QCOMPARE(net.dm.checkinList().rowCount(), 0);

    // A session the operator starts takes them again (the window has followed the running
    // net's end by then).
    net.workflow.followEnd();
    QVERIFY(!net.workflow.running());
    net.clock.advance(60'000);
    net.workflow.startSession(u"Net"_s, u"Bob"_s, u"HAM"_s);
    QCOMPARE(net.entry.addAsTyped(u"W1AW"_s).result, Result::Added);
}

void TestCheckinEntry::checkinSurvivesKilledProcess()
{
    test::TempHome home;
    const AppPaths paths = home.paths();
    {
        // The inner block closes this process's databases before the child opens the same files.
        FixedClock clock(kStart);
        data::DataModule dm(paths, clock);
        dm.openDatabases();
        dm.members.append();
        dm.members.setValue(QStringLiteral("callsign"), QStringLiteral("K9XYZ"));
        dm.members.setValue(QStringLiteral("Name"), QStringLiteral("John Smith"));
        dm.members.post();
    }
    QProcess child;
    // The helper exits with 2 or 3 when it is called wrongly or its check-in is not stored, and it
    // kills itself only after a stored one.
    child.start(QStringLiteral(VANDREL_CHECKINKILL), {paths.programDir, paths.dataDir});
    QVERIFY(child.waitForFinished(30'000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // killed, not a clean exit
    data::Connection c;
    c.open(paths.file(QStringLiteral("net.db")));
    // Joins on session and date, so both rows must have survived: the check-in and the session it
    // belongs to.
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM checkin c JOIN sessions s"
                                     " ON c.session = s.session AND c.date = s.date"
                                     " WHERE c.callsign = 'K9XYZ' AND s.netname = 'Kill Net'"))
                 .toInt(),
             1);
}

// Nothing here opens a window, so the main function without a GUI is enough and the tests need no
// display.
QTEST_GUILESS_MAIN(TestCheckinEntry)
#include "tst_checkinentry.moc"
