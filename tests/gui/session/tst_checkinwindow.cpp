// Check-in entry on the air, driven with real key events as an operator types: nothing typed
// is lost at a message, no station is taken for another, no check-in lands in a session other
// than the running one, and the net is not ended by accident.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "gui/app/program.h"
#include "gui/app/widgetprompter.h"
#include "gui/guitest.h"
#include "gui/runningprogram.h"
#include "gui/session/confirmdialog.h"
#include "gui/session/mainwindow.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::whenModal;

namespace {

// Types at the main window of a program started on a seeded home and checks the stored check-ins,
// the status line and the messages after each step. Fixture seeds and starts it, startNet() opens
// a session where a test needs one, and type() and key() send to whatever keyboard() finds
// focused. Fixture(true) brings up real message boxes, which notice() finds; otherwise the texts
// are recorded and read from `scripted`. The clock stands at this moment until a test sets it, and
// the expected dates and times follow from it.
const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 2, 9, 45));

// A club with a roster, last week's ended net, and a few licences of each service.
struct Fixture
{
    // Null unless the constructor is given true; start() then gets a null pointer and uses the
    // recording prompter.
    std::unique_ptr<WidgetPrompter> boxes; // real message boxes, when a test answers them
    test::RunningProgram app{kEvening};    // after boxes: it goes before them
    // These two refer to members of `app` and so have to stay declared after it. Setting this
    // clock moves the time the running program sees.
    FixedClock& clock = app.clock;
    test::ScriptedPrompter& scripted = app.prompter;

    explicit Fixture(bool realBoxes = false)
    {
        const AppPaths paths = app.paths();
        {
            // Written and closed before start(), since the program is built on what the home holds
            // by then.
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.save();
        }
        {
            data::DataModule dm(paths, clock);
            dm.openDatabases();
            // Puts a current member on the roster. A typed "k9x" completes to the first one, and
            // the second begins with a licensed call, KB8PV.
            const auto person = [&dm](const char* call, const char* name) {
                dm.members.append();
                dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
                dm.members.setValue(QStringLiteral("Name"), QString::fromLatin1(name));
                dm.members.setValue(QStringLiteral("current"), true);
                dm.members.post();
            };
            person("K9XYZ", "John Smith");
            person("KB8PVD", "Dave Long");
            // The ended session, changed a week before the clock's time, so a net started in a
            // test is newer. Tests count on finding it in row 1 and at sessions.last() once a net
            // runs.
            dm.sessions.append();
            dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("OLD1"));
            dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("06/26/2026"));
            dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("Last Week Net"));
            dm.sessions.setValue(QStringLiteral("stime"), QStringLiteral("19:00"));
            dm.sessions.setValue(QStringLiteral("etime"), QStringLiteral("19:48"));
            dm.sessions.setValue(QStringLiteral("servtyp"), QStringLiteral("HAM"));
            dm.sessions.setValue(QStringLiteral("mod"), kEvening.addDays(-7));
            dm.sessions.post();
            // Named differently from the old session, so a status line naming "Tuesday Net" can
            // only mean the session a test started.
            dm.nets.append();
            dm.nets.setValue(QStringLiteral("name"), QStringLiteral("Tuesday Net"));
            dm.nets.setValue(QStringLiteral("Sced"), QStringLiteral("Tuesdays"));
            dm.nets.setValue(QStringLiteral("purp"), QStringLiteral("Practice"));
            dm.nets.setValue(QStringLiteral("controller"), QStringLiteral("Ann Able"));
            dm.nets.setValue(QStringLiteral("servtyp"), QStringLiteral("HAM"));
            dm.nets.post();
            // Neither call is on the roster. Checking one in therefore has to take the name from
            // here and add a member.
            dm.licenceDb.exec(QStringLiteral("INSERT INTO HEN (callsign, name, city, status) VALUES"
                                             " ('W1NEW', 'DOE, JANE', 'NEWINGTON', 'A'),"
                                             " ('KB8PV', 'SHORT, PAT', 'AKRON', 'A');"));
        }
        // Must exist before start(), which hands it to the program as its prompter.
        if (realBoxes)
            boxes = std::make_unique<WidgetPrompter>();
        QVERIFY(app.start(boxes.get()));
        MainWindow& main = w();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
    }

    MainWindow& w() const { return app.mainWindow(); }

    // New Session, choosing the one net.
    void startNet() const
    {
        // Set up ahead of the click, which waits inside the modal net selector until its button is
        // pressed.
        whenModal([](QWidget* selector) { child<QAbstractButton>(selector, "selbtn")->click(); });
        QTest::mouseClick(w().newbtn, Qt::LeftButton);
        QVERIFY(w().sessionRunning());
        // The selector has just closed and the keyboard may come back late; keys typed before that
        // would miss the box.
        QTRY_COMPARE(keyboard(), w().srcbox);
    }

    // Opens a connection of its own for each query, so it sees what is stored and not an edit
    // still pending in the window. It also runs a DELETE in one test, after which the window's
    // cursor has to be refreshed.
    QString db(const QString& sql) const
    {
        data::Connection c;
        c.open(app.paths().file(QStringLiteral("net.db")));
        return c.scalar(sql).toString();
    }

    // Keys go where the keyboard is, as a keyboard delivers them.
    static void type(const QString& text) { QTest::keyClicks(keyboard(), text); }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(keyboard(), k, mods);
    }

    // The offscreen platform has no window manager to give the keyboard back to the main
    // window when a dialog closes; do what one does.
    static QWidget* keyboard()
    {
        // Acts only if no visible window is active. A dialog or another window that holds the
        // keyboard keeps it, so a test notices when the wrong one does.
        if (QWidget* active = QApplication::activeWindow(); !active || !active->isVisible())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<MainWindow*>(top); main && main->isVisible()) {
                    main->activateWindow();
                    // No test macro can be used in a function that returns a widget, so a failure
                    // here ends the whole run.
                    if (!QTest::qWaitForWindowActive(main))
                        qFatal("the main window does not take the keyboard");
                }
        return QApplication::focusWidget();
    }

    // The check-in message shown, if any.
    static QDialog* notice()
    {
        // Goes by object name because a message may be a QMessageBox or the Warning window.
        // Visibility is asked too, since a closed window can still be among the top-level ones.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("checkinnotice") && top->isVisible())
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }

    QString checkins() const
    {
        // Today's check-ins in the order they were stored, as call/name with a space between; a
        // call without a name ends in the slash, as "VE3ABC/". Late check-ins into last week's
        // session carry its date and are left out.
        return db(QStringLiteral("SELECT group_concat(callsign || '/' || ifnull(name, ''), ' ')"
                                 " FROM (SELECT * FROM checkin WHERE date = '07/03/2026'"
                                 " ORDER BY rowid)"));
    }
};

} // namespace

// Each test builds its own Fixture. Those that type at a message or answer one use real boxes, the
// others read the recorded texts.
class TestCheckinWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysTypedAtAMessageStartTheNextCall();
    void keysTypedAtTheWarningWindowGoOn();
    void aNoticeWithTheKeyboardLosesNoKey();
    void exactCallsignIsNotCompleted();
    void lapsedLicenceSaidWholeAndCheckedIn();
    void statusLineSaysWhatEachEnterDid();
    void unknownCallCheckedInAsTyped();
    void correctedCallInTheListFollowsTheRule();
    void checkinsGoToTheRunningNet();
    void stateOfTheNetAndArrivalTimes();
    void showScriptLeavesTheKeyboardInQuickSearch();
    void closingWhileRunningAsksFirst();
};

// One net runs throughout, so the expected check-ins grow from one to three.
void TestCheckinWindow::keysTypedAtAMessageStartTheNextCall()
{
    Fixture f(true);
    MainWindow& w = f.w();
    f.startNet();

    // The tag is there to show that typed text is displayed as it stands: read as rich text, the
    // message would lose it.
    Fixture::type(QStringLiteral("zz9<b>z"));
    Fixture::key(Qt::Key_Return);
    auto* notice = qobject_cast<QMessageBox*>(Fixture::notice());
    QVERIFY(notice);
    const QString said =
        QStringLiteral("ZZ9<B>Z is not a call sign. Only letters, digits and \"/\" belong in one.");
    QCOMPARE(notice->text(), said);
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    // The message stays readable under the box, and a screen reader hears it.
    QCOMPARE(w.statuslbl->text(), said);
    // The message has to be the label's accessible name, as that is what gets spoken; the
    // description stays the same for every message.
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w.statuslbl);
    QCOMPARE(status->text(QAccessible::Name), said);
    QCOMPARE(status->text(QAccessible::Description), QStringLiteral("Last message"));

    // The message is up; the operator already types the next station.
    Fixture::type(QStringLiteral("k9x"));
    // The first key closes the message and still counts. Had the "k" been lost, "9x" would not
    // complete to K9XYZ.
    QVERIFY(!Fixture::notice());
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("K9XYZ=John Smith"));
    Fixture::key(Qt::Key_Return);
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith"));

    // Enter and Escape close a message as before, and check in nothing.
    for (const Qt::Key closing : {Qt::Key_Return, Qt::Key_Escape}) {
        // Neither on the roster nor in the licence data, so Enter brings up a message and the
        // typed text stays in the box.
        Fixture::type(QStringLiteral("w9nope"));
        Fixture::key(Qt::Key_Return);
        QVERIFY(Fixture::notice());
        Fixture::key(closing);
        QTRY_VERIFY(!Fixture::notice());
        QCOMPARE(w.srcbox->currentText(), QStringLiteral("w9nope"));
        QTRY_COMPARE(Fixture::keyboard(), w.srcbox);
        // Keeps the text but lets the next key replace it. The second round thus gets "w9nope" and
        // not the call twice over, and the Enter after the loop still finds it there.
        w.refocus();
    }

    // A message that has the keyboard (the operator clicked it) hands the typing back.
    Fixture::key(Qt::Key_Return);
    QDialog* clicked = Fixture::notice();
    QVERIFY(clicked);
    // Makes the message the active window, so the next key goes to it and not to the box.
    clicked->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(clicked));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("k"));
    QTRY_VERIFY(!Fixture::notice());
    // The "k" went to the message and "b8" goes to the box; only all three letters together
    // complete to KB8PVD.
    Fixture::type(QStringLiteral("b8"));
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("KB8PVD=Dave Long"));
    Fixture::key(Qt::Key_Return);
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith KB8PVD/Dave Long"));

    // Ctrl+Enter at "license not found" logs the call at once.
    Fixture::type(QStringLiteral("ve3abc"));
    Fixture::key(Qt::Key_Return);
    QVERIFY(Fixture::notice());
    // Pressed while the message is still up: it closes the message and stores the call without a
    // name in one stroke.
    Fixture::key(Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(!Fixture::notice());
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith KB8PVD/Dave Long VE3ABC/"));
}

void TestCheckinWindow::keysTypedAtTheWarningWindowGoOn()
{
    Fixture f(true);
    MainWindow& w = f.w();
    f.startNet();
    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    // The same station a second time, which is answered by the Warning window and not by a message
    // box.
    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    QDialog* warned = Fixture::notice();
    QVERIFY(warned);
    QCOMPARE(warned->windowTitle(), QStringLiteral("Warning"));
    QCOMPARE(child<QLabel>(warned, "msglbl")->text(), QStringLiteral("Duplicate entry ignored"));

    // The next call typed at once, corrected on the way.
    Fixture::type(QStringLiteral("w1nex"));
    Fixture::key(Qt::Key_Backspace);
    Fixture::type(QStringLiteral("w"));
    Fixture::key(Qt::Key_Return);
    auto* added = qobject_cast<QMessageBox*>(Fixture::notice());
    QVERIFY(added);
    QCOMPARE(added->text(), QStringLiteral("Added new User Doe, Jane"));
    Fixture::key(Qt::Key_Return);
    QTRY_VERIFY(!Fixture::notice());
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith W1NEW/Doe, Jane"));
    // Two in the net, not three: the duplicate was not counted.
    QCOMPARE(w.statuslbl->text(),
             QStringLiteral("W1NEW Doe, Jane checked in, 2 in the net, new on the roster"));
    QTRY_COMPARE(Fixture::keyboard(), w.srcbox);
    // The roster grew, and the box shows nothing for a stray Enter to check in.
    QVERIFY(w.srcbox->currentText().isEmpty());

    // The shared Warning window still asks its questions meanwhile.
    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    QVERIFY(Fixture::notice());
    QString asked;
    // The text is kept and compared after the window has closed, as a failed check inside the
    // handler would only leave the handler. Cancel must delete nothing.
    whenModal([&](QWidget* modal) {
        asked = child<QLabel>(modal, "msglbl")->text();
        child<QAbstractButton>(modal, "cancelbtn")->click();
    });
    w.findChild<QAction*>(QStringLiteral("delchkmnu"))->trigger();
    // The call checked in last is the current one, though K9XYZ was typed since.
    QCOMPARE(asked, QStringLiteral("Delete W1NEW?"));
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith W1NEW/Doe, Jane"));
}

void TestCheckinWindow::aNoticeWithTheKeyboardLosesNoKey()
{
    Fixture f(true);
    MainWindow& w = f.w();
    f.startNet();
    QWidget elsewhere; // another window, as a desktop has
    elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
    // The first round types on as soon as the message has closed. The second lets another window
    // hold the keyboard in between.
    for (const bool keyboardBackLate : {false, true}) {
        Fixture::type(QStringLiteral("zz9zz"));
        Fixture::key(Qt::Key_Return);
        QDialog* notice = Fixture::notice();
        QVERIFY(notice);
        notice->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(notice));
        // Goes to the message itself. The capital shows later that this very key came first in the
        // box.
        QTest::keyClick(QApplication::focusWidget(), 'W');
        QTRY_VERIFY(!Fixture::notice());
        // A window manager may give the keyboard back to the main window only after the first
        // key arrived there, and another window may have held it meanwhile.
        if (keyboardBackLate) {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
        }
        // Must be added to the W already there. If the box selected its text on getting the
        // keyboard back, these keys would replace the W.
        Fixture::type(QStringLiteral("8qth"));
        QCOMPARE(w.srcbox->currentText(), QStringLiteral("W8qth"));
        // W8QTH is in neither the roster nor the licence data, so a plain Enter would bring up a
        // message instead of storing it.
        Fixture::key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM checkin WHERE callsign = 'W8QTH'")),
                 QStringLiteral("1"));
        // Clears the table so that the next round's W8QTH is no duplicate. The rows go over
        // another connection, so the window's cursor has to read again.
        f.db(QStringLiteral("DELETE FROM checkin"));
        w.dataModule().checkins.refresh();
    }
}

void TestCheckinWindow::exactCallsignIsNotCompleted()
{
    Fixture f;
    MainWindow& w = f.w();
    f.startNet();
    // KB8PV completes to KB8PVD on screen, but it is a call sign of its own.
    Fixture::type(QStringLiteral("KB8PV"));
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("KB8PVD=Dave Long"));
    Fixture::key(Qt::Key_Return);
    // This message comes with a new member, so the typed KB8PV was looked up in the licence data
    // and the completed KB8PVD was not taken.
    QCOMPARE(f.scripted.messages, QStringList{QStringLiteral("Added new User Short, Pat")});
    // A start that is no call sign still completes.
    Fixture::type(QStringLiteral("kb8pvd"));
    Fixture::key(Qt::Key_Return);
    Fixture::type(QStringLiteral("k9"));
    Fixture::key(Qt::Key_Return);
    QCOMPARE(f.checkins(), QStringLiteral("KB8PV/Short, Pat KB8PVD/Dave Long K9XYZ/John Smith"));
}

// The rows run in order on one net. The count goes 1, 2, stays at 2 over the duplicate and then
// reaches 3. "(K9X typed)" appears only where the call differs from what was typed; small letters
// alone do not count as a difference.
void TestCheckinWindow::statusLineSaysWhatEachEnterDid()
{
    Fixture f;
    MainWindow& w = f.w();
    f.startNet();
    const struct
    {
        QString typed;
        QString said;
    } enters[] = {
        {QStringLiteral("k9x"),
         QStringLiteral("K9XYZ John Smith checked in (K9X typed), 1 in the net")},
        {QStringLiteral("KB8PVD"), QStringLiteral("KB8PVD Dave Long checked in, 2 in the net")},
        {QStringLiteral("kb8pvd"), QStringLiteral("Duplicate entry ignored")},
        {QStringLiteral("w1new"),
         QStringLiteral("W1NEW Doe, Jane checked in, 3 in the net, new on the roster")},
        {QStringLiteral("kb8pvd"), QStringLiteral("Duplicate entry ignored")},
        {QStringLiteral("zz9zz"), QStringLiteral("ZZ9ZZ license not found.")},
        {QString(), QStringLiteral("Nothing typed; nobody checked in.")},
    };
    for (const auto& enter : enters) {
        // Each line is written afresh: a stale one would pass for the next Enter's.
        w.setStatus(QStringLiteral("stale"));
        // The refused ZZ9ZZ is still in the box, and one Backspace removes it whole, so the Enter
        // finds nothing typed.
        if (enter.typed.isEmpty())
            Fixture::key(Qt::Key_Backspace);
        Fixture::type(enter.typed);
        Fixture::key(Qt::Key_Return);
        QCOMPARE(w.statuslbl->text(), enter.said);
    }
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith KB8PVD/Dave Long W1NEW/Doe, Jane"));
}

void TestCheckinWindow::lapsedLicenceSaidWholeAndCheckedIn()
{
    Fixture f;
    MainWindow& w = f.w();
    // Added through the running program's own licence connection, as the program has been started
    // already. The name is long enough to make the status line wrap.
    f.app.program().dataModule().licenceDb.exec(
        QStringLiteral("INSERT INTO HEN (callsign, name, city, status, expires, opclass) VALUES "
                       "('W1OLD', 'MAXIMILIAN-BARTHOLOMEW, ALEXANDRA CHRISTINA', 'NEWINGTON', "
                       "'E', '02/10/2024', 'G')"));
    f.startNet();
    Fixture::type(QStringLiteral("w1old"));
    Fixture::key(Qt::Key_Return);
    // The expiry of 02/10/2024 is given as month and year, and it comes before the usual check-in
    // text. The lapse does not stop the check-in.
    QVERIFY2(
        w.statuslbl->text().startsWith(QStringLiteral("W1OLD: licence expired 02/2024. W1OLD ")),
        qPrintable(w.statuslbl->text()));
    QCOMPARE(f.checkins(), QStringLiteral("W1OLD/Maximilian-Bartholomew, Alexandra Christina"));
    // However many lines it wraps onto, none is cut off.
    QTRY_VERIFY(w.statuslbl->height() >= w.statuslbl->heightForWidth(w.statuslbl->width()));
}

void TestCheckinWindow::unknownCallCheckedInAsTyped()
{
    Fixture f;
    MainWindow& w = f.w();
    f.startNet();
    QVERIFY(child<QLabel>(&w, "Label5")->text().contains(QStringLiteral("CTRL+ENTER")));
    // Taken before the check-in, to show later that a call logged as typed adds nobody to the
    // roster.
    const QString people = f.db(QStringLiteral("SELECT count(*) FROM members"));

    Fixture::type(QStringLiteral("ve3abc"));
    Fixture::key(Qt::Key_Return);
    QCOMPARE(f.scripted.messages.last(), QStringLiteral("VE3ABC license not found."));
    // Nothing is typed again: the refused call is still in the box and is stored as it stands.
    Fixture::key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.checkins(), QStringLiteral("VE3ABC/"));
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM members")), people);
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));
    QCOMPARE(w.statuslbl->text(),
             QStringLiteral("VE3ABC checked in as typed, without a name, 1 in the net"));

    // Twice is a duplicate; a roster item is no call sign; nothing typed does nothing.
    Fixture::key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(f.scripted.warnings.last(), QStringLiteral("Duplicate entry ignored"));
    // Emptied first, so the next text is neither added to the old call nor completed from it.
    w.srcbox->lineEdit()->clear();
    Fixture::type(QStringLiteral("K9XYZ=John"));
    Fixture::key(Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(
        f.scripted.messages.last(),
        QStringLiteral("K9XYZ=JOHN is not a call sign. Only letters, digits and \"/\" belong in "
                       "one."));
    w.srcbox->lineEdit()->clear();
    // Messages and warnings are summed, so neither kind may come from Ctrl+Enter or Enter on an
    // empty box.
    const qsizetype said = f.scripted.messages.size() + f.scripted.warnings.size();
    Fixture::key(Qt::Key_Return, Qt::ControlModifier);
    Fixture::key(Qt::Key_Return);
    QCOMPARE(f.scripted.messages.size() + f.scripted.warnings.size(), said);
    QCOMPARE(f.checkins(), QStringLiteral("VE3ABC/"));
}

void TestCheckinWindow::correctedCallInTheListFollowsTheRule()
{
    Fixture f;
    MainWindow& w = f.w();
    f.startNet();
    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    // A call sign corrected in the list is stored by Enter in the list, and only if it is one.
    data::TableModel* model = w.chkgrid->tableModel();
    // Looked up by field name, so the test does not depend on the order of the columns.
    const QModelIndex call = model->index(0, model->columnOfField(QStringLiteral("callsign")));
    w.chkgrid->setCurrentIndex(call);
    // Only changes the value in the row being edited; the Enter in the list is what tries to store
    // it.
    QVERIFY(model->setData(call, QStringLiteral("k9 xyz"), Qt::EditRole));
    QTest::keyClick(w.chkgrid, Qt::Key_Return);
    // The space makes it no call sign. The refusal is recorded as an error, not as a message, and
    // the stored call stays as it was.
    QCOMPARE(f.scripted.errors,
             QStringList{QStringLiteral("K9 XYZ is not a call sign. Only letters, digits and \"/\" "
                                        "belong in one.")});
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/John Smith"));
    QVERIFY(model->setData(call, QStringLiteral("k9xyz/m"), Qt::EditRole));
    QTest::keyClick(w.chkgrid, Qt::Key_Return);
    // The call is now K9XYZ/M, stored in capitals; the last slash is only the separator that
    // checkins() puts before the name.
    QCOMPARE(f.checkins(), QStringLiteral("K9XYZ/M/John Smith"));
    QCOMPARE(f.scripted.errors.size(), 1);
}

void TestCheckinWindow::checkinsGoToTheRunningNet()
{
    Fixture f;
    MainWindow& w = f.w();

    // No net running: a late check-in goes into the session shown.
    QCOMPARE(w.sesslbl->text(), QStringLiteral("OLD1"));
    // The check-in takes the date of the session it goes into, 06/26/2026, and not the clock's
    // 07/03/2026.
    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    QCOMPARE(f.db(QStringLiteral("SELECT session || ' ' || date FROM checkin")),
             QStringLiteral("OLD1 06/26/2026"));
    QCOMPARE(w.statuslbl->text(),
             QStringLiteral("K9XYZ John Smith checked in (K9X typed), 1 in the net"));

    f.startNet();
    // The id of the new session is made by the program, so it is read here for the comparisons
    // below.
    const QString running = w.sesslbl->text();
    // History shows last week's net mid-net.
    auto* hist = f.app.program().windows().histfrm.get();
    hist->show();
    // The newest session comes first, so row 1 is last week's. Choosing it moves the main window
    // to OLD1 as well, though the other net is still running.
    child<DataGrid>(hist, "DBGrid1")->selectRow(1);
    QCOMPARE(w.sesslbl->text(), QStringLiteral("OLD1"));
    hist->close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.refocus();

    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    QVERIFY(f.scripted.warnings.isEmpty()); // not a duplicate of last week's
    // The Enter alone has brought the window back to the running net; the test did not.
    QCOMPARE(w.sesslbl->text(), running);
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM checkin WHERE date = '07/03/2026' AND "
                                 "session = '") +
                  running + u'\''),
             QStringLiteral("1"));
    // The operator is told of the change of session in the same line as the check-in.
    QCOMPARE(w.statuslbl->text(), QStringLiteral("Back to the running net Tuesday Net. K9XYZ John "
                                                 "Smith checked in (K9X typed), 1 in the net"));

    // Quick Add too checks into the running net.
    w.dataModule().sessions.locate({QStringLiteral("session")}, {QStringLiteral("OLD1")}, false);
    QString shownInQuickAdd;
    whenModal([&](QWidget* quick) {
        // Read while the dialog is open, to show that the window returned before anything could be
        // entered.
        shownInQuickAdd = w.sesslbl->text();
        child<QAbstractButton>(quick, "Closebtn")->click();
    });
    w.findChild<QAction*>(QStringLiteral("MenuItem3"))->trigger();
    QCOMPARE(shownInQuickAdd, running);
}

void TestCheckinWindow::stateOfTheNetAndArrivalTimes()
{
    Fixture f;
    MainWindow& w = f.w();
    // Nothing preselected at start: an Enter checks in nobody.
    QVERIFY(w.srcbox->currentText().isEmpty());
    QCOMPARE(w.srcbox->currentIndex(), -1);
    QCOMPARE(w.srcbox->lineEdit()->placeholderText(), QStringLiteral("Quick Search"));
    Fixture::key(Qt::Key_Return);
    QVERIFY(f.scripted.messages.isEmpty());
    QCOMPARE(f.db(QStringLiteral("SELECT count(*) FROM checkin")), QStringLiteral("0"));

    // The old session's end time, 19:48, in the form the operator reads.
    QCOMPARE(w.statelbl->text(), QStringLiteral("Net closed at 7:48 PM"));
    f.startNet();
    QCOMPARE(w.statelbl->text(), QStringLiteral("Net running since 7:02 PM"));
    QAccessibleInterface* state = QAccessible::queryAccessibleInterface(w.statelbl);
    QCOMPARE(state->text(QAccessible::Name), QStringLiteral("Net running since 7:02 PM"));
    // Shows the ended session while the net runs: the label describes the session on show. first()
    // then goes back to the running one.
    w.dataModule().sessions.last();
    QCOMPARE(w.statelbl->text(), QStringLiteral("Net closed at 7:48 PM"));
    w.dataModule().sessions.first();

    Fixture::type(QStringLiteral("k9x"));
    Fixture::key(Qt::Key_Return);
    // 19:02:09 plus 75 seconds is 19:03:24, the arrival expected in the second row.
    f.clock.set(kEvening.addSecs(75));
    Fixture::type(QStringLiteral("kb8pvd"));
    Fixture::key(Qt::Key_Return);
    data::TableModel* model = w.chkgrid->tableModel();
    const int arrived = model->columnOfField(QStringLiteral("seq"));
    QVERIFY(!w.chkgrid->isColumnHidden(arrived));
    QCOMPARE(model->headerData(arrived, Qt::Horizontal).toString(), QStringLiteral("Arrived"));
    QCOMPARE(model->index(0, arrived).data().toString(), QStringLiteral("7:02:09 PM"));
    QCOMPARE(model->index(1, arrived).data().toString(), QStringLiteral("7:03:24 PM"));
    // The arrival time is a record of what happened, so the list must not let it be edited.
    QVERIFY(!(model->flags(model->index(0, arrived)) & Qt::ItemIsEditable));

    // Ended: closed, and Save Changes has nothing left to store.
    f.clock.set(kEvening.addSecs(46 * 60));
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QCOMPARE(w.statelbl->text(), QStringLiteral("Net closed at 7:48 PM"));
    QVERIFY(!w.savebtn->isEnabled());
}

void TestCheckinWindow::showScriptLeavesTheKeyboardInQuickSearch()
{
    Fixture f;
    MainWindow& w = f.w();
    // No net is started here, so the session shown is OLD1. The new net bears that session's net
    // name, which is how its script is found.
    w.dataModule().nets.append();
    w.dataModule().nets.setValue(QStringLiteral("name"), QStringLiteral("Last Week Net"));
    w.dataModule().nets.setValue(QStringLiteral("Sced"), QStringLiteral("Fridays"));
    w.dataModule().nets.setValue(QStringLiteral("purp"), QStringLiteral("Chat"));
    w.dataModule().nets.setValue(QStringLiteral("script"), QStringLiteral("This is the net."));
    w.dataModule().nets.post();
    w.findChild<QAction*>(QStringLiteral("showscriptmnu"))->trigger();
    QDialog* script = f.app.program().windows().scriptfrm.get();
    QTRY_VERIFY(script->isVisible());
    // keyboard() leaves a visible active window alone, so this fails if the script window has
    // taken the keyboard and kept it.
    QTRY_COMPARE(Fixture::keyboard(), w.srcbox);
    Fixture::type(QStringLiteral("k9"));
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("K9XYZ=John Smith"));
    QCOMPARE(child<QPlainTextEdit>(script, "DBMemo1")->toPlainText(),
             QStringLiteral("This is the net."));
}

void TestCheckinWindow::closingWhileRunningAsksFirst()
{
    Fixture f(true);
    MainWindow& w = f.w();
    f.startNet();

    // Escape in the Warning window: the program and the net go on.
    QString asked;
    // Escape is pressed inside the handler, as the click on the close button does not return
    // before the question is answered.
    whenModal([&](QWidget* modal) {
        asked = child<QLabel>(modal, "msglbl")->text();
        Fixture::key(Qt::Key_Escape);
    });
    QTest::mouseClick(w.closebtn, Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("End the running net and quit?"));
    QVERIFY(w.isVisible());
    QVERIFY(w.sessionRunning());
    // The only other session is the running one. An end time here would mean that the refused
    // question had ended the net all the same.
    QVERIFY(f.db(QStringLiteral("SELECT ifnull(etime, '') FROM sessions WHERE session <> 'OLD1'"))
                .isEmpty());

    // OK (Enter): the net ends with its end time, then the window closes.
    f.clock.set(kEvening.addSecs(30 * 60));
    // Enter alone must mean OK. Thirty minutes after 19:02:09 gives the stored end time 19:32.
    whenModal([](QWidget*) { Fixture::key(Qt::Key_Return); });
    QTest::mouseClick(w.closebtn, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(f.db(QStringLiteral("SELECT etime FROM sessions WHERE session <> 'OLD1'")),
             QStringLiteral("19:32"));

    // With no net running, closing asks nothing.
    Fixture idle;
    QTest::mouseClick(idle.w().closebtn, Qt::LeftButton);
    QVERIFY(!idle.w().isVisible());
    QVERIFY(idle.scripted.warnings.isEmpty());
}

QTEST_MAIN(TestCheckinWindow)
#include "tst_checkinwindow.moc"
