// The licence search window and its results window, driven as an operator would, on real
// database files in a throw-away home.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/licence/licencelookupdialog.h"
#include "gui/licence/licencematchesdialog.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/servicetypedialog.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
namespace cf = vandrel::data::field::checkins;
namespace mf = vandrel::data::field::members;
namespace sf = vandrel::data::field::sessions;
using test::child;
using test::whenModal;

namespace {

// The clock of each station stands at this moment. The session built below carries the same day,
// so for the started program it is today's session.
const QDateTime kNow(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// The object names of the value labels, in the order in which values() reads them. The expected
// lists in fccSearchShowsTheSelectedCallsign and controlsAreNamedForScreenReaders match this order
// position by position, so a label added here needs an entry at the same place in both. The tests
// for an emptied window take only the length.
const char* const kValueLabels[] = {"calllbl", "namelbl",  "statlbl",  "phonelbl", "explbl",
                                    "typelbl", "addlbl",   "citylbl",  "statelbl", "uselbl",
                                    "frnlbl",  "issuelbl", "classlbl", "canclbl",  "prevlbl"};

// Puts a settings file on disk before the program starts. The RunState is a local one that ends
// with the function, so nothing but the saved file reaches the program.
void saveSettings(const AppPaths& paths)
{
    RunState run;
    Settings s(paths, run);
    // Loaded before the one field is changed, so that save() writes the other fields as loadcfg()
    // left them.
    s.loadcfg();
    s.record().orgname = QByteArrayLiteral("Test Club");
    s.save();
}

// A started program whose licence database holds a few licensees, and whose newest session
// has the check-ins W1AW and one without a name.
struct Station
{
    // Declared before prompter, which is a reference into it.
    test::RunningProgram app{kNow};
    test::ScriptedPrompter& prompter = app.prompter;

    // The order counts: settings first, then the records, then the start. The program therefore
    // comes up with everything already in its files, as after an earlier day's work.
    Station()
    {
        saveSettings(app.paths());
        {
            // This module lives only to the end of the block, so it is destroyed before
            // app.start() lets the program open the same database files.
            data::DataModule dm(app.paths(), app.clock);
            dm.openDatabases();
            dm.sessions.append();
            dm.sessions.setValue(sf::id, u"S1"_qs);
            dm.sessions.setValue(sf::date, u"07/03/2026"_qs);
            dm.sessions.setValue(sf::service, u"HAM"_qs);
            dm.sessions.setValue(sf::created, kNow);
            dm.sessions.post();
            // W1AW has a licence in HEN. K1ZZZ has one in neither table, so a search for it ends
            // in the not-found message, and its Name cell is the empty cell that two tests select.
            for (const char* call : {"W1AW", "K1ZZZ"}) {
                dm.checkins.append();
                dm.checkins.setValue(cf::callsign, QString::fromLatin1(call));
                // The sessions table still stands on the record posted above, so the check-ins
                // take their date from that session.
                dm.checkins.setValue(cf::date, dm.sessions.value(sf::date));
                dm.checkins.post();
            }
            // The people page needs a member whose name has the Last, First form and also occurs
            // in HEN; peopleSearchUsesTheSelectedCell searches by it.
            dm.members.append();
            dm.members.setValue(mf::callsign, u"KB1XYZ"_qs);
            dm.members.setValue(mf::name, u"Doe, John"_qs);
            dm.members.post();
            // Five amateur rows and one GMRS row. The three K1AB_ calls share a surname, so one
            // search text finds them all, and they differ in status: C, A and E. W1AW is the fully
            // filled row, with its state in small letters to show that the window puts it in
            // capitals. The updates add the class, the former call and the dates.
            dm.licenceDb.exec(QStringLiteral(
                "INSERT INTO HEN (callsign, name, status, phone, expires, code, address, city,"
                " state, frn, issued, licenseid) VALUES"
                " ('W1AW', 'ARRL HQ OPERATORS CLUB', 'A', '8605940200', '07/01/2030', 'HB',"
                "  '225 MAIN ST', 'NEWINGTON', 'ct', '0004511143', '06/15/2020', '1234567'),"
                " ('KB1XYZ', 'DOE, JOHN', 'E', '', '', 'HA', '', 'HARTFORD', 'CT', '0000000002',"
                "  '', '2000002'),"
                " ('K1ABC', 'BROWN, BOB', 'C', '', '', 'HA', '', '', '', '0000000003', '',"
                "  '2000003'),"
                " ('K1ABD', 'BROWN, BETTY', 'A', '', '', 'HA', '', '', '', '0000000004', '',"
                "  '2000004'),"
                " ('K1ABE', 'BROWN, BILL', 'E', '', '', 'HA', '', '', '', '0000000005', '',"
                "  '2000005');"
                "INSERT INTO GEN (callsign, name, status, code, city, state, licenseid) VALUES"
                " ('WRAA001', 'SMITH, JOHN A', 'A', 'ZA', 'NEW HAVEN', 'CT', '3000001');"
                "UPDATE HEN SET opclass = 'E', prevcall = 'WA1OLD' WHERE callsign = 'W1AW';"
                "UPDATE HEN SET cancelled = '02/03/2024' WHERE callsign = 'K1ABC';"
                "UPDATE HEN SET opclass = 'G', issued = '01/05/2021', expires = '01/05/2031'"
                " WHERE callsign = 'K1ABD';"));
        }
        QVERIFY(app.start());
    }

    MainWindow& main() const { return app.mainWindow(); }
    LicenceLookupDialog& search() const { return *app.program().windows().licenceSearch.get(); }
    RunState& run() const { return app.program().run(); }
    // Sets the program's service mode directly, without going through a window. With both flags
    // true GMRS wins; with both false the mode is cleared, which is the state in which a search
    // has to find the service for itself.
    void setMode(bool gmrs, bool ham) const
    {
        if (gmrs)
            run().service = licence::Service::Gmrs;
        else if (ham)
            run().service = licence::Service::Ham;
        else
            run().service.reset();
    }
    QString value(const char* label) const { return child<QLabel>(&search(), label)->text(); }
    QStringList values() const
    {
        // Gathers the texts in the order of kValueLabels, so that one comparison checks the whole
        // Details box and a failure shows which position differs.
        QStringList texts;
        for (const char* name : kValueLabels)
            texts << value(name);
        return texts;
    }
};

// Selects the cell of the grid's row whose text in column 0 is call, in the given column.
void selectCell(QTableView* grid, const QString& call, int column)
{
    QAbstractItemModel* model = grid->model();
    // The first row that matches ends the search, so a call sign that occurs twice would select
    // its upper row.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == call) {
            grid->setCurrentIndex(model->index(r, column));
            return;
        }
    QFAIL("no such row");
}

// Searches the model's own columns, not their places on screen, so the result can go straight into
// model->index(). It is -1 when no header has the title.
int columnOf(QTableView* grid, const QString& title)
{
    QAbstractItemModel* model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

} // namespace

// Each test builds its own Station and so starts with a new home and fresh tables. A results
// window or chooser is modal and holds up the call that opens it; that is why whenModal is set up
// before the search is started, never after.
class TestLicenceLookupDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fccSearchShowsTheSelectedCallsign();
    void emptyCellOnlyShowsTheWindow();
    void fccLookupOnAnEmptyCellListsEveryName();
    void peopleSearchUsesTheSelectedCell();
    void severalMatchesArePicked_data();
    void severalMatchesArePicked();
    void callPatternListsCalls();
    void notFoundEmptiesTheWindow();
    void keyboardStaysAfterAMessage();
    void serviceModeFollowsTheSearchType();
    void searchWithoutServiceModeAsks();
    void showTakesTheSessionsService();
    void enterSearches();
    void databaseFailureKeepsTheDetails();
    void controlsAreNamedForScreenReaders();
};

// The main path from the check-in grid: the button takes the text of the selected cell, searches
// for it at once and shows the licence in a window that leaves the main window usable.
void TestLicenceLookupDialog::fccSearchShowsTheSelectedCallsign()
{
    Station st;
    st.setMode(false, true);
    MainWindow& w = st.main();
    selectCell(w.chkgrid, u"W1AW"_qs, 0);
    w.fccbtn->click();

    QVERIFY(st.search().isVisible());
    QVERIFY(!st.search().isModal());
    QCOMPARE(st.search().calltxt->text(), u"W1AW"_qs);
    // The codes and capitals of the table are turned into readable text: status A gives Active,
    // class E gives Amateur Extra, and the street in capitals gives 225 Main St. The last but one
    // value is empty because this licence has no cancellation date.
    QCOMPARE(st.values(),
             (QStringList{u"W1AW"_qs, u"Arrl Hq Operators Club"_qs, u"Active"_qs, u"8605940200"_qs,
                          u"07/01/2030"_qs, u"HB"_qs, u"225 Main St"_qs, u"Newington"_qs, u"CT"_qs,
                          u"HAM"_qs, u"0004511143"_qs, u"06/15/2020"_qs, u"Amateur Extra"_qs,
                          QString(), u"WA1OLD"_qs}));
    // In the search type box 0 is GMRS, 1 is HAM and -1 means that nothing is chosen.
    QCOMPARE(st.search().srvboxIndex(), 1);
    QVERIFY(st.prompter.messages.isEmpty());

    // The call found stands selected in the search box: what the operator types next replaces
    // it, and Enter searches that.
    QVERIFY(QTest::qWaitForWindowExposed(&st.search()));
    // The keyboard focus comes through window events after the show, so it is waited for and not
    // read once.
    QTRY_COMPARE(QApplication::focusWidget(), st.search().calltxt);
    QCOMPARE(st.search().calltxt->selectedText(), u"W1AW"_qs);
    QTest::keyClicks(st.search().calltxt, u"kb1xyz"_qs);
    QTest::keyClick(st.search().calltxt, Qt::Key_Return);
    QCOMPARE(st.search().calltxt->text(), u"kb1xyz"_qs);
    // The small letters still find the call, and the box keeps the text as it was typed.
    QCOMPARE(st.value("calllbl"), u"KB1XYZ"_qs);
}

// The button with an empty cell under the cursor. It differs from the menu item in the next test,
// which does search with the same empty text.
void TestLicenceLookupDialog::emptyCellOnlyShowsTheWindow()
{
    Station st;
    st.setMode(false, true);
    MainWindow& w = st.main();
    const int name = columnOf(w.chkgrid, u"Name"_qs);
    // A missing column would give -1 and select nothing, and the test could then pass without
    // having stood on an empty cell.
    QVERIFY(name >= 0);
    selectCell(w.chkgrid, u"K1ZZZ"_qs, name);
    w.fccbtn->click();

    QVERIFY(st.search().isVisible());
    QCOMPARE(st.search().calltxt->text(), QString());
    // The show emptied the value labels, which carry their names until then; no search ran.
    QCOMPARE(st.values(), QStringList(std::size(kValueLabels), QString()));
    // The mode is HAM, yet no type is chosen: the box follows a search, not the mode alone.
    QCOMPARE(st.search().srvboxIndex(), -1);
    QVERIFY(st.prompter.messages.isEmpty());
}

// An empty search text fits every licence of the service. All five HEN rows are listed, and the
// GMRS row stays out.
void TestLicenceLookupDialog::fccLookupOnAnEmptyCellListsEveryName()
{
    Station st;
    st.setMode(false, true);
    MainWindow& w = st.main();
    selectCell(w.chkgrid, u"K1ZZZ"_qs, columnOf(w.chkgrid, u"Name"_qs));

    QString count;
    // Starts at -1 so that a results window that never opens cannot be taken for an empty list.
    int rows = -1;
    whenModal([&](QWidget* modal) {
        count = child<QLabel>(modal, "recnum")->text();
        rows = child<QTableView>(modal, "rgrid")->model()->rowCount();
        child<QPushButton>(modal, "closebtn")->click();
    });
    // Returns only after the function above has closed the results window, so count and rows are
    // filled by the next line.
    w.findChild<QAction*>(u"MenuItem9"_qs)->trigger();
    QCOMPARE(count, u"5 records"_qs);
    QCOMPARE(rows, 5);
    // Nothing clicked: the last listed licence.
    QCOMPARE(st.value("calllbl"), u"K1ABE"_qs);
}

// A search from the people page by name instead of by call sign. The name fits one licence only,
// so its details appear without a results window in between.
void TestLicenceLookupDialog::peopleSearchUsesTheSelectedCell()
{
    Station st;
    st.setMode(false, true);
    MainWindow& w = st.main();
    w.pages->setCurrentWidget(w.peeptab);
    auto* roster = w.findChild<QTableView*>(u"membergrid"_qs);
    selectCell(roster, u"KB1XYZ"_qs, columnOf(roster, u"Name"_qs));
    w.findChild<QAction*>(u"srcpeeps"_qs)->trigger();

    QVERIFY(st.search().isVisible());
    QCOMPARE(st.search().calltxt->text(), u"Doe, John"_qs);
    QCOMPARE(st.value("calllbl"), u"KB1XYZ"_qs);
    QCOMPARE(st.value("namelbl"), u"Doe, John"_qs);
    QCOMPARE(st.value("statlbl"), u"Expired"_qs);
}

// The list holds K1ABC, K1ABD and K1ABE in that order. A clicked or keyed row wins; without one
// the last listed licence is taken, however the window is closed.
void TestLicenceLookupDialog::severalMatchesArePicked_data()
{
    QTest::addColumn<int>("click"); // grid row clicked, -1 for none
    QTest::addColumn<int>("downs"); // Down keys before Enter, -1 to close with the button
    QTest::addColumn<QString>("callsign");
    QTest::newRow("second clicked") << 1 << -1 << u"K1ABD"_qs;
    QTest::newRow("first clicked") << 0 << -1 << u"K1ABC"_qs;
    QTest::newRow("nothing clicked") << -1 << -1 << u"K1ABE"_qs;
    // No row is current when the list opens, so the first Down goes to row 0 and the second to row
    // 1, which is K1ABD.
    QTest::newRow("Enter on the second row") << -1 << 2 << u"K1ABD"_qs;
    QTest::newRow("clicked, then Enter") << 0 << 0 << u"K1ABC"_qs;
    QTest::newRow("Enter with no row chosen") << -1 << 0 << u"K1ABE"_qs;
}

// Everything about the results window is read inside the function given to whenModal, because the
// window is closed again when searchFor() returns. The checks on it come afterwards, from the
// copies.
void TestLicenceLookupDialog::severalMatchesArePicked()
{
    QFETCH(int, click);
    QFETCH(int, downs);
    QFETCH(QString, callsign);
    Station st;
    st.setMode(false, true);

    bool closed = false;
    QString count, title;
    QStringList listed;
    whenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        count = child<QLabel>(modal, "recnum")->text();
        auto* grid = child<QTableView>(modal, "rgrid");
        QAbstractItemModel* model = grid->model();
        // Each row becomes one text with a bar between cells. Empty cells stay visible as
        // adjoining bars, so a value that slips into the wrong column shows up.
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            listed << cells.join(u'|');
        }
        if (click >= 0) {
            // An item view takes mouse events on its viewport, so the cell's rectangle and the
            // click both refer to that and not to the grid itself.
            const QRect cell = grid->visualRect(model->index(click, 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        }
        if (downs < 0) {
            child<QPushButton>(modal, "closebtn")->click();
        } else {
            // The list has the keyboard as it opens.
            QWidget* keys = QApplication::focusWidget();
            QCOMPARE(keys, grid);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(keys, Qt::Key_Down);
            QTest::keyClick(keys, Qt::Key_Return);
        }
        // Noted before the fallback below. If Enter left the window open, the button closes it, so
        // that searchFor() can return and the test fails on closed instead of hanging.
        closed = !modal->isVisible();
        if (!closed)
            child<QPushButton>(modal, "closebtn")->click();
    });
    st.search().searchFor(u"brown"_qs);

    QVERIFY(closed);
    QCOMPARE(title, u"Multi Result"_qs);
    QCOMPARE(count, u"3 records"_qs);
    // City, status, class, dates and the call held before tell the three apart.
    QCOMPARE(listed,
             (QStringList{u"BROWN, BOB|0000000003|K1ABC|HAM|2000003||Cancelled||||02/03/2024|"_qs,
                          u"BROWN, BETTY|0000000004|K1ABD|HAM|2000004||Active|General|01/05/2021|"
                          "01/05/2031||"_qs,
                          u"BROWN, BILL|0000000005|K1ABE|HAM|2000005||Expired|||||"_qs}));
    QCOMPARE(st.value("calllbl"), callsign);
    // The search text stays in the box although the licence shown was picked from a list.
    QCOMPARE(st.search().calltxt->text(), u"brown"_qs);
}

// A question mark in the text stands for one character of a call sign, so k1ab? fits K1ABC, K1ABD
// and K1ABE.
void TestLicenceLookupDialog::callPatternListsCalls()
{
    Station st;
    st.setMode(false, true);
    QStringList listed;
    whenModal([&](QWidget* modal) {
        QAbstractItemModel* model = child<QTableView>(modal, "rgrid")->model();
        // Column 2 of the results holds the call sign, after the name and the FRN.
        for (int r = 0; r < model->rowCount(); ++r)
            listed << model->index(r, 2).data().toString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    // No name holds it: the calls the pattern matches, in call-sign order.
    st.search().searchFor(u"k1ab?"_qs);
    QCOMPARE(listed, (QStringList{u"K1ABC"_qs, u"K1ABD"_qs, u"K1ABE"_qs}));
    QCOMPARE(st.value("calllbl"), u"K1ABD"_qs);

    // Only W1AW fits this pattern, so its details are shown directly. No whenModal is set up here,
    // and a results window would hold the test.
    st.search().searchFor(u"W1?W"_qs);
    QCOMPARE(st.value("calllbl"), u"W1AW"_qs);
    QVERIFY(st.prompter.messages.isEmpty());
}

// A licence is found first, so that the labels hold text which the failed search then has to
// clear.
void TestLicenceLookupDialog::notFoundEmptiesTheWindow()
{
    Station st;
    st.setMode(false, true);
    st.search().searchFor(u"w1aw"_qs);
    QCOMPARE(st.value("calllbl"), u"W1AW"_qs);

    // A GMRS call sign is not looked for in an amateur search.
    st.search().calltxt->setText(u"wraa001"_qs);
    // The focus is moved away from the search box, so that the last check can see the search bring
    // it back.
    st.search().getbtn->setFocus();
    st.search().getbtn->click();
    QCOMPARE(st.prompter.messages, QStringList{u"Callsign wraa001 NOT found."_qs});
    QCOMPARE(st.search().calltxt->text(), QString());
    QCOMPARE(st.values(), QStringList(std::size(kValueLabels), QString()));
    // The window's own focusWidget() answers even while the window is not the active one, which
    // QApplication::focusWidget() does not.
    QCOMPARE(st.search().focusWidget(), st.search().calltxt);
}

// A message shown over the main window would leave that window active when it closes. The search
// has to take the keyboard back both when it was started from the main window and when it was
// started by Enter in its own window.
void TestLicenceLookupDialog::keyboardStaysAfterAMessage()
{
    Station st;
    st.setMode(false, true);
    MainWindow& w = st.main();
    // The main window has to be truly active first, or the check that the search window takes over
    // from it would prove nothing.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    // As a real message box does when it closes, the keyboard goes to the main window over
    // which the message was shown.
    st.prompter.whileShown = [&w] {
        w.activateWindow();
    };
    // This check-in has no licence, which is what brings up the message.
    selectCell(w.chkgrid, u"K1ZZZ"_qs, 0);
    w.fccbtn->click();
    QCOMPARE(st.prompter.messages, QStringList{u"Callsign K1ZZZ NOT found."_qs});
    QTRY_COMPARE(QApplication::activeWindow(), &st.search());
    QCOMPARE(QApplication::focusWidget(), st.search().calltxt);

    // The same after Enter in the window itself.
    QTest::keyClicks(st.search().calltxt, u"nobody"_qs);
    QTest::keyClick(st.search().calltxt, Qt::Key_Return);
    // The count shows that the second search ran and gave its own message, so the checks below are
    // about that one.
    QCOMPARE(st.prompter.messages.size(), 2);
    QTRY_COMPARE(QApplication::activeWindow(), &st.search());
    QCOMPARE(QApplication::focusWidget(), st.search().calltxt);
}

// The fallback goes one way only: a GMRS search also looks in the amateur table, while a HAM
// search does not look among the GMRS licences. The licence found sets the type shown in the box,
// but only a pick by the operator changes the program's mode.
void TestLicenceLookupDialog::serviceModeFollowsTheSearchType()
{
    Station st;
    st.setMode(true, false);
    LicenceLookupDialog& s = st.search();
    // GMRS mode falls back to the amateur table, by call sign and by name; the search type
    // then says HAM, as the licence shown is one, while the program stays in GMRS mode.
    for (const QString& text : {u"KB1XYZ"_qs, u"doe, john"_qs}) {
        s.searchFor(text);
        QCOMPARE(st.value("calllbl"), u"KB1XYZ"_qs);
        QCOMPARE(st.value("uselbl"), u"HAM"_qs);
        QCOMPARE(s.srvboxIndex(), 1);
        QVERIFY(st.run().service == licence::Service::Gmrs);
    }
    QVERIFY(st.prompter.messages.isEmpty());
    // The next search selects the mode's own type again.
    s.searchFor(u"smith, john"_qs);
    // The given text is the start of the stored name, and that is enough for a match.
    QCOMPARE(s.srvboxIndex(), 0);
    QCOMPARE(st.value("uselbl"), u"GMRS"_qs);

    // The operator's pick of HAM is the program's service mode from then on.
    s.srvgroup->button(1)->click();
    QVERIFY(st.run().service == licence::Service::Ham);
    // The name exists only among the GMRS licences, so in HAM mode it has to end in the message.
    s.calltxt->setText(u"smith, john"_qs);
    s.searchLicences();
    QCOMPARE(st.prompter.messages, QStringList{u"Callsign smith, john NOT found."_qs});

    s.srvgroup->button(0)->click();
    QVERIFY(st.run().service == licence::Service::Gmrs);
    // The text is set again because the failed search above has emptied the box.
    s.calltxt->setText(u"smith, john"_qs);
    s.searchLicences();
    QCOMPARE(st.value("calllbl"), u"WRAA001"_qs);
    QCOMPARE(st.value("uselbl"), u"GMRS"_qs);
    QCOMPARE(st.value("namelbl"), u"Smith, John A"_qs);
}

// The two ways in which a search without a mode gets one: from the type box when nothing is chosen
// there, and from the chooser window when the box already shows a type.
void TestLicenceLookupDialog::searchWithoutServiceModeAsks()
{
    Station st;
    LicenceLookupDialog& s = st.search();
    // Shown before the mode is cleared, since a show without a mode takes that of the newest
    // session and the search would no longer start without one.
    s.show();
    // No mode and nothing selected: the search selects HAM, which sets the mode.
    st.setMode(false, false);
    s.calltxt->setText(u"w1aw"_qs);
    s.searchLicences();
    QVERIFY(st.run().service == licence::Service::Ham);
    QCOMPARE(st.value("calllbl"), u"W1AW"_qs);

    // HAM already selected and the mode cleared (as the net selector may): the chooser asks.
    st.setMode(false, false);
    bool asked = false;
    whenModal([&](QWidget* modal) {
        asked = modal->objectName() == QLatin1String("choosefrm");
        auto* chooser = qobject_cast<ServiceTypeDialog*>(modal);
        QVERIFY(chooser);
        // Item 0 is GMRS. The name searched for exists only among those licences, so the result
        // proves that the answer was used for this very search.
        chooser->setGrpIndex(0);
        chooser->okButton->click();
    });
    s.calltxt->setText(u"smith, john"_qs);
    s.searchLicences();
    QVERIFY(asked);
    QVERIFY(st.run().service == licence::Service::Gmrs);
    QCOMPARE(st.value("calllbl"), u"WRAA001"_qs);
}

// Showing the window fills in a missing mode from the newest session but leaves a mode that is
// already set alone.
void TestLicenceLookupDialog::showTakesTheSessionsService()
{
    Station st;
    st.setMode(false, false);
    st.search().show();
    // The newest session is a HAM session.
    QVERIFY(st.run().service == licence::Service::Ham);
    QCOMPARE(st.search().focusWidget(), st.search().calltxt);

    // With a mode set the session does not change it.
    st.search().hide();
    st.setMode(true, false);
    // The window was hidden above because show() on a visible window does nothing, and the rule
    // would go untested.
    st.search().show();
    QVERIFY(st.run().service == licence::Service::Gmrs);
}

// Enter means search wherever the keyboard stands in this window, on the Close button too.
void TestLicenceLookupDialog::enterSearches()
{
    Station st;
    st.setMode(false, true);
    LicenceLookupDialog& s = st.search();
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.activateWindow();
    QTest::keyClicks(s.calltxt, u"kb1xyz"_qs);
    QTest::keyClick(s.calltxt, Qt::Key_Return);
    QCOMPARE(st.value("calllbl"), u"KB1XYZ"_qs);
    // Enter on a button searches too, instead of pressing it.
    s.calltxt->setText(u"w1aw"_qs);
    QTest::keyClick(s.closebtn, Qt::Key_Return);
    QCOMPARE(st.value("calllbl"), u"W1AW"_qs);
    // Still visible, so the key did not press the Close button on which it arrived.
    QVERIFY(s.isVisible());
}

// A failed query differs from a search without a match: the labels and the typed text both stay,
// and the error goes up to the caller.
void TestLicenceLookupDialog::databaseFailureKeepsTheDetails()
{
    Station st;
    st.setMode(false, true);
    st.search().searchFor(u"w1aw"_qs);
    st.main().dataModule().licenceDb.exec(u"DROP TABLE HEN"_qs);
    st.search().calltxt->setText(u"kb1xyz"_qs);
    // Called directly and not through the button, so that the exception reaches this line without
    // having to pass through Qt's signal delivery.
    QVERIFY_THROWS_EXCEPTION(DbError, st.search().searchlicense());
    QCOMPARE(st.value("calllbl"), u"W1AW"_qs);
    QCOMPARE(st.search().calltxt->text(), u"kb1xyz"_qs);
}

// Checks the fixed texts and the names a screen reader speaks. The search window must not have
// been shown before the last label check, as its first show empties the labels.
void TestLicenceLookupDialog::controlsAreNamedForScreenReaders()
{
    Station st;
    LicenceLookupDialog& s = st.search();
    QCOMPARE(s.windowTitle(), u"FCC License Lookup"_qs);
    QCOMPARE(s.Label1->buddy(), s.calltxt);
    QCOMPARE(s.Label1->text(), u"CallSign"_qs);
    QCOMPARE(s.getbtn->text(), u"Search"_qs);
    QCOMPARE(s.closebtn->text(), u"Close"_qs);
    QCOMPARE(s.srvbox->title(), u"Search type"_qs);
    QCOMPARE(s.GroupBox1->title(), u"Details"_qs);
    QCOMPARE(s.Label11->text(),
             u"You may enter any callsign or a name in the format: Last, First"_qs);
    QStringList names;
    for (const char* label : kValueLabels)
        names << child<QLabel>(&s, label)->accessibleName();
    QCOMPARE(names,
             (QStringList{u"Callsign"_qs, u"Name"_qs, u"Status"_qs, u"Phone"_qs, u"Expires"_qs,
                          u"Type"_qs, u"Address"_qs, u"City"_qs, u"State"_qs, u"Use"_qs, u"FRN"_qs,
                          u"Issued"_qs, u"Class"_qs, u"Cancelled"_qs, u"Previous call"_qs}));
    // Before the first show the value labels carry their own names.
    QCOMPARE(s.calllbl->text(), u"calllbl"_qs);

    // The results window exists from the start as a child of the main window, so it can be
    // examined without a search.
    auto* res = st.main().findChild<LicenceMatchesDialog*>();
    QVERIFY(res);
    QVERIFY(!res->rgrid->accessibleName().isEmpty());
    QCOMPARE(res->Label1->text(),
             u"Click any entry then click the Close button to display detail."_qs);
}

QTEST_MAIN(TestLicenceLookupDialog)
#include "tst_licencelookupdialog.moc"
