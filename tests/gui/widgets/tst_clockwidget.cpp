/*
 * Drives the clock widget with a time set by the test and then reads its text, its signals or its
 * pixels. Most tests go through StillClock: they set the FixedClock, call tick() by hand and look
 * at the result, so no real second has to pass. The rule tested most closely is the widget's
 * memory of the last tick. Minute and hour signals are judged against it, and a paint or a setter
 * call in between clears it, while the repaint that a tick itself asks for does not.
 */
#include "core/app/clock.h"
#include "gui/widgets/clockwidget.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using vandrel::FixedClock;
using vandrel::gui::ClockWidget;

namespace {

// The date is the same for every time. In the "new day" row the clock therefore jumps back from
// 23:59:59 to 0:00:00 of one date, so the signals there cannot come from a change of date.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 7, 3), QTime(h, m, s));
}

// A clock whose timer is stopped, so only the test makes it tick.
struct StillClock
{
    // Declared before the widget, which keeps a pointer to it: it has to be built first and
    // destroyed last.
    FixedClock time{at(10, 0, 0)};
    ClockWidget clock{nullptr, &time};
    StillClock() { clock.timer()->stop(); }
};

} // namespace

class TestClockWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void tickFormatsCurrentTime_data();
    void tickFormatsCurrentTime();
    void notifications_data();
    void notifications();
    void ticksWhileShown();
    void timerDrivesTicks();
    void drawing();
    void faceFollowsSize();
    void screenReaderReadsTime();
};

void TestClockWidget::defaults()
{
    ClockWidget clock;
    QCOMPARE(clock.size(), QSize(96, 22));
    QCOMPARE(clock.Fontname(), u"Arial"_s);
    QCOMPARE(clock.Fontcolor(), QColor(Qt::black));
    QCOMPARE(clock.Fontstyle(), ClockWidget::FontStyle(ClockWidget::Bold));
    QCOMPARE(clock.Fontsize(), 10);
    // The default face comes from the palette of the running application, so no fixed colour can
    // be expected here.
    QCOMPARE(clock.ClkFaceColor(), QApplication::palette().color(QPalette::Button));
    QCOMPARE(clock.Seconds(), true);
    QCOMPARE(clock.Military(), false);
    // Empty until the first tick. The timer is running, but this test never enters an event loop,
    // so it cannot fire in between.
    QCOMPARE(clock.CurrentTime(), QString());
    QVERIFY(clock.timer()->isActive());
    QCOMPARE(clock.timer()->interval(), 1000);

    // The names a form or a test reaches them by.
    for (const char* name : {"Fontname", "Fontcolor", "Fontstyle", "Fontsize", "ClkFaceColor",
                             "Seconds", "Military", "CurrentTime"})
        QVERIFY2(clock.property(name).isValid(), name);
    // CurrentTime is an output of tick() and must offer no way to write it.
    QVERIFY(!clock.metaObject()
                 ->property(clock.metaObject()->indexOfProperty("CurrentTime"))
                 .isWritable());
}

void TestClockWidget::tickFormatsCurrentTime_data()
{
    QTest::addColumn<bool>("seconds");
    QTest::addColumn<bool>("military");
    QTest::addColumn<QString>("expected");
    // The afternoon hour 13 becomes 1 without a leading zero, while morning hours keep theirs, as
    // in "08:30.00 AM" below. A dot, not a colon, stands before the seconds.
    QTest::newRow("12-hour with seconds") << true << false << u"1:05.09 PM"_s;
    QTest::newRow("24-hour without seconds") << false << true << u"13:05"_s;
}

void TestClockWidget::tickFormatsCurrentTime()
{
    QFETCH(bool, seconds);
    QFETCH(bool, military);
    QFETCH(QString, expected);

    StillClock c;
    c.clock.setSeconds(seconds);
    c.clock.setMilitary(military);
    c.time.set(at(13, 5, 9));
    c.clock.tick();
    QCOMPARE(c.clock.CurrentTime(), expected);
    QCOMPARE(c.clock.property("CurrentTime").toString(), expected);
}

// What happens between the ticks before the last one.
enum class Between
{
    Nothing,
    Paint,
    SetSeconds,
    SetFontcolor
};
// Makes the enum known to Qt's meta-type system, through which addColumn and QFETCH pass their
// values.
Q_DECLARE_METATYPE(Between)

void TestClockWidget::notifications_data()
{
    QTest::addColumn<QList<QDateTime>>("ticks");
    QTest::addColumn<Between>("between");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("hours");

    // With no earlier tick to compare with, even 10:59:59 reports nothing but the second.
    QTest::newRow("first tick after creation")
        << QList{at(10, 59, 59)} << Between::Nothing << 0 << 0;
    QTest::newRow("within a minute")
        << QList{at(10, 20, 1), at(10, 20, 2)} << Between::Nothing << 0 << 0;
    QTest::newRow("new minute") << QList{at(10, 20, 59), at(10, 21, 0)} << Between::Nothing << 1
                                << 0;
    // A new hour is also a new minute, so both signals come once.
    QTest::newRow("new hour") << QList{at(10, 59, 59), at(11, 0, 0)} << Between::Nothing << 1 << 1;
    QTest::newRow("new day") << QList{at(23, 59, 59), at(0, 0, 0)} << Between::Nothing << 1 << 1;
    // Of the three steps, 59 to 0 counts, 0 to 59 does not, and 59 to 0 counts again: two minutes.
    QTest::newRow("several minutes in a row")
        << QList{at(10, 20, 59), at(10, 21, 0), at(10, 21, 59), at(10, 22, 0)} << Between::Nothing
        << 2 << 0;
    // The minute goes from 20 to 22, yet nothing is reported, because the seconds rose from 10 to
    // 30. A skipped minute stays unreported when the seconds end higher than they began.
    QTest::newRow("gap ending higher")
        << QList{at(10, 20, 10), at(10, 22, 30)} << Between::Nothing << 0 << 0;
    // The same times as "new hour", which gives 1 and 1; the paint in between makes it 0 and 0.
    QTest::newRow("paint forgets the last tick")
        << QList{at(10, 59, 59), at(11, 0, 0)} << Between::Paint << 0 << 0;
    QTest::newRow("setting Seconds forgets the last tick")
        << QList{at(10, 59, 59), at(11, 0, 0)} << Between::SetSeconds << 0 << 0;
    QTest::newRow("repaint after a property change forgets the last tick")
        << QList{at(10, 59, 59), at(11, 0, 0)} << Between::SetFontcolor << 0 << 0;
}

void TestClockWidget::notifications()
{
    QFETCH(QList<QDateTime>, ticks);
    QFETCH(Between, between);
    QFETCH(int, minutes);
    QFETCH(int, hours);

    StillClock c;
    QSignalSpy seconds(&c.clock, &ClockWidget::OnSecond);
    QSignalSpy minute(&c.clock, &ClockWidget::OnMinute);
    QSignalSpy hour(&c.clock, &ClockWidget::OnHour);

    for (qsizetype i = 0; i < ticks.size(); ++i) {
        // The action comes just before the last tick, after all earlier ones have been remembered.
        if (i == ticks.size() - 1) {
            switch (between) {
            case Between::Nothing:
                break;
            case Between::Paint:
                // grab() paints the widget at once, without a window or an event loop.
                c.clock.grab();
                break;
            case Between::SetSeconds:
                // true is already the default, so it is the call itself that clears the memory,
                // not a changed value.
                c.clock.setSeconds(true);
                break;
            case Between::SetFontcolor:
                c.clock.setFontcolor(Qt::red);
                // The widget is not shown here, so no repaint would follow the new colour by
                // itself; grab() supplies it.
                c.clock.grab();
                break;
            }
        }
        c.time.set(ticks[i]);
        c.clock.tick();
    }

    // OnSecond comes with every tick, the first one included, whatever happened in between.
    QCOMPARE(seconds.size(), ticks.size());
    QCOMPARE(minute.size(), minutes);
    QCOMPARE(hour.size(), hours);
    if (!seconds.isEmpty())
        QCOMPARE(seconds.first().first().value<ClockWidget*>(), &c.clock);
}

void TestClockWidget::ticksWhileShown()
{
    // The repaint a tick asks for is not a paint that forgets the last tick.
    StillClock c;
    c.clock.show();
    // The window has to be up before the first tick, or its opening paint could fall between the
    // two ticks and clear the memory.
    QVERIFY(QTest::qWaitForWindowExposed(&c.clock));
    QSignalSpy minute(&c.clock, &ClockWidget::OnMinute);
    QSignalSpy hour(&c.clock, &ClockWidget::OnHour);

    c.time.set(at(10, 59, 59));
    c.clock.tick();
    // Lets the event loop deliver the repaint asked for by the tick. Without the wait the second
    // tick would follow directly and the test would show nothing about painting.
    QTest::qWait(50);
    c.time.set(at(11, 0, 0));
    c.clock.tick();
    QTest::qWait(50);
    QCOMPARE(minute.size(), 1);
    QCOMPARE(hour.size(), 1);
}

void TestClockWidget::timerDrivesTicks()
{
    FixedClock time(at(8, 30, 0));
    ClockWidget clock(nullptr, &time);
    QSignalSpy seconds(&clock, &ClockWidget::OnSecond);
    // The timer is left running here and fires after about one second; three seconds leave room
    // for a slow machine. The time stands still, so the text is the same however many ticks have
    // come.
    QVERIFY(seconds.wait(3000));
    QCOMPARE(clock.CurrentTime(), u"08:30.00 AM"_s);
}

void TestClockWidget::drawing()
{
    // As the main window dresses it: bold lime on black.
    StillClock c;
    c.clock.resize(153, 29);
    c.clock.setFontname(u"Arial"_s);
    c.clock.setFontsize(18);
    c.clock.setFontcolor(QColor(0, 255, 0));
    c.clock.setClkFaceColor(Qt::black);
    // Set without a tick: the paint reads the time from the clock itself, as the last check of
    // this test also shows.
    c.time.set(at(13, 5, 9));

    // RGB32 gives every pixel full opacity, so it compares directly with qRgb(). The size holds at
    // a device pixel ratio of 1, since grab() counts device pixels.
    const QImage image = c.clock.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(153, 29));

    const QRgb face = qRgb(0, 0, 0);
    const QRgb lime = qRgb(0, 255, 0);
    int limePixels = 0;
    int foreign = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == lime)
                ++limePixels;
            // Antialiased edges mix lime into black; nothing else may appear.
            if (qRed(p) != 0 || qBlue(p) != 0)
                ++foreign;
            // The text starts one pixel in: the top row and left column are pure face.
            if (x == 0 || y == 0)
                QCOMPARE(p, face);
        }
    }
    // A low bound, because the number of fully lime pixels depends on the font the machine
    // provides.
    QVERIFY2(limePixels > 20, qPrintable(QString::number(limePixels)));
    QCOMPARE(foreign, 0);
    QCOMPARE(image.pixel(152, 28), face);

    // The drawn text follows the clock.
    c.time.set(at(13, 5, 8));
    QVERIFY(c.clock.grab().toImage().convertToFormat(QImage::Format_RGB32) != image);
}

void TestClockWidget::faceFollowsSize()
{
    StillClock c;
    c.clock.setClkFaceColor(QColor(10, 20, 30));
    // Painting once at the old size matters: a face kept from this paint would leave the far
    // corner of the enlarged widget uncoloured.
    c.clock.grab();
    c.clock.resize(240, 60);
    const QImage image = c.clock.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(240, 60));
    QCOMPARE(image.pixel(239, 59), qRgb(10, 20, 30));
    QCOMPARE(image.pixel(120, 58), qRgb(10, 20, 30));
}

void TestClockWidget::screenReaderReadsTime()
{
    StillClock c;
    c.time.set(at(9, 5, 9));
    c.clock.tick();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&c.clock);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), u"Clock"_s);
    // The name stays fixed and the time goes into the description, which follows the last tick.
    QCOMPARE(face->text(QAccessible::Description), u"09:05.09 AM"_s);
}

QTEST_MAIN(TestClockWidget)
#include "tst_clockwidget.moc"
