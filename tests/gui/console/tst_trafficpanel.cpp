// The Traffic panel over a real net.db: the open traffic of the session, most urgent first,
// following the check-in model; Space marks the selected traffic handled through the store.
#include "core/app/clock.h"
#include "core/console/stationstatus.h"
#include "core/data/checkinmodel.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "gui/console/trafficpanel.h"
#include "netdbfixture.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vandrel;
using namespace vandrel::data;
using vandrel::gui::TrafficPanel;

namespace {

struct RunningNet
{
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    test::NetDb db;
    SqliteRowStore rows{db.conn};
    NetStore store{rows, clock};
    CheckinModel checkins{store};
    Session session;

    RunningNet()
    {
        session.id = u"0106A"_s;
        session.date = u"01/06/2026"_s;
        session.startTime = u"19:00"_s;
        session.netName = u"Tuesday Net"_s;
        session.service = u"HAM"_s;
        if (!store.startSession(session).stored())
            qFatal("no session");
        checkins.show(session.key());
    }

    // A check-in, with traffic of that precedence when given.
    RowId checkIn(const QString& call, std::optional<Precedence> precedence = {},
                  const QString& destination = {})
    {
        clock.advance(60'000);
        Checkin c;
        c.callsign = call;
        c.session = session.id;
        c.date = session.date;
        c.traffic = precedence.has_value();
        c.precedence = precedence.value_or(Precedence::Routine);
        c.destination = destination;
        const Outcome added = store.addCheckin(c);
        if (!added.stored())
            qFatal("not stored: %s", qPrintable(added.message));
        return added.rowid;
    }
};

QStringList lines(const TrafficPanel& panel)
{
    QStringList out;
    for (int i = 0; i < panel.list()->count(); ++i)
        out << panel.list()->item(i)->text();
    return out;
}

} // namespace

class TestTrafficPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mostUrgentFirstAndStandingOut();
    void newTrafficSaidOnce();
    void spaceMarksHandled();
};

void TestTrafficPanel::mostUrgentFirstAndStandingOut()
{
    RunningNet net;
    net.checkIn(u"W1AW"_s, Precedence::Routine);
    net.checkIn(u"K1ABC"_s);
    net.checkIn(u"N2XYZ"_s, Precedence::Priority, u"Albany"_s);
    net.checkIn(u"KD9Q"_s, Precedence::Emergency, u"Boston"_s);
    net.checkIn(u"AB1CD"_s, Precedence::Welfare);
    // Read when the session is shown, as a station that joins the net late sees it.
    TrafficPanel panel(net.checkins, net.store);
    const QStringList shown = lines(panel);
    QCOMPARE(shown.size(), 4);
    QVERIFY(shown.at(0).startsWith(u"EMERGENCY"_s) && shown.at(0).contains(u"KD9Q"_s));
    QVERIFY(shown.at(1).startsWith(u"PRIORITY"_s) && shown.at(1).contains(u"N2XYZ"_s));
    QVERIFY(shown.at(2).startsWith(u"Welfare"_s) && shown.at(2).contains(u"AB1CD"_s));
    QVERIFY(shown.at(3).startsWith(u"Routine"_s) && shown.at(3).contains(u"W1AW"_s));
    // The urgent ones in bold and in colour as well as in capitals; the others as the list is.
    QListWidget* list = panel.list();
    QVERIFY(list->item(0)->font().bold() && list->item(1)->font().bold());
    QVERIFY(!list->item(2)->font().bold());
    QVERIFY(list->item(0)->background() != list->item(1)->background());
    QCOMPARE(list->item(2)->background().style(), Qt::NoBrush);
    QCOMPARE(list->accessibleName(), u"Traffic"_s);
}

void TestTrafficPanel::newTrafficSaidOnce()
{
    RunningNet net;
    net.checkIn(u"W1AW"_s, Precedence::Routine);
    TrafficPanel panel(net.checkins, net.store);
    QSignalSpy said(&panel, &TrafficPanel::announce);
    QSignalSpy lineAdded(panel.list()->model(), &QAbstractItemModel::rowsInserted);
    net.checkIn(u"K1ABC"_s);
    QCOMPARE(said.size(), 0);
    net.checkIn(u"KD9Q"_s, Precedence::Emergency, u"Boston"_s);
    QCOMPARE(said.size(), 1);
    QVERIFY(said.at(0).at(0).toString().startsWith(u"Emergency traffic from"_s));
    QVERIFY(said.at(0).at(0).toString().contains(u"KD9Q"_s));
    // Traffic given later to a station already in: told too, and only once.
    const int k1abc = net.checkins.rowOf(net.checkins.checkinAt(1).rowid);
    Checkin c = net.checkins.checkinAt(k1abc);
    QCOMPARE(c.callsign, u"K1ABC"_s);
    c.traffic = true;
    c.precedence = Precedence::Priority;
    QVERIFY(net.store.editCheckin(c.rowid, console::consoleEditOf(c)).stored());
    c.remarks = u"mobile"_s;
    QVERIFY(net.store.editCheckin(c.rowid, console::consoleEditOf(c)).stored());
    QCOMPARE(said.size(), 2);
    QVERIFY(said.at(1).at(0).toString().startsWith(u"Priority traffic from"_s));
    QCOMPARE(lines(panel).size(), 3);
    // Another session shown is read, not told.
    said.clear();
    net.checkins.show(net.session.key());
    QCOMPARE(said.size(), 0);
    QCOMPARE(lines(panel).size(), 3);
}

void TestTrafficPanel::spaceMarksHandled()
{
    RunningNet net;
    net.checkIn(u"W1AW"_s, Precedence::Routine);
    const RowId emergency = net.checkIn(u"KD9Q"_s, Precedence::Emergency);
    net.checkIn(u"N2XYZ"_s, Precedence::Priority);
    TrafficPanel panel(net.checkins, net.store);
    panel.show();
    QListWidget* list = panel.list();
    list->setFocus();
    list->setCurrentRow(0);
    QCOMPARE(panel.rowidAt(0), emergency);
    QTest::keyClick(list, Qt::Key_Space);
    // Stored on the check-in, gone from the list; the keys go on with the next in line.
    const int row = net.checkins.rowOf(emergency);
    QVERIFY(net.checkins.checkinAt(row).handled);
    QCOMPARE(lines(panel).size(), 2);
    QVERIFY(lines(panel).at(0).startsWith(u"PRIORITY"_s));
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Space);
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(lines(panel), QStringList());
    // With nothing left, Space does nothing.
    QTest::keyClick(list, Qt::Key_Space);
}

QTEST_MAIN(TestTrafficPanel)
#include "tst_trafficpanel.moc"
