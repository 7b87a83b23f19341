// The choice of a net and of a service type, apart from the windows that ask for them.
#include "core/app/runstate.h"
#include "core/session/netselection.h"

#include <QTest>

using namespace Qt::StringLiterals;
using vandrel::NetChoice;
using vandrel::RunState;

class TestNetSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectSetsServiceMode_data();
    void selectSetsServiceMode();
    void radioItems_data();
    void radioItems();
    void storedTypeSelects_data();
    void storedTypeSelects();
    void chooserAnswer_data();
    void chooserAnswer();
};

void TestNetSelection::selectSetsServiceMode_data()
{
    QTest::addColumn<QString>("servtyp");
    QTest::addColumn<int>("defmode");
    QTest::addColumn<bool>("gmrs");
    QTest::addColumn<bool>("ham");

    QTest::newRow("HAM") << u"HAM"_s << 0 << false << true;
    QTest::newRow("GMRS, default HAM") << u"GMRS"_s << 1 << true << false;
    QTest::newRow("GMRS, default neither") << u"GMRS"_s << 2 << true << false;
    QTest::newRow("gmrs lower case is not GMRS") << u"gmrs"_s << 0 << false << true;
    QTest::newRow("GMRS with a space is not GMRS") << u"GMRS "_s << 0 << false << true;
    QTest::newRow("unknown text means HAM") << u"FRS"_s << 2 << false << true;
    QTest::newRow("none, default 0") << QString() << 0 << true << false;
    QTest::newRow("none, default 1") << QString() << 1 << false << true;
    QTest::newRow("none, default 2") << QString() << 2 << false << false;
    QTest::newRow("none, default 255") << QString() << 255 << false << false;
}

void TestNetSelection::selectSetsServiceMode()
{
    QFETCH(QString, servtyp);
    QFETCH(int, defmode);
    QFETCH(bool, gmrs);
    QFETCH(bool, ham);

    // Start from the opposite answer, both flags set, so that a flag left alone shows.
    RunState run;
    run.gmrs = run.ham = true;
    run.dialogOutcome = -1;
    vandrel::selectNet(run, NetChoice{u"Tuesday Night Net"_s, u"Bob Jones"_s, servtyp}, defmode);

    QCOMPARE(run.gmrs, gmrs);
    QCOMPARE(run.ham, ham);
    QCOMPARE(run.selectedNet, u"Tuesday Night Net"_s);
    QCOMPARE(run.selectedController, u"Bob Jones"_s);
    QCOMPARE(run.dialogOutcome, qint16(1));
}

void TestNetSelection::radioItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("servtyp");

    QTest::newRow("first item") << 0 << u"GMRS"_s;
    QTest::newRow("second item") << 1 << u"HAM"_s;
    QTest::newRow("nothing chosen") << -1 << u"HAM"_s;
}

void TestNetSelection::radioItems()
{
    QFETCH(int, item);
    QFETCH(QString, servtyp);
    QCOMPARE(vandrel::serviceTypeOfItem(item), servtyp);
}

void TestNetSelection::storedTypeSelects_data()
{
    QTest::addColumn<QString>("servtyp");
    QTest::addColumn<int>("item");

    QTest::newRow("GMRS") << u"GMRS"_s << 0;
    QTest::newRow("HAM") << u"HAM"_s << 1;
    QTest::newRow("gmrs lower case") << u"gmrs"_s << 1;
    QTest::newRow("empty") << QString() << 1;
}

void TestNetSelection::storedTypeSelects()
{
    QFETCH(QString, servtyp);
    QFETCH(int, item);
    QCOMPARE(vandrel::itemOfServiceType(servtyp), item);
}

void TestNetSelection::chooserAnswer_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("gmrsBefore");
    QTest::addColumn<bool>("hamBefore");
    QTest::addColumn<bool>("gmrs");

    QTest::newRow("GMRS over HAM") << 0 << false << true << true;
    QTest::newRow("GMRS over neither") << 0 << false << false << true;
    QTest::newRow("HAM over GMRS") << 1 << true << false << false;
    QTest::newRow("HAM over both") << 1 << true << true << false;
}

void TestNetSelection::chooserAnswer()
{
    QFETCH(int, item);
    QFETCH(bool, gmrsBefore);
    QFETCH(bool, hamBefore);
    QFETCH(bool, gmrs);

    RunState run;
    run.gmrs = gmrsBefore;
    run.ham = hamBefore;
    vandrel::chooseService(run, item);
    QCOMPARE(run.gmrs, gmrs);
    QCOMPARE(run.ham, !gmrs);
}

QTEST_GUILESS_MAIN(TestNetSelection)
#include "tst_netselection.moc"
