// The life of a net at one station, driven through the main window: one net runs at a time,
// New Session never makes a session without a net, and a net left running by a killed
// program is offered for resuming at the next start.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "gui/console/idtimerwidget.h"
#include "gui/guitest.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/clockwidget.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using namespace Qt::StringLiterals;
using test::child;

namespace {

const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// The organisation saved, a HAM club; nets as given (name, service type).
void seed(const AppPaths& paths, const QList<std::pair<QString, QString>>& nets)
{
    {
        RunState run;
        Settings s(paths, run);
        s.loadcfg();
        s.record().orgname = QByteArrayLiteral("Test Club");
        s.record().defmode = 1;
        s.save();
    }
    FixedClock clock(kEvening);
    data::DataModule dm(paths, clock);
    dm.openDatabases();
    dm.members.append();
    dm.members.setValue(u"callsign"_s, u"K9XYZ"_s);
    dm.members.setValue(u"Name"_s, u"John Smith"_s);
    dm.members.post();
    for (const auto& [name, servtyp] : nets) {
        dm.nets.append();
        dm.nets.setValue(u"name"_s, name);
        dm.nets.setValue(u"Sced"_s, u"Daily"_s);
        dm.nets.setValue(u"purp"_s, u"Practice"_s);
        dm.nets.setValue(u"controller"_s, u"Ann Able"_s);
        dm.nets.setValue(u"servtyp"_s, servtyp);
        dm.nets.setValue(u"script"_s, u"{club}: {net} on {date} at {time}, {ncs}; {count} in."_s);
        dm.nets.post();
    }
}

QString netDb(const AppPaths& paths, const QString& sql)
{
    data::Connection c;
    c.open(paths.file(u"net.db"_s));
    return c.scalar(sql).toString();
}

// Answers every Net Selector and service chooser that opens while it lives, by keyboard as
// an operator would: Enter picks the highlighted net, Escape closes the chooser.
class ModalKeys
{
public:
    ModalKeys()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow())
                return;
            ++opened[modal->objectName()];
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal,
                            modal->objectName() == u"choosefrm"_s ? Qt::Key_Escape
                                                                  : Qt::Key_Return);
        });
        m_timer.start();
    }

    QHash<QString, int> opened;

private:
    QTimer m_timer;
};

// The check-in grid's own menu, opened as the right mouse button opens it, and one item of
// it chosen by keyboard.
void chooseFromGridMenu(MainWindow& w, const char* item)
{
    const QPoint at(20, 20);
    QContextMenuEvent opening(QContextMenuEvent::Mouse, at, w.chkgrid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.chkgrid->viewport(), &opening);
    QTRY_COMPARE(QApplication::activePopupWidget(), w.chkmnu);
    w.chkmnu->setActiveAction(w.findChild<QAction*>(QString::fromLatin1(item)));
    QTest::keyClick(w.chkmnu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

} // namespace

class TestSessionLife : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneRunningNetAtATime();
    void noSessionWithoutANet();
    void endThatFailsIsNoEnd();
    void killedNetOfferedAtStart_data();
    void killedNetOfferedAtStart();
};

void TestSessionLife::oneRunningNetAtATime()
{
    test::RunningProgram app(kEvening);
    seed(app.paths(), {{u"Tuesday Net"_s, u"HAM"_s}});
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    {
        ModalKeys keys;
        QTest::mouseClick(w.newbtn, Qt::LeftButton);
        QCOMPARE(keys.opened.value(u"netselfrm"_s), 1);
    }
    QVERIFY(w.sessionRunning());
    const QString count = u"SELECT count(*) FROM sessions"_s;
    QCOMPARE(netDb(app.paths(), count), u"1"_s);
    // The identification timer counts from the start, and its crossing is heard on the
    // status line.
    using IdState = vandrel::console::IdTimer::State;
    QCOMPARE(w.idtimer->state(), IdState::Normal);
    app.clock.advance(9 * 60 * 1000);
    w.clockWidget->tick();
    QCOMPARE(w.idtimer->state(), IdState::Amber);
    QCOMPARE(w.statuslbl->text(), u"Identify soon: 9 minutes since the last identification"_s);
    // The script speaks the running session, and its count follows the check-ins.
    w.showNetScript();
    QPlainTextEdit* script = app.program().windows().scriptfrm->DBMemo1;
    QCOMPARE(script->toPlainText(),
             u"Test Club: Tuesday Net on 07/03/2026 at 7:05 PM, Ann Able; 0 in."_s);
    w.srcbox->setFocus();
    QTest::keyClicks(w.srcbox->lineEdit(), u"K9XYZ"_s);
    QTest::keyClick(w.srcbox->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(script->toPlainText(),
                 u"Test Club: Tuesday Net on 07/03/2026 at 7:05 PM, Ann Able; 1 in."_s);

    // A correction typed into a session box leaves New Session disabled, and the grid's
    // menu refuses it, naming the net that runs.
    w.controltxt->setFocus();
    QTest::keyClicks(w.controltxt, u" jr"_s);
    QVERIFY(w.savebtn->isEnabled());
    QVERIFY(!w.newbtn->isEnabled());
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    QVERIFY(!w.newbtn->isEnabled());
    ModalKeys keys;
    chooseFromGridMenu(w, "newsesmnu");
    QCOMPARE(keys.opened.value(u"netselfrm"_s), 0);
    QCOMPARE(app.prompter.messages,
             QStringList{u"The net Tuesday Net is running. Press End Session before starting "
                         "a new session."_s});
    QCOMPARE(netDb(app.paths(), count), u"1"_s);
    QVERIFY(w.sessionRunning());
    QVERIFY(w.endbtn->isEnabled());

    // Ended, the next one starts.
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QCOMPARE(w.idtimer->state(), IdState::Stopped);
    // A session over is read as the net holds its script.
    QCOMPARE(script->toPlainText(), u"{club}: {net} on {date} at {time}, {ncs}; {count} in."_s);
    chooseFromGridMenu(w, "newsesmnu");
    QTRY_COMPARE(keys.opened.value(u"netselfrm"_s), 1);
    QTRY_VERIFY(w.sessionRunning());
    QCOMPARE(netDb(app.paths(), count), u"2"_s);
}

void TestSessionLife::noSessionWithoutANet()
{
    test::RunningProgram app(kEvening);
    seed(app.paths(), {});
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    const QString said = u"There is no net to start a session for. Make a net first in Net "
                         "Maintenance (Config, Net Maint), then press New Session again."_s;
    ModalKeys keys;
    // The button by keyboard, and the grid's menu.
    w.newbtn->setFocus();
    QTest::keyClick(w.newbtn, Qt::Key_Space);
    chooseFromGridMenu(w, "newsesmnu");
    QCOMPARE(app.prompter.messages, (QStringList{said, said}));
    QCOMPARE(keys.opened.value(u"netselfrm"_s), 0);
    QCOMPARE(keys.opened.value(u"choosefrm"_s), 0);
    QCOMPARE(netDb(app.paths(), u"SELECT count(*) FROM sessions"_s), u"0"_s);
    QVERIFY(!w.sessionRunning());
    QVERIFY(w.newbtn->isEnabled());
    QCOMPARE(w.focusWidget(), w.srcbox);
}

void TestSessionLife::endThatFailsIsNoEnd()
{
    // End Session, and Quit, on a net.db that refuses to be written: the failure is said, the
    // net runs on, nothing says it closed, and the end is stored once the database takes it.
    test::RunningProgram app(kEvening);
    seed(app.paths(), {{u"Tuesday Net"_s, u"HAM"_s}});
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    {
        ModalKeys keys;
        QTest::mouseClick(w.newbtn, Qt::LeftButton);
    }
    QVERIFY(w.sessionRunning());
    data::Connection& db = w.dataModule().netDb;
    db.exec(u"PRAGMA query_only = ON"_s);
    app.clock.set(kEvening.addSecs(60 * 60));
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QCOMPARE(app.prompter.errors.size(), 1);
    QVERIFY2(app.prompter.errors[0].contains(u"readonly"_s), qPrintable(app.prompter.errors[0]));
    QVERIFY(w.sessionRunning());
    QCOMPARE(w.statelbl->text(), u"Net running since 7:05 PM"_s);
    QVERIFY(w.endbtn->isEnabled());
    QVERIFY(!w.newbtn->isEnabled());
    QCOMPARE(netDb(app.paths(), u"SELECT coalesce(etime, '-') FROM sessions"_s), u"-"_s);

    // Quit keeps the window open while the end cannot be stored.
    app.prompter.answers = {WarningOk};
    QVERIFY(!w.close());
    QCOMPARE(app.prompter.errors.size(), 2);
    QCOMPARE(w.statelbl->text(), u"Net running since 7:05 PM"_s);

    db.exec(u"PRAGMA query_only = OFF"_s);
    app.clock.set(kEvening.addSecs(70 * 60));
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QCOMPARE(app.prompter.errors.size(), 2);
    QVERIFY(!w.sessionRunning());
    QCOMPARE(w.statelbl->text(), u"Net closed at 8:15 PM"_s);
    QCOMPARE(netDb(app.paths(), u"SELECT etime FROM sessions"_s), u"20:15"_s);
}

void TestSessionLife::killedNetOfferedAtStart_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("OK resumes it") << int(WarningOk);
    QTest::newRow("Cancel leaves it") << int(WarningCancel);
}

void TestSessionLife::killedNetOfferedAtStart()
{
    QFETCH(int, answer);
    const bool resume = answer == WarningOk;
    test::RunningProgram app(kEvening);
    seed(app.paths(), {});
    // A program that starts a net, checks one station in and is killed.
    QProcess killed;
    killed.start(QStringLiteral(VANDREL_CHECKINKILL), {test::templateDir(), app.paths().dataDir});
    QVERIFY(killed.waitForFinished(30000));
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    const QString stime = netDb(app.paths(), u"SELECT stime FROM sessions"_s);
    const QString date = netDb(app.paths(), u"SELECT date FROM sessions"_s);
    const QString shown = QTime::fromString(stime, u"H:mm"_s).toString(u"h:mm AP"_s);

    app.prompter.answers = {answer};
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    QCOMPARE(app.prompter.warnings,
             QStringList{u"The net Kill Net started at "_s + shown + u" on "_s + date +
                         u" was not ended. Resume it?"_s});
    QCOMPARE(w.sessionRunning(), resume);
    QCOMPARE(w.endbtn->isEnabled(), resume);
    QCOMPARE(w.newbtn->isEnabled(), !resume);
    QCOMPARE(w.statelbl->text(),
             resume ? u"Net running since "_s + shown : u"Net closed, no end time"_s);
    QCOMPARE(w.netnametxt->text(), u"Kill Net"_s);
    QCOMPARE(w.chknum->text(), u"1"_s);

    if (resume) {
        // The net goes on where it stopped, and End Session ends it.
        QTest::keyClicks(w.srcbox, u"w1aw"_s);
        QTest::keyClick(w.srcbox, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(w.chknum->text(), u"2"_s);
        QCOMPARE(netDb(app.paths(), u"SELECT count(*) FROM checkin WHERE session = "
                                    "(SELECT session FROM sessions)"_s),
                 u"2"_s);
        app.clock.set(kEvening.addSecs(60 * 60));
        QTest::mouseClick(w.endbtn, Qt::LeftButton);
        QCOMPARE(netDb(app.paths(), u"SELECT etime FROM sessions"_s), u"20:05"_s);
        QVERIFY(!w.sessionRunning());
    }
    // Either way the next start does not ask again.
    app.drop();
    app.prompter.warnings.clear();
    QVERIFY(app.start());
    QCOMPARE(app.prompter.warnings, QStringList());
    QVERIFY(!app.mainWindow().sessionRunning());
}

QTEST_MAIN(TestSessionLife)
#include "tst_sessionlife.moc"
