// The thin layer over SQLite: opening files that may not be databases, binding and reading
// values, and the errors it raises.
#include "core/app/errors.h"
#include "core/data/sqlite.h"
#include "netdbfixture.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;

// Exercises the SQLite wrapper against real files, using a fresh net database from the fixture
// wherever one is needed. Qt Test pairs a slot ending in _data with the slot of the same name: the
// first fills a table of rows, and the second runs once per row and fetches its columns by name.
// The tests share no members, so they can run alone or in any order. Failures are expected as
// DbError, whose text for an opened or refused file starts with the path.
class TestSqlite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openExistingRefuses_data();
    void openExistingRefuses();
    void openExistingAcceptsNetDatabase();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void errorsNameTheFile_data();
    void errorsNameTheFile();
    void scalarAndStatementReuse();
    void dateTimeText_data();
    void dateTimeText();
};

void TestSqlite::openExistingRefuses_data()
{
    QTest::addColumn<QByteArray>("content"); // file content; "-" for no file at all
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");

    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    QByteArray noise(4096, '\0');
    QRandomGenerator rng(42);
    for (char& c : noise)
        c = static_cast<char>(rng.bounded(256));
    QTest::newRow("random bytes") << noise << u"members"_s << u"file is not a database"_s;
    QTest::newRow("text file") << QByteArray(2000, 'x') << u"members"_s
                               << u"file is not a database"_s;
    QTest::newRow("missing file") << QByteArray("-") << u"members"_s
                                  << u"unable to open database file"_s;
    // SQLite takes a zero-length file for a valid database without tables, so this row is refused
    // by the check for the wanted table and not by the file header.
    QTest::newRow("empty file") << QByteArray() << u"members"_s << u"no such table: members"_s;
    // The content "schema" is a marker that is never written to disk: the test swaps in the
    // fixture's own database, which has tables but not this one.
    QTest::newRow("other table") << QByteArray("schema") << u"GEN"_s << u"no such table: GEN"_s;
}

void TestSqlite::openExistingRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, table);
    QFETCH(QString, message);

    test::NetDb db; // a real net database for the "other table" row
    // Closed before the file's bytes are read, so the fixture's own connection cannot account for
    // a difference between the two readings.
    db.conn.close();
    const QString path = content == "schema" ? db.path : db.dir.filePath(u"x.db"_s);
    if (content != "-" && content != "schema") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Taken before the attempt to open. A file that cannot be read gives "-", the same marker the
    // data rows use for a missing file, and the last check branches on it.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
    }();

    Connection conn;
    try {
        conn.openExisting(path, table);
        QFAIL("opened a file that is no usable database");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(path + u": "_s), qPrintable(e.text()));
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    QVERIFY(!conn.isOpen());
    // Refusing a file never creates or changes it.
    QFile after(path);
    // In the else branch the comma expression opens the file first and then yields its bytes for
    // the comparison.
    if (before == "-")
        QVERIFY(!after.exists());
    else
        QCOMPARE((after.open(QIODevice::ReadOnly), after.readAll()), before);
}

void TestSqlite::openExistingAcceptsNetDatabase()
{
    test::NetDb db;
    Connection conn;
    conn.openExisting(db.path, u"members"_s);
    QVERIFY(conn.isOpen());
    QCOMPARE(conn.path(), db.path);
    QVERIFY(conn.hasTable(u"CHECKIN"_s)); // table names ignore case in SQLite
    QVERIFY(!conn.hasTable(u"GEN"_s));
}

void TestSqlite::valuesRoundTrip_data()
{
    QTest::addColumn<QVariant>("in");
    QTest::addColumn<QString>("storedType"); // typeof() in SQLite
    QTest::addColumn<QVariant>("out");

    QTest::newRow("null") << QVariant() << u"null"_s << QVariant();
    // SQLite has no boolean type: true is stored as the integer 1 and reads back as a qint64, not
    // as a bool.
    QTest::newRow("true") << QVariant(true) << u"integer"_s << QVariant(qint64(1));
    QTest::newRow("false") << QVariant(false) << u"integer"_s << QVariant(qint64(0));
    QTest::newRow("int") << QVariant(-7) << u"integer"_s << QVariant(qint64(-7));
    // 1 << 40 is 1099511627776, too big for 32 bits, so a bind or read that went through int would
    // show here.
    QTest::newRow("big") << QVariant(qint64(1) << 40) << u"integer"_s << QVariant(qint64(1) << 40);
    QTest::newRow("double") << QVariant(2.5) << u"real"_s << QVariant(2.5);
    QTest::newRow("empty text") << QVariant(QString(u""_s)) << u"text"_s
                                << QVariant(QString(u""_s));
    QTest::newRow("quotes and sql")
        << QVariant(u"O'Brien \"Bo\"; DROP TABLE members; --"_s) << u"text"_s
        << QVariant(u"O'Brien \"Bo\"; DROP TABLE members; --"_s);
    QTest::newRow("utf8") << QVariant(u"Zoë Ångström 東京 📻"_s) << u"text"_s
                          << QVariant(u"Zoë Ångström 東京 📻"_s);
    // The conversion goes one way: a QDateTime is bound as text with three digits of milliseconds,
    // and reading the column gives that text, not a QDateTime.
    QTest::newRow("date-time") << QVariant(test::at("2024-07-03 19:05:09.045")) << u"text"_s
                               << QVariant(u"2024-07-03 19:05:09.045"_s);
    // The explicit length of 3 keeps the zero byte and the b after it. Without it the array would
    // end after the a.
    QTest::newRow("blob") << QVariant(QByteArray("a\0b", 3)) << u"blob"_s
                          << QVariant(QByteArray("a\0b", 3));
}

void TestSqlite::valuesRoundTrip()
{
    QFETCH(QVariant, in);
    QFETCH(QString, storedType);
    QFETCH(QVariant, out);

    test::NetDb db;
    // A column declared without a type has no affinity, so SQLite keeps what was bound and
    // typeof() reports the type the binding chose.
    db.run(u"CREATE TABLE t (v)"_s);
    db.run(u"INSERT INTO t VALUES (?)"_s, {in});
    QCOMPARE(db.conn.scalar(u"SELECT typeof(v) FROM t"_s).toString(), storedType);
    const QVariant got = db.read(u"SELECT v FROM t"_s);
    QCOMPARE(got.isValid(), out.isValid());
    if (out.isValid()) {
        // The type is compared on its own because QVariant equality converts between number types:
        // an int 1 equals a qint64 1.
        QCOMPARE(got.metaType(), out.metaType());
        QCOMPARE(got, out);
    }
    // Bound text is compared as text, not spliced into SQL.
    if (storedType == u"text"_s)
        QCOMPARE(db.conn.scalar(u"SELECT count(*) FROM t WHERE v = ?"_s, {out}).toInt(), 1);
}

void TestSqlite::errorsNameTheFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("prepareOnly");
    QTest::addColumn<QString>("message");

    QTest::newRow("syntax, exec") << u"SELEKT 1"_s << false << u"syntax error"_s;
    QTest::newRow("syntax, prepare") << u"SELEKT 1"_s << true << u"syntax error"_s;
    // SQLite looks up table names while preparing, so this fails without a step.
    QTest::newRow("missing table")
        << u"SELECT * FROM nowhere"_s << true << u"no such table: nowhere"_s;
    // The statement is well formed and prepares without error. The NOT NULL rule is checked when
    // the row is written, so the failure comes from running it.
    QTest::newRow("constraint on step")
        << u"INSERT INTO members (callsign) VALUES (NULL)"_s << false
        << u"NOT NULL constraint failed: members.callsign"_s;
}

void TestSqlite::errorsNameTheFile()
{
    QFETCH(QString, sql);
    QFETCH(bool, prepareOnly);
    QFETCH(QString, message);

    test::NetDb db;
    try {
        if (prepareOnly)
            db.conn.prepare(sql);
        else
            db.conn.exec(sql);
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(db.path + u": "_s), qPrintable(e.text()));
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
    }
    // The same failure from a prepared statement's step.
    if (!prepareOnly && sql.startsWith(u"INSERT"_s)) {
        // Kept outside the throwing check, because preparing has to succeed here and only run()
        // may raise.
        Statement st = db.conn.prepare(sql);
        QVERIFY_THROWS_EXCEPTION(DbError, st.run());
    }

    // A connection that was never opened has to raise a DbError too, rather than hand SQLite a
    // missing database.
    Connection closed;
    QVERIFY_THROWS_EXCEPTION(DbError, closed.exec(u"SELECT 1"_s));
}

void TestSqlite::scalarAndStatementReuse()
{
    test::NetDb db;
    Statement ins = db.conn.prepare(u"INSERT INTO members (callsign, current) VALUES (?, ?)"_s);
    for (const QString& call : {u"K1AAA"_s, u"K1BBB"_s, u"K1CCC"_s}) {
        // SQLite rejects new bindings on a statement that has been stepped and not reset, so the
        // reset comes before the bind.
        ins.reset();
        // Parameters count from 1, while the result columns read further down count from 0.
        ins.bind(1, call).bind(2, call == u"K1BBB"_s);
        ins.run();
        QCOMPARE(db.conn.changes(), 1);
    }
    QCOMPARE(db.conn.lastInsertRowId(), 3);
    QCOMPARE(db.conn.scalar(u"SELECT callsign FROM members WHERE current = ?"_s, {true}),
             QVariant(u"K1BBB"_s));
    // A query without a result row gives an invalid QVariant, just as a stored NULL does.
    QVERIFY(
        !db.conn.scalar(u"SELECT callsign FROM members WHERE callsign = ?"_s, {u"X"_s}).isValid());

    Statement sel = db.conn.prepare(u"SELECT callsign, current FROM members ORDER BY rowid"_s);
    QCOMPARE(sel.columnCount(), 2);
    QStringList calls;
    // Call sign and flag are joined into one string, so K1BBB with current = 1 becomes "K1BBB1"
    // and a swapped column or row shows up.
    while (sel.step())
        calls << sel.text(0) + QString::number(sel.integer(1));
    QCOMPARE(calls, (QStringList{u"K1AAA0"_s, u"K1BBB1"_s, u"K1CCC0"_s}));
}

void TestSqlite::dateTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");

    // The last argument is 45 milliseconds, written ".045". Reading the fraction as ".45" would
    // give 450.
    const QDateTime ms(QDate(2024, 7, 3), QTime(19, 5, 9, 45));
    const QDateTime s(QDate(2024, 7, 3), QTime(19, 5, 9));
    QTest::newRow("stored form") << u"2024-07-03 19:05:09.045"_s << ms;
    QTest::newRow("no milliseconds") << u"2024-07-03 19:05:09"_s << s;
    QTest::newRow("iso T") << u"2024-07-03T19:05:09.045"_s << ms;
    QTest::newRow("date only") << u"2024-07-03"_s << QDateTime(QDate(2024, 7, 3), QTime(0, 0));
    QTest::newRow("empty") << QString() << QDateTime();
    // Text in another layout gives an invalid QDateTime and no exception, so callers have to test
    // isValid().
    QTest::newRow("junk") << u"07/03/2024 7:05"_s << QDateTime();
}

void TestSqlite::dateTimeText()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    QCOMPARE(dateTimeFromText(text), value);
    if (value.isValid()) // what is written reads back as the same moment
        QCOMPARE(dateTimeFromText(dateTimeToText(value)), value);
}

QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
