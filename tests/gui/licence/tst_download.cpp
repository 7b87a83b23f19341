// "Download and update" of the licence window against a local HTTPS server: the weekly HAM
// update end to end, a day missing on the server, and a skipped download.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/files/fileops.h"
#include "core/licence/licencefetch.h"
#include "downloadfixture.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/licence/downloaddialog.h"
#include "gui/licence/licenceupdatedialog.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::whenModal;

namespace {

// Counts the times a window is shown.
class ShowCounter : public QObject
{
public:
    int shown = 0;

protected:
    // Passes the base class result on, so the event is counted but still reaches the window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

// Runs act once the download window, just shown, has ended its run and waits to be closed.
void whenRunEnds(QWidget* window, std::function<void(DownloadDialog*)> act)
{
    // Any other window gives null here, and the check then leaves before a timer is made.
    auto* dlfrm = qobject_cast<DownloadDialog*>(window);
    QVERIFY2(dlfrm, qPrintable(window->objectName()));
    // The dialog owns the timer, so polling ends with the dialog if that is destroyed first.
    auto* poll = new QTimer(dlfrm);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, dlfrm, [poll, dlfrm, act = std::move(act)] {
        // The Close button is disabled during a run, so its being enabled is the sign that the run
        // has ended.
        if (!dlfrm->closebtn->isEnabled())
            return;
        // Stopped before act is called, because act may close the window or run events, and a
        // further tick would call it twice.
        poll->stop();
        poll->deleteLater();
        act(dlfrm);
    });
    poll->start();
}

struct Fixture
{
    test::RunningProgram app{QDateTime(QDate(2025, 9, 20), QTime(10, 0))};
    const test::TempHome& home = app.home;
    FixedClock& clock = app.clock;
    test::ScriptedPrompter& prompter = app.prompter;
    QString hamDir;

    explicit Fixture(const test::DailyServer& daily)
    {
        const AppPaths paths = app.paths();
        {
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.record().dldir = SettingsRecord::fit(home.home() + u"/dl/");
            s.save();
        }
        hamDir = home.home() + u"/dl/ham/";
        QDir().mkpath(hamDir);
        // Showing the main window loads the settings and opens the databases.
        QVERIFY(app.start());
        app.program().windows().dlfrm->setSource(daily.server.baseUrl(),
                                                 {daily.certs.authority(), 10000, 10000});
        LicenceUpdateDialog* w = fcc();
        w->servgroup->button(1)->setChecked(true); // HAM
        w->dlgroup->button(0)->setChecked(true);   // Weekly
        w->areagroup->button(0)->setChecked(true); // National
        w->del->setChecked(false);
    }

    LicenceUpdateDialog* fcc() const { return app.program().windows().fccfrm.get(); }
    // Starts an update and waits for its end: the downloads, the extraction and import in
    // the background, and the download window closed (after a failure, by the test).
    void update() const
    {
        fcc()->startUpdate();
        const auto* dlfrm = app.program().windows().dlfrm.get();
        QTRY_VERIFY_WITH_TIMEOUT(!fcc()->updateRunning() && !(dlfrm && dlfrm->isVisible()), 60000);
    }
    // The licence window's record count, read anew.
    qint64 henRows() const
    {
        fcc()->prepareForShow();
        return fcc()->ens->text().toLongLong();
    }

    // Confirms the download-path window, then runs `next` (if any) for the following one.
    static void confirmPath(std::function<void(QWidget*)> next = {})
    {
        // Call this before startUpdate, which opens the path window and does not return until the
        // run is over. The function is captured by value because confirmPath has returned long
        // before the window appears.
        whenModal([next](QWidget* pathfrm) {
            QCOMPARE(pathfrm->objectName(), QStringLiteral("pathfrm"));
            // The wait for the following window is set up before the click that leads to it.
            if (next)
                whenModal(next);
            child<QPushButton>(pathfrm, "okbtn")->click();
        });
    }
};

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void weeklyHamUpdate();
    void dayMissingOnServer();
    void oldArchiveNotImportedAfterFailedDownload();
    void dayWithoutChanges();
    void skippedDownloadSendsNothing();
    void cancelledStatesDoNotOutliveTheirRun();
    void cancelledExtractionLeavesNoFiles_data();
    void cancelledExtractionLeavesNoFiles();
};

void TestDownload::weeklyHamUpdate()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    // What each day's archive holds, extracted on its own for comparison.
    QTemporaryDir reference;
    QByteArray en, hd, am;
    for (const QString& day : test::kDays) {
        const QString sub = reference.filePath(day);
        QDir().mkpath(sub);
        QProcess p;
        p.start(QStringLiteral("unzip"),
                {QStringLiteral("-q"), daily.dir.filePath(u"daily/l_am_" + day + u".zip"),
                 QStringLiteral("-d"), sub});
        QVERIFY(p.waitForFinished());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            QSKIP("unzip is needed to read the day archives independently");
        en += test::fileBytes(sub + u"/EN.dat");
        hd += test::fileBytes(sub + u"/HD.dat");
        if (daily.real)
            am += test::fileBytes(sub + u"/AM.dat");
    }

    Fixture::confirmPath();
    f.update();

    QStringList expected;
    for (const QString& day : test::kDays)
        expected << u"/download/pub/uls/daily/l_am_" + day + u".zip";
    QCOMPARE(daily.gets(), expected);
    QCOMPARE(f.app.program().windows().dlfrm->slog->toPlainText(), QString());
    for (const QString& day : test::kDays) {
        QVERIFY(QFile::exists(f.hamDir + day + u"_en.dat"));
        QVERIFY(QFile::exists(f.hamDir + day + u"_hd.dat"));
        QVERIFY(QFile::exists(f.hamDir + day + u"_fcc.zip")); // "Delete files" was off
    }
    QCOMPARE(test::fileBytes(f.hamDir + u"EN.dat"), en);
    QCOMPARE(test::fileBytes(f.hamDir + u"HD.dat"), hd);
    // The import ran and said how it went.
    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(f.prompter.messages.size(), 1);
    if (daily.real) {
        QCOMPARE(test::fileBytes(f.hamDir + u"AM.dat"), am);
        // Each day's amateur file lists that day's licences in EN.dat's order: the rows of
        // the week, in order, carry their classes and previous call signs line by line.
        QList<QByteArray> amLines = am.split('\n');
        amLines.removeAll(QByteArray());
        auto& db = f.app.program().dataModule().licenceDb;
        data::Statement st(
            db, QStringLiteral("SELECT sysid, opclass, prevcall FROM HEN ORDER BY rowid"));
        int i = 0;
        while (st.step()) {
            QVERIFY(i < amLines.size());
            const QList<QByteArray> a = amLines[i++].trimmed().split('|');
            QCOMPARE(st.text(0), QString::fromLatin1(a[1]));
            QCOMPARE(st.text(1), QString::fromLatin1(a[5]));
            QCOMPARE(st.text(2), QString::fromLatin1(a[15]));
        }
        QCOMPARE(i, amLines.size());
    }
}

void TestDownload::dayMissingOnServer()
{
    test::DailyServer daily;
    const QString error = daily.start({QStringLiteral("wed")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    f.fcc()->del->setChecked(true);

    bool openAtTheEnd = false;
    QStringList log;
    Fixture::confirmPath([&](QWidget* dlfrm) {
        whenRunEnds(dlfrm, [&](DownloadDialog* w) {
            // The errors stay readable until the user closes the window.
            openAtTheEnd = w->isVisible();
            log = w->slog->toPlainText().split(u'\n');
            w->closebtn->click();
        });
    });
    f.update();

    QVERIFY(openAtTheEnd);
    QCOMPARE(daily.gets().size(), 6); // Wednesday was asked for too, the others all came
    QCOMPARE(log.value(0), QStringLiteral("Status: 404"));
    QVERIFY2(log.value(1).startsWith(u"Error: "), qPrintable(log.join(u'|')));
    QCOMPARE(log.size(), 2);
    // Nothing was extracted or imported, and nothing reported as done; the day that failed
    // left no file.
    for (const QString& day : test::kDays) {
        QCOMPARE(QFile::exists(f.hamDir + day + u"_fcc.zip"), day != u"wed");
        QVERIFY(!QFile::exists(f.hamDir + day + u"_en.dat"));
    }
    QVERIFY(!QFile::exists(f.hamDir + u"EN.dat"));
    QCOMPARE(f.prompter.messages, QStringList());
    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(f.henRows(), 0);
}

void TestDownload::oldArchiveNotImportedAfterFailedDownload()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    // Nothing listens there: the size request fails and the old archive is not touched.
    f.app.program().windows().dlfrm->setSource(QUrl(QStringLiteral("https://127.0.0.1:1")),
                                               {daily.certs.authority(), 2000, 2000});
    f.fcc()->dlgroup->button(1)->setChecked(true); // Full
    const QByteArray en = "EN|1|||K0OLD|L|L1|OLD, ONE|||||||||1 MAIN ST|TOWN|IL|62701|||\r\n";
    const QByteArray hd = "HD|1|||K0OLD|A|HA|01/01/2020|01/01/2030|\r\n";
    QVERIFY(test::makeDayArchive(f.hamDir + u"l_amat.zip", en, hd));

    QStringList log;
    Fixture::confirmPath([&](QWidget* dlfrm) {
        whenRunEnds(dlfrm, [&](DownloadDialog* w) {
            log = w->slog->toPlainText().split(u'\n');
            w->closebtn->click();
        });
    });
    f.update();

    QVERIFY2(log.value(0).startsWith(u"Error: "), qPrintable(log.join(u'|')));
    QCOMPARE(f.prompter.messages, QStringList());
    QCOMPARE(f.henRows(), 0);
    QVERIFY(QFile::exists(f.hamDir + u"l_amat.zip"));
    QVERIFY(!QFile::exists(f.hamDir + u"EN.dat"));
}

void TestDownload::dayWithoutChanges()
{
    test::DailyServer daily;
    const QString error = daily.start({}, {QStringLiteral("mon")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    // What an earlier run with "Delete files after import" off left behind.
    const QByteArray stale = "EN|9|||K9OLD|L|L9|STALE, ONE|||||||||1 OLD ST|TOWN|IL|62701|||\r\n";
    const QByteArray staleHd = "HD|9|||K9OLD|A|HA|01/01/2020|01/01/2030|\r\n";
    for (const QString& name : {QStringLiteral("EN.dat"), QStringLiteral("mon_en.dat")}) {
        QFile file(f.hamDir + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stale);
    }
    for (const QString& name : {QStringLiteral("HD.dat"), QStringLiteral("mon_hd.dat")}) {
        QFile file(f.hamDir + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(staleHd);
    }
    QByteArray en;
    QTemporaryDir reference;
    for (const QString& day : test::kDays.mid(1)) {
        const QString sub = reference.filePath(day);
        QDir().mkpath(sub);
        unzipfile(sub, daily.dir.filePath(u"daily/l_am_" + day + u".zip"), false);
        en += test::fileBytes(sub + u"/EN.dat");
    }

    Fixture::confirmPath();
    f.update();

    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(test::fileBytes(f.hamDir + u"EN.dat"), en);
    QVERIFY(!QFile::exists(f.hamDir + u"mon_en.dat"));
    QVERIFY(!QFile::exists(f.hamDir + u"mon_hd.dat"));
    QCOMPARE(f.henRows(), en.count('\n'));
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY2(f.prompter.messages.first().startsWith(
                 QStringLiteral("Processed  %1 records").arg(en.count('\n'))),
             qPrintable(f.prompter.messages.first()));
}

void TestDownload::skippedDownloadSendsNothing()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    f.fcc()->skip->setChecked(true);
    f.fcc()->areagroup->button(1)->setChecked(true); // State
    ShowCounter dlShown;
    f.app.program().windows().dlfrm->installEventFilter(&dlShown);
    bool stateShown = false;
    Fixture::confirmPath([&stateShown](QWidget* statefrm) {
        stateShown = statefrm->objectName() == u"statefrm";
        child<QPushButton>(statefrm, "okbtn")->click();
    });
    f.update();

    QVERIFY(stateShown);
    QCOMPARE(dlShown.shown, 0);
    QCOMPARE(daily.server.requests(), QStringList());
}

void TestDownload::cancelledStatesDoNotOutliveTheirRun()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    f.fcc()->areagroup->button(1)->setChecked(true); // State
    Fixture::confirmPath([](QWidget* statefrm) {
        QCOMPARE(statefrm->objectName(), QStringLiteral("statefrm"));
        child<QPushButton>(statefrm, "cancelbtn")->click();
    });
    f.update();
    QCOMPARE(daily.server.requests(), QStringList());
    QCOMPARE(f.prompter.messages, QStringList());

    // The next run, National, fetches and imports as if nothing had been cancelled.
    f.fcc()->areagroup->button(0)->setChecked(true);
    Fixture::confirmPath();
    f.update();
    QCOMPARE(daily.gets().size(), 6);
    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(f.prompter.messages.size(), 1);
}

QTEST_MAIN(TestDownload)
void TestDownload::cancelledExtractionLeavesNoFiles_data()
{
    QTest::addColumn<RunState::UpdateKind>("kind");
    QTest::addColumn<QStringList>("archives");
    QTest::newRow("Full") << RunState::UpdateKind::Full
                          << QStringList{QStringLiteral("l_amat.zip")};
    QTest::newRow("Weekly") << RunState::UpdateKind::Weekly
                            << QStringList{QStringLiteral("mon_fcc.zip"),
                                           QStringLiteral("tue_fcc.zip")};
}

void TestDownload::cancelledExtractionLeavesNoFiles()
{
    // Nothing half-extracted and nothing of an earlier run may pass for this run's files.
    QFETCH(RunState::UpdateKind, kind);
    QFETCH(QStringList, archives);
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    for (const QString& name : archives)
        QVERIFY(test::makeDayArchive(d + name, "EN|1\r\n", "HD|1\r\n"));
    for (const char* old : {"EN.dat", "HD.dat"})
        QVERIFY(QFile(d + QLatin1String(old)).open(QIODevice::WriteOnly));
    const std::atomic<bool> cancel{true};
    QVERIFY(!licence::unpackArchives(
        licence::Service::Ham, kind, d, [] { return true; }, &cancel));
    QStringList left = QDir(d).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, archives);
}

#include "tst_download.moc"
