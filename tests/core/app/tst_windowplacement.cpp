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

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
