// A whole net run through the windows as an operator runs it: a net added, a session started
// for it, stations checked in from the roster and from the licence data, flags ticked, a
// check-in deleted, the session ended, the history looked through; all on real files.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::whenModal;

namespace {

// The expected times are counted from 19:05 and stored without seconds: 62 minutes later is 20:07,
// 45 minutes later 19:50. Seven days earlier is 06/26/2026, the date of the older session.
const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// The text must match exactly. A missing button ends the test program through qFatal, so callers
// can click the result without a null check.
QRadioButton* radio(QWidget* group, const QString& text)
{
    for (QRadioButton* r : group->findChildren<QRadioButton*>())
        if (r->text() == text)
            return r;
    qFatal("no radio button %s", qPrintable(text));
}

struct Fixture
{
    test::RunningProgram app{kEvening};
    FixedClock& clock = app.clock;
    test::ScriptedPrompter& prompter = app.prompter;

    // The data only: each test starts the program itself.
    Fixture()
    {
        const AppPaths paths = app.paths();
        {
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.save();
        }
        {
            data::DataModule dm(paths, clock);
            dm.openDatabases();
            dm.members.append();
            dm.members.setValue(QStringLiteral("callsign"), QStringLiteral("K9XYZ"));
            dm.members.setValue(QStringLiteral("Name"), QStringLiteral("John Smith"));
            dm.members.setValue(QStringLiteral("location"), QStringLiteral("Springfield"));
            dm.members.setValue(QStringLiteral("current"), true);
            dm.members.post();
            // An older session, which End Session must leave alone.
            dm.sessions.append();
            dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("OLD1"));
            dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("06/26/2026"));
            dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("Last Week Net"));
            dm.sessions.setValue(QStringLiteral("stime"), QStringLiteral("19:00"));
            dm.sessions.setValue(QStringLiteral("mod"), kEvening.addDays(-7));
            dm.sessions.post();
            dm.checkins.append();
            dm.checkins.setValue(QStringLiteral("callsign"), QStringLiteral("N0OLD"));
            dm.checkins.setValue(QStringLiteral("date"), QStringLiteral("06/26/2026"));
            dm.checkins.post();
            dm.licenceDb.exec(QStringLiteral("INSERT INTO HEN (callsign, name, city, status) VALUES"
                                             " ('W1NEW', 'DOE, JANE', 'NEWINGTON', 'A');"
                                             "INSERT INTO GEN (callsign, name, city, status) VALUES"
                                             " ('WRAB123', 'ROE, RICK', 'DAYTON', 'A');"));
        }
    }

    MainWindow& w() const { return app.mainWindow(); }

    // Opens a connection of its own for each query, so it sees what has reached net.db and not an
    // edit still pending in the program. In SQL a null joined with || makes the whole result null,
    // so one missing field turns the answer into an empty string and fails the comparison.
    QString db(const QString& sql) const
    {
        data::Connection c;
        c.open(app.paths().file(QStringLiteral("net.db")));
        return c.scalar(sql).toString();
    }

    // Keys go to the box, which holds the focus, as a keyboard delivers them.
    void enter(const QString& typed) const
    {
        QTest::keyClicks(w().srcbox, typed);
        QTest::keyClick(w().srcbox, Qt::Key_Return);
    }
};

// Chooses the net of that name in the Net Selector's list, as a click would.
void selectNet(QWidget* selector, const QString& name)
{
    auto* grid = child<QTableView>(selector, "DBGrid1");
    const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole,
                                                       name, 1, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    grid->selectRow(found.first().row());
}

} // namespace

class TestRunNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNet();
    void longControllerStartsAndEndsSession();
    void anotherStationsRowsWhileTyping();
    void firstPersonFromElsewhereIsNotPickedForEnter();
};

void TestRunNet::wholeNet()
{
    Fixture f;
    QVERIFY(f.app.start());
    MainWindow& w = f.w();
    QCOMPARE(w.netnametxt->text(), QStringLiteral("Last Week Net"));

    // A net added through Net Maintenance, and one left without a service type.
    QDialog* add = f.app.program().windows().addnetfrm.get();
    add->show();
    QTest::keyClicks(child<QLineEdit>(add, "nettxt"), QStringLiteral("TUESDAY night net"));
    QTest::keyClicks(child<QLineEdit>(add, "contxt"), QStringLiteral("bob jones"));
    QTest::keyClicks(child<QLineEdit>(add, "scedtxt"), QStringLiteral("tuesdays 7pm"));
    QTest::keyClicks(child<QLineEdit>(add, "purtxt"), QStringLiteral("practice run"));
    child<QAbstractButton>(add, "savebtn")->click();
    child<QAbstractButton>(add, "closebtn")->click();
    QCOMPARE(f.db(QStringLiteral("SELECT name || '|' || controller || '|' || servtyp FROM nets")),
             QStringLiteral("Tuesday Night Net|Bob Jones|HAM"));
    w.dataModule().nets.append();
    w.dataModule().nets.setValue(QStringLiteral("name"), QStringLiteral("Anything Goes Net"));
    w.dataModule().nets.setValue(QStringLiteral("Sced"), QStringLiteral("Daily"));
    w.dataModule().nets.setValue(QStringLiteral("purp"), QStringLiteral("Chat"));
    w.dataModule().nets.setValue(QStringLiteral("controller"), QStringLiteral("Ann Able"));
    w.dataModule().nets.post();

    // New Session: the net without a service type asks GMRS or HAM.
    bool chooserAsked = false;
    whenModal([&](QWidget* selector) {
        QCOMPARE(selector->objectName(), QStringLiteral("netselfrm"));
        selectNet(selector, QStringLiteral("Anything Goes Net"));
        whenModal([&](QWidget* chooser) {
            chooserAsked = chooser->objectName() == QLatin1String("choosefrm");
            radio(child<QWidget>(chooser, "grp"), QStringLiteral("HAM"))->click();
            child<QAbstractButton>(chooser, "BCButton1")->click();
        });
        child<QAbstractButton>(selector, "selbtn")->click();
    });
    QTest::mouseClick(w.newbtn, Qt::LeftButton);
    QVERIFY(chooserAsked);
    QVERIFY(!w.newbtn->isEnabled());
    QVERIFY(w.endbtn->isEnabled());
    QCOMPARE(w.netnametxt->text(), QStringLiteral("Anything Goes Net"));
    QCOMPARE(w.controltxt->text(), QStringLiteral("Ann Able"));
    QCOMPARE(w.datetxt->text(), QStringLiteral("07/03/2026"));
    QCOMPARE(w.serviceLabel->text(), QStringLiteral("HAM"));
    QCOMPARE(w.chknum->text(), QStringLiteral("0"));
    QCOMPARE(w.focusWidget(), w.srcbox);

    // The start of a roster call sign and Enter checks the person in with the roster's flag.
    f.enter(QStringLiteral("k9x"));
    QCOMPARE(w.chkgrid->model()->rowCount(), 1);
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));
    QCOMPARE(f.db(QStringLiteral("SELECT callsign || '|' || name || '|' || member FROM checkin "
                                 "WHERE date = '07/03/2026'")),
             QStringLiteral("K9XYZ|John Smith|1"));
    f.enter(QStringLiteral("k9x"));
    QCOMPARE(f.prompter.warnings, QStringList{QStringLiteral("Duplicate entry ignored")});
    QCOMPARE(w.chkgrid->model()->rowCount(), 1);

    // An unknown call sign found in the amateur licences joins the net and the roster.
    f.enter(QStringLiteral("w1new"));
    QCOMPARE(f.prompter.messages.last(), QStringLiteral("Added new User Doe, Jane"));
    QCOMPARE(w.chknum->text(), QStringLiteral("2"));
    QCOMPARE(f.db(QStringLiteral("SELECT name || '|' || location || '|' || member FROM checkin "
                                 "WHERE callsign = 'W1NEW'")),
             QStringLiteral("Doe, Jane|Newington|0"));
    QVERIFY(w.srcbox->findText(QStringLiteral("W1NEW=Doe, Jane")) >= 0);

    // After an Enter the very first key completes again, and deleting shortens the text.
    QTest::keyClick(w.srcbox, Qt::Key_K);
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("K9XYZ=John Smith"));
    QCOMPARE(w.srcbox->lineEdit()->selectedText(), QStringLiteral("9XYZ=John Smith"));
    QTest::keyClick(w.srcbox, Qt::Key_Backspace);
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("K"));
    w.refocus();

    // One found only among GMRS licences is not found in a HAM session.
    f.enter(QStringLiteral("wrab123"));
    QCOMPARE(f.prompter.messages.last(), QStringLiteral("WRAB123 license not found."));
    QCOMPARE(w.chknum->text(), QStringLiteral("2"));

    // Ticking Traffic with the space bar stores it at once.
    data::TableModel* model = w.chkgrid->tableModel();
    w.chkgrid->setFocus();
    w.chkgrid->setCurrentIndex(model->index(0, model->columnOfField(QStringLiteral("traffic"))));
    QTest::keyClick(w.chkgrid, Qt::Key_Space);
    QCOMPARE(f.db(QStringLiteral("SELECT traffic FROM checkin WHERE callsign = 'K9XYZ'")),
             QStringLiteral("1"));
    QCOMPARE(w.focusWidget(), w.srcbox);

    // Deleting: Cancel keeps the row, OK removes it.
    auto* del = w.findChild<QAction*>(QStringLiteral("delchkmnu"));
    w.dataModule().checkins.last();
    f.prompter.answers = {WarningCancel};
    del->trigger();
    QCOMPARE(f.prompter.warnings.last(), QStringLiteral("Delete W1NEW?"));
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM checkin WHERE callsign = 'W1NEW'")),
             QStringLiteral("1"));
    f.prompter.answers = {WarningOk};
    del->trigger();
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM checkin WHERE callsign = 'W1NEW'")),
             QStringLiteral("0"));
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));

    // End Session stamps this session, not the older one.
    f.clock.set(kEvening.addSecs(62 * 60));
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QVERIFY(w.newbtn->isEnabled());
    QVERIFY(!w.endbtn->isEnabled());
    QCOMPARE(f.db(QStringLiteral("SELECT etime FROM sessions WHERE netname = 'Anything Goes Net'")),
             QStringLiteral("20:07"));
    QCOMPARE(f.db(QStringLiteral("SELECT ifnull(etime, '') FROM sessions WHERE session = 'OLD1'")),
             QString());

    // The history: choosing the older session moves the check-in tab to it.
    auto* hist = f.app.program().windows().histfrm.get();
    hist->show();
    auto* sessions = child<DataGrid>(hist, "DBGrid1");
    sessions->selectRow(1);
    QCOMPARE(w.netnametxt->text(), QStringLiteral("Last Week Net"));
    QCOMPARE(w.datetxt->text(), QStringLiteral("06/26/2026"));
    QCOMPARE(w.chkgrid->model()->rowCount(), 1);
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));

    // Edited there: the net control is proper-cased.
    auto* edit = f.app.program().windows().edsesfrm.get();
    hist->findChild<QAction*>(QStringLiteral("edmnu"))->trigger();
    QTRY_VERIFY(edit->isVisible());
    auto* contxt = child<QLineEdit>(edit, "contxt");
    contxt->selectAll();
    QTest::keyClicks(contxt, QStringLiteral("JOHN q. PUBLIC"));
    child<QAbstractButton>(edit, "savebtn")->click();
    QCOMPARE(f.db(QStringLiteral("SELECT control FROM sessions WHERE session = 'OLD1'")),
             QStringLiteral("John Q. Public"));

    // And deleted with its check-ins.
    w.dataModule().sessions.locate({QStringLiteral("session")}, {QStringLiteral("OLD1")}, false);
    f.prompter.answers = {WarningOk};
    hist->findChild<QAction*>(QStringLiteral("delmnu"))->trigger();
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM sessions WHERE session = 'OLD1'")),
             QStringLiteral("0"));
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM checkin WHERE session = 'OLD1'")),
             QStringLiteral("0"));
    hist->close();

    // Closing the window while a session runs stores its end time first.
    whenModal([&](QWidget* selector) {
        selectNet(selector, QStringLiteral("Tuesday Night Net"));
        child<QAbstractButton>(selector, "selbtn")->click();
    });
    f.clock.set(kEvening.addDays(4));
    QTest::mouseClick(w.newbtn, Qt::LeftButton);
    QVERIFY(w.sessionRunning());
    f.clock.set(kEvening.addDays(4).addSecs(30 * 60));
    w.close();
    QCOMPARE(f.db(QStringLiteral("SELECT etime FROM sessions WHERE date = '07/07/2026'")),
             QStringLiteral("19:35"));
}

void TestRunNet::anotherStationsRowsWhileTyping()
{
    // Another station on the same data checks a station in to the shown session and adds a
    // person while the operator is half-way through a call sign: the grid and the count
    // follow, and not a key typed is lost.
    Fixture f;
    QVERIFY(f.app.start());
    MainWindow& w = f.w();
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));
    QTest::keyClicks(w.srcbox, QStringLiteral("k9"));
    const QString typed = w.srcbox->lineEdit()->text();
    const QString selected = w.srcbox->lineEdit()->selectedText();
    QCOMPARE(typed.toUpper(), QStringLiteral("K9XYZ=JOHN SMITH"));
    QCOMPARE(selected, QStringLiteral("XYZ=John Smith"));

    data::DataModule other(f.app.paths(), f.clock);
    other.openDatabaseFiles();
    other.members.append();
    other.members.setValue(QStringLiteral("callsign"), QStringLiteral("K9AAA"));
    other.members.setValue(QStringLiteral("Name"), QStringLiteral("Amy Able"));
    other.members.post();
    const qint64 person = other.netDb.lastInsertRowId();
    other.checkins.append();
    other.checkins.setValue(QStringLiteral("callsign"), QStringLiteral("N0LATE"));
    other.checkins.post();
    const qint64 checkin = other.netDb.lastInsertRowId();

    data::DataModule& dm = w.dataModule();
    dm.takeChangeFromElsewhere(QStringLiteral("members"), person);
    dm.takeChangeFromElsewhere(QStringLiteral("checkin"), checkin);
    QCOMPARE(w.chknum->text(), QStringLiteral("2"));
    QCOMPARE(w.chkgrid->model()->rowCount(), 2);
    QCOMPARE(w.srcbox->lineEdit()->text(), typed);
    QCOMPARE(w.srcbox->lineEdit()->selectedText(), selected);
    QVERIFY(w.srcbox->items().contains(QStringLiteral("K9AAA=Amy Able")));

    // Enter goes on from what was typed.
    QTest::keyClick(w.srcbox, Qt::Key_Return);
    QCOMPARE(w.chknum->text(), QStringLiteral("3"));
    QCOMPARE(f.db(QStringLiteral("SELECT group_concat(callsign, ' ') FROM (SELECT callsign FROM "
                                 "checkin WHERE session = 'OLD1' ORDER BY rowid)")),
             QStringLiteral("N0OLD N0LATE K9XYZ"));
}

void TestRunNet::firstPersonFromElsewhereIsNotPickedForEnter()
{
    // The roster empties and gets its first person again from another station while the
    // Quick Search box is empty: the box stays empty, and Enter checks in nobody.
    Fixture f;
    QVERIFY(f.app.start());
    MainWindow& w = f.w();
    data::DataModule& dm = w.dataModule();
    data::DataModule other(f.app.paths(), f.clock);
    other.openDatabaseFiles();
    const qint64 gone = f.db(QStringLiteral("SELECT rowid FROM members")).toLongLong();
    other.members.remove();
    dm.takeChangeFromElsewhere(QStringLiteral("members"), gone);
    QCOMPARE(w.srcbox->count(), 0);
    other.members.append();
    other.members.setValue(QStringLiteral("callsign"), QStringLiteral("W5ABC"));
    other.members.setValue(QStringLiteral("Name"), QStringLiteral("Amy Able"));
    other.members.post();
    dm.takeChangeFromElsewhere(QStringLiteral("members"), other.netDb.lastInsertRowId());
    QCOMPARE(w.srcbox->count(), 1);
    QCOMPARE(w.srcbox->lineEdit()->text(), QString());
    QTest::keyClick(w.srcbox, Qt::Key_Return);
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));
}

void TestRunNet::longControllerStartsAndEndsSession()
{
    // A net's controller holds 60 characters, a session's net control 50.
    Fixture f;
    QVERIFY(f.app.start());
    MainWindow& w = f.w();
    w.dataModule().nets.append();
    w.dataModule().nets.setValue(QStringLiteral("name"), QStringLiteral("County Net"));
    w.dataModule().nets.setValue(QStringLiteral("Sced"), QStringLiteral("Daily"));
    w.dataModule().nets.setValue(QStringLiteral("purp"), QStringLiteral("Emergencies"));
    w.dataModule().nets.setValue(
        QStringLiteral("controller"),
        QStringLiteral("The Greater Metropolitan Amateur Radio Emergency Service"));
    w.dataModule().nets.setValue(QStringLiteral("servtyp"), QStringLiteral("HAM"));
    w.dataModule().nets.post();

    whenModal([&](QWidget* selector) {
        selectNet(selector, QStringLiteral("County Net"));
        child<QAbstractButton>(selector, "selbtn")->click();
    });
    QTest::mouseClick(w.newbtn, Qt::LeftButton);
    QVERIFY(f.prompter.errors.isEmpty());
    QCOMPARE(w.dataModule().sessions.state(), data::TableCursor::State::Browse);
    QVERIFY(!w.newbtn->isEnabled());
    QVERIFY(w.endbtn->isEnabled());
    const QString fitted = QStringLiteral("The Greater Metropolitan Amateur Radio Emergency S");
    QCOMPARE(w.controltxt->text(), fitted);
    QCOMPARE(f.db(QStringLiteral("SELECT control FROM sessions WHERE netname = 'County Net'")),
             fitted);

    f.clock.set(kEvening.addSecs(45 * 60));
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QVERIFY(w.newbtn->isEnabled());
    QVERIFY(!w.endbtn->isEnabled());
    QCOMPARE(f.db(QStringLiteral("SELECT etime FROM sessions WHERE netname = 'County Net'")),
             QStringLiteral("19:50"));
}

QTEST_MAIN(TestRunNet)
#include "tst_runnet.moc"
