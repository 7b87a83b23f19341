// The daily scheduled licence update in the running program, against a local HTTPS server of
// daily archives: a due run adds the days since the last one, a net holds it off and stops
// it, a failure is said, and the licence window keeps the setting.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/data/sqlite.h"
#include "core/licence/scheduledupdate.h"
#include "downloadfixture.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/licence/licenceupdatedialog.h"
#include "gui/licence/schedulebox.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;

namespace {

// 2025-09-20 is a Saturday.
const QDate kSaturday(2025, 9, 20);

// The lines of EN.dat in a day archive of the server.
qint64 enLines(const QString& archivePath)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return -1;
    QByteArray bytes;
    if (zip_file_t* f = zip_fopen(archive, "EN.dat", 0)) {
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(archive);
    return bytes.count('\n');
}

struct Fixture
{
    test::RunningProgram app{QDateTime(kSaturday, QTime(2, 59))};
    QString hamDir;

    // The HAM update on at 03:00; the HAM data was last added on `covered`.
    Fixture(const test::DailyServer& daily, const QDate& covered)
    {
        const AppPaths paths = app.paths();
        {
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.record().dldir = SettingsRecord::fit(app.home.home() + u"/dl/");
            s.save();
            licence::UpdateSchedule on;
            on.enabled = true;
            on.at = QTime(3, 0);
            licence::ScheduleLog log;
            log.hamCovered = covered;
            licence::saveSchedule(paths, on, log);
        }
        hamDir = app.home.home() + u"/dl/ham/";
        QVERIFY(app.start());
        updater().setSource(daily.server.baseUrl(), {daily.certs.authority(), 10000, 10000});
    }

    licence::ScheduledUpdater& updater() const { return app.program().scheduledUpdater(); }
    qint64 henRows() const
    {
        data::Statement st(app.program().dataModule().licenceDb,
                           QStringLiteral("SELECT count(*) FROM HEN"));
        return st.step() ? st.integer(0) : -1;
    }
    // Looks at the schedule now and waits for a run it starts to end; the notice it gave.
    QString runNow() const
    {
        QSignalSpy ended(&updater(), &licence::ScheduledUpdater::ended);
        updater().check();
        if (!updater().isRunning())
            return {};
        if (!QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000))
            return QStringLiteral("<no end>");
        return ended.first().first().toString();
    }
    QString status() const { return app.mainWindow().statuslbl->text(); }
    void startNet() const
    {
        app.mainWindow().workflow().startSession(QStringLiteral("Tuesday Net"),
                                                 QStringLiteral("W1AW"), QStringLiteral("HAM"));
    }
};

QStringList archivesOf(const QStringList& days)
{
    QStringList out;
    for (const QString& day : days)
        out << u"/download/pub/uls/daily/l_am_" + day + u".zip";
    return out;
}

} // namespace

class TestScheduledUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dueRunAddsTheDaysSinceTheLastOne();
    void netHoldsItOffAndStopsIt();
    void failureIsSaid();
    void licenceWindowKeepsTheSchedule();
};

void TestScheduledUpdate::dueRunAddsTheDaysSinceTheLastOne()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Last added on Wednesday: Wednesday's to Friday's changes are new.
    Fixture f(daily, kSaturday.addDays(-3));
    qint64 expected = 0;
    for (const char* day : {"wed", "thu", "fri"})
        expected += enLines(
            daily.dir.filePath(QStringLiteral("daily/l_am_%1.zip").arg(QLatin1String(day))));
    QVERIFY(expected > 0);

    // Before its time nothing is asked for.
    QCOMPARE(f.runNow(), QString());
    QCOMPARE(daily.gets(), QStringList());

    f.app.clock.set(QDateTime(kSaturday, QTime(3, 0)));
    QSignalSpy started(&f.updater(), &licence::ScheduledUpdater::started);
    QSignalSpy ended(&f.updater(), &licence::ScheduledUpdater::ended);
    f.updater().check();
    QCOMPARE(started.size(), 1);
    // The licence window's own update waits for it.
    LicenceUpdateDialog* fcc = f.app.program().windows().fccfrm.get();
    fcc->startUpdate();
    QCOMPARE(f.app.prompter.messages.value(0),
             QStringLiteral("The scheduled licence update is running. Start this update when it "
                            "has ended."));
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
    const QString notice = ended.first().first().toString();

    QCOMPARE(daily.gets(),
             archivesOf({QStringLiteral("wed"), QStringLiteral("thu"), QStringLiteral("fri")}));
    QCOMPARE(f.henRows(), expected);
    const QString said = QStringLiteral("Scheduled licence update of 09/20/2025 3:00: HAM: %1 "
                                        "licences added.")
                             .arg(expected);
    QCOMPARE(notice, said);
    QCOMPARE(f.status(), said);
    QCOMPARE(f.app.prompter.messages.value(1), said);
    QCOMPARE(f.app.prompter.warnings, QStringList());
    // Its folder is gone, and nothing of the licence window's was put in the service folder.
    QCOMPARE(QDir(f.hamDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    const licence::ScheduleFile kept = licence::loadSchedule(f.app.paths());
    QCOMPARE(kept.log.lastRun, QDateTime(kSaturday, QTime(3, 0)));
    QCOMPARE(kept.log.hamCovered, kSaturday);
    QCOMPARE(kept.log.lastNotice, said);

    // Once a day.
    f.app.clock.set(QDateTime(kSaturday, QTime(23, 0)));
    QCOMPARE(f.runNow(), QString());
    QCOMPARE(daily.gets().size(), 3);
}

void TestScheduledUpdate::netHoldsItOffAndStopsIt()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily, kSaturday.addDays(-1));
    f.app.clock.set(QDateTime(kSaturday, QTime(3, 0)));

    // Due during a net: it waits.
    f.startNet();
    QCOMPARE(f.runNow(), QString());
    QCOMPARE(daily.server.requests(), QStringList());
    QVERIFY(f.app.mainWindow().workflow().endSession().result == SessionWorkflow::EndResult::Ended);

    // A net begun while it runs stops it, with nothing added and the run not counted.
    f.app.clock.set(QDateTime(kSaturday, QTime(3, 5)));
    QSignalSpy ended(&f.updater(), &licence::ScheduledUpdater::ended);
    f.updater().check();
    QVERIFY(f.updater().isRunning());
    f.startNet();
    f.updater().check();
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 10000));
    QVERIFY(!f.updater().isRunning());
    QCOMPARE(ended.first().first().toString(),
             QStringLiteral("The scheduled licence update that began 09/20/2025 3:05 was "
                            "stopped because a net began. It runs again after the net, today."));
    QCOMPARE(ended.first().last().toBool(), false);
    // Said in the status line only: the net's own notices are not covered.
    QCOMPARE(f.status(), ended.first().first().toString());
    QCOMPARE(f.app.prompter.messages, QStringList());
    QCOMPARE(f.henRows(), 0);
    QVERIFY(!licence::loadSchedule(f.app.paths()).log.lastRun.isValid());
    QVERIFY(!QDir(f.hamDir + u".scheduled").exists());
    QCOMPARE(f.runNow(), QString()); // still the net

    // After the net, the same day, it runs.
    QVERIFY(f.app.mainWindow().workflow().endSession().result == SessionWorkflow::EndResult::Ended);
    f.app.clock.set(QDateTime(kSaturday, QTime(21, 0)));
    const QString notice = f.runNow();
    QVERIFY2(notice.startsWith(u"Scheduled licence update of 09/20/2025 21:00: HAM: "),
             qPrintable(notice));
    QVERIFY(f.henRows() > 0);
    QCOMPARE(daily.gets().last(), archivesOf({QStringLiteral("fri")}).first());
}

void TestScheduledUpdate::failureIsSaid()
{
    test::DailyServer daily;
    const QString error = daily.start({QStringLiteral("thu")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily, kSaturday.addDays(-3));
    f.app.clock.set(QDateTime(kSaturday, QTime(4, 0)));
    const QString notice = f.runNow();
    QVERIFY2(notice.startsWith(u"Scheduled licence update of 09/20/2025 4:00 failed: HAM: the "
                               u"download of thu_fcc.zip failed (Status: 404; Error: "),
             qPrintable(notice));
    // Said as a warning and in the status line; nothing added, the days still to come.
    QCOMPARE(f.app.prompter.warnings, QStringList{notice});
    QCOMPARE(f.status(), notice);
    QCOMPARE(f.henRows(), 0);
    const licence::ScheduleFile kept = licence::loadSchedule(f.app.paths());
    QVERIFY(kept.log.lastFailed);
    QCOMPARE(kept.log.hamCovered, kSaturday.addDays(-3));
    QVERIFY(!QDir(f.hamDir + u".scheduled").exists());
    // Not tried again and again that day.
    QCOMPARE(f.runNow(), QString());
}

void TestScheduledUpdate::licenceWindowKeepsTheSchedule()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily, QDate());
    LicenceUpdateDialog* fcc = f.app.program().windows().fccfrm.get();
    auto* box = test::child<ScheduleBox>(fcc, "schedbox");
    QVERIFY(box->schedon->isChecked());
    QCOMPARE(box->schedtime->time(), QTime(3, 0));
    QCOMPARE(box->schedlast->text(), QStringLiteral("No scheduled update has run yet."));

    box->schedtime->setTime(QTime(22, 30));
    box->schedgmrs->setChecked(true);
    box->schedham->setChecked(false);
    box->schedstates->setText(QStringLiteral("il wi"));
    box->schedsave->click();
    licence::UpdateSchedule expected;
    expected.enabled = true;
    expected.at = QTime(22, 30);
    expected.gmrs = true;
    expected.ham = false;
    expected.states = {QStringLiteral("IL"), QStringLiteral("WI")};
    QCOMPARE(licence::loadSchedule(f.app.paths()).schedule, expected);
    QCOMPARE(f.updater().schedule(), expected);

    // What cannot be kept is said, and the schedule stays as it was.
    box->schedstates->setText(QStringLiteral("Illinois"));
    box->schedsave->click();
    QVERIFY2(f.app.prompter.messages.value(0).startsWith(u"\"Illinois\" is not a state code"),
             qPrintable(f.app.prompter.messages.value(0)));
    box->schedstates->setText(QString());
    box->schedgmrs->setChecked(false);
    box->schedsave->click();
    QCOMPARE(f.app.prompter.messages.value(1),
             QStringLiteral("Please tick GMRS, HAM or both for the daily update."));
    QCOMPARE(licence::loadSchedule(f.app.paths()).schedule, expected);
}

QTEST_MAIN(TestScheduledUpdate)
#include "tst_scheduledupdate.moc"
