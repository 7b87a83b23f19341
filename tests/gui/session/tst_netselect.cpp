// The net selector, the service-type chooser and the script viewer on a real net database.
#include "gui/people/netfixture.h"
#include "gui/people/netlistdialog.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/netselectdialog.h"
#include "gui/session/servicetypedialog.h"
#include "gui/widgets/fieldwidgets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace vandrel;
using namespace vandrel::gui;
using State = data::TableCursor::State;

namespace {

struct Select : test::NetFixture
{
    NetSelectDialog netselfrm{ctx, dm};
    ServiceTypeDialog choosefrm{ctx, dm};
    NetScriptDialog scriptfrm{ctx, dm};
    NetListDialog netfrm{ctx, dm};

    Select()
    {
        windows.netselfrm = &netselfrm;
        windows.choosefrm = &choosefrm;
        windows.scriptfrm = &scriptfrm;
        windows.netfrm = &netfrm;
    }

    // Values a previous selection left, so that a step that leaves them alone is seen.
    void previousChoice()
    {
        run.selectedNet = u"Old Net"_s;
        run.selectedController = u"Old Control"_s;
        run.gmrs = true;
        run.ham = false;
        run.dialogOutcome = 1;
    }
};

const test::NetRow kAlpha{u"Alpha Net"_s, u"Mondays 7pm"_s, u"Training"_s,
                          u"Ann Lee"_s,   u"GMRS"_s,        u"Welcome to the Alpha net."_s};
const test::NetRow kBravo{
    u"Bravo Net"_s, u"Fridays 8pm"_s, u"Emergency drill"_s,
    u"Bob Jones"_s, u"HAM"_s,         u"This is the Bravo net.\nCheck-ins by suffix."_s};

void clickRow(DataGrid* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestNetSelect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectorLayout();
    void selectTakesPickedNet_data();
    void selectTakesPickedNet();
    void selectOnEmptyList_data();
    void selectOnEmptyList();
    void leavingKeepsPreviousChoice_data();
    void leavingKeepsPreviousChoice();
    void enterSelectsWhileModal();

    void chooserLayout();
    void chooserAnswer_data();
    void chooserAnswer();

    void scriptFollowsCurrentNet();
    void typedScriptStaysPending();
};

void TestNetSelect::selectorLayout()
{
    Select f;
    QCOMPARE(f.netselfrm.windowTitle(), u"Net Selector"_s);
    QCOMPARE(f.netselfrm.selbtn->text(), u"Select"_s);
    QCOMPARE(f.netselfrm.closebtn->text(), u"Close"_s);
    DataGrid* grid = f.netselfrm.DBGrid1;
    QStringList shown, hidden;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        (grid->isColumnHidden(c) ? hidden : shown)
            << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shown, (QStringList{u"Name"_s, u"Schedule"_s}));
    QCOMPARE(hidden, (QStringList{u"Purpose"_s, u"Script"_s, u"Controller"_s}));
}

void TestNetSelect::selectTakesPickedNet_data()
{
    QTest::addColumn<QVariant>("servtyp");
    QTest::addColumn<int>("defmode");
    QTest::addColumn<bool>("gmrs");
    QTest::addColumn<bool>("ham");

    QTest::newRow("HAM") << QVariant(u"HAM"_s) << 0 << false << true;
    QTest::newRow("GMRS") << QVariant(u"GMRS"_s) << 1 << true << false;
    QTest::newRow("gmrs in lower case") << QVariant(u"gmrs"_s) << 0 << false << true;
    QTest::newRow("none, default GMRS") << QVariant() << 0 << true << false;
    QTest::newRow("none, default HAM") << QVariant() << 1 << false << true;
    QTest::newRow("none, default neither") << QVariant() << 2 << false << false;
    QTest::newRow("empty, default HAM") << QVariant(QString(u""_s)) << 1 << false << true;
}

void TestNetSelect::selectTakesPickedNet()
{
    QFETCH(QVariant, servtyp);
    QFETCH(int, defmode);
    QFETCH(bool, gmrs);
    QFETCH(bool, ham);

    Select f;
    f.addNet(kAlpha);
    test::NetRow bravo = kBravo;
    bravo.servtyp = servtyp;
    f.addNet(bravo);
    f.dm.nets.first();
    f.settings.record().defmode = static_cast<quint8>(defmode);
    f.previousChoice();
    f.run.ham = true; // both set: a flag the selection should clear shows

    f.netselfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netselfrm));
    QCOMPARE(f.run.dialogOutcome, qint16(-1));
    clickRow(f.netselfrm.DBGrid1, 1);
    QTest::mouseClick(f.netselfrm.selbtn, Qt::LeftButton);

    QCOMPARE(f.run.dialogOutcome, qint16(1));
    QCOMPARE(f.netselfrm.result(), int(QDialog::Accepted));
    QVERIFY(!f.netselfrm.isVisible());
    QCOMPARE(f.run.selectedNet, kBravo.name);
    QCOMPARE(f.run.selectedController, kBravo.controller);
    QCOMPARE(f.run.gmrs, gmrs);
    QCOMPARE(f.run.ham, ham);
    // The new session reads the chosen net's service type from the row left current.
    QCOMPARE(f.dm.nets.text(u"name"_s), kBravo.name);
}

void TestNetSelect::selectOnEmptyList_data()
{
    QTest::addColumn<int>("defmode");
    QTest::addColumn<bool>("gmrs");
    QTest::addColumn<bool>("ham");
    QTest::newRow("default GMRS") << 0 << true << false;
    QTest::newRow("default HAM") << 1 << false << true;
    QTest::newRow("default neither") << 2 << false << false;
}

void TestNetSelect::selectOnEmptyList()
{
    QFETCH(int, defmode);
    QFETCH(bool, gmrs);
    QFETCH(bool, ham);

    Select f;
    f.settings.record().defmode = static_cast<quint8>(defmode);
    f.previousChoice();
    f.run.ham = true;
    f.netselfrm.show();
    f.netselfrm.useSelectedNet();

    QCOMPARE(f.run.dialogOutcome, qint16(1));
    QCOMPARE(f.run.selectedNet, QString());
    QCOMPARE(f.run.selectedController, QString());
    QCOMPARE(f.run.gmrs, gmrs);
    QCOMPARE(f.run.ham, ham);
    QVERIFY(!f.netselfrm.isVisible());
}

void TestNetSelect::leavingKeepsPreviousChoice_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("outcome");
    QTest::newRow("Close") << false << 2;
    QTest::newRow("Escape") << true << -1;
}

void TestNetSelect::leavingKeepsPreviousChoice()
{
    QFETCH(bool, escape);
    QFETCH(int, outcome);

    Select f;
    f.addNet(kBravo);
    f.settings.record().defmode = 1;
    f.previousChoice();
    f.netselfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netselfrm));
    QCOMPARE(f.run.dialogOutcome, qint16(-1));
    if (escape)
        QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Escape);
    else
        QTest::mouseClick(f.netselfrm.closebtn, Qt::LeftButton);

    QVERIFY(!f.netselfrm.isVisible());
    QCOMPARE(f.netselfrm.result(), int(QDialog::Rejected));
    QCOMPARE(f.run.dialogOutcome, qint16(outcome));
    QCOMPARE(f.run.selectedNet, u"Old Net"_s);
    QCOMPARE(f.run.selectedController, u"Old Control"_s);
    QVERIFY(f.run.gmrs);
    QVERIFY(!f.run.ham);
}

void TestNetSelect::enterSelectsWhileModal()
{
    // As New Session shows it: modally, and answered from the keyboard.
    Select f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    f.dm.nets.first();
    QTimer::singleShot(0, &f.netselfrm, [&f] {
        QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Down);
        QTest::keyClick(f.netselfrm.DBGrid1, Qt::Key_Return);
    });
    QCOMPARE(f.netselfrm.exec(), int(QDialog::Accepted));
    QCOMPARE(f.run.dialogOutcome, qint16(1));
    QCOMPARE(f.run.selectedNet, kBravo.name);
    QVERIFY(f.run.ham);
}

void TestNetSelect::chooserLayout()
{
    Select f;
    QCOMPARE(f.choosefrm.windowTitle(), u"Choose"_s);
    QCOMPARE(f.choosefrm.grp->title(), u"Service type"_s);
    QCOMPARE(f.choosefrm.BCButton1->text(), u"OK"_s);
    QStringList items;
    for (QRadioButton* r : f.choosefrm.grp->findChildren<QRadioButton*>())
        items << r->text();
    QCOMPARE(items, (QStringList{u"GMRS"_s, u"HAM"_s}));
    // GMRS until the operator says otherwise.
    QCOMPARE(f.choosefrm.grpIndex(), 0);
    QCOMPARE(f.choosefrm.serviceType(), u"GMRS"_s);
}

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
    f.run.gmrs = item == 1;
    f.run.ham = item == 0;

    f.choosefrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.choosefrm));
    f.choosefrm.grpgroup->button(item)->click();
    if (escape)
        QTest::keyClick(&f.choosefrm, Qt::Key_Escape);
    else
        QTest::mouseClick(f.choosefrm.BCButton1, Qt::LeftButton);

    QVERIFY(!f.choosefrm.isVisible());
    QCOMPARE(f.run.gmrs, item == 0);
    QCOMPARE(f.run.ham, item == 1);
    QCOMPARE(f.choosefrm.serviceType(), servtyp);

    // The answer is still selected when the chooser is asked again.
    f.choosefrm.show();
    QCOMPARE(f.choosefrm.grpIndex(), item);
    QVERIFY(f.choosefrm.grpgroup->button(item)->isChecked());
}

void TestNetSelect::scriptFollowsCurrentNet()
{
    Select f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    f.dm.nets.first();
    f.scriptfrm.show();
    QCOMPARE(f.scriptfrm.windowTitle(), u"Net Script viewer"_s);
    QCOMPARE(f.scriptfrm.closebtn->text(), u"Close"_s);
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kAlpha.script);

    // The main window moves the nets table to the session's net; the viewer follows.
    QVERIFY(f.dm.nets.locate({u"name"_s}, {u"bravo net"_s}, true));
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kBravo.script);

    QTest::mouseClick(f.scriptfrm.closebtn, Qt::LeftButton);
    QVERIFY(!f.scriptfrm.isVisible());
}

void TestNetSelect::typedScriptStaysPending()
{
    Select f;
    f.addNet(kAlpha);
    f.scriptfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.scriptfrm));
    f.scriptfrm.DBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.scriptfrm.DBMemo1, u" Over."_s);

    QCOMPARE(f.dm.nets.state(), State::Edit);
    QCOMPARE(f.dm.nets.text(u"script"_s), kAlpha.script + u" Over."_s);
    QTest::mouseClick(f.scriptfrm.closebtn, Qt::LeftButton);
    // Closing the viewer neither stores nor drops the change.
    QCOMPARE(f.dm.nets.state(), State::Edit);
    QCOMPARE(f.storedNets().value(0).value(5), kAlpha.script);

    // The Close of the net list drops it.
    f.netfrm.show();
    f.netfrm.closeWindow();
    QCOMPARE(f.dm.nets.state(), State::Browse);
    QCOMPARE(f.dm.nets.text(u"script"_s), kAlpha.script);
    QCOMPARE(f.scriptfrm.DBMemo1->toPlainText(), kAlpha.script);
    QCOMPARE(f.storedNets().value(0).value(5), kAlpha.script);
}

QTEST_MAIN(TestNetSelect)
#include "tst_netselect.moc"
