// Two stations logging one net on a private PostgreSQL server: what one stores shows at the
// other without anything done there, and the server's rules settle what both do at once.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/outbox.h"
#include "core/data/sharedlink.h"
#include "core/data/sharedschema.h"
#include "core/data/sqlite.h"
#include "core/session/checkinentry.h"
#include "core/session/sessionworkflow.h"
#include "core/transfer/netmerge.h"
#include "pgfixture.h"
#include "pgtestserver.h"
#include "rosterpick.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace Qt::StringLiterals;
using Result = CheckinEntry::Result;

namespace {

const QDateTime kStart(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// One station: its own home (net.cfg, shared.ini, fcc.db) on the shared net data.
struct Station
{
    explicit Station(const SharedDbSettings& server)
    {
        home.makeDataDir();
        saveSharedDbChoice(home.paths(), {true, server});
        dm.openDatabases();
    }

    test::TempHome home;
    FixedClock clock{kStart};
    RunState run;
    data::DataModule dm{home.paths(), clock};
    SessionWorkflow workflow{dm, run, clock};
    CheckinEntry entry{dm, run, clock};
};

// While it lives, packets from this machine to the port are dropped without an answer, as on a
// link that went dead: nothing tells the station, which must find out by itself. The port is
// held in a set whose entries expire, so a test killed before it lifts the cut leaves no dead
// port behind for long.
class SilentLink
{
public:
    explicit SilentLink(quint16 port)
        : m_table(u"vandrel_test_%1"_s.arg(QCoreApplication::applicationPid()))
    {
        const QList<QStringList> steps{
            {u"add"_s, u"table"_s, u"inet"_s, m_table},
            {u"add"_s, u"set"_s, u"inet"_s, m_table, u"cut"_s, u"{"_s, u"type"_s,
             u"inet_service;"_s, u"flags"_s, u"timeout;"_s, u"}"_s},
            {u"add"_s, u"chain"_s, u"inet"_s, m_table, u"out"_s, u"{"_s, u"type"_s, u"filter"_s,
             u"hook"_s, u"output"_s, u"priority"_s, u"0;"_s, u"}"_s},
            {u"add"_s, u"rule"_s, u"inet"_s, m_table, u"out"_s, u"ip"_s, u"daddr"_s, u"127.0.0.1"_s,
             u"tcp"_s, u"dport"_s, u"@cut"_s, u"drop"_s},
            {u"add"_s, u"element"_s, u"inet"_s, m_table, u"cut"_s, u"{"_s, QString::number(port),
             u"timeout"_s, u"120s"_s, u"}"_s},
        };
        for (const QStringList& step : steps)
            if (m_error = nft(step); !m_error.isEmpty())
                return;
    }
    ~SilentLink() { lift(); }
    SilentLink(const SilentLink&) = delete;
    SilentLink& operator=(const SilentLink&) = delete;

    // Empty when the link is cut, else why not (no nft, no right to change the firewall).
    const QString& error() const { return m_error; }
    void lift()
    {
        if (!m_lifted)
            nft({u"delete"_s, u"table"_s, u"inet"_s, m_table});
        m_lifted = true;
    }

private:
    static QString nft(const QStringList& args)
    {
        QProcess p;
        p.start(u"nft"_s, args);
        if (!p.waitForFinished(10000))
            return u"nft did not run: "_s + p.errorString();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return u"nft "_s + args.join(u' ') + u": "_s +
                   QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }

    QString m_table;
    QString m_error;
    bool m_lifted = false;
};

QStringList calls(const data::TableCursor& c)
{
    QStringList out;
    for (int r = 0; r < c.rowCount(); ++r)
        out << c.valueAt(r, u"callsign"_s).toString();
    return out;
}

} // namespace

class TestSharedNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void storedAtOneShownAtTheOther();
    void serverOutOfReachAtStart();
    void sessionStartedElsewhereIsFollowedFromTheNewest();
    void endSessionEndsThisStationsOwn();
    void sessionDeletedElsewhereIsNoticed();
    void changesTakenFromTheNotificationAlone();
    void checkinsKeptWhileTheServerIsDown();
    void outboxSentOnceWhateverHappenedMeanwhile();
    void changesToSentCheckinsMadeOffline();
    void serverGoneWithoutAWord();
    void rowsWithoutACallSignAreNotShown();

private:
    SharedDbSettings settings() const { return m_server->superuserSettings(u"net"_s); }
    std::unique_ptr<test::PgTestServer> m_server;
};

void TestSharedNet::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
}

void TestSharedNet::init()
{
    const QString error = m_server->recreateDatabase(u"net"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSharedNet::storedAtOneShownAtTheOther()
{
    Station a(settings());
    Station b(settings());
    QVERIFY2(a.dm.isShared() && a.dm.sharedNotice().isEmpty(), qPrintable(a.dm.sharedNotice()));
    QVERIFY(b.dm.isShared());

    // A person added at one station is on the other's roster.
    a.dm.members.append();
    a.dm.members.setValue(u"callsign"_s, u"k9xyz"_s);
    a.dm.members.setValue(u"Name"_s, u"john smith"_s);
    a.dm.members.post();
    QTRY_COMPARE(calls(b.dm.members), QStringList{u"K9XYZ"_s});
    QCOMPARE(b.dm.quickSearchItems(), QStringList{u"K9XYZ=John Smith"_s});

    // A session started at one is the other's shown session; both check stations in to it.
    const QString id = a.workflow.startSession(u"Net"_s, u"Ann"_s, u"HAM"_s);
    QTRY_COMPARE(b.dm.sessions.text(u"session"_s), id);
    QCOMPARE(a.entry.checkIn(test::rosterPick(a.dm, u"K9XYZ=John Smith"_s), u"K9XYZ"_s).result,
             Result::Added);
    b.run.service = licence::Service::Ham;
    QCOMPARE(b.entry.addAsTyped(u"n0call"_s).result, Result::Added);
    QTRY_COMPARE(calls(a.dm.checkins), (QStringList{u"K9XYZ"_s, u"N0CALL"_s}));
    QTRY_COMPARE(calls(b.dm.checkins), (QStringList{u"K9XYZ"_s, u"N0CALL"_s}));

    // The one already in is a duplicate at the other station too.
    const CheckinEntry::Outcome again =
        b.entry.checkIn(test::rosterPick(b.dm, u"K9XYZ=John Smith"_s), u"K9XYZ"_s);
    QCOMPARE(again.result, Result::Duplicate);

    // A ticked flag and a deleted check-in follow.
    a.dm.checkins.first();
    a.dm.checkins.edit();
    a.dm.checkins.setValue(u"traffic"_s, true); // stored at once
    QTRY_VERIFY(b.dm.checkins.valueAt(0, u"traffic"_s).toBool());
    // Both stations edit the same check-in: the later store wins, and both show it.
    a.dm.checkins.first();
    b.dm.checkins.first();
    a.dm.checkins.edit();
    a.dm.checkins.setValue(u"name"_s, u"Jon Smith"_s);
    b.dm.checkins.edit();
    b.dm.checkins.setValue(u"name"_s, u"Johnny Smith"_s);
    a.dm.checkins.post();
    QTest::qWait(50); // A's change reaches B while B is still typing, and waits there
    QCOMPARE(b.dm.checkins.text(u"name"_s), u"Johnny Smith"_s);
    b.dm.checkins.post();
    QTRY_COMPARE(a.dm.checkins.valueAt(0, u"name"_s).toString(), u"Johnny Smith"_s);
    QCOMPARE(b.dm.checkins.valueAt(0, u"name"_s).toString(), u"Johnny Smith"_s);
    // Again with A's change not yet taken at B when B stores: its row, older than B's, must
    // not put A's name back at B.
    a.dm.checkins.first();
    b.dm.checkins.first();
    a.dm.checkins.edit();
    a.dm.checkins.setValue(u"name"_s, u"John Smith"_s);
    a.dm.checkins.post();
    a.dm.sharedLink()->flush(); // on the server before B stores
    b.dm.checkins.edit();
    b.dm.checkins.setValue(u"name"_s, u"J. Smith"_s);
    b.dm.checkins.post();
    QTRY_COMPARE(a.dm.checkins.valueAt(0, u"name"_s).toString(), u"J. Smith"_s);
    QTest::qWait(100);
    QCOMPARE(b.dm.checkins.valueAt(0, u"name"_s).toString(), u"J. Smith"_s);
    b.dm.checkins.last();
    b.dm.checkins.remove();
    QTRY_COMPARE(calls(a.dm.checkins), QStringList{u"K9XYZ"_s});

    // End Session at one station ends it at the other.
    a.clock.set(kStart.addSecs(3600));
    a.workflow.endSession();
    QTRY_COMPARE(b.dm.sessions.text(u"etime"_s), u"20:05"_s);

    // A net added at one is on the other's list.
    a.dm.nets.append();
    a.dm.nets.setValue(u"name"_s, u"Thursday Net"_s);
    a.dm.nets.setValue(u"Sced"_s, u"Thursdays"_s);
    a.dm.nets.setValue(u"purp"_s, u"Practice"_s);
    a.dm.nets.post();
    QTRY_COMPARE(b.dm.nets.rowCount(), 1);

    // Nothing went to the stations' own net.db files, and export and merge, which work on
    // those, say why they cannot run.
    QVERIFY(!a.dm.netDb.isOpen() && !b.dm.netDb.isOpen());
    QVERIFY(sharedTransferRefusal(a.dm).contains(data::serverName(settings())));
}

void TestSharedNet::sessionStartedElsewhereIsFollowedFromTheNewest()
{
    // Last week's net is on the database. A logger showing it follows tonight's session when
    // net control starts it; a station looking at an older session, or running its own, does
    // not move.
    Station a(settings());
    const QString lastWeek = a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    a.workflow.endSession();
    a.clock.set(kStart.addDays(7));
    const QString older = a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    a.workflow.endSession();
    QTRY_COMPARE(a.dm.sharedLink()->queuedWrites(), 0);
    Station logger(settings());
    Station looker(settings());
    Station other(settings());
    QCOMPARE(logger.dm.sessions.text(u"session"_s), older);
    QVERIFY(looker.dm.sessions.next());
    QCOMPARE(looker.dm.sessions.text(u"session"_s), lastWeek);
    other.clock.set(kStart.addDays(14));
    const QString own = other.workflow.startSession(u"Relay net"_s, {}, u"HAM"_s);
    QTRY_COMPARE(other.dm.sharedLink()->queuedWrites(), 0);

    a.clock.set(kStart.addDays(14).addSecs(60));
    const QString tonight = a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    QTRY_COMPARE(logger.dm.sessions.rowCount(), 4);
    QCOMPARE(logger.dm.sessions.text(u"session"_s), tonight);
    QCOMPARE(logger.entry.addAsTyped(u"K9XYZ"_s).result, Result::Added);
    QTRY_COMPARE(calls(a.dm.checkins), QStringList{u"K9XYZ"_s});
    QTRY_COMPARE(looker.dm.sessions.rowCount(), 4);
    QCOMPARE(looker.dm.sessions.text(u"session"_s), lastWeek);
    QTRY_COMPARE(other.dm.sessions.rowCount(), 4);
    QCOMPARE(other.dm.sessions.text(u"session"_s), own);
}

void TestSharedNet::endSessionEndsThisStationsOwn()
{
    // Two nets on the air from one database: A's, and a later one started at B. End Session
    // (and the end on Quit) at A ends A's, whatever A shows, and B's runs on.
    Station a(settings());
    Station b(settings());
    const QString ours = a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    b.clock.set(kStart.addSecs(10 * 60));
    const QString theirs = b.workflow.startSession(u"Relay net"_s, {}, u"HAM"_s);
    QTRY_COMPARE(a.dm.sessions.rowCount(), 2);
    a.clock.set(kStart.addSecs(3600));
    QCOMPARE(a.workflow.endSession().result, SessionWorkflow::EndResult::Ended);
    QVERIFY(!a.workflow.running());

    data::PgConnection admin;
    admin.open(settings());
    const QString etime = u"SELECT coalesce(etime, '') FROM sessions WHERE session = $1"_s;
    QTRY_COMPARE(admin.scalar(etime, {ours}).toString(), u"20:05"_s);
    QCOMPARE(admin.scalar(etime, {theirs}).toString(), QString());
    QVERIFY(b.workflow.running());
    QCOMPARE(b.workflow.endSession().result, SessionWorkflow::EndResult::Ended);
    QTRY_COMPARE(admin.scalar(etime, {theirs}).toString(), u"19:15"_s);
}

void TestSharedNet::sessionDeletedElsewhereIsNoticed()
{
    // The session A runs is deleted at another station: A stops running it and says so, and its
    // next check-in is refused.
    Station a(settings());
    a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    QSignalSpy gone(&a.workflow, &SessionWorkflow::runningSessionGone);
    data::PgConnection admin;
    admin.open(settings());
    QTRY_COMPARE(admin.scalar(u"SELECT count(*) FROM sessions"_s).toInt(), 1);
    admin.exec(u"INSERT INTO sessions (session, date, stime, netname, mod) "
               u"VALUES ('older', '06/26/2026', '19:00', 'Net', '2026-06-26 19:00:00')"_s);
    admin.exec(u"DELETE FROM sessions WHERE session <> 'older'"_s);
    QTRY_VERIFY(!a.workflow.running());
    QCOMPARE(gone.size(), 1);
    QVERIFY2(gone[0][0].toString().contains(u"was deleted at another station"_s),
             qPrintable(gone[0][0].toString()));
    // Nor does the next check-in go into whichever session is shown now.
    a.run.service = licence::Service::Ham;
    QVERIFY(a.entry.addAsTyped(u"K9XYZ"_s).result != Result::Added);
    QTest::qWait(200);
    QCOMPARE(admin.scalar(u"SELECT count(*) FROM checkin"_s).toInt(), 0);
}

void TestSharedNet::changesTakenFromTheNotificationAlone()
{
    Station a(settings());
    Station b(settings());
    const QString id = a.workflow.startSession(u"Net"_s, u"Ann"_s, u"HAM"_s);
    QTRY_COMPARE(b.dm.sessions.text(u"session"_s), id);
    const QString date = b.dm.sessions.text(u"date"_s);
    a.run.service = licence::Service::Ham;
    QCOMPARE(a.entry.addAsTyped(u"K9XYZ"_s).result, Result::Added);
    QTRY_COMPARE(calls(b.dm.checkins), QStringList{u"K9XYZ"_s});

    // The server ends B's connection for reading: a read there would take B offline, so B
    // takes in what follows from the notifications alone.
    data::PgConnection admin;
    admin.open(settings());
    const int reader = b.dm.sharedLink()->connection().backendPid();
    QVERIFY(admin.scalar(u"SELECT pg_terminate_backend($1)"_s, {reader}).toBool());

    // A check-in of a session B does not show costs B nothing.
    admin.exec(u"INSERT INTO checkin (callsign, date, session, seq) "
               u"VALUES ('W1AW', $1, 'other', now())"_s,
               {date});
    QCOMPARE(a.entry.addAsTyped(u"N0CALL"_s).result, Result::Added);
    a.dm.checkins.first();
    a.dm.checkins.edit();
    a.dm.checkins.setValue(u"traffic"_s, true); // stored at once
    a.dm.members.append();
    a.dm.members.setValue(u"callsign"_s, u"W9ABC"_s);
    a.dm.members.post();
    QTRY_COMPARE(calls(b.dm.checkins), (QStringList{u"K9XYZ"_s, u"N0CALL"_s}));
    QTRY_VERIFY(b.dm.checkins.valueAt(0, u"traffic"_s).toBool());
    QTRY_COMPARE(calls(b.dm.members), QStringList{u"W9ABC"_s});
    a.dm.checkins.last();
    a.dm.checkins.remove();
    QTRY_COMPARE(calls(b.dm.checkins), QStringList{u"K9XYZ"_s});
    a.clock.set(kStart.addSecs(3600));
    a.workflow.endSession();
    QTRY_COMPARE(b.dm.sessions.text(u"etime"_s), u"20:05"_s);
    // Never offline meanwhile (which would have connected again and read it all).
    QVERIFY(b.dm.sharedLink()->isOnline());
    QCOMPARE(b.dm.sharedLink()->connection().backendPid(), reader);
}

void TestSharedNet::serverOutOfReachAtStart()
{
    SharedDbSettings gone = settings();
    gone.host = u"127.0.0.1"_s;
    gone.port = 1; // nothing listens there
    Station s(gone);
    QVERIFY(!s.dm.isShared());
    QVERIFY2(s.dm.sharedNotice().contains(u"127.0.0.1:1/net"_s), qPrintable(s.dm.sharedNotice()));
    QVERIFY(s.dm.sharedNotice().contains(u"(net.db)"_s));
    // The net goes on, on the station's own tables.
    QVERIFY(s.dm.netDb.isOpen());
    s.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    QCOMPARE(s.entry.addAsTyped(u"K9XYZ"_s).result, Result::Added);
    QVERIFY(sharedTransferRefusal(s.dm).isEmpty());
}

void TestSharedNet::checkinsKeptWhileTheServerIsDown()
{
    auto a = std::make_unique<Station>(settings());
    Station b(settings());
    a->dm.sharedLink()->setRetryInterval(100);
    b.dm.sharedLink()->setRetryInterval(100);
    const QString id = a->workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    QTRY_COMPARE(b.dm.sessions.text(u"session"_s), id);
    QCOMPARE(a->entry.addAsTyped(u"K1AAA"_s).result, Result::Added);
    QTRY_COMPARE(a->dm.sharedLink()->queuedWrites(), 0);

    // The server stops in the middle of the net; five stations check in at one station.
    m_server->stop();
    const QStringList five{u"W1A"_s, u"W1B"_s, u"W1C"_s, u"W1D"_s, u"W1E"_s};
    for (const QString& call : five)
        QCOMPARE(a->entry.addAsTyped(call).result, Result::Added);
    data::SharedLink& link = *a->dm.sharedLink();
    QTRY_VERIFY(!link.isOnline());
    QCOMPARE(link.waiting(), 5);
    QVERIFY2(link.stateText().contains(u"OFFLINE"_s) && link.stateText().contains(u"5 check-ins"_s),
             qPrintable(link.stateText()));
    QCOMPARE(calls(a->dm.checkins), QStringList{u"K1AAA"_s} + five);
    // The station still refuses a duplicate on its own; a person added is kept as well.
    QCOMPARE(a->entry.addAsTyped(u"W1A"_s).result, Result::Duplicate);
    a->dm.members.append();
    a->dm.members.setValue(u"callsign"_s, u"K2NEW"_s);
    a->dm.members.post();
    // A licensee is checked in and put on the roster.
    a->dm.licenceDb.exec(u"INSERT INTO HEN (callsign, name, city, status) VALUES ('W1NEW', "
                         u"'DOE, JANE', 'NEWINGTON', 'A')"_s);
    a->run.service = licence::Service::Ham;
    const int people = a->dm.members.rowCount();
    const CheckinEntry::Outcome licensee = a->entry.checkIn(std::nullopt, u"W1NEW"_s);
    QCOMPARE(licensee.result, Result::AddedNewUser);
    QCOMPARE(a->dm.members.state(), data::TableCursor::State::Browse);
    QCOMPARE(a->dm.members.rowCount(), people + 1);
    QCOMPARE(link.waiting(), 6);
    QVERIFY2(link.stateText().contains(u"6 check-ins wait and 2 other changes"_s),
             qPrintable(link.stateText()));
    a->dm.checkins.last();
    a->dm.checkins.remove(); // a queued check-in deleted before it went
    QCOMPARE(link.waiting(), 5);

    // Back: the five are sent once and in order, and both stations show the same list.
    QVERIFY(m_server->start().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(link.isOnline(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(b.dm.sharedLink()->isOnline(), 15000);
    QCOMPARE(link.waiting(), 0);
    const QStringList all = QStringList{u"K1AAA"_s} + five;
    QTRY_COMPARE(calls(a->dm.checkins), all);
    QTRY_COMPARE(calls(b.dm.checkins), all);
    QCOMPARE(link.connection()
                 .scalar(u"SELECT string_agg(callsign, ' ' ORDER BY rowid) FROM "
                         u"checkin"_s)
                 .toString(),
             all.join(u' '));
    QCOMPARE(link.connection()
                 .scalar(u"SELECT string_agg(callsign, ' ' ORDER BY callsign) FROM members"_s)
                 .toString(),
             u"K2NEW W1NEW"_s);
    QTRY_VERIFY(calls(b.dm.members).contains(u"W1NEW"_s));

    // A run that ends offline leaves its check-ins in the station's outbox for the next.
    m_server->stop();
    QCOMPARE(a->entry.addAsTyped(u"W1F"_s).result, Result::Added);
    const AppPaths paths = a->home.paths();
    a->dm.closeDatabases();
    QVERIFY(m_server->start().isEmpty());
    FixedClock clock(kStart);
    data::DataModule again(paths, clock);
    again.openDatabaseFiles();
    QVERIFY(again.isShared());
    QCOMPARE(again.sharedLink()->waiting(), 0);
    QTRY_COMPARE(calls(b.dm.checkins), all + QStringList{u"W1F"_s});
}

void TestSharedNet::outboxSentOnceWhateverHappenedMeanwhile()
{
    Station a(settings());
    a.dm.sharedLink()->setRetryInterval(60000);
    a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    const QString session = a.dm.sessions.text(u"session"_s);
    const QString date = a.dm.sessions.text(u"date"_s);
    QTRY_COMPARE(a.dm.sharedLink()->queuedWrites(), 0);
    m_server->stop();
    for (const char* call : {"K9XYZ", "W1AW", "N3DMG", "N0NEW"})
        QCOMPARE(a.entry.addAsTyped(QString::fromLatin1(call)).result, Result::Added);
    data::SharedLink& link = *a.dm.sharedLink();
    QTRY_VERIFY(!link.isOnline());
    QCOMPARE(link.waiting(), 4);
    QVERIFY(m_server->start().isEmpty());

    // Meanwhile another station checked K9XYZ in, and W1AW's first try had reached the
    // server although its answer never came back (the same row under the same uid).
    data::Outbox box;
    box.open(a.home.paths().file(u"outbox.db"_s));
    const std::vector<data::OutboxRow> queued = box.pending();
    box.close();
    QCOMPARE(queued.size(), std::size_t(4));
    // One row is damaged in the file: it is set aside, and the rows behind it still go.
    {
        data::Connection raw;
        raw.open(a.home.paths().file(u"outbox.db"_s));
        raw.exec(u"UPDATE outbox SET vals = substr(vals, 1, 12) WHERE vals LIKE '%N3DMG%'"_s);
    }
    data::PgConnection other;
    other.open(settings());
    other.exec(u"INSERT INTO checkin (callsign, session, date, seq) VALUES ('K9XYZ', $1, $2, "
               u"$3)"_s,
               {session, date, kStart.addSecs(-60).toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)});
    QStringList fields = queued[1].fields;
    QStringList marks;
    QVariantList values = queued[1].values;
    for (int i = 0; i < fields.size(); ++i) {
        fields[i] = fields[i].toLower();
        marks << u"$%1"_s.arg(i + 1);
    }
    values << queued[1].uid;
    other.exec(u"INSERT INTO checkin ("_s + fields.join(u", "_s) + u", uid) VALUES ("_s +
                   marks.join(u", "_s) + u", $%1)"_s.arg(fields.size() + 1),
               values);

    QSignalSpy back(&link, &data::SharedLink::reconnected);
    link.setRetryInterval(50);
    QTRY_VERIFY_WITH_TIMEOUT(link.isOnline(), 15000);
    QCOMPARE(back.size(), 1);
    const QStringList told = back[0][0].toStringList();
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].contains(u"N3DMG"_s) && told[0].contains(u"is damaged and was set aside"_s),
             qPrintable(told[0]));
    QCOMPARE(told[1], u"K9XYZ (19:05:09): Duplicate entry ignored"_s);
    QCOMPARE(link.waiting(), 0);
    QCOMPARE(other.scalar(u"SELECT string_agg(callsign, ' ' ORDER BY callsign) FROM checkin"_s)
                 .toString(),
             u"K9XYZ N0NEW W1AW"_s);
    QTRY_COMPARE(calls(a.dm.checkins), (QStringList{u"K9XYZ"_s, u"W1AW"_s, u"N0NEW"_s}));
}

void TestSharedNet::changesToSentCheckinsMadeOffline()
{
    // Check-ins the server holds already are ticked, edited and deleted while it is out of
    // reach: each is kept and goes when it is back, and none keeps the next check-in out.
    Station a(settings());
    Station b(settings());
    data::SharedLink& link = *a.dm.sharedLink();
    link.setRetryInterval(60000);
    a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    const QStringList sent{u"K1AAA"_s, u"K1BBB"_s, u"K1CCC"_s, u"K1DDD"_s};
    for (const QString& call : sent)
        QCOMPARE(a.entry.addAsTyped(call).result, Result::Added);
    QTRY_COMPARE(calls(b.dm.checkins), sent);
    QTRY_COMPARE(link.queuedWrites(), 0);
    // Once stored, the cursor and the model know each row by the server's identifier.
    const auto renumbered = [&a] {
        for (int r = 0; r < a.dm.checkins.rowCount(); ++r)
            if (data::isProvisional(a.dm.checkins.rowidAt(r)) ||
                a.dm.checkinList().rowOf(a.dm.checkins.rowidAt(r)) < 0)
                return false;
        return a.dm.checkinList().rowCount() == a.dm.checkins.rowCount();
    };
    QTRY_VERIFY(renumbered());

    m_server->stop();
    const auto at = [&a](const QString& call) {
        QVERIFY(a.dm.checkins.locate({u"callsign"_s}, {call}, false));
    };
    at(u"K1AAA"_s);
    a.dm.checkins.edit();
    QVERIFY_THROWS_NO_EXCEPTION(a.dm.checkins.setValue(u"traffic"_s, true)); // a tick
    QCOMPARE(a.dm.checkins.state(), data::TableCursor::State::Browse);
    at(u"K1BBB"_s);
    a.dm.checkins.edit();
    a.dm.checkins.setValue(u"name"_s, u"Bob"_s);
    QVERIFY_THROWS_NO_EXCEPTION(a.dm.checkins.post());
    at(u"K1CCC"_s);
    QVERIFY_THROWS_NO_EXCEPTION(a.dm.checkins.remove());
    at(u"K1DDD"_s);
    a.dm.checkins.edit();
    a.dm.checkins.setValue(u"name"_s, u"Dan"_s);
    QVERIFY_THROWS_NO_EXCEPTION(a.dm.checkins.post());
    QCOMPARE(a.entry.addAsTyped(u"W1NEXT"_s).result, Result::Added);
    QCOMPARE(a.dm.checkins.state(), data::TableCursor::State::Browse);
    QTRY_VERIFY(!link.isOnline());
    QCOMPARE(calls(a.dm.checkins), (QStringList{u"K1AAA"_s, u"K1BBB"_s, u"K1DDD"_s, u"W1NEXT"_s}));

    // Meanwhile another station deleted K1DDD: that edit alone is refused, and said.
    QVERIFY(m_server->start().isEmpty());
    data::PgConnection other;
    other.open(settings());
    other.exec(u"DELETE FROM checkin WHERE callsign = 'K1DDD'"_s);
    QSignalSpy back(&link, &data::SharedLink::reconnected);
    link.setRetryInterval(50);
    QTRY_VERIFY_WITH_TIMEOUT(link.isOnline(), 15000);
    QTRY_COMPARE(link.waiting(), 0);
    QCOMPARE(other
                 .scalar(u"SELECT string_agg(callsign || ':' || coalesce(name, '') || ':' || "
                         u"coalesce(traffic, false), ' ' ORDER BY rowid) FROM checkin"_s)
                 .toString(),
             u"K1AAA::true K1BBB:Bob:false W1NEXT::false"_s);
    QTRY_VERIFY(!back.isEmpty());
    const QString told = back[0][0].toStringList().join(u'\n');
    QVERIFY2(told.contains(u"K1DDD"_s), qPrintable(told));
    QTRY_COMPARE(calls(a.dm.checkins), (QStringList{u"K1AAA"_s, u"K1BBB"_s, u"W1NEXT"_s}));
    QTRY_COMPARE(calls(b.dm.checkins), (QStringList{u"K1AAA"_s, u"K1BBB"_s, u"W1NEXT"_s}));
    QVERIFY(b.dm.checkins.valueAt(0, u"traffic"_s).toBool());
}

void TestSharedNet::serverGoneWithoutAWord()
{
    // Over TCP, as a station elsewhere reaches the server; then the link goes dead without the
    // server closing anything. The check-in typed then waits a few seconds at most, is kept,
    // and goes out once the link is back.
    {
        data::PgConnection admin;
        admin.open(settings());
        data::migrateShared(admin);
        admin.execScript(
            u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "_s +
            data::quotedName(test::PgTestServer::role) +
            u"; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO "_s +
            data::quotedName(test::PgTestServer::role));
    }
    Station a(m_server->roleSettings(u"net"_s));
    QVERIFY2(a.dm.isShared(), qPrintable(a.dm.sharedNotice()));
    a.dm.sharedLink()->setRetryInterval(200);
    a.workflow.startSession(u"Net"_s, {}, u"HAM"_s);
    QTRY_COMPARE(a.dm.sharedLink()->queuedWrites(), 0);

    SilentLink cut(m_server->port());
    if (!cut.error().isEmpty())
        QSKIP(qPrintable(u"cannot cut the link: "_s + cut.error()));
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(a.entry.addAsTyped(u"K1AAA"_s).result, Result::Added);
    QTRY_VERIFY_WITH_TIMEOUT(!a.dm.sharedLink()->isOnline(), 15000);
    QVERIFY2(waited.elapsed() < 15000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(a.dm.sharedLink()->waiting(), 1);
    QCOMPARE(calls(a.dm.checkins), QStringList{u"K1AAA"_s});

    cut.lift();
    QTRY_VERIFY_WITH_TIMEOUT(a.dm.sharedLink()->isOnline(), 30000);
    QCOMPARE(a.dm.sharedLink()->waiting(), 0);
    data::PgConnection admin;
    admin.open(settings());
    QCOMPARE(admin.scalar(u"SELECT string_agg(callsign, ' ') FROM checkin"_s).toString(),
             u"K1AAA"_s);
}

void TestSharedNet::rowsWithoutACallSignAreNotShown()
{
    Station a(settings());
    const QString id = a.workflow.startSession(u"Net"_s, u"Ann"_s, u"HAM"_s);
    const QString date = a.dm.sessions.text(u"date"_s);
    QCOMPARE(a.entry.addAsTyped(u"K9XYZ"_s).result, Result::Added);
    QSignalSpy refused(a.dm.sharedLink(), &data::SharedLink::rowsRefused);

    // Written past the program (psql, an older version): no Vandrel stores such a call sign.
    data::PgConnection admin;
    admin.open(settings());
    admin.exec(u"INSERT INTO checkin (callsign, date, session, seq) "
               u"VALUES ('N1''X;--', $1, $2, now())"_s,
               {date, id});
    admin.exec(u"INSERT INTO members (callsign, name) VALUES ('W1AW/''X', 'Mallory')"_s);
    QTRY_VERIFY(refused.size() >= 2);
    QCOMPARE(calls(a.dm.checkins), QStringList{u"K9XYZ"_s});
    QVERIFY(!calls(a.dm.members).contains(u"W1AW/'X"_s));
    QVERIFY(refused.first().first().toStringList().join(u' ').contains(u"is not a call sign"_s));

    // Read again whole, they stay out, and the operator is told again.
    const qsizetype before = refused.size();
    a.dm.checkins.refresh();
    a.dm.members.refresh();
    QCOMPARE(calls(a.dm.checkins), QStringList{u"K9XYZ"_s});
    QVERIFY(!calls(a.dm.members).contains(u"W1AW/'X"_s));
    QTRY_VERIFY(refused.size() > before);
}

QTEST_GUILESS_MAIN(TestSharedNet)
#include "tst_sharednet.moc"
