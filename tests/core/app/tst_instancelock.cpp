/*
 * Checks InstanceLock, which lets one program at a time use a data directory, against locks in
 * this process and in a second one. A Holder starts the helper program, reads the word it prints
 * about its own attempt and later ends it, either normally or by SIGKILL. The tests look at the
 * result of acquire(), the process id named as owner and whether the lock file exists. Lock files
 * are also aged, overwritten, forged or blocked, to tell a living owner from a leftover.
 */
#include "core/app/instancelock.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

using vandrel::InstanceLock;
using Result = InstanceLock::Result;

Q_DECLARE_METATYPE(InstanceLock::Result)

namespace {

// Another program holding (or trying to hold) the lock of a data directory.
class Holder
{
public:
    // Returns once the helper has printed its result, so by then its attempt at the lock is over.
    // If it does not start within 5 seconds or says nothing within 10, m_said stays empty and a
    // comparison with "acquired" or "held" fails.
    explicit Holder(const QString& dataDir)
    {
        m_proc.start(QStringLiteral(VANDREL_INSTANCE_HOLDER), {dataDir});
        if (m_proc.waitForStarted(5000) && m_proc.waitForReadyRead(10000))
            m_said = QString::fromLatin1(m_proc.readLine().trimmed());
    }
    ~Holder()
    {
        // A helper still waiting on its input, for example after a failed check ended the test
        // early, must not outlive the test with the lock in hand.
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    QString said() const { return m_said; }
    // QProcess gives 0 once the process has ended, so ask before killHard() or quit().
    qint64 pid() const { return m_proc.processId(); }
    // Ends the way a crash or a power-off does: no chance to remove the lock file.
    bool killHard()
    {
        ::kill(static_cast<pid_t>(m_proc.processId()), SIGKILL);
        // Waiting also collects the dead child; until then its process id would still exist.
        return m_proc.waitForFinished(5000);
    }
    // Ends normally, releasing the lock.
    bool quit()
    {
        // End of input ends the helper's read loop; its main() then returns 0 and destroys the
        // lock on the way out.
        m_proc.closeWriteChannel();
        return m_proc.waitForFinished(5000) && m_proc.exitCode() == 0;
    }

private:
    QProcess m_proc;
    QString m_said;
};

} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesAFreeDataDirectory_data();
    void takesAFreeDataDirectory();
    void secondLockInOneProcessIsRefusedUntilTheFirstGoes();
    void anotherProgramHoldingItIsReported();
    void oldLockOfALivingProgramStillHolds();
    void lockOfAKilledProgramIsTakenOver();
    void lockReleasedOnNormalExit();
    void directoriesAreIndependent();
    void lockNamingNoProcessIsTakenOver_data();
    void lockNamingNoProcessIsTakenOver();
    void overwrittenLockOfALivingProgramStillHolds();
    void freshAccountGetsTheWholeDataPath();
    void unmakeableLockIsUnavailable_data();
    void unmakeableLockIsUnavailable();
};

void TestInstanceLock::takesAFreeDataDirectory_data()
{
    QTest::addColumn<bool>("dataDirExists");
    QTest::newRow("data directory exists") << true;
    QTest::newRow("first start, no data directory yet") << false;
}

void TestInstanceLock::takesAFreeDataDirectory()
{
    QFETCH(bool, dataDirExists);
    vandrel::test::TempHome home;
    const QString dataDir = home.paths().dataDir;
    if (dataDirExists)
        home.makeDataDir();
    // Shows that the second row really starts without the directory, so acquire() has to make it.
    QCOMPARE(QDir(dataDir).exists(), dataDirExists);

    InstanceLock lock(dataDir);
    QCOMPARE(lock.acquire(), Result::Acquired);
    QVERIFY(lock.isHeld());
    // The file name is joined on without a separator, so dataDir has to end in a slash.
    QCOMPARE(lock.fileName(), dataDir + QStringLiteral("vandrel.lock"));
    QVERIFY(QFileInfo::exists(lock.fileName()));
    QCOMPARE(lock.ownerPid(), QCoreApplication::applicationPid());
    // Asking again while holding it is no failure.
    QCOMPARE(lock.acquire(), Result::Acquired);
}

void TestInstanceLock::secondLockInOneProcessIsRefusedUntilTheFirstGoes()
{
    vandrel::test::TempHome home;
    const QString dataDir = home.paths().dataDir;
    // Held by pointer so that the first lock can be destroyed in the middle of the test.
    auto first = std::make_unique<InstanceLock>(dataDir);
    QCOMPARE(first->acquire(), Result::Acquired);

    InstanceLock second(dataDir);
    // Both attempts come from the same process id, so the refusal cannot rest on the owner being
    // another process.
    QCOMPARE(second.acquire(), Result::HeldByOther);
    QVERIFY(!second.isHeld());
    // The refused attempt must not have removed the holder's file.
    QVERIFY(QFileInfo::exists(first->fileName()));

    first.reset();
    QVERIFY(!QFileInfo::exists(dataDir + InstanceLock::lockFileName()));
    // A refused object is not spent: it may try again once the lock is free.
    QCOMPARE(second.acquire(), Result::Acquired);
}

void TestInstanceLock::anotherProgramHoldingItIsReported()
{
    vandrel::test::TempHome home;
    home.makeDataDir();
    Holder other(home.paths().dataDir);
    QCOMPARE(other.said(), QStringLiteral("acquired"));

    InstanceLock lock(home.paths().dataDir);
    QCOMPARE(lock.acquire(), Result::HeldByOther);
    QCOMPARE(lock.ownerPid(), other.pid());

    // And the other way round: a program started while this one holds the lock is refused.
    QVERIFY(other.quit());
    QCOMPARE(lock.acquire(), Result::Acquired);
    Holder late(home.paths().dataDir);
    QCOMPARE(late.said(), QStringLiteral("held"));
}

void TestInstanceLock::oldLockOfALivingProgramStillHolds()
{
    // A net runs for hours: a lock file written long ago by a program that still runs is
    // not stale.
    vandrel::test::TempHome home;
    home.makeDataDir();
    Holder other(home.paths().dataDir);
    QCOMPARE(other.said(), QStringLiteral("acquired"));
    QFile file(home.paths().dataDir + InstanceLock::lockFileName());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Three hours back, 10800 seconds: a rule that drops locks by age alone would take this one.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600),
                             QFileDevice::FileModificationTime));
    file.close();

    InstanceLock lock(home.paths().dataDir);
    QCOMPARE(lock.acquire(), Result::HeldByOther);
    QVERIFY(QFileInfo::exists(file.fileName()));
}

void TestInstanceLock::lockOfAKilledProgramIsTakenOver()
{
    vandrel::test::TempHome home;
    home.makeDataDir();
    const QString dataDir = home.paths().dataDir;
    Holder crashed(dataDir);
    QCOMPARE(crashed.said(), QStringLiteral("acquired"));
    // Read now, because the id is 0 after the kill.
    const qint64 deadPid = crashed.pid();
    QVERIFY(crashed.killHard());
    // The dead program's file is still there, naming it.
    QVERIFY(QFileInfo::exists(dataDir + InstanceLock::lockFileName()));

    InstanceLock lock(dataDir);
    // Before acquire() the owner comes from the file the killed helper left; afterwards it is this
    // process.
    QCOMPARE(lock.ownerPid(), deadPid);
    QCOMPARE(lock.acquire(), Result::Acquired);
    QCOMPARE(lock.ownerPid(), QCoreApplication::applicationPid());

    // The taken-over lock protects as any other.
    Holder next(dataDir);
    QCOMPARE(next.said(), QStringLiteral("held"));
}

void TestInstanceLock::lockReleasedOnNormalExit()
{
    vandrel::test::TempHome home;
    home.makeDataDir();
    Holder first(home.paths().dataDir);
    QCOMPARE(first.said(), QStringLiteral("acquired"));
    QVERIFY(first.quit());
    // Unlike after a kill, the file is gone, so the next program starts with nothing to take over.
    QVERIFY(!QFileInfo::exists(home.paths().dataDir + InstanceLock::lockFileName()));
    Holder second(home.paths().dataDir);
    QCOMPARE(second.said(), QStringLiteral("acquired"));
}

void TestInstanceLock::directoriesAreIndependent()
{
    vandrel::test::TempHome one;
    const QString dirOne = one.paths().dataDir;
    vandrel::test::TempHome two;
    const QString dirTwo = two.paths().dataDir;
    // Two locks in one process do not get in each other's way here: what excludes is the
    // directory.
    InstanceLock a(dirOne);
    InstanceLock b(dirTwo);
    QCOMPARE(a.acquire(), Result::Acquired);
    QCOMPARE(b.acquire(), Result::Acquired);
}

void TestInstanceLock::lockNamingNoProcessIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty, as a power cut leaves it") << QByteArray();
    QTest::newRow("zeros") << QByteArray(64, '\0');
    QTest::newRow("text") << QByteArray("garbage\nmore garbage\n");
    // To kill(), ids of 0 and below mean process groups, not one process: 0 is the caller's own
    // group. A check for a living owner that passed them on could find one.
    QTest::newRow("negative process id") << QByteArray("-42\nvandrel\nhost\n");
    QTest::newRow("process id 0") << QByteArray("0\nvandrel\n\n");
}

void TestInstanceLock::lockNamingNoProcessIsTakenOver()
{
    QFETCH(QByteArray, content);
    vandrel::test::TempHome home;
    home.makeDataDir();
    const QString path = home.paths().dataDir + InstanceLock::lockFileName();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();

    InstanceLock lock(home.paths().dataDir);
    QCOMPARE(lock.acquire(), Result::Acquired);
    QCOMPARE(lock.ownerPid(), QCoreApplication::applicationPid());

    // And it protects as any other.
    Holder next(home.paths().dataDir);
    QCOMPARE(next.said(), QStringLiteral("held"));
}

void TestInstanceLock::overwrittenLockOfALivingProgramStillHolds()
{
    // Whatever the file says, a program that runs and holds it keeps it.
    vandrel::test::TempHome home;
    home.makeDataDir();
    Holder other(home.paths().dataDir);
    QCOMPARE(other.said(), QStringLiteral("acquired"));
    QFile file(home.paths().dataDir + InstanceLock::lockFileName());
    // Truncating rewrites the same file in place. The text alone would count as a leftover, as the
    // "text" row above shows, so the living holder must be noticed by something other than the
    // content.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write("garbage") > 0);
    file.close();

    InstanceLock lock(home.paths().dataDir);
    QCOMPARE(lock.acquire(), Result::HeldByOther);
    QVERIFY(QFileInfo::exists(file.fileName()));
    QVERIFY(other.quit());
}

void TestInstanceLock::freshAccountGetsTheWholeDataPath()
{
    // A new account has no ~/.config yet: the lock is taken all the same, before any data.
    vandrel::test::TempHome home;
    // Takes .config away with anything in it, so two levels, .config and Vandrel, have to be made.
    QVERIFY(QDir(home.home() + QStringLiteral("/.config")).removeRecursively());
    InstanceLock lock(home.paths().dataDir);
    QCOMPARE(lock.acquire(), Result::Acquired);
    QVERIFY(QFileInfo::exists(lock.fileName()));
    Holder second(home.paths().dataDir);
    QCOMPARE(second.said(), QStringLiteral("held"));
}

void TestInstanceLock::unmakeableLockIsUnavailable_data()
{
    QTest::addColumn<QString>("inTheWay"); // below the home folder, made a file or a folder
    QTest::addColumn<bool>("asFolder");
    // The first row stops the data directory from being made; the second leaves the directory but
    // blocks the file itself.
    QTest::newRow("a file named .config") << QStringLiteral(".config") << false;
    QTest::newRow("a folder named vandrel.lock")
        << QStringLiteral(".config/Vandrel/vandrel.lock") << true;
}

void TestInstanceLock::unmakeableLockIsUnavailable()
{
    QFETCH(QString, inTheWay);
    QFETCH(bool, asFolder);
    vandrel::test::TempHome home;
    QVERIFY(QDir(home.home() + QStringLiteral("/.config")).removeRecursively());
    const QString path = home.home() + u'/' + inTheWay;
    if (asFolder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    InstanceLock lock(home.paths().dataDir);
    QCOMPARE(lock.acquire(), Result::Unavailable);
    QVERIFY(!lock.isHeld());
    QVERIFY(!lock.problem().isEmpty());
    // Not taken for another program's lock, and nothing removed.
    QCOMPARE(QFileInfo(path).isDir(), asFolder);
    // The text for the operator has to carry the cause that problem() gives.
    QVERIFY(InstanceLock::unavailableMessage(home.paths().dataDir, lock.problem())
                .contains(lock.problem()));
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
