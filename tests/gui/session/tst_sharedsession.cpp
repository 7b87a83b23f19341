// A net's life on a shared database, two programs on one private PostgreSQL server: only the
// station that ran a net is offered to resume it, an end stored at one station ends it at the
// other, and no station writes over an end time that is set. Quit never waits for a server
// that does not answer.
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/sharedlink.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/widgets/fieldwidgets.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace vandrel::gui;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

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

// New Session by mouse, and Enter in the Net Selector, as an operator starts a net.
void startNet(MainWindow& w)
{
    QTimer pick;
    pick.setInterval(20);
    QObject::connect(&pick, &QTimer::timeout, &pick, [&pick] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isActiveWindow()) {
            pick.stop();
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
        }
    });
    pick.start();
    QTest::mouseClick(w.newbtn, Qt::LeftButton);
}

} // namespace

class TestSharedSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void resumedOnlyWhereItRanAndEndedElsewhere();
    void endsThisStationsNetNotTheNewest();
    // Last: it stands in for the server on its socket.
    void quitWhileTheServerDoesNotAnswer();

private:
    std::unique_ptr<test::PgTestServer> m_server;
};

void TestSharedSession::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
    const QString error = m_server->recreateDatabase(u"net"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSharedSession::resumedOnlyWhereItRanAndEndedElsewhere()
{
    const SharedDbSettings server = m_server->superuserSettings(u"net"_s);
    data::PgConnection admin;
    admin.open(server);
    auto a = station(server);
    auto b = station(server);
    QVERIFY(a->start());
    QVERIFY(b->start());
    data::DataModule& dm = a->mainWindow().dataModule();
    dm.nets.append();
    dm.nets.setValue(u"name"_s, u"Shared Net"_s);
    dm.nets.setValue(u"Sced"_s, u"Fridays"_s);
    dm.nets.setValue(u"purp"_s, u"Practice"_s);
    dm.nets.setValue(u"controller"_s, u"Ann Able"_s);
    dm.nets.setValue(u"servtyp"_s, u"HAM"_s);
    dm.nets.post();

    startNet(a->mainWindow());
    QTRY_VERIFY(a->mainWindow().sessionRunning());
    QTRY_COMPARE(b->mainWindow().netnametxt->text(), u"Shared Net"_s);

    // Both programs go as a kill would end them; only the one that ran the net offers it.
    a->drop();
    b->drop();
    QVERIFY(b->start());
    QCOMPARE(b->prompter.warnings, QStringList());
    QVERIFY(!b->mainWindow().sessionRunning());
    a->prompter.answers = {WarningOk};
    QVERIFY(a->start());
    QCOMPARE(a->prompter.warnings,
             QStringList{u"The net Shared Net started at 7:05 PM on 07/03/2026 was not ended. "
                         "Resume it?"_s});
    MainWindow& wa = a->mainWindow();
    MainWindow& wb = b->mainWindow();
    QVERIFY(wa.sessionRunning());
    QVERIFY(wa.endbtn->isEnabled());

    // The End Session button of the station that does not run the net ends it, and the
    // station that ran it follows: its buttons, its state, and Quit asks nothing.
    QTRY_COMPARE(wb.statelbl->text(), u"Net running since 7:05 PM"_s);
    QVERIFY(wb.endbtn->isEnabled());
    b->clock.set(kEvening.addSecs(62 * 60));
    QTest::mouseClick(wb.endbtn, Qt::LeftButton);
    QVERIFY(b->prompter.messages.isEmpty());
    QTRY_COMPARE(admin.scalar(u"SELECT etime FROM sessions"_s).toString(), u"20:07"_s);
    QVERIFY(!wb.endbtn->isEnabled());
    QTRY_VERIFY(!wa.sessionRunning());
    QVERIFY(wa.newbtn->isEnabled());
    QVERIFY(!wa.endbtn->isEnabled());
    QCOMPARE(wa.statelbl->text(), u"Net closed at 8:07 PM"_s);

    // A second net, ended at the other station the moment before this one quits, before
    // the news of it has come in: Quit asks nothing, and the end time stays the other's.
    a->clock.set(kEvening.addSecs(70 * 60));
    startNet(wa);
    QTRY_VERIFY(wa.sessionRunning());
    QTRY_COMPARE(wb.sesslbl->text(), wa.sesslbl->text());
    QTRY_VERIFY(wb.endbtn->isEnabled());
    b->clock.set(kEvening.addSecs(75 * 60));
    // Called, not clicked, and sent at once: no event is handled between the end and the Quit.
    wb.endSession();
    wb.dataModule().sharedLink()->flush();
    a->clock.set(kEvening.addSecs(90 * 60));
    a->prompter.warnings.clear();
    QVERIFY(wa.close());
    QCOMPARE(a->prompter.warnings, QStringList());
    QCOMPARE(
        admin.scalar(u"SELECT string_agg(etime, ' ' ORDER BY rowid) FROM sessions"_s).toString(),
        u"20:07 20:20"_s);
}

void TestSharedSession::endsThisStationsNetNotTheNewest()
{
    // A runs a net; B starts one of its own later, which heads the sessions list. End Session
    // at A, and later Quit at A, end A's nets and leave B's running.
    QVERIFY(m_server->recreateDatabase(u"net"_s).isEmpty());
    const SharedDbSettings server = m_server->superuserSettings(u"net"_s);
    data::PgConnection admin;
    admin.open(server);
    auto a = station(server);
    auto b = station(server);
    QVERIFY(a->start());
    QVERIFY(b->start());
    data::DataModule& dm = a->mainWindow().dataModule();
    for (const QString& name : {u"Shared Net"_s, u"Relay Net"_s}) {
        dm.nets.append();
        dm.nets.setValue(u"name"_s, name);
        dm.nets.setValue(u"Sced"_s, u"Fridays"_s);
        dm.nets.setValue(u"purp"_s, u"Practice"_s);
        dm.nets.setValue(u"servtyp"_s, u"HAM"_s);
        dm.nets.post();
    }
    MainWindow& wa = a->mainWindow();
    MainWindow& wb = b->mainWindow();
    const auto endOf = [&admin](const QString& id) {
        return admin.scalar(u"SELECT coalesce(etime, '-') FROM sessions WHERE session = $1"_s, {id})
            .toString();
    };
    startNet(wa);
    QTRY_VERIFY(wa.sessionRunning());
    const QString ours = wa.sesslbl->text();
    QTRY_COMPARE(wb.sesslbl->text(), ours);
    b->clock.set(kEvening.addSecs(10 * 60));
    startNet(wb);
    QTRY_VERIFY(wb.sessionRunning());
    const QString theirs = wb.sesslbl->text();
    QVERIFY(theirs != ours);
    QTRY_COMPARE(dm.sessions.rowCount(), 2);

    a->clock.set(kEvening.addSecs(60 * 60));
    QTest::mouseClick(wa.endbtn, Qt::LeftButton);
    QTRY_COMPARE(endOf(ours), u"20:05"_s);
    QCOMPARE(endOf(theirs), u"-"_s);
    QVERIFY(!wa.sessionRunning());
    QTest::qWait(100);
    QVERIFY(wb.sessionRunning());

    a->clock.set(kEvening.addSecs(65 * 60));
    startNet(wa);
    QTRY_VERIFY(wa.sessionRunning());
    const QString second = wa.sesslbl->text();
    a->clock.set(kEvening.addSecs(80 * 60));
    a->prompter.answers = {WarningOk};
    QVERIFY(wa.close());
    QTRY_COMPARE(endOf(second), u"20:25"_s);
    QCOMPARE(endOf(theirs), u"-"_s);
}

void TestSharedSession::quitWhileTheServerDoesNotAnswer()
{
    QVERIFY(m_server->recreateDatabase(u"net"_s).isEmpty());
    auto a = station(m_server->superuserSettings(u"net"_s));
    QVERIFY(a->start());
    MainWindow& w = a->mainWindow();
    w.dataModule().sharedLink()->setRetryInterval(100);
    data::DataModule& dm = w.dataModule();
    dm.nets.append();
    dm.nets.setValue(u"name"_s, u"Shared Net"_s);
    dm.nets.setValue(u"Sced"_s, u"Fridays"_s);
    dm.nets.setValue(u"purp"_s, u"Practice"_s);
    dm.nets.setValue(u"servtyp"_s, u"HAM"_s);
    dm.nets.post();
    startNet(w);
    QTRY_VERIFY(w.sessionRunning());

    // The server goes, and something takes its socket that accepts and never answers, as a
    // server that hangs would: the station's helper waits on it to connect again.
    m_server->stop();
    QTRY_VERIFY(w.sharedlbl->text().startsWith(u"OFFLINE"_s));
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::WorldAccessOption);
    QVERIFY2(
        silent.listen(m_server->socketDir() + u"/.s.PGSQL."_s + QString::number(m_server->port())),
        qPrintable(silent.errorString()));
    QList<QLocalSocket*> held;
    QObject::connect(&silent, &QLocalServer::newConnection, &silent, [&] {
        while (QLocalSocket* s = silent.nextPendingConnection())
            held << s;
    });
    QTRY_VERIFY(!held.isEmpty());

    // Quit: the end cannot be stored, and the operator may quit all the same; closing does
    // not wait out the helper's connect timeout (5 s for each of its two connections).
    QElapsedTimer closing;
    closing.start();
    QVERIFY(w.close());
    a->drop();
    QVERIFY2(closing.elapsed() < 2500, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(a->prompter.warnings,
             QStringList{u"The shared database cannot be reached, so the end of the running "
                         "net cannot be stored now. Quit anyway? The next start offers to resume "
                         "the net."_s});
}

QTEST_MAIN(TestSharedSession)
#include "tst_sharedsession.moc"
