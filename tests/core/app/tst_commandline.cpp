// The program's command-line mode for the club's administrator, run as the built program: it
// answers without a display, without the data directory, with the exit codes it promises.
#include "core/app/commandline.h"
#include "core/data/sharedschema.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test slot has a partner ending in _data that fills a table, and QtTest calls the slot once
// for every row. Each row starts the built program anew, so nothing carries over between rows.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roleSql_data();
    void roleSql();
    void helpAndVersion_data();
    void helpAndVersion();
};

namespace {

// runWithoutDisplay fills this by position, so the order of the fields must match its return line.
struct Finished
{
    // Looked at before exitCode, which means nothing after a crash.
    QProcess::ExitStatus status;
    int exitCode;
    QString out;
    QString err;
    QStringList homeEntries; // what the run left in its home
};

// The built program run without a display: the windows' platform would abort it if it
// started.
Finished runWithoutDisplay(const QStringList& arguments)
{
    // A new, empty home for each run. It is deleted when the function returns, so its entries have
    // to be listed in the return line.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    // Replaces an inherited value too: with "offscreen" from the environment the windows could
    // start unnoticed.
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"HOME"_s, home.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANDREL_PROGRAM), arguments);
    // False when the program did not start as well as after 30 seconds. QVERIFY cannot be used in
    // a function that returns a value, so qFatal ends the whole test run.
    if (!program.waitForFinished(30000))
        qFatal("the program did not finish");
    // Hidden entries are listed because the data directory lies below ".config", which a plain
    // listing leaves out.
    return {program.exitStatus(), program.exitCode(),
            QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError()),
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)};
}

} // namespace

void TestCommandLine::roleSql_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // what standard error holds, in part

    const QString option = u"--shared-role-sql"_s;
    const QString usage = u"usage: vandrel --shared-role-sql ROLE DATABASE\n"_s;
    QTest::newRow("plain names") << QStringList{option, u"station_w1aw"_s, u"net"_s} << 0
                                 << QString();
    // Arguments arrive as UTF-8, and names that need quoting keep their quotes.
    QTest::newRow("names to quote")
        << QStringList{option, u"Net \"Ops\"; x"_s, u"Zürich Net"_s} << 0 << QString();
    // A wrong number of names ends with 2 and the usage line; the right number with a name that
    // cannot be used ends with 1.
    QTest::newRow("no names") << QStringList{option} << 2 << usage;
    QTest::newRow("one name") << QStringList{option, u"station"_s} << 2 << usage;
    QTest::newRow("three names") << QStringList{option, u"a"_s, u"b"_s, u"c"_s} << 2 << usage;
    // An empty argument still counts as one, so this is a bad name (1) and not a missing one (2).
    QTest::newRow("empty role") << QStringList{option, QString(), u"net"_s} << 1
                                << u"vandrel: The role name \"\" cannot be used"_s;
    QTest::newRow("database name too long") << QStringList{option, u"station"_s, QString(64, u'd')}
                                            << 1 << u"vandrel: The database name"_s;
}

void TestCommandLine::roleSql()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    const Finished run = runWithoutDisplay(arguments);
    const QString& out = run.out;
    const QString& said = run.err;

    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        // The expected text comes from the same function, linked into the test: this shows that
        // names and output pass through the process unchanged, not that the SQL is right.
        QCOMPARE(out, vandrel::data::sharedRoleSql(arguments.at(1), arguments.at(2)));
        QCOMPARE(said, QString());
    } else {
        // A refused call leaves standard output empty, so a redirected file holds no partial SQL.
        QCOMPARE(out, QString());
        QVERIFY2(said.startsWith(err), qPrintable(said));
        // Exactly one line: it ends with a line break and holds no other.
        QVERIFY2(said.endsWith(u'\n') && said.count(u'\n') == 1, qPrintable(said));
    }
    // Not even the data directory was made.
    QCOMPARE(run.homeEntries, QStringList());
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("holds");

    const QString usage = u"Usage: vandrel [NEW]\n"_s;
    QTest::newRow("--help") << QStringList{u"--help"_s} << usage << u"--shared-role-sql"_s;
    QTest::newRow("-h") << QStringList{u"-h"_s} << usage << u"--version"_s;
    // What follows the question is not run.
    QTest::newRow("--help NEW") << QStringList{u"--help"_s, u"NEW"_s} << usage << u"NEW"_s;
    QTest::newRow("--version") << QStringList{u"--version"_s} << u"Vandrel 2.0.0\n"_s
                               << u"GPL-3.0-or-later"_s;
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, starts);
    QFETCH(QString, holds);

    const Finished run = runWithoutDisplay(arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(starts), qPrintable(run.out));
    QVERIFY2(run.out.contains(holds), qPrintable(run.out));
    QCOMPARE(run.err, QString());
    // The table checks only the start and one phrase; here the whole text is compared.
    if (arguments.first() == u"--version"_s)
        QCOMPARE(run.out.toUtf8(), vandrel::versionText());
    QCOMPARE(run.homeEntries, QStringList());
}

// Runs on QCoreApplication, so the test needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
