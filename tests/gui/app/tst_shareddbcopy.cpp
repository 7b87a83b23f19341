// The Shared Database window copying this station's net.db into a private PostgreSQL server:
// in the background, with its counts, a window that stays until the copy has ended, and a
// failure said and nothing stored.
#include "core/app/clock.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/pgsql.h"
#include "gui/app/shareddbdialog.h"
#include "pgfixture.h"
#include "pgtestserver.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

using namespace vandrel;
using namespace Qt::StringLiterals;
using vandrel::gui::SharedDbDialog;

namespace {

// The window over a station whose net.db holds a small club, open as while the program runs
// on it.
struct Fixture
{
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(19, 5))};
    data::DataModule dm{home.paths(), clock};
    test::ScriptedPrompter prompter;
    std::unique_ptr<SharedDbDialog> form;

    Fixture()
    {
        dm.openDatabases();
        dm.netDb.exec(
            u"INSERT INTO members (callsign, Name) VALUES ('K9XYZ', 'John Smith'),"
            " ('W1AW', 'Hiram Maxim');"
            "INSERT INTO nets (name, Sced, purp) VALUES ('Sunday Net', 'Sundays', 'Drill');"
            "INSERT INTO sessions (session, date, mod) VALUES"
            " ('45CE1A9', '07/03/2026', '2026-07-03 19:05:00.000');"
            "INSERT INTO checkin (callsign, name, date, session, seq) VALUES"
            " ('K9XYZ', 'John Smith', '07/03/2026', '45CE1A9', '2026-07-03 19:06:00.000'),"
            " ('K9XYZ', 'Johnny Smith', '07/03/2026', '45CE1A9', '2026-07-03 19:07:00.000'),"
            " ('W1AW', 'Hiram Maxim', '07/03/2026', '45CE1A9', '2026-07-03 19:08:00.000');"_s);
        form = std::make_unique<SharedDbDialog>(home.paths(), prompter);
    }

    template <class T = QWidget> T* get(const QString& name)
    {
        T* w = form->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    void click(const QString& button) { QTest::mouseClick(get(button), Qt::LeftButton); }
    QString count(const QString& name) { return get<QLabel>(name)->text(); }

    // Shows the window, chooses the shared database and types the server as given.
    void typeServer(const SharedDbSettings& server)
    {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        click(u"sharedbtn"_s);
        get<QLineEdit>(u"hosttxt"_s)->setText(server.host);
        get<QSpinBox>(u"portbox"_s)->setValue(server.port);
        get<QLineEdit>(u"dbtxt"_s)->setText(server.database);
        get<QLineEdit>(u"usertxt"_s)->setText(server.user);
    }
};

} // namespace

class TestSharedDbCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void copiesInTheBackgroundAndSaysWhatItCopied();
    void failureIsSaidAndNothingStored();

private:
    std::unique_ptr<test::PgTestServer> m_server;
};

void TestSharedDbCopy::initTestCase()
{
    VANDREL_START_PG_TEST_SERVER(m_server);
}

void TestSharedDbCopy::init()
{
    const QString error = m_server->recreateDatabase(u"net"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSharedDbCopy::copiesInTheBackgroundAndSaysWhatItCopied()
{
    Fixture f;
    const SharedDbSettings server = m_server->superuserSettings(u"net"_s);
    f.typeServer(server);
    QVERIFY(f.get(u"copybtn"_s)->isEnabled());
    f.click(u"copybtn"_s);

    // The copy has started and its end has not been told yet (that comes through the event
    // loop): nothing closes the window or starts anything else meanwhile.
    QCOMPARE(f.prompter.warnings.size(), 1);
    QVERIFY(f.form->isCopying());
    for (const QString& name : {u"copybtn"_s, u"okbtn"_s, u"cancelbtn"_s, u"serverbox"_s})
        QVERIFY2(!f.get(name)->isEnabled(), qPrintable(name));
    QTest::keyClick(f.form.get(), Qt::Key_Escape);
    f.form->close();
    f.form->saveChoice();
    QVERIFY(f.form->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(!f.form->isCopying(), 30000);
    QVERIFY2(f.prompter.errors.isEmpty(), qPrintable(f.prompter.errors.join(u'\n')));
    QCOMPARE(f.prompter.messages.size(), 1);
    const QString said = f.prompter.messages.first();
    QVERIFY2(said.contains(data::serverName(server) +
                           u": 2 people, 1 nets, 1 sessions and 3 check-ins were read"_s),
             qPrintable(said));
    QVERIFY2(said.contains(u"keeps the later one only"_s), qPrintable(said));
    QCOMPARE((QStringList{f.count(u"mcnt"_s), f.count(u"ncnt"_s), f.count(u"scnt"_s),
                          f.count(u"ccnt"_s)}),
             (QStringList{u"2"_s, u"1"_s, u"1"_s, u"3"_s}));
    QVERIFY(f.get(u"copybtn"_s)->isEnabled() && f.get(u"okbtn"_s)->isEnabled());

    data::PgConnection db;
    db.open(server);
    QCOMPARE(db.scalar(u"SELECT string_agg(callsign || ' ' || name, ', ' ORDER BY callsign) "
                       u"FROM checkin"_s)
                 .toString(),
             u"K9XYZ Johnny Smith, W1AW Hiram Maxim"_s);
    // Copying is not choosing: shared.ini is written by OK alone.
    QVERIFY(!QFile::exists(sharedDbFile(f.home.paths())));

    // The window closes again once the copy is over.
    QTest::keyClick(f.form.get(), Qt::Key_Escape);
    QVERIFY(!f.form->isVisible());
}

void TestSharedDbCopy::failureIsSaidAndNothingStored()
{
    Fixture f;
    f.typeServer({u"127.0.0.1"_s, 1, u"net"_s, u"k9abc"_s}); // nothing listens on port 1
    f.click(u"copybtn"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form->isCopying(), 30000);
    QCOMPARE(f.prompter.errors.size(), 1);
    const QString error = f.prompter.errors.first();
    QVERIFY2(error.contains(u"127.0.0.1:1/net"_s), qPrintable(error));
    QVERIFY2(error.endsWith(u"Nothing was copied."_s), qPrintable(error));
    QVERIFY(f.prompter.messages.isEmpty());
    QCOMPARE(f.count(u"ccnt"_s), u"0"_s);
    QVERIFY(f.form->isVisible());
    QVERIFY(f.get(u"copybtn"_s)->isEnabled());
}

QTEST_MAIN(TestSharedDbCopy)
#include "tst_shareddbcopy.moc"
