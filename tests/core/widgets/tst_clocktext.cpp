/*
 * Checks two functions that work on plain times: clockText, which formats a time as text, and
 * clockNotices, which decides from the previous and the current tick whether to raise a minute and
 * an hour notice. Each test takes its cases from the _data slot of the same name, which Qt Test
 * runs first, and then runs once per row. The rows share no state, so they can be added or
 * reordered freely.
 */
#include "core/widgets/clocktext.h"

#include <QTest>

using namespace Qt::StringLiterals;
using vandrel::ClockNotices;
using vandrel::clockNotices;
using vandrel::clockText;

class TestClockText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void notices_data();
    void notices();
};

void TestClockText::text_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<bool>("military");
    QTest::addColumn<QString>("expected");

    const QTime afternoon(13, 5, 9);
    QTest::newRow("12-hour with seconds") << afternoon << true << false << u"1:05.09 PM"_s;
    QTest::newRow("12-hour without seconds") << afternoon << false << false << u"1:05 PM"_s;
    QTest::newRow("24-hour with seconds") << afternoon << true << true << u"13:05.09"_s;
    QTest::newRow("24-hour without seconds") << afternoon << false << true << u"13:05"_s;
    // In 12-hour form an hour below 13 keeps its two digits, so 9 gives 09 and 0 gives 00, not 12.
    // From 13 on, 12 is taken off and no zero is put in front: 13 gives 1.
    QTest::newRow("morning keeps leading zero")
        << QTime(9, 5, 9) << true << false << u"09:05.09 AM"_s;
    QTest::newRow("hour after midnight reads 00")
        << QTime(0, 30, 15) << true << false << u"00:30.15 AM"_s;
    QTest::newRow("noon is PM and keeps 12")
        << QTime(12, 0, 0) << true << false << u"12:00.00 PM"_s;
    QTest::newRow("last second before 1 PM")
        << QTime(12, 59, 59) << true << false << u"12:59.59 PM"_s;
    QTest::newRow("1 PM drops the leading zero")
        << QTime(13, 0, 0) << true << false << u"1:00.00 PM"_s;
    QTest::newRow("last second of the day")
        << QTime(23, 59, 59) << true << false << u"11:59.59 PM"_s;
    QTest::newRow("midnight") << QTime(0, 0, 0) << true << false << u"00:00.00 AM"_s;
    QTest::newRow("24-hour midnight") << QTime(0, 0, 0) << true << true << u"00:00.00"_s;
    QTest::newRow("milliseconds are dropped, not rounded")
        << QTime(10, 20, 30, 999) << true << true << u"10:20.30"_s;
    QTest::newRow("invalid time reads as midnight") << QTime() << true << false << u"00:00.00 AM"_s;
}

void TestClockText::text()
{
    QFETCH(QTime, time);
    QFETCH(bool, seconds);
    QFETCH(bool, military);
    QFETCH(QString, expected);
    QCOMPARE(clockText(time, seconds, military), expected);
}

void TestClockText::notices_data()
{
    QTest::addColumn<QTime>("last");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("minute");
    QTest::addColumn<bool>("hour");

    QTest::newRow("same minute") << QTime(10, 15, 20) << QTime(10, 15, 21) << false << false;
    QTest::newRow("new minute") << QTime(10, 15, 59) << QTime(10, 16, 0) << true << false;
    QTest::newRow("new hour") << QTime(10, 59, 59) << QTime(11, 0, 0) << true << true;
    QTest::newRow("new day raises both") << QTime(23, 59, 59) << QTime(0, 0, 0) << true << true;
    QTest::newRow("late tick across a minute")
        << QTime(10, 15, 58) << QTime(10, 16, 1) << true << false;
    // The seconds go up from 20 to 25 here although two minutes have passed, and no notice is
    // expected. In the rows that raise one the seconds number falls, as from 58 to 1, and in those
    // that raise the hour the minute number falls as well.
    QTest::newRow("gap over a minute ending higher")
        << QTime(10, 15, 20) << QTime(10, 17, 25) << false << false;
    QTest::newRow("gap over an hour ending higher")
        << QTime(9, 10, 20) << QTime(11, 40, 30) << false << false;
    QTest::newRow("first tick after 00:00:00")
        << QTime(0, 0, 0) << QTime(14, 30, 0) << false << false;
    QTest::newRow("first tick at midnight itself")
        << QTime(0, 0, 0) << QTime(0, 0, 0) << false << false;
}

void TestClockText::notices()
{
    QFETCH(QTime, last);
    QFETCH(QTime, now);
    QFETCH(bool, minute);
    QFETCH(bool, hour);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(clockNotices(last, now), (ClockNotices{minute, hour}));
}

QTEST_APPLESS_MAIN(TestClockText)
#include "tst_clocktext.moc"
