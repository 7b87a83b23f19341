// Moving net data between installations: the merge rules, the all-or-nothing merge of files
// that are damaged, incomplete or crafted, and export and import through the archive.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/netstore.h"
#include "core/files/fileops.h"
#include "core/transfer/netexport.h"
#include "core/transfer/netmerge.h"
#include "core/transfer/netmergejob.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace Qt::Literals::StringLiterals;
namespace cf = vandrel::data::field::checkins;
namespace sf = vandrel::data::field::sessions;

namespace {

const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// One installation: its own home folder and data module.
struct Installation
{
    // The order of these members counts: the data module is built last, from the folder's paths
    // and the clock, and destroyed first, while both still exist. The clock stands still until a
    // test sets it, so the stamps the module writes are known beforehand.
    test::TempHome home;
    FixedClock clock{kEvening};
    data::DataModule dm{home.paths(), clock};

    Installation() { dm.openDatabases(); }

    QString netDb() const { return home.paths().file(QStringLiteral("net.db")); }
    // Runs one or several statements straight on net.db, past the record rules and the cursors.
    // Rows written this way are not normalised, and a test that goes on to use the cursors closes
    // and reopens the databases first.
    void exec(const QString& sql) { dm.netDb.exec(sql); }

    // A table's rows as "a|b|c" texts in a stable order, columns as named.
    QStringList rows(const QString& table, const QString& columns)
    {
        // Sorting by the same columns that are read makes the result independent of the order in
        // which rows were inserted, so a merged table can be compared with its source. As the text
        // is pasted in twice, expressions such as count(*) or ifnull(changed, '') work as columns
        // too.
        data::Statement st =
            dm.netDb.prepare(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") +
                             table + QStringLiteral(" ORDER BY ") + columns);
        QStringList out;
        while (st.step()) {
            QStringList row;
            // NULL gets a text of its own so that it cannot pass for an empty one: W1AW's missing
            // phone reads "<null>" and WRAB123's empty one reads "", and a merge that turned one
            // into the other would be noticed.
            for (int i = 0; i < st.columnCount(); ++i)
                row << (st.column(i).isNull() ? QStringLiteral("<null>") : st.text(i));
            out << row.join(u'|');
        }
        return out;
    }

    // The file as it lies on disk once the program has closed it.
    QByteArray fileHash()
    {
        // The databases are closed before reading, so that no open connection still holds changes
        // back from the file, and opened again before returning, so that the caller can go on.
        // Comparing hashes is stricter than comparing rows: a write that was made and then undone
        // by a second write would show up too.
        dm.closeDatabases();
        QFile f(netDb());
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read net.db");
        const QByteArray hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        dm.openDatabaseFiles();
        return hash;
    }
};

// These lists say both what is compared and how rows() sorts it. The mod column of members is not
// among them, so a difference there goes unnoticed, while the stamps of sessions and check-ins are
// compared.
const QString kMemberCols =
    QStringLiteral("callsign, Name, location, current, handle, phone, arrl");
const QString kNetCols = QStringLiteral("name, purp, Sced, script, controller, servtyp");
const QString kSessionCols =
    QStringLiteral("netname, session, date, stime, etime, control, mod, servtyp");
const QString kCheckinCols =
    QStringLiteral("callsign, name, session, date, location, member, seq, chkonly, traffic");

// fillClub()'s rows read, each added to an empty installation.
const MergeCounts kAllAdded{3, 2, 2, 3, {3, 2, 2, 3}, {}};

// A club's data as the program stores it.
void fillClub(Installation& club)
{
    // Many tests count on these exact rows: three people, two nets, two sessions and three
    // check-ins, as in kAllAdded. Two check-ins belong to 45CE1A9 and one to AB0D10. The name
    // O'Neil brings a quote into the data, and the phones cover a filled, a missing and an empty
    // value. A row added here changes the counts wanted further down.
    club.exec(QStringLiteral(
        "INSERT INTO members (callsign, Name, location, current, phone, handle, mod, arrl) VALUES"
        " ('K9XYZ', 'John Smith', 'Springfield', 1, '217-555-0101', 'Johnny', "
        "'2024-01-02 10:00:00.000', 0),"
        " ('W1AW', 'Hiram Maxim', 'Newington', 0, NULL, NULL, NULL, 1),"
        " ('WRAB123', 'Mary-Jo O''Neil', 'Dayton', 1, '', 'MJ', NULL, 0);"
        "INSERT INTO nets (name, Sced, purp, script, controller, servtyp) VALUES"
        " ('Sunday Evening Net', 'Sundays 7 PM', 'Weekly check-in', 'Good evening...', "
        "'John Smith', 'HAM'),"
        " ('Tuesday Gmrs Net', 'Tuesdays 8 PM', 'Channel 19', NULL, 'Mary-Jo O''Neil', 'GMRS');"
        "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES"
        " ('45CE1A9', '07/03/2026', '19:05', '19:48', 'John Smith', 'Sunday Evening Net', "
        "'2026-07-03 19:05:09.045', 'HAM'),"
        " ('AB0D10', '01/12/2026', '10:00', '', 'Mary-Jo O''Neil', 'Tuesday Gmrs Net', "
        "'2026-01-12 10:00:00.000', 'GMRS');"
        "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic,"
        " seq) VALUES"
        " ('K9XYZ', 'John Smith', 'Springfield', '07/03/2026', 1, '45CE1A9', 0, 1, "
        "'2026-07-03 19:06:00.000'),"
        " ('W1AW', 'Hiram Maxim', 'Newington', '07/03/2026', 0, '45CE1A9', 1, 0, "
        "'2026-07-03 19:07:30.500'),"
        " ('WRAB123', 'Mary-Jo O''Neil', 'Dayton', '01/12/2026', 1, 'AB0D10', 0, 0, "
        "'2026-01-12 10:01:00.000');"));
}

// An export file written straight from SQL, as another installation (or someone else)
// might have left it: the template's tables, then the statements given.
QString makeFile(const QString& dir, const QString& sql)
{
    // An earlier file has to go first, because QFile::copy does not overwrite and would fail on
    // the second call for the same folder.
    const QString path = dir + u'/' + ExportDbName;
    QFile::remove(path);
    if (!QFile::copy(test::templateDir() + QStringLiteral("net.db1"), path))
        qFatal("cannot copy the template");
    // A copy takes over the permissions of its source. Should the template be read-only, the
    // statements below could not be written without this.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    data::Connection c;
    c.open(path);
    c.exec(sql);
    c.close();
    return path;
}

// A file of bare SQL, without the template's tables.
QString makeRawFile(const QString& dir, const QString& sql)
{
    // Opening a path where no file lies creates an empty database, so the statements must make
    // their own tables. Those can leave out the template's constraints and so hold rows that the
    // template might not take, such as a check-in without a call sign.
    const QString path = dir + u'/' + ExportDbName;
    QFile::remove(path);
    data::Connection c;
    c.open(path);
    c.exec(sql);
    c.close();
    return path;
}

} // namespace

// Most tests follow one path: fillClub() fills an installation, exportNetData() packs its net data
// into an archive, findImportFile() unpacks that to a private place, and mergeNetData() takes it
// into a second installation, whose rows are then compared. The others write the file to import by
// hand, or call the merge one level lower, by the path of net.db or as a job. Each installation
// has its own home folder, so no test sees another's data.
class TestNetMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportThenImportGivesEqualTablesAndTwiceAddsNothing();
    void exportPathsOfEveryKind_data();
    void exportPathsOfEveryKind();
    void exportTwiceReplacesTheArchive();
    void findsTheFileToImport_data();
    void findsTheFileToImport();
    void importsFromAReadOnlyFolder();
    void peopleMatchOnCallSignAndName_data();
    void peopleMatchOnCallSignAndName();
    void laterStampReplaces_data();
    void laterStampReplaces();
    void correctionsReachTheOtherInstallation();
    void consoleFieldsTravel();
    void sessionsMatchOnIdentifierAndDate_data();
    void sessionsMatchOnIdentifierAndDate();
    void rowsAreNormalisedAsWhenTyped();
    void progressIsToldPerTable();
    void badFileLeavesNetDbUnchanged_data();
    void badFileLeavesNetDbUnchanged();
    void stopRollsBackTheTablesAlreadyMerged();
    void jobReportsEachTableThenTheCounts();
    void jobFailureLeavesNetDbAsItWas();
    void jobDestroyedWhileRunningLeavesNoHalfMerge();
};

void TestNetMerge::exportThenImportGivesEqualTablesAndTwiceAddsNothing()
{
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';

    // The folder is passed with its closing slash, since the names of the archive and the database
    // are appended to it as they are.
    const ExportResult exported = exportNetData(club.dm.netDb, dir);
    QVERIFY(exported.created);
    QCOMPARE(exported.message, QStringLiteral("Created ") + dir + QStringLiteral("QZexport.zip"));
    QVERIFY(QFileInfo::exists(dir + ExportZipName));
    QVERIFY(!QFileInfo::exists(dir + ExportDbName));

    const QByteArray archive = test::readAll(dir + ExportZipName);
    Installation other;
    MergeCounts counts;
    QString unpacked;
    {
        // The source owns the unpacked copy, and both end with this block. The merge therefore has
        // to run inside it; the path is kept outside only to check afterwards that the folder is
        // gone.
        const ImportSource source = findImportFile(dir);
        unpacked = QFileInfo(source.path()).absolutePath();
        QVERIFY(unpacked != QFileInfo(dir).absolutePath());
        // Others on the same computer must not be able to read the unpacked people and phone
        // numbers, so the folder may give no read permission to the group or to anyone else.
        QCOMPARE(QFileInfo(unpacked).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        counts = mergeNetData(other.dm, source.path());
    }
    QCOMPARE(counts, kAllAdded);
    // The user's archive is left as it was, nothing is unpacked beside it, and the private
    // copy is gone.
    QCOMPARE(test::readAll(dir + ExportZipName), archive);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{ExportZipName});
    QVERIFY(!QFileInfo::exists(unpacked));

    const QList<QPair<QString, QString>> tables = {{QStringLiteral("members"), kMemberCols},
                                                   {QStringLiteral("nets"), kNetCols},
                                                   {QStringLiteral("sessions"), kSessionCols},
                                                   {QStringLiteral("checkin"), kCheckinCols}};
    for (const auto& [table, cols] : tables)
        QCOMPARE(other.rows(table, cols), club.rows(table, cols));
    // The cursors were opened again on the merged tables.
    QCOMPARE(other.dm.members.rowCount(), 3);
    QCOMPARE(other.dm.quickSearchItems().first(), QStringLiteral("K9XYZ=John Smith"));
    QCOMPARE(other.dm.sessions.text(sf::id), QStringLiteral("45CE1A9"));
    // Two and not three: the cursor shows the check-ins of the session that the sessions cursor
    // stands on, 45CE1A9, and the third belongs to AB0D10.
    QCOMPARE(other.dm.checkins.rowCount(), 2);

    // The same archive imported again adds and updates nothing.
    QCOMPARE(mergeNetData(other.dm, findImportFile(dir).path()), (MergeCounts{3, 2, 2, 3}));
    // The rows are compared once more because the counts are only what the merge says of itself; a
    // row changed without being counted would show here.
    for (const auto& [table, cols] : tables)
        QCOMPARE(other.rows(table, cols), club.rows(table, cols));
}

void TestNetMerge::exportPathsOfEveryKind_data()
{
    QTest::addColumn<QString>("folder");
    // Pasted into an SQL text, this quote would end the string around the path. The next row does
    // the same with a double quote and adds a statement that would drop the members table if it
    // were ever run.
    QTest::newRow("single quote") << QStringLiteral("O'Neil's export");
    QTest::newRow("double quote and semicolon") << QStringLiteral("a\"b; DROP TABLE members");
    QTest::newRow("non-ASCII") << QStringLiteral("Zürich Ærø 東京");
}

void TestNetMerge::exportPathsOfEveryKind()
{
    QFETCH(QString, folder);
    Installation club;
    fillClub(club);
    QTemporaryDir root;
    const QString dir = root.path() + u'/' + folder + u'/';
    QVERIFY(QDir().mkpath(dir));

    const ExportResult exported = exportNetData(club.dm.netDb, dir);
    QVERIFY(exported.created);
    QCOMPARE(exported.archive, dir + ExportZipName);
    QVERIFY(QFileInfo::exists(dir + ExportZipName));
    // Three people still there means that nothing in the folder's name was carried out as SQL.
    QCOMPARE(club.rows(QStringLiteral("members"), QStringLiteral("count(*)")),
             QStringList{QStringLiteral("3")});

    Installation other;
    // The source is a temporary here, which C++ keeps until the whole expression has been
    // evaluated. Its unpacked file is thus still there while the merge reads it.
    QCOMPARE(mergeNetData(other.dm, findImportFile(dir).path()), kAllAdded);
}

void TestNetMerge::exportTwiceReplacesTheArchive()
{
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';
    exportNetData(club.dm.netDb, dir);
    club.exec(QStringLiteral("INSERT INTO members (callsign, Name) VALUES ('N0NEW', 'New One')"));
    QVERIFY(exportNetData(club.dm.netDb, dir).created);
    QVERIFY(!QFileInfo::exists(dir + ExportDbName));

    Installation other;
    // Three people from fillClub() and the one added between the exports. An archive left over
    // from the first export would give 3.
    QCOMPARE(mergeNetData(other.dm, findImportFile(dir).path()).members, 4);
}

void TestNetMerge::findsTheFileToImport_data()
{
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<bool>("damagedArchive");
    QTest::addColumn<bool>("found");
    QTest::newRow("archive only") << true << false << false << true;
    QTest::newRow("bare file only") << false << true << false << true;
    QTest::newRow("neither") << false << false << false << false;
    QTest::newRow("damaged archive, no file") << false << false << true << false;
    QTest::newRow("damaged archive beside a file") << false << true << true << true;
}

void TestNetMerge::findsTheFileToImport()
{
    QFETCH(bool, archive);
    QFETCH(bool, bare);
    QFETCH(bool, damagedArchive);
    QFETCH(bool, found);
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';
    if (archive || bare)
        exportNetData(club.dm.netDb, dir);
    if (bare)
        unzipfile(dir, ExportZipName, true);
    if (damagedArchive) {
        // The first four bytes are those of a real ZIP file, so a look at the name or the start is
        // not enough to find the damage. The file is closed at the end of this block, and its
        // bytes are on disk before the folder is read below.
        QFile zip(dir + ExportZipName);
        QVERIFY(zip.open(QIODevice::WriteOnly));
        zip.write("PK\x03\x04 this is no archive");
    }

    const QStringList before = QDir(dir).entryList(QDir::Files);
    const QByteArray zip = test::readAll(dir + ExportZipName);
    const ImportSource source = findImportFile(dir);
    QCOMPARE(source.found(), found);
    // An archive is unpacked elsewhere; a bare file is read where it lies.
    if (found)
        QCOMPARE(source.path() == dir + ExportDbName, bare && !archive);
    // Looking for a file must leave the folder alone, also when nothing was found: the same names
    // before and after, and below the same bytes in the archive.
    QCOMPARE(QDir(dir).entryList(QDir::Files), before);
    QCOMPARE(test::readAll(dir + ExportZipName), zip);
    if (found) {
        Installation other;
        QCOMPARE(mergeNetData(other.dm, source.path()).checkins, 3);
    }
    QCOMPARE(noImportFileMessage(dir), QStringLiteral("No import file was found in ") + dir +
                                           QStringLiteral(". No QZexport.zip or QZexport.db "
                                                          "file was found."));
}

void TestNetMerge::importsFromAReadOnlyFolder()
{
    // A write-protected USB stick, say: nothing needs writing there.
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';
    exportNetData(club.dm.netDb, dir);
    const QByteArray archive = test::readAll(dir + ExportZipName);
    // Without the write permission no file can be made, renamed or deleted in the folder, while
    // listing it and reading the archive still work.
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    Installation other;
    {
        // For a process that may pass over file permissions, as root does, the folder would not be
        // read-only at all. The check on the next line makes the test fail then, instead of
        // passing without having shown anything.
        test::PermissionsApply permissions;
        QVERIFY(permissions.active());
        const ImportSource source = findImportFile(dir);
        QVERIFY(source.found());
        QCOMPARE(mergeNetData(other.dm, source.path()), kAllAdded);
    }
    // Write permission is given back so that the temporary folder can be emptied and removed at
    // the end.
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{ExportZipName});
    QCOMPARE(test::readAll(dir + ExportZipName), archive);
}

void TestNetMerge::peopleMatchOnCallSignAndName_data()
{
    QTest::addColumn<QString>("fileRows");
    QTest::addColumn<QStringList>("roster");
    const QString stored = QStringLiteral("K9XYZ|John Smith|Springfield|1|<null>|<null>|0");
    // The match ignores letter case. The row stays one row, takes over the file's values for the
    // other columns, and is stored the way typed text is: CHICAGO becomes Chicago.
    QTest::newRow("same name in other case updates")
        << QStringLiteral("('k9xyz', 'JOHN SMITH', 'CHICAGO', 0, 'Jack', '555', 1)")
        << QStringList{QStringLiteral("K9XYZ|John Smith|Chicago|0|Jack|555|1")};
    // Two people can share one call sign, so a different name makes a new row and leaves the
    // stored one as it was. "John" sorts before "Jon", which gives the order wanted here.
    QTest::newRow("other name is another person")
        << QStringLiteral("('K9XYZ', 'Jon Smith', 'Chicago', 0, NULL, NULL, 0)")
        << QStringList{QStringLiteral("K9XYZ|John Smith|Springfield|1|<null>|<null>|0"),
                       QStringLiteral("K9XYZ|Jon Smith|Chicago|0|<null>|<null>|0")};
    QTest::newRow("new call sign is added normalised")
        << QStringLiteral("('w1aw', 'hiram p. maxim', 'new london', 1, NULL, NULL, 1)")
        << QStringList{stored, QStringLiteral("W1AW|Hiram P. Maxim|New London|1|<null>|<null>|1")};
    // The first row adds Ann Lee, and the second then matches the row just added and updates it,
    // from Omaha to Lincoln. People carry no stamp that decides here; the order in the file does.
    QTest::newRow("twice in the file: stored once, the later wins")
        << QStringLiteral("('N0AA', 'Ann Lee', 'Omaha', 0, NULL, NULL, 0),"
                          " ('n0aa', 'ANN LEE', 'Lincoln', 1, NULL, NULL, 0)")
        << QStringList{stored, QStringLiteral("N0AA|Ann Lee|Lincoln|1|<null>|<null>|0")};
    QTest::newRow("no call sign and the placeholder are never stored")
        << QStringLiteral("('', 'Nobody', 'Nowhere', 0, NULL, NULL, 0),"
                          " ('uninitialized', 'Blank', '', 0, NULL, NULL, 0)")
        << QStringList{stored};
}

void TestNetMerge::peopleMatchOnCallSignAndName()
{
    QFETCH(QString, fileRows);
    QFETCH(QStringList, roster);
    Installation home;
    home.exec(QStringLiteral("INSERT INTO members (callsign, Name, location, current, arrl) "
                             "VALUES ('K9XYZ', 'John Smith', 'Springfield', 1, 0)"));
    QTemporaryDir transfer;
    const QString file = makeFile(
        transfer.path(),
        QStringLiteral("INSERT INTO members (callsign, Name, location, current, handle, phone, "
                       "arrl) VALUES ") +
            fileRows);

    const MergeCounts counts = mergeNetData(home.dm, file);
    // Each row of the table opens one bracket and no value contains one, so the brackets count the
    // rows. The merge counts rows read, not rows stored: for the two rows without a usable call
    // sign it tells 2 while the roster stays the same.
    QCOMPARE(counts.members, static_cast<int>(fileRows.count(u'(')));
    QCOMPARE(home.rows(QStringLiteral("members"), kMemberCols), roster);
}

void TestNetMerge::laterStampReplaces_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("incoming");
    QTest::addColumn<bool>("replaced");
    // Both tables follow the same rule and get the same cases; only the column with the time
    // differs, mod for sessions and seq for check-ins.
    for (const QString& table : {QStringLiteral("sessions"), QStringLiteral("checkin")}) {
        const QByteArray t = table.toLatin1();
        QTest::addRow("%s: earlier leaves the stored row", t.constData())
            << table << "2026-07-03 19:05:09.045"
            << "2026-07-03 19:05:09.044" << false;
        // Equal stamps leave the stored row alone. This is what lets the same archive be imported
        // twice without an update being made or counted.
        QTest::addRow("%s: equal leaves it", t.constData()) << table << "2026-07-03 19:05:09.045"
                                                            << "2026-07-03 19:05:09.045" << false;
        QTest::addRow("%s: later replaces it", t.constData()) << table << "2026-07-03 19:05:09.045"
                                                              << "2026-07-03 19:05:09.046" << true;
        // The two stamps differ in length, one with milliseconds and one without, and still have
        // to be compared as times.
        QTest::addRow("%s: a day later in a shorter form replaces it", t.constData())
            << table << "2026-07-03 19:05:09.045"
            << "2026-07-04 08:00:00" << true;
        QTest::addRow("%s: empty is the earliest", t.constData())
            << table << "2026-07-03 19:05:09.045"
            << "" << false;
        QTest::addRow("%s: anything beats a stored empty one", t.constData())
            << table << ""
            << "1999-01-01 00:00:00.000" << true;
        // Compared as plain text, "soon" would sort after any date, because a letter comes after
        // the digits, and would win. It has to count as no time at all.
        QTest::addRow("%s: text that is no time is the earliest", t.constData())
            << table << "2026-07-03 19:05:09.045"
            << "soon" << false;
    }
}

void TestNetMerge::laterStampReplaces()
{
    QFETCH(QString, table);
    QFETCH(QString, stored);
    QFETCH(QString, incoming);
    QFETCH(bool, replaced);
    Installation home;
    QTemporaryDir transfer;
    QString file;
    QString cols;
    QString expected;
    if (table == u"sessions") {
        // Keys differ from the stored ones in letter case only.
        data::Statement st = home.dm.netDb.prepare(QStringLiteral(
            "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) "
            "VALUES ('45CE1A9', '07/03/2026', '19:05', '', 'Old Control', 'Sunday Net', ?1, "
            "'HAM')"));
        st.bind(1, stored);
        st.run();
        file = makeFile(transfer.path(),
                        QStringLiteral("INSERT INTO sessions (session, date, stime, etime, "
                                       "control, netname, mod, servtyp) VALUES ('45ce1a9', "
                                       "'07/03/2026', '19:05', '19:40', 'new control', "
                                       "'SUNDAY NET', '") +
                            incoming + QStringLiteral("', 'GMRS')"));
        cols = QStringLiteral("session, etime, control, netname, servtyp");
        // A replaced session takes the identifier in the file's spelling, 45ce1a9, but its names
        // in proper case: "new control" and "SUNDAY NET" are stored as "New Control" and "Sunday
        // Net".
        expected = replaced ? QStringLiteral("45ce1a9|19:40|New Control|Sunday Net|GMRS")
                            : QStringLiteral("45CE1A9||Old Control|Sunday Net|HAM");
    } else {
        data::Statement st = home.dm.netDb.prepare(QStringLiteral(
            "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, "
            "traffic, seq) VALUES ('K9XYZ', 'John Smith', 'Springfield', '07/03/2026', 1, "
            "'45CE1A9', 0, 0, ?1)"));
        st.bind(1, stored);
        st.run();
        file = makeFile(transfer.path(),
                        QStringLiteral("INSERT INTO checkin (callsign, name, location, date, "
                                       "member, session, chkonly, traffic, seq) VALUES ('k9xyz', "
                                       "'JOHN SMITH', 'chicago', '07/03/2026', 0, '45ce1a9', 1, "
                                       "1, '") +
                            incoming + QStringLiteral("')"));
        cols = QStringLiteral("callsign, name, location, session, member, chkonly, traffic");
        // A replaced check-in is taken just as the file has it, small letters and capitals
        // included, unlike a session or a person.
        expected = replaced ? QStringLiteral("k9xyz|JOHN SMITH|chicago|45ce1a9|0|1|1")
                            : QStringLiteral("K9XYZ|John Smith|Springfield|45CE1A9|1|0|0");
    }

    mergeNetData(home.dm, file);
    // Comparing with a list of one row also shows that the incoming row was not added beside the
    // stored one, although its key differs in letter case.
    QCOMPARE(home.rows(table, cols), QStringList{expected});
}

namespace {

// One stored edit as a window makes it: the row found, edited, posted through the record rules.
void correct(data::TableCursor& cursor, const QString& keyField, const QString& key,
             const QString& field, const QString& value)
{
    // In a helper a failed QVERIFY returns only from the helper: the test is marked as failed but
    // runs on. The cursor finds only rows it shows, so a check-in to be corrected must belong to
    // the current session.
    QVERIFY(cursor.locate({keyField}, {key}, true));
    cursor.edit();
    cursor.setValue(field, value);
    // Posting normalises the value, so "hartford" is stored as "Hartford", and stamps the row's
    // changed column with the time of the installation's clock. The tests set that clock before
    // they call this.
    cursor.post();
}

// The file an installation exports now, merged into another.
MergeCounts carry(Installation& from, Installation& to)
{
    // The folder lives only as long as this call, and each call exports afresh, so corrections
    // made since the last one are in the file.
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';
    exportNetData(from.dm.netDb, dir);
    return mergeNetData(to.dm, findImportFile(dir).path());
}

} // namespace

void TestNetMerge::correctionsReachTheOtherInstallation()
{
    Installation club;
    fillClub(club);
    // fillClub() wrote its rows behind the cursors. Opening the databases again lets them read
    // these rows, without which correct() would have nothing to find. The other installation needs
    // no such step, as the merge opens its cursors again.
    club.dm.closeDatabases();
    club.dm.openDatabaseFiles();
    Installation other;
    QCOMPARE(carry(club, other), kAllAdded);
    const QString sessionCols = QStringLiteral("session, control, ifnull(changed, '')");
    const QString checkinCols = QStringLiteral("callsign, name, location, ifnull(changed, '')");

    // Both correct the newest session's rows afterwards, each at its own time: W1AW's
    // location and name at both (the club's later), the Net Control at both (the other's
    // later).
    club.clock.set(QDateTime(QDate(2026, 7, 10), QTime(12, 0)));
    correct(club.dm.checkins, cf::callsign, u"W1AW"_s, cf::location, u"hartford"_s);
    correct(club.dm.checkins, cf::callsign, u"W1AW"_s, cf::name, u"hiram p. maxim"_s);
    correct(club.dm.sessions, sf::id, u"45CE1A9"_s, sf::control, u"jane doe"_s);
    // The other installation changes the same check-in on 8 July, two days before the club did,
    // and below the same session on 12 July, two days after. Each side thus holds the newer copy
    // of one row, and a merge that simply took the incoming row would lose one of the corrections.
    other.clock.set(QDateTime(QDate(2026, 7, 8), QTime(9, 0)));
    correct(other.dm.checkins, cf::callsign, u"W1AW"_s, cf::location, u"boston"_s);
    other.clock.set(QDateTime(QDate(2026, 7, 12), QTime(9, 0)));
    correct(other.dm.sessions, sf::id, u"45CE1A9"_s, sf::control, u"bob roe"_s);

    // Each way, the copy stored later wins; a check-in is the same whatever its name became.
    MergeCounts toOther = carry(club, other);
    // W1AW's check-in has a new name at the club and is still found, so it is updated and not
    // added a second time. The club's session of 10 July is older than the other's of 12 July and
    // changes nothing.
    QCOMPARE(toOther.addedTo(NetTable::Checkins), 0);
    QCOMPARE(toOther.updatedIn(NetTable::Checkins), 1);
    QCOMPARE(toOther.updatedIn(NetTable::Sessions), 0);
    QCOMPARE(toOther.updatedIn(NetTable::Members) + toOther.updatedIn(NetTable::Nets), 0);
    MergeCounts toClub = carry(other, club);
    // The counts read: rows read of people, nets, sessions and check-ins, then those added, then
    // those updated, each in this order. On the way back only the session is newer; the check-in
    // came from the club and has the same stamp on both sides.
    QCOMPARE(toClub, (MergeCounts{3, 2, 2, 3, {}, {0, 0, 1, 0}}));
    for (Installation* i : {&club, &other}) {
        // The stamp is still the club's 10 July at both ends. A merge that wrote its own time
        // instead would make each copy look newer than the other, and the two would be updated
        // again with every exchange.
        QCOMPARE(i->rows(u"checkin"_s, checkinCols).filter(u"W1AW"_s),
                 QStringList{u"W1AW|Hiram P. Maxim|Hartford|2026-07-10 12:00:00.000"_s});
        QCOMPARE(i->rows(u"sessions"_s, sessionCols).filter(u"45CE1A9"_s),
                 QStringList{u"45CE1A9|Bob Roe|2026-07-12 09:00:00.000"_s});
    }
    // Nothing is left to carry either way.
    QCOMPARE(carry(club, other), (MergeCounts{3, 2, 2, 3}));

    // A file of an older version has no changed stamps: its rows are compared by the time
    // they were made, so a stored correction stands and a new row comes in.
    QTemporaryDir older;
    const QString file = makeFile(
        older.path(),
        u"ALTER TABLE sessions DROP COLUMN changed; ALTER TABLE checkin DROP COLUMN changed;"
        "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp) VALUES"
        " ('45CE1A9', '07/03/2026', '19:05', '19:48', 'Old Control', 'Sunday Evening Net',"
        " '2026-07-03 19:05:09.045', 'HAM');"
        "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic,"
        " seq) VALUES ('W1AW', 'Hiram Maxim', 'Newington', '07/03/2026', 0, '45CE1A9', 1, 0,"
        " '2026-07-03 19:07:30.500'), ('N0NEW', 'New One', 'Omaha', '07/03/2026', 0, '45CE1A9',"
        " 0, 0, '2026-07-03 19:30:00.000');"_s);
    // One session and two check-ins are read, and only N0NEW is added. The session's and W1AW's
    // rows date from 3 July, before the stored corrections of 12 and 10 July, so they are passed
    // over.
    QCOMPARE(mergeNetData(club.dm, file), (MergeCounts{0, 0, 1, 2, {0, 0, 0, 1}, {}}));
    QCOMPARE(club.rows(u"sessions"_s, sessionCols).filter(u"45CE1A9"_s),
             QStringList{u"45CE1A9|Bob Roe|2026-07-12 09:00:00.000"_s});
    // The new row's changed stamp stays empty: being merged in is not a correction.
    QCOMPARE(club.rows(u"checkin"_s, checkinCols).filter(u"N0NEW"_s),
             QStringList{u"N0NEW|New One|Omaha|"_s});
}

void TestNetMerge::consoleFieldsTravel()
{
    using data::Checkin;
    using data::StationStatus;
    Installation club;
    fillClub(club);
    club.dm.closeDatabases();
    club.dm.openDatabaseFiles();
    data::NetStore& store = club.dm.store();
    const data::SessionKey key{u"45CE1A9"_s, u"07/03/2026"_s};
    // Looks a check-in up by its call sign within one session. If there is none it returns a
    // default Checkin, so a wrong key shows as a failed edit or comparison further on and not as a
    // crash.
    const auto checkinOf = [](data::NetStore& in, const data::SessionKey& session,
                              const QString& call) {
        for (const Checkin& c : in.checkins(session))
            if (c.callsign == call)
                return c;
        return Checkin{};
    };

    // K9XYZ relayed in with Priority traffic for Boston, handled; W1AW out and back twice; the
    // turn at W1AW; the net's own rule for its regulars.
    data::CheckinEdit relayed;
    relayed.status = StationStatus::Relay;
    // Given in small letters on purpose: the store writes call signs in capitals, and W1AW is what
    // has to arrive at the other installation.
    relayed.relayedBy = u"w1aw"_s;
    relayed.remarks = u"mobile on I-75"_s;
    relayed.precedence = data::Precedence::Priority;
    relayed.destination = u"Boston"_s;
    relayed.handled = true;
    QVERIFY(store.editCheckin(checkinOf(store, key, u"K9XYZ"_s).rowid, relayed).stored());
    data::CheckinEdit back;
    back.status = StationStatus::Recheck;
    back.left = kEvening.addSecs(600);
    // The second time is 25 minutes and 250 milliseconds after the evening's start, 19:30:09.295.
    // Had the list lost its milliseconds on the way, the comparison of the whole check-in would
    // fail.
    back.rechecks = QList<QDateTime>{kEvening.addSecs(900), kEvening.addMSecs(1'500'250)};
    const Checkin w1aw = checkinOf(store, key, u"W1AW"_s);
    QVERIFY(store.editCheckin(w1aw.rowid, back).stored());
    // The turn is kept as a call sign and a time of arrival. A rowid would not do, because the
    // same check-in can have another one in the other database.
    QVERIFY(store.setTurn(key, u"w1aw"_s, w1aw.arrived).stored());
    data::Net net = store.nets().first();
    net.regularSessions = 6;
    net.regularPercent = 75;
    QVERIFY(store.saveNet(net).stored());

    Installation other;
    QCOMPARE(carry(club, other), kAllAdded);
    const auto console = [&](data::NetStore& in, const QString& call) {
        Checkin c = checkinOf(in, key, call);
        // Rowids are given out by each database for itself, so they are set to 0 before two copies
        // are compared. The other fields have to be equal.
        c.rowid = 0;
        return c;
    };
    data::NetStore& there = other.dm.store();
    for (const QString& call : {u"K9XYZ"_s, u"W1AW"_s})
        QCOMPARE(console(there, call), console(store, call));
    QCOMPARE(console(there, u"K9XYZ"_s).relayedBy, u"W1AW"_s);
    QCOMPARE(console(there, u"W1AW"_s).rechecks.size(), 2);
    const std::optional<data::Session> session = there.session(key);
    QVERIFY(session);
    QCOMPARE(session->turnCallsign, u"W1AW"_s);
    QCOMPARE(session->turnArrived, w1aw.arrived);
    QCOMPARE(there.nets().first().regularSessions, 6);
    QCOMPARE(there.nets().first().regularPercent, 75);

    // A status changed later at the club replaces the other's copy.
    club.clock.set(kEvening.addDays(1));
    data::CheckinEdit out;
    out.status = StationStatus::Out;
    QVERIFY(store.editCheckin(w1aw.rowid, out).stored());
    QCOMPARE(carry(club, other).updatedIn(NetTable::Checkins), 1);
    QCOMPARE(console(there, u"W1AW"_s).status, StationStatus::Out);

    // A file of the version before the console holds none of its columns: it still imports,
    // its rows In and Routine.
    QTemporaryDir older;
    // SQLite drops one column per statement, so the loop writes an ALTER TABLE for each. The
    // columns of sessions and nets follow in the text below.
    QString dropped;
    for (const char* column :
         {"status", "lefttime", "rechecks", "relayby", "remarks", "preced", "trafficto", "handled"})
        dropped += u"ALTER TABLE checkin DROP COLUMN "_s + QLatin1String(column) + u';';
    const QString olderFile = makeFile(
        older.path(),
        dropped + u"ALTER TABLE sessions DROP COLUMN turncall; ALTER TABLE sessions DROP COLUMN "
                  "turnseq; ALTER TABLE nets DROP COLUMN regsess; ALTER TABLE nets DROP COLUMN "
                  "regpct;"
                  "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly,"
                  " traffic, seq) VALUES ('N0NEW', 'New One', 'Omaha', '07/03/2026', 0, "
                  "'45CE1A9', 0, 1, '2026-07-03 19:30:00.000');"_s);
    QCOMPARE(mergeNetData(other.dm, olderFile).addedTo(NetTable::Checkins), 1);
    const Checkin fromOlder = console(there, u"N0NEW"_s);
    // The file says that there was traffic but cannot say whether it was handled, so the merged
    // row has it as not handled.
    QVERIFY(fromOlder.traffic && !fromOlder.handled);
    QCOMPARE(fromOlder.status, StationStatus::In);
    QCOMPARE(fromOlder.precedence, data::Precedence::Routine);
    QCOMPARE(console(there, u"W1AW"_s).status, StationStatus::Out); // kept: stored later

    // A file of a newer version, with a column this one does not know, imports without it:
    // what a version before the console does with a file of this one.
    QTemporaryDir newer;
    const QString newerFile =
        makeFile(newer.path(),
                 u"ALTER TABLE checkin ADD COLUMN future TEXT;"
                 "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly,"
                 " traffic, seq, status, future) VALUES ('N0NEWER', 'Newer One', 'Omaha', "
                 "'07/03/2026', 0, '45CE1A9', 0, 0, '2026-07-03 19:31:00.000', 'Short time', "
                 "'what comes next');"_s);
    QCOMPARE(mergeNetData(other.dm, newerFile).addedTo(NetTable::Checkins), 1);
    // The unknown column is passed over, but the ones beside it are still read: the status stored
    // as "Short time" arrives.
    QCOMPARE(console(there, u"N0NEWER"_s).status, StationStatus::ShortTime);
}

void TestNetMerge::sessionsMatchOnIdentifierAndDate_data()
{
    // The club holds AB0D10 of 12 January (10:00:00.000) with one check-in; the file's rows
    // carry later stamps than the stored ones, so a row they match is replaced.
    QTest::addColumn<QString>("fileRows");
    QTest::addColumn<QStringList>("sessions");
    QTest::addColumn<QStringList>("checkins");
    // The text ends in a bar because the last column is the end time, which is empty for this
    // session in fillClub().
    const QString january = QStringLiteral("AB0D10|01/12/2026|Tuesday Gmrs Net|");
    const QString januaryCheckin = QStringLiteral("WRAB123|AB0D10|01/12/2026|Dayton");
    // Both sessions must be there afterwards. The check-ins follow the same rule: WRAB123 took
    // part on both dates and keeps Dayton in January while Xenia is added for November.
    QTest::newRow("same identifier on 2 November is another session")
        << QStringLiteral(
               "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp)"
               " VALUES ('AB0D10', '11/02/2026', '10:00', '10:30', 'Mary-Jo O''Neil',"
               " 'Tuesday Gmrs Net', '2026-11-02 10:00:00.000', 'GMRS');"
               "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly,"
               " traffic, seq) VALUES ('WRAB123', 'Mary-Jo O''Neil', 'Xenia', '11/02/2026', 1,"
               " 'AB0D10', 0, 0, '2026-11-02 10:01:00.000');")
        << QStringList{january, QStringLiteral("AB0D10|11/02/2026|Tuesday Gmrs Net|10:30")}
        << QStringList{januaryCheckin, QStringLiteral("WRAB123|AB0D10|11/02/2026|Xenia")};
    // The net's name is not part of the match, and neither is the letter case of the identifier.
    // The stamp of 11:00 beats the stored 10:00, so name and end time are replaced, and the
    // check-in of 10:02 replaces that of 10:01.
    QTest::newRow("same identifier and date under a new net name is the same session")
        << QStringLiteral(
               "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp)"
               " VALUES ('ab0d10', '01/12/2026', '10:00', '10:45', 'Mary-Jo O''Neil',"
               " 'Renamed Net', '2026-01-12 11:00:00.000', 'GMRS');"
               "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly,"
               " traffic, seq) VALUES ('WRAB123', 'Mary-Jo O''Neil', 'Xenia', '01/12/2026', 1,"
               " 'AB0D10', 0, 0, '2026-01-12 10:02:00.000');")
        << QStringList{QStringLiteral("ab0d10|01/12/2026|Renamed Net|10:45")}
        << QStringList{QStringLiteral("WRAB123|AB0D10|01/12/2026|Xenia")};
}

void TestNetMerge::sessionsMatchOnIdentifierAndDate()
{
    QFETCH(QString, fileRows);
    QFETCH(QStringList, sessions);
    QFETCH(QStringList, checkins);
    Installation club;
    fillClub(club);
    // Leaves one session and its one check-in, so that the lists in the table hold nothing that
    // has no part in the case.
    club.exec(QStringLiteral("DELETE FROM sessions WHERE session <> 'AB0D10';"
                             "DELETE FROM checkin WHERE session <> 'AB0D10';"));
    QTemporaryDir transfer;
    mergeNetData(club.dm, makeFile(transfer.path(), fileRows));
    QCOMPARE(club.rows(QStringLiteral("sessions"),
                       QStringLiteral("session, date, netname, ifnull(etime, '')")),
             sessions);
    QCOMPARE(
        club.rows(QStringLiteral("checkin"), QStringLiteral("callsign, session, date, location")),
        checkins);
}

void TestNetMerge::rowsAreNormalisedAsWhenTyped()
{
    Installation home;
    QTemporaryDir transfer;
    // The file's texts are in a letter case that typing them into the program would change, which
    // shows which tables are put right on the way in. SQLite also lets the word 'true' stand in a
    // flag column; it has to arrive as 1.
    const QString file = makeFile(
        transfer.path(),
        QStringLiteral(
            "INSERT INTO nets (name, Sced, purp, script, controller, servtyp) VALUES"
            " ('SUNDAY NET', 'sundays', 'ragchew', NULL, 'jOHN', 'HAM');"
            "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp)"
            " VALUES ('1ADB0', '01/01/2026', '0:00', '', 'mary-jo o''neil', 'SUNDAY NET',"
            " '2026-01-01 00:00:00.000', 'HAM');"
            "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, "
            "traffic, seq) VALUES ('k9xyz', 'jOHN smith', 'st. louis', '01/01/2026', 'true',"
            " '1adb0', 0, 1, '2026-01-01 00:01:00.000');"));
    mergeNetData(home.dm, file);
    // Nets have no rule of their own; sessions get proper-case names; check-ins are kept as
    // they come (their flags read as flags).
    QCOMPARE(home.rows(QStringLiteral("nets"), QStringLiteral("name, controller")),
             QStringList{QStringLiteral("SUNDAY NET|jOHN")});
    QCOMPARE(home.rows(QStringLiteral("sessions"), QStringLiteral("control, netname")),
             QStringList{QStringLiteral("Mary-Jo O'Neil|Sunday Net")});
    QCOMPARE(home.rows(QStringLiteral("checkin"),
                       QStringLiteral("callsign, name, location, session, member")),
             QStringList{QStringLiteral("k9xyz|jOHN smith|st. louis|1adb0|1")});
}

void TestNetMerge::progressIsToldPerTable()
{
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';
    exportNetData(club.dm.netDb, dir);
    Installation other;
    QStringList said;
    MergeProgress progress;
    // The callbacks run during the call to mergeNetData(), so the list is complete when it returns
    // and the local variables they refer to are still there.
    progress.tableStarted = [&](NetTable t) {
        said << QStringLiteral("start %1").arg(int(t));
    };
    progress.tableDone = [&](NetTable t, int rows) {
        said << QStringLiteral("done %1: %2").arg(int(t)).arg(rows);
    };
    mergeNetData(other.dm, findImportFile(dir).path(), progress);
    // The numbers are the values of NetTable: people, nets, sessions and check-ins, in this order.
    // One table is finished before the next is started, and the count told is that of its rows
    // read.
    QCOMPARE(said, (QStringList{QStringLiteral("start 0"), QStringLiteral("done 0: 3"),
                                QStringLiteral("start 1"), QStringLiteral("done 1: 2"),
                                QStringLiteral("start 2"), QStringLiteral("done 2: 2"),
                                QStringLiteral("start 3"), QStringLiteral("done 3: 3")}));
}

void TestNetMerge::badFileLeavesNetDbUnchanged_data()
{
    // Chooses the branch below that damages the file. The second column is a part of the message
    // that the refusal has to contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("no checkin table") << "no checkin"
                                      << "the table checkin is missing";
    QTest::newRow("a column missing") << "no seq"
                                      << "the table checkin has no column seq";
    QTest::newRow("truncated") << "truncated"
                               << "";
    QTest::newRow("not SQLite") << "text"
                                << "not an SQLite database";
    // SQLite itself opens a file of no bytes as a new, empty database, so this refusal cannot be
    // left to it.
    QTest::newRow("empty file") << "empty"
                                << "not an SQLite database";
    QTest::newRow("corrupt page") << "corrupt"
                                  << "";
    // A view can be read like a table and here even returns the right rows. Only its kind gives it
    // away, so the kind has to be checked as well as the names.
    QTest::newRow("view named like a table") << "view"
                                             << "sessions is not a plain table";
    QTest::newRow("virtual table named like a table") << "virtual"
                                                      << "checkin is not a plain table";
    QTest::newRow("last row refused after the others merged")
        << "refused"
        << "row 2 of the table checkin was refused: field 'Callsign' has no value";
    // The call sign has 20 characters. SQLite does not enforce a length declared for a column, so
    // the file can hold it and the merge has to measure it.
    QTest::newRow("too long a call sign") << "long"
                                          << "Callsign is longer than 15 characters";
    QTest::newRow("no call sign at all")
        << "not a call"
        << "row 3 of the table checkin was refused: N1'\"X;-- is not a call sign. Only letters, "
           "digits and \"/\" belong in one.";
}

void TestNetMerge::badFileLeavesNetDbUnchanged()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    Installation home;
    fillClub(home);
    // Taken after the home installation was filled, so that the comparison at the end covers real
    // rows that a half-done merge could change.
    const QByteArray before = home.fileHash();

    // A good export of another club to start the damaged ones from.
    Installation club;
    fillClub(club);
    // Makes sure that a partial merge would leave traces: with " Jr" after their names the people
    // are new ones, and stamps of 2030 are later than the stored ones, so sessions and check-ins
    // would be replaced.
    club.exec(QStringLiteral("UPDATE members SET Name = Name || ' Jr';"
                             "UPDATE sessions SET mod = '2030-01-01 00:00:00.000';"
                             "UPDATE checkin SET seq = '2030-01-01 00:00:00.000';"));
    // Enough rows for the file to span many pages.
    QString many = QStringLiteral("BEGIN;");
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("INSERT INTO checkin (callsign, name, location, date, member,"
                               " session, chkonly, traffic, seq) VALUES ('N%1XX', 'Some One',"
                               " 'Somewhere In Particular', '07/03/2026', 0, '45CE1A9', 0, 0,"
                               " '2026-07-03 20:00:00.000');")
                    .arg(i);
    club.exec(many + QStringLiteral("COMMIT;"));
    QTemporaryDir transfer;
    const QString dir = transfer.path() + u'/';
    exportNetData(club.dm.netDb, dir);
    const ImportSource source = findImportFile(dir);
    // This is the private unpacked copy, so the damage below does not touch the archive. The
    // source has to stay alive until the merge has run, because the copy goes with it. The case
    // with a refused row points this variable at another file.
    QString file = source.path();
    QVERIFY(!file.isEmpty());
    // The file is closed when the lambda returns, so the bytes are written before the merge opens
    // it. A failed QVERIFY in here leaves only the lambda, not the test.
    const auto rewrite = [&](const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    QFile good(file);
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = good.readAll();
    good.close();

    if (kind == u"no checkin") {
        data::Connection c;
        c.open(file);
        c.exec(QStringLiteral("DROP TABLE checkin"));
    } else if (kind == u"no seq") {
        data::Connection c;
        c.open(file);
        c.exec(QStringLiteral("ALTER TABLE checkin DROP COLUMN seq"));
    } else if (kind == u"truncated") {
        // The start of the file is kept, so it still looks like a database, but pages that its
        // tables need are cut off.
        rewrite(goodBytes.left(goodBytes.size() * 2 / 3));
    } else if (kind == u"text") {
        rewrite("callsign|name\nK9XYZ|John Smith\n");
    } else if (kind == u"empty") {
        rewrite({});
    } else if (kind == u"corrupt") {
        // Garbage over the start of the check-in table's first page (its header and cell
        // pointers): wherever the table lies in the file, its tree is broken.
        qsizetype at = 0;
        {
            data::Connection c;
            c.open(file);
            // SQLite numbers its pages from 1, so page n begins at (n - 1) times the page size:
            // with pages of 4096 bytes, page 5 begins at byte 16384. The connection is gone at the
            // end of this block, before the bytes are written over.
            at = (c.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                          "'checkin'"))
                      .toLongLong() -
                  1) *
                 c.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        }
        // Page 1 would give 0, and overwriting it would break the header and the list of tables,
        // which is another kind of damage than the one meant here.
        QVERIFY(at > 0 && at < goodBytes.size());
        QByteArray bytes = goodBytes;
        for (qsizetype i = at; i < at + 2000 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37) & 0xff);
        rewrite(bytes);
    } else if (kind == u"view") {
        data::Connection c;
        c.open(file);
        // The view has the old table's name, columns and rows, so a check of names and columns
        // alone would let it through.
        c.exec(QStringLiteral("ALTER TABLE sessions RENAME TO real_sessions;"
                              "CREATE VIEW sessions AS SELECT * FROM real_sessions;"));
    } else if (kind == u"virtual") {
        data::Connection c;
        c.open(file);
        // The virtual table has the columns the merge looks for and one row to read, so that again
        // only its kind speaks against it. The SQLite in use needs the fts5 module for this.
        c.exec(QStringLiteral(
            "DROP TABLE checkin; CREATE VIRTUAL TABLE checkin USING fts5(callsign, name,"
            " session, date, location, member, seq, chkonly, traffic);"
            "INSERT INTO checkin VALUES ('N1XX', 'A', 'B', 'C', 'D', 0, 'E', 0, 0);"));
    } else if (kind == u"refused") {
        // No constraints in this file: the second check-in has no call sign, after people,
        // nets, sessions and one check-in were merged.
        file = makeRawFile(
            transfer.path(),
            QStringLiteral(
                "CREATE TABLE members (callsign, Name, location, current, handle, phone, arrl);"
                "INSERT INTO members VALUES ('N0NEW', 'New Person', 'Omaha', 1, '', '', 0);"
                "CREATE TABLE nets (name, purp, Sced, script, controller, servtyp);"
                "INSERT INTO nets VALUES ('New Net', 'p', 's', '', 'c', 'HAM');"
                "CREATE TABLE sessions (netname, session, date, stime, etime, control, mod,"
                " servtyp);"
                "INSERT INTO sessions VALUES ('New Net', '1', '01/01/2026', '', '', '',"
                " '2026-01-01 00:00:00.000', 'HAM');"
                "CREATE TABLE checkin (callsign, name, session, date, location, member, seq,"
                " chkonly, traffic);"
                "INSERT INTO checkin VALUES ('N0NEW', 'New Person', '1', '01/01/2026', '', 1,"
                " '2026-01-01 00:00:01.000', 0, 0);"
                "INSERT INTO checkin VALUES (NULL, 'Ghost', '1', '01/01/2026', '', 0,"
                " '2026-01-01 00:00:02.000', 0, 0);"));
    } else if (kind == u"not a call") {
        data::Connection c;
        c.open(file);
        // The doubled quote is SQL's way of writing one, so the stored text is N1'"X;--, as the
        // message has to repeat it. The row with rowid 3 is the third one read, and the two before
        // it have been merged by the time it is refused.
        c.exec(QStringLiteral("UPDATE checkin SET callsign = 'N1''\"X;--' WHERE rowid = 3"));
    } else if (kind == u"long") {
        data::Connection c;
        c.open(file);
        c.exec(QStringLiteral("INSERT INTO members (callsign, Name) VALUES "
                              "('K9XYZK9XYZK9XYZK9XYZ', 'Long Call')"));
    } else {
        QFAIL("unknown kind");
    }

    try {
        mergeNetData(home.dm, file);
        // Leaves the test at once. It is reached only when the merge raised no error, which is the
        // failure looked for here.
        QFAIL("the file was accepted");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
        // Every kind of damage ends in the same promise to the operator, and below the message has
        // to begin with the path of the file, so that it is clear which one was refused.
        QVERIFY2(e.text().endsWith(QStringLiteral(" Nothing was imported.")), qPrintable(e.text()));
        QVERIFY2(e.text().startsWith(file), qPrintable(e.text()));
    }
    // No transaction is left open to swallow the operator's next changes, the tables are
    // still there, and the file on disk is as it was.
    home.dm.netDb.exec(QStringLiteral("BEGIN; ROLLBACK;"));
    // The three people are counted through the cursor, which shows that the data module can be
    // used again after the failure and not only that the rows are on disk.
    QCOMPARE(home.dm.members.rowCount(), 3);
    QCOMPARE(home.fileHash(), before);
}

void TestNetMerge::stopRollsBackTheTablesAlreadyMerged()
{
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    exportNetData(club.dm.netDb, transfer.path() + u'/');
    Installation home;
    const QByteArray before = home.fileHash();

    // Asked to stop once the people are written: they go with the rest.
    std::atomic<bool> stop = false;
    // The callback is called from within the merge, between two tables, so the flag is set at a
    // known point: people written, nets not begun. That makes the stop repeatable without a second
    // thread.
    MergeProgress progress;
    progress.tableDone = [&](NetTable t, int) {
        if (t == NetTable::Members)
            stop = true;
    };
    try {
        // This form takes the path of net.db and not a data module, as the job does. Being stopped
        // is reported like any other failure, by a DbError that says nothing was imported.
        mergeNetFile(home.netDb(), findImportFile(transfer.path() + u'/').path(), progress, &stop);
        QFAIL("the merge ran on");
    } catch (const DbError& e) {
        QVERIFY2(e.text().endsWith(QStringLiteral(" Nothing was imported.")), qPrintable(e.text()));
    }
    // Read through the data module's own connection: the three people written before the stop must
    // not be visible there.
    QCOMPARE(home.rows(QStringLiteral("members"), kMemberCols), QStringList());
    QCOMPARE(home.fileHash(), before);
}

void TestNetMerge::jobReportsEachTableThenTheCounts()
{
    Installation club;
    fillClub(club);
    QTemporaryDir transfer;
    exportNetData(club.dm.netDb, transfer.path() + u'/');
    Installation other;

    // Declared before the job and so destroyed after it. The job gets only the path, and the
    // unpacked file must not go while it is still being read.
    const ImportSource source = findImportFile(transfer.path() + u'/');
    NetMergeJob job(other.netDb(), source.path());
    QStringList said;
    MergeOutcome outcome;
    // With the test object as context the lambdas run in its thread, even if the signal comes from
    // another one. The list and the outcome can therefore be changed without a lock.
    connect(&job, &NetMergeJob::tableStarted, this,
            [&](NetTable t) { said << QStringLiteral("start %1").arg(int(t)); });
    connect(&job, &NetMergeJob::tableDone, this, [&](NetTable t, int rows) {
        said << QStringLiteral("done %1: %2").arg(int(t)).arg(rows);
    });
    connect(&job, &NetMergeJob::finished, this, [&](const MergeOutcome& o) {
        said << QStringLiteral("finished");
        outcome = o;
        // By the time finished is told the job no longer counts as running, so a window may start
        // the next import from its handler.
        QVERIFY(!job.isRunning());
    });
    QVERIFY(!job.isRunning());
    job.start();
    QVERIFY(job.isRunning());
    // Waits while events are handled, which the signals need to be delivered. The 30 seconds are
    // only an upper limit; the wait ends as soon as the job does.
    QTRY_VERIFY_WITH_TIMEOUT(!job.isRunning(), 30000);

    QCOMPARE(said, (QStringList{QStringLiteral("start 0"), QStringLiteral("done 0: 3"),
                                QStringLiteral("start 1"), QStringLiteral("done 1: 2"),
                                QStringLiteral("start 2"), QStringLiteral("done 2: 2"),
                                QStringLiteral("start 3"), QStringLiteral("done 3: 3"),
                                QStringLiteral("finished")}));
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    QCOMPARE(outcome.counts, kAllAdded);
    // Committed: the data module's own connection, left open throughout, reads the rows.
    QCOMPARE(other.rows(QStringLiteral("checkin"), kCheckinCols),
             club.rows(QStringLiteral("checkin"), kCheckinCols));
}

void TestNetMerge::jobFailureLeavesNetDbAsItWas()
{
    Installation home;
    fillClub(home);
    const QByteArray before = home.fileHash();
    QTemporaryDir transfer;
    const QString file = transfer.path() + u'/' + ExportDbName;
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A proper SQLite signature, its closing zero byte included by the explicit length of 16,
        // and then 4080 bytes of filling, 4096 in all. The file passes a look at its first bytes
        // and fails only when it is read as a database.
        f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, 'x'));
    }

    NetMergeJob job(home.netDb(), file);
    QSignalSpy started(&job, &NetMergeJob::tableStarted);
    QSignalSpy finished(&job, &NetMergeJob::finished);
    job.start();
    // The spy runs the event loop until the signal arrives, and returns false if that takes more
    // than 30 seconds.
    QVERIFY(finished.wait(30000));
    const auto outcome = finished.at(0).at(0).value<MergeOutcome>();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.startsWith(file), qPrintable(outcome.error));
    QVERIFY2(outcome.error.endsWith(QStringLiteral(" Nothing was imported.")),
             qPrintable(outcome.error));
    // The file is refused before the first table is begun, so a progress display would never have
    // shown one.
    QCOMPARE(started.size(), 0);
    QCOMPARE(home.fileHash(), before);
}

void TestNetMerge::jobDestroyedWhileRunningLeavesNoHalfMerge()
{
    // Enough check-ins that the merge is most likely still running when its job goes; either
    // way net.db holds all of the file or none of it, and nothing is told afterwards.
    Installation club;
    fillClub(club);
    QString many = QStringLiteral("BEGIN;");
    // Written in one transaction, as 20000 separate ones would take far longer. With the three
    // check-ins from fillClub() the file holds 20003.
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("INSERT INTO checkin (callsign, name, date, session, seq) VALUES"
                               " ('N%1', 'Some One', '07/03/2026', '45CE1A9',"
                               " '2026-07-03 20:00:00.000');")
                    .arg(i);
    club.exec(many + QStringLiteral("COMMIT;"));
    QTemporaryDir transfer;
    exportNetData(club.dm.netDb, transfer.path() + u'/');
    Installation home;

    bool told = false;
    const ImportSource source = findImportFile(transfer.path() + u'/');
    {
        // The job is destroyed at the end of this block, right after its start. Its merge has to
        // be over by then, since the file it reads and the database it writes are used or removed
        // by what follows.
        NetMergeJob job(home.netDb(), source.path());
        connect(&job, &NetMergeJob::finished, this, [&] { told = true; });
        job.start();
    }
    // Delivers whatever was still queued when the job went. A finished signal left over would
    // reach the lambda here, and in the program it could reach a window that is already closed.
    QCoreApplication::sendPostedEvents();
    QVERIFY(!told);
    const int members = home.rows(QStringLiteral("members"), kMemberCols).size();
    const int checkins = home.rows(cf::table, cf::callsign).size();
    // Both numbers have to belong together: nothing of either, or all 3 people and all 20003
    // check-ins. People without check-ins would mean that the tables had been committed one by
    // one.
    QVERIFY2((members == 0 && checkins == 0) || (members == 3 && checkins == 20003),
             qPrintable(QStringLiteral("%1 people, %2 check-ins").arg(members).arg(checkins)));
}

QTEST_GUILESS_MAIN(TestNetMerge)
#include "tst_netmerge.moc"
