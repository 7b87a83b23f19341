// The main window driven as an operator would, on real database files in a throw-away home.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "core/session/checkinentry.h"
#include "gui/app/organizationdialog.h"
#include "gui/app/program.h"
#include "gui/app/shareddbdialog.h"
#include "gui/guitest.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/clockwidget.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <tuple>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::whenModal;

namespace {

// The moment every test's clock starts from. The afternoon hour and the 45 milliseconds show up in
// the expected values: the clock widget must turn 19 into 7 PM, and a stored time must end in
// .045, padded to three digits.
const QDateTime kNow = QDateTime(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// A data directory that already holds saved settings, so start-up goes straight on.
void saveSettings(const AppPaths& paths)
{
    // Loads before changing, so the saved record is whatever loadcfg() gives for an empty home
    // with only the organisation name replaced. The result is the net.cfg that start-up looks for;
    // a test that skips this helper is met by the organisation dialog.
    RunState run;
    Settings s(paths, run);
    s.loadcfg();
    s.record().orgname = QByteArrayLiteral("Test Club");
    s.save();
}

// Reads one value from net.db over a connection of its own. It therefore sees what has reached the
// file, not an edit still pending in the window's datasets, which is what makes it a fair check
// that something was or was not stored. A NULL result comes back as an empty string.
QString netDbValue(const AppPaths& paths, const QString& sql)
{
    // Local to the call, so no reading connection stays open while the program under test goes on
    // writing.
    data::Connection c;
    c.open(paths.file(QStringLiteral("net.db")));
    return c.scalar(sql).toString();
}

} // namespace

// Each test builds its own program on its own temporary home, so none depends on rows or settings
// left by another. The usual order is fixed: save settings, fill the databases through a
// DataModule in an inner scope, and only then call start(), so that start-up reads finished data.
// After that the test works the widgets and compares both what they show and, through
// netDbValue(), what the file holds. A dialog that blocks needs its whenModal() handler installed
// beforehand.
class TestMainWindowActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // is not a test itself: it supplies the rows for the slot of the same name without the suffix.
    void firstStartAsksForOrganisation();
    void firstStartClosedWithoutSavingStops();
    void unmakeableDirectoryIsReportedAndAskedFor();
    void showsNewestSessionWithCheckins();
    void wholeRosterReadAfterFirstShow();
    void quickSearchSortedByItemText();
    void quickSearchKeepsItsOrderAsPeopleChange();
    void saveChangesStoresProperCase();
    void anotherSessionShownStoresNothing();
    void tickedTrafficStoredAtOnce();
    void correctionsMarkTheRowChanged();
    void addPeopleFromTheGridStartsABlankPerson();
    void menusAndControlsNamed();
    void sharedDatabaseChoiceAtStart_data();
    void sharedDatabaseChoiceAtStart();
};

// With no net.cfg in the home, start-up has to go through the organisation dialog. The handler
// fills in a name and saves, and the rest checks the window of a club that has no session yet.
void TestMainWindowActions::firstStartAsksForOrganisation()
{
    test::RunningProgram app(kNow);

    // Set inside the handler and checked after the start, since a start that never opened the
    // dialog would otherwise pass unnoticed.
    bool asked = false;
    whenModal([&](QWidget* modal) {
        // Either the object name or the type is enough to recognise the dialog.
        asked = modal->objectName() == QLatin1String("cfgfrm") ||
                qobject_cast<OrganizationDialog*>(modal) != nullptr;
        modal->findChild<QLineEdit*>(QStringLiteral("nametxt"))
            ->setText(QStringLiteral("river city ARC"));
        modal->findChild<QAbstractButton*>(QStringLiteral("savebtn"))->click();
    });
    // The handler is installed above because the dialog opens during this call and has to be
    // answered before the call can return.
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    // Polls until the check-in count has been filled in; the checks below need the window's first
    // data to be in place.
    QTRY_VERIFY(w.findChild<QLabel*>(QStringLiteral("chknum"))->text() == QLatin1String("0"));
    QVERIFY(asked);
    QVERIFY(app.prompter.warnings.isEmpty());

    QCOMPARE(w.windowTitle(), QStringLiteral("Vandrel v2.0.0"));
    // Resizable, so that it fits a laptop's screen (its size is tested with the window's place).
    QVERIFY(w.maximumWidth() > w.minimumWidth() && w.maximumHeight() > w.minimumHeight());
    QCOMPARE(w.pages->currentWidget(), w.chktab);
    // With no session on record the only way forward is to start one: there is nothing to end and
    // no edit to save.
    QVERIFY(w.newbtn->isEnabled());
    QVERIFY(!w.endbtn->isEnabled());
    QVERIFY(!w.savebtn->isEnabled());
    // The size is compared exactly, so any change to how many bytes the saved settings take shows
    // up here.
    QCOMPARE(QFileInfo(app.paths().file(QStringLiteral("net.cfg"))).size(), 2818);
    // The typed "river city ARC" is stored with each word capitalised and the rest of the word
    // lowered, so "ARC" becomes "Arc".
    QCOMPARE(app.program().settings().record().orgname, QByteArrayLiteral("River City Arc"));
    // Nothing was chosen for the service in the dialog, so this is the value a new installation
    // runs with.
    QVERIFY(app.program().run().service == licence::Service::Gmrs);

    // The clock runs: a tick formats the (fixed) time.
    w.clockWidget->tick();
    // 19:05:09 is shown on a 12-hour clock, with no leading zero on the hour and a dot, not a
    // colon, before the seconds.
    QCOMPARE(w.clockWidget->CurrentTime(), QStringLiteral("7:05.09 PM"));
}

// Builds Program directly instead of using RunningProgram, because here the start is meant to end
// in an exit code and has to happen twice on the same home.
void TestMainWindowActions::firstStartClosedWithoutSavingStops()
{
    // Kept outside the loop so that the second start finds exactly what the first one left on
    // disk.
    test::TempHome home;
    FixedClock clock(kNow);
    // Every start until the settings are saved asks for them: one closed without saving
    // leaves nothing that would count as saved.
    for (int start = 1; start <= 2; ++start) {
        // New in each round, so the warning list compared below holds the messages of that start
        // alone.
        test::ScriptedPrompter prompter;
        Program program(home.paths(), {QStringLiteral("vandrel")}, clock, prompter);
        bool asked = false;
        // Must be in place before the window is shown, since closing the dialog is what lets the
        // start come to its end.
        whenModal([&asked](QWidget* modal) {
            asked = qobject_cast<OrganizationDialog*>(modal) != nullptr;
            modal->findChild<QAbstractButton*>(QStringLiteral("closebtn"))->click();
        });
        program.mainWindow().show();
        QEventLoop loop;
        // A guard of ten seconds: if the program does not stop, the loop ends with -1 and the
        // comparison fails instead of the test hanging. The loop is the timer's context, so a
        // timer still waiting is dropped when the loop is destroyed.
        QTimer::singleShot(10'000, &loop, [&loop] { loop.exit(-1); });
        // The program stops itself with exit code 5. That exit must come while this loop is
        // running, because a Qt event loop entered after exit() returns -1 at once.
        QCOMPARE(loop.exec(), 5);
        // The number of the start is the failure message, which tells a first start that did not
        // ask from a second one that did not.
        QVERIFY2(asked, qPrintable(QString::number(start)));
        QCOMPARE(prompter.warnings, QStringList{QStringLiteral(
                                        "Without a configuaration file Vandrel cannot continue.")});
        // exit() leaves every later event loop returning at once until the application loop
        // runs again; let it run once so the next start and the following tests can open
        // modal windows.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // The timer above is queued before this loop begins, so the loop handles it and returns at
        // once.
        QCoreApplication::exec();
    }
    // Two refusals must leave no settings file, not even an empty one, as its presence could make
    // the next start go straight on.
    QVERIFY(!QFileInfo::exists(home.paths().file(QStringLiteral("net.cfg"))));
}

// Settings exist here, so the organisation dialog can only appear because of the directory. The
// test checks both halves: the error that names the path, and the dialog in which the operator
// gives another one.
void TestMainWindowActions::unmakeableDirectoryIsReportedAndAskedFor()
{
    // Constructed but not yet started, which gives the test the paths to prepare before anything
    // reads them.
    test::RunningProgram app(kNow);
    const AppPaths paths = app.paths();
    saveSettings(paths);
    // An export directory whose parent is missing, as a file from another machine may hold.
    {
        RunState run;
        Settings s(paths, run);
        s.loadcfg();
        // A copy, so the changed directory goes only into the bytes written below and not into the
        // Settings object.
        SettingsRecord rec = s.record();
        // Neither "no" nor "such" exists in the temporary home, so "export" has no parent to be
        // made in.
        rec.expdir = (app.home.home() + QStringLiteral("/no/such/export/")).toUtf8();
        QFile f(paths.file(QStringLiteral("net.cfg")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Writes the packed record straight to net.cfg, without Settings::save(). The file is
        // flushed and closed when the scope ends, before the program starts and reads it.
        f.write(rec.pack());
    }
    bool asked = false;
    whenModal([&](QWidget* modal) {
        asked = qobject_cast<OrganizationDialog*>(modal) != nullptr;
        // The parent of this directory is the home itself, which exists, so this one can be
        // created.
        modal->findChild<QLineEdit*>(QStringLiteral("exptxt"))
            ->setText(app.home.home() + QStringLiteral("/export/"));
        modal->findChild<QAbstractButton*>(QStringLiteral("savebtn"))->click();
    });
    QVERIFY(app.start());
    QVERIFY(asked);
    // Exactly one error: the directory is reported once, and the corrected one raises no second
    // complaint.
    QCOMPARE(app.prompter.errors.size(), 1);
    QVERIFY2(app.prompter.errors.first().contains(QStringLiteral("/no/such/export")),
             qPrintable(app.prompter.errors.first()));
    // Saving the dialog is not enough; the directory given there must exist once the program is
    // running.
    QVERIFY(QFileInfo(app.home.home() + QStringLiteral("/export")).isDir());
}

// Stores an older and a newer session with different numbers of check-ins, so that the count alone
// tells which session the window is showing.
void TestMainWindowActions::showsNewestSessionWithCheckins()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        // Lives in this inner scope only, so the module used for filling is gone before the
        // program opens the same files.
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        for (int day : {1, 2}) {
            dm.sessions.append();
            dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("S%1").arg(day));
            dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/0%1/2026").arg(day));
            dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("Net %1").arg(day));
            // This time is what makes a session the newest. S1 is stored first with kNow plus one
            // day and S2 second with plus two days, so S2 is expected on top.
            dm.sessions.setValue(QStringLiteral("mod"), kNow.addDays(day));
            dm.sessions.post();
            // The number of check-ins equals the day: session S1 gets K1AA0, session S2 gets K2AA0
            // and K2AA1. They are added while their session is the current row.
            for (int i = 0; i < day; ++i) {
                dm.checkins.append();
                dm.checkins.setValue(QStringLiteral("callsign"),
                                     QStringLiteral("K%1AA%2").arg(day).arg(i));
                dm.checkins.setValue(QStringLiteral("date"),
                                     dm.sessions.value(QStringLiteral("date")));
                dm.checkins.post();
            }
        }
        // Stored in reverse order, so the sorted quick search list cannot simply be the order of
        // entry.
        for (const char* call : {"W2BBB", "K1AAA"}) {
            dm.members.append();
            dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
            dm.members.setValue(QStringLiteral("Name"),
                                QStringLiteral("op %1").arg(QLatin1String(call)));
            dm.members.post();
        }
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    // The quick search list may still be filling when start() returns, so its size is waited for
    // before items are read by index.
    QTRY_VERIFY(w.srcbox->count() == 2);
    QCOMPARE(w.datetxt->text(), QStringLiteral("07/02/2026"));
    QCOMPARE(w.netnametxt->text(), QStringLiteral("Net 2"));
    QCOMPARE(w.sesslbl->text(), QStringLiteral("S2"));
    QCOMPARE(w.chkgrid->model()->rowCount(), 2);
    QCOMPARE(w.chknum->text(), QStringLiteral("2"));
    // The name was given as "op K1AAA": "op" gains its capital while the call sign inside the name
    // keeps all of its own.
    QCOMPARE(w.srcbox->itemText(0), QStringLiteral("K1AAA=Op K1AAA"));
    QCOMPARE(w.srcbox->itemText(1), QStringLiteral("W2BBB=Op W2BBB"));
    QVERIFY(app.prompter.errors.isEmpty());

    // Moving to the older session shows its check-ins and count.
    w.dataModule().sessions.next();
    // Sessions run from newest to oldest, so one step forward from S2 lands on S1. The boxes, the
    // grid and the count must follow that move without a wait.
    QCOMPARE(w.datetxt->text(), QStringLiteral("07/01/2026"));
    QCOMPARE(w.chkgrid->model()->rowCount(), 1);
    QCOMPARE(w.chknum->text(), QStringLiteral("1"));
}

void TestMainWindowActions::wholeRosterReadAfterFirstShow()
{
    // More people than start-up reads: the rest comes in on its own after the first show,
    // before anyone types.
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    constexpr int people = 450;
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        // One transaction around all the inserts: SQLite would otherwise commit 450 times. Plain
        // SQL also bypasses the dataset's own posting.
        QString sql = QStringLiteral("BEGIN;");
        // A single arg() fills both places of %1, giving pairs such as K1000ZZ with Person 1000,
        // up to K1449ZZ. All numbers have four digits, so text order and number order agree.
        for (int i = 0; i < people; ++i)
            sql += QStringLiteral("INSERT INTO members (callsign, Name) VALUES ('K%1ZZ', "
                                  "'Person %1');")
                       .arg(1000 + i);
        dm.netDb.exec(sql + QStringLiteral("COMMIT;"));
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    // Has to be checked right after the start, before the waiting macros below let the event loop
    // read more. It shows that the rest was really left for later.
    QVERIFY(w.dataModule().members.fetchedCount() < people);
    // Both conditions are needed: no rows left to fetch, and no background read still under way.
    QTRY_VERIFY(!w.dataModule().members.canFetchMore() && !w.dataModule().members.isPrefetching());
    QCOMPARE(w.dataModule().members.fetchedCount(), people);
    // The box has its own list, which may catch up after the dataset has finished, so it gets a
    // wait of its own.
    QTRY_COMPARE(w.srcbox->count(), people);
    // The last index is 449, and 1000 + 449 gives K1449ZZ: the late rows are at the end of the
    // list in their proper order.
    QCOMPARE(w.srcbox->itemText(people - 1), QStringLiteral("K1449ZZ=Person 1449"));
    QVERIFY(app.prompter.errors.isEmpty());
}

// Checks the order of the list first as loaded, then after an insertion, a change of name and a
// removal, and checks that typing picks the first match in that order.
void TestMainWindowActions::quickSearchSortedByItemText()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("S1"));
        dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
        dm.sessions.setValue(QStringLiteral("mod"), kNow);
        dm.sessions.post();
        // Stored in this order: the roster's own order is call sign, then age.
        for (const auto& [call, name] : {std::pair{"W1AW", "Hiram Maxim"},
                                         {"W1AW/4", "Ann Portable"},
                                         {"K1AAA", "Zed Zulu"},
                                         {"K1AAA", "Abe Able"}}) {
            dm.members.append();
            dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
            dm.members.setValue(QStringLiteral("Name"), QString::fromLatin1(name));
            dm.members.post();
        }
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    QTRY_VERIFY(w.srcbox->count() == 4);
    QStringList items;
    for (int i = 0; i < w.srcbox->count(); ++i)
        items << w.srcbox->itemText(i);
    // The whole text "call=name" is what is ordered. "W1AW/4=" therefore comes before "W1AW=",
    // since '/' sorts before '=', although W1AW is the shorter call sign. For equal call signs the
    // name decides: Abe before Zed.
    QCOMPARE(items, (QStringList{QStringLiteral("K1AAA=Abe Able"), QStringLiteral("K1AAA=Zed Zulu"),
                                 QStringLiteral("W1AW/4=Ann Portable"),
                                 QStringLiteral("W1AW=Hiram Maxim")}));

    w.activateWindow();
    // Typing with completion depends on keyboard focus, which a window has only once the window
    // system has made it active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.refocus();
    QTest::keyClicks(w.srcbox, QStringLiteral("k1"));
    // Both K1AAA entries match "k1", whatever the case; the first in the list is the one
    // completed.
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("K1AAA=Abe Able"));
    // A new person takes a place by name, not at the end.
    w.dataModule().members.append();
    w.dataModule().members.setValue(QStringLiteral("callsign"), QStringLiteral("K1AAA"));
    w.dataModule().members.setValue(QStringLiteral("Name"), QStringLiteral("Aaron Aa"));
    w.dataModule().members.post();
    // Read without waiting: the item must be in its place by the time post() returns.
    QCOMPARE(w.srcbox->itemText(0), QStringLiteral("K1AAA=Aaron Aa"));
    w.refocus();
    QTest::keyClicks(w.srcbox, QStringLiteral("k1"));
    // The same two letters now complete to the new person, so completion follows the changed list
    // and not the one it was first given.
    QCOMPARE(w.srcbox->currentText(), QStringLiteral("K1AAA=Aaron Aa"));

    // The list keeps the sort keys of unchanged people across changes: every change must still
    // give the whole list in order, not only its first item.
    const auto shown = [&w] {
        QStringList all;
        for (int i = 0; i < w.srcbox->count(); ++i)
            all << w.srcbox->itemText(i);
        return all;
    };
    auto& members = w.dataModule().members;
    // locate() makes the record the current one, and edit() and remove() act on the current one.
    // It is called anew before each change because the previous post or append has moved the
    // position.
    QVERIFY(members.locate({QStringLiteral("Name")}, {QStringLiteral("Zed Zulu")}, false));
    members.edit();
    // Moves this person from third place to first: "Aardvark" sorts before "Aaron" because 'd'
    // comes before 'o'.
    members.setValue(QStringLiteral("Name"), QStringLiteral("Aardvark A"));
    members.post();
    QCOMPARE(shown(),
             (QStringList{QStringLiteral("K1AAA=Aardvark A"), QStringLiteral("K1AAA=Aaron Aa"),
                          QStringLiteral("K1AAA=Abe Able"), QStringLiteral("W1AW/4=Ann Portable"),
                          QStringLiteral("W1AW=Hiram Maxim")}));
    QVERIFY(members.locate({QStringLiteral("Name")}, {QStringLiteral("Aaron Aa")}, false));
    // A removal followed at once by an addition, so the list has to drop one item and place
    // another correctly. The new W1AW=Bea Newer belongs between two stored people, not at either
    // end.
    members.remove();
    members.append();
    members.setValue(QStringLiteral("callsign"), QStringLiteral("W1AW"));
    members.setValue(QStringLiteral("Name"), QStringLiteral("Bea Newer"));
    members.post();
    QCOMPARE(shown(),
             (QStringList{QStringLiteral("K1AAA=Aardvark A"), QStringLiteral("K1AAA=Abe Able"),
                          QStringLiteral("W1AW/4=Ann Portable"), QStringLiteral("W1AW=Bea Newer"),
                          QStringLiteral("W1AW=Hiram Maxim")}));
}

// Compares the list the window maintains through each change with one sorted from scratch from the
// roster. A mistake in placing a single item shows up as a difference between the two, wherever in
// the list it is.
void TestMainWindowActions::quickSearchKeepsItsOrderAsPeopleChange()
{
    // More people than the first rows read at start-up, stored out of order, in mixed case
    // and with portable calls, so that each change lands among many others.
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        for (int i = 0; i < 50; ++i) {
            // 37 and 50 have no common factor, so n takes each value from 0 to 49 exactly once,
            // but scattered: 0, 37, 24, 11, 48 and so on.
            const int n = (i * 37) % 50;
            // Multiples of 7 give a lower-case call sign, other multiples of 5 a portable one, the
            // rest a plain one: 14 gives k4ab, 10 gives K0AB/10, 13 gives K3AB. 35 is a multiple
            // of both and becomes k5ab, as 7 is tested first. Only the last digit goes into the
            // call sign, so many people share one; the two-digit names keep them apart.
            dm.netDb.exec(QStringLiteral("INSERT INTO members (callsign, Name, current) VALUES "
                                         "('%1', '%2', 0)")
                              .arg(n % 7 == 0   ? QStringLiteral("k%1ab").arg(n % 10)
                                   : n % 5 == 0 ? QStringLiteral("K%1AB/%2").arg(n % 10).arg(n)
                                                : QStringLiteral("K%1AB").arg(n % 10))
                              .arg(QStringLiteral("Person %1").arg(n, 2, 10, QChar(u'0'))));
        }
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    auto& members = w.dataModule().members;
    // sorted() below walks the rows already fetched, so the whole roster has to be in before the
    // two lists can be compared.
    QTRY_VERIFY(!members.canFetchMore() && !members.isPrefetching());
    const auto shown = [&w] {
        QStringList all;
        for (int i = 0; i < w.srcbox->count(); ++i)
            all << w.srcbox->itemText(i);
        return all;
    };
    // Rebuilds the expected list from the dataset each time, using quickSearchLess, the program's
    // own ordering. Rows are read by number, without moving the current record that the test is
    // editing.
    const auto sorted = [&members] {
        QStringList all;
        for (int row = 0; row < members.rowCount(); ++row)
            all << members.valueAt(row, QStringLiteral("callsign")).toString() + u'=' +
                       members.valueAt(row, QStringLiteral("Name")).toString();
        std::sort(all.begin(), all.end(), quickSearchLess);
        return all;
    };
    QTRY_COMPARE(w.srcbox->count(), 50);
    QCOMPARE(shown(), sorted());
    // The list is checked both ways it can be read, item by item and as a whole, as the two must
    // not drift apart.
    QCOMPARE(w.srcbox->items(), sorted());

    const auto add = [&members](const QString& call, const QString& name) {
        members.append();
        members.setValue(QStringLiteral("callsign"), call);
        members.setValue(QStringLiteral("Name"), name);
        members.post();
    };
    // First, last, among equal call signs, and a name that sorts before a stored one.
    for (const auto& [call, name] : {std::pair{"A0A", "First"},
                                     {"ZZ9ZZZ", "Last"},
                                     {"K5AB", "Person 00"},
                                     {"K5AB", "Person 99"},
                                     {"K3AB/9", "Portable"}}) {
        // Compared after every single addition, so a failure points to the one that was misplaced.
        // Among the stored people k5ab belongs to Person 35 alone, so Person 00 must land just
        // before that item and Person 99 just after it.
        add(QString::fromLatin1(call), QString::fromLatin1(name));
        QCOMPARE(shown(), sorted());
        QCOMPARE(w.srcbox->items(), sorted());
    }
    // A call sign changed moves its item; a person removed takes it away.
    QVERIFY(members.locate({QStringLiteral("callsign")}, {QStringLiteral("A0A")}, false));
    members.edit();
    // The person named First goes from the top of the list into its middle, which takes a removal
    // and an insertion of the same item.
    members.setValue(QStringLiteral("callsign"), QStringLiteral("K7AB/1"));
    members.post();
    QCOMPARE(shown(), sorted());
    // Only one person has this name, so the record removed is certain: number 21, with the
    // lower-case call sign k1ab.
    QVERIFY(members.locate({QStringLiteral("Name")}, {QStringLiteral("Person 21")}, false));
    members.remove();
    QCOMPARE(shown(), sorted());
    QCOMPARE(w.srcbox->items(), sorted());

    // Typing completes to the first item in the list's order, the new ones among them.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Each text aims at a person added or changed above: "k5ab=person 0" goes past the '=' and
    // finds K5AB=Person 00, "K7AB/" finds the person whose call sign was changed, and "zz" finds
    // the last item.
    for (const QString& typed :
         {QStringLiteral("k5ab=person 0"), QStringLiteral("K7AB/"), QStringLiteral("zz")}) {
        w.refocus();
        QTest::keyClicks(w.srcbox, typed);
        const QStringList items = sorted();
        // The expected completion is worked out independently: the first item in order that begins
        // with the typed text, ignoring case.
        const auto first = std::find_if(items.begin(), items.end(), [&typed](const QString& i) {
            return i.startsWith(typed, Qt::CaseInsensitive);
        });
        // Guards the dereference below: with no match the iterator would be the end of the list.
        QVERIFY(first != items.end());
        QCOMPARE(w.srcbox->currentText(), *first);
        QCOMPARE(w.srcbox->selectedItem(), *first);
    }
}

// Follows the Save Changes button through its states: off with nothing changed, on after typing,
// off again once the edit is stored.
void TestMainWindowActions::saveChangesStoresProperCase()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("S1"));
        dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
        dm.sessions.setValue(QStringLiteral("mod"), kNow);
        dm.sessions.post();
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    QTRY_VERIFY(w.newbtn->isEnabled());
    QVERIFY(!w.savebtn->isEnabled());

    w.netnametxt->setFocus();
    QTest::keyClicks(w.netnametxt, QStringLiteral("wednesday NIGHT net"));
    // Typing alone must enable the button, before the box loses focus.
    QVERIFY(w.savebtn->isEnabled());
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    QVERIFY(!w.savebtn->isEnabled());
    // Read back from the file: "NIGHT" is lowered as well as "wednesday" raised.
    QCOMPARE(netDbValue(app.paths(), QStringLiteral("SELECT netname FROM sessions")),
             QStringLiteral("Wednesday Night Net"));
    // The box must show the stored spelling, not the one typed, or the screen and the file would
    // differ after a save.
    QCOMPARE(w.netnametxt->text(), QStringLiteral("Wednesday Night Net"));

    // Pressing it with nothing changed stores nothing and disables it again.
    const QString mod = netDbValue(app.paths(), QStringLiteral("SELECT mod FROM sessions"));
    // Enabled by hand because a click on a disabled button does nothing, and the handler would not
    // run.
    w.savebtn->setEnabled(true);
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    QVERIFY(!w.savebtn->isEnabled());
    QCOMPARE(netDbValue(app.paths(), QStringLiteral("SELECT mod FROM sessions")), mod);

    // End Session stores the end time itself: nothing is left to save.
    w.workflow().startSession(QStringLiteral("Net"), {}, QStringLiteral("HAM"));
    QTest::mouseClick(w.endbtn, Qt::LeftButton);
    QVERIFY(!w.savebtn->isEnabled());
}

void TestMainWindowActions::anotherSessionShownStoresNothing()
{
    // A correction typed into the session boxes and not saved, then another session shown
    // (History, the list following a net started elsewhere): nothing is stored, and the
    // boxes show that session.
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        for (const auto& [id, name, mod] :
             {std::tuple{"S1", "Old Net", kNow.addDays(-7)}, std::tuple{"S2", "New Net", kNow}}) {
            // S1 is dated a week before S2, so S2 is row 0 and the one shown at start, and S1 is
            // row 1.
            dm.sessions.append();
            dm.sessions.setValue(QStringLiteral("session"), QString::fromLatin1(id));
            dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
            dm.sessions.setValue(QStringLiteral("netname"), QString::fromLatin1(name));
            dm.sessions.setValue(QStringLiteral("mod"), mod);
            dm.sessions.post();
        }
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    QCOMPARE(w.netnametxt->text(), QStringLiteral("New Net"));
    w.netnametxt->setFocus();
    // The text goes in after the existing name, leaving an unsaved "New Net typed" in the box.
    QTest::keyClicks(w.netnametxt, QStringLiteral(" typed"));
    QVERIFY(w.savebtn->isEnabled());
    // Moves the dataset directly, which stands for every way another session can come to be shown
    // while an edit is pending.
    QVERIFY(w.dataModule().sessions.moveTo(1));
    QCOMPARE(w.netnametxt->text(), QStringLiteral("Old Net"));
    QCOMPARE(w.sesslbl->text(), QStringLiteral("S1"));
    // The pending edit belonged to the session left behind. If the button stayed enabled, the next
    // press would concern a session nobody had changed.
    QVERIFY(!w.savebtn->isEnabled());
    // Both names are read together, so the typed text is caught whether it went to the session
    // left or to the one moved to.
    QCOMPARE(
        netDbValue(app.paths(), QStringLiteral("SELECT group_concat(netname, '|') FROM sessions")),
        QStringLiteral("Old Net|New Net"));
    // Nor does closing the window.
    QVERIFY(w.dataModule().sessions.moveTo(0));
    QTest::keyClicks(w.netnametxt, QStringLiteral(" again"));
    // close() returning true means the window did not refuse to close over the unsaved text.
    QVERIFY(w.close());
    QCOMPARE(
        netDbValue(app.paths(), QStringLiteral("SELECT group_concat(netname, '|') FROM sessions")),
        QStringLiteral("Old Net|New Net"));
}

// Traffic is ticked during a running net, so the tick has to reach the file by itself, with no
// Save Changes pressed.
void TestMainWindowActions::tickedTrafficStoredAtOnce()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("S1"));
        dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
        dm.sessions.setValue(QStringLiteral("mod"), kNow);
        dm.sessions.post();
        dm.checkins.append();
        dm.checkins.setValue(QStringLiteral("callsign"), QStringLiteral("K1AAA"));
        dm.checkins.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
        dm.checkins.post();
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    QTRY_VERIFY(w.chkgrid->model()->rowCount() == 1);
    auto* model = w.chkgrid->tableModel();
    // The column is found by its field name, so the test does not depend on where the column
    // stands in the grid.
    const QModelIndex traffic = model->index(0, model->columnOfField(QStringLiteral("traffic")));
    // Sets the check state through the model, the same call a view's delegate makes when a box is
    // ticked.
    QVERIFY(model->setData(traffic, Qt::Checked, Qt::CheckStateRole));
    // Read at once, without waiting: the row must be in the file when setData() returns.
    QCOMPARE(netDbValue(app.paths(), QStringLiteral("SELECT traffic FROM checkin")),
             QStringLiteral("1"));
    // The index is asked for again, since a QModelIndex is not meant to be kept across changes to
    // its model.
    QCOMPARE(model
                 ->data(model->index(0, model->columnOfField(QStringLiteral("traffic"))),
                        Qt::CheckStateRole)
                 .toInt(),
             int(Qt::Checked));
}

// Corrects a check-in and then a session at two later times, so that the time of creation and the
// time of the last change can be told apart in the stored rows.
void TestMainWindowActions::correctionsMarkTheRowChanged()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        dm.sessions.append();
        dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("S1"));
        dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
        dm.sessions.setValue(QStringLiteral("control"), QStringLiteral("Ann Old"));
        dm.sessions.setValue(QStringLiteral("mod"), kNow);
        dm.sessions.post();
        dm.checkins.append();
        dm.checkins.setValue(QStringLiteral("callsign"), QStringLiteral("K1AAA"));
        dm.checkins.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
        dm.checkins.setValue(QStringLiteral("location"), QStringLiteral("Springfeld"));
        dm.checkins.post();
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    QTRY_VERIFY(w.chkgrid->model()->rowCount() == 1);

    // The location corrected in the grid with F2, an hour later.
    app.clock.advance(3'600'000);
    auto* model = w.chkgrid->tableModel();
    w.chkgrid->setFocus();
    w.chkgrid->setCurrentIndex(model->index(0, model->columnOfField(QStringLiteral("location"))));
    QTest::keyClick(w.chkgrid, Qt::Key_F2);
    // The in-place editor has no name to look it up by; it is found as the widget that took the
    // focus when F2 opened it.
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor && editor != w.chkgrid);
    // Selects the old "Springfeld" so that the typing replaces it instead of adding to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("springfield"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return is handled through the event loop, so the result is waited for. The time is kNow plus
    // 3,600,000 ms, one hour: 20:05:09.045. In SQL, joining text with a NULL gives NULL, so a
    // missing change time would fail here too.
    QTRY_COMPARE(
        netDbValue(app.paths(), QStringLiteral("SELECT location || ' ' || changed FROM checkin")),
        QStringLiteral("Springfield 2026-07-03 20:05:09.045"));

    // Net Control changed and saved, later again: marked changed, its creation time kept.
    app.clock.advance(60'000);
    w.controltxt->setFocus();
    // Replaces "Ann Old" as a whole; otherwise the new name would be added to the old one.
    w.controltxt->selectAll();
    QTest::keyClicks(w.controltxt, QStringLiteral("bob new"));
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    // One more minute has passed, so changed is 20:06:09.045 while mod keeps the 19:05:09.045 it
    // was stored with. Sessions are ordered by mod, so a correction must not turn an old session
    // into the newest.
    QCOMPARE(netDbValue(app.paths(),
                        QStringLiteral("SELECT control || '|' || mod || '|' || changed FROM "
                                       "sessions")),
             QStringLiteral("Bob New|2026-07-03 19:05:09.045|2026-07-03 20:06:09.045"));
}

void TestMainWindowActions::addPeopleFromTheGridStartsABlankPerson()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    {
        data::DataModule dm(app.paths(), app.clock);
        dm.openDatabases();
        for (const char* call : {"K1AAA", "W2BBB"}) {
            dm.members.append();
            dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
            dm.members.setValue(QStringLiteral("Name"), QStringLiteral("Someone"));
            dm.members.post();
        }
    }
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.pages->setCurrentWidget(w.peeptab);
    auto* roster = w.findChild<QTableView*>(QStringLiteral("membergrid"));
    roster->setFocus();
    // Chooses the second person, so there is a record the add window could wrongly take over.
    roster->selectRow(1);
    // The focus must really be on the grid first, or its loss, which is the point of the test,
    // would not take place.
    QTRY_VERIFY(roster->hasFocus());

    // The add window opening takes the focus from the grid: the window shows a blank new
    // person, never the one chosen in the grid for the operator to overwrite.
    QString shownCall = QStringLiteral("unset");
    whenModal([&](QWidget* modal) {
        // Waits for the grid to lose the focus before reading the box, since it is that event
        // which might bring the chosen person into the window.
        QTRY_VERIFY(!roster->hasFocus());
        shownCall = modal->findChild<QLineEdit*>(QStringLiteral("calltxt"))->text();
        modal->findChild<QAbstractButton*>(QStringLiteral("closebtn"))->click();
    });
    // The window opens inside this call, so the handler above must already be installed.
    w.findChild<QAction*>(QStringLiteral("addpeeps"))->trigger();
    // The value starts as "unset", so an empty text proves that the window was opened and its box
    // read. QString() compares equal to any empty string.
    QCOMPARE(shownCall, QString());
    // Closing without saving must leave no blank person behind in the roster.
    QCOMPARE(netDbValue(app.paths(), QStringLiteral("SELECT group_concat(callsign) FROM members")),
             QStringLiteral("K1AAA,W2BBB"));
}

// Pins down the object names together with the texts. The names matter in themselves, as the tests
// here find their widgets by them.
void TestMainWindowActions::menusAndControlsNamed()
{
    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    QVERIFY(app.start());
    MainWindow& w = app.mainWindow();

    // Several texts occur twice, such as History and Quit, so each action is looked up by object
    // name and only then compared by text.
    const QList<std::pair<const char*, const char*>> actions = {
        {"histmnu", "History"},
        {"prnmnu", "Printer Setup"},
        {"mnuquit", "Quit"},
        {"cfgmnu", "Organization"},
        {"shdbmnu", "Shared Database..."},
        {"maintmnu", "Net Maint"},
        {"cleanmnu", "Cleanup Database"},
        {"expmnu", "Export Database"},
        {"impmnu", "Import Database"},
        {"MenuItem7", "Vandrel DB"},
        {"MenuItem8", "FCC DB"},
        {"helpmnu", "Help"},
        {"aboutmnu", "About"},
        {"MenuItem3", "Quick Add"},
        {"delchkmnu", "Delete Selected Entry"},
        {"newsesmnu", "New Session"},
        {"showscriptmnu", "Show Script"},
        {"endsesmnu", "End Session"},
        {"MenuItem9", "FCC Lookup"},
        {"MenuItem1", "History"},
        {"sessmnu", "Net Maint."},
        {"quitmnu", "Quit"},
        {"addpeeps", "Add People"},
        {"edpeeps", "Edit entry"},
        {"delpeeps", "Delete Entries"},
        {"srcpeeps", "FCC Search"},
        {"printpeeps", "Print Member List"}};
    for (const auto& [name, text] : actions) {
        auto* a = w.findChild<QAction*>(QString::fromLatin1(name));
        // Stops with the name of the missing action instead of going on to use a null pointer.
        QVERIFY2(a, name);
        QCOMPARE(a->text(), QString::fromLatin1(text));
    }
    QStringList mainMenus;
    for (QAction* a : w.menuBar()->actions())
        mainMenus << a->text();
    // The order of the menus counts as well as their texts. The '&' marks the letter that opens
    // the menu from the keyboard.
    QCOMPARE(mainMenus, (QStringList{QStringLiteral("&Main"), QStringLiteral("&Config"),
                                     QStringLiteral("&Reports"), QStringLiteral("&Help")}));

    const QList<std::pair<const char*, const char*>> buttons = {
        {"newbtn", "New Session"},   {"endbtn", "End Session"},
        {"savebtn", "Save Changes"}, {"printbtn", "Print Session"},
        {"fccbtn", "FCC Search"},    {"closebtn", "Close"},
        {"backbtn", "Back"}};
    for (const auto& [name, text] : buttons) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(b, name);
        QCOMPARE(b->text(), QString::fromLatin1(text));
    }
    QCOMPARE(w.pages->tabText(0), QStringLiteral("Check Ins"));
    QCOMPARE(w.pages->tabText(1), QStringLiteral("People"));

    // Hidden columns are left out, so these lists hold what the operator can see, in the order of
    // the model's columns.
    QStringList chkColumns, peopleColumns;
    for (int c = 0; c < w.chkgrid->model()->columnCount(); ++c)
        if (!w.chkgrid->isColumnHidden(c))
            chkColumns << w.chkgrid->model()->headerData(c, Qt::Horizontal).toString();
    const auto* roster = w.findChild<QTableView*>(QStringLiteral("membergrid"));
    for (int c = 0; c < roster->model()->columnCount(); ++c)
        if (!roster->isColumnHidden(c))
            peopleColumns << roster->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(chkColumns, (QStringList{QStringLiteral("Callsign"), QStringLiteral("Name"),
                                      QStringLiteral("Location"), QStringLiteral("Chk Only"),
                                      QStringLiteral("Traffic"), QStringLiteral("Member"),
                                      QStringLiteral("Arrived")}));
    QCOMPARE(peopleColumns, (QStringList{QStringLiteral("Callsign"), QStringLiteral("Name"),
                                         QStringLiteral("Location"), QStringLiteral("Current"),
                                         QStringLiteral("Phone"), QStringLiteral("Handle"),
                                         QStringLiteral("ARRL")}));
}

// The rows cover no file, a valid choice that cannot be carried out, and a file whose choice is
// not understood. In the second the dialog still shows shared as chosen; in the third it does not,
// and it shows the problem instead.
void TestMainWindowActions::sharedDatabaseChoiceAtStart_data()
{
    QTest::addColumn<QByteArray>("file"); // shared.ini; none when empty
    QTest::addColumn<QString>("said");    // a part of the start-up message; none when empty
    QTest::addColumn<bool>("shownShared");
    QTest::addColumn<bool>("fileProblem"); // the window shows what is wrong with shared.ini
    // The usual case: without the file the start must be silent and the choice not shared.
    QTest::newRow("no shared.ini") << QByteArray() << QString() << false << false;
    // Nothing listens on port 1: the connection is refused at once.
    QTest::newRow("a shared server out of reach")
        << QByteArray("[database]\nuse=shared\nhost=127.0.0.1\nport=1\nname=net\n"
                      "user=pat\n")
        << QStringLiteral("Cannot connect to the shared database at 127.0.0.1:1/net") << true
        << false;
    // The start-up message has to quote the faulty setting as it was written, so that the operator
    // can find it in the file.
    QTest::newRow("a file that cannot be used") << QByteArray("[database]\nuse=shred\n")
                                                << QStringLiteral("\"use=shred\"") << false << true;
}

void TestMainWindowActions::sharedDatabaseChoiceAtStart()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, said);
    QFETCH(bool, shownShared);
    QFETCH(bool, fileProblem);

    test::RunningProgram app(kNow);
    saveSettings(app.paths());
    const QString ini = sharedDbFile(app.paths());
    // In the row without content the file is not created at all, which is a different case from an
    // empty file.
    if (!file.isEmpty()) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // Expected to succeed in every row: neither an unreachable server nor an unusable file may
    // keep the program from starting.
    QVERIFY(app.start());
    // Said once, and the program runs on as usual.
    if (said.isEmpty()) {
        QVERIFY(app.prompter.messages.isEmpty());
    } else {
        QCOMPARE(app.prompter.messages.size(), 1);
        // Besides the cause, the message has to name net.db, so the operator is told which
        // database is concerned.
        QVERIFY2(app.prompter.messages.first().contains(said) &&
                     app.prompter.messages.first().contains(QStringLiteral("(net.db)")),
                 qPrintable(app.prompter.messages.first()));
    }
    // The matter is told as a plain message. An error or a warning on top of it would be a second
    // report of the same thing.
    QVERIFY(app.prompter.errors.isEmpty() && app.prompter.warnings.isEmpty());
    MainWindow& w = app.mainWindow();
    QVERIFY(w.newbtn->isEnabled());
    // Start-up must not create the file when there was none, nor remove one it could not use.
    QCOMPARE(QFile::exists(ini), !file.isEmpty());
    if (!file.isEmpty()) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte for byte the same: the operator's file is left alone even when its choice cannot be
        // followed.
        QCOMPARE(f.readAll(), file);
    }

    // The Config menu's item shows the choice beside the main window.
    w.findChild<QAction*>(QStringLiteral("shdbmnu"))->trigger();
    SharedDbDialog* sharedfrm = app.program().windows().sharedfrm;
    QVERIFY(sharedfrm->isVisible());
    // Because the dialog is not modal, the trigger above returns with it open and the test can go
    // on without whenModal().
    QVERIFY(!sharedfrm->isModal());
    QCOMPARE(child<QAbstractButton>(sharedfrm, "sharedbtn")->isChecked(), shownShared);
    // A child widget counts as visible only while its window is shown, so this has to be read
    // before the dialog is closed.
    QCOMPARE(child<QWidget>(sharedfrm, "problemlbl")->isVisible(), fileProblem);
    sharedfrm->close();
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowActions)
#include "tst_mainwindowactions.moc"
