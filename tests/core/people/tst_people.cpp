// Adding people by hand and from the licence data, and checking in several stations at once,
// on real database files.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/people/personentry.h"
#include "core/people/quickadd.h"
#include "core/session/sessionworkflow.h"
#include "testsupport.h"

#include <QtTest>

using namespace vandrel;

namespace {

// The moment FixedClock is given, 3 July 2026 at 19:05:09.045. The check-in tests expect its date
// as "07/03/2026", so changing it means changing those strings too.
const QDateTime kEvening(QDate(2026, 7, 3), QTime(19, 5, 9, 45));

// The databases and the objects under test, built afresh by each test that needs them. Members are
// initialised in the order they are declared: dm takes home's paths and the clock, and entry and
// quick take dm. Keep that order, since it also makes dm go away before the home its files are in.
struct Roster
{
    test::TempHome home;
    FixedClock clock{kEvening};
    RunState run;
    data::DataModule dm{home.paths(), clock};
    PersonEntry entry{dm};
    QuickAdd quick{dm, run, clock};

    // Opens the databases before filling them, and puts one licensee in each licence table: W1NEW
    // in HEN for Ham, WRAB123 in GEN for GMRS. A look-up in the wrong service therefore has
    // nothing to find. The names and cities are in capitals, so a test can tell whether proper
    // case was applied on the way to the roster.
    Roster()
    {
        dm.openDatabases();
        run.service = licence::Service::Ham;
        dm.licenceDb.exec(
            QStringLiteral("INSERT INTO HEN (callsign, name, city, phone, status) VALUES"
                           " ('W1NEW', 'DOE, JANE', 'NEWINGTON', '8605551212', 'A');"
                           "INSERT INTO GEN (callsign, name, city, phone, status) VALUES"
                           " ('WRAB123', 'ROE, RICK', 'DAYTON', '9375550000', 'A');"));
    }

    // The roster as the people model shows it, one call sign a row.
    QStringList shown()
    {
        QStringList calls;
        for (int r = 0; r < dm.people().rowCount(); ++r)
            calls << dm.people().personAt(r).callsign;
        return calls;
    }

    // The roster as the file holds it, one "callsign|Name|location|phone|current|arrl" a row.
    QStringList stored() const
    {
        // A second connection, opened on the file itself, so the result doesn't depend on what dm
        // holds in memory.
        data::Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        // Ordering by rowid makes the rows come out in the order they were added, which the tests
        // compare against. A column left unset reads as an empty string, so it can be told from a
        // stored 0.
        data::Statement st = c.prepare(QStringLiteral(
            "SELECT callsign, Name, location, phone, current, arrl FROM members ORDER BY rowid"));
        QStringList rows;
        while (st.step()) {
            QStringList row;
            // The count must match the six columns of the SELECT above.
            for (int i = 0; i < 6; ++i)
                row << st.column(i).toString();
            rows << row.join(u'|');
        }
        return rows;
    }

    // The check-ins as the file holds them, one "callsign|name|location|member|session|date" a
    // row, read over a separate connection in the same way as stored().
    QStringList storedCheckins() const
    {
        data::Connection c;
        c.open(home.paths().file(QStringLiteral("net.db")));
        data::Statement st = c.prepare(QStringLiteral(
            "SELECT callsign, name, location, member, session, date FROM checkin ORDER BY rowid"));
        QStringList rows;
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row << st.column(i).toString();
            rows << row.join(u'|');
        }
        return rows;
    }
};

// A person as someone would type one in, with the other fields left at their defaults. The text is
// taken as UTF-8, so a literal such as "SÃO paulo" arrives intact.
data::Person typed(const char* call, const char* name = "", const char* location = "")
{
    data::Person p;
    p.callsign = QString::fromUtf8(call);
    p.name = QString::fromUtf8(name);
    p.location = QString::fromUtf8(location);
    return p;
}

// One line of the quick-add grid. The braces fill QuickAdd::Row by position, so the order here
// must follow the order of its fields. The member cell is text too: "1" for a member, empty when
// nothing was typed.
QuickAdd::Row row(const char* call, const char* name = "", const char* location = "",
                  const char* member = "")
{
    return {QString::fromUtf8(call), QString::fromUtf8(name), QString::fromUtf8(location),
            QString::fromLatin1(member)};
}

} // namespace

class TestPeople : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serviceGuess_data();
    void serviceGuess();
    void lookupStoresLicenseeOnce();
    void lookupSearchesTheChosenService();
    void lookupNotFound_data();
    void lookupNotFound();
    void anotherAfterLookupKeepsFlagAndTypedPerson();
    void handTypedNamesAsTheRulesMakeThem();
    void unsavedAndRefusedPeopleAreNotStored();
    void quickAddStoresRowsInOrder();
    void quickAddFollowsTheCheckinRules();
    void quickAddWithoutCallsignsStoresNothing();
    void quickAddRefusesTooLongBeforeStoring_data();
    void quickAddRefusesTooLongBeforeStoring();
    void quickAddWithoutSession();
};

// The rows pin down the rule from both sides: a digit in second or third place gives HAM ("K1",
// "KD2ABC"), while a first digit in fourth place or later gives GMRS ("KDA2BC", "WRAB123"). Text
// too short to have a second character falls to GMRS as well.
void TestPeople::serviceGuess_data()
{
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("service");
    QTest::newRow("digit third") << "KD2ABC"
                                 << "HAM";
    QTest::newRow("digit second") << "K1"
                                  << "HAM";
    QTest::newRow("gmrs") << "WRAB123"
                          << "GMRS";
    QTest::newRow("single letter") << "K"
                                   << "GMRS";
    QTest::newRow("empty") << ""
                           << "GMRS";
    QTest::newRow("digit only fourth") << "KDA2BC"
                                       << "GMRS";
    QTest::newRow("lower case") << "n0call"
                                << "HAM";
    // U+0663 is the Arabic-Indic digit three. It stands in second place, where an ASCII digit
    // would mean HAM, and QChar::isDigit() would accept it, so the guess has to test for 0 to 9
    // only.
    QTest::newRow("non-ascii digit") << QStringLiteral("K\u0663A") << "GMRS";
}

void TestPeople::serviceGuess()
{
    QFETCH(QString, callsign);
    QFETCH(QString, service);
    QCOMPARE(guessService(callsign), service);
}

// A successful look-up writes the person to the roster at once, without waiting for Save. The test
// then checks that the later Save and a repeated look-up treat that row correctly.
void TestPeople::lookupStoresLicenseeOnce()
{
    Roster r;
    r.entry.start();
    data::Person handle = typed("w1new");
    // The licence data seeded here has no handle, so this one can only come from what was typed.
    // It must still be there after the look-up has filled in the rest.
    handle.handle = QStringLiteral("Janie");
    const PersonEntry::Lookup found = r.entry.lookup(handle, licence::Service::Ham);
    QVERIFY(found.found);
    QVERIFY(found.message.isEmpty());
    // The call sign typed in lower case is stored in capitals, and "DOE, JANE" and "NEWINGTON" are
    // stored in proper case. The two zeros are current and arrl.
    QCOMPARE(r.stored(), QStringList{QStringLiteral("W1NEW|Doe, Jane|Newington|8605551212|0|0")});
    // The person shown is the one stored, as stored, and Save stores nothing a second time.
    QCOMPARE(r.entry.shown().callsign, QStringLiteral("W1NEW"));
    QCOMPARE(r.entry.shown().handle, QStringLiteral("Janie"));
    // A rowid other than 0 marks a person who is already in the file. It is how the Save that
    // follows can end as Unchanged instead of adding a row.
    QVERIFY(r.entry.shown().rowid != 0);
    QCOMPARE(r.entry.save(r.entry.shown()).status, data::Outcome::Status::Unchanged);
    QCOMPARE(r.stored().size(), 1);
    // A second look-up adds a second person rather than overwriting the first.
    r.entry.lookup(typed("W1NEW"), licence::Service::Ham);
    QCOMPARE(r.stored().size(), 2);
    QCOMPARE(r.shown(), (QStringList{QStringLiteral("W1NEW"), QStringLiteral("W1NEW")}));
}

void TestPeople::lookupSearchesTheChosenService()
{
    Roster r;
    // The program runs in GMRS mode; the person's own choice decides where to look.
    r.run.service = licence::Service::Gmrs;
    r.entry.start();
    // W1NEW is seeded for Ham only, so the GMRS look-up misses. It must also store nothing, which
    // the two-row list at the end of these look-ups confirms.
    QVERIFY(!r.entry.lookup(typed("W1NEW"), licence::Service::Gmrs).found);
    QVERIFY(r.entry.lookup(typed("W1NEW"), licence::Service::Ham).found);
    // Passing on the person just stored adds no further row; it only clears the way for the next
    // look-up.
    r.entry.another(r.entry.shown());
    QVERIFY(r.entry.lookup(typed("wrab123"), licence::Service::Gmrs).found);
    r.entry.another(r.entry.shown());
    QVERIFY(!r.entry.lookup(typed("WRAB123"), licence::Service::Ham).found);
    QCOMPARE(r.stored(), (QStringList{QStringLiteral("W1NEW|Doe, Jane|Newington|8605551212|0|0"),
                                      QStringLiteral("WRAB123|Roe, Rick|Dayton|9375550000|0|0")}));
    // Neither mode set at all: the chosen service still answers.
    r.run.service.reset();
    // Starts over with a blank person, so this look-up doesn't work on the one left from before.
    r.entry.start();
    QVERIFY(r.entry.lookup(typed("W1NEW"), licence::Service::Ham).found);
}

// The message repeats the text exactly as typed, with its leading space and small letters. " w1new
// x" also holds the seeded call sign W1NEW, so it shows that a partial match doesn't count as
// found.
void TestPeople::lookupNotFound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("unknown") << "k9zzz";
    QTest::newRow("empty") << "";
    QTest::newRow("spaces kept in message") << " w1new x";
}

void TestPeople::lookupNotFound()
{
    QFETCH(QString, typed);
    Roster r;
    r.entry.start();
    // Built field by field because the fetched variable typed hides the helper function of the
    // same name in this scope.
    data::Person person;
    person.callsign = typed;
    const PersonEntry::Lookup outcome = r.entry.lookup(person, licence::Service::Ham);
    QVERIFY(!outcome.found);
    QCOMPARE(outcome.message, QStringLiteral("No FCC license found for ") + typed);
    // The new person stays open for typing.
    QCOMPARE(r.entry.shown().rowid, 0);
    // A miss leaves the roster empty, so the unsuccessful text is not saved as a person.
    QVERIFY(r.stored().isEmpty());
}

// Runs the whole chain: the look-up stores W1NEW, Save finds nothing to change, and another()
// opens a blank person. The next Save must then insert a second row, not write K9ABC over W1NEW.
void TestPeople::anotherAfterLookupKeepsFlagAndTypedPerson()
{
    Roster r;
    r.entry.start();
    QVERIFY(r.entry.lookup(typed("W1NEW"), licence::Service::Ham).found);
    r.entry.save(r.entry.shown());
    r.entry.another(r.entry.shown());
    // The person typed after the look-up is stored by Save, not lost.
    QVERIFY(r.entry.save(typed("k9abc", "bob o'brien")).stored());
    QCOMPARE(r.stored(), (QStringList{QStringLiteral("W1NEW|Doe, Jane|Newington|8605551212|0|0"),
                                      QStringLiteral("K9ABC|Bob O'Brien|||0|0")}));
}

void TestPeople::handTypedNamesAsTheRulesMakeThem()
{
    Roster r;
    r.entry.start();
    // Each ASCII letter that starts a word becomes a capital, where a space, hyphen, quote or
    // apostrophe starts one; the rest become small. In "SÃO" the Ã is left alone but doesn't start
    // a new word, so the O after it becomes small: "SÃo".
    QVERIFY(r.entry.save(typed("kd2abc", "MARY-JO \"MJ\" o'neil", "SÃO paulo")).stored());
    // Proper case works on ASCII letters only: a non-ASCII capital stays as typed.
    QCOMPARE(r.stored(),
             QStringList{QStringLiteral("KD2ABC|Mary-Jo \"Mj\" O'Neil|SÃo Paulo||0|0")});
    QCOMPARE(r.entry.shown().callsign, QStringLiteral("KD2ABC"));
    QCOMPARE(r.entry.shown().name, QStringLiteral("Mary-Jo \"Mj\" O'Neil"));
    // Starting another person with nothing typed drops it.
    r.entry.another(r.entry.shown());
    // An entirely empty person is dropped without being stored. One with a name but no call sign
    // is refused instead, as unsavedAndRefusedPeopleAreNotStored() checks.
    r.entry.another(data::Person{});
    QCOMPARE(r.stored().size(), 1);
}

void TestPeople::unsavedAndRefusedPeopleAreNotStored()
{
    Roster r;
    // Typed and left: nothing is stored by leaving.
    r.entry.start();
    r.entry.start();
    QVERIFY(r.stored().isEmpty());
    // A person typed and then left through "Add Another" is stored first.
    QVERIFY(r.entry.another(typed("N0KEPT")).stored());
    QCOMPARE(r.entry.shown().rowid, 0);
    QCOMPARE(r.stored(), QStringList{QStringLiteral("N0KEPT||||0|0")});

    // Refused: nothing stored or shown, and the next try starts from the same blank person.
    const data::Outcome refused = r.entry.save(typed("n1'x", "bobby"));
    // Refused means the input broke a rule before the store was asked; Failed, further down, means
    // the database itself gave an error. The refusal names the call sign in its capital form,
    // N1'X, not as typed.
    QCOMPARE(refused.status, data::Outcome::Status::Refused);
    QCOMPARE(
        refused.message,
        QStringLiteral("N1'X is not a call sign. Only letters, digits and \"/\" belong in one."));
    QCOMPARE(r.entry.another(typed("", "name only")).status, data::Outcome::Status::Refused);
    QCOMPARE(r.entry.shown().rowid, 0);
    // Failed in the store: the same.
    r.dm.netDb.exec(QStringLiteral("ALTER TABLE members RENAME TO gone"));
    // With the members table renamed away, the insert fails with a real database error. The
    // message must pass that error on, hence the check for the table's name.
    const data::Outcome failed = r.entry.save(typed("n0new"));
    QCOMPARE(failed.status, data::Outcome::Status::Failed);
    QVERIFY2(failed.message.contains(QLatin1String("members")), qPrintable(failed.message));
    QCOMPARE(r.entry.shown().rowid, 0);
    // The table gets its name back before the roster is read again, because stored() selects from
    // members and would fail without it.
    r.dm.netDb.exec(QStringLiteral("ALTER TABLE gone RENAME TO members"));
    QCOMPARE(r.shown(), QStringList{QStringLiteral("N0KEPT")});
    QCOMPARE(r.stored(), QStringList{QStringLiteral("N0KEPT||||0|0")});
}

void TestPeople::quickAddStoresRowsInOrder()
{
    Roster r;
    // The session must be started before addAll(), which otherwise refuses the rows, as
    // quickAddWithoutSession() shows. The id it returns is the one expected in the session column
    // of each check-in.
    SessionWorkflow workflow(r.dm, r.run, r.clock);
    const QString id =
        workflow.startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    // The blank row in the middle is passed over without a message and doesn't count, so three
    // rows give two stored. The "1" on the last row makes that station a member.
    const QuickAdd::Outcome outcome =
        r.quick.addAll({row("w1xyz", "ann smith", "newtown"), row(""),
                        row("k2xyz", "o'neil-ray jr", "east end", "1")});
    QCOMPARE(outcome.stored, 2);
    QVERIFY(outcome.message.isEmpty());
    const QString tail = u'|' + id + QStringLiteral("|07/03/2026");
    QCOMPARE(r.storedCheckins(),
             (QStringList{QStringLiteral("W1XYZ|Ann Smith|Newtown|0") + tail,
                          QStringLiteral("K2XYZ|O'Neil-Ray Jr|East End|1") + tail}));
    // The check-ins dm shows must have followed the file, not just the file itself.
    QCOMPARE(r.dm.checkins.rowCount(), 2);
    // The same station again is refused and named; what was typed in full adds nobody to
    // the roster.
    const QuickAdd::Outcome again = r.quick.addAll({row("W1XYZ", "Ann Smith")});
    QCOMPARE(again.stored, 0);
    QCOMPARE(again.message, QStringLiteral("Duplicate entry ignored: W1XYZ."));
    QVERIFY(again.unsettled.isEmpty());
    QCOMPARE(r.dm.checkins.rowCount(), 2);
    QVERIFY(r.stored().isEmpty());
}

void TestPeople::quickAddFollowsTheCheckinRules()
{
    Roster r;
    // Puts K9XYZ on the roster as a current member before any check-in, so the rows below can be
    // completed from it. Phone and arrl are left unset and therefore read back as empty strings.
    r.dm.members.append();
    r.dm.members.setValue(QStringLiteral("callsign"), QStringLiteral("K9XYZ"));
    r.dm.members.setValue(QStringLiteral("Name"), QStringLiteral("John Smith"));
    r.dm.members.setValue(QStringLiteral("location"), QStringLiteral("Springfield"));
    r.dm.members.setValue(QStringLiteral("current"), true);
    r.dm.members.post();
    SessionWorkflow workflow(r.dm, r.run, r.clock);
    const QString id =
        workflow.startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    QCOMPARE(r.quick.addAll({row("k9xyz")}).stored, 1);

    // A call sign that is none stops everything before anything is stored.
    const QuickAdd::Outcome refused =
        r.quick.addAll({row("w1new"), row("N1'\"X;--", "bobby tables")});
    // Row 1, w1new, is a good call sign, yet it isn't stored either: the rows are all checked
    // before the first one is written. The single check-in counted below is the K9XYZ from before.
    QCOMPARE(refused.stored, 0);
    QCOMPARE(refused.message, QStringLiteral("Row 2: N1'\"X;-- is not a call sign. Only letters, "
                                             "digits and \"/\" belong in one. Nothing was added."));
    QCOMPARE(r.dm.checkins.rowCount(), 1);

    const QuickAdd::Outcome outcome = r.quick.addAll({
        row("k9xyz"),                    // checked in above: refused
        row("w1new"),                    // the licensee's name and city; on the roster now
        row("k9xyz/m"),                  // portable: the roster's person of its base call
        row("ve3/w1new", "", "Toronto"), // a cell typed is kept
        row("w1new"),                    // twice in one go: refused
        row("n0one", "", "", "1"),       // known nowhere: as typed
    });
    // Of the six rows, the first k9xyz and the second w1new are duplicates, which leaves four.
    // K9XYZ/M is no duplicate of K9XYZ, though both take their name from the same person.
    QCOMPARE(outcome.stored, 4);
    // Refused duplicates share one line, in row order. W1NEW is announced once: VE3/W1NEW two rows
    // later finds the person already added.
    QCOMPARE(outcome.message,
             QStringLiteral("Duplicate entry ignored: K9XYZ, W1NEW.\nAdded new User Doe, Jane"));
    QVERIFY(outcome.unsettled.isEmpty());
    const QString tail = u'|' + id + QStringLiteral("|07/03/2026");
    // The member column comes from the roster's current flag for K9XYZ and from the typed "1" for
    // N0ONE. VE3/W1NEW takes its name from W1NEW but keeps the Toronto that was typed.
    QCOMPARE(r.storedCheckins(),
             (QStringList{QStringLiteral("K9XYZ|John Smith|Springfield|1") + tail,
                          QStringLiteral("W1NEW|Doe, Jane|Newington|0") + tail,
                          QStringLiteral("K9XYZ/M|John Smith|Springfield|1") + tail,
                          QStringLiteral("VE3/W1NEW|Doe, Jane|Toronto|0") + tail,
                          QStringLiteral("N0ONE|||1") + tail}));
    // Quick add leaves the phone empty although the licence row has one, unlike
    // PersonEntry::lookup(), which stores it. N0ONE was found nowhere and isn't added to the
    // roster.
    QCOMPARE(r.stored(), (QStringList{QStringLiteral("K9XYZ|John Smith|Springfield||1|"),
                                      QStringLiteral("W1NEW|Doe, Jane|Newington||0|0")}));
}

void TestPeople::quickAddWithoutCallsignsStoresNothing()
{
    Roster r;
    SessionWorkflow workflow(r.dm, r.run, r.clock);
    workflow.startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    // A call sign of spaces alone counts as none, even when the other cells of its row are filled
    // in. Such rows are skipped silently, so the message stays empty too.
    const QuickAdd::Outcome outcome =
        r.quick.addAll({row(""), row("   ", "name only", "somewhere", "1"), row("")});
    QCOMPARE(outcome.stored, 0);
    QVERIFY(outcome.message.isEmpty());
    QVERIFY(r.storedCheckins().isEmpty());
}

// Each value is one character over its limit: 10 letters and 6 digits make 16 against 15, and 51
// letters stand against 50. The message quotes the cleaned-up text, so the call sign appears in
// capitals and the name as "A" followed by 50 small letters.
void TestPeople::quickAddRefusesTooLongBeforeStoring_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("call sign of 16") << "abcdefghij123456"
                                     << "x"
                                     << "Row 2: Callsign \"ABCDEFGHIJ123456\" is longer than 15 "
                                        "characters. Nothing was added.";
    QTest::newRow("name of 51") << "k1abc" << QString(51, u'a')
                                << QStringLiteral("Row 2: Name \"A") + QString(50, u'a') +
                                       QStringLiteral("\" is longer than 50 characters. Nothing "
                                                      "was added.");
}

void TestPeople::quickAddRefusesTooLongBeforeStoring()
{
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Roster r;
    SessionWorkflow workflow(r.dm, r.run, r.clock);
    workflow.startSession(QStringLiteral("Net"), QStringLiteral("Bob"), QStringLiteral("HAM"));
    // The bad row stands between two good ones, so the test notices if w1xyz is stored before the
    // check reaches row 2. It is written with braces because row() takes char pointers and these
    // values are QStrings.
    const QuickAdd::Outcome outcome = r.quick.addAll(
        {row("w1xyz", "ann"), {call, name, QString(), QString()}, row("k2xyz", "bob")});
    QCOMPARE(outcome.stored, 0);
    QCOMPARE(outcome.message, message);
    QVERIFY(r.storedCheckins().isEmpty());
}

void TestPeople::quickAddWithoutSession()
{
    Roster r;
    const QuickAdd::Outcome outcome = r.quick.addAll({row("w1xyz", "ann")});
    // Without a session nothing is stored, and the message tells the user what to do first.
    QCOMPARE(outcome.stored, 0);
    QCOMPARE(outcome.message,
             QStringLiteral("There is no session to check in to. Press New Session first."));
    QVERIFY(r.storedCheckins().isEmpty());
}

QTEST_GUILESS_MAIN(TestPeople)
#include "tst_people.moc"
