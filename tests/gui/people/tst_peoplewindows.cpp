// The People windows as the operator uses them, on real files: adding people by hand and by
// licence look-up, editing and deleting them from the People tab, and Quick Add.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/data/sharedchange.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/people/addpersondialog.h"
#include "gui/people/editpersondialog.h"
#include "gui/people/quickadddialog.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "netfixture.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::whenModal;

namespace {

// The moment every fixture's clock starts from: 3 July 2026, 19:05:09.045, since the last argument
// of QTime is milliseconds. A fixed time keeps a run from depending on the day it is made.
const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// Presses a button through its own click(), which does nothing on a disabled button and does not
// move the focus. A test that needs a box to lose the focus first, as the guess of the service
// does, must use QTest::mouseClick or setFocus instead.
void click(QWidget* window, const char* name)
{
    child<QAbstractButton>(window, name)->click();
}

// Triggers the item without opening the menu, so nothing tied to the menu being shown runs. Only
// the menu's own items are searched, not those of submenus. An item that opens a modal window
// returns here only once that window has closed, so whenModal has to be set up before this call.
void triggerAction(QMenu* menu, const char* name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String(name)) {
            a->trigger();
            return;
        }
    // Ends the whole test program, so a renamed menu item cannot pass as an item that did nothing.
    qFatal("no menu item %s", name);
}

// Types into whatever has the focus, as a keyboard does: a tab moves to the next cell.
void typeKeys(const QString& text)
{
    for (QChar c : text) {
        // Asked again for each character, because the focus moves while typing: in a grid the
        // first letter opens a cell editor, which takes the focus, and a tab goes on to another
        // cell. With the widget asked for once, the later letters would go to the wrong place.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        if (c == u'\t')
            QTest::keyClick(target, Qt::Key_Tab);
        else
            QTest::keyClick(target, c.toLatin1());
    }
}

// One running program on files of its own, with a roster seeded by the test and one licence
// record. The methods look at it from two sides: rows() and people() read the database file, while
// roster() and shownCalls() read what the window shows. Tests compare the two to tell stored from
// merely shown.
struct Fixture
{
    // Must stay ahead of the two references below, which are bound to its members: C++ initialises
    // members in the order they are declared.
    test::RunningProgram app{kEvening};
    FixedClock& clock = app.clock;
    test::ScriptedPrompter& prompter = app.prompter;

    // Each person is "callsign|Name|location|current", and all four parts must be there because
    // the constructor reads f.at(3). "K9XYZ|John Smith||0" is a person with an empty location who
    // is not current. Phone and arrl are not set, which shows in what people() returns.
    explicit Fixture(const QStringList& people = {})
    {
        const AppPaths paths = app.paths();
        {
            // Loaded before it is changed, so that save() writes the other settings back as they
            // were. This block and the next end before app.start(), so the fixture's own settings
            // and database objects are gone when the program starts on the same paths.
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1; // HAM
            s.save();
        }
        {
            data::DataModule dm(paths, clock);
            dm.openDatabases();
            for (const QString& person : people) {
                const QStringList f = person.split(u'|');
                dm.members.append();
                dm.members.setValue(QStringLiteral("callsign"), f.at(0));
                dm.members.setValue(QStringLiteral("Name"), f.at(1));
                dm.members.setValue(QStringLiteral("location"), f.at(2));
                dm.members.setValue(QStringLiteral("current"), f.at(3) == QLatin1String("1"));
                dm.members.post();
            }
            // The licence record behind the look-up tests. It is in capitals, while the tests
            // expect "Doe, Jane" of "Newington" in the window and on the roster, so they check the
            // change of case along with the look-up.
            dm.licenceDb.exec(
                QStringLiteral("INSERT INTO HEN (callsign, name, city, phone, status) VALUES"
                               " ('W1NEW', 'DOE, JANE', 'NEWINGTON', '8605551212', 'A');"));
        }
        QVERIFY(app.start());
    }

    MainWindow& w() const { return app.mainWindow(); }
    QTableView* roster() const { return child<QTableView>(&w(), "membergrid"); }
    // Finds a column by the title in its header, so the tests do not depend on the order of the
    // columns. The title must match exactly, including case; -1 means that no column has it.
    int rosterColumn(const QString& title) const
    {
        for (int c = 0; c < roster()->model()->columnCount(); ++c)
            if (roster()->model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }
    // The roster as the People grid shows it, one call sign a row.
    QStringList shownCalls() const
    {
        // Read from the model in its present row order, so the position of a call sign in this
        // list is also its row number for selectRow() and index().
        QStringList calls;
        for (int r = 0; r < roster()->model()->rowCount(); ++r)
            calls << roster()
                         ->model()
                         ->index(r, rosterColumn(QStringLiteral("Callsign")))
                         .data()
                         .toString();
        return calls;
    }
    // The store under the windows fails (as a full disk or a lost server would) and mends.
    void breakRoster() const
    {
        // Done over the program's own connection. The next store then fails with an error that
        // names "members", which is the word the tests look for. The rows survive under the other
        // name, but people() cannot read them until mendRoster() has run.
        w().dataModule().netDb.exec(QStringLiteral("ALTER TABLE members RENAME TO gone"));
    }
    void mendRoster() const
    {
        // Only of use after breakRoster(), since it needs the table "gone" to exist.
        w().dataModule().netDb.exec(QStringLiteral("ALTER TABLE gone RENAME TO members"));
    }
    Windows& windows() const { return app.program().windows(); }

    // Reads the file over a new connection on each call, so it sees what the program has really
    // written and not what it only holds in memory. Only the first column of each row is returned,
    // which is why the queries join their columns with '|'.
    QStringList rows(const QString& sql) const
    {
        data::Connection c;
        c.open(app.paths().file(QStringLiteral("net.db")));
        data::Statement st = c.prepare(sql);
        QStringList out;
        while (st.step())
            out << st.column(0).toString();
        return out;
    }
    // One line a person, oldest first: call sign, name, location, phone, current, arrl. In SQL,
    // joining with NULL gives NULL, so ifnull keeps an unset column from blanking the line. A
    // seeded person has no arrl and ends in "|0|"; one saved by a window ends in "|0|0". That
    // difference tells whether a window has written to a seeded row.
    QStringList people() const
    {
        return rows(QStringLiteral("SELECT callsign || '|' || ifnull(Name, '') || '|' || "
                                   "ifnull(location, '') || '|' || ifnull(phone, '') || '|' || "
                                   "ifnull(current, '') || '|' || ifnull(arrl, '') "
                                   "FROM members ORDER BY rowid"));
    }

    // Takes a picture only when VANDREL_SHOTS names a folder; otherwise it does nothing. The
    // folder must exist already, because saving does not create it and a failed save fails the
    // test.
    void grab(QWidget* widget, const QString& name) const
    {
        const QString dir = qEnvironmentVariable("VANDREL_SHOTS");
        if (!dir.isEmpty())
            QVERIFY(widget->grab().save(QDir(dir).filePath(name)));
    }
};

} // namespace

// Qt Test runs each slot as a test of its own, and each builds its own Fixture, so no test sees
// the files or windows of another and their order does not matter. A slot ending in _data only
// supplies the rows for the test it is named after.
class TestPeopleWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addByLookupAndByHand();
    void lookupNotFoundAndServiceGuess();
    void callsignLongerThanTheFieldIsRefused();
    void noCallsignIsStoredThatIsNone();
    void anotherAfterLookupStoresTypedPerson();
    void failedStoreKeepsWindowOpen();
    void deleteEntries_data();
    void deleteEntries();
    void editOnEmptyRosterStoresNewPerson();
    void editKeepsItsPersonAcrossTicks();
    void membergridEnterStoresInPlaceEdit();
    void quickAddThreeRows();
    void quickAddEmptyRowsStaysOpen();
    void quickAddRefusesDuplicatesAndNamesLicensees();
    void quickAddGridKeys();
    void quickAddTabReachesTheButtons();
    void lookupSearchesTheWindowsOwnService();
    void enterPressesTheObviousButton();
    void failedAddShowsNothingAsStored();
    void removedElsewhereWhileEditedIsRefused();
    void refusedTickLeavesTheRowAsStored();
};

void TestPeopleWindows::addByLookupAndByHand()
{
    Fixture f;
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    // Set up before the menu item is triggered, because "addpeeps" opens the window modally and
    // the trigger does not return until it closes. The lambda is what works the window in the
    // meantime, so it must end by closing it.
    whenModal([&](QWidget* window) {
        QCOMPARE(window, add);
        QCOMPARE(add->windowTitle(), QStringLiteral("Add People"));
        add->activateWindow();
        // The window has to be active before typing, since the focus changes that the guess relies
        // on happen only in the active window.
        QTRY_COMPARE(QApplication::activeWindow(), add);
        // The two buttons take turns: savebtn is enabled while a person is being entered, addbtn
        // once that person is stored. The same pair is checked the other way round after the save
        // below.
        QVERIFY(add->savebtn->isEnabled());
        QVERIFY(!add->addbtn->isEnabled());
        QTest::keyClicks(add->calltxt, QStringLiteral("w1new"));
        // Leaving the box for the button shows HAM, where the look-up then searches.
        QTest::mouseClick(add->srchbtn, Qt::LeftButton);
        QCOMPARE(add->srvboxIndex(), 1);
        QCOMPARE(add->nametxt->text(), QStringLiteral("Doe, Jane"));
        QCOMPARE(add->loctxt->text(), QStringLiteral("Newington"));
        QCOMPARE(add->phonetxt->text(), QStringLiteral("8605551212"));
        QVERIFY(!add->membox->isChecked() && !add->arrlbox->isChecked());
        click(add, "savebtn");
        QVERIFY(add->addbtn->isEnabled());
        QVERIFY(!add->savebtn->isEnabled());
        // Starts the next person with empty boxes. Typed letters are added to what a box already
        // holds, so "KD2ABC" stored alone further down shows that W1NEW was cleared.
        click(add, "addbtn");
        QTest::keyClicks(add->calltxt, QStringLiteral("kd2abc"));
        // Case is put right whichever way it was typed: "mary-jo o'neil" is stored as "Mary-Jo
        // O'Neil", with a capital after the hyphen and the apostrophe, and "ST. LOUIS" as "St.
        // Louis".
        QTest::keyClicks(add->nametxt, QStringLiteral("mary-jo o'neil"));
        QTest::keyClicks(add->loctxt, QStringLiteral("ST. LOUIS"));
        // The tick in membox is stored in the column "current", the fifth part of the line: "1"
        // for KD2ABC and "0" for W1NEW, who was saved without it.
        add->membox->click();
        click(add, "savebtn");
        click(add, "closebtn");
    });
    triggerAction(f.w().peepsmnu, "addpeeps");
    QVERIFY(!add->isVisible());
    QCOMPARE(f.people(), (QStringList{QStringLiteral("W1NEW|Doe, Jane|Newington|8605551212|0|0"),
                                      QStringLiteral("KD2ABC|Mary-Jo O'Neil|St. Louis||1|0")}));
    QVERIFY(f.prompter.messages.isEmpty());
    QCOMPARE(f.w().srcbox->count(), 2);
}

void TestPeopleWindows::lookupNotFoundAndServiceGuess()
{
    Fixture f;
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    // Shown without blocking, so the test can work the window line by line with no whenModal. Qt
    // applies a change of modality only when a window is next shown, so this has to come before
    // show().
    add->setWindowModality(Qt::NonModal);
    add->show();
    add->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), add);
    add->calltxt->setFocus();
    QTest::keyClicks(add->calltxt, QStringLiteral("KD2ab c"));
    // Leaving the box shows the guess; the look-up reports the text as typed.
    add->nametxt->setFocus();
    // Index 1 is HAM and 0 is GMRS, the numbers of the buttons in srvgroup. "KD2ab c" is taken for
    // HAM in spite of its case and its space, and "WRAB123" below for GMRS.
    QTRY_COMPARE(add->srvboxIndex(), 1);
    click(add, "srchbtn");
    QCOMPARE(f.prompter.messages, QStringList{QStringLiteral("No FCC license found for KD2ab c")});
    add->calltxt->setFocus();
    // Selects the old text so that the next letters replace it, as an operator would do. Without
    // this they would be added to "KD2ab c".
    QTest::keyClick(add->calltxt, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(add->calltxt, QStringLiteral("WRAB123"));
    add->nametxt->setFocus();
    QTRY_COMPARE(add->srvboxIndex(), 0);
    click(add, "closebtn");
    // A look-up that finds nobody, followed by Close, leaves no row behind.
    QVERIFY(f.people().isEmpty());
}

void TestPeopleWindows::callsignLongerThanTheFieldIsRefused()
{
    // This call sign is exactly 15 characters, the most the box takes. The 16 typed below lose
    // their last letter and become the same call sign, so the test also shows that a second person
    // with an equal call sign gets a row of their own and the first row stays as it was.
    Fixture f({QStringLiteral("ABCDEFGH1JKLMNO|Someone Else||0")});
    for (QDialog* window :
         {f.windows().addpeepfrm.get(), static_cast<QDialog*>(f.windows().edpeepfrm.get())}) {
        auto* call = child<QLineEdit>(window, "calltxt");
        QCOMPARE(call->maxLength(), 15);
    }
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    add->setWindowModality(Qt::NonModal);
    add->show();
    QTest::keyClicks(add->calltxt, QStringLiteral("abcdefgh1jklmnop"));
    QCOMPARE(add->calltxt->text(), QStringLiteral("abcdefgh1jklmno"));
    QTest::keyClicks(add->nametxt, QStringLiteral("new person"));
    click(add, "savebtn");
    click(add, "closebtn");
    // The sixteenth letter never reached the row; nothing else was changed.
    QCOMPARE(f.people(), (QStringList{QStringLiteral("ABCDEFGH1JKLMNO|Someone Else|||0|"),
                                      QStringLiteral("ABCDEFGH1JKLMNO|New Person|||0|0")}));
}

void TestPeopleWindows::noCallsignIsStoredThatIsNone()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith||0")});
    const QString refused = QStringLiteral(
        "N1'\"X;-- is not a call sign. Only letters, digits and \"/\" belong in one.");
    // Add People: the person stays typed in the window, to be corrected.
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    whenModal([&](QWidget*) {
        // Refused for its characters. The message shows the call sign in capitals, although it was
        // typed in small letters.
        QTest::keyClicks(add->calltxt, QStringLiteral("n1'\"x;--"));
        QTest::keyClicks(add->nametxt, QStringLiteral("bobby tables"));
        click(add, "savebtn");
        QCOMPARE(f.prompter.errors, QStringList{refused});
        QVERIFY(add->isVisible());
        // Only the call sign is typed again. The name from the refused attempt is still in its box
        // and is stored with the new one, as "Bobby Tables". The "/" in "n1x/p" is allowed.
        add->calltxt->clear();
        QTest::keyClicks(add->calltxt, QStringLiteral("n1x/p"));
        click(add, "savebtn");
        click(add, "closebtn");
    });
    triggerAction(f.w().peepsmnu, "addpeeps");
    QCOMPARE(f.people(), (QStringList{QStringLiteral("K9XYZ|John Smith|||0|"),
                                      QStringLiteral("N1X/P|Bobby Tables|||0|0")}));

    // Edit People refuses the same, and says why.
    f.roster()->selectRow(0);
    f.w().editSelectedPerson();
    QDialog* ed = f.windows().edpeepfrm.get();
    QVERIFY(QTest::qWaitForWindowExposed(ed));
    auto* call = child<QLineEdit>(ed, "calltxt");
    call->selectAll();
    // Letters alone pass the check on characters but fail the second rule, that a call sign also
    // holds a digit. Hence the different message.
    QTest::keyClicks(call, QStringLiteral("johnsmith"));
    QTest::mouseClick(child<QPushButton>(ed, "savebtn"), Qt::LeftButton);
    // The last error is read because the refusal in Add People is still in the prompter's list.
    QCOMPARE(
        f.prompter.errors.last(),
        QStringLiteral("JOHNSMITH is not a call sign. A call sign holds letters and a digit."));
    QVERIFY(ed->isVisible());
    QTest::mouseClick(child<QPushButton>(ed, "closebtn"), Qt::LeftButton);
    QCOMPARE(f.people().first(), QStringLiteral("K9XYZ|John Smith|||0|"));
}

void TestPeopleWindows::failedStoreKeepsWindowOpen()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith||0")});
    f.w().editSelectedPerson();
    QDialog* ed = f.windows().edpeepfrm.get();
    QVERIFY(QTest::qWaitForWindowExposed(ed));
    // Typed at the end of the text already in the box, giving "John Smith jr". The small "jr"
    // matters below: it shows that a failed save does not even change the case of what was typed.
    QTest::keyClicks(child<QLineEdit>(ed, "nametxt"), QStringLiteral(" jr"));
    // The database refuses the store under the window's feet.
    f.w().dataModule().netDb.exec(QStringLiteral("ALTER TABLE members RENAME TO gone"));
    QTest::mouseClick(child<QPushButton>(ed, "savebtn"), Qt::LeftButton);

    // The failure is reported once, not once for each part of the window that meets it.
    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY2(f.prompter.errors.first().contains(QLatin1String("members")),
             qPrintable(f.prompter.errors.first()));
    QVERIFY(ed->isVisible());
    QVERIFY(f.w().isVisible());
    // What was typed is still there, as typed; the roster shows the person as stored.
    QCOMPARE(child<QLineEdit>(ed, "nametxt")->text(), QStringLiteral("John Smith jr"));
    QCOMPARE(f.roster()->model()->index(0, f.rosterColumn(QStringLiteral("Name"))).data(),
             QVariant(QStringLiteral("John Smith")));
}

void TestPeopleWindows::anotherAfterLookupStoresTypedPerson()
{
    Fixture f;
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    add->setWindowModality(Qt::NonModal);
    add->show();
    add->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), add);
    QTest::keyClicks(add->calltxt, QStringLiteral("W1NEW"));
    QTest::mouseClick(add->srchbtn, Qt::LeftButton);
    click(add, "savebtn");
    click(add, "addbtn");
    // Nothing of the licence record may carry over from the person before. N0HAND is expected with
    // no location and no phone, although W1NEW was stored with both a moment earlier.
    QTest::keyClicks(add->calltxt, QStringLiteral("n0hand"));
    QTest::keyClicks(add->nametxt, QStringLiteral("typed by hand"));
    click(add, "savebtn");
    click(add, "closebtn");
    QCOMPARE(f.people(), (QStringList{QStringLiteral("W1NEW|Doe, Jane|Newington|8605551212|0|0"),
                                      QStringLiteral("N0HAND|Typed By Hand|||0|0")}));
}

// Each row gives the operator's answer to the warning and the call signs that must remain. They
// are listed in alphabetical order because the test reads them back with ORDER BY callsign.
void TestPeopleWindows::deleteEntries_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("cancel") << int(WarningCancel)
                            << QStringList{QStringLiteral("K9XYZ"), QStringLiteral("N0ONE")};
    QTest::newRow("ok") << int(WarningOk) << QStringList{QStringLiteral("N0ONE")};
}

void TestPeopleWindows::deleteEntries()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    Fixture f({QStringLiteral("K9XYZ|John Smith|Springfield|1"),
               QStringLiteral("N0ONE|Ann Other|Ames|0")});
    f.w().pages->setCurrentWidget(f.w().peeptab);
    f.roster()->selectRow(0);
    // Given before the menu item is triggered, since the prompter answers from this list as soon
    // as the warning is raised.
    f.prompter.answers = {answer};
    triggerAction(f.w().peepsmnu, "delpeeps");
    QCOMPARE(f.prompter.warnings, QStringList{QStringLiteral("Delete K9XYZ?")});
    QCOMPARE(f.rows(QStringLiteral("SELECT callsign FROM members ORDER BY callsign")), left);
    // The Quick Search list follows the roster: two entries after Cancel, one after OK.
    QCOMPARE(f.w().srcbox->count(), left.size());
}

void TestPeopleWindows::editOnEmptyRosterStoresNewPerson()
{
    Fixture f;
    f.w().pages->setCurrentWidget(f.w().peeptab);
    // With nobody on the roster there is nothing to delete, so the operator must not be asked
    // anything.
    triggerAction(f.w().peepsmnu, "delpeeps");
    QVERIFY(f.prompter.warnings.isEmpty());
    // The edit window is not modal, so the trigger returns at once and the test can go on without
    // whenModal.
    triggerAction(f.w().peepsmnu, "edpeeps");
    QDialog* ed = f.windows().edpeepfrm.get();
    QVERIFY(ed->isVisible());
    QVERIFY(!ed->isModal());
    QCOMPARE(ed->windowTitle(), QStringLiteral("Edit People"));
    // With no person to edit, what is typed becomes a new one. The name is left out, so the stored
    // line has an empty second part.
    QTest::keyClicks(child<QLineEdit>(ed, "calltxt"), QStringLiteral("k9xyz"));
    QTest::keyClicks(child<QLineEdit>(ed, "loctxt"), QStringLiteral("springfield"));
    click(ed, "savebtn");
    QVERIFY(!ed->isVisible());
    QCOMPARE(f.people(), QStringList{QStringLiteral("K9XYZ||Springfield||0|0")});
    QVERIFY(f.w().srcbox->itemText(0).startsWith(QLatin1String("K9XYZ=")));
}

void TestPeopleWindows::editKeepsItsPersonAcrossTicks()
{
    Fixture f({QStringLiteral("AA1AA|First Person||0"), QStringLiteral("K9XYZ|John Smith||0")});
    f.w().pages->setCurrentWidget(f.w().peeptab);
    // The second row is chosen on purpose. If the window lost its place when the tick is stored
    // and fell back to the top of the roster, it would show AA1AA.
    f.roster()->selectRow(1);
    f.w().editSelectedPerson();
    QDialog* ed = f.windows().edpeepfrm.get();
    // The tick is stored at once; the window stays on John Smith, so what is typed next goes
    // to him and not to the first person of the roster.
    QTest::mouseClick(child<QAbstractButton>(ed, "DBCheckBox1"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(ed, "calltxt")->text(), QStringLiteral("K9XYZ"));
    QTest::keyClicks(child<QLineEdit>(ed, "nametxt"), QStringLiteral(" jr"));
    click(ed, "savebtn");
    // AA1AA still ends in "|0|" with no arrl, as seeded, so that row was never written. John Smith
    // has the tick as "1" and the name typed after it.
    QCOMPARE(f.people(), (QStringList{QStringLiteral("AA1AA|First Person|||0|"),
                                      QStringLiteral("K9XYZ|John Smith Jr|||1|0")}));
    // Close drops what was typed.
    f.w().editSelectedPerson();
    QTest::keyClicks(child<QLineEdit>(ed, "nametxt"), QStringLiteral("xx"));
    click(ed, "closebtn");
    QCOMPARE(f.people().size(), 2);
    QVERIFY(!f.people().join(u' ').contains(QLatin1String("xx")));
}

void TestPeopleWindows::membergridEnterStoresInPlaceEdit()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith|Springfield|0")});
    MainWindow& w = f.w();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.pages->setCurrentWidget(w.peeptab);
    QTableView* grid = f.roster();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, f.rosterColumn(QStringLiteral("Location"))));
    // Typing opens the cell's editor; Enter stores the cell, by the roster's rules.
    typeKeys(QStringLiteral("shelbyville"));
    // Sent to the widget with the focus, which is now the cell's editor and not the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The cell editor hands its text over once the key is handled.
    QTRY_COMPARE(f.people(), QStringList{QStringLiteral("K9XYZ|John Smith|Shelbyville||0|0")});
    QCOMPARE(grid->model()->index(0, f.rosterColumn(QStringLiteral("Location"))).data(),
             QVariant(QStringLiteral("Shelbyville")));
    // Moving about the grid stores nothing.
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(f.people(), QStringList{QStringLiteral("K9XYZ|John Smith|Shelbyville||0|0")});
    f.grab(&w, QStringLiteral("people.png"));
    // Back to the Check Ins tab: the Quick Search box is ready for typing.
    click(&w, "backbtn");
    QCOMPARE(w.pages->currentWidget(), w.chktab);
    QCOMPARE(QApplication::focusWidget(), w.srcbox);
}

void TestPeopleWindows::quickAddThreeRows()
{
    Fixture f;
    MainWindow& w = f.w();
    // Quick Add makes check-ins, and these belong to a session, so one must be running first. Its
    // id is the last part of both rows expected below.
    const QString id = w.workflow().startSession(QStringLiteral("Net"), QStringLiteral("Bob"),
                                                 QStringLiteral("HAM"));
    auto* quick = static_cast<QuickAddDialog*>(f.windows().quickfrm.get());
    whenModal([&](QWidget* window) {
        QCOMPARE(window, quick);
        QTableWidget* grid = quick->addgrid;
        QCOMPARE(grid->rowCount(), 1);
        grid->setFocus();
        // Fills call sign, name and location of the first row. Enter in the last of these then
        // adds a second row.
        typeKeys(QStringLiteral("w1xyz\tann smith\tnewtown"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->rowCount(), 2);
        // Enter on the untouched second row adds a third and moves to its first cell. The second
        // row stays empty to the end and must be passed over, which is why three rows give two
        // check-ins.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->currentRow(), 2);
        QCOMPARE(grid->currentColumn(), 0);
        typeKeys(QStringLiteral("k2xyz\to'neil-ray jr\teast end"));
        // Leaves the location cell, so that "east end" is handed over from its editor before the
        // tick is set and the rows are added.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        grid->item(2, 3)->setCheckState(Qt::Checked);
        f.grab(quick, QStringLiteral("quickadd.png"));
        click(quick, "addbtn");
    });
    triggerAction(w.chkmnu, "MenuItem3");
    QVERIFY(!quick->isVisible());
    QCOMPARE(f.rows(QStringLiteral("SELECT callsign || '|' || name || '|' || location || '|' || "
                                   "member || '|' || session FROM checkin ORDER BY rowid")),
             (QStringList{QStringLiteral("W1XYZ|Ann Smith|Newtown|0|") + id,
                          QStringLiteral("K2XYZ|O'Neil-Ray Jr|East End|1|") + id}));
    // After a successful add the grid is back to a single empty row, ready for the next showing.
    // Close keeps the rows instead, as quickAddEmptyRowsStaysOpen checks.
    QCOMPARE(quick->addgrid->rowCount(), 1);
    QVERIFY(quick->addgrid->item(0, 0)->text().isEmpty());
    QCOMPARE(w.chknum->text(), QStringLiteral("2"));
    // Quick Add checks people in; those with no licence record here do not join the roster.
    QVERIFY(f.people().isEmpty());
    // Asks the window for its own focus widget, which gives an answer even when the window is not
    // the active one.
    QCOMPARE(w.focusWidget(), w.srcbox);
}

void TestPeopleWindows::quickAddRefusesDuplicatesAndNamesLicensees()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith|Springfield|1")});
    MainWindow& w = f.w();
    w.workflow().startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    // Checks K9XYZ in through Quick Search first, so that the same call sign in Quick Add is a
    // duplicate in this session.
    QTest::keyClicks(w.srcbox, QStringLiteral("K9XYZ"));
    QTest::keyClick(w.srcbox, Qt::Key_Return);
    auto* quick = static_cast<QuickAddDialog*>(f.windows().quickfrm.get());
    whenModal([&](QWidget*) {
        quick->addgrid->setFocus();
        typeKeys(QStringLiteral("k9xyz"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(quick->addgrid->rowCount(), 2);
        // Only the call sign is typed. The name and location of the check-in must come from the
        // licence record.
        typeKeys(QStringLiteral("w1new"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(quick->addgrid->rowCount(), 3);
        click(quick, "addbtn");
    });
    triggerAction(w.chkmnu, "MenuItem3");
    QVERIFY(!quick->isVisible());
    // Both notices arrive in one message, a line each, so the operator is interrupted once for the
    // whole grid.
    QCOMPARE(
        f.prompter.messages,
        QStringList{QStringLiteral("Duplicate entry ignored: K9XYZ.\nAdded new User Doe, Jane")});
    QCOMPARE(f.rows(QStringLiteral("SELECT callsign || '|' || name || '|' || location || '|' || "
                                   "member FROM checkin ORDER BY rowid")),
             (QStringList{QStringLiteral("K9XYZ|John Smith|Springfield|1"),
                          QStringLiteral("W1NEW|Doe, Jane|Newington|0")}));
    QCOMPARE(w.chknum->text(), QStringLiteral("2"));
}

void TestPeopleWindows::quickAddEmptyRowsStaysOpen()
{
    Fixture f;
    f.w().workflow().startSession(QStringLiteral("Net"), QStringLiteral("Bob"),
                                  QStringLiteral("HAM"));
    auto* quick = static_cast<QuickAddDialog*>(f.windows().quickfrm.get());
    bool stayedOpen = false;
    whenModal([&](QWidget*) {
        QTest::keyClick(quick->addgrid, Qt::Key_Return);
        quick->addgrid->item(1, 1)->setText(QStringLiteral("name without call"));
        click(quick, "addbtn");
        // Kept for a check after the window has closed. A QVERIFY that failed here would leave the
        // lambda before Closebtn is pressed.
        stayedOpen = quick->isVisible();
        click(quick, "Closebtn");
    });
    triggerAction(f.w().chkmnu, "MenuItem3");
    QVERIFY(stayedOpen);
    QVERIFY(f.prompter.messages.isEmpty());
    QVERIFY(f.rows(QStringLiteral("SELECT callsign FROM checkin")).isEmpty());
    // Close keeps the rows for the next showing.
    QCOMPARE(quick->addgrid->rowCount(), 2);
    QCOMPARE(quick->addgrid->item(1, 1)->text(), QStringLiteral("name without call"));
}

void TestPeopleWindows::quickAddGridKeys()
{
    Fixture f;
    auto* quick = static_cast<QuickAddDialog*>(f.windows().quickfrm.get());
    QTableWidget* grid = quick->addgrid;
    quick->setWindowModality(Qt::NonModal);
    quick->show();
    quick->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), quick);
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    // Down on the last row adds a row below and stays in the same column, unlike Enter, which goes
    // to the first one.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 1);
    grid->item(0, 0)->setText(QStringLiteral("W2BBB"));
    grid->item(1, 0)->setText(QStringLiteral("K1AAA"));
    // Emits the header's signal directly, as a click on the "call sign" column would. The rows are
    // sorted by it, so K1AAA comes to the top and W2BBB, typed into the first row, moves to the
    // second. The tick set next is therefore W2BBB's.
    grid->horizontalHeader()->sectionClicked(0);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("K1AAA"));
    // A tick reads "1", no tick "0".
    grid->item(1, 3)->setCheckState(Qt::Checked);
    const QList<QuickAdd::Row> rows = quick->rows();
    QCOMPARE(rows.at(0).member, QStringLiteral("0"));
    QCOMPARE(rows.at(1).member, QStringLiteral("1"));
    QCOMPARE(rows.at(1).callsign, QStringLiteral("W2BBB"));
    quick->reject();
}

void TestPeopleWindows::quickAddTabReachesTheButtons()
{
    Fixture f;
    f.w().workflow().startSession(QStringLiteral("Net"), QStringLiteral("Bob"),
                                  QStringLiteral("HAM"));
    auto* quick = static_cast<QuickAddDialog*>(f.windows().quickfrm.get());
    QStringList focused;
    whenModal([&](QWidget*) {
        quick->addgrid->setFocus();
        // Tab walks the cells of the row, then leaves the grid for Close and "Add All";
        // Enter there adds the rows.
        typeKeys(QStringLiteral("w1xyz\tann smith\tnewtown\t"));
        // The last tab typed above went to the fourth cell, the one with the tick. The first Tab
        // here leaves the grid for Closebtn and the second reaches addbtn.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focused << QApplication::focusWidget()->objectName();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Should Enter not have closed the window, it is closed here, because the trigger below
        // would otherwise never return.
        if (quick->isVisible())
            quick->reject();
    });
    triggerAction(f.w().chkmnu, "MenuItem3");
    QCOMPARE(focused, (QStringList{QStringLiteral("Closebtn"), QStringLiteral("addbtn")}));
    QCOMPARE(f.rows(QStringLiteral("SELECT callsign || '|' || name FROM checkin")),
             QStringList{QStringLiteral("W1XYZ|Ann Smith")});

    // Back from the buttons with Shift+Tab into the grid, and out of its first cell again.
    quick->setWindowModality(Qt::NonModal);
    quick->show();
    quick->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), quick);
    quick->addbtn->setFocus();
    // The first Shift+Tab goes from addbtn to Closebtn, the second from there into the grid.
    QTest::keyClick(quick->addbtn, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), quick->addgrid);
    // From the first cell, Shift+Tab leaves the grid backwards and comes round to addbtn, the last
    // stop in the tab order.
    quick->addgrid->setCurrentCell(0, 0);
    QTest::keyClick(quick->addgrid, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), quick->addbtn);
    quick->reject();
}

void TestPeopleWindows::lookupSearchesTheWindowsOwnService()
{
    Fixture f;
    // The program runs in GMRS mode; W1NEW is in the HAM data only.
    f.app.program().run().service = licence::Service::Gmrs;
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    add->setWindowModality(Qt::NonModal);
    add->show();
    add->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), add);
    // Chosen by hand: GMRS, where the call sign is not.
    QTest::keyClicks(add->calltxt, QStringLiteral("w1new"));
    // The button ids are the numbers srvboxIndex() returns. Left to the guess, this call sign
    // would be searched under HAM, so index 0 shows that a choice by hand stands.
    QTest::mouseClick(add->srvgroup->button(0), Qt::LeftButton);
    QCOMPARE(add->srvboxIndex(), 0);
    QTest::mouseClick(add->srchbtn, Qt::LeftButton);
    QCOMPARE(f.prompter.messages, QStringList{QStringLiteral("No FCC license found for w1new")});
    // Then HAM: found, whatever the program's mode.
    QTest::mouseClick(add->srvgroup->button(1), Qt::LeftButton);
    QTest::mouseClick(add->srchbtn, Qt::LeftButton);
    // Still only the message from the GMRS search, so the second look-up did find her.
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(add->nametxt->text(), QStringLiteral("Doe, Jane"));
    QVERIFY(f.app.program().run().service == licence::Service::Gmrs);
    click(add, "closebtn");
    // She is on the roster although savebtn was never pressed: a person found by look-up is stored
    // by the time the window closes. Someone typed by hand needs Save.
    QCOMPARE(f.people(), QStringList{QStringLiteral("W1NEW|Doe, Jane|Newington|8605551212|0|0")});
}

void TestPeopleWindows::enterPressesTheObviousButton()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith|Springfield|0")});
    auto* add = static_cast<AddPersonDialog*>(f.windows().addpeepfrm.get());
    add->setWindowModality(Qt::NonModal);
    add->show();
    add->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), add);
    // Enter in a box saves the person typed; Enter again starts the next one.
    QTest::keyClicks(add->calltxt, QStringLiteral("n0abc"));
    QTest::keyClicks(add->nametxt, QStringLiteral("ann able"));
    QTest::keyClick(add->nametxt, Qt::Key_Return);
    QCOMPARE(f.people().last(), QStringLiteral("N0ABC|Ann Able|||0|0"));
    QVERIFY(!add->savebtn->isEnabled());
    // Sent to whatever has the focus after the save, as a real keyboard would. It must act as
    // addbtn now that savebtn is disabled.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(add->savebtn->isEnabled());
    QVERIFY(add->calltxt->text().isEmpty());
    // On a button, Enter presses that button.
    add->closebtn->setFocus();
    QTest::keyClick(add->closebtn, Qt::Key_Return);
    QVERIFY(!add->isVisible());
    // The second Enter had started a new, empty person. Closing the window must not store that
    // one.
    QCOMPARE(f.people().size(), 2);

    // The edit window: Enter saves and closes.
    f.w().pages->setCurrentWidget(f.w().peeptab);
    // Looked up by call sign, because N0ABC has joined the roster and row numbers may have moved.
    f.roster()->selectRow(f.shownCalls().indexOf(QStringLiteral("K9XYZ")));
    f.w().editSelectedPerson();
    QDialog* ed = f.windows().edpeepfrm.get();
    ed->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), ed);
    auto* loc = child<QLineEdit>(ed, "loctxt");
    loc->setFocus();
    loc->selectAll();
    QTest::keyClicks(loc, QStringLiteral("shelbyville"));
    // Key_Enter is the key on the number pad; the add window above was given Key_Return. Both have
    // to work.
    QTest::keyClick(loc, Qt::Key_Enter);
    QVERIFY(!ed->isVisible());
    QVERIFY(f.people().contains(QStringLiteral("K9XYZ|John Smith|Shelbyville||0|0")));
}

void TestPeopleWindows::failedAddShowsNothingAsStored()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith||0")});
    f.w().pages->setCurrentWidget(f.w().peeptab);
    QDialog* add = f.windows().addpeepfrm.get();
    add->setWindowModality(Qt::NonModal);
    add->show();
    QVERIFY(QTest::qWaitForWindowExposed(add));
    QTest::keyClicks(child<QLineEdit>(add, "calltxt"), QStringLiteral("n0new"));
    QTest::keyClicks(child<QLineEdit>(add, "nametxt"), QStringLiteral("new person"));
    f.breakRoster();
    click(add, "savebtn");
    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY2(f.prompter.errors.first().contains(QLatin1String("members")),
             qPrintable(f.prompter.errors.first()));
    // The window keeps what was typed, and nothing shows the person as stored: not the
    // roster, not the Quick Search list, not the buttons.
    QVERIFY(add->isVisible());
    // The call sign is still in small letters: a failed save does not leave the window showing the
    // text in its stored form.
    QCOMPARE(child<QLineEdit>(add, "calltxt")->text(), QStringLiteral("n0new"));
    QCOMPARE(child<QLineEdit>(add, "nametxt")->text(), QStringLiteral("new person"));
    QVERIFY(child<QPushButton>(add, "savebtn")->isEnabled());
    QVERIFY(!child<QPushButton>(add, "addbtn")->isEnabled());
    QCOMPARE(f.shownCalls(), QStringList{QStringLiteral("K9XYZ")});
    QCOMPARE(f.w().srcbox->count(), 1);

    // Mended, the same Save stores what is in the window, once.
    f.mendRoster();
    click(add, "savebtn");
    // The count has not grown since the first failure, so the second save raised no error.
    QCOMPARE(f.prompter.errors.size(), 1);
    QCOMPARE(f.shownCalls(), (QStringList{QStringLiteral("K9XYZ"), QStringLiteral("N0NEW")}));
    QCOMPARE(f.w().srcbox->count(), 2);
    click(add, "closebtn");
    QCOMPARE(f.people(), (QStringList{QStringLiteral("K9XYZ|John Smith|||0|"),
                                      QStringLiteral("N0NEW|New Person|||0|0")}));
}

void TestPeopleWindows::removedElsewhereWhileEditedIsRefused()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith||0"), QStringLiteral("N0ONE|Ann Other||0")});
    f.w().pages->setCurrentWidget(f.w().peeptab);
    f.roster()->setFocus();
    f.roster()->selectRow(0);
    f.w().editSelectedPerson();
    QDialog* ed = f.windows().edpeepfrm.get();
    QVERIFY(QTest::qWaitForWindowExposed(ed));
    QCOMPARE(child<QLineEdit>(ed, "calltxt")->text(), QStringLiteral("K9XYZ"));
    QTest::keyClicks(child<QLineEdit>(ed, "nametxt"), QStringLiteral(" jr"));

    // Another station deletes the person meanwhile, and the notification comes in.
    const QString rowid =
        f.rows(QStringLiteral("SELECT rowid FROM members WHERE callsign = 'K9XYZ'")).first();
    {
        data::Connection other;
        other.open(f.app.paths().file(QStringLiteral("net.db")));
        other.exec(QStringLiteral("DELETE FROM members WHERE callsign = 'K9XYZ'"));
    }
    // Handed to the program directly, in place of the message another station would send. The
    // delete went over a separate connection, so this is how the program learns of it.
    f.w().dataModule().takeChangeFromElsewhere(data::SharedChange{
        QStringLiteral("members"), data::SharedChange::Op::Delete, rowid.toLongLong(), {}});
    click(ed, "savebtn");
    QCOMPARE(f.prompter.errors,
             QStringList{QStringLiteral("That person is no longer on the roster.")});
    QVERIFY(ed->isVisible());
    click(ed, "closebtn");
    // The refused save did not bring the person back as a new row, and the roster and Quick Search
    // list have dropped him as well.
    QCOMPARE(f.people(), QStringList{QStringLiteral("N0ONE|Ann Other|||0|")});
    QCOMPARE(f.shownCalls(), QStringList{QStringLiteral("N0ONE")});
    QCOMPARE(f.w().srcbox->count(), 1);
}

void TestPeopleWindows::refusedTickLeavesTheRowAsStored()
{
    Fixture f({QStringLiteral("K9XYZ|John Smith||0")});
    MainWindow& w = f.w();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.pages->setCurrentWidget(w.peeptab);
    QTableView* grid = f.roster();
    grid->setFocus();
    const QModelIndex current = grid->model()->index(0, f.rosterColumn(QStringLiteral("Current")));
    grid->setCurrentIndex(current);
    f.breakRoster();
    // Space toggles the tick in the current cell, which makes the grid store the row at once.
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY2(f.prompter.errors.first().contains(QLatin1String("members")),
             qPrintable(f.prompter.errors.first()));
    QCOMPARE(current.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Nothing waits to be stored later: a person added next is stored alone.
    f.mendRoster();
    QDialog* add = f.windows().addpeepfrm.get();
    add->setWindowModality(Qt::NonModal);
    add->show();
    QTest::keyClicks(child<QLineEdit>(add, "calltxt"), QStringLiteral("n0new"));
    click(add, "savebtn");
    click(add, "closebtn");
    // K9XYZ still has no arrl, as seeded. If the refused tick had been left waiting, the save for
    // N0NEW would have written it too and the line would end in "|1|0".
    QCOMPARE(f.people(), (QStringList{QStringLiteral("K9XYZ|John Smith|||0|"),
                                      QStringLiteral("N0NEW||||0|0")}));
    // The tick given again is stored and shown.
    grid->setFocus();
    // The row is looked up again and not taken from the index above, because adding N0NEW changed
    // the model's rows.
    const int k9 = int(f.shownCalls().indexOf(QStringLiteral("K9XYZ")));
    grid->setCurrentIndex(grid->model()->index(k9, f.rosterColumn(QStringLiteral("Current"))));
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(f.prompter.errors.size(), 1);
    QCOMPARE(grid->model()
                 ->index(k9, f.rosterColumn(QStringLiteral("Current")))
                 .data(Qt::CheckStateRole)
                 .toInt(),
             int(Qt::Checked));
    QCOMPARE(f.people().first(), QStringLiteral("K9XYZ|John Smith|||1|0"));
}

// Supplies a main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code for the test class, needed here because the class is declared in a source file
// and not in a header.
QTEST_MAIN(TestPeopleWindows)
#include "tst_peoplewindows.moc"
