// What the report windows read and keep: sessions with their check-ins through the net store,
// the incident details of a session, the station's call sign, the roster as CSV from the
// store, and a session imported from CSV through the check-in rules.
#include "../data/netdbfixture.h"
#include "core/app/clock.h"
#include "core/app/stationcall.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "core/data/schema.h"
#include "core/reports/csvexport.h"
#include "core/reports/csvimport.h"
#include "core/reports/incidentstore.h"
#include "core/reports/sessionrecords.h"
#include "core/text/texthelpers.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::reports;
using test::at;

namespace {

// Rows are put into a temporary database, as SQL or through the code under test, and read back
// through the report functions. Where a NetStore is used, it sits on a SqliteRowStore over the
// same connection, so it sees the rows inserted by hand, and its clock stands still at kNow. A
// session is found by its identifier together with its date as MM/dd/yyyy text. The CSV tests pass
// text through checkinRowsFromCsv to importSession and then read the new session under the key in
// the result. The station call test works on files in a temporary home instead.
const QDateTime kNow(QDate(2026, 1, 6), QTime(21, 0));

// Two sessions of one net, the older with two check-ins stored out of arrival order, and a
// check-in of a session that is not stored.
void fillHistory(test::NetDb& db)
{
    // S2 runs past midnight, and its end is written without a leading zero, so both readers must
    // take 0:15 as a time.
    db.run(QStringLiteral("INSERT INTO sessions (session, date, stime, etime, control, netname, "
                          "mod) VALUES ('S1', '01/05/2026', '19:00', '19:40', 'Bob Jones W9NCS', "
                          "'Tuesday Net', '2026-01-05 19:00:00'), ('S2', '01/06/2026', '23:30', "
                          "'0:15', 'W9NCS', 'Tuesday Net', '2026-01-06 23:30:00')"));
    // The date column holds the day of the session and seq the moment of arrival. For S2 they
    // differ: the session is of 6 January, the check-in came at 00:05 on the 7th. The fraction in
    // 19:05:30.250 shows whether milliseconds survive the reading.
    db.run(QStringLiteral(
        "INSERT INTO checkin (callsign, name, location, date, session, chkonly, traffic, seq) "
        "VALUES ('KD2BBB', 'Bea', 'Ogdenville', '01/05/2026', 'S1', 1, 0, "
        "'2026-01-05 19:07:00.000'), ('KD2AAA', 'Al', 'Springfield', '01/05/2026', 'S1', 0, 1, "
        "'2026-01-05 19:05:30.250'), ('N0GONE', '', '', '01/05/2026', 'SX', 0, 0, "
        "'2026-01-05 19:09:00.000'), ('KD2AAA', 'Al', 'Springfield', '01/06/2026', 'S2', 0, 0, "
        "'2026-01-07 00:05:00.000')"));
}

} // namespace

// Each slot builds its own database or home, so the tests do not depend on the order they run in.
class TestReportData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeReadsWhatNetDbHolds();
    void incidentDetailsKeptPerSession();
    void incidentsTableMadeByMigration();
    void stationCallBesideNetCfg();
    void rosterCsvFromStoreMatchesNetDb();
    void importAppliesCheckinRules();
    void importRefusesWithoutNet();
    void exportedSessionImportsBackWhole();
};

// Reads the same rows in two ways, through the store and straight from the connection, and expects
// equal records. A change to one reader has to be made in the other too.
void TestReportData::storeReadsWhatNetDbHolds()
{
    test::NetDb db;
    fillHistory(db);
    data::SqliteRowStore rows(db.conn);
    FixedClock clock(kNow);
    data::NetStore store(rows, clock);

    const QList<SessionRecord> all = sessionRecordsOf(store);
    // Three session identifiers occur among the check-ins, but SX has no row in sessions and so
    // gives no record.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].id, QStringLiteral("S2")); // newest first
    // The same records as the reader of net.db makes: every field, arrival order, stamps.
    for (const SessionRecord& s : all) {
        // The record holds a QDate, while the lookup takes the date as text, so it is turned back
        // into the format the sessions table uses.
        const std::optional<SessionRecord> direct =
            readSessionRecord(db.conn, s.id, s.date.toString(QStringLiteral("MM/dd/yyyy")));
        QVERIFY(direct);
        QCOMPARE(s.net, direct->net);
        QCOMPARE(s.control, direct->control);
        QCOMPARE(s.date, direct->date);
        QCOMPARE(s.start, direct->start);
        QCOMPARE(s.end, direct->end);
        // The sizes must be compared before the loop: a mismatch ends the test here, so the shared
        // index cannot run past the end of the shorter list.
        QCOMPARE(s.checkins.size(), direct->checkins.size());
        for (qsizetype i = 0; i < s.checkins.size(); ++i) {
            QCOMPARE(s.checkins[i].callsign, direct->checkins[i].callsign);
            QCOMPARE(s.checkins[i].arrived, direct->checkins[i].arrived);
            QCOMPARE(s.checkins[i].traffic, direct->checkins[i].traffic);
            QCOMPARE(s.checkins[i].checkOnly, direct->checkins[i].checkOnly);
            QCOMPARE(s.checkins[i].location, direct->checkins[i].location);
        }
    }
    // Index 1 is S1, the older session. Its first check-in is the row that was inserted second,
    // which shows that the stamp decides the order and not the order of storing.
    QCOMPARE(all[1].checkins.first().callsign, QStringLiteral("KD2AAA"));
    QCOMPARE(all[1].checkins.first().arrived.time(), QTime(19, 5, 30, 250));

    // One session, as the windows read the one shown.
    const data::SessionKey key{QStringLiteral("S1"), QStringLiteral("01/05/2026")};
    // fillHistory has stored S1, so the optional holds a value and can be dereferenced at once.
    const SessionRecord one = sessionRecordOf(*store.session(key), store.checkins(key));
    QCOMPARE(one.checkins.size(), 2);
    QCOMPARE(one.checkins[1].callsign, QStringLiteral("KD2BBB"));
}

void TestReportData::incidentDetailsKeptPerSession()
{
    test::NetDb db;
    const data::SessionKey s1{QStringLiteral("S1"), QStringLiteral("01/05/2026")};
    const data::SessionKey s1Other{QStringLiteral("S1"), QStringLiteral("01/06/2026")};
    // Details that were never saved read as no value rather than as empty fields. The test adds no
    // row to sessions, so details can be saved without one.
    QVERIFY(!readIncident(db.conn, s1));

    IncidentDetails d;
    // The spaces at both ends are to be trimmed, while the comma, the quotes and the inner spaces
    // must stay. The call sign in preparedBy is given in lower case and must come back in
    // capitals.
    d.incidentName = QStringLiteral("  Flood, \"North\" Fork ");
    d.activationNumber = QStringLiteral("26-004");
    d.preparedBy = {QStringLiteral("Ann Lee"), QStringLiteral("kc1abc")};
    saveIncident(db.conn, s1, d);
    std::optional<IncidentDetails> back = readIncident(db.conn, s1);
    QVERIFY(back);
    QCOMPARE(back->incidentName, QStringLiteral("Flood, \"North\" Fork"));
    QCOMPARE(back->activationNumber, QStringLiteral("26-004"));
    QCOMPARE(back->preparedBy.name, QStringLiteral("Ann Lee"));
    QCOMPARE(back->preparedBy.callsign, QStringLiteral("KC1ABC"));
    // A session's identifier is unique only within its date.
    QVERIFY(!readIncident(db.conn, s1Other));

    // Saved again: replaced, not added; a text longer than its column is cut.
    d.incidentName = QString(150, u'x');
    saveIncident(db.conn, s1, d);
    back = readIncident(db.conn, s1);
    QCOMPARE(back->incidentName.size(), 100);
    // Reading back alone would not show a second row for the same key, so the rows are counted.
    QCOMPARE(db.read(QStringLiteral("SELECT count(*) FROM incidents")).toInt(), 1);
}

void TestReportData::incidentsTableMadeByMigration()
{
    // A file of the version before has no incidents table until it is brought up to date.
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the connection goes first, then the directory
    // with its file.
    data::Connection db;
    db.open(dir.filePath(QStringLiteral("net.db")));
    // user_version marks the file as version 3, so that migrate has only the later steps to run.
    // The tables have one column each; a new migration step that reads another column needs it
    // added here.
    db.exec(QStringLiteral("CREATE TABLE members (callsign VARCHAR(15)); CREATE TABLE nets (name "
                           "VARCHAR(100)); CREATE TABLE sessions (session VARCHAR(20)); CREATE "
                           "TABLE checkin (callsign VARCHAR(15)); PRAGMA user_version = 3"));
    data::migrate(db, data::netMigrations());
    QVERIFY(db.hasTable(QStringLiteral("incidents")));
    const data::SessionKey key{QStringLiteral("S1"), QStringLiteral("01/05/2026")};
    // The activation number and the preparer are left empty, and saving must accept that.
    saveIncident(db, key, {QStringLiteral("Drill"), {}, {}});
    QCOMPARE(readIncident(db, key)->incidentName, QStringLiteral("Drill"));
}

void TestReportData::stationCallBesideNetCfg()
{
    test::TempHome home;
    home.makeDataDir();
    const AppPaths paths = home.paths();
    // Before a call is saved, reading gives an empty string and not an error.
    QCOMPARE(readStationCall(paths), QString());
    saveStationCall(paths, QStringLiteral(" w9ncs "));
    QCOMPARE(readStationCall(paths), QStringLiteral("W9NCS"));
    QVERIFY(QFile::exists(paths.file(QStringLiteral("station.ini"))));
    // Saving the call must not create net.cfg as a side effect; the call has a file of its own.
    QVERIFY(!QFile::exists(paths.file(QStringLiteral("net.cfg"))));
    // Saving an empty call clears the stored one, so the old W9NCS must not come back.
    saveStationCall(paths, QString());
    QCOMPARE(readStationCall(paths), QString());
}

void TestReportData::rosterCsvFromStoreMatchesNetDb()
{
    test::NetDb db;
    // The values are picked for CSV quoting: a comma and quotes in one name, a line break in one
    // location. W1AW is stored before AB1CD, so the two readers must also agree on the order of
    // the rows.
    db.run(QStringLiteral("INSERT INTO members (callsign, Name, location, current, phone, "
                          "handle, arrl) VALUES ('W1AW', 'Hiram, \"the\" Founder', 'Newington', "
                          "1, '555', 'H', 1), ('AB1CD', 'Ann', 'Line\nTwo', 0, '', '', 0)"));
    data::SqliteRowStore rows(db.conn);
    FixedClock clock(kNow);
    data::NetStore store(rows, clock);
    // The expected text is not written out here; the overload that reads the connection supplies
    // it. Columns, quoting and row order must match exactly.
    QCOMPARE(rosterCsv(store.people()), rosterCsv(db.conn));
}

void TestReportData::importAppliesCheckinRules()
{
    test::NetDb db;
    // The column current decides the member flag of an imported check-in: 1 for W1AW, 0 for K9XYZ.
    db.run(QStringLiteral("INSERT INTO members (callsign, Name, location, current) VALUES "
                          "('W1AW', 'Hiram', 'Newington', 1), ('K9XYZ', 'Kay', 'Peoria', 0)"));
    // A session of that date and identifier is there already: the import takes another.
    db.run(QStringLiteral("INSERT INTO sessions (session, date, stime, netname, mod) VALUES "
                          "(?, '03/02/2026', '19:00', 'Other', '2026-03-02 19:00:00')"),
           QVariantList{newsessionid(QDateTime(QDate(2026, 3, 2), QTime(19, 0)))});
    data::SqliteRowStore rows(db.conn);
    FixedClock clock(kNow);
    data::NetStore store(rows, clock);

    const QString csv = QStringLiteral("Time,Call Sign,Name,QTH\r\n"
                                       "19:02,w1aw,,\r\n"                   // 2: from the roster
                                       "19:00,KD2NEW,New Person,Shelby\r\n" // 3: as in the file
                                       "19:05,not a call,X,\r\n"            // 4: refused
                                       ",K9XYZ,Kay Z,\r\n"                  // 5: no time
                                       "19:07,W1AW,Again,\r\n"              // 6: duplicate
                                       "19:08,N0LIC,,\r\n"                  // 7: licence data
                                       "19:09,,Nobody,\r\n"                 // 8: no call
                                       "19:20,N0UNK,,\r\n");                // 9: unknown
    const CsvCheckinRows parsed = checkinRowsFromCsv(csv);
    // A row with a bad or empty call sign is no parse error; importSession refuses such rows one
    // by one.
    QVERIFY(parsed.error.isEmpty());
    QStringList lookedUp;
    // Notes each call it is asked for, so that the test can check which calls were looked up and
    // in what order. Only N0LIC has an answer; N0UNK gets none and is added all the same.
    const LicenceLookup licence = [&lookedUp](const QString& call) -> std::optional<Licensee> {
        lookedUp << call;
        if (call == u"N0LIC")
            return Licensee{QStringLiteral("Lic Holder"), QStringLiteral("Bigtown")};
        return std::nullopt;
    };
    const SessionImportResult result =
        importSession(store,
                      {QStringLiteral("tuesday net"), QDate(2026, 3, 2), QStringLiteral("W9NCS"),
                       QStringLiteral("HAM")},
                      parsed.rows, licence);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // The list keeps the order of the file: W1AW of 19:02 stands before KD2NEW of 19:00.
    QCOMPARE(result.added,
             QStringList({QStringLiteral("W1AW"), QStringLiteral("KD2NEW"), QStringLiteral("K9XYZ"),
                          QStringLiteral("N0LIC"), QStringLiteral("N0UNK")}));
    QCOMPARE(result.refused.size(), 3);
    QCOMPARE(result.refused[0].line, 4);
    QVERIFY(result.refused[0].reason.contains(QStringLiteral("is not a call sign")));
    QCOMPARE(result.refused[1].line, 6);
    QCOMPARE(result.refused[1].reason, QStringLiteral("already checked in to this session."));
    QCOMPARE(result.refused[2].line, 8);
    // The licence data is asked only for calls the roster does not know and the file names
    // nobody for.
    QCOMPARE(lookedUp, QStringList({QStringLiteral("N0LIC"), QStringLiteral("N0UNK")}));
    const QString report = result.text();
    QVERIFY2(report.startsWith(QStringLiteral("5 check-ins added, 3 refused:")),
             qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("\nLine 6 (")));

    const std::optional<data::Session> session = store.session(result.key);
    QVERIFY(session);
    // The identifier for 19:00 belongs to the session of the net "Other". Were the two equal, the
    // check-ins would land in that session.
    QVERIFY(result.key.id != newsessionid(QDateTime(QDate(2026, 3, 2), QTime(19, 0))));
    QCOMPARE(session->date, QStringLiteral("03/02/2026"));
    // The import was given "tuesday net" in lower case.
    QCOMPARE(session->netName, QStringLiteral("Tuesday Net"));
    QCOMPARE(session->startTime, QStringLiteral("19:00"));
    QCOMPARE(session->endTime, QStringLiteral("19:20"));
    QCOMPARE(session->service, QStringLiteral("HAM"));

    const QList<data::Checkin> in = store.checkins(result.key);
    QCOMPARE(in.size(), 5);
    // Arrival order: the file's times, a row without one right after the stored row before it
    // in the file.
    QStringList order;
    for (const data::Checkin& c : in)
        order << c.callsign;
    QCOMPARE(order,
             QStringList({QStringLiteral("KD2NEW"), QStringLiteral("K9XYZ"), QStringLiteral("W1AW"),
                          QStringLiteral("N0LIC"), QStringLiteral("N0UNK")}));
    // An unknown call gives an empty check-in, so a missing station fails on its name.
    const auto byCall = [&in](const char* call) {
        for (const data::Checkin& c : in)
            if (c.callsign == QLatin1String(call))
                return c;
        return data::Checkin{};
    };
    QCOMPARE(byCall("W1AW").name, QStringLiteral("Hiram"));
    QCOMPARE(byCall("W1AW").location, QStringLiteral("Newington"));
    QVERIFY(byCall("W1AW").member);
    QCOMPARE(byCall("K9XYZ").name, QStringLiteral("Kay Z")); // the file wins over the roster
    // The file names K9XYZ but leaves the location empty. The gap is filled field by field, so the
    // name is the file's and the location the roster's.
    QCOMPARE(byCall("K9XYZ").location, QStringLiteral("Peoria"));
    QVERIFY(!byCall("K9XYZ").member);
    QCOMPARE(byCall("K9XYZ").arrived, byCall("KD2NEW").arrived.addMSecs(1));
    QCOMPARE(byCall("N0LIC").name, QStringLiteral("Lic Holder"));
    QCOMPARE(byCall("N0LIC").location, QStringLiteral("Bigtown"));
    QCOMPARE(byCall("KD2NEW").arrived, QDateTime(QDate(2026, 3, 2), QTime(19, 0)));
}

void TestReportData::importRefusesWithoutNet()
{
    test::NetDb db;
    data::SqliteRowStore rows(db.conn);
    FixedClock clock(kNow);
    data::NetStore store(rows, clock);
    const SessionImportResult result =
        importSession(store, {QString(), QDate(2026, 3, 2), {}, {}}, {}, {});
    QVERIFY(!result.error.isEmpty());
    // The refusal must leave no empty session behind.
    QVERIFY(store.sessions().isEmpty());
}

// Takes S1 through export and import and compares the check-ins field by field, so a column that
// only one side knows shows up here.
void TestReportData::exportedSessionImportsBackWhole()
{
    test::NetDb db;
    fillHistory(db);
    data::SqliteRowStore rows(db.conn);
    FixedClock clock(kNow);
    data::NetStore store(rows, clock);
    const data::SessionKey key{QStringLiteral("S1"), QStringLiteral("01/05/2026")};
    const SessionRecord before = sessionRecordOf(*store.session(key), store.checkins(key));

    const CsvCheckinRows parsed = checkinRowsFromCsv(sessionCheckinsCsv(before));
    QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
    // The session goes in under another date, so S1 stays as it was and arrivals can be compared
    // by time of day only. No licence lookup is passed, as the exported rows carry their names.
    const SessionImportResult result =
        importSession(store, {before.net, QDate(2026, 2, 1), before.control, QStringLiteral("HAM")},
                      parsed.rows, {});
    QVERIFY2(result.refused.isEmpty() && result.error.isEmpty(), qPrintable(result.text()));
    const SessionRecord after =
        sessionRecordOf(*store.session(result.key), store.checkins(result.key));
    QCOMPARE(after.checkins.size(), before.checkins.size());
    for (qsizetype i = 0; i < before.checkins.size(); ++i) {
        const CheckinRecord& b = before.checkins[i];
        const CheckinRecord& a = after.checkins[i];
        QCOMPARE(a.callsign, b.callsign);
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.location, b.location);
        // The CSV keeps whole seconds: 19:05:30.250 comes back as 19:05:30, so the 250
        // milliseconds are taken off the expected time.
        QCOMPARE(a.arrived.time(), b.arrived.time().addMSecs(-b.arrived.time().msec()));
        // KD2AAA has traffic only and KD2BBB is check-in only, so swapped columns would fail.
        QCOMPARE(a.traffic, b.traffic);
        QCOMPARE(a.checkOnly, b.checkOnly);
    }
    // The start is taken from the first arrival, 19:05:30, and not from the 19:00 of the exported
    // session.
    QCOMPARE(after.start, QTime(19, 5)); // sessions keep hours and minutes
}

// No window is opened and no text is drawn, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestReportData)
#include "tst_reportdata.moc"
