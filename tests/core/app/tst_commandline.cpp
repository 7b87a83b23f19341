// The program's command-line mode for the club's administrator, run as the built program: it
// answers without a display, without the data directory, with the exit codes it promises.
#include "core/data/sharedschema.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roleSql_data();
    void roleSql();
};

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
    QTest::newRow("no names") << QStringList{option} << 2 << usage;
    QTest::newRow("one name") << QStringList{option, u"station"_s} << 2 << usage;
    QTest::newRow("three names") << QStringList{option, u"a"_s, u"b"_s, u"c"_s} << 2 << usage;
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

    // No display to open: the windows' platform would abort the program if it started.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"HOME"_s, home.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANDREL_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString said = QString::fromUtf8(program.readAllStandardError());

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    if (exitCode == 0) {
        QCOMPARE(out, vandrel::data::sharedRoleSql(arguments.at(1), arguments.at(2)));
        QCOMPARE(said, QString());
    } else {
        QCOMPARE(out, QString());
        QVERIFY2(said.startsWith(err), qPrintable(said));
        QVERIFY2(said.endsWith(u'\n') && said.count(u'\n') == 1, qPrintable(said));
    }
    // Not even the data directory was made.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
