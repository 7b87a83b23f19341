// Net control's console without a screen: the codes typed with a call, how a station stands
// and comes back, the order of open traffic, the turn down the list, the identification timer,
// the regulars not heard yet and the script's placeholders.
#include "core/console/entrycodes.h"
#include "core/console/idtimer.h"
#include "core/console/netscript.h"
#include "core/console/regulars.h"
#include "core/console/stationstatus.h"
#include "core/console/turnpointer.h"

#include <QtTest>

using namespace vandrel;
using namespace vandrel::console;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime at(int h, int m, int s = 0)
{
    return {QDate(2026, 1, 6), QTime(h, m, s)};
}

Checkin checkin(const QString& call, const QDateTime& arrived, const QString& name = {})
{
    Checkin c;
    c.callsign = call;
    c.name = name;
    c.arrived = arrived;
    return c;
}

QStringList callsOf(const QList<Checkin>& rows)
{
    QStringList calls;
    for (const Checkin& c : rows)
        calls << c.callsign;
    return calls;
}

QStringList callsOf(const QList<Regular>& rows)
{
    QStringList calls;
    for (const Regular& r : rows)
        calls << r.callsign;
    return calls;
}

} // namespace

Q_DECLARE_METATYPE(vandrel::console::EntryCodes)

class TstConsole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryCodes_data();
    void entryCodes();
    void statusAndRechecks();
    void codesOnARow();
    void openTrafficMostUrgentFirst();
    void turnPointer();
    void identificationTimer_data();
    void identificationTimer();
    void regulars();
    void regularsOfAFamilyNet();
    void script();
};

void TstConsole::entryCodes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<EntryCodes>("codes");
    QTest::addColumn<QString>("refusal"); // a part of it; empty: not refused

    const auto codes = [](bool t, bool c, bool s, const QString& relay, const QString& remark) {
        EntryCodes e;
        e.traffic = t;
        e.checkOnly = c;
        e.shortTime = s;
        e.relayedBy = relay;
        e.remark = remark;
        return e;
    };
    QTest::newRow("call alone") << u"  W1AW "_s << u"W1AW"_s << EntryCodes{} << QString();
    QTest::newRow("every code") << u"W1AW t c s r k1abc ; for the EC; and more"_s << u"W1AW"_s
                                << codes(true, true, true, u"K1ABC"_s, u"for the EC; and more"_s)
                                << QString();
    QTest::newRow("any order, any case, extra blanks")
        << u"w1aw  S   T"_s << u"w1aw"_s << codes(true, false, true, {}, {}) << QString();
    QTest::newRow("remark without a space")
        << u"W1AW;mobile on I-75"_s << u"W1AW"_s
        << codes(false, false, false, {}, u"mobile on I-75"_s) << QString();
    QTest::newRow("roster item keeps its name")
        << u"W1AW=Hiram Maxim"_s << u"W1AW=Hiram Maxim"_s << EntryCodes{} << QString();
    // A family member's name may hold an initial that reads like a code.
    QTest::newRow("family entry takes a remark only")
        << u"WRXX123 = John T Doe ; portable"_s << u"WRXX123 = John T Doe"_s
        << codes(false, false, false, {}, u"portable"_s) << QString();
    QTest::newRow("unknown code") << u"W1AW t x s"_s << u"W1AW"_s
                                  << codes(true, false, false, {}, {})
                                  << u"Unknown entry code \"x\""_s;
    QTest::newRow("a code of two letters")
        << u"W1AW ts"_s << u"W1AW"_s << EntryCodes{} << u"Unknown entry code \"ts\""_s;
    QTest::newRow("relay without a call")
        << u"W1AW r ; remark"_s << u"W1AW"_s << codes(false, false, false, {}, u"remark"_s)
        << u"The entry code r needs the call sign"_s;
    QTest::newRow("relay by what is no call sign")
        << u"W1AW r K1-AB"_s << u"W1AW"_s << EntryCodes{} << u"K1-AB is not a call sign"_s;
}

void TstConsole::entryCodes()
{
    QFETCH(QString, line);
    QFETCH(QString, entry);
    QFETCH(EntryCodes, codes);
    QFETCH(QString, refusal);

    const ParsedEntry parsed = parseEntry(line);
    QCOMPARE(parsed.entry, entry);
    QCOMPARE(parsed.refused(), !refusal.isEmpty());
    QVERIFY2(parsed.refusal.contains(refusal), qPrintable(parsed.refusal));
    if (!parsed.refused())
        QVERIFY(parsed.codes == codes);
}

void TstConsole::statusAndRechecks()
{
    Checkin c = checkin(u"W1AW"_s, at(19, 2));
    QCOMPARE(statusText(c), u"In"_s);

    // Out, and an Enter of the call afterwards: a recheck, the time it left kept.
    setStatus(c, StationStatus::Out, at(19, 30));
    QCOMPARE(statusText(c), u"Out 7:30 PM"_s);
    markRecheck(c, at(19, 42));
    QCOMPARE(c.status, StationStatus::Recheck);
    QCOMPARE(c.left, at(19, 30));
    QCOMPARE(recheckStatusLine(c, at(19, 42)), u"W1AW rechecked at 7:42 PM"_s);
    // In, and entered again: the time of each return.
    markRecheck(c, at(20, 1));
    QCOMPARE(statusText(c), u"Recheck 7:42 PM, 8:01 PM"_s);

    setStatus(c, StationStatus::Relay, at(20, 5), u"k1abc"_s);
    QCOMPARE(statusText(c), u"Relay by K1ABC"_s);
    // Set again from the keyboard without naming the relay: the one known stays.
    setStatus(c, StationStatus::ShortTime, at(20, 6));
    setStatus(c, StationStatus::Relay, at(20, 7));
    QCOMPARE(statusText(c), u"Relay by K1ABC"_s);
    setStatus(c, StationStatus::ShortTime, at(20, 8));
    QCOMPARE(statusText(c), u"Short time"_s);
    QCOMPARE(c.rechecks, (QList<QDateTime>{at(19, 42), at(20, 1)}));

    // The stored names of statuses and precedences go both ways.
    for (auto s : {StationStatus::In, StationStatus::ShortTime, StationStatus::Out,
                   StationStatus::Recheck, StationStatus::Relay})
        QCOMPARE(statusFromName(statusName(s).toUpper()), s);
    for (auto p :
         {Precedence::Routine, Precedence::Welfare, Precedence::Priority, Precedence::Emergency})
        QCOMPARE(precedenceFromName(precedenceName(p)), p);
    QCOMPARE(statusFromName(u"Gone"_s), std::nullopt);
}

void TstConsole::codesOnARow()
{
    Checkin c = checkin(u"W1AW"_s, at(19, 2));
    c.remarks = u"mobile on I-75"_s;
    c.traffic = true;
    c.handled = true;

    // New traffic at a recheck is open again; a remark adds to what was said before.
    applyCodes(c, parseEntry(u"W1AW t s ; traffic for W1AW"_s).codes);
    QVERIFY(c.traffic);
    QVERIFY(!c.handled);
    QVERIFY(!c.checkOnly);
    QCOMPARE(c.status, StationStatus::ShortTime);
    QCOMPARE(c.remarks, u"mobile on I-75; traffic for W1AW"_s);
    // The same remark twice (Enter pressed on the same line again) is said once.
    applyCodes(c, parseEntry(u"W1AW ; traffic for W1AW"_s).codes);
    QCOMPARE(c.remarks, u"mobile on I-75; traffic for W1AW"_s);

    // A relay is how the station is reached: it wins over short time in one line.
    applyCodes(c, parseEntry(u"W1AW s c r K1ABC"_s).codes);
    QCOMPARE(c.status, StationStatus::Relay);
    QCOMPARE(c.relayedBy, u"K1ABC"_s);
    QVERIFY(c.checkOnly);
}

void TstConsole::openTrafficMostUrgentFirst()
{
    const auto withTraffic = [](const QString& call, int minute, Precedence p, bool handled,
                                const QString& to = {}) {
        Checkin c = checkin(call, at(19, minute));
        c.traffic = true;
        c.precedence = p;
        c.handled = handled;
        c.destination = to;
        return c;
    };
    const QList<Checkin> rows{
        withTraffic(u"K1AAA"_s, 1, Precedence::Routine, false),
        checkin(u"K1BBB"_s, at(19, 2)), // no traffic
        withTraffic(u"K1CCC"_s, 3, Precedence::Priority, false),
        withTraffic(u"K1DDD"_s, 4, Precedence::Emergency, true), // handled
        withTraffic(u"K1EEE"_s, 5, Precedence::Welfare, false),
        withTraffic(u"K1FFF"_s, 6, Precedence::Priority, false, u"Boston"_s),
        withTraffic(u"K1GGG"_s, 0, Precedence::Emergency, false),
    };
    const QList<Checkin> open = openTraffic(rows);
    QCOMPARE(callsOf(open),
             (QStringList{u"K1GGG"_s, u"K1CCC"_s, u"K1FFF"_s, u"K1EEE"_s, u"K1AAA"_s}));
    QCOMPARE(trafficText(open[2]), u"PRIORITY K1FFF for Boston"_s);
    QCOMPARE(trafficText(open[4]), u"Routine K1AAA"_s);
    QCOMPARE(trafficAnnouncement(open[2]), u"Priority traffic from K1FFF for Boston"_s);
    QVERIFY(isUrgent(Precedence::Emergency) && !isUrgent(Precedence::Welfare));
}

void TstConsole::turnPointer()
{
    QList<Checkin> rows{checkin(u"K1AAA"_s, at(19, 1), u"Ann"_s), checkin(u"K1BBB"_s, at(19, 2)),
                        checkin(u"K1CCC"_s, at(19, 3)), checkin(u"K1DDD"_s, at(19, 4))};
    rows[2].status = StationStatus::Out;

    TurnPointer turn;
    QCOMPARE(turn.rowIn(rows), -1);
    QVERIFY(!turn.back(rows));
    QVERIFY(turn.next(rows));
    QCOMPARE(turn.rowIn(rows), 0);
    QCOMPARE(turnAnnouncement(rows[0]), u"Turn: K1AAA, Ann"_s);
    QVERIFY(turn.next(rows));
    // A station that went Out is passed over, both ways.
    QVERIFY(turn.next(rows));
    QCOMPARE(turn.key().callsign, u"K1DDD"_s);
    QVERIFY(!turn.next(rows)); // the end of the list: the pointer stays
    QCOMPARE(turn.rowIn(rows), 3);
    QVERIFY(turn.back(rows));
    QCOMPARE(turn.key().callsign, u"K1BBB"_s);

    // Rows come in before it (a late arrival from another station) and go: it keeps K1BBB.
    rows.insert(0, checkin(u"K1ZZZ"_s, at(19, 0)));
    QCOMPARE(turn.rowIn(rows), 2);
    rows.removeAt(1);
    QCOMPARE(turn.rowIn(rows), 1);
    QCOMPARE(rows[1].callsign, u"K1BBB"_s);

    // Its own row goes: the one that took its place has the turn.
    rows.removeAt(1);
    QCOMPARE(turn.rowIn(rows), 1);
    QCOMPARE(turn.key().callsign, u"K1CCC"_s);
    // The last row goes while it has the turn: the new last one.
    turn.next(rows);
    QCOMPARE(turn.key().callsign, u"K1DDD"_s);
    rows.removeLast();
    QCOMPARE(turn.rowIn(rows), 1);
    QCOMPARE(turn.key().callsign, u"K1CCC"_s);

    // The session keeps the key; a pointer made from it finds the same row.
    Session s;
    setTurn(s, turn.key());
    TurnPointer elsewhere(turnKeyOf(s));
    QCOMPARE(elsewhere.rowIn(rows), 1);
    rows.clear();
    QCOMPARE(elsewhere.rowIn(rows), -1);
}

void TstConsole::identificationTimer_data()
{
    QTest::addColumn<licence::Service>("service");
    QTest::addColumn<int>("redMinute");
    QTest::newRow("HAM") << licence::Service::Ham << 10;
    QTest::newRow("GMRS") << licence::Service::Gmrs << 15;
}

void TstConsole::identificationTimer()
{
    QFETCH(licence::Service, service);
    QFETCH(int, redMinute);
    using State = IdTimer::State;

    IdTimer timer;
    QCOMPARE(timer.state(at(19, 0)), State::Stopped);
    QVERIFY(!timer.tick(at(19, 30)));
    QCOMPARE(timer.text(at(19, 0)), QString());

    // Ticks every second for 20 minutes: each crossing is told once, at its minute.
    timer.start(at(19, 0), service);
    QList<QPair<int, State>> told;
    for (int s = 0; s <= 20 * 60; ++s)
        if (const auto crossed = timer.tick(at(19, 0).addSecs(s)))
            told.append({s, *crossed});
    QCOMPARE(told,
             (QList<QPair<int, State>>{{9 * 60, State::Amber}, {redMinute * 60, State::Red}}));
    QCOMPARE(timer.state(at(19, 8, 59)), State::Normal);
    QCOMPARE(timer.text(at(19, 9, 5)), u"9:05"_s);
    QCOMPARE(timer.text(at(20, 1, 2)), u"1:01:02"_s);
    QCOMPARE(timer.crossingAnnouncement(State::Red),
             u"Identify now: %1 minutes since the last identification"_s.arg(redMinute));

    // Net control identifies: the count and the crossings begin again; a tick that jumps past
    // both thresholds (the machine slept) tells red alone.
    timer.reset(at(19, 20));
    QCOMPARE(timer.state(at(19, 21)), State::Normal);
    QCOMPARE(timer.text(at(19, 21)), u"1:00"_s);
    QCOMPARE(timer.tick(at(19, 40)), std::optional(State::Red));
    QVERIFY(!timer.tick(at(19, 41)));

    timer.stop();
    QCOMPARE(timer.state(at(19, 50)), State::Stopped);
    QVERIFY(!timer.tick(at(19, 50)));
}

void TstConsole::regulars()
{
    // Ten earlier sessions of the net, newest first, and one of another net in between.
    QList<Session> sessions;
    for (int day = 1; day <= 10; ++day) {
        Session s;
        s.id = u"S%1"_s.arg(day);
        s.date = QDate(2026, 1, day).toString(u"MM/dd/yyyy"_s);
        s.netName = day == 5 ? u"Other Net"_s : u"County Net"_s;
        s.modified = QDateTime(QDate(2026, 1, day), QTime(19, 0));
        sessions.prepend(s);
    }
    Session running;
    running.id = u"S11"_s;
    running.date = u"01/11/2026"_s;
    running.netName = u"County Net"_s;
    running.modified = QDateTime(QDate(2026, 1, 11), QTime(19, 0));
    sessions.prepend(running);

    const QList<SessionKey> last = lastSessionsOf(sessions, u"county net"_s, running.key(), 8);
    QCOMPARE(last.size(), 8);
    QCOMPARE(last.first().id, u"S10"_s);
    QCOMPARE(last.last().id, u"S2"_s); // S5 is another net's

    // In the last eight: K1AAA in 4 (half), K1BBB in 3, K1CCC in all; K1OLD only before them.
    NetAttendance attendance;
    const QStringList order{u"S10"_s, u"S9"_s, u"S8"_s, u"S7"_s, u"S6"_s,
                            u"S4"_s,  u"S3"_s, u"S2"_s, u"S1"_s};
    for (int i = 0; i < order.size(); ++i) {
        QList<Checkin> in{checkin(u"K1CCC"_s, at(19, 1), u"Cy"_s)};
        if (i % 2 == 0 && i < 8)
            in.append(checkin(u"K1AAA"_s, at(19, 2), i == 0 ? u"Ann Newest"_s : u"Ann"_s));
        if (i < 3)
            in.append(checkin(u"k1bbb"_s, at(19, 3)));
        if (i == 8)
            in.append(checkin(u"K1OLD"_s, at(19, 4)));
        if (i == 0) // stored twice in one session: still one session
            in.append(checkin(u"K1BBB"_s, at(19, 5)));
        attendance.addSession(in);
    }
    const QList<Regular> regulars = attendance.regulars({8, 50});
    QCOMPARE(callsOf(regulars), (QStringList{u"K1CCC"_s, u"K1AAA"_s}));
    QCOMPARE(regulars[1].name, u"Ann Newest"_s); // as last checked in
    QCOMPARE(regulars[1].heard, 4);
    QCOMPARE(regulars[1].of, 8);
    // Both numbers are the net's: three of the last four is enough for K1BBB.
    QCOMPARE(callsOf(attendance.regulars({4, 75})), (QStringList{u"K1CCC"_s, u"K1BBB"_s}));

    // K1CCC has checked in tonight: the list holds K1AAA alone.
    const QList<Checkin> tonight{checkin(u"k1ccc"_s, at(19, 1))};
    QCOMPARE(callsOf(attendance.notYetCheckedIn({8, 50}, tonight)), QStringList{u"K1AAA"_s});

    // New: never checked in to this net, however long ago.
    QVERIFY(attendance.isNew(checkin(u"K1NEW"_s, at(19, 9))));
    QVERIFY(!attendance.isNew(checkin(u"k1old"_s, at(19, 9))));

    // A net with fewer sessions than the rule looks back over counts those it has; none gives
    // no regulars.
    NetAttendance young;
    QVERIFY(young.regulars({8, 50}).isEmpty());
    young.addSession({checkin(u"K1AAA"_s, at(19, 1)), checkin(u"K1BBB"_s, at(19, 2))});
    young.addSession({checkin(u"K1AAA"_s, at(19, 1))});
    young.addSession({checkin(u"K1CCC"_s, at(19, 1))});
    QCOMPARE(callsOf(young.regulars({8, 50})), QStringList{u"K1AAA"_s});
}

void TstConsole::regularsOfAFamilyNet()
{
    // On a GMRS net the licensee's family share the call: each is a station of their own.
    NetAttendance family(true);
    family.addSession({checkin(u"WRXX123"_s, at(19, 1), u"John Doe"_s),
                       checkin(u"WRXX123"_s, at(19, 2), u"Jane Doe"_s)});
    family.addSession({checkin(u"WRXX123"_s, at(19, 1), u"John Doe"_s)});
    const QList<Regular> regulars = family.regulars({8, 50});
    QCOMPARE(regulars.size(), 2);
    const QList<Checkin> tonight{checkin(u"WRXX123"_s, at(19, 1), u"john doe"_s)};
    const QList<Regular> missing = family.notYetCheckedIn({8, 50}, tonight);
    QCOMPARE(missing.size(), 1);
    QCOMPARE(missing.first().name, u"Jane Doe"_s);
    QVERIFY(family.isNew(checkin(u"WRXX123"_s, at(19, 1), u"Junior Doe"_s)));
}

void TstConsole::script()
{
    Session s;
    s.date = u"01/06/2026"_s;
    s.startTime = u"19:00"_s;
    s.netName = u"County Net"_s;
    s.control = u"Bob Jones W9NCS"_s;
    const ScriptValues values = scriptValuesOf(s, 12, u" Valley ARC "_s);
    QCOMPARE(fillScript(u"This is the {net} of the {Club}, {date} at {TIME}. Net control is "
                        "{ncs}; {count} check-ins. {unknown} {net"_s,
                        values),
             u"This is the County Net of the Valley ARC, 01/06/2026 at 7:00 PM. Net control is "
             "Bob Jones W9NCS; 12 check-ins. {unknown} {net"_s);
    QCOMPARE(fillScript(u"{{count}}"_s, values), u"{12}"_s);
    QVERIFY(scriptHasCount(u"we have {Count}"_s));
    QVERIFY(!scriptHasCount(u"we have {net}"_s));
}

QTEST_GUILESS_MAIN(TstConsole)
#include "tst_console.moc"
