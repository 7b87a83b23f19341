// A GMRS licensee's family checked in under the licence call with their own names, typed
// into the Quick Search box of a running net with real key events.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using namespace Qt::StringLiterals;
using test::child;
using test::whenModal;

namespace {

const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 2, 9, 45));

// Fixture for one running net: the constructor seeds the data, starts the program and opens the
// net, then the helpers type into it and read the result. The two tests differ only in the service
// they pass, GMRS or HAM.
struct Net
{
    test::RunningProgram app{kEvening};

    explicit Net(const QString& service)
    {
        const AppPaths paths = app.paths();
        {
            // The settings and databases are written in scoped blocks, so both writers are gone
            // before app.start() runs the program on the same paths.
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.save();
        }
        {
            data::DataModule dm(paths, app.clock);
            dm.openDatabases();
            // K9XYZ is the only call seeded on the roster. WRAB123 exists only in the licence
            // table below, hence the "new on the roster" in the family test.
            dm.members.append();
            dm.members.setValue(u"callsign"_s, u"K9XYZ"_s);
            dm.members.setValue(u"Name"_s, u"John Smith"_s);
            dm.members.post();
            dm.nets.append();
            dm.nets.setValue(u"name"_s, u"Family Net"_s);
            dm.nets.setValue(u"Sced"_s, u"Sundays"_s);
            dm.nets.setValue(u"purp"_s, u"Practice"_s);
            dm.nets.setValue(u"controller"_s, u"Ann Able"_s);
            dm.nets.setValue(u"servtyp"_s, service);
            dm.nets.post();
            dm.licenceDb.exec(u"INSERT INTO GEN (callsign, name, city, status) VALUES"
                              u" ('WRAB123', 'ROE, RICK', 'DAYTON', 'A');"_s);
        }
        QVERIFY(app.start());
        MainWindow& main = w();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Set up before the click, because the net selector is modal: the lines after the click
        // run only once it has closed.
        whenModal([](QWidget* selector) { child<QAbstractButton>(selector, "selbtn")->click(); });
        QTest::mouseClick(main.newbtn, Qt::LeftButton);
        QVERIFY(main.sessionRunning());
        // QTRY_COMPARE calls keyboard() again on each try, so the window can be reactivated while
        // focus settles.
        QTRY_COMPARE(keyboard(), main.srcbox);
    }

    // The offscreen platform has no window manager to give the keyboard back to the main
    // window when the net selector closes; do what one does.
    static QWidget* keyboard()
    {
        if (QWidget* active = QApplication::activeWindow(); !active || !active->isVisible())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<MainWindow*>(top); main && main->isVisible()) {
                    main->activateWindow();
                    // QVERIFY returns without a value, so it cannot be used in a function that
                    // returns a widget; qFatal stops the run instead.
                    if (!QTest::qWaitForWindowActive(main))
                        qFatal("the main window does not take the keyboard");
                }
        return QApplication::focusWidget();
    }

    MainWindow& w() const { return app.mainWindow(); }
    QString status() const { return w().statuslbl->text(); }
    static void enter(const QString& text)
    {
        // Keys go to whatever widget has the focus, not to srcbox directly, so a lost focus fails
        // the test as it would fail an operator.
        QTest::keyClicks(keyboard(), text);
        QTest::keyClick(keyboard(), Qt::Key_Return);
    }
    // Builds one "CALL=name" entry per check-in row and sorts them, so comparisons do not depend
    // on row order.
    QStringList checkedIn() const
    {
        QStringList people;
        data::TableCursor& checkins = w().dataModule().checkins;
        for (int row = 0; row < checkins.rowCount(); ++row)
            people << checkins.valueAt(row, u"callsign"_s).toString() + u'=' +
                          checkins.valueAt(row, u"name"_s).toString();
        people.sort();
        return people;
    }
};

} // namespace

class TestGmrsFamily : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void familyChecksInUnderTheLicenceCall();
    void refusedOnAHamNet();
};

void TestGmrsFamily::familyChecksInUnderTheLicenceCall()
{
    Net net(u"GMRS"_s);
    net.enter(u"wrab123 = jane"_s);
    // Lower-case input with spaces round the "=" comes back as WRAB123 and Jane, while "ROE, RICK"
    // from the licence row reads "Roe, Rick". Only Jane counts: 1 in the net.
    QCOMPARE(net.status(),
             u"WRAB123 Jane checked in (family of Roe, Rick), 1 in the net, new on the roster"_s);
    QCOMPARE(net.checkedIn(), QStringList{u"WRAB123=Jane"_s});
    // The Quick Search list shows her under the call, beside the licensee.
    QVERIFY(net.w().srcbox->findText(u"WRAB123=Jane"_s) >= 0);
    QVERIFY(net.w().srcbox->findText(u"WRAB123=Roe, Rick"_s) >= 0);

    // The same person in other letter case is a duplicate. The later count of 2, Jane plus the
    // licensee, shows that it added nothing.
    net.enter(u"WRAB123 = JANE"_s);
    QCOMPARE(net.app.prompter.warnings.last(), u"Duplicate entry ignored"_s);
    // The call alone is the licensee, a check-in of their own.
    net.enter(u"wrab123"_s);
    QCOMPARE(net.status(), u"WRAB123 Roe, Rick checked in, 2 in the net"_s);
    QCOMPARE(net.checkedIn(), (QStringList{u"WRAB123=Jane"_s, u"WRAB123=Roe, Rick"_s}));
}

void TestGmrsFamily::refusedOnAHamNet()
{
    Net net(u"HAM"_s);
    // Typed over the completion of a roster call.
    net.enter(u"k9xyz = jane"_s);
    // The refusal is given both as a message and in the status line, and no check-in is stored
    // even though K9XYZ is on the roster.
    QCOMPARE(net.app.prompter.messages.last(),
             u"\"= Name\" is for GMRS families: on a HAM net each operator checks in under their "
             u"own call sign."_s);
    QCOMPARE(net.status(), net.app.prompter.messages.last());
    QVERIFY(net.checkedIn().isEmpty());
}

QTEST_MAIN(TestGmrsFamily)
#include "tst_gmrsfamily.moc"
