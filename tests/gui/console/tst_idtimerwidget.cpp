/*
 * Moves a fixed clock by hand and checks what the identification timer shows, speaks and
 * announces, so that minutes pass without waiting. A test starts the timer for a service, advances
 * the clock, and calls tick to make the widget take in the new time. The widget reads the same
 * clock object the test advances, so the clock is declared first and outlives it. Reset begins the
 * count again for the same service, while stop ends it until the next start.
 */
#include "core/app/clock.h"
#include "gui/console/idtimerwidget.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using vandrel::FixedClock;
using vandrel::gui::IdTimerWidget;
using State = vandrel::console::IdTimer::State;
using vandrel::licence::Service;

namespace {

const QDateTime start(QDate(2026, 7, 3), QTime(19, 0, 0));

// Asks the accessibility interface, so the tests see the name a screen reader gets.
QString spokenName(QWidget* w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}

} // namespace

// Apart from the style table in thresholds, the slots share no changing state: each builds its own
// clock and widget.
class TestIdTimerWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thresholds_data();
    void thresholds();
    void eachCrossingSaidOnce();
    void clickAndKeyReset();
    void stopsWithTheSession();
};

void TestIdTimerWidget::thresholds_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("ham start") << Service::Ham << 0 << State::Normal << u"ID 0:00"_s
                               << u"Station identification: 0:00"_s;
    // 539 seconds are 8 minutes 59, the last second before amber; the next row, at 540, is amber
    // already, so the limit itself counts as reached.
    QTest::newRow("ham just before amber") << Service::Ham << 539 << State::Normal << u"ID 8:59"_s
                                           << u"Station identification: 8:59"_s;
    QTest::newRow("ham amber") << Service::Ham << 540 << State::Amber << u"ID 9:00 soon"_s
                               << u"Station identification: 9:00, identify soon"_s;
    QTest::newRow("ham red") << Service::Ham << 600 << State::Red << u"ID 10:00 NOW"_s
                             << u"Station identification: 10:00, identify now"_s;
    // The same 600 seconds that are red for Ham are only amber here: the limits depend on the
    // service.
    QTest::newRow("gmrs amber at ten") << Service::Gmrs << 600 << State::Amber << u"ID 10:00 soon"_s
                                       << u"Station identification: 10:00, identify soon"_s;
    QTest::newRow("gmrs red") << Service::Gmrs << 900 << State::Red << u"ID 15:00 NOW"_s
                              << u"Station identification: 15:00, identify now"_s;
}

void TestIdTimerWidget::thresholds()
{
    QFETCH(Service, service);
    QFETCH(int, seconds);
    QFETCH(State, state);
    QFETCH(QString, text);
    QFETCH(QString, spoken);

    FixedClock clock(start);
    IdTimerWidget timer(clock);
    timer.start(service);
    // The clock advances in milliseconds, so 540 seconds become 540000.
    clock.advance(qint64(seconds) * 1000);
    timer.tick();
    QCOMPARE(timer.state(), state);
    QCOMPARE(timer.text(), text);
    QCOMPARE(spokenName(&timer), spoken);
    // Each state has its own colours, beside its words.
    static QHash<State, QString> styles;
    // The table is static because this function runs once for each data row. The first row with a
    // state records its style and later ones must match it, as the Gmrs amber row does with the
    // Ham one; styles recorded for other states must differ.
    if (styles.contains(state))
        QCOMPARE(timer.styleSheet(), styles.value(state));
    for (auto [other, style] : styles.asKeyValueRange())
        if (other != state)
            QVERIFY(style != timer.styleSheet());
    styles.insert(state, timer.styleSheet());
}

void TestIdTimerWidget::eachCrossingSaidOnce()
{
    FixedClock clock(start);
    IdTimerWidget timer(clock);
    QSignalSpy said(&timer, &IdTimerWidget::announce);
    timer.start(Service::Ham);
    QStringList heard;
    // One tick a second passes 540 and 600 and then stays red for 100 more, so a message repeated
    // on later ticks would lengthen the list.
    for (int second = 1; second <= 700; ++second) {
        clock.advance(1000);
        timer.tick();
    }
    for (const QList<QVariant>& s : said)
        heard << s.at(0).toString();
    QCOMPARE(heard, (QStringList{u"Identify soon: 9 minutes since the last identification"_s,
                                 u"Identify now: 10 minutes since the last identification"_s}));

    // A tick that jumps past both thresholds says only the one reached.
    said.clear();
    // Reset counts from zero again and lets the crossings be announced anew. The single tick at
    // 660 seconds is past both limits, and the text names the 10 minute limit, not the 11 minutes
    // elapsed.
    timer.reset();
    clock.advance(11 * 60 * 1000);
    timer.tick();
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.at(0).at(0).toString(),
             u"Identify now: 10 minutes since the last identification"_s);
}

void TestIdTimerWidget::clickAndKeyReset()
{
    FixedClock clock(start);
    QWidget window;
    // The window owns both children and deletes them, before the clock declared above it goes.
    auto* timer = new IdTimerWidget(clock, &window);
    auto* other = new QPushButton(u"Other"_s, &window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    // Focus and window-wide keys need an active window, so the test waits for it before sending
    // any.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy said(timer, &IdTimerWidget::announce);
    timer->start(Service::Ham);

    clock.advance(9 * 60 * 1000);
    timer->tick();
    QCOMPARE(timer->state(), State::Amber);
    QTest::mouseClick(timer, Qt::LeftButton);
    QCOMPARE(timer->text(), u"ID 0:00"_s);
    QCOMPARE(timer->state(), State::Normal);

    // The key works wherever the keyboard is in the window, and a reset begins a new round of
    // crossings to be said.
    clock.advance(9 * 60 * 1000);
    timer->tick();
    // One amber announcement before the click and one after it.
    QCOMPARE(said.size(), 2);
    other->setFocus();
    // The key is sent to the other button, so the timer has to pick it up from the window and not
    // from its own focus.
    QTest::keyClick(other, Qt::Key_F9);
    QTRY_COMPARE(timer->text(), u"ID 0:00"_s);
    clock.advance(9 * 60 * 1000);
    timer->tick();
    QCOMPARE(said.size(), 3);
}

void TestIdTimerWidget::stopsWithTheSession()
{
    FixedClock clock(start);
    IdTimerWidget timer(clock);
    QCOMPARE(timer.text(), u"ID off"_s);
    timer.start(Service::Ham);
    clock.advance(11 * 60 * 1000);
    timer.tick();
    timer.stop();
    // Attached only after stop, so what the red tick announced is not counted.
    QSignalSpy said(&timer, &IdTimerWidget::announce);
    clock.advance(60 * 1000);
    timer.tick();
    // Neither a tick nor a reset may bring a stopped timer back; only start does.
    timer.reset();
    QCOMPARE(timer.state(), State::Stopped);
    QCOMPARE(timer.text(), u"ID off"_s);
    QCOMPARE(spokenName(&timer), u"Station identification: off"_s);
    QCOMPARE(said.size(), 0);
    QVERIFY(timer.styleSheet().isEmpty());
}

QTEST_MAIN(TestIdTimerWidget)
#include "tst_idtimerwidget.moc"
