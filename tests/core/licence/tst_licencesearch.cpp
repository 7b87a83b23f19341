// Licence look-up by part of a name or by call sign, on a real licence database file.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/licence/licencesearch.h"
#include "testsupport.h"

#include <QtTest>

using namespace vandrel;
using licence::LicenceSearch;
using licence::NameMatches;
using licence::Service;

// Lets QTest::addColumn and QFETCH carry a Service through the QVariant that Qt Test keeps a data
// cell in. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(vandrel::licence::Service)

namespace {

// Each test, and each row of a data-driven test, builds its own Licences, so rows deleted, changed
// or dropped by one do not reach the next. The order of the fields matters: dm is built from home
// and clock, and search from dm, and they are destroyed in reverse.
struct Licences
{
    test::TempHome home;
    // The date is fixed because the status shown depends on it: a licence stored as active turns
    // to "Expired" once its expiry date lies before this day.
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(19, 5))};
    data::DataModule dm{home.paths(), clock};
    LicenceSearch search{dm};

    QDate today() const { return clock.now().date(); }

    // GEN is the table searched for Service::Gmrs and HEN the one for Service::Ham. Several tests
    // depend on exact rows: three BROWN rows with three different statuses, one CABOT, and one HEN
    // row whose name is NULL. Adding a row here can change the expected lists and counts further
    // down.
    Licences()
    {
        // The tables must be open before the rows go in through the same connection.
        dm.openDatabases();
        // Row ids are given so that the stored order differs from the call-sign order.
        dm.licenceDb.exec(QStringLiteral(
            "INSERT INTO GEN (rowid, callsign, name, status, phone, expires, code, address,"
            " city, state, frn, issued, licenseid) VALUES"
            " (10, 'WRAA001', 'SMITH, JOHN A', 'A', '8605551212', '05/01/2030', 'ZA',"
            "  '12 ELM ST', 'NEW HAVEN', 'ct', '0001112223', '05/01/2020', '3000001'),"
            " (11, 'WRAA002', 'SMITHERS, JANE', 'E', '', '', 'ZA', '', '', '', '', '', '3000002'),"
            " (12, 'WRAB123', 'ABBOTT, ANN', 'A', '', '', 'ZA', '', '', '', '', '', '3000003'),"
            " (13, 'WRAA003', 'JONES, MARY', 'A', '', '', 'ZA', '', '', '', '', '', '3000004');"
            "INSERT INTO HEN (rowid, callsign, name, status, code, city, state, licenseid,"
            " frn) VALUES"
            " (30, 'W1AW', 'ARRL HQ OPERATORS CLUB', 'A', 'HA', 'NEWINGTON', 'CT', '4000001',"
            "  '0000000001'),"
            " (31, 'KB1XYZ', 'DOE, JOHN', 'A', 'HA', 'HARTFORD', 'CT', '4000002', '0000000002'),"
            " (32, 'AB', 'DOE, JANE', 'A', 'HA', 'BOSTON', 'MA', '4000003', '0000000003'),"
            " (36, 'K1CAB', 'CABOT, CARL', 'A', 'HA', 'SALEM', 'MA', '4000008', '0000000008'),"
            " (33, 'K1ABC', 'BROWN, BOB', 'C', 'HA', '', '', '4000004', '0000000004'),"
            " (34, 'K1ABD', 'BROWN, BETTY', 'A', 'HA', '', '', '4000005', '0000000005'),"
            " (20, 'K1ABE', 'BROWN, BILL', 'E', 'HA', '', '', '4000006', '0000000006'),"
            " (35, 'N1NOBODY', NULL, 'A', 'HA', '', '', '4000007', '0000000007');"));
    }
};

// Keeps the order of the matches, so comparing the result with a list checks the order as well as
// the set.
QStringList callsignsOf(const NameMatches& matches)
{
    QStringList calls;
    for (int i = 0; i < matches.count(); ++i)
        calls << matches.row(i).callsign;
    return calls;
}

} // namespace

// Qt Test runs the private slots one after another. A slot with a partner named with _data runs
// once per row of that partner, and QFETCH reads the cells by column name, so the names in both
// functions must agree.
class TestLicenceSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchOrder_data();
    void searchOrder();
    void detailsOfAGmrsLicence();
    void status_data();
    void status();
    void severalMatchesArePicked_data();
    void severalMatchesArePicked();
    void emptyTextListsEveryNamedRow();
    void nameQueryKeepsGlobRules_data();
    void nameQueryKeepsGlobRules();
    void overlongPatternFailsAsSqliteDoes();
    void changedTableIsReadAgain_data();
    void changedTableIsReadAgain();
    void closedLicenceTablesFail();
    void nearCalls_data();
    void nearCalls();
    void callPatterns_data();
    void callPatterns();
};

// The rows pin down the order of look-up: names before call signs, and for GMRS a second try in
// the amateur table when its own gives nothing. The amateur mode has no such second try.
// Lower-case text finds upper-case rows, yet the message repeats the text as it was typed.
void TestLicenceSearch::searchOrder_data()
{
    QTest::addColumn<Service>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("callsign"); // empty when nothing is found
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("message");

    const Service gmrs = Service::Gmrs, ham = Service::Ham;
    QTest::newRow("one name match")
        << gmrs << u"smith, john"_qs << u"WRAA001"_qs << u"GMRS"_qs << QString();
    QTest::newRow("gmrs call sign")
        << gmrs << u"wrab123"_qs << u"WRAB123"_qs << u"GMRS"_qs << QString();
    QTest::newRow("gmrs falls back to amateur")
        << gmrs << u"KB1XYZ"_qs << u"KB1XYZ"_qs << u"HAM"_qs << QString();
    QTest::newRow("gmrs name falls back to amateur")
        << gmrs << u"doe, jo"_qs << u"KB1XYZ"_qs << u"HAM"_qs << QString();
    QTest::newRow("amateur never looks at gmrs")
        << ham << u"WRAA001"_qs << QString() << QString() << u"Callsign WRAA001 NOT found."_qs;
    QTest::newRow("lower-case call sign")
        << ham << u"w1aw"_qs << u"W1AW"_qs << u"HAM"_qs << QString();
    QTest::newRow("lower-case name")
        << ham << u"doe, jo"_qs << u"KB1XYZ"_qs << u"HAM"_qs << QString();
    // "AB" is a call sign of its own and also part of "CABOT, CARL": the name wins.
    QTest::newRow("name beats call sign")
        << ham << u"ab"_qs << u"K1CAB"_qs << u"HAM"_qs << QString();
    QTest::newRow("not found, as typed") << gmrs << u"nobody here"_qs << QString() << QString()
                                         << u"Callsign nobody here NOT found."_qs;
    QTest::newRow("not found, typed text kept")
        << gmrs << u"zz9zz"_qs << QString() << QString() << u"Callsign zz9zz NOT found."_qs;
}

// Each row has at most one match, so the outcome must be settled without asking the user.
void TestLicenceSearch::searchOrder()
{
    QFETCH(Service, mode);
    QFETCH(QString, typed);
    QFETCH(QString, callsign);
    QFETCH(QString, use);
    QFETCH(QString, message);

    Licences db;
    int asked = 0;
    // The callback counts its calls and returns -1. A count above 0 would mean that the user was
    // asked to choose although there was nothing to choose between.
    const LicenceSearch::Outcome out = db.search.search(
        mode, typed,
        [&](const NameMatches&) {
            ++asked;
            return -1;
        },
        db.today());
    QCOMPARE(asked, 0);
    QCOMPARE(out.found, !callsign.isEmpty());
    QCOMPARE(out.details.callsign, callsign);
    QCOMPARE(out.details.use, use);
    // The service is compared for a hit alone, since a row that finds nothing has no expected
    // table to compare it with.
    if (out.found)
        QCOMPARE(out.service, use == QLatin1String("GMRS") ? Service::Gmrs : Service::Ham);
    QCOMPARE(out.message, message);
}

void TestLicenceSearch::detailsOfAGmrsLicence()
{
    Licences db;
    // An empty callback is enough here: "smith, john" fits WRAA001 and not "SMITHERS, JANE", so
    // there is nothing to pick.
    const LicenceSearch::Outcome out =
        db.search.search(Service::Gmrs, u"smith, john"_qs, {}, db.today());
    QVERIFY(out.found);
    const licence::LicenceDetails& d = out.details;
    QCOMPARE(d.callsign, u"WRAA001"_qs);
    // The details recase the stored text: "SMITH, JOHN A" becomes "Smith, John A", and the state
    // "ct" becomes "CT". The rows offered for picking keep the stored spelling of the name, as
    // severalMatchesArePicked() shows.
    QCOMPARE(d.name, u"Smith, John A"_qs);
    QCOMPARE(d.status, u"Active"_qs);
    QCOMPARE(d.phone, u"8605551212"_qs);
    QCOMPARE(d.expires, u"05/01/2030"_qs);
    QCOMPARE(d.type, u"ZA"_qs);
    QCOMPARE(d.address, u"12 Elm St"_qs);
    QCOMPARE(d.city, u"New Haven"_qs);
    QCOMPARE(d.state, u"CT"_qs);
    QCOMPARE(d.use, u"GMRS"_qs);
    QCOMPARE(d.frn, u"0001112223"_qs);
    QCOMPARE(d.issued, u"05/01/2020"_qs);
}

// The stored code is a QVariant so that a NULL can be bound as well as an empty string. The expiry
// date can change the result for code "A" alone; "C" and "T" have words of their own, and the
// other codes tested, with NULL and the empty string, read "Expired".
void TestLicenceSearch::status_data()
{
    // The fixture's day is 07/03/2026.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expires");
    QTest::addColumn<QString>("shown");
    QTest::newRow("A") << QVariant(u"A"_qs) << QString() << u"Active"_qs;
    // This is the boundary: the expiry date equals the fixture's day, and the licence still counts
    // as active on it. One day earlier, in the next row, it is expired.
    QTest::newRow("A, expiring later") << QVariant(u"A"_qs) << u"07/03/2026"_qs << u"Active"_qs;
    QTest::newRow("A, past its expiry date")
        << QVariant(u"A"_qs) << u"07/02/2026"_qs << u"Expired"_qs;
    // Read as a date this would be 2 July 2026 and already past. It is not in the month/day/year
    // form of the other rows, so it has no effect and the code "A" decides.
    QTest::newRow("A, expiry no date") << QVariant(u"A"_qs) << u"2026-07-02"_qs << u"Active"_qs;
    QTest::newRow("E") << QVariant(u"E"_qs) << QString() << u"Expired"_qs;
    QTest::newRow("C: the FCC's word, whatever the date")
        << QVariant(u"C"_qs) << u"01/01/2020"_qs << u"Cancelled"_qs;
    QTest::newRow("T: the FCC's word") << QVariant(u"T"_qs) << QString() << u"Terminated"_qs;
    QTest::newRow("unknown code") << QVariant(u"Q"_qs) << QString() << u"Expired"_qs;
    QTest::newRow("empty") << QVariant(u""_qs) << QString() << u"Expired"_qs;
    QTest::newRow("null") << QVariant() << QString() << u"Expired"_qs;
    QTest::newRow("lower-case a") << QVariant(u"a"_qs) << QString() << u"Expired"_qs;
}

// The details and the rows picked from (Multi Result) say the status alike.
void TestLicenceSearch::status()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expires);
    QFETCH(QString, shown);
    Licences db;
    // Two rows share the name because a single match would skip the callback and leave the listed
    // statuses empty. No row ids are given, so SQLite numbers them above the highest one present,
    // 36, and KD2STA comes first in the matches.
    for (const QString& call : {u"KD2STA"_qs, u"KD2STB"_qs})
        db.dm.licenceDb
            .prepare(u"INSERT INTO HEN (callsign, name, status, expires) "
                     "VALUES (?1, 'STATUS, TEST', ?2, ?3)"_qs)
            .bind(1, call)
            .bind(2, stored)
            .bind(3, expires)
            .run();
    QStringList listed;
    const LicenceSearch::Outcome out = db.search.search(
        Service::Ham, u"status, test"_qs,
        [&](const NameMatches& matches) {
            for (int i = 0; i < matches.count(); ++i)
                listed << matches.row(i).status;
            // Index 0 picks KD2STA, the row inserted first.
            return 0;
        },
        db.today());
    QVERIFY(out.found);
    QCOMPARE(out.details.callsign, u"KD2STA"_qs);
    QCOMPARE(out.details.status, shown);
    // Both rows hold the same code and date, so both must show the same word as the details.
    QCOMPARE(listed, (QStringList{shown, shown}));
}

// "brown" has three matches, so 0 to 2 are valid picks; -1 and 7 both fall back to the last match,
// K1ABD. The three rows differ in status, so details taken from the wrong row would show up.
void TestLicenceSearch::severalMatchesArePicked_data()
{
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("status");
    QTest::newRow("first") << 0 << u"K1ABE"_qs << u"Expired"_qs;
    QTest::newRow("second") << 1 << u"K1ABC"_qs << u"Cancelled"_qs;
    QTest::newRow("none picked: the last") << -1 << u"K1ABD"_qs << u"Active"_qs;
    QTest::newRow("out of range: the last") << 7 << u"K1ABD"_qs << u"Active"_qs;
}

void TestLicenceSearch::severalMatchesArePicked()
{
    QFETCH(int, pick);
    QFETCH(QString, callsign);
    QFETCH(QString, status);

    Licences db;
    QStringList listed;
    QStringList rows;
    const LicenceSearch::Outcome out = db.search.search(
        Service::Ham, u"brown"_qs,
        [&](const NameMatches& matches) {
            for (int i = 0; i < matches.count(); ++i) {
                const NameMatches::Row r = matches.row(i);
                // Joins the fields with bars so that one string comparison covers the whole row.
                // An empty city leaves two bars side by side, as in "4000006||Expired".
                rows << r.name + u'|' + r.frn + u'|' + r.callsign + u'|' + r.licenseid + u'|' +
                            r.city + u'|' + r.status;
            }
            return pick;
        },
        db.today());
    // Stored order: BROWN, BILL has the smallest row id.
    QCOMPARE(rows, (QStringList{u"BROWN, BILL|0000000006|K1ABE|4000006||Expired"_qs,
                                u"BROWN, BOB|0000000004|K1ABC|4000004||Cancelled"_qs,
                                u"BROWN, BETTY|0000000005|K1ABD|4000005||Active"_qs}));
    QVERIFY(out.found);
    QCOMPARE(out.details.callsign, callsign);
    QCOMPARE(out.details.status, status);
}

void TestLicenceSearch::emptyTextListsEveryNamedRow()
{
    Licences db;
    // Starts at -1, a value no list can have, so a callback that is not called cannot be mistaken
    // for an empty list.
    int count = -1;
    QStringList calls;
    db.search.search(
        Service::Ham, QString(),
        [&](const NameMatches& matches) {
            count = matches.count();
            calls = callsignsOf(matches);
            return -1;
        },
        db.today());
    // N1NOBODY has no name and is not listed.
    QCOMPARE(count, 7);
    // The order is that of the row ids 20, 30, 31, 32, 33, 34 and 36. K1CAB therefore comes last,
    // although it was inserted before K1ABC.
    QCOMPARE(calls, (QStringList{u"K1ABE"_qs, u"W1AW"_qs, u"KB1XYZ"_qs, u"AB"_qs, u"K1ABC"_qs,
                                 u"K1ABD"_qs, u"K1CAB"_qs}));
}

// The text is matched as a GLOB pattern with a star on either side, against names whose ASCII
// letters have been raised to upper case. The text itself is not raised here; search() takes
// lower-case input, findNames() expects upper case. The counts belong to the 19 rows that the test
// inserts, 18 of which have a name that is not NULL.
void TestLicenceSearch::nameQueryKeepsGlobRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // The six are "SMITH, JOHN", "smithy, al", "Smith, Ann", "SMITH-JONES", "SMITH " and "John
    // Smith", once their names are raised to upper case.
    QTest::newRow("plain") << u"SMITH"_qs << 6;
    QTest::newRow("plain, lower-case text matches nothing") << u"smith"_qs << 0;
    QTest::newRow("empty: every named row") << QString() << 18;
    // The six rows of "SMITH" and also "SMOOTH, SAM", as the star stands for a run of any length.
    QTest::newRow("star") << u"SM*H"_qs << 7;
    // The question mark takes exactly one character, so "SMITH, JOHN" and "Smith, Ann" fit while
    // "SMOOTH, SAM", with two letters in that place, does not.
    QTest::newRow("question mark") << u"SM?TH,"_qs << 2;
    QTest::newRow("set") << u"[JK]ONES"_qs << 3;
    // "KONES, KIM" fits. "SMITH-JONES" does not, because the character before its ONES is the
    // excluded J.
    QTest::newRow("negated set") << u"[^J]ONES"_qs << 1;
    QTest::newRow("unclosed set") << u"SMITH["_qs << 0;
    QTest::newRow("literal star in a set") << u"[*]"_qs << 1;
    QTest::newRow("closing bracket alone is literal") << u"]"_qs << 1;
    QTest::newRow("only stars") << u"***"_qs << 18;
    // Case is raised for ASCII letters alone: "Müller, Max" becomes "MüLLER, MAX" and keeps its ü.
    // This row therefore finds B1 and the next one finds A9, one match each.
    QTest::newRow("non-ASCII upper") << u"MÜLLER"_qs << 1;
    QTest::newRow("non-ASCII lower stays lower") << u"MüLLER"_qs << 1;
    QTest::newRow("e acute") << u"é"_qs << 1;
    QTest::newRow("E acute") << u"É"_qs << 0;
    // The bytes of "Eé" stand in CAFE C3 A9 A9, where SQLite reads the last three as one
    // character other than é.
    QTest::newRow("bytes match, characters do not") << u"Eé"_qs << 0;
    QTest::newRow("digits of a number name") << u"23"_qs << 1;
    // The pattern ends at the zero byte: "*SMITH", names ending in SMITH.
    QTest::newRow("text after a zero byte") << QString(u"SMITH"_qs + QChar(0) + u"X"_qs) << 1;
    // The name of B7 is SHOWN, a zero byte, then HIDDEN. Matching stops at the zero byte, so the
    // second word cannot be found while the first can.
    QTest::newRow("name cut at a zero byte") << u"HIDDEN"_qs << 0;
    QTest::newRow("name before a zero byte") << u"SHOWN"_qs << 1;
}

// Runs the same text through SQLite and through the names held in memory, and requires the same
// answer from both. A change to the matching in memory has to keep agreeing with SQLite's GLOB,
// down to malformed UTF-8 and zero bytes.
void TestLicenceSearch::nameQueryKeepsGlobRules()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    Licences db;
    db.dm.licenceDb.exec(QStringLiteral(
        "DELETE FROM GEN;"
        "INSERT INTO GEN (rowid, callsign, name) VALUES"
        " (9, 'A1', 'SMITH, JOHN'), (3, 'A2', 'smithy, al'), (5, 'A3', 'Smith, Ann'),"
        " (7, 'A4', 'SMOOTH, SAM'), (8, 'A5', 'JONES, AL'), (2, 'A6', 'KONES, KIM'),"
        " (4, 'A7', 'STAR * NAME'), (6, 'A8', 'BRACKET ] NAME'), (1, 'A9', 'Müller, Max'),"
        " (11, 'B1', 'MÜLLER, MAX'), (12, 'B2', 'café'), (13, 'B3', NULL), (14, 'B4', ''),"
        // é followed by a stray continuation byte: SQLite decodes that as one other character.
        " (15, 'B5', CAST(X'43414645C3A9A9' AS TEXT)), (16, 'B6', 123),"
        " (17, 'B7', CAST(X'53484F574E0048494444454E' AS TEXT)),"
        " (18, 'B8', 'SMITH-JONES'), (19, 'B9', 'SMITH '), (20, 'C1', 'John Smith');"));

    // SQLite's answer is checked against the expected count first, so that the reference itself is
    // known to be right before the cache is compared with it.
    const NameMatches viaSql = LicenceSearch::findNamesBySql(db.dm.licenceDb, Service::Gmrs, text);
    QCOMPARE(viaSql.count(), expected);
    const NameMatches viaCache = db.search.findNames(Service::Gmrs, text);
    // Row ids are compared instead of counts, since two different sets of rows can have the same
    // size. The ids were inserted out of order, so a difference in ordering shows too.
    QCOMPARE(viaCache.rowids(), viaSql.rowids());
    // The second search uses the names already held.
    QCOMPARE(db.search.findNames(Service::Gmrs, text).rowids(), viaSql.rowids());
}

void TestLicenceSearch::overlongPatternFailsAsSqliteDoes()
{
    Licences db;
    // SQLite refuses GLOB patterns longer than 50,000 bytes by default. With 60,000 letters the
    // search in memory must raise the same kind of error and not report an empty result.
    const QString text(60'000, u'A');
    QVERIFY_THROWS_EXCEPTION(DbError, db.search.findNames(Service::Ham, text));
}

void TestLicenceSearch::changedTableIsReadAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("same connection") << u"same"_qs;
    QTest::newRow("other connection") << u"other"_qs;
    QTest::newRow("while closed") << u"closed"_qs;
    QTest::newRow("table made again") << u"ddl"_qs;
}

void TestLicenceSearch::changedTableIsReadAgain()
{
    QFETCH(QString, how);
    Licences db;
    // This first search must come before the change: it loads the names, and so creates the copy
    // that could be out of date afterwards.
    QCOMPARE(callsignsOf(db.search.findNames(Service::Ham, u"CABOT"_qs)), QStringList{u"K1CAB"_qs});

    // The change takes CABOT away from K1CAB and gives it to a new row, K9NEW. An outdated copy
    // would answer K1CAB, and one that missed just the update or just the insert would also give a
    // wrong list.
    const QString change = u"UPDATE HEN SET name = 'KABOT, KARL' WHERE callsign = 'K1CAB';"
                           " INSERT INTO HEN (callsign, name) VALUES ('K9NEW', 'CABOT, CORA');"_qs;
    // The file that the data module has open as its licence database, so a second connection can
    // change it from outside.
    const QString file = db.home.paths().file(u"fcc.db"_qs);
    if (how == QLatin1String("same")) {
        db.dm.licenceDb.exec(change);
    } else if (how == QLatin1String("other")) {
        data::Connection other;
        other.open(file);
        other.exec(change);
    } else if (how == QLatin1String("closed")) {
        // The licence database is closed before the change and opened again after it. The inner
        // block ends the life of the other connection before the reopening, so the write happens
        // wholly while the search has no open table.
        db.dm.closeLicenceDb();
        {
            data::Connection other;
            other.open(file);
            other.exec(change);
        }
        db.dm.openLicenceDb();
    } else {
        // A new table without any row written through the connection that reads it.
        data::Connection other;
        other.open(file);
        // CREATE TABLE ... AS numbers the copied rows afresh from 1, so the old ids 20 to 36 no
        // longer lead to the same licences. Row ids remembered from the first search would be
        // useless here.
        other.exec(u"CREATE TABLE keep AS SELECT * FROM HEN; DROP TABLE HEN;"
                   " ALTER TABLE keep RENAME TO HEN;"_qs);
        other.exec(change);
    }
    QCOMPARE(callsignsOf(db.search.findNames(Service::Ham, u"CABOT"_qs)), QStringList{u"K9NEW"_qs});
    // Call-sign patterns must see the new row as well, not just the search by name.
    QCOMPARE(callsignsOf(db.search.findCalls(Service::Ham, u"K9*"_qs)), QStringList{u"K9NEW"_qs});
    // The searches above have filled the cache again. invalidate() must bring its size down to
    // zero, and the next search must load the names anew and give the same answer.
    QVERIFY(db.search.cacheBytes() > 0);
    db.search.invalidate();
    QCOMPARE(db.search.cacheBytes(), std::size_t(0));
    QCOMPARE(callsignsOf(db.search.findNames(Service::Ham, u"CABOT"_qs)), QStringList{u"K9NEW"_qs});
}

// A table that cannot be read must surface as a DbError. Reporting "NOT found" instead would tell
// the user that the call sign has no licence.
void TestLicenceSearch::closedLicenceTablesFail()
{
    Licences db;
    db.dm.licenceDb.exec(u"DROP TABLE HEN"_qs);
    QVERIFY_THROWS_EXCEPTION(DbError, db.search.search(Service::Ham, u"w1aw"_qs, {}, db.today()));
}

// Candidates are ordered by how cheap the typing slip is, and an active licence goes first among
// equals. The slips covered are a neighbouring key, two letters swapped and a character left out.
void TestLicenceSearch::nearCalls_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("offered");

    const Service ham = Service::Ham;
    // C and D are keys beside F, E is not: K1ABE comes last. Of the two beside it, the
    // active licence (K1ABD) comes before the cancelled one.
    QTest::newRow("cheapest, then active")
        << ham << u"k1abf"_qs << 5 << QStringList{u"K1ABD"_qs, u"K1ABC"_qs, u"K1ABE"_qs};
    // The limit cuts after the sorting, so the costliest candidate, K1ABE, is the one dropped.
    QTest::newRow("at most the limit")
        << ham << u"K1ABF"_qs << 2 << QStringList{u"K1ABD"_qs, u"K1ABC"_qs};
    QTest::newRow("next key") << ham << u"W1AQ"_qs << 5 << QStringList{u"W1AW"_qs};
    QTest::newRow("swapped") << ham << u"K1CBA"_qs << 5 << QStringList{u"K1CAB"_qs};
    QTest::newRow("left out") << ham << u"KBXYZ"_qs << 5 << QStringList{u"KB1XYZ"_qs};
    QTest::newRow("nothing near") << ham << u"ZZ9ZZZ"_qs << 5 << QStringList{};
    // W1AW would be one key away, but it stands in the amateur table. Unlike search(), this
    // look-up does not go on from GMRS to amateur.
    QTest::newRow("only the service's table") << Service::Gmrs << u"W1AQ"_qs << 5 << QStringList{};
    // The letter O was typed for the second zero. WRAA002 and WRAA003 would need a further change
    // and are not offered.
    QTest::newRow("GMRS") << Service::Gmrs << u"WRAA0O1"_qs << 5 << QStringList{u"WRAA001"_qs};
}

void TestLicenceSearch::nearCalls()
{
    QFETCH(Service, service);
    QFETCH(QString, typed);
    QFETCH(int, limit);
    QFETCH(QStringList, offered);
    Licences db;
    QStringList got;
    for (const LicenceSearch::NearCall& near : db.search.nearCalls(service, typed, limit))
        got << near.callsign;
    QCOMPARE(got, offered);
}

// A pattern here must fit the whole call sign, unlike a name, which may match in part. Lower-case
// letters in the pattern are accepted.
void TestLicenceSearch::callPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("one character")
        << u"K1AB?"_qs << QStringList{u"K1ABC"_qs, u"K1ABD"_qs, u"K1ABE"_qs};
    QTest::newRow("lower case, a run") << u"k1c*"_qs << QStringList{u"K1CAB"_qs};
    // The result is in call-sign order. In row-id order K1ABE (20) and W1AW (30) would come before
    // K1ABC (33).
    QTest::newRow("leading run") << u"*1A*"_qs
                                 << QStringList{u"K1ABC"_qs, u"K1ABD"_qs, u"K1ABE"_qs, u"W1AW"_qs};
    // The question mark stands for one character, so "W1?" fits three-character calls and not
    // W1AW.
    QTest::newRow("no match") << u"W1?"_qs << QStringList{};
    QTest::newRow("plain call") << u"W1AW"_qs << QStringList{u"W1AW"_qs};
}

void TestLicenceSearch::callPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, calls);
    Licences db;
    QCOMPARE(callsignsOf(db.search.findCalls(Service::Ham, pattern)), calls);

    // The search window takes a pattern that is no name as a call-sign pattern: several
    // calls are picked from, one is shown.
    int listed = 0;
    const LicenceSearch::Outcome out = db.search.search(
        Service::Ham, pattern,
        [&](const NameMatches& matches) {
            listed = matches.count();
            return 0;
        },
        db.today());
    QCOMPARE(out.found, !calls.isEmpty());
    // For "K1AB?" three calls must have been offered. For "W1AW", with one match, and "W1?", with
    // none, the callback must not have run.
    QCOMPARE(listed, calls.size() > 1 ? int(calls.size()) : 0);
    // The callback returns 0, so with several matches the first in call-sign order is shown.
    if (out.found)
        QCOMPARE(out.details.callsign, calls.first());
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included at
// the end because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLicenceSearch)
#include "tst_licencesearch.moc"
