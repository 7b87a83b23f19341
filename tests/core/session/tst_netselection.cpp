// The choice of a net and of a service type, apart from the windows that ask for them.
#include "core/session/netselection.h"

#include <QTest>

using namespace Qt::StringLiterals;
using vandrel::licence::Service;
using Mode = std::optional<Service>;

// Checks by table the functions that turn a net's stored service text, a default number or a
// chosen list item into a service, and back again. They work from their arguments alone, so the
// tests share no state and may run in any order. A mode is an optional Service because "neither"
// is a valid answer, and declaring it as a metatype lets it be a column of test data.
Q_DECLARE_METATYPE(Mode)

class TestNetSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void netSetsServiceMode_data();
    void netSetsServiceMode();
    void radioItems_data();
    void radioItems();
    void storedTypeSelects_data();
    void storedTypeSelects();
    void chooserAnswer_data();
    void chooserAnswer();
};

// Stored text decides whenever there is any: exactly "GMRS" means GMRS, and other text, even
// "gmrs" or "GMRS" with a space after it, means HAM. The default number counts only for empty
// text, where 0 gives GMRS, 1 gives HAM, and 2 or 255 give no service.
void TestNetSelection::netSetsServiceMode_data()
{
    QTest::addColumn<QString>("servtyp");
    QTest::addColumn<int>("defmode");
    QTest::addColumn<Mode>("mode");

    QTest::newRow("HAM") << u"HAM"_s << 0 << Mode(Service::Ham);
    QTest::newRow("GMRS, default HAM") << u"GMRS"_s << 1 << Mode(Service::Gmrs);
    QTest::newRow("GMRS, default neither") << u"GMRS"_s << 2 << Mode(Service::Gmrs);
    QTest::newRow("gmrs lower case is not GMRS") << u"gmrs"_s << 0 << Mode(Service::Ham);
    QTest::newRow("GMRS with a space is not GMRS") << u"GMRS "_s << 0 << Mode(Service::Ham);
    QTest::newRow("unknown text means HAM") << u"FRS"_s << 2 << Mode(Service::Ham);
    QTest::newRow("none, default 0") << QString() << 0 << Mode(Service::Gmrs);
    QTest::newRow("none, default 1") << QString() << 1 << Mode(Service::Ham);
    QTest::newRow("none, default 2") << QString() << 2 << Mode();
    QTest::newRow("none, default 255") << QString() << 255 << Mode();
}

void TestNetSelection::netSetsServiceMode()
{
    QFETCH(QString, servtyp);
    QFETCH(int, defmode);
    QFETCH(Mode, mode);
    QVERIFY(vandrel::serviceOfNet(servtyp, defmode) == mode);
}

void TestNetSelection::radioItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("servtyp");

    QTest::newRow("first item") << 0 << u"GMRS"_s;
    QTest::newRow("second item") << 1 << u"HAM"_s;
    // With nothing chosen the stored text becomes HAM, whereas serviceOfItem answers GMRS for the
    // same -1. The two functions cannot stand in for each other.
    QTest::newRow("nothing chosen") << -1 << u"HAM"_s;
}

void TestNetSelection::radioItems()
{
    QFETCH(int, item);
    QFETCH(QString, servtyp);
    QCOMPARE(vandrel::serviceTypeOfItem(item), servtyp);
}

// The way back from stored text to list item: only the exact "GMRS" selects item 0, and empty or
// unknown text selects item 1.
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
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("servtyp");

    QTest::newRow("first item") << 0 << Service::Gmrs << u"GMRS"_s;
    QTest::newRow("second item") << 1 << Service::Ham << u"HAM"_s;
    QTest::newRow("nothing chosen") << -1 << Service::Gmrs << u"GMRS"_s;
}

void TestNetSelection::chooserAnswer()
{
    QFETCH(int, item);
    QFETCH(Service, service);
    QFETCH(QString, servtyp);
    QVERIFY(vandrel::serviceOfItem(item) == service);
    // The answer stored for a new session, and the item it selects again.
    QCOMPARE(vandrel::serviceTypeOf(service), servtyp);
    // -1 does not survive the round trip. It is answered with GMRS, which selects item 0 when
    // shown again.
    QCOMPARE(vandrel::itemOfService(service), item < 0 ? 0 : item);
}

QTEST_GUILESS_MAIN(TestNetSelection)
#include "tst_netselection.moc"
