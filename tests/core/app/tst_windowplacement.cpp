// Where the main window first opens on screens of different sizes.
#include "core/app/windowplacement.h"

#include <QtTest>

using namespace vandrel;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstPlacement_data();
    void firstPlacement();
    void storedPlacement_data();
    void storedPlacement();
};

void TestWindowPlacement::firstPlacement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximised");
    const QSize designed(1470, 865);
    // Full HD with a 40-pixel panel at the bottom: the designed size, centred with its frame
    // (30 pixels of title bar, 2 of border).
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1040) << QRect(QPoint(225, 101), designed)
                               << false;
    // A second screen to the right of the first, with a panel on top.
    QTest::newRow("second screen")
        << QRect(1920, 28, 1920, 1052) << QRect(QPoint(2145, 135), designed) << false;
    // The laptop: the whole free area, less the frame.
    QTest::newRow("1366x768") << QRect(0, 0, 1366, 740) << QRect(2, 30, 1362, 708) << true;
    // Wide enough but a few pixels too short once the title bar is counted.
    QTest::newRow("short by the frame")
        << QRect(0, 0, 1600, 890) << QRect(2, 30, 1596, 858) << true;
    // Exactly the designed size with its frame: no room to spare, still the designed size.
    QTest::newRow("exact") << QRect(0, 0, 1474, 897) << QRect(QPoint(2, 30), designed) << false;
}

void TestWindowPlacement::firstPlacement()
{
    QFETCH(QRect, available);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximised);
    const WindowPlacement p = vandrel::firstPlacement({1470, 865}, available, {2, 30, 2, 2});
    QCOMPARE(p.geometry, geometry);
    QCOMPARE(p.maximised, maximised);
    // Whatever the screen, the window and its frame are on it.
    QVERIFY(available.contains(p.geometry.marginsAdded({2, 30, 2, 2})));
}

void TestWindowPlacement::storedPlacement_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximised");
    // The laptop's free area below; frames of 30 pixels of title bar and 2 of border.
    QTest::newRow("inside stays") << QRect(100, 80, 800, 500) << QRect(100, 80, 800, 500) << false;
    QTest::newRow("exactly the free area")
        << QRect(2, 30, 1362, 708) << QRect(2, 30, 1362, 708) << false;
    // Left on a second screen to the right that is gone now.
    QTest::newRow("off to the right")
        << QRect(2000, 100, 800, 500) << QRect(564, 100, 800, 500) << false;
    QTest::newRow("title bar above the top")
        << QRect(100, -200, 800, 500) << QRect(100, 30, 800, 500) << false;
    QTest::newRow("partly off left and bottom")
        << QRect(-300, 500, 800, 500) << QRect(2, 238, 800, 500) << false;
    // Larger than this screen (the full-HD size, or what Qt makes of a size of two billion
    // pixels): the whole free area.
    QTest::newRow("full HD size") << QRect(225, 101, 1470, 865) << QRect(2, 30, 1362, 708) << true;
    QTest::newRow("huge") << QRect(0, 0, 32767, 32767) << QRect(2, 30, 1362, 708) << true;
    QTest::newRow("far and huge") << QRect(-2000000000, 2000000000, 32767, 32767)
                                  << QRect(2, 30, 1362, 708) << true;
    QTest::newRow("far at a size that fits")
        << QRect(1999990000, -1999990000, 640, 480) << QRect(724, 30, 640, 480) << false;
    QTest::newRow("empty") << QRect() << QRect(2, 30, 1362, 708) << true;
}

void TestWindowPlacement::storedPlacement()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximised);
    const QRect available(0, 0, 1366, 740);
    const QMargins frame(2, 30, 2, 2);
    const WindowPlacement p = vandrel::storedPlacement(stored, available, frame);
    QCOMPARE(p.geometry, geometry);
    QCOMPARE(p.maximised, maximised);
    QVERIFY(available.contains(p.geometry.marginsAdded(frame)));
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
