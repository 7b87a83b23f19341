// The attendance figures of a net over a small hand-made history: rechecks, a session without
// check-ins, one past midnight, one with no end time, stations seen before the range, a net
// under two names, a range of one day, and the history as read from a real net database.
#include "../data/netdbfixture.h"
#include "core/reports/netstatistics.h"

#include <QtTest>

using namespace vandrel;
using namespace vandrel::reports;

namespace {

CheckinRecord ci(const char* call, const char* at, bool traffic = false)
{
    CheckinRecord c;
    c.callsign = QString::fromLatin1(call);
    c.name = QStringLiteral("Name of ") + c.callsign;
    c.arrived = QDateTime::fromString(QString::fromLatin1(at), Qt::ISODate);
    c.traffic = traffic;
    return c;
}

SessionRecord session(const char* id, const char* net, const char* date, const char* start,
                      const char* end, QList<CheckinRecord> checkins)
{
    return {QString::fromLatin1(id),
            QString::fromLatin1(net),
            {},
            QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
            QTime::fromString(QString::fromLatin1(start), QStringLiteral("H:mm")),
            QTime::fromString(QString::fromLatin1(end), QStringLiteral("H:mm")),
            std::move(checkins)};
}

// Tuesday Net over January and February 2026, a session of it in December 2025 and one of
// another net in between.
QList<SessionRecord> history()
{
    return {
        session("s4", "Tuesday Net", "2026-02-03", "19:00", "19:20",
                {ci("K1ABC", "2026-02-03T19:01:00"), ci("w1aw", "2026-02-03T19:02:00")}),
        session("s0", "Tuesday Net", "2025-12-30", "19:00", "19:30",
                {ci("K1ABC", "2025-12-30T19:01:00")}),
        session("s1", "Tuesday Net", "2026-01-06", "19:00", "19:30",
                {ci("W1AW", "2026-01-06T19:01:00"), ci("K1ABC", "2026-01-06T19:02:00", true),
                 ci("W1AW", "2026-01-06T19:20:00")}),
        session("s2", "Tuesday Net", "2026-01-13", "19:00", "", {}),
        session("s3", "Tuesday Net", "2026-01-20", "23:30", "0:15",
                {ci("W1AW", "2026-01-20T23:31:00"), ci("N1NEW", "2026-01-20T23:40:00")}),
        session("s5", "Old Tuesday Net", "2026-01-07", "20:00", "20:10",
                {ci("K9XYZ", "2026-01-07T20:01:00"), ci("W1AW", "2026-01-07T20:02:00")}),
    };
}

const StationAttendance* station(const NetStatistics& s, const char* call)
{
    for (const StationAttendance& a : s.attendance) {
        if (a.callsign == QLatin1String(call))
            return &a;
    }
    return nullptr;
}

} // namespace

class TstNetStatistics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneNetOverAYear();
    void twoNamesOfOneNet();
    void oneDay();
    void nothingInRange();
    void minutes_data();
    void minutes();
    void readFromNetDb();
};

void TstNetStatistics::oneNetOverAYear()
{
    const NetStatistics s = computeStatistics(
        history(), {{QStringLiteral("Tuesday Net")}, QDate(2026, 1, 1), QDate(2026, 12, 31)});

    QCOMPARE(s.sessions, 4);
    QCOMPARE(s.checkins, 6); // W1AW's recheck in s1 counts once
    QCOMPARE(s.averageCheckins, 1.5);
    QCOMPARE(s.highestCheckins, 2);
    QCOMPARE(s.lowestCheckins, 0); // s2 had none
    QCOMPARE(s.uniqueStations, 3);
    QCOMPARE(s.firstTimeStations, 2); // K1ABC was there in December
    QCOMPARE(s.sessionsWithMinutes, 3);
    QCOMPARE(s.averageMinutes, (30 + 45 + 20) / 3.0); // s3 ran past midnight
    QCOMPARE(s.trafficHandled, 1);

    QCOMPARE(s.attendance.size(), 3);
    QCOMPARE(s.attendance.first().callsign, QStringLiteral("W1AW"));
    const StationAttendance* w1aw = station(s, "W1AW");
    QVERIFY(w1aw);
    QCOMPARE(w1aw->sessions, 3);
    QCOMPARE(w1aw->share, 0.75);
    QCOMPARE(w1aw->first, QDate(2026, 1, 6));
    QCOMPARE(w1aw->last, QDate(2026, 2, 3));
    QCOMPARE(w1aw->longestRun, 2);                        // s3 and s4; s2 broke the run after s1
    QCOMPARE(w1aw->name, QStringLiteral("Name of w1aw")); // as at the latest check-in
    QCOMPARE(station(s, "K1ABC")->longestRun, 1);

    QCOMPARE(s.perSession.size(), 4);
    QCOMPARE(s.perSession[0].date, QDate(2026, 1, 6));
    QCOMPARE(s.perSession[1].checkins, 0);
    QCOMPARE(s.perSession[3].date, QDate(2026, 2, 3));

    QCOMPARE(s.perMonth.size(), 2);
    QCOMPARE(s.perMonth[0].month, QDate(2026, 1, 1));
    QCOMPARE(s.perMonth[0].newStations, 2);       // W1AW, N1NEW
    QCOMPARE(s.perMonth[0].returningStations, 1); // K1ABC
    QCOMPARE(s.perMonth[1].newStations, 0);
    QCOMPARE(s.perMonth[1].returningStations, 2);
}

void TstNetStatistics::twoNamesOfOneNet()
{
    // A net renamed keeps its old sessions under the old name: choosing both counts both.
    const NetStatistics s = computeStatistics(
        history(), {{QStringLiteral("Tuesday Net"), QStringLiteral("Old Tuesday Net")}, {}, {}});
    QCOMPARE(s.sessions, 6);
    QCOMPARE(s.uniqueStations, 4);
    QCOMPARE(s.firstTimeStations, 4); // no range: everyone's first check-in is in it
    const StationAttendance* w1aw = station(s, "W1AW");
    QCOMPARE(w1aw->sessions, 4);
    QCOMPARE(w1aw->longestRun, 2); // s1 and s5 follow each other, then s2 without W1AW
}

void TstNetStatistics::oneDay()
{
    const QDate day(2026, 1, 20);
    const NetStatistics s =
        computeStatistics(history(), {{QStringLiteral("Tuesday Net")}, day, day});
    QCOMPARE(s.sessions, 1);
    QCOMPARE(s.checkins, 2);
    QCOMPARE(s.firstTimeStations, 1); // N1NEW; W1AW came first on the 6th
    QCOMPARE(s.perMonth.size(), 1);
    // A month's new stations are those whose first check-in was in that month, W1AW too.
    QCOMPARE(s.perMonth[0].newStations, 2);
    QCOMPARE(s.perMonth[0].returningStations, 0);
}

void TstNetStatistics::nothingInRange()
{
    const NetStatistics s =
        computeStatistics(history(), {{}, QDate(2030, 1, 1), QDate(2030, 12, 31)});
    QCOMPARE(s.sessions, 0);
    QCOMPARE(s.checkins, 0);
    QCOMPARE(s.averageCheckins, 0.0);
    QCOMPARE(s.averageMinutes, 0.0);
    QVERIFY(s.attendance.isEmpty());
    QVERIFY(s.perMonth.isEmpty());
}

void TstNetStatistics::minutes_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("want");
    QTest::newRow("half an hour") << "19:00"
                                  << "19:30" << 30;
    QTest::newRow("past midnight") << "23:30"
                                   << "0:15" << 45;
    QTest::newRow("ended at once") << "19:00"
                                   << "19:00" << 0;
    QTest::newRow("no end time") << "19:00"
                                 << "" << -1;
}

void TstNetStatistics::minutes()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, want);
    QCOMPARE(sessionMinutes(QTime::fromString(start, QStringLiteral("H:mm")),
                            QTime::fromString(end, QStringLiteral("H:mm"))),
             want);
}

void TstNetStatistics::readFromNetDb()
{
    test::NetDb db;
    const auto addSession = [&](const char* id, const char* date, const char* start,
                                const char* end) {
        db.run(QStringLiteral("INSERT INTO sessions (session, date, stime, etime, netname) "
                              "VALUES (?, ?, ?, ?, 'Tuesday Net')"),
               {QString::fromLatin1(id), QString::fromLatin1(date), QString::fromLatin1(start),
                end ? QVariant(QString::fromLatin1(end)) : QVariant()});
    };
    const auto addCheckin = [&](const char* call, const char* id, const char* date, const char* seq,
                                bool traffic) {
        db.run(QStringLiteral("INSERT INTO checkin (callsign, name, date, session, traffic, seq) "
                              "VALUES (?, 'Pat', ?, ?, ?, ?)"),
               {QString::fromLatin1(call), QString::fromLatin1(date), QString::fromLatin1(id),
                traffic, QString::fromLatin1(seq)});
    };
    addSession("0107A", "01/07/2026", "19:00", "19:40");
    // The same session identifier on another day is another session.
    addSession("0107A", "01/14/2026", "19:00", nullptr);
    addCheckin("W1AW", "0107A", "01/07/2026", "2026-01-07 19:01:00.000", true);
    addCheckin("K1ABC", "0107A", "01/14/2026", "2026-01-14 19:01:00.000", false);
    addCheckin("N1LOST", "GONE", "01/14/2026", "2026-01-14 19:02:00.000", false);
    // Stored after W1AW but arrived before: read in arrival order.
    addCheckin("K9EARLY", "0107A", "01/07/2026", "2026-01-07 19:00:30.000", false);

    QList<SessionRecord> read = readSessionRecords(db.conn);
    QCOMPARE(read.size(), 2);
    std::sort(read.begin(), read.end(),
              [](const SessionRecord& a, const SessionRecord& b) { return a.date < b.date; });
    QCOMPARE(read[0].date, QDate(2026, 1, 7));
    QCOMPARE(read[0].end, QTime(19, 40));
    QCOMPARE(read[0].checkins.size(), 2);
    QCOMPARE(read[0].checkins[0].callsign, QStringLiteral("K9EARLY"));
    QCOMPARE(read[0].checkins[1].callsign, QStringLiteral("W1AW"));
    QVERIFY(read[0].checkins[1].traffic);
    QCOMPARE(read[0].checkins[1].arrived.date(), QDate(2026, 1, 7));
    QCOMPARE(read[0].checkins[1].arrived.time(), QTime(19, 1));
    QVERIFY(!read[1].end.isValid());
    QCOMPARE(read[1].checkins.size(), 1); // N1LOST's session does not exist
    QCOMPARE(read[1].checkins[0].callsign, QStringLiteral("K1ABC"));

    QCOMPARE(readSessionRecords(db.conn, {QStringLiteral("Tuesday Net")}).size(), 2);
    QVERIFY(readSessionRecords(db.conn, {QStringLiteral("Swap Net")}).isEmpty());
}

QTEST_GUILESS_MAIN(TstNetStatistics)
#include "tst_netstatistics.moc"
