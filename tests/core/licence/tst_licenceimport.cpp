/*
 * Tests the import of licence files into the licence database by writing small EN, HD and AM
 * files, running the importer on them and comparing the stored rows. A Fixture supplies a
 * temporary home, a fixed clock, opened databases and one download folder per service; a test
 * fills the folders, calls run() and reads the tables back in rowid order, which shows the file
 * order. Failure, cancel, lock and kill tests also check that the old rows survive and that
 * verifyNormal() finds the connection back in its usual state. Tests that drive the importer
 * directly must close the licence database first and reopen it afterwards.
 */
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/licence/licenceimport.h"
#include "core/licence/licenceimportjob.h"
#include "core/licence/licencesearch.h"
#include "licencelines.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
namespace lf = vandrel::data::field::licences;
using vandrel::DbError;
using vandrel::FixedClock;
using vandrel::RunState;
using vandrel::data::DataModule;
using vandrel::licence::ImportOptions;
using vandrel::licence::ImportResult;
using vandrel::licence::LicenceImport;
using vandrel::licence::Service;
using Kind = vandrel::RunState::UpdateKind;
using vandrel::test::amLine;
using vandrel::test::enLine;
using vandrel::test::hdLine;

namespace {

// Gives n different call signs by numbering them from 0: calls(3) is K1A0, K1A1, K1A2. Tests rely
// on this numbering when they compute the call sign expected at row i.
QList<QByteArray> calls(int n, const QByteArray& prefix = "K1A")
{
    QList<QByteArray> out;
    for (int i = 0; i < n; ++i)
        out << prefix + QByteArray::number(i);
    return out;
}

// One EN line for each call sign, in the same order. The name is made from the call sign, so "NAME
// K1A0" goes with K1A0; failedRunKeepsTable() also depends on these names not being valid JSON.
QList<QByteArray> enOf(const QList<QByteArray>& cs, const QByteArray& state = "TX")
{
    QList<QByteArray> out;
    for (const QByteArray& c : cs)
        out << enLine(c, "NAME " + c, "CITY", state);
    return out;
}

// The HD lines that go with enOf(). Both helpers keep the order of their input, so line i of one
// file belongs to line i of the other.
QList<QByteArray> hdOf(const QList<QByteArray>& cs)
{
    QList<QByteArray> out;
    for (const QByteArray& c : cs)
        out << hdLine(c);
    return out;
}

// The members depend on their order: dm is built from home and clock, so both must be declared
// before it. Destruction runs the other way round, so dm goes while the home object still exists.
struct Fixture
{
    vandrel::test::TempHome home;
    // The fixed time shows up in results: damageFoundByImportSetAside() expects a file name ending
    // in 20250930-190000. Changing it here means changing it there.
    FixedClock clock{QDateTime(QDate(2025, 9, 30), QTime(19, 0))};
    DataModule dm{home.paths(), clock};
    QString dldir;

    // Opens the databases and makes both service folders, because write() opens files without
    // creating their folder.
    Fixture()
    {
        dm.openDatabases();
        dldir = home.home() + u"/dl/"_s;
        QDir().mkpath(dir(Service::Ham));
        QDir().mkpath(dir(Service::Gmrs));
    }

    // The path ends with a separator, and callers append file names to it directly.
    QString dir(Service s) const { return vandrel::licence::serviceDir(dldir, s); }

    // Puts the bytes in the file unchanged, replacing what was there, so tests can supply odd line
    // ends and encodings. A failed QVERIFY or QCOMPARE returns from this helper only, which is
    // also why it has to be void.
    void write(Service s, const QString& name, const QByteArray& bytes) const
    {
        QFile f(dir(s) + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // Joins the lines and ends the last one with a break too. An empty list makes an empty file,
    // not a file with one empty line, which would count as a record of empty fields.
    void writeLines(Service s, const QList<QByteArray>& en, const QList<QByteArray>& hd,
                    const QByteArray& eol = "\r\n") const
    {
        write(s, u"EN.dat"_s, en.isEmpty() ? QByteArray() : en.join(eol) + eol);
        write(s, u"HD.dat"_s, hd.isEmpty() ? QByteArray() : hd.join(eol) + eol);
    }

    // Imports through the DataModule, which has its licence database open before and after the
    // call. Without states no filter applies. Database failures arrive as a DbError, which the
    // failure tests catch.
    ImportResult run(Service s, Kind kind, const QStringList& states = {})
    {
        return vandrel::licence::importLicences(dm, dir(s), ImportOptions{s, kind, states});
    }

    // The table name is joined into the SQL text because SQLite cannot bind identifiers as
    // parameters. Pass fixed names from the tests only.
    qint64 count(const QString& table)
    {
        return dm.licenceDb.scalar(u"SELECT count(*) FROM "_s + table).toLongLong();
    }
    // Returns one column in rowid order, which is the order of insertion here. Many tests compare
    // this list with the order of lines in the files, so the ORDER BY must stay.
    QStringList column(const QString& table, const QString& col)
    {
        QStringList out;
        vandrel::data::Statement st(dm.licenceDb, u"SELECT "_s + col + u" FROM "_s + table +
                                                      u" ORDER BY rowid"_s);
        while (st.step())
            out << st.text(0);
        return out;
    }
    // The whole stored row of the first licence with that call sign, column by column.
    QStringList row(const QString& table, const QString& call)
    {
        vandrel::data::Statement st(dm.licenceDb, u"SELECT * FROM "_s + table +
                                                      u" WHERE callsign = ?1 ORDER BY rowid"_s);
        st.bind(1, call);
        QStringList out;
        if (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) {
                // NULL is written out as a marker, because QCOMPARE takes a null QString and an
                // empty one as equal. Without the marker a NULL column would pass for empty text.
                const QVariant v = st.column(i);
                out << (v.isNull() ? u"<null>"_s : v.toString());
            }
        }
        return out;
    }
    // Adds OLD0 to OLD(n-1), counting from 0, while addOldRows() counts from 1. kinds() needs OLD0
    // to exist, since its files hold that call sign again.
    void addRows(const QString& table, int n)
    {
        for (int i = 0; i < n; ++i)
            dm.licenceDb.exec(u"INSERT INTO "_s + table + u" (callsign, name) VALUES ('OLD"_s +
                              QString::number(i) + u"', 'OLD ROW')"_s);
    }
    // 50 old rows in HEN, named "7", and 30,000 new licences in the files of HAM; returns the
    // old call signs.
    QStringList oldRowsAndNewFiles()
    {
        // The name "7" is valid JSON, which lets failedRunKeepsTable() build its json(name) index
        // over the old rows. The 30,000 new licences are enough to give progress reports between
        // start and end and to outgrow the file-size limit set there.
        addOldRows(u"HEN"_s, 50, u"7"_s);
        const QList<QByteArray> cs = calls(30000);
        writeLines(Service::Ham, enOf(cs), hdOf(cs));
        return column(lf::hamTable, lf::callsign);
    }
    // n rows OLD1 ... OLDn in one statement, named as given.
    void addOldRows(const QString& table, int n, const QString& name = u"OLD ROW"_s)
    {
        // The recursive query counts from 1 to n, so addOldRows(u"HEN"_s, 50) ends with OLD50. A
        // single statement is one transaction, which keeps thousands of rows quick; separate
        // inserts would each commit. The name goes in between quotes as it stands, so it must not
        // hold an apostrophe.
        dm.licenceDb.exec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "_s +
            QString::number(n) + u") INSERT INTO "_s + table +
            u" (callsign, name) SELECT 'OLD' || i, '"_s + name + u"' FROM n"_s);
    }
    // Takes the list by value, so the caller's list keeps its order.
    QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    QString pragma(const QString& name)
    {
        return dm.licenceDb.scalar(u"PRAGMA "_s + name).toString();
    }
    // The licence connection as the rest of the program expects it between imports.
    void verifyNormal()
    {
        QVERIFY(dm.licenceDb.isOpen());
        QVERIFY(dm.gmrsLicences.isActive());
        QVERIFY(dm.hamLicences.isActive());
        // SQLite answers with numbers for some settings: synchronous 2 is FULL and temp_store 0 is
        // the default. The expected values are the program's own state between imports, so a
        // change to its connection setup has to be followed here.
        QCOMPARE(pragma(u"journal_mode"_s), u"delete"_s);
        QCOMPARE(pragma(u"synchronous"_s), u"2"_s);
        QCOMPARE(pragma(u"cache_size"_s), u"10000"_s);
        QCOMPARE(pragma(u"locking_mode"_s), u"normal"_s);
        QCOMPARE(pragma(u"temp_store"_s), u"0"_s);
        // Autocommit is on only outside a transaction, so this fails if a run ended without COMMIT
        // or ROLLBACK.
        QVERIFY(sqlite3_get_autocommit(dm.licenceDb.handle()));
        // A lookup of a missing name gives an invalid QVariant. Both tables are checked whatever
        // service was imported, since an import of one must leave the indexes of the other in
        // place.
        for (const QString& index :
             {u"GEN_callsign"_s, u"HEN_callsign"_s, u"GEN_prevcall"_s, u"HEN_prevcall"_s})
            QVERIFY2(dm.licenceDb.scalar(u"SELECT 1 FROM sqlite_master WHERE name = ?1"_s, {index})
                         .isValid(),
                     qPrintable(index));
        // No lock is left behind: another program can write the file.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(dm.licenceDb.path()).constData(), &other),
                 SQLITE_OK);
        char* err = nullptr;
        // BEGIN IMMEDIATE asks for the write lock at once instead of at the first write, so a lock
        // still held by the licence connection shows here as an error code. The ROLLBACK gives the
        // lock back without changing anything.
        const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, &err);
        // Freed and closed before the result is compared, because a failing QCOMPARE returns at
        // once and would leave the second connection open. sqlite3_free accepts the null pointer
        // left after success.
        sqlite3_free(err);
        sqlite3_close(other);
        QCOMPARE(rc, SQLITE_OK);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and calls a slot once per row of the
// _data slot of the same name. Tests that need a database build a Fixture of their own, so none
// depends on rows left by another.
class TestLicenceImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pairing_data();
    void pairing();
    void rowLayout();
    void amateurFile_data();
    void amateurFile();
    void dataDate();
    void weeklyUpdateKeepsStandingCurrent();
    void olderDatabaseFilledByImport();
    void stateFilter();
    void stateFilterKeepsFewOfMany();
    void kinds_data();
    void kinds();
    void missingFiles_data();
    void missingFiles();
    void badInput_data();
    void badInput();
    void uniqueIndexRejectsRows();
    void progress();
    void elapsedText_data();
    void elapsedText();
    void message();
    void cleardownloads();
    void failedRunKeepsTable_data();
    void failedRunKeepsTable();
    void lockedDatabase();
    void cancelledRunKeepsTable_data();
    void cancelledRunKeepsTable();
    void cancelTakenUntilTheCommit_data();
    void cancelTakenUntilTheCommit();
    void jobRunsBesideTheWindows();
    void killedRunLeavesOldOrNewRows_data();
    void killedRunLeavesOldOrNewRows();
    void damageFoundByImportSetAside();
    void missingCallsignIndexMadeOnOpen();
    void realDailyFiles();
    void anonymisedSamples_data();
    void anonymisedSamples();
};

// The row count expected is the shorter of the two files, for a record needs a line from both.
void TestLicenceImport::pairing_data()
{
    QTest::addColumn<int>("enCount");
    QTest::addColumn<int>("hdCount");
    QTest::addColumn<int>("rows");
    QTest::newRow("EN longer") << 10 << 8 << 8;
    QTest::newRow("HD longer") << 8 << 10 << 8;
    QTest::newRow("same length") << 5 << 5 << 5;
    QTest::newRow("both empty") << 0 << 0 << 0;
    QTest::newRow("HD empty") << 4 << 0 << 0;
    // The files are read ahead in batches of a few thousand records.
    QTest::newRow("one batch exactly") << 4096 << 4096 << 4096;
    // With batches of 4096 records, 8192 header lines are exactly two batches and the 8193rd EN
    // line opens a third. The end of HD therefore falls on a batch edge, where a reader could
    // wrongly store one row too many or drop a batch.
    QTest::newRow("batches, HD one short") << 8193 << 8192 << 8192;
}

// The HD lines carry other call signs (HDONLY0 and so on) than the EN lines. The rows must still
// pair up, which shows that position decides and that the stored call sign comes from EN.
void TestLicenceImport::pairing()
{
    QFETCH(int, enCount);
    QFETCH(int, hdCount);
    QFETCH(int, rows);
    Fixture f;
    // Three old rows make the count tell whether they were removed: with 8 pairs a Full run must
    // leave 8 rows, not 11.
    f.addRows(u"HEN"_s, 3);
    f.writeLines(Service::Ham, enOf(calls(enCount)), hdOf(calls(hdCount, "HDONLY")));
    const ImportResult r = f.run(Service::Ham, Kind::Full);
    QVERIFY(r.filesFound);
    QCOMPARE(r.total, rows);
    QCOMPARE(r.processed, rows);
    // The old rows are gone (Full) and the rows pair line i with line i.
    QCOMPARE(f.count(u"HEN"_s), rows);
    const QStringList stored = f.column(lf::hamTable, lf::callsign);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(stored[i], u"K1A"_s + QString::number(i));
    f.verifyNormal();
}

// Pins down which file field lands in which column. A stored row has 30 columns: the first 23
// fields of EN, fields 6 to 10 of HD, then two values from AM.dat.
void TestLicenceImport::rowLayout()
{
    Fixture f;
    // A full-width line, one cut after 12 fields and one after the frn field without a line
    // break of its own.
    QList<QByteArray> fullEn(30), fullHd(59);
    // Each field holds its own number counted from 1, so a field stored in the wrong column names
    // itself in the failure text.
    for (int i = 0; i < 30; ++i)
        fullEn[i] = "e" + QByteArray::number(i + 1);
    for (int i = 0; i < 59; ++i)
        fullHd[i] = "h" + QByteArray::number(i + 1);
    // Twelve fields, with apostrophes and a comma in the names. They must be stored as plain text,
    // neither ending an SQL string nor splitting the field.
    const QByteArray shortEn = "EN|2|uls|ebf|W1SHORT|L|L2|O'NEIL, JOHN|JOHN|J|O'NEIL|JR";
    f.write(Service::Ham, u"EN.dat"_s,
            fullEn.join('|') + "\r\n" + shortEn + "\r\n" +
                "EN|3|||W1END|L|L3|N|F|M|L|S|P|F|E|A|C|ST|Z|P|A|SG|FRN");
    f.write(Service::Ham, u"HD.dat"_s,
            fullHd.join('|') + "\r\n" + "HD|2|||W1SHORT|E\r\n" +
                "HD|3|||W1END|A|HA|01/02/2020|01/02/2030");
    const ImportResult r = f.run(Service::Ham, Kind::Full);
    QCOMPARE(r.total, 3);

    QStringList expected;
    for (int i = 1; i <= 23; ++i)
        expected << u"e"_s + QString::number(i);
    // Without AM.dat the operator class and previous call sign stay empty.
    expected << u"h6"_s << u"h7"_s << u"h8"_s << u"h9"_s << u"h10"_s << QString() << QString();
    QCOMPARE(f.row(u"HEN"_s, u"e5"_s), expected);

    // Positions a short line does not reach are empty text, never NULL.
    QCOMPARE(f.row(u"HEN"_s, u"W1SHORT"_s),
             (QStringList{u"EN"_s,      u"2"_s, u"uls"_s,    u"ebf"_s,
                          u"W1SHORT"_s, u"L"_s, u"L2"_s,     u"O'NEIL, JOHN"_s,
                          u"JOHN"_s,    u"J"_s, u"O'NEIL"_s, u"JR"_s,
                          {},           {},     {},          {},
                          {},           {},     {},          {},
                          {},           {},     {},          u"E"_s,
                          {},           {},     {},          {},
                          {},           {}}));
    // The line break never ends up in the last field, nor does a missing one lose it.
    const QStringList end = f.row(u"HEN"_s, u"W1END"_s);
    // Index 22 is the 23rd EN field. Index 26 is three places past the first HD column (index 23,
    // field 6), so it is HD field 9, the last on that line.
    QCOMPARE(end.value(22), u"FRN"_s);
    QCOMPARE(end.value(26), u"01/02/2030"_s);
}

// The two files are matched by system identifier, not by line number, since either can lack a line
// the other has. The cases show when a line of AM.dat has to wait and when it has to be passed
// over.
void TestLicenceImport::amateurFile_data()
{
    // EN.dat's licences by system identifier and state, AM.dat's lines by identifier and
    // class, the states imported, and each stored row as "identifier:class:previous call".
    QTest::addColumn<QList<int>>("licences");
    QTest::addColumn<QByteArrayList>("states");
    QTest::addColumn<QList<QByteArray>>("am"); // "id class [previous]"; none: no AM.dat
    QTest::addColumn<QStringList>("importStates");
    QTest::addColumn<QStringList>("rows");

    const QByteArrayList tx3{"TX", "TX", "TX"};
    QTest::newRow("in step") << QList<int>{1, 2, 3} << tx3
                             << QList<QByteArray>{"1 T", "2 G K1OLD", "3 E"} << QStringList()
                             << QStringList{u"1:T:"_s, u"2:G:K1OLD"_s, u"3:E:"_s};
    QTest::newRow("a licence without its line")
        << QList<int>{1, 2, 3} << tx3 << QList<QByteArray>{"1 T", "3 E"} << QStringList()
        << QStringList{u"1:T:"_s, u"2::"_s, u"3:E:"_s};
    // Identifier 2 has no licence, so its line must be dropped once licence 3 comes up. Holding on
    // to it would leave 3 without its class.
    QTest::newRow("a line without its licence")
        << QList<int>{1, 3} << QByteArrayList{"TX", "TX"} << QList<QByteArray>{"1 T", "2 G", "3 E"}
        << QStringList() << QStringList{u"1:T:"_s, u"3:E:"_s};
    // A weekly update: the last licence of a day has no line, and the next day's first line
    // (a lower identifier) must wait for that day.
    QTest::newRow("days joined") << QList<int>{5, 9, 2, 6} << QByteArrayList{"TX", "TX", "TX", "TX"}
                                 << QList<QByteArray>{"5 T", "2 G", "6 E"} << QStringList()
                                 << QStringList{u"5:T:"_s, u"9::"_s, u"2:G:"_s, u"6:E:"_s};
    // The same identifier twice needs a line for each licence in turn: the first gets T, the
    // second G with K5OLD. A lookup table by identifier alone would give both the same class.
    QTest::newRow("one licence on two days")
        << QList<int>{5, 5} << QByteArrayList{"TX", "TX"} << QList<QByteArray>{"5 T", "5 G K5OLD"}
        << QStringList() << QStringList{u"5:T:"_s, u"5:G:K5OLD"_s};
    // Licences 1 and 3 are filtered out, yet their lines still have to be used up or passed by, so
    // that 2 and 4 get their own classes and not those of their neighbours.
    QTest::newRow("state filter keeps step")
        << QList<int>{1, 2, 3, 4} << QByteArrayList{"TX", "OK", "TX", "OK"}
        << QList<QByteArray>{"1 T", "2 G", "3 E", "4 A"} << QStringList{u"OK"_s}
        << QStringList{u"2:G:"_s, u"4:A:"_s};
    QTest::newRow("no AM.dat") << QList<int>{1, 2} << QByteArrayList{"TX", "TX"}
                               << QList<QByteArray>() << QStringList()
                               << QStringList{u"1::"_s, u"2::"_s};
}

// Builds the three files from the row's short notation and compares one joined string per stored
// row. No AM.dat is written when the list is empty, and the fresh folder then holds none.
void TestLicenceImport::amateurFile()
{
    QFETCH(QList<int>, licences);
    QFETCH(QByteArrayList, states);
    QFETCH(QList<QByteArray>, am);
    QFETCH(QStringList, importStates);
    QFETCH(QStringList, rows);

    Fixture f;
    QList<QByteArray> en, hd;
    for (qsizetype i = 0; i < licences.size(); ++i) {
        const QByteArray id = QByteArray::number(licences[i]);
        // The position is part of the call sign, so a repeated identifier still gives distinct
        // ones: 5 twice becomes K5X0 and K5X1.
        en << enLine("K" + id + "X" + QByteArray::number(i), "N", "C", states[i], id);
        hd << hdLine("K" + id + "X" + QByteArray::number(i));
    }
    f.writeLines(Service::Ham, en, hd);
    if (!am.isEmpty()) {
        QList<QByteArray> lines;
        for (const QByteArray& a : am) {
            const QList<QByteArray> p = a.split(' ');
            // value(2) gives an empty previous call sign when the entry has only two parts, where
            // p[2] would run past the end of the list.
            lines << amLine(p[0], "K" + p[0], p[1], p.value(2));
        }
        f.write(Service::Ham, u"AM.dat"_s, lines.join("\r\n") + "\r\n");
    }
    f.run(Service::Ham, Kind::Full, importStates);
    QStringList got;
    // In SQL, joining with NULL gives NULL for the whole string. A class or previous call sign
    // stored as NULL instead of empty text would therefore make the row differ from the expected
    // "9::".
    vandrel::data::Statement st(f.dm.licenceDb, u"SELECT sysid || ':' || opclass || ':' || "
                                                "prevcall FROM HEN ORDER BY rowid"_s);
    while (st.step())
        got << st.text(0);
    QCOMPARE(got, rows);
}

void TestLicenceImport::dataDate()
{
    // How recent the data is: the newest grant date read, kept by a weekly update that reads
    // only older ones, lowered only by a full import.
    Fixture f;
    // Writes one licence per grant date and imports them. The dates are month first: "03/02/2025"
    // is 2 March and gives the call sign K103.
    const auto import = [&](Service s, Kind kind, const QList<QByteArray>& grants) {
        QList<QByteArray> en, hd;
        for (const QByteArray& g : grants) {
            en << enLine("K1" + g.left(2), "N", "C", "TX");
            hd << hdLine("K1" + g.left(2), "A", g);
        }
        f.writeLines(s, en, hd);
        f.run(s, kind);
    };
    // A table that never had an import has no date at all. The GMRS check further down shows that
    // each service keeps its own: it is still invalid after three HAM imports.
    QVERIFY(!f.dm.hamLicences.dataDate().isValid());
    import(Service::Ham, Kind::Full, {"03/02/2025", "11/30/2024", "not a date", "12/31/2024"});
    // The newest date comes first in the file and an unreadable one stands among the others, so
    // neither the last line read nor a date that fails to parse may decide the result.
    QCOMPARE(f.dm.hamLicences.dataDate(), QDate(2025, 3, 2));
    import(Service::Ham, Kind::Weekly, {"01/05/2025"});
    QCOMPARE(f.dm.hamLicences.dataDate(), QDate(2025, 3, 2));
    import(Service::Ham, Kind::Weekly, {"09/30/2025"});
    QCOMPARE(f.dm.hamLicences.dataDate(), QDate(2025, 9, 30));
    QVERIFY(!f.dm.gmrsLicences.dataDate().isValid());
    import(Service::Gmrs, Kind::Full, {"06/01/2025"});
    QCOMPARE(f.dm.gmrsLicences.dataDate(), QDate(2025, 6, 1));
    import(Service::Ham, Kind::Full, {"06/15/2020"});
    // The full import replaces the rows the 2025 date came from, so the date has to fall back to
    // 2020 with them.
    QCOMPARE(f.dm.hamLicences.dataDate(), QDate(2020, 6, 15));
}

void TestLicenceImport::weeklyUpdateKeepsStandingCurrent()
{
    // A weekly update stores a licence's newer record beside the old one: look-ups take the
    // newer, also when the licence changed its call sign.
    Fixture f;
    // Each licence is written as a short string and put into all three files. The AM line uses the
    // same identifier as the EN line, which ties the class and previous call sign to the right
    // record.
    const auto import = [&](Kind kind, const QList<QByteArray>& licences) {
        QList<QByteArray> en, hd, am;
        for (const QByteArray& l : licences) {
            const QList<QByteArray> p = l.split(' '); // sysid call status class [previous]
            en << enLine(p[1], "N " + p[1], "C", "TX", p[0]);
            hd << hdLine(p[1], p[2]);
            am << amLine(p[0], p[1], p[3], p.value(4));
        }
        f.writeLines(Service::Ham, en, hd);
        f.write(Service::Ham, u"AM.dat"_s, am.join("\r\n") + "\r\n");
        f.run(Service::Ham, kind);
    };
    import(Kind::Full, {"42 W1ABC A G", "43 N1OLD A T", "44 W1GONE A T"});
    import(Kind::Weekly, {"42 W1ABC A E", "43 K1NEW A G N1OLD", "44 W1GONE C T"});
    auto& hen = f.dm.hamLicences;
    // After both imports the table holds six rows, two for each identifier. Licence 42 has G in
    // the older and E in the newer, so a look-up that takes the first match by rowid would answer
    // G.
    QVERIFY(hen.locateCallsign(u"w1abc"_s));
    QCOMPARE(hen.value(lf::operatorClass), u"E"_s);
    QVERIFY(hen.locateCallsign(u"w1gone"_s));
    QCOMPARE(hen.value(lf::status), u"C"_s);
    // The old row with N1OLD is still stored, but identifier 43 has a newer record under K1NEW.
    // The old call sign must no longer be found as a current one, only as the previous call sign
    // of K1NEW.
    QVERIFY(!hen.locateCallsign(u"n1old"_s));
    QVERIFY(hen.locatePreviousCallsign(u"n1old"_s));
    QCOMPARE(hen.value(lf::callsign), u"K1NEW"_s);
}

void TestLicenceImport::olderDatabaseFilledByImport()
{
    // An fcc.db of the version before, with its rows: opened, it gains the columns; imported
    // again, they are filled.
    Fixture f;
    f.addRows(u"HEN"_s, 2);
    // Takes the open file back to the older layout. The upgrade happens on opening, so the close
    // and reopen that follow are what the first half of the test is about.
    vandrel::test::makeLicenceLayoutVersion2(f.dm.licenceDb);
    f.dm.closeLicenceDb();
    f.dm.openLicenceDb();
    // The old rows survive the upgrade, and the added column reads as empty until an import fills
    // it.
    QVERIFY(f.dm.hamLicences.locateCallsign(u"OLD1"_s));
    QCOMPARE(f.dm.hamLicences.value(lf::previousCallsign), QString());

    QList<QByteArray> hd{hdLine("W1NEW", "C", "01/02/2020", "01/02/2030")};
    // Puts a date into the field right after the expiry date, field 10 of the line. This pushes
    // the later fields one place on, which does no harm because nothing after field 10 is stored.
    hd[0].replace("01/02/2030|", "01/02/2030|07/04/2024|");
    f.writeLines(Service::Ham, {enLine("W1NEW", "N", "C", "TX", "42")}, hd);
    f.write(Service::Ham, u"AM.dat"_s, amLine("42", "W1NEW", "G", "KA1OLD") + "\r\n");
    f.run(Service::Ham, Kind::Full);
    QVERIFY(f.dm.hamLicences.locatePreviousCallsign(u"ka1old"_s));
    QCOMPARE(f.dm.hamLicences.value(lf::callsign), u"W1NEW"_s);
    QCOMPARE(f.dm.hamLicences.value(lf::operatorClass), u"G"_s);
    QCOMPARE(f.dm.hamLicences.value(lf::cancelled), u"07/04/2024"_s);
    QCOMPARE(f.dm.hamLicences.dataDate(), QDate(2020, 1, 2));
}

void TestLicenceImport::stateFilter()
{
    Fixture f;
    // The match is exact: "tx" differs in case, "TX " has a trailing space and the empty state is
    // no match either. Entries 0, 1 and 6 are left, hence S0, S1 and S6.
    const QList<QByteArray> states{"TX", "OK", "tx", "NM", "TX ", "", "OK"};
    QList<QByteArray> en, hd;
    for (int i = 0; i < states.size(); ++i) {
        en << enLine("S" + QByteArray::number(i), "N", "C", states[i]);
        hd << hdLine("S" + QByteArray::number(i));
    }
    // A header line with no EN line beside it. The total stays 7, so it counts pairs read,
    // including those the filter drops, while processed counts the 3 kept.
    hd << hdLine("EXTRA");
    f.writeLines(Service::Ham, en, hd);
    const ImportResult r = f.run(Service::Ham, Kind::Full, {u"TX"_s, u"OK"_s});
    QCOMPARE(r.total, 7);
    QCOMPARE(r.processed, 3);
    QCOMPARE(f.column(lf::hamTable, lf::callsign), (QStringList{u"S0"_s, u"S1"_s, u"S6"_s}));
    // The filter pairs by position too: the header fields come from the same line number.
    QCOMPARE(f.column(lf::hamTable, lf::status), (QStringList{u"A"_s, u"A"_s, u"A"_s}));
}

void TestLicenceImport::stateFilterKeepsFewOfMany()
{
    // Tens of thousands of lines between the records kept, and the last line kept.
    Fixture f;
    QList<QByteArray> en, hd;
    QStringList kept;
    for (int i = 0; i < 40000; ++i) {
        const QByteArray call = "S" + QByteArray::number(i);
        const bool keep = i % 13331 == 0 || i == 39999;
        en << enLine(call, "N", "C", keep ? "GU" : "TX");
        hd << hdLine(call);
        if (keep)
            kept << QString::fromLatin1(call);
    }
    f.writeLines(Service::Ham, en, hd);
    const ImportResult r = f.run(Service::Ham, Kind::Full, {u"GU"_s});
    QCOMPARE(r.total, 40000);
    QCOMPARE(r.processed, kept.size());
    QCOMPARE(f.column(lf::hamTable, lf::callsign), kept);
}

void TestLicenceImport::kinds_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("genAfter");
    QTest::addColumn<int>("henAfter");
    // Both tables start with 4 rows; the files hold 3 licences, one of them already stored.
    QTest::newRow("HAM full replaces HEN only") << Service::Ham << Kind::Full << 4 << 3;
    QTest::newRow("HAM weekly appends") << Service::Ham << Kind::Weekly << 4 << 7;
    QTest::newRow("GMRS full replaces GEN only") << Service::Gmrs << Kind::Full << 3 << 4;
    QTest::newRow("GMRS weekly appends") << Service::Gmrs << Kind::Weekly << 7 << 4;
}

// HAM imports go to HEN and GMRS imports to GEN. Counting both tables after each run catches an
// import that clears or fills the wrong one.
void TestLicenceImport::kinds()
{
    QFETCH(Service, service);
    QFETCH(Kind, kind);
    QFETCH(int, genAfter);
    QFETCH(int, henAfter);
    Fixture f;
    f.addRows(u"GEN"_s, 4);
    f.addRows(u"HEN"_s, 4);
    const QList<QByteArray> cs{"OLD0", "NEW1", "NEW2"};
    f.writeLines(service, enOf(cs), hdOf(cs));
    const ImportResult r = f.run(service, kind);
    QCOMPARE(r.processed, 3);
    QCOMPARE(f.count(u"GEN"_s), genAfter);
    QCOMPARE(f.count(u"HEN"_s), henAfter);
    // A weekly run stores a licence that is already there a second time.
    const QString table = service == Service::Gmrs ? u"GEN"_s : u"HEN"_s;
    // OLD0 was in the table already and is in the files too. Weekly adds a second row for it,
    // while Full removes the old rows first and so leaves one.
    QCOMPARE(f.column(table, lf::callsign).count(u"OLD0"_s), kind == Kind::Weekly ? 2 : 1);
    f.verifyNormal();
}

void TestLicenceImport::missingFiles_data()
{
    QTest::addColumn<bool>("en");
    QTest::addColumn<bool>("hd");
    QTest::addColumn<bool>("enIsFolder");
    QTest::newRow("both missing") << false << false << false;
    QTest::newRow("EN missing") << false << true << false;
    QTest::newRow("HD missing") << true << false << false;
    QTest::newRow("EN is a folder") << false << true << true;
}

// Full is the kind that clears the table, so the two old rows still being there shows that the
// files are checked before anything is deleted. Missing files are reported through filesFound and
// not by an exception.
void TestLicenceImport::missingFiles()
{
    QFETCH(bool, en);
    QFETCH(bool, hd);
    QFETCH(bool, enIsFolder);
    Fixture f;
    f.addRows(u"HEN"_s, 2);
    const QList<QByteArray> cs{"K1AA"};
    if (en)
        f.write(Service::Ham, u"EN.dat"_s, enOf(cs).join("\r\n"));
    if (hd)
        f.write(Service::Ham, u"HD.dat"_s, hdOf(cs).join("\r\n"));
    // A folder named EN.dat exists as a path but cannot be read as a file, so a mere test for
    // existence would not be enough.
    if (enIsFolder)
        QVERIFY(QDir().mkpath(f.dir(Service::Ham) + u"EN.dat"_s));
    const ImportResult r = f.run(Service::Ham, Kind::Full);
    QVERIFY(!r.filesFound);
    QCOMPARE(f.count(u"HEN"_s), 2);
    f.verifyNormal();
}

// Each row gives the raw bytes of both files and the columns expected from them. The expiry date
// comes from HD, so comparing it next to the EN columns also checks that the pairing survives the
// odd input.
void TestLicenceImport::badInput_data()
{
    QTest::addColumn<QByteArray>("en");
    QTest::addColumn<QByteArray>("hd");
    QTest::addColumn<QStringList>("callsigns");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expires");
    const QByteArray a = enLine("K1A", "ABLE", "C", "TX");
    const QByteArray b = enLine("K1B", "BAKER", "C", "TX");
    const QByteArray ha = hdLine("K1A", "A", "01/01/2020", "01/01/2030");
    const QByteArray hb = hdLine("K1B", "A", "02/02/2020", "02/02/2030");

    QTest::newRow("LF line ends") << a + "\n" + b + "\n"
                                  << ha + "\n" + hb + "\n"
                                  << QStringList{u"K1A"_s, u"K1B"_s}
                                  << QStringList{u"ABLE"_s, u"BAKER"_s}
                                  << QStringList{u"01/01/2030"_s, u"02/02/2030"_s};
    QTest::newRow("CR-only line ends")
        << a + "\r" + b + "\r" << ha + "\r" + hb << QStringList{u"K1A"_s, u"K1B"_s}
        << QStringList{u"ABLE"_s, u"BAKER"_s} << QStringList{u"01/01/2030"_s, u"02/02/2030"_s};
    QTest::newRow("last lines without break")
        << a + "\r\n" + b << ha + "\n" + hb << QStringList{u"K1A"_s, u"K1B"_s}
        << QStringList{u"ABLE"_s, u"BAKER"_s} << QStringList{u"01/01/2030"_s, u"02/02/2030"_s};
    // EN holds three records, the middle one empty, so HD has three lines as well. The empty
    // record is stored and takes the second header's expiry date; dropping it would shift every
    // later pair by one.
    QTest::newRow("empty line is a record of empty fields")
        << a + "\r\n\r\n" + b + "\r\n"
        << ha + "\r\n" + hb + "\r\n" + hb + "\r\n"
        << QStringList{u"K1A"_s, QString(), u"K1B"_s}
        << QStringList{u"ABLE"_s, QString(), u"BAKER"_s}
        << QStringList{u"01/01/2030"_s, u"02/02/2030"_s, u"02/02/2030"_s};
    // The bars inside the name end the field early, so the name is "Cooper " with its trailing
    // space. No attempt is made to repair such a line, and nothing is trimmed.
    QTest::newRow("stray bar in a name shifts the fields after it")
        << QByteArray("EN|1|||WQ1|L|L1|Cooper ||, Raymond P|Raymond|P|Cooper|||||1 A "
                      "ST|CITY|TX|1|||000|1|I||||||\r\n")
        << ha + "\r\n"
        << QStringList{u"WQ1"_s} << QStringList{u"Cooper "_s} << QStringList{u"01/01/2030"_s};
    // Byte C9 is an accented E and 92 a curly apostrophe in Windows-1252. Neither forms a valid
    // UTF-8 sequence here, so the fallback has to apply.
    QTest::newRow("bytes that are not UTF-8 read as Windows-1252")
        << enLine("K1C", "JOS\xC9 O\x92NEIL", "C", "TX") + "\r\n"
        << ha + "\r\n"
        << QStringList{u"K1C"_s} << QStringList{u"JOS\u00C9 O\u2019NEIL"_s}
        << QStringList{u"01/01/2030"_s};
    QTest::newRow("UTF-8 kept as it is")
        << enLine("K1D", "MU\xC3\x91OZ", "C", "TX") + "\r\n"
        << ha + "\r\n"
        << QStringList{u"K1D"_s} << QStringList{u"MU\u00D1OZ"_s} << QStringList{u"01/01/2030"_s};
    // The length 5 is given because a QByteArray made from a plain C string stops at the first
    // NUL. The importer has to carry lengths in the same way, or the name would be stored as "AB".
    QTest::newRow("NUL byte inside a field")
        << enLine("K1E", QByteArray("AB\0CD", 5), "C", "TX") + "\r\n" + b + "\r\n"
        << ha + "\r\n" + hb + "\r\n"
        << QStringList{u"K1E"_s, u"K1B"_s} << QStringList{u"AB\0CD"_s, u"BAKER"_s}
        << QStringList{u"01/01/2030"_s, u"02/02/2030"_s};
    // The name alone is 1,048,576 characters, so a line cannot be assumed to fit a buffer of
    // modest size. The normal record after it shows that reading goes on at the right place.
    QTest::newRow("megabyte line")
        << enLine("K1F", QByteArray(1 << 20, 'M'), "C", "TX") + "\r\n" + b << ha + "\r\n" + hb
        << QStringList{u"K1F"_s, u"K1B"_s} << QStringList{QString(1 << 20, u'M'), u"BAKER"_s}
        << QStringList{u"01/01/2030"_s, u"02/02/2030"_s};
    QTest::newRow("HD shorter than EN")
        << a + "\r\n" + b + "\r\n" + a << ha + "\r\n"
        << QStringList{u"K1A"_s} << QStringList{u"ABLE"_s} << QStringList{u"01/01/2030"_s};
}

void TestLicenceImport::badInput()
{
    QFETCH(QByteArray, en);
    QFETCH(QByteArray, hd);
    QFETCH(QStringList, callsigns);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expires);
    Fixture f;
    f.write(Service::Ham, u"EN.dat"_s, en);
    f.write(Service::Ham, u"HD.dat"_s, hd);
    const ImportResult r = f.run(Service::Ham, Kind::Full);
    QCOMPARE(r.total, callsigns.size());
    QCOMPARE(r.processed, callsigns.size());
    QCOMPARE(f.column(lf::hamTable, lf::callsign), callsigns);
    QCOMPARE(f.column(lf::hamTable, lf::name), names);
    QCOMPARE(f.column(lf::hamTable, lf::expires), expires);
    // Looks for NULL in SQL, since the string comparisons above cannot tell it from empty text.
    QCOMPARE(f.dm.licenceDb
                 .scalar(u"SELECT count(*) FROM HEN WHERE callsign IS NULL OR name IS NULL "
                         "OR expires IS NULL"_s)
                 .toInt(),
             0);
}

void TestLicenceImport::uniqueIndexRejectsRows()
{
    // A row the table refuses is passed over and still counted.
    Fixture f;
    // A unique index added by hand makes the table refuse the third record, the second K1A. The
    // run must go on to K1C instead of failing, and the index must still be there after a Full
    // import.
    f.dm.licenceDb.exec(u"CREATE UNIQUE INDEX HEN_unique ON HEN (callsign)"_s);
    const QList<QByteArray> cs{"K1A", "K1B", "K1A", "K1C"};
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    const ImportResult r = f.run(Service::Ham, Kind::Full);
    QCOMPARE(r.processed, 4);
    QCOMPARE(r.total, 4);
    QCOMPARE(f.column(lf::hamTable, lf::callsign), (QStringList{u"K1A"_s, u"K1B"_s, u"K1C"_s}));
    QVERIFY(f.dm.licenceDb.scalar(u"SELECT 1 FROM sqlite_master WHERE name = 'HEN_unique'"_s)
                .isValid());
}

void TestLicenceImport::progress()
{
    Fixture f;
    const QList<QByteArray> cs = calls(5000);
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    // From here on the name means this list and hides the helper calls(), so the call signs have
    // to be made above it.
    QList<QPair<qint64, qint64>> calls;
    const ImportResult r = vandrel::licence::importLicences(
        f.dm, f.dir(Service::Ham), {Service::Ham, Kind::Full, {}},
        [&](qint64 done, qint64 total) {
            calls.append({done, total});
        },
        0);
    QCOMPARE(r.total, 5000);
    // At least a first report, one in between and a last one. Each carries the full total, even
    // the first with 0 done, so the number of records must be known before the first row is
    // reported.
    QVERIFY(calls.size() >= 3);
    QCOMPARE(calls.first().first, 0);
    QCOMPARE(calls.last().first, 5000);
    for (int i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].second, 5000);
        if (i > 0)
            QVERIFY(calls[i].first >= calls[i - 1].first);
    }
}

// Times are cut to hundredths of a second, not rounded: 59'999'999'999 ns gives 59.99, where
// rounding would show 60.00.
void TestLicenceImport::elapsedText_data()
{
    QTest::addColumn<qint64>("ns");
    QTest::addColumn<QString>("text");
    QTest::newRow("cut, not rounded") << qint64(754'312'500'000) << u"754.31"_s;
    QTest::newRow("always two decimals") << qint64(2'500'000'000) << u"2.50"_s;
    QTest::newRow("just under the next hundredth") << qint64(289'999'999) << u"0.28"_s;
    // Forms a pair with the row before it. In binary floating point 0.29 * 100 comes out just
    // below 29, so cutting a double would print 0.28; integer arithmetic on the nanoseconds gives
    // 29 hundredths exactly.
    QTest::newRow("exactly a hundredth") << qint64(290'000'000) << u"0.29"_s;
    QTest::newRow("under a hundredth") << qint64(9'999'999) << u"0.00"_s;
    QTest::newRow("zero") << qint64(0) << u"0.00"_s;
    QTest::newRow("nine nines") << qint64(59'999'999'999) << u"59.99"_s;
    QTest::newRow("whole seconds") << qint64(3'600'000'000'000) << u"3600.00"_s;
}

void TestLicenceImport::elapsedText()
{
    QFETCH(qint64, ns);
    QFETCH(QString, text);
    QCOMPARE(vandrel::licence::elapsedText(ns), text);
}

void TestLicenceImport::message()
{
    ImportResult r;
    r.filesFound = true;
    r.processed = 8;
    r.total = 1500000;
    r.elapsedNs = 754'312'500'000;
    // The text is compared to the letter, including the two spaces after "Processed" and the total
    // without digit grouping.
    QCOMPARE(vandrel::licence::importMessage(r),
             u"Processed  8 records, out of 1500000 total, in about 754.31 seconds."_s);
}

// Only plain visible files directly in the given folder go, whatever their extension. Hidden
// files, subfolders with their contents and the other service's folder stay.
void TestLicenceImport::cleardownloads()
{
    Fixture f;
    const QString ham = f.dir(Service::Ham);
    for (const QString& name : {u"EN.dat"_s, u"HD.dat"_s, u"mon_fcc.zip"_s, u"counts"_s, u".keep"_s,
                                u"sub/inner.dat"_s}) {
        QDir().mkpath(QFileInfo(ham + name).path());
        QFile file(ham + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.write(Service::Gmrs, u"EN.dat"_s, "x");
    vandrel::licence::cleardownloads(ham);
    // Hidden has to be asked for, or entryList() would leave out .keep and the test could not see
    // whether it survived.
    QCOMPARE(QDir(ham).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u".keep"_s, u"sub"_s}));
    QVERIFY(QFile::exists(ham + u"sub/inner.dat"_s));
    QVERIFY(QFile::exists(f.dir(Service::Gmrs) + u"EN.dat"_s));
}

void TestLicenceImport::failedRunKeepsTable_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("fault");
    for (const Kind kind : {Kind::Full, Kind::Weekly}) {
        const char* k = kind == Kind::Full ? "full" : "weekly";
        QTest::addRow("%s, disk full", k) << kind << u"disk full"_s;
        QTest::addRow("%s, index refuses", k) << kind << u"index"_s;
    }
}

// Makes the import fail after it has begun to write, either by a limit on the file size or by an
// index that the new names break, for both kinds of run.
void TestLicenceImport::failedRunKeepsTable()
{
    // Whatever fails on the way, the table keeps exactly the rows it had and answers look-ups.
    QFETCH(Kind, kind);
    QFETCH(QString, fault);
    Fixture f;
    const QStringList before = f.oldRowsAndNewFiles();
    // An index that can be made over the old names (JSON numbers) but not over the new ones.
    if (fault == u"index"_s)
        f.dm.licenceDb.exec(u"CREATE INDEX HEN_zbad ON HEN (json(name))"_s);

    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, write() returns an error instead and SQLite can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (fault == u"disk full"_s) {
        // A file-size limit just above the database makes SQLite's writes fail as on a full
        // disk.
        rlimit tight = old;
        // Only the soft limit is lowered, so the process may raise it again without special
        // rights. The 64 KiB of room lets the run start, while 30,000 rows need far more.
        tight.rlim_cur = rlim_t(QFileInfo(f.dm.licenceDb.path()).size() + 64 * 1024);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    }
    QString error;
    try {
        f.run(Service::Ham, kind);
    } catch (const DbError& e) {
        error = e.text();
    }
    // Limit and signal handler are put back before the checks, because a failing check returns at
    // once and the tests after it would run under the limit. verifyNormal() and the look-ups also
    // need normal file access.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    if (fault == u"disk full"_s) {
        // Past the limit write() fails with EFBIG, which SQLite reports as an I/O error.
        QVERIFY2(error.contains(u"disk I/O error"_s) || error.contains(u"disk is full"_s),
                 qPrintable(error));
    } else {
        QVERIFY2(error.contains(u"JSON"_s), qPrintable(error));
    }
    // The message begins with the path of the database, so the user can tell which file the
    // failure concerns.
    QVERIFY(error.startsWith(f.dm.licenceDb.path()));
    f.verifyNormal();
    QCOMPARE(f.column(lf::hamTable, lf::callsign), before);
    QCOMPARE(f.pragma(u"integrity_check"_s), u"ok"_s);
    // OLD50 is the last old row and is asked for in lower case, so the index on call signs works
    // again and ignores case. K1A1 is in the files and must not have slipped in.
    QVERIFY(f.dm.hamLicences.locateCallsign(u"old50"_s));
    QVERIFY(!f.dm.hamLicences.locateCallsign(u"K1A1"_s));
    QVERIFY(!f.dm.licenceDb.hasTable(u"HEN_previous"_s));
}

void TestLicenceImport::cancelledRunKeepsTable_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("stage");
    for (const Kind kind : {Kind::Full, Kind::Weekly}) {
        const char* k = kind == Kind::Full ? "full" : "weekly";
        for (const char* stage : {"before the first record", "between blocks", "making indexes"})
            QTest::addRow("%s, %s", k, stage) << kind << QString::fromLatin1(stage);
    }
}

// Runs the importer directly instead of through run(), since only then can a cancel flag and a
// progress callback be set.
void TestLicenceImport::cancelledRunKeepsTable()
{
    // A cancel at any stage before the commit rolls the whole run back.
    QFETCH(Kind, kind);
    QFETCH(QString, stage);
    Fixture f;
    const QStringList before = f.oldRowsAndNewFiles();

    // Set from the start for the first stage; for the other two the progress callback sets it. If
    // a stage were never reached the flag would stay false and the check of r.cancelled would
    // fail.
    std::atomic<bool> cancel{stage == u"before the first record"_s};
    LicenceImport importer(f.dm.licenceDb.path());
    importer.setCancelFlag(&cancel);
    importer.setProgress(
        [&](qint64 done, qint64 total) {
            // The last report comes once every row is in, before the indexes are made.
            if ((stage == u"between blocks"_s && done > 0 && done < total) ||
                (stage == u"making indexes"_s && done == total))
                cancel = true;
        },
        0);
    // The importer opens the file by its path with a connection of its own, so the DataModule
    // gives up its connection first. reopenAfterImport() brings it back before the tables are
    // read.
    f.dm.closeLicenceDb();
    const ImportResult r = importer.run(f.dir(Service::Ham), {Service::Ham, kind, {}});
    vandrel::licence::reopenAfterImport(f.dm);

    QVERIFY(r.filesFound);
    QVERIFY(r.cancelled);
    f.verifyNormal();
    QCOMPARE(f.column(lf::hamTable, lf::callsign), before);
    QCOMPARE(f.pragma(u"integrity_check"_s), u"ok"_s);
    QVERIFY(!f.dm.licenceDb.hasTable(u"HEN_previous"_s));
    // The next run goes through.
    QCOMPARE(f.run(Service::Ham, kind).processed, 30000);
}

void TestLicenceImport::cancelTakenUntilTheCommit_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("oldRows");
    // Too few records for SQLite to look at the flag while it makes the indexes, or none to
    // make: only the look before the commit sees the cancel.
    QTest::newRow("full, a small file") << Kind::Full << 50;
    QTest::newRow("weekly, a few onto many, no index made") << Kind::Weekly << 5000;
}

// Sets the flag when the index stage is announced, the last moment before the commit. The run must
// still notice it and roll back.
void TestLicenceImport::cancelTakenUntilTheCommit()
{
    QFETCH(Kind, kind);
    QFETCH(int, oldRows);
    Fixture f;
    f.addOldRows(u"HEN"_s, oldRows);
    const QList<QByteArray> cs = calls(20);
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    std::atomic<bool> cancel{false};
    LicenceImport importer(f.dm.licenceDb.path());
    importer.setCancelFlag(&cancel);
    QList<vandrel::licence::ImportStage> stages;
    importer.setStageReport([&](vandrel::licence::ImportStage stage) {
        stages << stage;
        if (stage == vandrel::licence::ImportStage::Indexes)
            cancel = true;
    });
    f.dm.closeLicenceDb();
    const ImportResult r = importer.run(f.dir(Service::Ham), {Service::Ham, kind, {}});
    vandrel::licence::reopenAfterImport(f.dm);
    QVERIFY(r.cancelled);
    // Exactly one stage was reported: the commit must not be announced once the cancel is in,
    // since the user could then no longer rely on it.
    QCOMPARE(stages, QList<vandrel::licence::ImportStage>{vandrel::licence::ImportStage::Indexes});
    QCOMPARE(f.count(u"HEN"_s), oldRows);
    f.verifyNormal();
}

// One job object goes through three runs: cancelled, finished, and failed in unpacking. The
// outcomes pile up in one list, so waiting for size 1, 2 and 3 also shows that each run ends with
// a single report.
void TestLicenceImport::jobRunsBesideTheWindows()
{
    using vandrel::licence::ImportOutcome;
    using vandrel::licence::LicenceImportJob;
    Fixture f;
    f.addOldRows(u"HEN"_s, 50);
    const QList<QByteArray> cs = calls(30000);
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    LicenceImportJob job(f.dm);
    QList<ImportOutcome> outcomes;
    QObject::connect(&job, &LicenceImportJob::ended, &job,
                     [&](const ImportOutcome& o) { outcomes.append(o); });
    QSignalSpy progressed(&job, &LicenceImportJob::progressed);
    const vandrel::licence::ImportPlan plan{f.dir(Service::Ham), {Service::Ham, Kind::Full, {}}};

    // Cancelled from this thread once the first progress arrives.
    QObject::connect(&job, &LicenceImportJob::progressed, &job, &LicenceImportJob::cancel);
    QVERIFY(job.start(plan));
    QVERIFY(job.isRunning());
    // A second start is refused while a run is on and must not disturb it: the one outcome awaited
    // below belongs to the first run.
    QVERIFY(!job.start(plan));
    // The licence tables are out of reach until the job ends.
    QVERIFY(f.dm.licenceImportRunning());
    QVERIFY(!f.dm.hamLicences.isActive());
    // The search object is made during the import and used again after the second run. It has to
    // answer with the message now and find rows later, so it must not hold on to the closed
    // connection.
    vandrel::licence::LicenceSearch search(f.dm);
    QCOMPARE(search.search(Service::Ham, u"OLD1"_s, {}, QDate(2026, 7, 3)).message,
             vandrel::licence::importRunningMessage());
    // Reopening the databases meanwhile (as a net-data merge does) leaves them out too.
    f.dm.closeDatabases();
    f.dm.openDatabaseFiles();
    QVERIFY(!f.dm.hamLicences.isActive());
    QVERIFY(!f.dm.licenceDb.isOpen());
    // The waiting macro runs the event loop, which the job's signals need to arrive here. A plain
    // sleep would block both the progress that triggers the cancel and the final report.
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 1, 60000);
    QCOMPARE(outcomes[0].status, ImportOutcome::Status::Cancelled);
    QVERIFY(!job.isRunning());
    QVERIFY(!f.dm.licenceImportRunning());
    f.verifyNormal();
    QCOMPARE(f.count(u"HEN"_s), 50);

    // Run to the end, it reports its progress and leaves the new rows ready for look-ups.
    QObject::disconnect(&job, &LicenceImportJob::progressed, &job, &LicenceImportJob::cancel);
    progressed.clear();
    QVERIFY(job.start(plan));
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 2, 60000);
    QCOMPARE(outcomes[1].status, ImportOutcome::Status::Done);
    QCOMPARE(outcomes[1].result.processed, 30000);
    QVERIFY(!progressed.isEmpty());
    QCOMPARE(progressed.last().at(0).toLongLong(), 30000);
    f.verifyNormal();
    QCOMPARE(f.count(u"HEN"_s), 30000);
    QVERIFY(search.search(Service::Ham, u"K1A29999"_s, {}, QDate(2026, 7, 3)).found);

    // An archive that cannot be extracted ends the run with its reason; nothing is imported.
    vandrel::licence::ImportPlan unpack = plan;
    // The test puts no archive in the folder, so unpacking fails before the import. The 30,000
    // rows of the run before must stay, although EN.dat and HD.dat are still there to be read.
    unpack.unpack = true;
    QVERIFY(job.start(unpack));
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), 3, 60000);
    QCOMPARE(outcomes[2].status, ImportOutcome::Status::Failed);
    QVERIFY2(outcomes[2].message.contains(u"l_amat.zip"_s), qPrintable(outcomes[2].message));
    f.verifyNormal();
    QCOMPARE(f.count(u"HEN"_s), 30000);
}

void TestLicenceImport::lockedDatabase()
{
    Fixture f;
    f.addRows(u"HEN"_s, 2);
    const QList<QByteArray> cs{"K1A"};
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    // Another program holds the write lock: reading works, writing waits and then fails.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(f.dm.licenceDb.path()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString error;
    try {
        f.run(Service::Ham, Kind::Full);
    } catch (const DbError& e) {
        error = e.text();
    }
    // The other program's lock is released before the checks: verifyNormal() asks for the write
    // lock itself and would fail while it is held.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY2(error.contains(u"database is locked"_s), qPrintable(error));
    f.verifyNormal();
    QCOMPARE(f.count(u"HEN"_s), 2);
    // Once the other program lets go, the same import goes through.
    QCOMPARE(f.run(Service::Ham, Kind::Full).processed, 1);
}

void TestLicenceImport::killedRunLeavesOldOrNewRows_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("full") << Kind::Full;
    QTest::newRow("weekly") << Kind::Weekly;
}

void TestLicenceImport::killedRunLeavesOldOrNewRows()
{
    // The import runs in a process of its own, killed just before its k-th change to a file,
    // for k from the first change to the last; the program started afterwards finds a whole
    // file with the rows of before or all the new ones, never a mix, and says nothing.
    QFETCH(Kind, kind);
    Fixture f;
    f.addOldRows(u"GEN"_s, 3);
    f.addOldRows(u"HEN"_s, 2000);
    const QList<QByteArray> cs = calls(3000);
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    // Both lists are sorted, as are the rows read after each kill, so only the set of rows counts
    // and not their order. Weekly expects 3000 new and 2000 old rows together, Full the 3000 new
    // ones alone.
    const QStringList oldRows = f.sorted(f.column(lf::hamTable, lf::callsign));
    QStringList newRows;
    for (const QByteArray& c : cs)
        newRows << QString::fromLatin1(c);
    if (kind == Kind::Weekly)
        newRows += oldRows;
    newRows.sort();
    // Closed before the file is copied into memory, so that the copy is a complete database at
    // rest.
    f.dm.closeDatabases();
    const QString fcc = f.home.paths().file(u"fcc.db"_s);
    QFile pristineFile(fcc);
    QVERIFY(pristineFile.open(QIODevice::ReadOnly));
    const QByteArray pristine = pristineFile.readAll();
    pristineFile.close();
    const QString kindArg = kind == Kind::Full ? u"full"_s : u"weekly"_s;

    // Puts the database back to the same bytes before each run, so the k-th change means the same
    // step every time. The helper takes the home, the folder, the kind and the change to stop at;
    // 0 lets it finish and print how many changes it made.
    const auto runHelper = [&](long killAt, QProcess& p) {
        QFile db(fcc);
        QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(db.write(pristine), pristine.size());
        db.close();
        p.start(QStringLiteral(VANDREL_IMPORTKILL_HELPER),
                {f.home.home(), f.dir(Service::Ham), kindArg, QString::number(killAt)});
        QVERIFY(p.waitForFinished(60000));
    };
    QProcess whole;
    runHelper(0, whole);
    // This first run must succeed, since its count sets the range of the kill points. More than 10
    // changes are required so that there is something between start and end.
    QCOMPARE(whole.exitStatus(), QProcess::NormalExit);
    QVERIFY2(whole.exitCode() == 0, whole.readAllStandardError().constData());
    const long changes = whole.readAllStandardOutput().trimmed().toLong();
    QVERIFY(changes > 10);

    // Every one of the first and last changes (the start, the commit and its end), a spread
    // of those between, and right after the import.
    QList<long> killAt;
    for (long k = 1; k <= changes + 1; ++k) {
        // With 120 changes this picks 1 to 6, 113 to 121 and the multiples of 10. The max() keeps
        // the divisor at 1 or more: 11 / 12 is 0, and a remainder by 0 is undefined.
        if (k <= 6 || k > changes - 8 || k % std::max(1L, changes / 12) == 0)
            killAt << k;
    }
    bool sawOld = false, sawNew = false;
    for (const long k : std::as_const(killAt)) {
        QProcess killed;
        runHelper(k, killed);
        // The helper must have died by the signal. A normal exit would mean that this kill point
        // was never reached and that the checks below prove nothing.
        QVERIFY2(killed.exitStatus() == QProcess::CrashExit, qPrintable(QString::number(k)));
        // A new DataModule stands for the program started afterwards. Opening the databases is
        // where an interrupted transaction has to be undone, and this must happen without a
        // reported problem.
        DataModule dm(f.home.paths(), f.clock);
        dm.openDatabases();
        QVERIFY2(dm.licenceProblem().isEmpty(), qPrintable(dm.licenceProblem()));
        QCOMPARE(dm.licenceDb.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QStringList rows;
        vandrel::data::Statement st(dm.licenceDb, u"SELECT callsign FROM HEN"_s);
        while (st.step())
            rows << st.text(0);
        rows.sort();
        QVERIFY2(rows == oldRows || rows == newRows,
                 qPrintable(
                     u"killed at change %1 of %2: %3 rows"_s.arg(k).arg(changes).arg(rows.size())));
        sawOld = sawOld || rows == oldRows;
        sawNew = sawNew || rows == newRows;
        QCOMPARE(dm.licenceDb.scalar(u"SELECT count(*) FROM GEN"_s).toInt(), 3);
        QVERIFY(!dm.licenceDb.hasTable(u"HEN_previous"_s));
        QVERIFY(dm.hamLicences.locateCallsign(rows.constFirst()));
    }
    // Both results have to occur, or the kill points did not lie on both sides of the commit and
    // the test has missed the moment that matters.
    QVERIFY(sawOld && sawNew);
}

void TestLicenceImport::damageFoundByImportSetAside()
{
    // A page in the middle of the table, unread until the import walks it, is garbage: the
    // file is set aside, and the next import works on the template put in its place.
    Fixture f;
    // The names are 100 characters long, so 20,000 rows take up about two megabytes and the middle
    // page lies far from the first rows that are read at start-up.
    f.dm.licenceDb.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        "20000) INSERT INTO HEN (callsign, name) SELECT 'OLD' || i, "
                        "printf('%.100c', 'X') FROM n"_s);
    const qint64 pageSize = f.dm.licenceDb.scalar(u"PRAGMA page_size"_s).toLongLong();
    const qint64 pages = f.dm.licenceDb.scalar(u"PRAGMA page_count"_s).toLongLong();
    f.dm.closeDatabases();
    const QString fcc = f.home.paths().file(u"fcc.db"_s);
    {
        // The inner block closes the file, and so writes out the garbage page, before the
        // databases are opened again.
        QFile db(fcc);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.seek(pageSize * (pages / 2)));
        db.write(QByteArray(int(pageSize), '\xee'));
    }
    f.dm.openDatabases();
    QVERIFY(f.dm.licenceProblem().isEmpty()); // start-up reads no more than the first rows
    const QList<QByteArray> cs = calls(10);
    f.writeLines(Service::Ham, enOf(cs), hdOf(cs));
    QString error;
    try {
        f.run(Service::Ham, Kind::Full);
    } catch (const DbError& e) {
        error = e.text();
    }
    // The text has to name both the damage and the new place of the file. The suffix is the
    // fixture's fixed clock, 30 September 2025 at 19:00:00.
    QVERIFY2(error.contains(u"malformed"_s) &&
                 error.contains(u"set aside as "_s + fcc + u".damaged-20250930-190000"_s),
             qPrintable(error));
    // The damaged file is kept at its full size, so what is left of its rows is not lost. The
    // empty HEN checked next belongs to the new file.
    QVERIFY(QFileInfo(fcc + u".damaged-20250930-190000"_s).size() >= pageSize * pages);
    f.verifyNormal();
    QCOMPARE(f.count(u"HEN"_s), 0);
    QCOMPARE(f.run(Service::Ham, Kind::Full).processed, 10);
    QCOMPARE(f.count(u"HEN"_s), 10);
}

void TestLicenceImport::missingCallsignIndexMadeOnOpen()
{
    // As after an import of an older version, stopped between storing its rows and making the
    // index again: such a file is of the first schema version.
    Fixture f;
    f.addRows(u"HEN"_s, 3);
    vandrel::test::makeLicenceLayoutVersion2(f.dm.licenceDb);
    // The version number goes back together with the index, because it tells the opening code
    // which steps the file still needs.
    f.dm.licenceDb.exec(u"DROP INDEX HEN_callsign; PRAGMA user_version = 1"_s);
    f.dm.closeLicenceDb();
    f.dm.openLicenceDb();
    f.verifyNormal();
    // SQLite uses an index only if its collation matches that of the comparison. Asking with
    // NOCASE therefore checks that the index made again ignores case, not merely that one of that
    // name exists.
    vandrel::data::Statement st(f.dm.licenceDb, u"EXPLAIN QUERY PLAN SELECT * FROM HEN WHERE "
                                                "callsign = 'OLD1' COLLATE NOCASE"_s);
    QVERIFY(st.step());
    // Column 3 of the query plan holds its description, which names the index if one is used.
    const QString plan = st.text(3);
    QVERIFY2(plan.contains(u"HEN_callsign"_s), qPrintable(plan));
}

void TestLicenceImport::realDailyFiles()
{
    const QString shared = vandrel::test::sharedDir();
    if (shared.isEmpty())
        QSKIP("The real FCC files (shared/fcc) are not here; set VANDREL_SHARED_DIR to use them.");
    Fixture f;
    const QString ham = f.dir(Service::Ham);
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-o"_s, u"-q"_s, shared + u"fcc/daily-amateur-2025-09/l_am_tue.zip"_s,
                             u"EN.dat"_s, u"HD.dat"_s, u"AM.dat"_s, u"-d"_s, ham});
    if (!unzip.waitForStarted())
        QSKIP("unzip is not installed");
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.exitCode(), 0);

    // The expected rows, read from the files independently of the importer.
    const auto linesOf = [&](const QString& name) {
        QFile file(ham + name);
        if (!file.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QByteArray& l : lines)
            l.chop(l.endsWith('\r') ? 1 : 0);
        return lines;
    };
    const QList<QByteArray> en = linesOf(u"EN.dat"_s);
    const QList<QByteArray> hd = linesOf(u"HD.dat"_s);
    QVERIFY(en.size() > 500);
    QCOMPARE(en.size(), hd.size());
    // The amateur file's class and previous call sign by system identifier.
    QHash<QByteArray, QList<QByteArray>> amById;
    for (const QByteArray& line : linesOf(u"AM.dat"_s))
        amById.insert(line.split('|').value(1), line.split('|'));
    QVERIFY(amById.size() > 500);
    QDate newestGrant;

    const ImportResult r = f.run(Service::Ham, Kind::Full);
    QCOMPARE(r.total, en.size());
    QCOMPARE(r.processed, en.size());

    vandrel::data::Statement st(f.dm.licenceDb,
                                u"SELECT callsign, name, city, state, status, code, "
                                "issued, expires, cancelled, opclass, prevcall FROM HEN ORDER "
                                "BY rowid"_s);
    int i = 0;
    bool sawApostrophe = false;
    while (st.step()) {
        // Guards the indexing below in case the table has more rows than the file; the comparison
        // after the loop catches too few.
        QVERIFY(i < en.size());
        const QList<QByteArray> e = en[i].split('|');
        const QList<QByteArray> h = hd[i].split('|');
        QCOMPARE(e.size(), 30);
        QCOMPARE(h.size(), 59);
        // The positions count from 0, so e[4] is the fifth field of the EN line. A licence without
        // a line in AM.dat gives an empty list, and value() then yields empty text for class and
        // previous call sign.
        const QStringList want{QString::fromUtf8(e[4]),
                               QString::fromUtf8(e[7]),
                               QString::fromUtf8(e[16]),
                               QString::fromUtf8(e[17]),
                               QString::fromUtf8(h[5]),
                               QString::fromUtf8(h[6]),
                               QString::fromUtf8(h[7]),
                               QString::fromUtf8(h[8]),
                               QString::fromUtf8(h[9]),
                               QString::fromUtf8(amById[e[1]].value(5)),
                               QString::fromUtf8(amById[e[1]].value(15))};
        QStringList got;
        for (int c = 0; c < want.size(); ++c)
            got << st.text(c);
        QCOMPARE(got, want);
        // An invalid QDate sorts before any valid one, so empty or unreadable dates never win
        // here.
        newestGrant =
            std::max(newestGrant, QDate::fromString(QString::fromUtf8(h[7]), u"MM/dd/yyyy"_s));
        sawApostrophe = sawApostrophe || got[1].contains(u'\'');
        ++i;
    }
    QCOMPARE(i, en.size());
    // Makes sure the file really held a name with an apostrophe, so the comparison has covered
    // that case.
    QVERIFY(sawApostrophe);
    // The day's file holds every kind the check-in speaks of.
    for (const char* kind :
         {"status = 'E'", "status = 'C' AND cancelled <> ''", "prevcall <> ''", "opclass = 'G'"})
        QVERIFY2(f.dm.licenceDb.scalar(u"SELECT count(*) FROM HEN WHERE "_s + QLatin1String(kind))
                         .toInt() > 0,
                 kind);
    QCOMPARE(f.dm.hamLicences.dataDate(), newestGrant);
    // A record known to be in that day's file, with its apostrophe.
    QVERIFY(f.dm.hamLicences.locateCallsign(u"n2mx"_s));
    QCOMPARE(f.dm.hamLicences.value(lf::name), u"O'Dell, Michael"_s);
    QCOMPARE(f.dm.hamLicences.value(lf::city), u"Ogdensburg"_s);
    QCOMPARE(f.dm.hamLicences.value(lf::state), u"NY"_s);
}

void TestLicenceImport::anonymisedSamples_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Service>("service");
    QTest::newRow("amateur") << u"l_amat"_s << Service::Ham;
    QTest::newRow("GMRS") << u"l_gmrs"_s << Service::Gmrs;
}

// Copies the sample files into the fixture's folder and imports them there, so the shared ones are
// only read. GMRS has to arrive in GEN and amateur licences in HEN.
void TestLicenceImport::anonymisedSamples()
{
    QFETCH(QString, folder);
    QFETCH(Service, service);
    const QString shared = vandrel::test::sharedDir();
    if (shared.isEmpty())
        QSKIP("The real FCC files (shared/fcc) are not here; set VANDREL_SHARED_DIR to use them.");
    Fixture f;
    const QString from = shared + u"fcc/anonymised-sample/"_s + folder + u'/';
    for (const QString& name : {u"EN.dat"_s, u"HD.dat"_s}) {
        QFile in(from + name);
        QVERIFY(in.open(QIODevice::ReadOnly));
        f.write(service, name, in.readAll());
    }
    const ImportResult r = f.run(service, Kind::Full);
    QVERIFY(r.total >= 30);
    const QString table = service == Service::Gmrs ? u"GEN"_s : u"HEN"_s;
    // Without a filter every record read must be stored, so the table holds as many rows as the
    // total.
    QCOMPARE(f.count(table), r.total);
    // Every stored state is a two-letter code and every expiry date has the file's form.
    QCOMPARE(f.dm.licenceDb
                 .scalar(u"SELECT count(*) FROM "_s + table +
                         u" WHERE length(state) <> 2 OR (expires <> '' AND expires NOT "
                         "GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]')"_s)
                 .toInt(),
             0);
}

// Sets up a QCoreApplication without a GUI, which provides the event loop the import job's signals
// need. The generated moc file is included below because the Q_OBJECT class is defined in this
// .cpp and not in a header.
QTEST_GUILESS_MAIN(TestLicenceImport)
#include "tst_licenceimport.moc"
