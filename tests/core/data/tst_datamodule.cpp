// The data module on real database files: creating them from the templates, refusing broken
// files, and the record rules that run on every post.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/schema.h"
#include "core/data/sharedchange.h"
#include "licencelines.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <sqlite3.h>

using namespace vandrel;
using vandrel::test::readAll;
using namespace vandrel::data;
using namespace Qt::StringLiterals;
using State = TableCursor::State;

namespace {

// The main window as the rules see it: records what they tell by the data module's signals,
// and answers whether a session runs here as the session workflow would.
class RecordingView final
{
public:
    // Signals sent before this call are not recorded, so the tests call it right after
    // openDatabases(). The lambdas keep a pointer to this view, so it has to stay where it is
    // while the data module can still signal.
    void watch(DataModule& dm)
    {
        // The answer is read from running whenever the data module asks, so a test can change it
        // after watch(); sessionButtonRules() does that halfway through.
        dm.setRunsOwnSession([this] { return running; });
        QObject::connect(&dm, &DataModule::sessionButtonsChanged, &dm, [this](bool n, bool e) {
            newEnabled = n;
            endEnabled = e;
        });
        QObject::connect(&dm, &DataModule::sessionEdited, &dm, [this] { saveEnabled = true; });
        QObject::connect(&dm, &DataModule::checkinCountChanged, &dm, [this](int n) { count = n; });
        // The signal is taken as a hint to ask again: items holds the list as it was at the last
        // restart. A roster change that sent no such signal would leave the old list here and fail
        // quickSearchListFollowsRoster().
        QObject::connect(&dm, &DataModule::rosterRestarted, &dm,
                         [this, &dm] { items = dm.quickSearchItems(); });
    }

    bool running = false;
    // These start as the opposite of what sessionButtonRules() expects after append() (New off,
    // End on), so a signal that never comes cannot pass for a right one.
    bool newEnabled = true, endEnabled = false, saveEnabled = false;
    // No count can be -1, so a later 0 proves that the data module announced an empty list.
    int count = -1;
    QStringList items;
};

// Creates the file or replaces its whole content; empty bytes leave a file of length zero. It
// makes no folders, so the caller needs the data folder to exist. The file is closed on return and
// can be read at once. A failing QVERIFY here leaves only this helper: the test is marked failed
// but runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The last argument is milliseconds: 19:05:09.045. The fraction lets the tests see whether stamps
// keep their milliseconds, and the whole seconds give the 20260703-190509 in the names of files
// set aside.
const QDateTime kJuly3 = QDateTime(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// Stores a session through the cursor, so the rules that run on post apply. After the post the
// newest session is current, which need not be the one just added: see
// sessionsNewestFirstAndNormalised().
void addSession(DataModule& dm, const QString& id, const QString& date, const QDateTime& mod)
{
    dm.sessions.append();
    dm.sessions.setValue(QStringLiteral("session"), id);
    dm.sessions.setValue(QStringLiteral("date"), date);
    dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("Test Net"));
    dm.sessions.setValue(QStringLiteral("mod"), mod);
    dm.sessions.post();
}

// Adds a check-in to the session that is current in dm.sessions, so one must exist and be the
// right one. The date is copied from it, while the session identifier and the arrival stamp are
// left for the post to fill in.
void addCheckin(DataModule& dm, const QString& call, const QString& name)
{
    dm.checkins.append();
    dm.checkins.setValue(QStringLiteral("callsign"), call);
    dm.checkins.setValue(QStringLiteral("name"), name);
    dm.checkins.setValue(QStringLiteral("date"), dm.sessions.value(QStringLiteral("date")));
    dm.checkins.post();
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void templatesCopiedIntoEmptyDataDir();
    void dataDirCreatedInNewAccount();
    void emptyNetDbReplaced();
    void existingDatabasesNeverOverwritten();
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row of it.
    void replacedNetDbTakesNoOldLog_data();
    void replacedNetDbTakesNoOldLog();
    void templatesUseRollbackJournal();
    void damagedLicenceDbSetAside_data();
    void damagedLicenceDbSetAside();
    void unreachableLicenceDbKept();
    void brokenNetDbIsReportedAndKept();
    void missingTemplateIsReported();
    void dataDirUncreatableIsReported();
    void sessionsNewestFirstAndNormalised();
    void checkinsFollowSessionAndDate();
    void checkinStampsAndNormalisation();
    void tickedFlagStoredAtOnce();
    void peopleRules_data();
    void peopleRules();
    void quickSearchListFollowsRoster();
    void cursorsAndModelsShowTheSameRows_data();
    void cursorsAndModelsShowTheSameRows();
    void refusedTickBlocksNoCheckin();
    void sessionButtonRules();
    void sessionListFollowsEveryWriter();
    void licenceLookupUsesIndex();
    void olderFilesMigratedOnOpen_data();
    void olderFilesMigratedOnOpen();
    void newerFilesRefused_data();
    void newerFilesRefused();
    void failingMigrationRollsBack();
    void compressShrinksLicenceDb();
};

// The first start on an empty data folder: both files come from the templates, and the cursors
// open on them.
void TestDataModule::templatesCopiedIntoEmptyDataDir()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    const AppPaths p = home.paths();
    // net.db is the template's copy switched to write-ahead logging, which rewrites its
    // header: its schema is the template's.
    const auto schemaOf = [](const QString& path) {
        // A connection of its own, read-only, so that looking at a file does not change it.
        // Sorting by name makes the two lists comparable whatever order the objects were created
        // in.
        Connection db;
        db.openReadOnly(path);
        QStringList out;
        Statement st(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
        while (st.step())
            out << st.text(0) + u' ' + st.text(1) + u' ' + st.text(2);
        return out;
    };
    QCOMPARE(schemaOf(p.file(QStringLiteral("net.db"))),
             schemaOf(test::templateDir() + QStringLiteral("net.db1")));
    QCOMPARE(dm.netDb.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("wal"));
    // Comparing bytes works for fcc.db because opening it writes nothing: a changed journal mode,
    // a migration or a new version number would all show here.
    QCOMPARE(readAll(p.file(QStringLiteral("fcc.db"))),
             readAll(test::templateDir() + QStringLiteral("fcc.db1")));
    QVERIFY(dm.members.isActive() && dm.nets.isActive() && dm.sessions.isActive() &&
            dm.checkins.isActive());
    QVERIFY(dm.gmrsLicences.isActive() && dm.hamLicences.isActive());
    QVERIFY(dm.licenceProblem().isEmpty());
    // The templates are of the newest version: a fresh installation needs no migration (fcc.db
    // above is still the template's bytes).
    QCOMPARE(dm.netDb.scalar(QStringLiteral("PRAGMA user_version")).toInt(),
             schemaVersion(netMigrations()));
    QCOMPARE(dm.licenceDb.scalar(QStringLiteral("PRAGMA user_version")).toInt(),
             schemaVersion(licenceMigrations()));
}

void TestDataModule::dataDirCreatedInNewAccount()
{
    // A fresh account may have no ~/.config yet.
    test::TempHome home;
    // Takes the folder away with all that is in it, so openDatabases() cannot count on finding it.
    QDir(home.home() + QStringLiteral("/.config")).removeRecursively();
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    QVERIFY(QFileInfo::exists(home.paths().file(QStringLiteral("net.db"))));
    QVERIFY(dm.sessions.isActive());
}

// SQLite opens a file of length zero without complaint, as a database without tables. The size
// therefore has to be noticed before the open, or the cursors would find no sessions table.
void TestDataModule::emptyNetDbReplaced()
{
    test::TempHome home;
    home.makeDataDir();
    const AppPaths p = home.paths();
    writeFile(p.file(QStringLiteral("net.db")), {});
    FixedClock clock(kJuly3);
    DataModule dm(p, clock);
    dm.openDatabases();
    QVERIFY(QFileInfo(p.file(QStringLiteral("net.db"))).size() > 0);
    QVERIFY(dm.sessions.isActive());
}

// Two program runs on the same data folder. The inner block closes the first module before the
// second opens the files; had the second copied the template again, the count would be 0.
void TestDataModule::existingDatabasesNeverOverwritten()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    {
        DataModule dm(home.paths(), clock);
        dm.openDatabases();
        addSession(dm, QStringLiteral("ABC"), QStringLiteral("07/03/2026"), kJuly3);
    }
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    QCOMPARE(dm.sessions.rowCount(), 1);
    QCOMPARE(dm.sessions.text(QStringLiteral("session")), QStringLiteral("ABC"));
}

// Three ways for net.db to become new: the program's own reset, a file cut to nothing and a file
// removed. The last two touch net.db alone and leave its log lying beside it.
void TestDataModule::replacedNetDbTakesNoOldLog_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("NEW") << QStringLiteral("reset");
    QTest::newRow("net.db emptied") << QStringLiteral("empty");
    QTest::newRow("net.db deleted by hand") << QStringLiteral("delete");
}

void TestDataModule::replacedNetDbTakesNoOldLog()
{
    // A program killed with net.db open leaves its latest commits in net.db-wal; a net.db
    // made afresh from the template must not take them in.
    QFETCH(QString, how);
    test::TempHome home;
    const AppPaths p = home.paths();
    const QString net = p.file(QStringLiteral("net.db"));
    // The journal mode is kept in the database file, so the helper started below writes to a log
    // without asking for one. Closing this module, as the last connection, folds its own log in,
    // so the log found later is the helper's.
    FixedClock clock(kJuly3);
    {
        DataModule dm(p, clock);
        dm.openDatabases(); // puts net.db into write-ahead-log mode
    }
    QProcess killed;
    // The helper stores W1OLD in members and kills itself as soon as post() returns. SQLite gets
    // no chance to close the connection and move the log into net.db.
    killed.start(QStringLiteral(VANDREL_POSTKILL_HELPER), {net, QStringLiteral("W1OLD")});
    QVERIFY(killed.waitForFinished(30000));
    // Tells the intended kill from a helper that gave up: with wrong arguments it returns 2, which
    // counts as a normal exit.
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // The condition the test stands on: without a filled log the checks below would pass and prove
    // nothing.
    QVERIFY2(QFileInfo(net + QStringLiteral("-wal")).size() > 0, "the kill left no log");

    if (how == QStringLiteral("reset"))
        resetfiles(p);
    else if (how == QStringLiteral("empty"))
        writeFile(net, {});
    else
        QVERIFY(QFile::remove(net));
    DataModule dm(p, clock);
    dm.openDatabases();
    // W1OLD would be counted here if the old log had been read into the new file. The next line
    // asks the database itself, so the cursor's own view is not the sole witness.
    QCOMPARE(dm.members.rowCount(), 0);
    QCOMPARE(dm.netDb.scalar(QStringLiteral("SELECT count(*) FROM members")).toInt(), 0);
    // Pages of an old log laid over a different file can leave it inconsistent even where the row
    // count looks right. SQLite answers with the single word ok when it finds nothing wrong.
    QCOMPARE(dm.netDb.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

void TestDataModule::templatesUseRollbackJournal()
{
    // A template in write-ahead-log mode could not be read without writing its -shm beside
    // it, in a folder the user may not write to; its copies would start in that mode too.
    QTemporaryDir dir;
    for (const QString& name : {QStringLiteral("net.db1"), QStringLiteral("fcc.db1")}) {
        const QByteArray bytes = readAll(test::templateDir() + name);
        // SQLite's file header is 100 bytes long; this also keeps the two at() calls below within
        // the array.
        QVERIFY(bytes.size() > 100);
        // Header bytes 18 and 19: file format versions, 1 for the rollback journal, 2 for WAL.
        QCOMPARE(int(bytes.at(18)), 1);
        QCOMPARE(int(bytes.at(19)), 1);
        const QString copy = dir.filePath(name);
        writeFile(copy, bytes);
        // Uses the SQLite library directly, so that no setting made by Connection can take part in
        // the result.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY,
                                 nullptr),
                 SQLITE_OK);
        // Opening alone does not read the file. The query makes SQLite read the header and the
        // schema, which is where a log mode would matter.
        QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        // The filter picks companions of the copy, such as net.db1-wal or net.db1-shm; reading
        // must have left none behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(name + u'-'), QStringList());
    }
}

// Five contents that cannot serve as a licence database, from no bytes at all to a sound database
// that lacks one of the two tables.
void TestDataModule::damagedLicenceDbSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Builds a real database from the SQL and returns its bytes. It is closed before the read, so
    // the file is complete, and the temporary folder goes when the lambda returns.
    const auto database = [](const char* sql) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.db"));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return readAll(path);
    };
    // Random bytes from 0 to 255, new on every run. The test compares the set-aside copy with this
    // same array, so it needs no fixed content.
    QByteArray junk(8192, '\0');
    for (char& c : junk)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // The first 100 bytes stay as they are, so the file still passes for an SQLite database. Bytes
    // 100 to 499 are overwritten at equal length, and the damage shows when the schema is read.
    QByteArray malformed = readAll(test::templateDir() + QStringLiteral("fcc.db1"));
    // The schema's page: its b-tree header (after the 100-byte file header) made nonsense.
    malformed.replace(100, 400, QByteArray(400, '\xee'));

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not a database") << junk;
    QTest::newRow("malformed") << malformed;
    QTest::newRow("without tables") << database("CREATE TABLE x (a)");
    // HEN is there and GEN is not: finding one of the two tables is not enough to accept the file.
    QTest::newRow("without GEN") << database("CREATE TABLE HEN (callsign)");
}

// A licence database can be had again, so a bad one is moved away and the program starts. The net
// data must come through untouched, which the bytes of net.db show.
void TestDataModule::damagedLicenceDbSetAside()
{
    QFETCH(QByteArray, bytes);
    test::TempHome home;
    const AppPaths p = home.paths();
    const QString net = p.file(QStringLiteral("net.db"));
    const QString fcc = p.file(QStringLiteral("fcc.db"));
    FixedClock clock(kJuly3);
    {
        DataModule dm(p, clock);
        dm.openDatabases();
        addSession(dm, QStringLiteral("ABC"), QStringLiteral("07/03/2026"), kJuly3);
    }
    // Read after the module above has closed, so net.db holds the session itself and not merely a
    // log beside it.
    const QByteArray netBefore = readAll(net);
    writeFile(fcc, bytes);
    // SQLite looks for a journal by the name of its database. One belonging to the damaged file
    // must not stay where it would be taken for the new file's.
    writeFile(fcc + QStringLiteral("-journal"), "left by a crash");

    // Made from the fixed clock: 3 July 2026, 19:05:09, without the milliseconds.
    const QString stamped = fcc + QStringLiteral(".damaged-20260703-190509");
    // Two starts with the clock standing still. The first finds the stamped name free; the second
    // finds it taken and must go on to the name ending in -2.
    for (const QString& aside : QStringList{stamped, stamped + QStringLiteral("-2")}) {
        DataModule dm(p, clock);
        dm.openDatabases();
        // Set aside, not deleted; a new licence database in its place, without the old journal.
        QCOMPARE(readAll(aside), bytes);
        QCOMPARE(readAll(fcc), readAll(test::templateDir() + QStringLiteral("fcc.db1")));
        QVERIFY(!QFileInfo::exists(fcc + QStringLiteral("-journal")));
        QVERIFY(dm.gmrsLicences.isActive() && dm.hamLicences.isActive());
        // The user is told the full path of the copy, not just that something was wrong.
        QVERIFY2(dm.licenceProblem().contains(QStringLiteral("set aside as ") + aside),
                 qPrintable(dm.licenceProblem()));
        // The net data is left as it was.
        QCOMPARE(dm.sessions.rowCount(), 1);
        // Closed first, so that net.db is complete on disk when its bytes are compared with those
        // from before.
        dm.closeDatabases();
        QCOMPARE(readAll(net), netBefore);
        // Damaged again within the same second: the first copy stays.
        writeFile(fcc, bytes);
        writeFile(fcc + QStringLiteral("-journal"), "left by a crash");
    }
}

void TestDataModule::unreachableLicenceDbKept()
{
    // A file that cannot be opened now is not known to be damaged: it is reported and kept.
    test::TempHome home;
    home.makeDataDir();
    const AppPaths p = home.paths();
    // A folder in the file's place: SQLite cannot open it, whatever rights the user has, and
    // nothing can be learnt about its content.
    QVERIFY(QDir().mkpath(p.file(QStringLiteral("fcc.db"))));
    FixedClock clock(kJuly3);
    DataModule dm(p, clock);
    dm.openDatabases();
    QVERIFY(dm.sessions.isActive());
    QVERIFY(!dm.hamLicences.isActive());
    QVERIFY(dm.licenceProblem().contains(p.file(QStringLiteral("fcc.db"))));
    QVERIFY(!dm.licenceProblem().contains(QStringLiteral("set aside")));
    QVERIFY(QFileInfo(p.file(QStringLiteral("fcc.db"))).isDir());
    // Set-aside copies are named fcc.db.damaged and so on; the pattern would catch one under any
    // other ending too.
    QCOMPARE(QDir(p.dataDir).entryList({QStringLiteral("fcc.db.*")}), QStringList());
}

// The opposite of the licence database: nothing can replace the net data, so openDatabases()
// throws instead of starting on a fresh file, and the broken one stays byte for byte.
void TestDataModule::brokenNetDbIsReportedAndKept()
{
    test::TempHome home;
    home.makeDataDir();
    const QString net = home.paths().file(QStringLiteral("net.db"));
    QByteArray junk(8192, '\0');
    for (char& c : junk)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    writeFile(net, junk);
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    try {
        dm.openDatabases();
        QFAIL("a file that is no database was opened");
    } catch (const DbError& e) {
        // The message must name the file, or the user would not know which one to look after.
        QVERIFY2(e.text().contains(net), qPrintable(e.text()));
    }
    QCOMPARE(readAll(net), junk);
}

void TestDataModule::missingTemplateIsReported()
{
    test::TempHome home;
    AppPaths p = home.paths();
    QTemporaryDir emptyProgramDir;
    // The slash at the end is needed because file names are appended to programDir directly, as
    // the check below does with net.db1.
    p.programDir = emptyProgramDir.path() + u'/';
    FixedClock clock(kJuly3);
    DataModule dm(p, clock);
    try {
        dm.openDatabases();
        QFAIL("started without templates");
    } catch (const IoError& e) {
        QVERIFY2(e.text().contains(p.programDir + QStringLiteral("net.db1")), qPrintable(e.text()));
    }
    // A failed copy must not leave an empty or partial net.db that the next start would find.
    QVERIFY(!QFileInfo::exists(p.file(QStringLiteral("net.db"))));
}

void TestDataModule::dataDirUncreatableIsReported()
{
    test::TempHome home;
    AppPaths p = home.paths();
    // A plain file where a parent folder should be.
    writeFile(home.home() + QStringLiteral("/blocked"), "x");
    // The path leads through a plain file, so no folder can be made there even by a user whom
    // permissions do not stop.
    p.dataDir = home.home() + QStringLiteral("/blocked/Vandrel/");
    FixedClock clock(kJuly3);
    DataModule dm(p, clock);
    QVERIFY_THROWS_EXCEPTION(IoError, dm.openDatabases());
}

void TestDataModule::sessionsNewestFirstAndNormalised()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    // Stored as first, third, second, so the expected order A3, A2, A1 cannot come about by the
    // order of storing or its reverse.
    addSession(dm, QStringLiteral("A1"), QStringLiteral("07/01/2026"), kJuly3.addDays(-2));
    addSession(dm, QStringLiteral("A3"), QStringLiteral("07/03/2026"), kJuly3);
    addSession(dm, QStringLiteral("A2"), QStringLiteral("07/02/2026"), kJuly3.addDays(-1));
    // After every store the newest session is the current one.
    QCOMPARE(dm.sessions.text(QStringLiteral("session")), QStringLiteral("A3"));
    QCOMPARE(dm.sessions.valueAt(1, QStringLiteral("session")).toString(), QStringLiteral("A2"));
    QCOMPARE(dm.sessions.valueAt(2, QStringLiteral("session")).toString(), QStringLiteral("A1"));

    // Edits the current row, which is A3 although A2 was stored last.
    dm.sessions.edit();
    // Each word gets a capital and the rest turns small; the letter after the apostrophe counts as
    // a start, so o'neil becomes O'Neil.
    dm.sessions.setValue(QStringLiteral("control"), QStringLiteral("JOHN o'neil"));
    dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("ST. LOUIS traffic NET"));
    dm.sessions.post();
    // A second connection sees what is committed in the file, not what the cursor holds in memory.
    Connection check;
    check.open(home.paths().file(QStringLiteral("net.db")));
    QCOMPARE(check.scalar(QStringLiteral("SELECT control FROM sessions WHERE session='A3'")),
             QVariant(QStringLiteral("John O'Neil")));
    QCOMPARE(check.scalar(QStringLiteral("SELECT netname FROM sessions WHERE session='A3'")),
             QVariant(QStringLiteral("St. Louis Traffic Net")));
}

void TestDataModule::checkinsFollowSessionAndDate()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    // Identifiers repeat across dates (12 January and 2 November 10:00 give the same one).
    addSession(dm, QStringLiteral("AB0D10"), QStringLiteral("01/12/2026"), kJuly3.addDays(-1));
    // Goes to the January session, which is current at this point. Storing the November one next
    // makes that current, and the following two check-ins go there.
    addCheckin(dm, QStringLiteral("K1AAA"), QStringLiteral("Ann"));
    addSession(dm, QStringLiteral("AB0D10"), QStringLiteral("11/02/2026"), kJuly3);
    addCheckin(dm, QStringLiteral("K1BBB"), QStringLiteral("Bob"));
    addCheckin(dm, QStringLiteral("K1CCC"), QStringLiteral("Cy"));

    QCOMPARE(dm.sessions.text(QStringLiteral("date")), QStringLiteral("11/02/2026"));
    QCOMPARE(dm.checkins.rowCount(), 2);
    // Moving the session cursor is enough to refill the check-ins. If they were matched by
    // identifier alone, all three would show under both sessions.
    dm.sessions.next();
    QCOMPARE(dm.checkins.rowCount(), 1);
    QCOMPARE(dm.checkins.text(QStringLiteral("callsign")), QStringLiteral("K1AAA"));
    dm.sessions.first();
    QCOMPARE(dm.checkins.rowCount(), 2);
}

void TestDataModule::checkinStampsAndNormalisation()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    RecordingView view;
    view.watch(dm);
    addSession(dm, QStringLiteral("45CE1A9"), QStringLiteral("07/03/2026"), kJuly3);
    // Storing the first session makes it current, and its empty list of check-ins is announced.
    QCOMPARE(view.count, 0);

    // One minute passes, so a stamp taken from the clock (19:06:09.045) differs from the time the
    // session was given.
    clock.advance(60'000);
    dm.checkins.append();
    dm.checkins.setValue(QStringLiteral("callsign"), QStringLiteral("k9xyz"));
    dm.checkins.setValue(QStringLiteral("name"), QStringLiteral("jOHN smith"));
    dm.checkins.setValue(QStringLiteral("location"), QStringLiteral("springfield"));
    // The date is set by the caller; session and seq are not set here and come from the post, as
    // the checks below show.
    dm.checkins.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
    dm.checkins.post();
    QCOMPARE(dm.checkins.rowCount(), 1);
    QCOMPARE(view.count, 1);
    QCOMPARE(dm.checkins.text(QStringLiteral("callsign")), QStringLiteral("K9XYZ"));
    QCOMPARE(dm.checkins.text(QStringLiteral("name")), QStringLiteral("John Smith"));
    QCOMPARE(dm.checkins.text(QStringLiteral("location")), QStringLiteral("Springfield"));
    QCOMPARE(dm.checkins.text(QStringLiteral("session")), QStringLiteral("45CE1A9"));
    const QDateTime seq = dm.checkins.value(QStringLiteral("seq")).toDateTime();
    QCOMPARE(seq, kJuly3.addSecs(60));

    // An edit keeps the stamps of the first store.
    clock.advance(600'000);
    // Ten minutes later by the clock. A fresh stamp would read 19:16:09.045, while the expected
    // one is still 19:06:09.045.
    dm.checkins.edit();
    dm.checkins.setValue(QStringLiteral("name"), QStringLiteral("jOHN SMITH jr"));
    dm.checkins.post();
    QCOMPARE(dm.checkins.text(QStringLiteral("name")), QStringLiteral("John Smith Jr"));
    QCOMPARE(dm.checkins.value(QStringLiteral("seq")).toDateTime(), seq);
    QCOMPARE(dm.checkins.text(QStringLiteral("session")), QStringLiteral("45CE1A9"));

    // A check-in without a call sign is refused by the store, not normalised.
    dm.checkins.append();
    dm.checkins.setValue(QStringLiteral("name"), QStringLiteral("nobody"));
    dm.checkins.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
    QVERIFY_THROWS_EXCEPTION(DbError, dm.checkins.post());
    // The refused row stays in the cursor as typed: normalising would have made it Nobody. Leaving
    // it takes a cancel(), after which the one stored check-in is back.
    QCOMPARE(dm.checkins.text(QStringLiteral("name")), QStringLiteral("nobody"));
    dm.checkins.cancel();
    QCOMPARE(dm.checkins.rowCount(), 1);
}

void TestDataModule::tickedFlagStoredAtOnce()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    addSession(dm, QStringLiteral("S1"), QStringLiteral("07/03/2026"), kJuly3);
    addCheckin(dm, QStringLiteral("K1AAA"), QStringLiteral("Ann"));

    for (const char* flag : {"traffic", "chkonly"}) {
        // A flag's setValue() posts the row by itself, which ends the edit. That is why edit() is
        // called again for the second flag and no post() appears.
        dm.checkins.edit();
        dm.checkins.setValue(QString::fromLatin1(flag), true);
        QCOMPARE(dm.checkins.state(), State::Browse);
    }
    Connection check;
    check.open(home.paths().file(QStringLiteral("net.db")));
    // 1 + 1: the second post kept the flag stored by the first.
    QCOMPARE(check.scalar(QStringLiteral("SELECT traffic + chkonly FROM checkin")).toInt(), 2);

    // Typing a name is not stored until the row is posted.
    dm.checkins.edit();
    dm.checkins.setValue(QStringLiteral("name"), QStringLiteral("Annie"));
    QCOMPARE(dm.checkins.state(), State::Edit);
    QCOMPARE(check.scalar(QStringLiteral("SELECT name FROM checkin")).toString(),
             QStringLiteral("Ann"));
    dm.checkins.cancel();
}

// For the refused rows the three stored columns are left empty, as the test compares them only
// when stored is true.
void TestDataModule::peopleRules_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("storedCall");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedLocation");

    QTest::newRow("normalised") << "k9xyz"
                                << "mary-jo o'neil"
                                << "springfield" << true << "K9XYZ"
                                << "Mary-Jo O'Neil"
                                << "Springfield";
    // Quotes and a semicolon are ordinary characters of the value and are kept. The word after
    // them still gets its capital, so drop is stored as Drop.
    QTest::newRow("quotes and sql") << "w1xyz"
                                    << "o'brien \"red\""
                                    << "st. louis'; drop" << true << "W1XYZ"
                                    << "O'Brien \"Red\""
                                    << "St. Louis'; Drop";
    // Changing case has to work on letters beyond ASCII without taking them for the end of a word:
    // núñez becomes Núñez, not NúÑez.
    QTest::newRow("non-ascii") << "ea1xyz"
                               << "josé núñez"
                               << "a coruña" << true << "EA1XYZ"
                               << "José Núñez"
                               << "A Coruña";
    QTest::newRow("empty call") << ""
                                << "someone"
                                << "x" << false << ""
                                << ""
                                << "";
    // This word in the call-sign field is treated like an empty call sign, and the row is not
    // stored.
    QTest::newRow("uninitialized") << "uninitialized"
                                   << "x"
                                   << "y" << false << ""
                                   << ""
                                   << "";
}

void TestDataModule::peopleRules()
{
    QFETCH(QString, callsign);
    QFETCH(QString, name);
    QFETCH(QString, location);
    QFETCH(bool, stored);
    QFETCH(QString, storedCall);
    QFETCH(QString, storedName);
    QFETCH(QString, storedLocation);

    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    dm.members.append();
    dm.members.setValue(QStringLiteral("callsign"), callsign);
    dm.members.setValue(QStringLiteral("Name"), name);
    dm.members.setValue(QStringLiteral("location"), location);
    // Unlike a check-in without a call sign, which throws on post(), a refused person leaves no
    // error and no pending row.
    dm.members.post(); // a refused person is dropped silently
    QCOMPARE(dm.members.state(), State::Browse);

    Connection check;
    check.open(home.paths().file(QStringLiteral("net.db")));
    // Counted both in the file and in the cursor: a dropped person must not linger in the list on
    // screen.
    QCOMPARE(check.scalar(QStringLiteral("SELECT count(*) FROM members")).toInt(), stored ? 1 : 0);
    QCOMPARE(dm.members.rowCount(), stored ? 1 : 0);
    if (stored) {
        Statement st(check, QStringLiteral("SELECT callsign, Name, location FROM members"));
        QVERIFY(st.step());
        QCOMPARE(st.text(0), storedCall);
        QCOMPARE(st.text(1), storedName);
        QCOMPARE(st.text(2), storedLocation);
    }
}

void TestDataModule::quickSearchListFollowsRoster()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    RecordingView view;
    view.watch(dm);
    // Added as W2B, K9XYZ, N0C. The list is expected sorted by call sign and with the normalised
    // names, so the order of adding does not show.
    for (const auto& [call, name] :
         {std::pair{"w2b", "bob b"}, std::pair{"k9xyz", "john smith"}, std::pair{"n0c", "cy c"}}) {
        dm.members.append();
        dm.members.setValue(QStringLiteral("callsign"), QString::fromLatin1(call));
        dm.members.setValue(QStringLiteral("Name"), QString::fromLatin1(name));
        dm.members.post();
    }
    QCOMPARE(view.items, (QStringList{QStringLiteral("K9XYZ=John Smith"),
                                      QStringLiteral("N0C=Cy C"), QStringLiteral("W2B=Bob B")}));
    // After the last post the cursor stands on K9XYZ, the first row, and not on N0C, which was
    // stored last.
    QCOMPARE(dm.members.currentIndex(), 0);

    // The lower-case text has to find N0C. remove() deletes the current row, so if the search had
    // failed, K9XYZ would have gone and the list below would differ.
    dm.members.locate({QStringLiteral("callsign")}, {QStringLiteral("n0c")}, true);
    dm.members.remove();
    QCOMPARE(view.items,
             (QStringList{QStringLiteral("K9XYZ=John Smith"), QStringLiteral("W2B=Bob B")}));
}

namespace {

// The ways a row reaches the data module: a command, a cursor's post or delete, another
// station's change with its row or with its key alone.
enum class Way
{
    // The order counts: the test tells the two groups apart with way < CommandSavesPerson, so a
    // new way about check-ins belongs above that one and a new way about people below it.
    CommandAddsCheckin,
    CommandTicksCheckin,
    CommandRemovesCheckin,
    CursorAddsCheckin,
    CursorTicksCheckin,
    CursorDeletesCheckin,
    ElsewhereAddsCheckin,
    ElsewhereTicksCheckin,
    // The variants by key carry a row id and no values, so the data module has to look up or know
    // the row itself.
    ElsewhereTicksCheckinByKey,
    ElsewhereRemovesCheckin,
    ElsewhereRemovesCheckinByKey,
    CommandSavesPerson,
    CommandRemovesPerson,
    CursorPostsPerson,
    CursorDeletesPerson,
    ElsewhereAddsPerson,
    ElsewhereRemovesPersonByKey,
};

// A row as the shared database's notification carries it.
QJsonObject notified(const QList<FieldDef>& fields, const QVariantList& values)
{
    // Field and value are paired by position, so values must have an entry for each field, in the
    // order of the field list.
    QJsonObject o;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QVariant& v = values.at(i);
        // Keys are lower case even where the column is not: Name in members is sent as name. A
        // time goes as text with a T and milliseconds, for example 2026-07-03T19:05:39.045.
        o.insert(fields.at(i).name.toLower(),
                 v.metaType().id() == QMetaType::QDateTime
                     ? QJsonValue(v.toDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s))
                     : QJsonValue::fromVariant(v));
    }
    return o;
}

// The check-ins as "CALL" or "CALL+" (traffic) in their order, from the cursor and the model.
QString cursorCheckins(const TableCursor& c)
{
    QStringList out;
    for (int i = 0; i < c.rowCount(); ++i)
        out << c.valueAt(i, field::checkins::callsign).toString() +
                   (c.valueAt(i, field::checkins::traffic).toBool() ? u"+"_s : QString());
    return out.join(u' ');
}

// The same form as cursorCheckins(), so that one expected string serves both views and a
// difference between them shows at once.
QString modelCheckins(const CheckinModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.checkinAt(i).callsign + (m.checkinAt(i).traffic ? u"+"_s : QString());
    return out.join(u' ');
}

// Gives, for example, K1ABC=Ann N0C=Cy Cole. Names may contain the separating space, so the text
// is good for comparing as a whole, not for taking apart.
QString cursorPeople(const TableCursor& c)
{
    QStringList out;
    for (int i = 0; i < c.rowCount(); ++i)
        out << c.valueAt(i, field::members::callsign).toString() + u'=' +
                   c.valueAt(i, field::members::name).toString();
    return out.join(u' ');
}

QString modelPeople(const PeopleModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.personAt(i).callsign + u'=' + m.personAt(i).name;
    return out.join(u' ');
}

} // namespace

// Each row gives what both views of the check-ins and both views of the roster must show
// afterwards. A change to one table is expected to leave the other as it was.
void TestDataModule::cursorsAndModelsShowTheSameRows_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("checkins");
    QTest::addColumn<QString>("people");
    const QString roster = u"K1ABC=Ann"_s;
    QTest::newRow("command adds") << Way::CommandAddsCheckin << u"K1ABC W2XYZ"_s << roster;
    QTest::newRow("command ticks") << Way::CommandTicksCheckin << u"K1ABC+"_s << roster;
    QTest::newRow("command removes") << Way::CommandRemovesCheckin << QString() << roster;
    QTest::newRow("cursor adds") << Way::CursorAddsCheckin << u"K1ABC W2XYZ"_s << roster;
    QTest::newRow("cursor ticks") << Way::CursorTicksCheckin << u"K1ABC+"_s << roster;
    QTest::newRow("cursor deletes") << Way::CursorDeletesCheckin << QString() << roster;
    QTest::newRow("elsewhere adds") << Way::ElsewhereAddsCheckin << u"K1ABC W2XYZ"_s << roster;
    QTest::newRow("elsewhere ticks") << Way::ElsewhereTicksCheckin << u"K1ABC+"_s << roster;
    QTest::newRow("elsewhere ticks, key only")
        << Way::ElsewhereTicksCheckinByKey << u"K1ABC+"_s << roster;
    QTest::newRow("elsewhere removes") << Way::ElsewhereRemovesCheckin << QString() << roster;
    QTest::newRow("elsewhere removes, key only")
        << Way::ElsewhereRemovesCheckinByKey << QString() << roster;
    QTest::newRow("command saves person")
        << Way::CommandSavesPerson << u"K1ABC"_s << u"K1ABC=Ann N0C=Cy Cole"_s;
    QTest::newRow("command removes person") << Way::CommandRemovesPerson << u"K1ABC"_s << QString();
    QTest::newRow("cursor posts person")
        << Way::CursorPostsPerson << u"K1ABC"_s << u"K1ABC=Ann N0C=Cy Cole"_s;
    QTest::newRow("cursor deletes person") << Way::CursorDeletesPerson << u"K1ABC"_s << QString();
    QTest::newRow("elsewhere adds person")
        << Way::ElsewhereAddsPerson << u"K1ABC"_s << u"K1ABC=Ann N0C=Cy Cole"_s;
    QTest::newRow("elsewhere removes person, key only")
        << Way::ElsewhereRemovesPersonByKey << u"K1ABC"_s << QString();
}

// Starts with one check-in and one person, makes a single change in the way the row names, then
// compares cursors and models with the same text and counts the signals it took.
void TestDataModule::cursorsAndModelsShowTheSameRows()
{
    QFETCH(Way, way);
    QFETCH(QString, checkins);
    QFETCH(QString, people);
    namespace cf = field::checkins;
    namespace mf = field::members;
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    addSession(dm, u"S1"_s, u"07/03/2026"_s, kJuly3);
    // The model was not told to show anything here: it follows the session that became current in
    // the cursor.
    QCOMPARE(dm.checkinList().shown(), (SessionKey{u"S1"_s, u"07/03/2026"_s}));
    Checkin first;
    first.callsign = u"K1ABC"_s;
    first.name = u"Ann"_s;
    first.session = u"S1"_s;
    first.date = u"07/03/2026"_s;
    const Outcome added = dm.store().addCheckin(first);
    QVERIFY(added.stored());
    // Read back from the model to get the row as stored, with its row id and arrival time; the
    // copies made below start from it.
    first = dm.checkinList().checkinAt(0);
    Person ann;
    ann.callsign = u"K1ABC"_s;
    ann.name = u"Ann"_s;
    const Outcome annStored = dm.store().savePerson(ann);
    QVERIFY(annStored.stored());
    ann = dm.people().personAt(0);
    // The signal spies come after this, so storing the starting rows is not counted as part of the
    // change under test.
    QCOMPARE(cursorCheckins(dm.checkins), u"K1ABC"_s);
    QCOMPARE(cursorPeople(dm.members), u"K1ABC=Ann"_s);

    // Each view takes each change once.
    QSignalSpy modelRows(&dm.checkinList(), &QAbstractItemModel::rowsInserted);
    QSignalSpy modelGone(&dm.checkinList(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy modelChanged(&dm.checkinList(), &QAbstractItemModel::dataChanged);
    QSignalSpy peopleRows(&dm.people(), &QAbstractItemModel::rowsInserted);
    QSignalSpy peopleGone(&dm.people(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy cursorRows(&dm.checkins, &TableCursor::rowInserted);
    QSignalSpy cursorGone(&dm.checkins, &TableCursor::rowRemoved);
    QSignalSpy cursorChanged(&dm.checkins, &TableCursor::rowUpdated);
    QSignalSpy membersRows(&dm.members, &TableCursor::rowInserted);
    QSignalSpy membersGone(&dm.members, &TableCursor::rowRemoved);

    // Copied for the session and the date. The row id is cleared because this is to be a new row;
    // the way that plays another station gives it an id of its own.
    Checkin other = first;
    other.rowid = 0;
    other.callsign = u"W2XYZ"_s;
    other.name = u"Walt"_s;
    // Thirty seconds after the first, so it sorts behind K1ABC. The clock is moved on by the same
    // amount below, so the row the cursor stamps itself ends up in the same place.
    other.arrived = kJuly3.addSecs(30);
    Person cy;
    cy.callsign = u"N0C"_s;
    cy.name = u"Cy Cole"_s;
    Checkin ticked = first;
    ticked.traffic = true;
    clock.advance(30'000);
    // Hands the data module a change as another station's notification would bring it. An empty
    // object stands for a notification without the row.
    const auto elsewhere = [&dm](const QString& table, SharedChange::Op op, RowId rowid,
                                 const QJsonObject& row) {
        dm.takeChangeFromElsewhere(SharedChange{table, op, rowid, row});
    };
    // A cursor that writes moves through its own states and may signal differently, so its signal
    // count is left out at the end.
    const bool cursorWrites = way == Way::CursorAddsCheckin || way == Way::CursorTicksCheckin ||
                              way == Way::CursorDeletesCheckin || way == Way::CursorPostsPerson ||
                              way == Way::CursorDeletesPerson;
    switch (way) {
    case Way::CommandAddsCheckin:
        QVERIFY(dm.store().addCheckin(other).stored());
        break;
    case Way::CommandTicksCheckin: {
        // Only traffic is set in the edit; the other fields are left alone.
        CheckinEdit edit;
        edit.traffic = true;
        QVERIFY(dm.store().editCheckin(first.rowid, edit).stored());
        break;
    }
    case Way::CommandRemovesCheckin:
        QVERIFY(dm.store().removeCheckin(first.rowid).stored());
        break;
    case Way::CursorAddsCheckin:
        addCheckin(dm, other.callsign, other.name);
        break;
    case Way::CursorTicksCheckin:
        dm.checkins.first();
        dm.checkins.edit();
        dm.checkins.setValue(cf::traffic, true); // stored at once
        QCOMPARE(dm.checkins.state(), State::Browse);
        break;
    case Way::CursorDeletesCheckin:
        dm.checkins.first();
        dm.checkins.remove();
        break;
    case Way::ElsewhereAddsCheckin:
        // The row is not written to net.db here, so both views can get it from the notification
        // alone. The high id keeps clear of the one already in use.
        other.rowid = 9001;
        elsewhere(cf::table, SharedChange::Op::Insert, other.rowid,
                  notified(checkinFields(), valuesOf(other)));
        break;
    case Way::ElsewhereTicksCheckin:
        elsewhere(cf::table, SharedChange::Op::Update, first.rowid,
                  notified(checkinFields(), valuesOf(ticked)));
        break;
    case Way::ElsewhereTicksCheckinByKey:
        // Written past the store, so no view hears of it. The notification that follows brings
        // only the id, and the new value has to be read from the database.
        dm.netDb.exec(u"UPDATE checkin SET traffic = 1 WHERE rowid = %1"_s.arg(first.rowid));
        elsewhere(cf::table, SharedChange::Op::Update, first.rowid, {});
        break;
    case Way::ElsewhereRemovesCheckin:
        elsewhere(cf::table, SharedChange::Op::Delete, first.rowid,
                  notified(checkinFields(), valuesOf(first)));
        break;
    case Way::ElsewhereRemovesCheckinByKey:
        // The row is still in net.db, as nothing deleted it here. The views must act on the
        // operation itself and not on whether the row can be found.
        elsewhere(cf::table, SharedChange::Op::Delete, first.rowid, {});
        break;
    case Way::CommandSavesPerson:
        QVERIFY(dm.store().savePerson(cy).stored());
        break;
    case Way::CommandRemovesPerson:
        QVERIFY(dm.store().removePerson(ann.rowid).stored());
        break;
    case Way::CursorPostsPerson:
        dm.members.append();
        dm.members.setValue(mf::callsign, cy.callsign);
        dm.members.setValue(mf::name, cy.name);
        dm.members.post();
        break;
    case Way::CursorDeletesPerson:
        dm.members.first();
        dm.members.remove();
        break;
    case Way::ElsewhereAddsPerson:
        cy.rowid = 9002;
        elsewhere(mf::table, SharedChange::Op::Insert, cy.rowid,
                  notified(memberFields(), valuesOf(cy)));
        break;
    case Way::ElsewhereRemovesPersonByKey:
        elsewhere(mf::table, SharedChange::Op::Delete, ann.rowid, {});
        break;
    }
    QCOMPARE(modelCheckins(dm.checkinList()), checkins);
    QCOMPARE(cursorCheckins(dm.checkins), checkins);
    QCOMPARE(modelPeople(dm.people()), people);
    QCOMPARE(cursorPeople(dm.members), people);
    // Relies on the order of the enumerators: those before CommandSavesPerson concern check-ins.
    const bool aboutCheckins = way < Way::CommandSavesPerson;
    // One signal altogether across insert, remove and change. Two would mean that a change reached
    // the model by two paths; none, that the row was there by chance.
    QCOMPARE(modelRows.size() + modelGone.size() + modelChanged.size(), aboutCheckins ? 1 : 0);
    // No spy watches for changed people, because no way in the table alters an existing person.
    QCOMPARE(peopleRows.size() + peopleGone.size(), aboutCheckins ? 0 : 1);
    // A cursor's own write shows as its edit goes; another's is one change of the cursor.
    if (!cursorWrites) {
        QCOMPARE(cursorRows.size() + cursorGone.size() + cursorChanged.size(),
                 aboutCheckins ? 1 : 0);
        QCOMPARE(membersRows.size() + membersGone.size(), aboutCheckins ? 0 : 1);
    }
}

void TestDataModule::sessionListFollowsEveryWriter()
{
    // The sessions model hears what the cursor posts, what commands store and what another
    // writer's change brings, and is read again when the databases open again.
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    addSession(dm, QStringLiteral("OLD"), QStringLiteral("06/26/2026"), kJuly3.addDays(-7));
    SessionsModel& list = dm.sessionList();
    QCOMPARE(list.rowCount(), 1);
    // Counts from here to the check before closeDatabases(): adding, ending, taking in and
    // removing a session must all be done row by row.
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);

    addSession(dm, QStringLiteral("NEW"), QStringLiteral("07/03/2026"), kJuly3);
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.sessionAt(0).id, QStringLiteral("NEW"));
    const SessionKey newKey{QStringLiteral("NEW"), QStringLiteral("07/03/2026")};
    QVERIFY(dm.store().endSession(newKey, QStringLiteral("20:00")).stored());
    QCOMPARE(list.sessionAt(0).endTime, QStringLiteral("20:00"));
    // Plays another program: written with plain SQL, so the model knows nothing of it until the
    // change is announced by table and row id, and then reads the row from the file.
    dm.netDb.exec(QStringLiteral("INSERT INTO sessions (session, date, netname, mod) VALUES "
                                 "('MID', '07/01/2026', 'Elsewhere', '2026-07-01 19:00:00.000')"));
    dm.takeChangeFromElsewhere(QStringLiteral("sessions"), dm.netDb.lastInsertRowId());
    QCOMPARE(list.rowCount(), 3);
    // Its time of 1 July lies between NEW (3 July) and OLD (26 June), so it belongs in the middle.
    QCOMPARE(list.sessionAt(1).netName, QStringLiteral("Elsewhere"));
    QVERIFY(dm.store().removeSession(newKey).stored());
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.sessionAt(0).id, QStringLiteral("MID"));
    QVERIFY(resets.isEmpty());

    dm.closeDatabases();
    // Closing empties the model, so no rows are shown that can no longer be read or written.
    QCOMPARE(list.rowCount(), 0);
    dm.openDatabaseFiles();
    // MID and OLD are read again from the file; NEW was removed above.
    QCOMPARE(dm.sessionList().rowCount(), 2);
}

void TestDataModule::refusedTickBlocksNoCheckin()
{
    namespace cf = field::checkins;
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    addSession(dm, u"S1"_s, u"07/03/2026"_s, kJuly3);
    addCheckin(dm, u"K1ABC"_s, u"Ann"_s);
    // That check-in can no longer be written (the store keeps it as it is).
    dm.netDb.exec(u"CREATE TRIGGER keep BEFORE UPDATE ON checkin BEGIN "
                  u"SELECT RAISE(ABORT, 'that check-in cannot be changed'); END;"_s);
    QSignalSpy told(&dm, &DataModule::commandRefused);

    // A tick in the grid, as the grid makes it: refused, said, and nothing left pending.
    dm.checkins.first();
    // setValue() tries to store the flag at once and the trigger aborts the update. The cursor
    // must fall back to browsing with the stored value, not stay in an edit that would be tried
    // again.
    dm.checkins.edit();
    dm.checkins.setValue(cf::traffic, true);
    QCOMPARE(dm.checkins.state(), State::Browse);
    QVERIFY(!dm.checkins.flag(cf::traffic));
    // The model must agree with the cursor: neither may show a tick that the database does not
    // hold.
    QVERIFY(!dm.checkinList().checkinAt(0).traffic);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).at(0).toString().contains(u"that check-in cannot be changed"_s),
             qPrintable(told.at(0).at(0).toString()));

    // The next check-ins go in, whichever way they come.
    clock.advance(1'000);
    // The trigger stops updates alone, so inserts can succeed. The clock moves on before each of
    // the two, which settles their order by arrival.
    addCheckin(dm, u"W2XYZ"_s, u"Walt"_s);
    Checkin next;
    next.callsign = u"N0C"_s;
    next.session = u"S1"_s;
    next.date = u"07/03/2026"_s;
    clock.advance(1'000);
    QVERIFY(dm.store().addCheckin(next).stored());
    QCOMPARE(cursorCheckins(dm.checkins), u"K1ABC W2XYZ N0C"_s);
    QCOMPARE(modelCheckins(dm.checkinList()), u"K1ABC W2XYZ N0C"_s);
}

void TestDataModule::sessionButtonRules()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    RecordingView view;
    view.watch(dm);

    // A new row being filled in turns New off and End on, before anything is stored.
    dm.sessions.append();
    QCOMPARE(view.newEnabled, false);
    QCOMPARE(view.endEnabled, true);
    dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("S1"));
    dm.sessions.setValue(QStringLiteral("mod"), kJuly3);
    dm.sessions.post();
    // Not running: the store leaves End disabled, New enabled.
    QCOMPARE(view.newEnabled, true);
    QCOMPARE(view.endEnabled, false);

    // From now on the view answers that a session runs here. saveEnabled is cleared too, so that
    // finding it set again can only come from the edit below.
    view.running = true;
    view.saveEnabled = false;
    dm.sessions.edit();
    QCOMPARE(view.saveEnabled, true);
    QCOMPARE(view.newEnabled, true);
    // Compare the post above, where End went off because no session was running: the same rules
    // now leave both buttons on.
    QCOMPARE(view.endEnabled, true);
    dm.sessions.cancel();
}

void TestDataModule::licenceLookupUsesIndex()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    dm.licenceDb.exec(
        QStringLiteral("INSERT INTO HEN (callsign, name, city, status) VALUES"
                       " ('K9XYZ', 'SMITH, JOHN', 'SPRINGFIELD', 'C'),"
                       " ('K9XYZ', 'SMITH, JOHN Q', 'SHELBYVILLE', 'A'),"
                       " ('W1AW', 'ARRL', 'NEWINGTON', 'A');"
                       "INSERT INTO GEN (callsign, name, city, status) VALUES ('WRAB123', "
                       "'DOE, JANE', 'X', 'A');"));
    // Two rows carry this call sign. The search ignores case and must settle on the one with
    // status A, although the other was inserted first.
    QVERIFY(dm.hamLicences.locateCallsign(QStringLiteral("k9xyz")));
    QCOMPARE(dm.hamLicences.value(QStringLiteral("city")), QStringLiteral("SHELBYVILLE"));
    // The call sign is in GEN but not in HEN, and each lookup keeps to its own table. After a miss
    // there is no current row, so the K9XYZ found before cannot be mistaken for the answer.
    QVERIFY(!dm.hamLicences.locateCallsign(QStringLiteral("WRAB123")));
    QVERIFY(!dm.hamLicences.hasCurrent());
    QVERIFY(dm.gmrsLicences.locateCallsign(QStringLiteral("wrab123")));
    // The text is compared as a value. Pasted into the SQL it would make the condition true for
    // all rows and find one.
    QVERIFY(!dm.hamLicences.locateCallsign(QStringLiteral("K9XYZ' OR '1'='1")));

    // SQLite describes here how it would run the lookup. It can use an index only if the collation
    // fits, so this also checks that HEN_callsign ignores case.
    Statement plan(dm.licenceDb, QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM HEN"
                                                " WHERE callsign = ?1 COLLATE NOCASE"));
    plan.bind(1, QStringLiteral("K9XYZ"));
    QString detail;
    while (plan.step())
        detail += plan.text(plan.columnCount() - 1);
    // The last column of a plan row is its description, which names the index used; a scan through
    // the whole table would not mention it.
    QVERIFY2(detail.contains(QStringLiteral("HEN_callsign")), qPrintable(detail));
}

namespace {

// Opened read-only and closed on return, so asking for the version leaves the file as it was.
int userVersion(const QString& path)
{
    Connection db;
    db.openReadOnly(path);
    return db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

} // namespace

void TestDataModule::olderFilesMigratedOnOpen_data()
{
    QTest::addColumn<bool>("licence"); // fcc.db, else net.db
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("query"); // must be served by the index, without a sort

    // Needs rows in order of call sign and then row id. SQLite index entries end with the row id,
    // so an index on the call sign can deliver that order without sorting.
    const QString roster = QStringLiteral("SELECT rowid, * FROM members ORDER BY callsign, rowid "
                                          "LIMIT 101");
    const QString lookup = QStringLiteral("SELECT * FROM HEN WHERE callsign = 'K9XYZ' COLLATE "
                                          "NOCASE");
    // Every installation so far holds version 1 (the first templates); 0 is a file without
    // any version, of the same layout.
    QTest::newRow("net.db 1, no roster order") << false << 1 << u"members_order"_s << roster;
    QTest::newRow("net.db 0, no roster order") << false << 0 << u"members_order"_s << roster;
    QTest::newRow("net.db 2, no changed stamps") << false << 2 << u"members_order"_s << roster;
    QTest::newRow("net.db 4, no console fields") << false << 4 << u"members_order"_s << roster;
    QTest::newRow("fcc.db 1, no call-sign index") << true << 1 << u"HEN_callsign"_s << lookup;
    QTest::newRow("fcc.db 2, no standing columns")
        << true << 2 << u"HEN_prevcall"_s
        << u"SELECT * FROM HEN WHERE prevcall = 'K9XYZ' COLLATE NOCASE AND prevcall <> ''"_s;
}

// Old files are not kept as samples: a new one is made and then taken back to the wanted version,
// by removing what later versions added. The second module then has to bring it up again.
void TestDataModule::olderFilesMigratedOnOpen()
{
    QFETCH(bool, licence);
    QFETCH(int, version);
    QFETCH(QString, index);
    QFETCH(QString, query);

    test::TempHome home;
    FixedClock clock(kJuly3);
    {
        DataModule dm(home.paths(), clock);
        dm.openDatabases();
        Connection& db = licence ? dm.licenceDb : dm.netDb;
        if (licence) {
            // A licence of that version, which keeps its values.
            db.exec(u"INSERT INTO HEN (callsign, name, status) VALUES ('K9OLD', 'OLD ROW', 'A')"_s);
            test::makeLicenceLayoutVersion2(db);
        }
        // The index came with version 2, so it is missing from files of version 0 and 1.
        if (version < 2)
            db.exec(QStringLiteral("DROP INDEX ") + index);
        if (!licence && version < 5) {
            // The console's fields came last.
            for (const QString& column :
                 {field::checkins::status, field::checkins::left, field::checkins::rechecks,
                  field::checkins::relayedBy, field::checkins::remarks, field::checkins::precedence,
                  field::checkins::destination, field::checkins::handled})
                db.exec(u"ALTER TABLE checkin DROP COLUMN "_s + column);
            db.exec(u"ALTER TABLE sessions DROP COLUMN turncall; ALTER TABLE sessions DROP COLUMN "
                    u"turnseq; ALTER TABLE nets DROP COLUMN regsess; ALTER TABLE nets DROP "
                    u"COLUMN regpct"_s);
        }
        // The changed columns came with version 3. The row of version 4 keeps them and loses just
        // the console's fields.
        if (!licence && version < 3)
            db.exec(u"ALTER TABLE sessions DROP COLUMN changed; ALTER TABLE checkin DROP COLUMN "
                    u"changed"_s);
        if (!licence && version < 5) {
            // A session and a check-in of that version, which keep their values.
            db.exec(u"INSERT INTO checkin (callsign, date, session, seq, traffic) VALUES "
                    u"('K9OLD', '07/03/2026', '1', '2026-07-03 19:00:00.000', 1)"_s);
        }
        // Set last, when the layout matches it: the next open goes by this number to choose the
        // steps to run.
        db.exec(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
    }
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    QVERIFY(dm.licenceProblem().isEmpty());
    Connection& db = licence ? dm.licenceDb : dm.netDb;
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(),
             schemaVersion(licence ? licenceMigrations() : netMigrations()));
    Statement plan(db, QStringLiteral("EXPLAIN QUERY PLAN ") + query);
    QString detail;
    while (plan.step())
        detail += plan.text(plan.columnCount() - 1) + u'|';
    QVERIFY2(detail.contains(index), qPrintable(detail));
    // SQLite reports TEMP B-TREE when it has to sort the rows itself, which the index is there to
    // avoid.
    QVERIFY2(!detail.contains(QStringLiteral("TEMP B-TREE")), qPrintable(detail));
    if (!licence) {
        // The stamps follow the columns of before, empty in the rows of before.
        for (const auto& [table, fields] :
             {std::pair{u"nets"_s, netFields()}, std::pair{u"sessions"_s, sessionFields()},
              std::pair{u"checkin"_s, checkinFields()}}) {
            QStringList columns;
            // Ordered by position, as the comparison below is about the order of the columns as
            // well as their names.
            Statement info(db, u"SELECT name FROM pragma_table_info(?1) ORDER BY cid"_s);
            info.bind(1, table);
            while (info.step())
                columns << info.text(0);
            QStringList names;
            for (const FieldDef& f : fields)
                names << f.name;
            QCOMPARE(columns, names);
        }
        if (version < 3)
            QCOMPARE(db.scalar(u"SELECT callsign || '|' || ifnull(changed, 'none') FROM checkin"_s)
                         .toString(),
                     u"K9OLD|none"_s);
        // A check-in of before reads as a station In with its traffic open, Routine.
        const QList<Checkin> old = dm.store().checkins({u"1"_s, u"07/03/2026"_s});
        QCOMPARE(old.size(), 1);
        QCOMPARE(old.first().status, StationStatus::In);
        QVERIFY(old.first().traffic && !old.first().handled);
        QCOMPARE(old.first().precedence, Precedence::Routine);
        QVERIFY(old.first().rechecks.isEmpty());
    }
    if (licence) {
        // The columns of before keep their place; the new ones follow, empty until the next
        // import fills them.
        for (const QString& table : {u"GEN"_s, u"HEN"_s}) {
            QStringList columns;
            Statement info(db, u"SELECT name FROM pragma_table_info(?1) ORDER BY cid"_s);
            info.bind(1, table);
            while (info.step())
                columns << info.text(0);
            QCOMPARE(columns, licenceColumns());
        }
        QVERIFY(dm.hamLicences.locateCallsign(u"k9old"_s));
        QCOMPARE(dm.hamLicences.value(u"name"_s), u"OLD ROW"_s);
        QCOMPARE(dm.hamLicences.value(u"opclass"_s), QString());
        // No import has run since, so the licence data has no date to report.
        QVERIFY(!dm.hamLicences.dataDate().isValid());
    }
}

void TestDataModule::newerFilesRefused_data()
{
    QTest::addColumn<bool>("licence");
    QTest::newRow("net.db") << false;
    QTest::newRow("fcc.db") << true;
}

void TestDataModule::newerFilesRefused()
{
    QFETCH(bool, licence);
    test::TempHome home;
    FixedClock clock(kJuly3);
    const QString path = home.paths().file(licence ? u"fcc.db"_s : u"net.db"_s);
    // Taken from the list of migrations, so the test goes on working when a step is added.
    const int known = schemaVersion(licence ? licenceMigrations() : netMigrations());
    {
        DataModule dm(home.paths(), clock);
        dm.openDatabases();
        // As a newer version might leave it: with the rollback journal.
        (licence ? dm.licenceDb : dm.netDb)
            .exec(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA user_version = ") +
                  QString::number(known + 1));
    }
    // The numbers are put into the literal before the path is joined on, so a percent sign in the
    // path cannot be taken for a place marker.
    const QString message = path + QStringLiteral(" was written by a newer version of Vandrel "
                                                  "(schema %1; this version knows up to %2).")
                                       .arg(known + 1)
                                       .arg(known);
    // Read after the module above has closed. The rollback journal set there matters: a normal
    // open switches net.db to write-ahead logging, which would change these bytes.
    const QByteArray bytes = readAll(path);
    DataModule dm(home.paths(), clock);
    if (licence) {
        // As any unusable licence database: the net still runs, and start-up says why. The
        // file is kept as it is, not set aside: it is sound, only too new.
        dm.openDatabases();
        QCOMPARE(dm.licenceProblem(), message);
        QVERIFY(dm.members.isActive() && dm.sessions.isActive());
        QVERIFY(!dm.hamLicences.isActive() && !dm.licenceDb.isOpen());
        QCOMPARE(QDir(home.paths().dataDir).entryList({u"fcc.db.damaged*"_s}), QStringList());
    } else {
        // Without its net data the program cannot work, so the refusal of net.db comes out of
        // openDatabases() as an error instead of a notice.
        try {
            dm.openDatabases();
            QFAIL("a net.db of a newer version was opened");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), message);
        }
    }
    // Nothing was written to it, not even its journal mode.
    dm.closeDatabases();
    // Compared before userVersion() opens the file, so nothing but the refused start can have
    // changed it.
    QVERIFY(readAll(path) == bytes);
    QCOMPARE(userVersion(path), known + 1);
}

void TestDataModule::failingMigrationRollsBack()
{
    QTemporaryDir dir;
    Connection db;
    db.open(dir.filePath(QStringLiteral("old.db")));
    db.exec(QStringLiteral("CREATE TABLE t (a, b)"));
    // A step names the version it leads to and the SQL that gets there. The new file is at version
    // 0, so both steps are due.
    const Migration first{2, QStringLiteral("CREATE INDEX t_a ON t (a)")};
    // Its second statement fails after the first has made an index.
    const QList<Migration> broken{
        first, {3, QStringLiteral("CREATE INDEX t_b ON t (b); CREATE TABLE t (c)")}};
    try {
        migrate(db, broken);
        QFAIL("a failing migration passed");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("already exists")), qPrintable(e.text()));
    }
    // scalar() gives an invalid value when no row matches, which here means there is no such
    // index.
    const auto hasIndex = [&db](const char* name) {
        return db
            .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1"),
                    {QString::fromLatin1(name)})
            .isValid();
    };
    // The step before it stays done; the failed one left nothing behind, not even a
    // transaction.
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 2);
    QVERIFY(hasIndex("t_a"));
    QVERIFY(!hasIndex("t_b"));
    // SQLite is in autocommit mode when no transaction is open. A failed step that left one open
    // would swallow later writes until someone ended it.
    QVERIFY(sqlite3_get_autocommit(db.handle()));
    // Mended, the step runs on the next open.
    migrate(db, {first, {3, QStringLiteral("CREATE INDEX t_b ON t (b)")}});
    // The first step is passed over because the file is already at version 2; run again, it would
    // fail on the existing index t_a.
    QCOMPARE(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    QVERIFY(hasIndex("t_b"));
}

void TestDataModule::compressShrinksLicenceDb()
{
    test::TempHome home;
    FixedClock clock(kJuly3);
    DataModule dm(home.paths(), clock);
    dm.openDatabases();
    // Puts in 20,000 rows with names of 100 characters, some two million bytes, and deletes them.
    // SQLite keeps the freed pages in the file, so it stays large until it is vacuumed.
    dm.licenceDb.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
        " INSERT INTO HEN (callsign, name) SELECT 'K' || i, printf('%.100c', 'X') FROM n;"
        "DELETE FROM HEN;"));
    const QString fcc = home.paths().file(QStringLiteral("fcc.db"));
    // Measured with the rows already deleted, so the difference is the work of compress() alone.
    const qint64 before = QFileInfo(fcc).size();
    dm.compress();
    // A quarter leaves ample room: next to the freed pages, what remains in the file is small.
    QVERIFY2(QFileInfo(fcc).size() < before / 4, "vacuum left the file at its size");
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
