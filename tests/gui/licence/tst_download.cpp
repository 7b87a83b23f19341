// "Download and update" of the licence window against a local HTTPS server: the weekly HAM
// update end to end, a day missing on the server, and a skipped download.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "downloadfixture.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/licence/dlfrm.h"
#include "gui/licence/fccfrm.h"
#include "gui/session/mainfrm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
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
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

struct Fixture
{
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2025, 9, 20), QTime(10, 0))};
    test::ScriptedPrompter prompter;
    std::unique_ptr<Program> program;
    QString hamDir;

    explicit Fixture(const test::DailyServer& daily)
    {
        const AppPaths paths = home.paths();
        {
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().defmode = 1;
            s.record().dldir = SettingsRecord::fit(home.home() + u"/dl/");
            s.savecfg();
        }
        hamDir = home.home() + u"/dl/ham/";
        QDir().mkpath(hamDir);
        program = std::make_unique<Program>(paths, QStringList{QStringLiteral("vandrel")}, clock,
                                            prompter);
        // Showing the main window loads the settings and opens the databases.
        program->mainfrm().show();
        QTRY_VERIFY(program->mainfrm().formShown());
        program->windows().dlfrm->setSource(daily.server.baseUrl(),
                                            {daily.certs.authority(), 10000, 10000});
        Tfccfrm* w = fcc();
        w->servgroup->button(1)->setChecked(true); // HAM
        w->dlgroup->button(0)->setChecked(true);   // Weekly
        w->areagroup->button(0)->setChecked(true); // National
        w->del->setChecked(false);
    }

    Tfccfrm* fcc() const { return program->windows().fccfrm; }

    // Confirms the download-path window, then runs `next` (if any) for the following one.
    static void confirmPath(std::function<void(QWidget*)> next = {})
    {
        whenModal([next](QWidget* pathfrm) {
            QCOMPARE(pathfrm->objectName(), QStringLiteral("pathfrm"));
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
    void skippedDownloadSendsNothing();
};

void TestDownload::weeklyHamUpdate()
{
    test::DailyServer daily;
    const QString error = daily.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    // What each day's archive holds, extracted on its own for comparison.
    QTemporaryDir reference;
    QByteArray en, hd;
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
    }

    Fixture::confirmPath();
    f.fcc()->dlbtnClick();

    QStringList expected;
    for (const QString& day : test::kDays)
        expected << u"/download/pub/uls/daily/l_am_" + day + u".zip";
    QCOMPARE(daily.gets(), expected);
    QCOMPARE(f.program->run().updateKind, RunState::UpdateKind::Weekly);
    QCOMPARE(f.program->windows().dlfrm->slog->toPlainText(), QString());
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
}

void TestDownload::dayMissingOnServer()
{
    test::DailyServer daily;
    const QString error = daily.start({QStringLiteral("wed")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Fixture f(daily);
    f.fcc()->del->setChecked(true);

    Fixture::confirmPath();
    QVERIFY_THROWS_EXCEPTION(IoError, f.fcc()->dlbtnClick());

    QCOMPARE(daily.gets().size(), 6); // Wednesday was asked for too, the others all came
    const QStringList log = f.program->windows().dlfrm->slog->toPlainText().split(u'\n');
    QCOMPARE(log.value(0), QStringLiteral("Status: 404"));
    QVERIFY2(log.value(1).startsWith(u"Error: "), qPrintable(log.join(u'|')));
    // Monday and Tuesday were extracted, renamed and their archives deleted; the run ended
    // at Wednesday's empty archive, which stays, and nothing was imported.
    for (const QString& day : {QStringLiteral("mon"), QStringLiteral("tue")}) {
        QVERIFY(QFile::exists(f.hamDir + day + u"_en.dat"));
        QVERIFY(!QFile::exists(f.hamDir + day + u"_fcc.zip"));
    }
    QVERIFY(QFile::exists(f.hamDir + u"wed_fcc.zip"));
    QVERIFY(!QFile::exists(f.hamDir + u"wed_en.dat"));
    QVERIFY(!QFile::exists(f.hamDir + u"thu_en.dat"));
    QVERIFY(QFile::exists(f.hamDir + u"thu_fcc.zip"));
    QCOMPARE(f.prompter.messages, QStringList());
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
    f.program->windows().dlfrm->installEventFilter(&dlShown);
    bool stateShown = false;
    Fixture::confirmPath([&stateShown](QWidget* statefrm) {
        stateShown = statefrm->objectName() == u"statefrm";
        child<QPushButton>(statefrm, "okbtn")->click();
    });
    f.fcc()->dlbtnClick();

    QVERIFY(stateShown);
    QCOMPARE(dlShown.shown, 0);
    QCOMPARE(daily.server.requests(), QStringList());
    QCOMPARE(f.program->run().updateKind, RunState::UpdateKind::Full); // not set when skipped
}

QTEST_MAIN(TestDownload)
#include "tst_download.moc"
