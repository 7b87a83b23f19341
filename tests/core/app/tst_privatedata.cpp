// The data directory as the running program leaves it: the club's roster and the net's history
// are their owner's alone, whatever the umask, and an older installation is brought to that.
#include "core/app/clock.h"
#include "core/app/privatedata.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace vandrel;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// Every folder and file below dir (itself included) whose mode lets anyone but its owner in,
// as "name mode"; links are not looked through.
QStringList openToOthers(const QString& dir)
{
    QStringList open;
    const auto check = [&open, &dir](const QString& path) {
        const mode_t mode = modeOf(path);
        const mode_t want = S_ISDIR(mode) ? 0700 : 0600;
        if ((S_ISDIR(mode) || S_ISREG(mode)) && (mode & 07777) != want)
            open << QDir(dir).relativeFilePath(path) + u' ' + QString::number(mode & 07777, 8);
    };
    check(dir);
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return open;
}

void setMode(const QString& path, mode_t mode)
{
    QVERIFY2(::chmod(QFile::encodeName(path).constData(), mode) == 0, qPrintable(path));
}

} // namespace

class TestPrivateData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runningProgram_data();
    void runningProgram();
    void linksAreLeftAlone();
};

void TestPrivateData::runningProgram_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("installed"); // a data directory from an earlier version, left open
    QTest::newRow("first start, umask 022") << 022 << false;
    QTest::newRow("first start, umask 077") << 077 << false;
    QTest::newRow("first start, umask 000") << 0 << false;
    QTest::newRow("earlier installation, umask 022") << 022 << true;
}

void TestPrivateData::runningProgram()
{
    QFETCH(int, umask);
    QFETCH(bool, installed);
    test::TempHome home;
    const AppPaths paths = home.paths();
    const QString data = paths.dataDir;
    QStringList expected{u"vandrel.lock"_s, u"net.db"_s, u"fcc.db"_s, u"download/ham"_s};
    if (installed) {
        // What an earlier version left: settings saved, databases made, every mode open.
        {
            RunState run;
            Settings s(paths, run);
            s.loadcfg();
            s.record().orgname = SettingsRecord::fit(u"Test Club"_s);
            s.save();
            FixedClock clock(QDateTime(QDate(2026, 7, 3), QTime(19, 5)));
            data::DataModule dm(paths, clock);
            dm.openDatabases();
        }
        test::writeAll(paths.file(u"window.ini"_s), "[mainfrm]\n");
        test::writeAll(paths.file(u"shared.ini"_s), "[shared]\nuse=false\n");
        test::writeAll(paths.file(u"export/QZexport.zip"_s), "PK");
        QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            setMode(path, it.fileInfo().isDir() ? 0755 : 0644);
        }
        setMode(data, 0755);
        expected << u"net.cfg"_s << u"window.ini"_s << u"shared.ini"_s;
        QVERIFY(!openToOthers(data).isEmpty());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.home());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([umask] { ::umask(mode_t(umask)); });
    program.start(QStringLiteral(VANDREL_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // Running: waiting in the Organization window, or in the main window.
    const auto made = [&] {
        for (const QString& name : expected)
            if (!QFileInfo::exists(paths.file(name)))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(made() || program.state() == QProcess::NotRunning, 30000);
    QCOMPARE(program.state(), QProcess::Running);
    // What the start makes after its files (journals, the window's first showing) is in too.
    QTest::qWait(300);
    const QStringList open = openToOthers(data);
    program.kill();
    program.waitForFinished();
    QVERIFY2(open.isEmpty(), qPrintable(open.join(u", "_s)));
}

void TestPrivateData::linksAreLeftAlone()
{
    // A link in the data directory to a file of the user's elsewhere: that file keeps its mode.
    test::TempHome home;
    home.makeDataDir();
    const QString outside = home.home() + u"/notes.txt"_s;
    test::writeAll(outside, "73");
    setMode(outside, 0644);
    const QString link = home.paths().file(u"notes"_s);
    QVERIFY(QFile::link(outside, link));
    test::writeAll(home.paths().file(u"net.cfg"_s), "x");
    setMode(home.paths().file(u"net.cfg"_s), 0664);

    QCOMPARE(makeDataDirPrivate(home.paths().dataDir), QString());

    QCOMPARE(modeOf(outside) & 07777, mode_t(0644));
    QVERIFY(S_ISLNK(modeOf(link)));
    QCOMPARE(openToOthers(home.paths().dataDir), QStringList());
}

QTEST_GUILESS_MAIN(TestPrivateData)
#include "tst_privatedata.moc"
