// The choice of a net and of a service type, apart from the windows that ask for them.
#include "core/session/netselection.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using vandrel::licence::Service;
using Mode = std::optional<Service>;

// Checks, row by row, the free functions that turn a net's stored text into a service, a radio
// item or a schedule, and the one that picks which net to offer first. For each test slot Qt Test
// runs the matching _data function first, then calls the slot once per row, so the slots share no
// state and their order does not matter. A column's name and type must agree between addColumn,
// the values streamed into newRow and QFETCH. That is why the rows wrap a service in Mode instead
// of streaming the bare enum value.
Q_DECLARE_METATYPE(Mode)

class TestNetSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void netSetsServiceMode_data();
    void netSetsServiceMode();
    void radioItems_data();
    void radioItems();
    void storedTypeSelects_data();
    void storedTypeSelects();
    void chooserAnswer_data();
    void chooserAnswer();
    void readsSchedule_data();
    void readsSchedule();
    void preselectsNet_data();
    void preselectsNet();
};

void TestNetSelection::netSetsServiceMode_data()
{
    QTest::addColumn<QString>("servtyp");
    QTest::addColumn<int>("defmode");
    QTest::addColumn<Mode>("mode");

    QTest::newRow("HAM") << u"HAM"_s << 0 << Mode(Service::Ham);
    QTest::newRow("GMRS, default HAM") << u"GMRS"_s << 1 << Mode(Service::Gmrs);
    QTest::newRow("GMRS, default neither") << u"GMRS"_s << 2 << Mode(Service::Gmrs);
    QTest::newRow("gmrs lower case is not GMRS") << u"gmrs"_s << 0 << Mode(Service::Ham);
    QTest::newRow("GMRS with a space is not GMRS") << u"GMRS "_s << 0 << Mode(Service::Ham);
    QTest::newRow("unknown text means HAM") << u"FRS"_s << 2 << Mode(Service::Ham);
    // Without a service type the default mode decides: 0 is GMRS, 1 is HAM, and other numbers give
    // an empty Mode, meaning no choice was made. The rows above show that a non-empty type
    // overrides the default.
    QTest::newRow("none, default 0") << QString() << 0 << Mode(Service::Gmrs);
    QTest::newRow("none, default 1") << QString() << 1 << Mode(Service::Ham);
    QTest::newRow("none, default 2") << QString() << 2 << Mode();
    QTest::newRow("none, default 255") << QString() << 255 << Mode();
}

void TestNetSelection::netSetsServiceMode()
{
    QFETCH(QString, servtyp);
    QFETCH(int, defmode);
    QFETCH(Mode, mode);
    QVERIFY(vandrel::serviceOfNet(servtyp, defmode) == mode);
}

void TestNetSelection::radioItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("servtyp");

    QTest::newRow("first item") << 0 << u"GMRS"_s;
    QTest::newRow("second item") << 1 << u"HAM"_s;
    // No selection (-1) is stored as HAM here, while the chooser tested in chooserAnswer takes the
    // same -1 as GMRS. The two must not be merged without deciding which fallback holds.
    QTest::newRow("nothing chosen") << -1 << u"HAM"_s;
}

void TestNetSelection::radioItems()
{
    QFETCH(int, item);
    QFETCH(QString, servtyp);
    QCOMPARE(vandrel::serviceTypeOfItem(item), servtyp);
}

void TestNetSelection::storedTypeSelects_data()
{
    QTest::addColumn<QString>("servtyp");
    QTest::addColumn<int>("item");

    QTest::newRow("GMRS") << u"GMRS"_s << 0;
    QTest::newRow("HAM") << u"HAM"_s << 1;
    // The match is exact, and whatever is not "GMRS" selects item 1, in line with serviceOfNet
    // reading unknown text as HAM.
    QTest::newRow("gmrs lower case") << u"gmrs"_s << 1;
    QTest::newRow("empty") << QString() << 1;
}

void TestNetSelection::storedTypeSelects()
{
    QFETCH(QString, servtyp);
    QFETCH(int, item);
    QCOMPARE(vandrel::itemOfServiceType(servtyp), item);
}

void TestNetSelection::chooserAnswer_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("servtyp");

    QTest::newRow("first item") << 0 << Service::Gmrs << u"GMRS"_s;
    QTest::newRow("second item") << 1 << Service::Ham << u"HAM"_s;
    QTest::newRow("nothing chosen") << -1 << Service::Gmrs << u"GMRS"_s;
}

void TestNetSelection::chooserAnswer()
{
    QFETCH(int, item);
    QFETCH(Service, service);
    QFETCH(QString, servtyp);
    QVERIFY(vandrel::serviceOfItem(item) == service);
    // The answer stored for a new session, and the item it selects again.
    QCOMPARE(vandrel::serviceTypeOf(service), servtyp);
    // The round trip is not exact for -1: it became GMRS, and GMRS selects item 0.
    QCOMPARE(vandrel::itemOfService(service), item < 0 ? 0 : item);
}

void TestNetSelection::readsSchedule_data()
{
    QTest::addColumn<QString>("sced");
    QTest::addColumn<bool>("readable");
    // Days count from Monday as 1 to Sunday as 7, as in QDate::dayOfWeek(). An empty list goes
    // with a readable time when the text names no weekday, as for "Nightly".
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<bool>("utc");
    using L = QList<int>;
    QTest::newRow("Tuesdays 7pm") << u"Tuesdays 7pm"_s << true << L{2} << QTime(19, 0) << false;
    QTest::newRow("two days, 24 hours")
        << u"Mon & Thu 19:30"_s << true << L{1, 4} << QTime(19, 30) << false;
    QTest::newRow("p.m. with minutes")
        << u"Nightly at 8:30 p.m."_s << true << L{} << QTime(20, 30) << false;
    QTest::newRow("UTC") << u"Sunday 2000Z"_s << true << L{7} << QTime(20, 0) << true;
    // Day and time come back as written with the utc flag set, not converted: Saturday 01:00 stays
    // day 6 even where local time is still Friday.
    QTest::newRow("UTC by name") << u"Saturdays 0100 UTC"_s << true << L{6} << QTime(1, 0) << true;
    QTest::newRow("12 am is midnight")
        << u"Wednesday 12am"_s << true << L{3} << QTime(0, 0) << false;
    QTest::newRow("noon") << u"Sundays at noon"_s << true << L{7} << QTime(12, 0) << false;
    QTest::newRow("upper case") << u"FRIDAY 9 PM"_s << true << L{5} << QTime(21, 0) << false;
    // Words that only begin like a day, and numbers that are no time.
    QTest::newRow("no day in the words")
        << u"Monthly satellite pass 6:15"_s << true << L{} << QTime(6, 15) << false;
    QTest::newRow("no time") << u"Second Tuesday"_s << false << L{} << QTime() << false;
    // 2026 would pass as 20:26, yet four bare digits are not taken as a time here, whereas "2000Z"
    // and "0100 UTC" are.
    QTest::newRow("a year is no time") << u"Field day 2026"_s << false << L{} << QTime() << false;
    QTest::newRow("empty") << QString() << false << L{} << QTime() << false;
}

void TestNetSelection::readsSchedule()
{
    QFETCH(QString, sced);
    QFETCH(bool, readable);
    QFETCH(QList<int>, days);
    QFETCH(QTime, time);
    QFETCH(bool, utc);
    const std::optional<vandrel::NetSchedule> schedule = vandrel::readSchedule(sced);
    QCOMPARE(bool(schedule), readable);
    // An unreadable row ends here, since the optional has nothing to dereference. Its days, time
    // and utc columns are mere fillers.
    if (!schedule)
        return;
    QCOMPARE(schedule->days, days);
    QCOMPARE(schedule->time, time);
    QCOMPARE(schedule->utc, utc);
}

void TestNetSelection::preselectsNet_data()
{
    QTest::addColumn<QStringList>("schedules"); // of the nets A, B, C ... in list order
    QTest::addColumn<QString>("lastUsed");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("chosen");
    // Thursday 2 July 2026, in UTC so that the test does not depend on the machine's zone.
    const auto at = [](int day, int hour, int minute = 0) {
        return QDateTime(QDate(2026, 7, day), QTime(hour, minute), QTimeZone::utc());
    };
    // Nets A and B have readable schedules and C has none, so C can be chosen only through
    // lastUsed.
    const QStringList club{u"Tuesdays 7pm"_s, u"Thursdays 7:30pm"_s, u"As needed"_s};
    QTest::newRow("tonight's net, though another was used last")
        << club << u"A"_s << at(2, 19, 10) << 1;
    QTest::newRow("a net that began twenty minutes ago") << club << u"A"_s << at(2, 19, 50) << 1;
    QTest::newRow("no net tonight: the last one used") << club << u"C"_s << at(4, 10) << 2;
    // Nearest counts backwards too. On Saturday 10:00, Thursday 19:30 is 38.5 hours past and
    // Tuesday 19:00 is 81 hours ahead, so B wins.
    QTest::newRow("no net tonight, nothing used: the nearest")
        << club << QString() << at(4, 10) << 1;
    // An unknown name falls through to the nearest net: from Monday 09:00, Tuesday 19:00 is 34
    // hours ahead, against 82.5 to the next Thursday net.
    QTest::newRow("last used no longer listed") << club << u"Gone"_s << at(6, 9) << 0;
    // From Monday 01:00, that evening's net is 18 hours ahead and Saturday's 26 hours past.
    QTest::newRow("across the week's end")
        << QStringList{u"Mondays 7pm"_s, u"Saturday 11pm"_s} << QString() << at(6, 1) << 0;
    // At Thursday 03:00 UTC the second net began an hour ago, while 19:00 is 16 hours off.
    QTest::newRow("schedule in UTC")
        << QStringList{u"Thursday 7pm"_s, u"Thursday 0200Z"_s} << QString() << at(2, 3) << 1;
    QTest::newRow("nothing readable, nothing used")
        << QStringList{u"As needed"_s, u"Monthly"_s} << QString() << at(2, 19) << 0;
    // With an empty list the answer is -1, even though a last used name is given, so callers must
    // check before indexing.
    QTest::newRow("no nets") << QStringList{} << u"A"_s << at(2, 19) << -1;
}

void TestNetSelection::preselectsNet()
{
    QFETCH(QStringList, schedules);
    QFETCH(QString, lastUsed);
    QFETCH(QDateTime, now);
    QFETCH(int, chosen);
    // Names are dealt out as A, B, C by position, which is what the lastUsed column refers to.
    QList<vandrel::NetListing> nets;
    for (int i = 0; i < schedules.size(); ++i)
        nets.append({QString(QChar(u'A' + i)), schedules.at(i)});
    QCOMPARE(vandrel::preselectedNet(nets, lastUsed, now), chosen);
}

QTEST_GUILESS_MAIN(TestNetSelection)
#include "tst_netselection.moc"
