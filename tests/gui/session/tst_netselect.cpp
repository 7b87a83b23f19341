// The net selector, the service-type chooser and the script viewer on a real net database.
#include "gui/people/netfixture.h"
#include "gui/people/netlistdialog.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/netselectdialog.h"
#include "gui/session/servicetypedialog.h"
#include "gui/widgets/recordgrid.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vandrel;
using namespace vandrel::gui;

namespace {

// Each test builds its own Select, so nets, sessions and run state start afresh. The fixture base
// is constructed before these members and destroyed after them, which the dialogs need because
// they are built from its dm, clock, prompter and windows.
struct Select : test::NetFixture
{
    NetSelectDialog netselfrm{dm, clock};
    ServiceTypeDialog choosefrm;
    NetScriptDialog scriptfrm{dm.netList()};
    NetListDialog netfrm{prompter, dm, windows};

    // netfrm receives windows before these entries are filled, so they are set here, once all four
    // dialogs exist. The entries point into this object: a Select must stay where it was built.
    Select()
    {
        windows.netselfrm = &netselfrm;
        windows.choosefrm = &choosefrm;
        windows.scriptfrm = &scriptfrm;
        windows.netfrm = &netfrm;
    }

    // A mode the program runs in: choosing a net only answers, it sets nothing.
    void runningGmrs() { run.service = licence::Service::Gmrs; }
    // Bravo is a HAM net, so a selector that wrote the picked net's service into run would make
    // this false.
    bool stillGmrs() const { return run.service == licence::Service::Gmrs; }
};

// The values matter to the tests: Alpha meets on Mondays and sorts before Bravo both by name and
// by order of adding, so it is row 0 wherever both are listed.
const test::NetRow kAlpha{u"Alpha Net"_s, u"Mondays 7pm"_s, u"Training"_s,
                          u"Ann Lee"_s,   u"GMRS"_s,        u"Welcome to the Alpha net."_s};
// Bravo differs from Alpha in every field. Its script has two lines, so comparing it with the
// viewer's plain text also checks that the line break survives.
const test::NetRow kBravo{
    u"Bravo Net"_s, u"Fridays 8pm"_s, u"Emergency drill"_s,
    u"Bob Jones"_s, u"HAM"_s,         u"This is the Bravo net.\nCheck-ins by suffix."_s};

// An item view takes its mouse events on the viewport, and visualRect answers in viewport
// coordinates, so both must go together. The row must exist and column 0 must be visible, or the
// rectangle is empty and the click lands on no cell.
void clickRow(RecordGrid* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. No
// state passes between slots, so they can be run singly or in a different order.
class TestNetSelect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectorLayout();
    void selectTakesPickedNet_data();
    void selectTakesPickedNet();
    void selectOnEmptyList();
    void leavingChoosesNothing_data();
    void leavingChoosesNothing();
    void enterSelectsWhileModal();
    void startsOnTheNetMeant_data();
    void startsOnTheNetMeant();

    void chooserLayout();
    void chooserAnswer_data();
    void chooserAnswer();

    void scriptFollowsCurrentNet();
    void scriptIsTheStoredOne();
};

void TestNetSelect::selectorLayout()
{
    Select f;
    QCOMPARE(f.netselfrm.windowTitle(), u"Net Selector"_s);
    QCOMPARE(f.netselfrm.selbtn->text(), u"Select"_s);
    QCOMPARE(f.netselfrm.closebtn->text(), u"Close"_s);
    RecordGrid* grid = f.netselfrm.DBGrid1;
    QStringList shown, hidden;
    // Columns are sorted into the two lists in model order, so the comparisons below fix that
    // order as well as which columns are hidden.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        (grid->isColumnHidden(c) ? hidden : shown)
            << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shown, (QStringList{u"Name"_s, u"Schedule"_s, u"Service Type"_s}));
    QCOMPARE(hidden, (QStringList{u"Purpose"_s, u"Script"_s, u"Controller"_s}));
}

// The service type is a QVariant so that a net with no value at all and one with an empty string
// can be stored as different rows; both must answer with an empty string. Lower-case text must
// come back as stored, not normalised.
void TestNetSelect::selectTakesPickedNet_data()
{
    QTest::addColumn<QVariant>("servtyp");
    QTest::addColumn<QString>("answer");

    QTest::newRow("HAM") << QVariant(u"HAM"_s) << u"HAM"_s;
    QTest::newRow("gmrs in lower case") << QVariant(u"gmrs"_s) << u"gmrs"_s;
    QTest::newRow("none") << QVariant() << QString();
    QTest::newRow("empty") << QVariant(QString(u""_s)) << QString();
}

void TestNetSelect::selectTakesPickedNet()
{
    QFETCH(QVariant, servtyp);
    QFETCH(QString, answer);

    Select f;
    f.addNet(kAlpha);
    test::NetRow bravo = kBravo;
    bravo.servtyp = servtyp;
    f.addNet(bravo);
    f.runningGmrs();

    f.netselfrm.show();
    // The click needs a laid-out grid, since the row's rectangle is taken from its geometry on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f.netselfrm));
    QVERIFY(!f.netselfrm.choice());
    clickRow(f.netselfrm.DBGrid1, 1);
    QTest::mouseClick(f.netselfrm.selbtn, Qt::LeftButton);

    QCOMPARE(f.netselfrm.result(), int(QDialog::Accepted));
    QVERIFY(!f.netselfrm.isVisible());
    const std::optional<NetChoice> chosen = f.netselfrm.choice();
    QVERIFY(chosen);
    QCOMPARE(chosen->name, kBravo.name);
    QCOMPARE(chosen->controller, kBravo.controller);
    QCOMPARE(chosen->servtyp, answer);
    QVERIFY(f.stillGmrs());
}

// Selecting with no net in the list still counts as an answer: the choice is present but its
// fields are empty. That differs from Close and Escape, which give no choice, so a caller cannot
// take a present choice as proof of a net.
void TestNetSelect::selectOnEmptyList()
{
    Select f;
    f.runningGmrs();
    f.netselfrm.show();
    f.netselfrm.useSelectedNet();

    const std::optional<NetChoice> chosen = f.netselfrm.choice();
    QVERIFY(chosen);
    QCOMPARE(chosen->name, QString());
    QCOMPARE(chosen->controller, QString());
    QCOMPARE(chosen->servtyp, QString());
    QVERIFY(f.stillGmrs());
    QVERIFY(!f.netselfrm.isVisible());
}

void TestNetSelect::leavingChoosesNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close") << false;
    QTest::newRow("Escape") << true;
}

void TestNetSelect::leavingChoosesNothing()
{
    QFETCH(bool, escape);

    Select f;
    f.addNet(kBravo);
    f.runningGmrs();
    // A net chosen at an earlier asking is no answer to this one.
    QTimer::singleShot(0, &f.netselfrm, [&f] { f.netselfrm.selbtn->click(); });
    // choose() does not return until the dialog is finished, so the click has to be queued
    // beforehand; the zero timer fires inside the modal loop.
    QVERIFY(f.netselfrm.choose());
    QTimer::singleShot(0, &f.netselfrm, [&f, escape] {
        if (escape)
            QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Escape);
        else
            QTest::mouseClick(f.netselfrm.closebtn, Qt::LeftButton);
    });
    // The first asking left an accepted result and a choice behind. Both must be gone now: no
    // choice is returned and result() reads Rejected.
    QVERIFY(!f.netselfrm.choose());

    QVERIFY(!f.netselfrm.isVisible());
    QCOMPARE(f.netselfrm.result(), int(QDialog::Rejected));
    QVERIFY(f.stillGmrs());
}

void TestNetSelect::enterSelectsWhileModal()
{
    // As New Session asks: modally, and answered from the keyboard.
    Select f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    QTimer::singleShot(0, &f.netselfrm, [&f] {
        // Bravo is the last of two rows, so the one Down has to end there before Return takes the
        // row.
        QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Down);
        QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Return);
    });
    const std::optional<NetChoice> chosen = f.netselfrm.choose();
    QCOMPARE(f.netselfrm.result(), int(QDialog::Accepted));
    QVERIFY(chosen);
    QCOMPARE(chosen->name, kBravo.name);
    QCOMPARE(chosen->servtyp, kBravo.servtyp.toString());
}

void TestNetSelect::startsOnTheNetMeant_data()
{
    QTest::addColumn<QString>("bravoSchedule");
    QTest::addColumn<QString>("lastUsed"); // the newest session's net; none when empty
    QTest::addColumn<QString>("chosen");
    // The fixture's clock reads Friday 3 July 2026, 19:05.
    QTest::newRow("tonight's net, though Alpha was used last")
        << u"Fridays 8pm"_s << u"Alpha Net"_s << kBravo.name;
    // "As needed" names no day and Alpha's Monday is not today, so the newest session decides,
    // even though Alpha is the only net with a day to wait for.
    QTest::newRow("no net tonight: the last one used")
        << u"As needed"_s << u"Bravo Net"_s << kBravo.name;
    // From Friday 19:05, Saturday 9am is 13 hours 55 minutes away and Monday 7pm nearly three
    // days, so Bravo is nearer.
    QTest::newRow("no net tonight, none used: the nearest schedule")
        << u"Saturdays 9am"_s << QString() << kBravo.name;
    QTest::newRow("nothing to go by: the first") << u"As needed"_s << QString() << kAlpha.name;
}

void TestNetSelect::startsOnTheNetMeant()
{
    QFETCH(QString, bravoSchedule);
    QFETCH(QString, lastUsed);
    QFETCH(QString, chosen);
    Select f;
    f.addNet(kAlpha);
    test::NetRow bravo = kBravo;
    bravo.sced = bravoSchedule;
    f.addNet(bravo);
    // An older session of the other net, then the newest one.
    const QString other = lastUsed == kAlpha.name ? kBravo.name : kAlpha.name;
    int day = 1;
    for (const QString& net : {other, lastUsed}) {
        // With no last-used net, other still names Alpha, so testing net alone would store a
        // session for it; the second test keeps the table empty.
        if (net.isEmpty() || lastUsed.isEmpty())
            continue;
        f.dm.sessions.append();
        f.dm.sessions.setValue(u"session"_s, u"S%1"_s.arg(day));
        f.dm.sessions.setValue(u"date"_s, u"06/2%1/2026"_s.arg(day));
        f.dm.sessions.setValue(u"netname"_s, net);
        // The date and the modification time rise together with day. For Alpha used last, Bravo
        // gets S1 on 21 June and Alpha S2 on 22 June.
        f.dm.sessions.setValue(u"mod"_s, QDateTime(QDate(2026, 6, 20 + day), QTime(19, 0)));
        f.dm.sessions.post();
        ++day;
    }

    f.netselfrm.show();
    f.netselfrm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.netselfrm));
    // This reads the text of the current cell, so the current column must be the name as well as
    // the row being right.
    QCOMPARE(f.netselfrm.DBGrid1->currentIndex().data().toString(), chosen);
    // Enter takes it, as the operator sees it highlighted.
    QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Return);
    QVERIFY(f.netselfrm.choice());
    QCOMPARE(f.netselfrm.choice()->name, chosen);
}

void TestNetSelect::chooserLayout()
{
    Select f;
    QCOMPARE(f.choosefrm.windowTitle(), u"Choose"_s);
    QCOMPARE(f.choosefrm.grp->title(), u"Service type"_s);
    QCOMPARE(f.choosefrm.okButton->text(), u"OK"_s);
    QStringList items;
    // The index used by the chooser follows this order: 0 is GMRS and 1 is HAM.
    for (QRadioButton* r : f.choosefrm.grp->findChildren<QRadioButton*>())
        items << r->text();
    QCOMPARE(items, (QStringList{u"GMRS"_s, u"HAM"_s}));
    // GMRS until the operator says otherwise.
    QCOMPARE(f.choosefrm.grpIndex(), 0);
    QCOMPARE(f.choosefrm.serviceType(), u"GMRS"_s);
}

// Escape expects the same service as OK: the chooser has no way to decline, and whichever button
// is checked when it closes is the answer.
void TestNetSelect::chooserAnswer_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("servtyp");

    QTest::newRow("GMRS, OK") << 0 << false << u"GMRS"_s;
    QTest::newRow("HAM, OK") << 1 << false << u"HAM"_s;
    QTest::newRow("HAM, Escape") << 1 << true << u"HAM"_s;
    QTest::newRow("GMRS, Escape") << 0 << true << u"GMRS"_s;
}

void TestNetSelect::chooserAnswer()
{
    QFETCH(int, item);
    QFETCH(bool, escape);
    QFETCH(QString, servtyp);

    Select f;
    // The other answer first, so that an answer not taken shows.
    f.choosefrm.setGrpIndex(1 - item);

    QTimer::singleShot(0, &f.choosefrm, [&f, item, escape] {
        // The button group's ids must equal the item indexes, or this clicks a different service
        // from the one expected below.
        f.choosefrm.grpgroup->button(item)->click();
        if (escape)
            QTest::keyClick(&f.choosefrm, Qt::Key_Escape);
        else
            QTest::mouseClick(f.choosefrm.okButton, Qt::LeftButton);
    });
    const licence::Service answer = f.choosefrm.ask();

    QVERIFY(!f.choosefrm.isVisible());
    QVERIFY(answer == (item == 0 ? licence::Service::Gmrs : licence::Service::Ham));
    QCOMPARE(f.choosefrm.serviceType(), servtyp);

    // The answer is still selected when the chooser is asked again.
    f.choosefrm.show();
    QCOMPARE(f.choosefrm.grpIndex(), item);
    QVERIFY(f.choosefrm.grpgroup->button(item)->isChecked());
}

// The viewer changes net only through showNetNamed. The lower-case name must still find Bravo, so
// the match ignores case.
void TestNetSelect::scriptFollowsCurrentNet()
{
    Select f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    f.scriptfrm.showNetNamed(kAlpha.name);
    f.scriptfrm.show();
    QCOMPARE(f.scriptfrm.windowTitle(), u"Net Script viewer"_s);
    QCOMPARE(f.scriptfrm.closebtn->text(), u"Close"_s);
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kAlpha.script);

    // The main window names the session's net, as the session wrote it; the viewer follows.
    f.scriptfrm.showNetNamed(u"bravo net"_s);
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kBravo.script);
    // Choosing a net in a list elsewhere is no session: the script stays.
    f.netfrm.show();
    // Row 0 is Alpha, a different net from the one shown, so a viewer tied to this list's current
    // row would change its text here.
    clickRow(f.netfrm.DBGrid1, 0);
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kBravo.script);
    f.netfrm.closeWindow();

    QTest::mouseClick(f.scriptfrm.closebtn, Qt::LeftButton);
    QVERIFY(!f.scriptfrm.isVisible());
}

void TestNetSelect::scriptIsTheStoredOne()
{
    Select f;
    f.addNet(kAlpha);
    f.scriptfrm.showNetNamed(kAlpha.name);
    f.scriptfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.scriptfrm));
    // A viewer: nothing typed there can wait to be stored by another window.
    f.scriptfrm.DBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.scriptfrm.DBMemo1, u" Over."_s);
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kAlpha.script);

    // The script edited and stored in the net's window shows at once.
    data::Net alpha = f.dm.netList().netAt(0);
    // alpha is a separate copy; the stored net and the viewer keep the old script until saveNet
    // succeeds.
    alpha.script = u"New words."_s;
    QVERIFY(f.dm.store().saveNet(alpha).stored());
    // There is no second showNetNamed call: the viewer has to refresh by itself when the net it
    // shows is saved. The next line reads the script, field 5 of the first row, back from storage.
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), u"New words."_s);
    QCOMPARE(f.storedNets().value(0).value(5), u"New words."_s);
}

// QTEST_MAIN supplies main() and the application object that widgets need. The moc file is
// included because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestNetSelect)
#include "tst_netselect.moc"
