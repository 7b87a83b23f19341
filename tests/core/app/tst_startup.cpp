/*
 * Tests the two functions that put start-up trouble into words: one judges the home folder, the
 * other explains an error met while starting. Both tests are table-driven: Qt Test runs the test
 * function once for each row its _data function adds. Messages are matched by fragments, so the
 * wording around those fragments can change without breaking a row.
 */
#include "core/app/startup.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TstStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeProblem_data();
    void homeProblem();
    void startFailureText_data();
    void startFailureText();
};

void TstStartup::homeProblem_data()
{
    QTest::addColumn<QString>("home"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("said"); // empty: usable
    QTest::newRow("usable") << u"@"_s << QString();
    QTest::newRow("unset or empty") << QString() << u"HOME is not set"_s;
    QTest::newRow("relative") << u"pat"_s << u"not a full path"_s;
    QTest::newRow("missing") << u"@/gone"_s << u"does not exist"_s;
    QTest::newRow("a file") << u"@/file"_s << u"is not a folder"_s;
}

void TstStartup::homeProblem()
{
    QFETCH(QString, home);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    home.replace(u'@', dir.path());

    const QString problem = vandrel::homeProblem(home);
    if (said.isEmpty()) {
        QCOMPARE(problem, QString());
        return;
    }
    QVERIFY2(problem.contains(said), qPrintable(problem));
    // For the unset row home is empty, and contains() is true for an empty string, so this line
    // only bites on the other rows.
    QVERIFY2(problem.contains(home), qPrintable(problem));
    QVERIFY2(problem.contains(u"has made nothing"_s), qPrintable(problem));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"gone"_s)));
}

void TstStartup::startFailureText_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<qint64>("bytesFree");
    QTest::addColumn<bool>("full");
    const QString ioError = u"/home/pat/.config/Vandrel/net.db: disk I/O error"_s;
    QTest::newRow("nothing left") << ioError << qint64(0) << true;
    // 40 * 1024 is 40960 bytes: a disk need not be at exactly zero to count as full.
    QTest::newRow("a few kilobytes left") << ioError << qint64(40 * 1024) << true;
    // 8LL << 30 is 8 GiB; the LL keeps the shift from overflowing a 32-bit int.
    QTest::newRow("room left: another fault") << ioError << qint64(8LL << 30) << false;
    QTest::newRow("free space unknown") << ioError << qint64(-1) << false;
    QTest::newRow("SQLite says full")
        << u"net.db: database or disk is full"_s << qint64(-1) << true;
}

void TstStartup::startFailureText()
{
    QFETCH(QString, error);
    QFETCH(qint64, bytesFree);
    QFETCH(bool, full);
    const QString dataDir = u"/home/pat/.config/Vandrel/"_s;
    const QString text = vandrel::startFailureText(error, dataDir, bytesFree);
    // The layer's own text is never lost.
    QVERIFY(text.contains(error));
    // In the "SQLite says full" row the error itself contains "is full", so this check passes
    // there whatever is added; the sentence naming the folder is checked separately below.
    QCOMPARE(text.contains(u"is full"_s), full);
    if (full)
        QVERIFY2(text.contains(u"The disk that holds "_s + dataDir), qPrintable(text));
}

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
