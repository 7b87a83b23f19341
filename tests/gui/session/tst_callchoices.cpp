// The calls offered under the Quick Search box for one found nowhere, and for a call-sign
// pattern, driven with real key events on a running net.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/runningprogram.h"
#include "gui/session/callchoicelist.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::whenModal;

namespace {

// Seeds a home with two roster members, one net and three licence rows, starts the program on it
// with a running session, then types into the main window and compares the list under the box, the
// status line and the calls checked in. Net does the seeding and starting in its constructor, and
// the tests go through its offeredFor(), key() and checkedIn(). Keys go to whichever widget has
// the focus, so a test also fails when the keyboard is in the wrong place. The program's clock
// starts at this moment.
const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 2, 9, 45));

struct Net
{
    test::RunningProgram app{kEvening};

    Net()
    {
        const AppPaths paths = app.paths();
        {
            // Saved before start(), because the program is built on what the home holds at that
            // time.
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.save();
        }
        {
            // This data module ends with its block, before the program opens the same files.
            data::DataModule dm(paths, app.clock);
            dm.openDatabases();
            // K9XYZ and W1AX are on the roster only. W1AW, K9XYY and N0CALL below are in the
            // licence data only, so the order of an offer shows which source came first.
            for (const char* call : {"K9XYZ", "W1AX"}) {
                dm.members.append();
                dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
                dm.members.setValue(QStringLiteral("Name"), QStringLiteral("Member"));
                dm.members.setValue(QStringLiteral("current"), true);
                dm.members.post();
            }
            // The only net in the home, so pressing the selector's button without choosing a row
            // can only mean this one.
            dm.nets.append();
            dm.nets.setValue(QStringLiteral("name"), QStringLiteral("Tuesday Net"));
            dm.nets.setValue(QStringLiteral("Sced"), QStringLiteral("Tuesdays"));
            dm.nets.setValue(QStringLiteral("purp"), QStringLiteral("Practice"));
            dm.nets.setValue(QStringLiteral("controller"), QStringLiteral("Ann Able"));
            dm.nets.setValue(QStringLiteral("servtyp"), QStringLiteral("HAM"));
            dm.nets.post();
            dm.licenceDb.exec(QStringLiteral("INSERT INTO HEN (callsign, name, city, status) VALUES"
                                             " ('W1AW', 'HQ, CLUB', 'NEWINGTON', 'A'),"
                                             " ('K9XYY', 'ROE, RICK', 'AKRON', 'A'),"
                                             " ('N0CALL', 'DOE, JO', 'AMES', 'A');"));
        }
        QVERIFY(app.start());
        MainWindow& main = w();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Set up before the click: the selector is modal, so the click does not come back until
        // something has pressed its button.
        whenModal([](QWidget* selector) { child<QAbstractButton>(selector, "selbtn")->click(); });
        QTest::mouseClick(main.newbtn, Qt::LeftButton);
        QVERIFY(main.sessionRunning());
        // The keyboard may arrive late, so this asks again until the box has it. The tests type
        // straight after construction.
        QTRY_COMPARE(keyboard(), main.srcbox);
    }

    // The offscreen platform has no window manager to give the keyboard back to the main
    // window when the net selector closes; do what one does.
    static QWidget* keyboard()
    {
        // Steps in only when no visible window is active, so an open dialog keeps its keys.
        if (QWidget* active = QApplication::activeWindow(); !active || !active->isVisible())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<MainWindow*>(top); main && main->isVisible()) {
                    main->activateWindow();
                    if (!QTest::qWaitForWindowActive(main))
                        qFatal("the main window does not take the keyboard");
                }
        return QApplication::focusWidget();
    }

    MainWindow& w() const { return app.mainWindow(); }
    CallChoiceList* list() const { return w().callchoices; }
    QString status() const { return w().statuslbl->text(); }
    static void type(const QString& text) { QTest::keyClicks(keyboard(), text); }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(keyboard(), k, mods);
    }
    // Reads the rows the main window's own cursor holds. Callers compare the whole list, so one
    // check-in too many fails as well.
    QStringList checkedIn() const
    {
        QStringList calls;
        data::TableCursor& checkins = w().dataModule().checkins;
        for (int row = 0; row < checkins.rowCount(); ++row)
            calls << checkins.valueAt(row, QStringLiteral("callsign")).toString();
        return calls;
    }
    // Types a call and Enter, and says what the list under the box offers then.
    QStringList offeredFor(const QString& text) const
    {
        // Adds nothing to the box when the text is empty: Enter then works on what an earlier step
        // left there.
        type(text);
        key(Qt::Key_Return);
        // A hidden list counts as no offer, whatever it still holds.
        return list()->isVisible() ? list()->offered() : QStringList();
    }
};

} // namespace

// Each test, and each data row of meantCallIsPicked(), builds its own Net, so no check-in carries
// over.
class TestCallChoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void meantCallIsPicked_data();
    void meantCallIsPicked();
    void escapeAndCtrlEnter();
    void patternListsCalls();
    void nothingNearSaysNotFound();
};

void TestCallChoices::meantCallIsPicked_data()
{
    // Typed text, the offer in its exact order, how many times Down is pressed before Enter, and
    // the one call that must then be checked in.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("checkedIn");
    // W1AX is a worse slip than W1AW (Q is beside W), but on the roster: it comes first.
    QTest::newRow("roster first") << u"w1aq"_qs << QStringList{u"W1AX"_qs, u"W1AW"_qs} << 0
                                  << u"W1AX"_qs;
    QTest::newRow("licence data, with Down")
        << u"W1AQ"_qs << QStringList{u"W1AX"_qs, u"W1AW"_qs} << 1 << u"W1AW"_qs;
    // The choice starts on W1AX. The first Down moves it to W1AW and the other two leave it there,
    // without wrapping round to W1AX.
    QTest::newRow("Down stops at the last")
        << u"W1AQ"_qs << QStringList{u"W1AX"_qs, u"W1AW"_qs} << 3 << u"W1AW"_qs;
    QTest::newRow("roster, then a key beside")
        << u"K9XYO"_qs << QStringList{u"K9XYZ"_qs, u"K9XYY"_qs} << 0 << u"K9XYZ"_qs;
    QTest::newRow("O for zero") << u"nocall"_qs << QStringList{u"N0CALL"_qs} << 0 << u"N0CALL"_qs;
}

void TestCallChoices::meantCallIsPicked()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    QFETCH(int, downs);
    QFETCH(QString, checkedIn);
    Net net;
    QCOMPARE(net.offeredFor(typed), offered);
    // Said on the status line, which a screen reader speaks; nothing checked in yet, and the
    // keyboard still in the box.
    QVERIFY2(net.status().contains(u"Did you mean "_qs + offered.join(u", "_qs)),
             qPrintable(net.status()));
    QVERIFY(net.checkedIn().isEmpty());
    QCOMPARE(QApplication::focusWidget(), net.w().srcbox);
    // The box still has the keyboard, so the Downs arrive there and have to move the choice in the
    // list.
    for (int i = 0; i < downs; ++i)
        net.key(Qt::Key_Down);
    // After a Down the line names the chosen call alone, as in "Did you mean W1AW?". Without one
    // it still shows the whole offer checked above.
    if (downs > 0)
        QVERIFY2(net.status().startsWith(u"Did you mean "_qs + checkedIn + u'?'),
                 qPrintable(net.status()));
    net.key(Qt::Key_Return);
    QVERIFY(!net.list()->isVisible());
    QCOMPARE(net.checkedIn(), QStringList{checkedIn});
    QCOMPARE(QApplication::focusWidget(), net.w().srcbox);
}

// One net runs through all the steps, and each step counts on the text the one before it left in
// the box.
void TestCallChoices::escapeAndCtrlEnter()
{
    Net net;
    QVERIFY(!net.offeredFor(u"W1AQ"_qs).isEmpty());
    // Closes the list but keeps W1AQ in the box, which the bare Enter of the next step needs.
    net.key(Qt::Key_Escape);
    QVERIFY(!net.list()->isVisible());
    QVERIFY(net.checkedIn().isEmpty());

    // Ctrl+Enter logs the call as typed, list or not.
    QVERIFY(!net.offeredFor(QString()).isEmpty());
    net.key(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!net.list()->isVisible());
    QCOMPARE(net.checkedIn(), QStringList{u"W1AQ"_qs});

    // Typing on closes the list and starts the next call.
    QVERIFY(!net.offeredFor(u"K9XYO"_qs).isEmpty());
    // This W replaces K9XYO. The "1AQ" typed further down completes it to W1AQ, which brings up a
    // list again.
    net.type(u"W"_qs);
    QVERIFY(!net.list()->isVisible());

    // Tab reaches the list, where Escape closes it and gives the box the keyboard again.
    QVERIFY(!net.offeredFor(u"1AQ"_qs).isEmpty());
    // Gives the list the focus with Tab's reason instead of sending a Tab key. The list must stay
    // open although the box has lost the keyboard.
    net.list()->setFocus(Qt::TabFocusReason);
    QVERIFY(net.list()->isVisible());
    net.key(Qt::Key_Escape);
    QVERIFY(!net.list()->isVisible());
    QCOMPARE(QApplication::focusWidget(), net.w().srcbox);
}

void TestCallChoices::patternListsCalls()
{
    Net net;
    QCOMPARE(net.offeredFor(u"w1a?"_qs), (QStringList{u"W1AX"_qs, u"W1AW"_qs}));
    // The pattern is repeated in capitals though typed in small letters, and the calls stand in
    // the order of the list, roster first.
    QCOMPARE(net.status(), u"2 call signs match W1A?: W1AX, W1AW."_qs);
    QVERIFY(net.checkedIn().isEmpty());
    net.key(Qt::Key_Down);
    net.key(Qt::Key_Return);
    QCOMPARE(net.checkedIn(), QStringList{u"W1AW"_qs});

    QCOMPARE(net.offeredFor(u"K9*"_qs), (QStringList{u"K9XYZ"_qs, u"K9XYY"_qs}));
    net.key(Qt::Key_Escape);
    // K9* is still in the box after Escape; the new pattern must replace it, not be added to it.
    QCOMPARE(net.offeredFor(u"N9*"_qs), QStringList());
    QCOMPARE(net.status(), u"No call sign matches N9*."_qs);
    QCOMPARE(net.checkedIn(), QStringList{u"W1AW"_qs});
}

void TestCallChoices::nothingNearSaysNotFound()
{
    Net net;
    // Far from all five seeded calls, so no list opens and the plain licence message is given.
    QCOMPARE(net.offeredFor(u"ZZ9ZZZ"_qs), QStringList());
    QVERIFY2(net.status().contains(u"ZZ9ZZZ license not found."_qs), qPrintable(net.status()));
}

QTEST_MAIN(TestCallChoices)
#include "tst_callchoices.moc"
