// The "Not yet checked in" list over a real net.db: the net's regulars missing from the
// running session, Enter asking for one to be checked in, the list shrinking as they are.
#include "core/app/clock.h"
#include "core/data/checkinmodel.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "gui/console/regularspanel.h"
#include "netdbfixture.h"

#include <QAccessible>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace vandrel;
using namespace vandrel::data;
using vandrel::gui::RegularsPanel;

namespace {

struct History
{
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    test::NetDb db;
    SqliteRowStore rows{db.conn};
    NetStore store{rows, clock};
    CheckinModel checkins{store};

    // A session of that net a week after the last, ended, with those calls checked in; the
    // last one made stays running.
    SessionKey session(const QString& net, const QStringList& calls, bool end = true)
    {
        clock.advance(7LL * 24 * 3600 * 1000);
        Session s;
        s.id = QString::number(clock.now().toSecsSinceEpoch(), 16).toUpper().right(8);
        s.date = clock.now().date().toString(u"MM/dd/yyyy"_s);
        s.startTime = u"19:00"_s;
        s.netName = net;
        s.service = u"HAM"_s;
        if (!store.startSession(s).stored())
            qFatal("no session");
        for (const QString& call : calls)
            checkIn(s.key(), call);
        if (end && !store.endSession(s.key(), u"20:00"_s).stored())
            qFatal("not ended");
        return s.key();
    }

    void checkIn(const SessionKey& key, const QString& call)
    {
        clock.advance(1000);
        Checkin c;
        c.callsign = call;
        c.name = call == u"W1AW" ? u"Hiram"_s : QString();
        c.session = key.id;
        c.date = key.date;
        if (!store.addCheckin(c).stored())
            qFatal("check-in not stored");
    }
};

Net tuesdayNet()
{
    Net n;
    n.name = u"Tuesday Net"_s;
    n.service = u"HAM"_s;
    n.regularSessions = 4;
    n.regularPercent = 50;
    return n;
}

QStringList calls(const RegularsPanel& panel)
{
    QStringList out;
    for (const console::Regular& r : panel.shown())
        out << r.callsign;
    return out;
}

} // namespace

class TestRegularsPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regularsNotYetHeard();
};

void TestRegularsPanel::regularsNotYetHeard()
{
    History h;
    // Heard in 4, 2 and 1 of the net's last four sessions; KD9Q only on another net, and
    // K1OLD only before the last four.
    h.session(u"Tuesday Net"_s, {u"K1OLD"_s, u"W1AW"_s});
    h.session(u"Tuesday Net"_s, {u"K1OLD"_s, u"W1AW"_s, u"K1ABC"_s});
    h.session(u"Tuesday Net"_s, {u"W1AW"_s, u"N2XYZ"_s});
    h.session(u"Other Net"_s, {u"KD9Q"_s});
    h.session(u"TUESDAY NET"_s, {u"W1AW"_s, u"K1ABC"_s});
    h.session(u"Tuesday Net"_s, {u"W1AW"_s});
    const SessionKey tonight = h.session(u"Tuesday Net"_s, {}, false);
    h.checkins.show(tonight);

    RegularsPanel panel(h.checkins, h.store);
    QCOMPARE(calls(panel), QStringList());
    panel.showNet(tuesdayNet());
    QCOMPARE(calls(panel), (QStringList{u"W1AW"_s, u"K1ABC"_s}));
    QListWidget* list = panel.list();
    QCOMPARE(list->item(0)->text(), u"W1AW  Hiram"_s);
    QCOMPARE(list->accessibleName(), u"Not yet checked in"_s);

    // Enter asks for the check-in; the list shrinks once it is stored, wherever from.
    QSignalSpy asked(&panel, &RegularsPanel::checkInRequested);
    panel.show();
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toString(), u"W1AW"_s);
    h.checkIn(tonight, u"W1AW"_s);
    QCOMPARE(calls(panel), QStringList{u"K1ABC"_s});
    QCOMPARE(list->currentRow(), 0);
    h.checkIn(tonight, u"K1ABC"_s);
    QCOMPARE(calls(panel), QStringList());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(asked.size(), 1);

    // No net running: nothing to list.
    panel.showNet(Net{});
    QCOMPARE(calls(panel), QStringList());
}

QTEST_MAIN(TestRegularsPanel)
#include "tst_regularspanel.moc"
