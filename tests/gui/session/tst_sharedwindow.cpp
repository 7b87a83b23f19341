// The main window of a station on a shared net: two programs on one private PostgreSQL server,
// one operator's check-in shown at the other, and the window saying when the server is gone
// and how many check-ins wait.
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/outbox.h"
#include "core/data/pgsql.h"
#include "core/data/sharedlink.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace vandrel::gui;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// How long a change may take to reach the other station, or a server to be noticed gone or
// back: each needs the other program's event loop, the server and the retry timer, all on a
// machine that may be running many tests at once.
constexpr int kAcross = 30000;

// A program whose home chooses the shared server, with its organisation saved already.
std::unique_ptr<test::RunningProgram> station(const SharedDbSettings& server)
{
    auto app = std::make_unique<test::RunningProgram>(kEvening);
    RunState run;
    Settings s(app->paths(), run);
    s.loadcfg();
    s.record().orgname = QByteArrayLiteral("River City ARC");
    s.record().defmode = 1;
    s.save();
    saveSharedDbChoice(app->paths(), {true, server});
    return app;
}

void enter(MainWindow& w, const QString& typed)
{
    QTest::keyClicks(w.srcbox, typed);
    QTest::keyClick(w.srcbox, Qt::Key_Return, Qt::ControlModifier); // as typed
}

// The call signs of the check-in grid, top to bottom.
QStringList listed(MainWindow& w)
{
    QStringList calls;
    const QAbstractItemModel* grid = w.chkgrid->model();
    for (int row = 0; row < grid->rowCount(); ++row)
        calls << grid->index(row, 0).data().toString();
    return calls;
}

// A session started at the station's window, as New Session stores one.
void startSession(MainWindow& w, const QDateTime& at)
{
    data::TableCursor& sessions = w.dataModule().sessions;
    sessions.append();
    sessions.setValue(u"session"_s, u"ABC"_s);
    sessions.setValue(u"date"_s, at.date().toString(u"MM/dd/yyyy"_s));
    sessions.setValue(u"netname"_s, u"Shared Net"_s);
    sessions.setValue(u"stime"_s, at.time().toString(u"HH:mm"_s));
    sessions.setValue(u"mod"_s, at);
    sessions.post();
}

} // namespace

class TestSharedWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void twoStationsOneNet();
    void checkinsSentLateKeepTheirArrivalOrder();
    void outboxTroubleIsSaidAtStart();

private:
    std::unique_ptr<test::PgTestServer> m_server;
};

void TestSharedWindow::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
    const QString error = m_server->recreateDatabase(u"net"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSharedWindow::twoStationsOneNet()
{
    const SharedDbSettings server = m_server->superuserSettings(u"net"_s);
    auto a = station(server);
    auto b = station(server);
    QVERIFY(a->start());
    QVERIFY(b->start());
    QVERIFY2(a->prompter.messages.isEmpty(), qPrintable(a->prompter.messages.join(u'\n')));
    MainWindow& wa = a->mainWindow();
    MainWindow& wb = b->mainWindow();
    QVERIFY(wa.sharedlbl->isVisible());
    QCOMPARE(wa.sharedlbl->text(), u"Shared database: "_s + data::serverName(server));
    for (auto* app : {a.get(), b.get()})
        app->mainWindow().dataModule().sharedLink()->setRetryInterval(100);

    // A session started at one station, and check-ins typed at both.
    startSession(wa, kEvening);
    QTRY_COMPARE_WITH_TIMEOUT(wb.netnametxt->text(), u"Shared Net"_s, kAcross);
    QCOMPARE(wb.statelbl->text(), u"Net running since 7:05 PM"_s);
    enter(wa, u"k1abc"_s);
    enter(wb, u"w2def"_s);
    QTRY_COMPARE_WITH_TIMEOUT(wa.chknum->text(), u"2"_s, kAcross);
    QTRY_COMPARE_WITH_TIMEOUT(wb.chknum->text(), u"2"_s, kAcross);

    // The server goes: the window says so, and how many check-ins wait.
    m_server->stop();
    enter(wa, u"n3ghi"_s);
    QCOMPARE(wa.chknum->text(), u"3"_s);
    QTRY_VERIFY2(wa.sharedlbl->text().startsWith(u"OFFLINE"_s), qPrintable(wa.sharedlbl->text()));
    QVERIFY(wa.sharedlbl->text().contains(u"1 check-in waits"_s));
    enter(wa, u"k4jkl"_s);
    QVERIFY(wa.sharedlbl->text().contains(u"2 check-ins wait"_s));
    // A flag ticked on a check-in sent before waits too, and the longest of these lines shows
    // whole in the label's room.
    data::DataModule& dma = wa.dataModule();
    data::CheckinEdit traffic;
    traffic.traffic = true;
    const data::Checkin& sent = dma.checkinList().checkinAt(0);
    const data::Outcome ticked = dma.store().editCheckin(sent.rowid, traffic, sent);
    QVERIFY2(ticked.stored(), qPrintable(ticked.message));
    QTRY_VERIFY2(wa.sharedlbl->text().contains(u"1 other change"_s),
                 qPrintable(wa.sharedlbl->text()));
    QVERIFY2(wa.sharedlbl->heightForWidth(wa.sharedlbl->width()) <= wa.sharedlbl->height(),
             qPrintable(QStringLiteral("%1 needs %2 of %3")
                            .arg(wa.sharedlbl->text())
                            .arg(wa.sharedlbl->heightForWidth(wa.sharedlbl->width()))
                            .arg(wa.sharedlbl->height())));
    QTRY_VERIFY_WITH_TIMEOUT(wb.sharedlbl->text().startsWith(u"OFFLINE"_s), kAcross);

    // Back: the waiting check-ins arrive at the other station, and both say so; what the
    // Quick Search box holds is not touched by the rows read again.
    const QString typed = wa.srcbox->lineEdit()->text();
    QVERIFY(m_server->start().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(wa.sharedlbl->text().startsWith(u"Shared database"_s), kAcross);
    QTRY_COMPARE_WITH_TIMEOUT(wb.chknum->text(), u"4"_s, kAcross);
    QTRY_COMPARE_WITH_TIMEOUT(wa.chknum->text(), u"4"_s, kAcross);
    QCOMPARE(wa.srcbox->lineEdit()->text(), typed);
}

void TestSharedWindow::checkinsSentLateKeepTheirArrivalOrder()
{
    QVERIFY(m_server->recreateDatabase(u"order"_s).isEmpty());
    const SharedDbSettings server = m_server->superuserSettings(u"order"_s);
    auto a = station(server);
    auto b = station(server);
    QVERIFY(a->start());
    QVERIFY(b->start());
    MainWindow& wa = a->mainWindow();
    MainWindow& wb = b->mainWindow();
    for (auto* app : {a.get(), b.get()})
        app->mainWindow().dataModule().sharedLink()->setRetryInterval(100);
    const QDateTime start(QDate(2026, 7, 3), QTime(10, 50));
    startSession(wa, start);
    QTRY_COMPARE_WITH_TIMEOUT(wb.netnametxt->text(), u"Shared Net"_s, kAcross);

    // Both stations log while the server is away; whichever sends its outbox first, the
    // rows reach the server in another order than they arrived in.
    m_server->stop();
    a->clock.set(start.addSecs(73));
    enter(wa, u"k1abc"_s);
    b->clock.set(start.addSecs(74));
    enter(wb, u"k2abc"_s);
    a->clock.set(start.addSecs(75));
    enter(wa, u"k1abd"_s);
    QCOMPARE(listed(wa), (QStringList{u"K1ABC"_s, u"K1ABD"_s}));

    QVERIFY(m_server->start().isEmpty());
    const QStringList arrived{u"K1ABC"_s, u"K2ABC"_s, u"K1ABD"_s};
    QTRY_COMPARE_WITH_TIMEOUT(listed(wa), arrived, kAcross);
    QTRY_COMPARE_WITH_TIMEOUT(listed(wb), arrived, kAcross);
}

void TestSharedWindow::outboxTroubleIsSaidAtStart()
{
    QVERIFY(m_server->recreateDatabase(u"outbox"_s).isEmpty());
    const SharedDbSettings server = m_server->superuserSettings(u"outbox"_s);
    auto a = station(server);
    QVERIFY(a->start());
    startSession(a->mainWindow(), kEvening);
    QTRY_COMPARE(a->mainWindow().dataModule().sharedLink()->queuedWrites(), 0);

    // Four check-ins taken while the server is away, then the program is gone.
    m_server->stop();
    for (const QString& call : {u"k1abc"_s, u"w1aw"_s, u"n3ghi"_s, u"k4jkl"_s}) {
        a->clock.advance(1000);
        enter(a->mainWindow(), call);
    }
    QCOMPARE(a->mainWindow().dataModule().sharedLink()->waiting(), 4);
    a->drop();
    // One row damaged in the file; one the server will refuse (a call sign longer than its
    // column can hold).
    const QString outbox = a->paths().file(u"outbox.db"_s);
    {
        data::Connection raw;
        raw.open(outbox);
        raw.exec(u"UPDATE outbox SET vals = substr(vals, 1, 12) WHERE vals LIKE '%N3GHI%';"
                 u"UPDATE outbox SET vals = replace(vals, 'K4JKL', 'K4JKLK4JKLK4JKLK4JKL')"_s);
    }

    // Started again while the server is still away: this run keeps to net.db, and says what
    // waits and which row was set aside.
    a->prompter.messages.clear();
    QVERIFY(a->start());
    QCOMPARE(a->prompter.messages.size(), 1);
    const QString offline = a->prompter.messages.first();
    QVERIFY2(offline.contains(u"This run uses this station's own database (net.db)"_s),
             qPrintable(offline));
    QVERIFY2(offline.contains(u"3 check-ins wait in this station's outbox ("_s + outbox +
                              u") to be sent to the shared database: K1ABC (19:05:10), "
                              u"W1AW (19:05:11), K4JKLK4JKLK4JKLK4JKL (19:05:13)."_s),
             qPrintable(offline));
    QVERIFY2(offline.contains(u"(["_s) && offline.contains(u"N3GHI"_s) &&
                 offline.contains(u"is damaged and was set aside in "_s + outbox),
             qPrintable(offline));
    a->drop();

    // Back, and another station has checked W1AW in meanwhile: what is sent, the duplicate
    // and the refused row are all said at start, and the others are on the server.
    QVERIFY(m_server->start().isEmpty());
    {
        data::PgConnection other;
        other.open(server);
        other.exec(u"INSERT INTO checkin (callsign, session, date, seq) VALUES ('W1AW', 'ABC', "
                   u"'07/03/2026', '2026-07-03 19:05:30')"_s);
    }
    a->prompter.messages.clear();
    QVERIFY(a->start());
    QCOMPARE(a->prompter.messages.size(), 1);
    const QString online = a->prompter.messages.first();
    QVERIFY2(online.startsWith(u"1 check-in that waited in this station's outbox was sent to "
                               u"the shared database.\nW1AW (19:05:11): Duplicate entry "
                               u"ignored\nK4JKLK4JKLK4JKLK4JKL (19:05:13) was refused by the "
                               u"shared database and set aside in "_s +
                               outbox + u": "_s),
             qPrintable(online));
    data::DataModule& dm = a->mainWindow().dataModule();
    QVERIFY(dm.isShared());
    QCOMPARE(dm.sharedLink()->waiting(), 0);
    QCOMPARE(listed(a->mainWindow()), (QStringList{u"K1ABC"_s, u"W1AW"_s}));
    data::Outbox box;
    box.open(outbox);
    QCOMPARE(box.setAsideCount(), 2);
}

QTEST_MAIN(TestSharedWindow)
#include "tst_sharedwindow.moc"
