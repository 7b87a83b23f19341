// The table cursor on a real database file: states, storing and dropping rows, presentation
// order, hooks, validation, master/detail and re-entrant field-change handlers.
#include "core/app/errors.h"
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"
#include "netdbfixture.h"

#include <QMetaEnum>
#include <QProcess>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;
using State = TableCursor::State;

namespace {

// Every signal of a cursor as one line of text, in the order emitted.
class SignalLog
{
public:
    // Every handler is connected with m_ctx as its context object, so the connections end with the
    // log. A cursor that outlives its log can go on emitting without calling into a destroyed
    // list.
    explicit SignalLog(TableCursor& c)
    {
        // The lambda holds a pointer to this log, and each connection keeps its own copy of the
        // lambda. The log must therefore stay where it was built; the QObject member already rules
        // out copying it.
        auto add = [this](const QString& line) {
            m_lines << line;
        };
        // The state is logged by its enum key, such as "state:Browse", so expected lists read as
        // names. Renaming a State value changes these texts and breaks the comparisons.
        QObject::connect(&c, &TableCursor::stateChanged, &m_ctx, [add](State s) {
            add(u"state:"_s +
                QLatin1String(QMetaEnum::fromType<State>().valueToKey(static_cast<int>(s))));
        });
        QObject::connect(&c, &TableCursor::dataChanged, &m_ctx, [add] { add(u"data"_s); });
        QObject::connect(&c, &TableCursor::fieldChanged, &m_ctx,
                         [add](const QString& f) { add(u"field:"_s + f); });
        QObject::connect(&c, &TableCursor::afterEdit, &m_ctx, [add] { add(u"afterEdit"_s); });
        QObject::connect(&c, &TableCursor::afterPost, &m_ctx, [add] { add(u"afterPost"_s); });
        QObject::connect(&c, &TableCursor::afterDelete, &m_ctx, [add] { add(u"afterDelete"_s); });
        QObject::connect(&c, &TableCursor::rowsReset, &m_ctx, [add] { add(u"reset"_s); });
        QObject::connect(&c, &TableCursor::rowInserted, &m_ctx,
                         [add](int r) { add(u"inserted:%1"_s.arg(r)); });
        QObject::connect(&c, &TableCursor::rowRemoved, &m_ctx,
                         [add](int r) { add(u"removed:%1"_s.arg(r)); });
        QObject::connect(&c, &TableCursor::rowMoved, &m_ctx,
                         [add](int f, int t) { add(u"moved:%1>%2"_s.arg(f).arg(t)); });
        QObject::connect(&c, &TableCursor::rowUpdated, &m_ctx,
                         [add](int r) { add(u"updated:%1"_s.arg(r)); });
        QObject::connect(&c, &TableCursor::currentChanged, &m_ctx,
                         [add](int r) { add(u"current:%1"_s.arg(r)); });
    }
    // Hands over the collected lines and leaves the list empty. Each comparison therefore sees
    // only what was emitted since the previous take(), and a bare take() throws away the signals
    // of preparatory steps.
    QStringList take() { return std::exchange(m_lines, {}); }

private:
    QObject m_ctx;
    QStringList m_lines;
};

// The call signs of a cursor's rows in presentation order.
QStringList column(const TableCursor& c, const QString& field)
{
    // Works for whichever field is named. It reads through valueAt() and does not move the cursor,
    // so the current row stays as it was. On a cursor with a fetch size the result also holds rows
    // that fetchedCount() did not count yet, so check that count before calling this.
    QStringList out;
    for (int r = 0; r < c.rowCount(); ++r)
        out << c.valueAt(r, field).toString();
    return out;
}

// A roster with K1A, K1C, K1E in it and a cursor in call-sign order.
struct Roster
{
    Roster()
    {
        // Stored as C, A, E on purpose: a cursor that ignored its sort key would show this order
        // instead of A, C, E. Fields not named here stay NULL.
        for (const QString& call : {u"K1C"_s, u"K1A"_s, u"K1E"_s})
            db.run(u"INSERT INTO members (callsign, Name, current) VALUES (?, ?, 0)"_s,
                   {call, QString(u"Name of "_s + call)});
        members.setConnection(&db.conn);
        members.open();
    }
    // The condition becomes part of the SQL text, while values go in through args and are bound.
    // The condition "1" is true for every row and so counts the whole table. Reading with SQL
    // checks the file itself, not what the cursor holds in memory.
    int stored(const QString& where, const QVariantList& args = {}) const
    {
        return db.read(u"SELECT count(*) FROM members WHERE "_s + where, args).toInt();
    }

    // Declared before the cursor, so it is built first and destroyed last. The cursor keeps a
    // pointer to db.conn, which must stay valid for the cursor's whole life.
    test::NetDb db;
    TableCursor members{u"members"_s, data::memberFields(), {{u"callsign"_s}}};
};

// Sessions and their check-ins; two sessions share an identifier on different dates.
struct Net
{
    Net()
    {
        // Sorted by mod, newest first, these become 1ADB0 at row 0, AB0D10 of November at row 1
        // and AB0D10 of January at row 2. The tests rely on these positions when they call
        // first(), next() and last().
        const QList<QVariantList> sessionRows = {
            {u"AB0D10"_s, u"01/12/2024"_s, u"2024-01-12 10:00:00.000"_s},
            {u"AB0D10"_s, u"11/02/2024"_s, u"2024-11-02 10:00:00.000"_s},
            {u"1ADB0"_s, u"01/01/2025"_s, u"2025-01-01 00:00:00.000"_s},
        };
        for (const QVariantList& s : sessionRows)
            db.run(u"INSERT INTO sessions (session, date, mod) VALUES (?, ?, ?)"_s, s);
        const QList<QVariantList> checkinRows = {
            {u"W1JAN"_s, u"AB0D10"_s, u"01/12/2024"_s},
            {u"W2JAN"_s, u"AB0D10"_s, u"01/12/2024"_s},
            {u"W1NOV"_s, u"AB0D10"_s, u"11/02/2024"_s},
        };
        for (const QVariantList& c : checkinRows)
            db.run(u"INSERT INTO checkin (callsign, session, date, seq) "
                   u"VALUES (?, ?, ?, '2024-01-01 00:00:00.000')"_s,
                   c);
        sessions.setConnection(&db.conn);
        checkins.setConnection(&db.conn);
        // The two names are the link: a check-in belongs to the current session when both session
        // and date are equal. The session alone would mix the January and November check-ins,
        // which share AB0D10. The link is set before either cursor opens, so the detail never
        // shows the whole table.
        checkins.setMaster(&sessions, {u"session"_s, u"date"_s});
        sessions.open();
        checkins.open();
    }

    // As in Roster, the database comes first so that it outlives both cursors using its
    // connection.
    test::NetDb db;
    // The true in the sort key asks for descending order, so the latest mod comes first. The
    // check-in cursor has an empty sort list and shows its rows in the order they were stored.
    TableCursor sessions{u"sessions"_s, data::sessionFields(), {{u"mod"_s, true}}};
    TableCursor checkins{u"checkin"_s, data::checkinFields(), {}};
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own database fixture, so tests share no state and
// can run alone or in another order. The bodies further down follow the order of these
// declarations.
class TestTableCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openPresentsSortedRows_data();
    void openPresentsSortedRows();
    void stateTransitions();
    void postInsertStoresRow();
    void postUpdateStoresAndMovesRow();
    void storesValuesVerbatim_data();
    void storesValuesVerbatim();
    void cancelRestores();
    void removeDeletesRow_data();
    void removeDeletesRow();
    void beforePostHooks();
    void hookAbortCancelsSilently_data();
    void hookAbortCancelsSilently();
    void invalidRowStaysEditing_data();
    void invalidRowStaysEditing();
    void fittedToFieldLength_data();
    void fittedToFieldLength();
    void failedWriteStaysEditing();
    void navigationSettlesPendingRow_data();
    void navigationSettlesPendingRow();
    void moveToAimsAtTheRowShown();
    void refreshKeepsCurrentRow();
    void detailFollowsMaster();
    void detailFollowsMasterPost();
    void detailPendingEditPostedWhenMasterMoves();
    void fieldChangeHandlerPosts();
    void locate_data();
    void locate();
    void findFindsEverySpellingOfACallsign_data();
    void findFindsEverySpellingOfACallsign();
    void postedRowSurvivesKill();
    void changesFromElsewhere();
    void changeFromElsewhereWaitsForTheEdit();
    void detailTakesOnlyItsMastersRowsFromElsewhere();
    void partlyReadCursorLeavesLaterRowsForTheRest();
    void resyncTakesEveryDifferenceInPlace();
};

void TestTableCursor::openPresentsSortedRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<QVariantList>>("rows"); // first value: what identifies the row
    QTest::addColumn<QList<SortKey>>("order");
    QTest::addColumn<QStringList>("expected");

    // sessions: (session, mod)
    QTest::newRow("sessions newest first")
        << u"sessions"_s
        << QList<QVariantList>{{u"B"_s, u"2024-03-01 10:00:00.000"_s},
                               {u"C"_s, u"2024-12-24 09:30:00.500"_s},
                               {u"NULL"_s, QVariant()},
                               {u"A"_s, u"2024-03-01 10:00:00.001"_s}}
        << QList<SortKey>{{u"mod"_s, true}} << QStringList{u"C"_s, u"A"_s, u"B"_s, u"NULL"_s};
    // Two rows share the same mod, and "first" must stay ahead of "second" although the key is
    // descending. Reversing an ascending result would swap them, so descending order has to keep
    // ties in stored order.
    QTest::newRow("equal keys keep stored order")
        << u"sessions"_s
        << QList<QVariantList>{{u"first"_s, u"2024-03-01 10:00:00.000"_s},
                               {u"second"_s, u"2024-03-01 10:00:00.000"_s},
                               {u"older"_s, u"2023-03-01 10:00:00.000"_s}}
        << QList<SortKey>{{u"mod"_s, true}} << QStringList{u"first"_s, u"second"_s, u"older"_s};
    // members: (callsign, current)
    QTest::newRow("call signs case-sensitive")
        << u"members"_s
        << QList<QVariantList>{{u"k1b"_s, 0}, {u"K1B"_s, 0}, {u"a9"_s, 0}, {u"K1A"_s, 0}}
        << QList<SortKey>{{u"callsign"_s, false}}
        << QStringList{u"K1A"_s, u"K1B"_s, u"a9"_s, u"k1b"_s};
    // Unset is a value of its own here and is not the same as false: in ascending order the row
    // with NULL comes before 0, and 0 before 1.
    QTest::newRow("flags null first, then 0, 1")
        << u"members"_s << QList<QVariantList>{{u"T"_s, 1}, {u"F"_s, 0}, {u"N"_s, QVariant()}}
        << QList<SortKey>{{u"current"_s, false}} << QStringList{u"N"_s, u"F"_s, u"T"_s};
    // The first key decides, the second only breaks ties. K3 has current 0 and goes last under the
    // descending flag; K2 and K1 both have 1 and are then ordered by call sign, ascending.
    QTest::newRow("two keys") << u"members"_s
                              << QList<QVariantList>{{u"K2"_s, 1}, {u"K1"_s, 1}, {u"K3"_s, 0}}
                              << QList<SortKey>{{u"current"_s, true}, {u"callsign"_s, false}}
                              << QStringList{u"K1"_s, u"K2"_s, u"K3"_s};
}

void TestTableCursor::openPresentsSortedRows()
{
    QFETCH(QString, table);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QList<SortKey>, order);
    QFETCH(QStringList, expected);

    test::NetDb db;
    // One flag picks the INSERT, the field list and the column compared. Any table name other than
    // "sessions" is treated as members, so a data row for a third table needs more than a new
    // name.
    const bool sessions = table == u"sessions"_s;
    for (const QVariantList& r : rows)
        db.run(sessions ? u"INSERT INTO sessions (session, mod) VALUES (?, ?)"_s
                        : u"INSERT INTO members (callsign, current) VALUES (?, ?)"_s,
               r);
    TableCursor c(table, sessions ? data::sessionFields() : data::memberFields(), order);
    c.setConnection(&db.conn);
    // Attached before open(), so that the signals of opening itself are caught.
    SignalLog log(c);
    c.open();

    QCOMPARE(column(c, sessions ? u"session"_s : u"callsign"_s), expected);
    QCOMPARE(c.state(), State::Browse);
    QCOMPARE(c.currentIndex(), 0);
    // Listeners hear of the new rows first, then of the current row and its data, and only then of
    // the state. A handler for stateChanged can thus already read the rows.
    QCOMPARE(log.take(), (QStringList{u"reset"_s, u"current:0"_s, u"data"_s, u"state:Browse"_s}));
    if (sessions) // date-times come back as date-times
        QCOMPARE(c.value(u"mod"_s).metaType().id(), QMetaType::QDateTime);
}

// Walks one cursor through Inactive, Browse, Insert and Edit and checks the exact signals at each
// step. Each block starts from the state the block before it left, so the order of the blocks
// matters.
void TestTableCursor::stateTransitions()
{
    test::NetDb db;
    TableCursor c(u"members"_s, data::memberFields(), {{u"callsign"_s}});
    c.setConnection(&db.conn);
    QVERIFY_THROWS_EXCEPTION(DbError, c.edit()); // not open yet
    c.open();
    // An empty table opens normally but has no current row, which is told as -1.
    QCOMPARE(c.currentIndex(), -1);
    QVERIFY(c.isEmpty());
    // With no current row a known field reads as an invalid QVariant, so controls may ask at any
    // time. An unknown field name still throws, because that is a mistake in the caller and not a
    // matter of missing data.
    QVERIFY(!c.value(u"callsign"_s).isValid());
    QVERIFY_THROWS_EXCEPTION(Error, c.value(u"nosuchfield"_s));

    SignalLog log(c);
    // A data-aware control typing into an empty table starts a new row.
    c.edit();
    QCOMPARE(c.state(), State::Insert);
    QCOMPARE(log.take(),
             (QStringList{u"inserted:0"_s, u"current:0"_s, u"state:Insert"_s, u"data"_s}));
    // Being in Insert does not count as a modification. This difference decides whether moving
    // away stores the new row or silently drops it; see navigationSettlesPendingRow().
    QVERIFY(!c.isModified());
    c.setValue(u"callsign"_s, u"K1A"_s);
    QVERIFY(c.isModified());
    // fieldChanged comes last, after the row has been told as updated. A handler may therefore act
    // on the finished value and even post from inside setValue(), as fieldChangeHandlerPosts()
    // does.
    QCOMPARE(log.take(), (QStringList{u"updated:0"_s, u"data"_s, u"field:callsign"_s}));
    c.setValue(u"callsign"_s, u"K1A"_s); // unchanged: no signal
    QVERIFY(log.take().isEmpty());
    c.post();
    QCOMPARE(c.state(), State::Browse);
    QVERIFY(!c.isModified());
    // The only row is already in its place, so there is no move and no new current index. The
    // state is Browse again before afterPost is emitted, so a handler there finds no pending row.
    QCOMPARE(log.take(), (QStringList{u"state:Browse"_s, u"data"_s, u"afterPost"_s}));

    // Setting a value does not start an edit by itself; edit(), insert() or append() must come
    // first. post() is equally strict, while cancel() with nothing pending is allowed and silent.
    QVERIFY_THROWS_EXCEPTION(Error, c.setValue(u"Name"_s, u"x"_s));
    QVERIFY_THROWS_EXCEPTION(Error, c.post());
    c.cancel(); // nothing pending: nothing happens
    QVERIFY(log.take().isEmpty());

    c.edit();
    QCOMPARE(c.state(), State::Edit);
    // Editing an existing row changes no values yet, so only the state and afterEdit are told. The
    // edit() on an empty table above took the insert path and emitted no afterEdit.
    QCOMPARE(log.take(), (QStringList{u"state:Edit"_s, u"afterEdit"_s}));
    c.edit(); // already editing
    QVERIFY(log.take().isEmpty());
    c.cancel();
    QCOMPARE(c.state(), State::Browse);

    // Closing drops the rows and makes navigation throw. The connection stays set, so open() alone
    // brings the stored row back.
    c.close();
    QCOMPARE(c.state(), State::Inactive);
    QCOMPARE(c.rowCount(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, c.first());
    c.open();
    QCOMPARE(column(c, u"callsign"_s), QStringList{u"K1A"_s});
}

void TestTableCursor::postInsertStoresRow()
{
    Roster r;
    r.members.moveTo(1); // K1C
    SignalLog log(r.members);
    r.members.insert();
    QCOMPARE(r.members.currentIndex(), 1); // before the current row
    QCOMPARE(column(r.members, u"callsign"_s), (QStringList{u"K1A"_s, u""_s, u"K1C"_s, u"K1E"_s}));
    QCOMPARE(log.take(),
             (QStringList{u"inserted:1"_s, u"current:1"_s, u"state:Insert"_s, u"data"_s}));

    r.members.setValue(u"callsign"_s, u"K1Z"_s);
    r.members.setValue(u"Name"_s, u"Zed"_s);
    // Values are converted to the field's type when they are set, not when they are read back from
    // the file. The number 1 becomes true, and the text for mod becomes a date-time, so both
    // comparisons below hold before anything is stored.
    r.members.setValue(u"current"_s, 1); // normalised to a flag
    r.members.setValue(u"mod"_s, u"2024-07-03 19:05:09.045"_s);
    QCOMPARE(r.members.value(u"current"_s), QVariant(true));
    QCOMPARE(r.members.value(u"mod"_s), QVariant(test::at("2024-07-03 19:05:09.045")));
    // Throws away the signals of the four setValue() calls, so that the next list holds those of
    // post() alone.
    log.take();
    r.members.post();

    // Stored, and moved to its place in call-sign order.
    QCOMPARE(column(r.members, u"callsign"_s),
             (QStringList{u"K1A"_s, u"K1C"_s, u"K1E"_s, u"K1Z"_s}));
    // The new row sat at 1 in A, Z, C, E. Taken out and put back in order it lands at 3, hence
    // "moved:1>3". Target indexes count the list after the move.
    QCOMPARE(r.members.currentIndex(), 3);
    QCOMPARE(log.take(), (QStringList{u"moved:1>3"_s, u"current:3"_s, u"state:Browse"_s, u"data"_s,
                                      u"afterPost"_s}));
    // arrl was never set and is stored as NULL, not as 0. The stamp goes back to text with its
    // milliseconds, in the same form as it was typed.
    QCOMPARE(r.stored(u"callsign = 'K1Z' AND Name = 'Zed' AND current = 1 AND arrl IS NULL AND "
                      u"mod = '2024-07-03 19:05:09.045'"_s),
             1);

    // append() goes to the end whatever the current row.
    r.members.first();
    // With four rows the new one is at index 4. The sort order does not apply until the row is
    // posted: then K1B goes between K1A and K1C, to index 1.
    r.members.append();
    QCOMPARE(r.members.currentIndex(), 4);
    r.members.setValue(u"callsign"_s, u"K1B"_s);
    r.members.post();
    QCOMPARE(r.members.currentIndex(), 1);
    QCOMPARE(r.stored(u"1"_s), 5);
}

// Changes the very field the cursor is sorted by. The post must update the stored row, not add
// another: no K1A is left, the count stays 3 and the untouched Name is still there. The row moves
// from 0 to 2 and stays current.
void TestTableCursor::postUpdateStoresAndMovesRow()
{
    Roster r;
    SignalLog log(r.members);
    r.members.edit(); // K1A
    r.members.setValue(u"callsign"_s, u"K1X"_s);
    r.members.setValue(u"arrl"_s, true);
    log.take();
    r.members.post();
    QCOMPARE(column(r.members, u"callsign"_s), (QStringList{u"K1C"_s, u"K1E"_s, u"K1X"_s}));
    QCOMPARE(r.members.currentIndex(), 2);
    QCOMPARE(r.members.text(u"Name"_s), u"Name of K1A"_s);
    QCOMPARE(log.take(), (QStringList{u"moved:0>2"_s, u"current:2"_s, u"state:Browse"_s, u"data"_s,
                                      u"afterPost"_s}));
    QCOMPARE(r.stored(u"callsign = 'K1X' AND Name = 'Name of K1A' AND arrl = 1"_s), 1);
    QCOMPARE(r.stored(u"callsign = 'K1A'"_s), 0);
    QCOMPARE(r.stored(u"1"_s), 3);

    // Posting without a change writes the row as it is and keeps its place.
    r.members.moveTo(0);
    r.members.edit();
    r.members.post();
    QCOMPARE(r.members.currentIndex(), 0);
    QCOMPARE(r.stored(u"callsign = 'K1C' AND Name = 'Name of K1C'"_s), 1);
}

// Each text has characters that mean something to SQL, to LIKE or GLOB patterns, or to an encoding
// step. They must come through as plain data, both on writing and on searching.
void TestTableCursor::storesValuesVerbatim_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes") << u"O'Neil \"Doc\""_s;
    QTest::newRow("sql") << u"x'); DROP TABLE members; --"_s;
    QTest::newRow("like and glob") << u"%_*?[a]"_s;
    QTest::newRow("utf8") << u"Zoë Ångström 東京 📻"_s;
    QTest::newRow("backslash and newline") << u"a\\b\nc"_s;
}

void TestTableCursor::storesValuesVerbatim()
{
    QFETCH(QString, value);
    Roster r;
    r.members.append();
    r.members.setValue(u"callsign"_s, u"K9Q"_s);
    r.members.setValue(u"Name"_s, value);
    r.members.post();
    // Read with SQL first, to see what the file holds. A cursor that garbled the value in both
    // directions would pass a test made through the cursor alone.
    QCOMPARE(r.db.read(u"SELECT Name FROM members WHERE callsign = 'K9Q'"_s).toString(), value);
    QCOMPARE(r.stored(u"1"_s), 4);
    // Closing and opening again makes the cursor read the row from the file, so the comparison
    // below does not merely see the values still in memory from the edit.
    r.members.close();
    r.members.open();
    QVERIFY(r.members.locate({u"callsign"_s}, {u"K9Q"_s}, false));
    QCOMPARE(r.members.text(u"Name"_s), value);
}

// Cancelling an edit puts the old values back in place; cancelling an insert takes the row out
// again. Neither writes to the file.
void TestTableCursor::cancelRestores()
{
    Roster r;
    r.members.moveTo(1);
    r.members.edit();
    r.members.setValue(u"Name"_s, u"Changed"_s);
    r.members.setValue(u"callsign"_s, u"K0ZZ"_s);
    SignalLog log(r.members);
    r.members.cancel();
    QCOMPARE(r.members.state(), State::Browse);
    QCOMPARE(r.members.text(u"Name"_s), u"Name of K1C"_s);
    QCOMPARE(r.members.text(u"callsign"_s), u"K1C"_s);
    // The row was at index 1 and stays there, although K0ZZ would have sorted first. Rows are
    // sorted only when posted, so cancelling an edit needs no move and no currentChanged.
    QCOMPARE(log.take(), (QStringList{u"updated:1"_s, u"state:Browse"_s, u"data"_s}));
    QCOMPARE(r.stored(u"Name = 'Changed'"_s), 0);

    r.members.insert();
    r.members.setValue(u"callsign"_s, u"K1B"_s);
    log.take();
    r.members.cancel();
    QCOMPARE(column(r.members, u"callsign"_s), (QStringList{u"K1A"_s, u"K1C"_s, u"K1E"_s}));
    // The blank row had taken index 1 from K1C. Once it is gone, K1C is at 1 again and current.
    // The index has the same number as before, but it stands for another row, so currentChanged is
    // emitted all the same.
    QCOMPARE(r.members.currentIndex(), 1);
    QCOMPARE(log.take(),
             (QStringList{u"removed:1"_s, u"current:1"_s, u"state:Browse"_s, u"data"_s}));
    QCOMPARE(r.stored(u"1"_s), 3);
}

void TestTableCursor::removeDeletesRow_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("pending"); // "", "edit" or "insert"
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("current");

    // After a removal the index stays and the following row slides into it: removing row 0 leaves
    // K1C at 0. Only at the end is there no following row, so removing row 2 of three makes row 1
    // current.
    QTest::newRow("first") << 0 << u""_s << QStringList{u"K1C"_s, u"K1E"_s} << 0;
    QTest::newRow("middle") << 1 << u""_s << QStringList{u"K1A"_s, u"K1E"_s} << 1;
    QTest::newRow("last") << 2 << u""_s << QStringList{u"K1A"_s, u"K1C"_s} << 1;
    QTest::newRow("while editing") << 1 << u"edit"_s << QStringList{u"K1A"_s, u"K1E"_s} << 1;
    // K1B is inserted at 1 and never stored. Removing it only drops the pending row, so all three
    // stored rows remain and K1C is back at index 1.
    QTest::newRow("pending insert")
        << 1 << u"insert"_s << QStringList{u"K1A"_s, u"K1C"_s, u"K1E"_s} << 1;
}

void TestTableCursor::removeDeletesRow()
{
    QFETCH(int, row);
    QFETCH(QString, pending);
    QFETCH(QStringList, left);
    QFETCH(int, current);

    Roster r;
    r.members.moveTo(row);
    if (pending == u"edit"_s) {
        r.members.edit();
        r.members.setValue(u"Name"_s, u"Doomed"_s);
    } else if (pending == u"insert"_s) {
        r.members.insert();
        r.members.setValue(u"callsign"_s, u"K1B"_s);
    }
    QSignalSpy deleted(&r.members, &TableCursor::afterDelete);
    r.members.remove();
    QCOMPARE(r.members.state(), State::Browse);
    QCOMPARE(column(r.members, u"callsign"_s), left);
    QCOMPARE(r.members.currentIndex(), current);
    // afterDelete speaks of rows deleted from the file. Dropping a pending insert deletes nothing
    // there and is not told.
    QCOMPARE(deleted.size(), pending == u"insert"_s ? 0 : 1);
    QStringList inFile;
    // Reads the table directly, to show that the cursor's rows and the file agree. ORDER BY gives
    // the same order as the cursor's own sort key, so one expected list serves both.
    Statement st = r.db.conn.prepare(u"SELECT callsign FROM members ORDER BY callsign"_s);
    while (st.step())
        inFile << st.text(0);
    QCOMPARE(inFile, left);
}

// Hooks run in the order they were added, while the row is still being edited, so they may call
// setValue(). The returned true lets the post go on. What they set must reach the file in the same
// post.
void TestTableCursor::beforePostHooks()
{
    Roster r;
    QStringList ran;
    r.members.addBeforePost([&](TableCursor& c) {
        ran << u"upper"_s;
        c.setValue(u"callsign"_s, c.text(u"callsign"_s).toUpper());
        return true;
    });
    r.members.addBeforePost([&](TableCursor& c) {
        ran << u"stamp:"_s + c.text(u"callsign"_s); // sees the first hook's change
        c.setValue(u"mod"_s, test::at("2024-01-01 00:00:00.000"));
        return true;
    });
    r.members.append();
    r.members.setValue(u"callsign"_s, u"k9xyz"_s);
    r.members.post();
    QCOMPARE(ran, (QStringList{u"upper"_s, u"stamp:K9XYZ"_s}));
    QCOMPARE(r.stored(u"callsign = 'K9XYZ' AND mod = '2024-01-01 00:00:00.000'"_s), 1);
    QCOMPARE(r.members.text(u"callsign"_s), u"K9XYZ"_s);
    QCOMPARE(r.members.currentIndex(), 3);
}

void TestTableCursor::hookAbortCancelsSilently_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("new row") << true;
    QTest::newRow("edited row") << false;
}

// A hook that returns false ends the post as if cancel() had been called: no exception, no write,
// and the cursor is back in Browse. A caller that needs to know whether the row was stored cannot
// tell from post() returning normally.
void TestTableCursor::hookAbortCancelsSilently()
{
    QFETCH(bool, inserting);
    Roster r;
    bool laterHookRan = false;
    r.members.addBeforePost(
        [](TableCursor& c) { return !c.text(u"callsign"_s).contains(u"uninitialized"_s); });
    r.members.addBeforePost([&](TableCursor&) { return laterHookRan = true; });
    if (inserting)
        r.members.append();
    else
        r.members.edit();
    r.members.setValue(u"callsign"_s, u"uninitialized"_s);
    r.members.post(); // no exception
    // The refusal also stops the hooks after it, so a hook with side effects should be added after
    // those that may refuse.
    QVERIFY(!laterHookRan);
    QCOMPARE(r.members.state(), State::Browse);
    // The same list holds for both data rows: the new row is taken out again, and the edited row
    // gets its old call sign K1A back.
    QCOMPARE(column(r.members, u"callsign"_s), (QStringList{u"K1A"_s, u"K1C"_s, u"K1E"_s}));
    QCOMPARE(r.stored(u"callsign = 'uninitialized'"_s), 0);
    QCOMPARE(r.stored(u"1"_s), 3);
}

void TestTableCursor::invalidRowStaysEditing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("bad");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing call sign")
        << u"callsign"_s << QVariant() << u"Field 'Callsign' must have a value"_s;
    QTest::newRow("blank call sign")
        << u"callsign"_s << QVariant(u""_s) << u"Field 'Callsign' must have a value"_s;
    // The text has 16 characters, one more than the field takes, so the check sits exactly at its
    // limit.
    QTest::newRow("call sign too long") << u"callsign"_s << QVariant(u"K1ABCDEFGHIJKLMN"_s)
                                        << u"Callsign is longer than 15 characters"_s;
    QTest::newRow("no call sign") << u"callsign"_s << QVariant(u"N1'\"X;--"_s)
                                  << u"N1'\"X;-- is not a call sign. Only letters, digits and "
                                     "\"/\" belong in one."_s;
    // 13 characters against a limit of 12. The message uses the caption "Phone", since it is meant
    // for the operator, who never sees the field name.
    QTest::newRow("too long: named by its caption")
        << u"phone"_s << QVariant(u"555-123-45678"_s) << u"Phone is longer than 12 characters"_s;
    QTest::newRow("characters, not bytes")
        << u"phone"_s << QVariant(u"ééééééééééééé"_s) << u"Phone is longer than 12 characters"_s;
}

// Checks happen in post(), not in setValue(), so a half-typed value may stand in the row for a
// while. A failed check throws but leaves the edit open, which lets the operator correct one field
// without typing the others again.
void TestTableCursor::invalidRowStaysEditing()
{
    QFETCH(QString, field);
    QFETCH(QVariant, bad);
    QFETCH(QString, message);

    for (const bool inserting : {true, false}) {
        Roster r;
        if (inserting)
            r.members.append();
        else
            r.members.edit();
        r.members.setValue(u"callsign"_s, u"K7NEW"_s);
        r.members.setValue(u"Name"_s, u"Typed Name"_s);
        // Set after the valid call sign, so when the bad field is callsign it replaces K7NEW, and
        // otherwise it is the only thing wrong with the row.
        r.members.setValue(field, bad);
        try {
            r.members.post();
            QFAIL("stored an invalid row");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), message);
        }
        // Nothing typed is lost and nothing was stored.
        QCOMPARE(r.members.state(), inserting ? State::Insert : State::Edit);
        QVERIFY(r.members.isModified());
        QCOMPARE(r.members.text(u"Name"_s), u"Typed Name"_s);
        // The bad value is kept as typed. A blank text stays blank and does not turn into an unset
        // value, even though both count as missing when the row is checked.
        QCOMPARE(r.members.value(field), bad.isValid() ? bad : QVariant());
        QCOMPARE(r.stored(u"Name = 'Typed Name'"_s), 0);

        // Put right, the same row stores.
        r.members.setValue(field, field == u"callsign"_s ? u"K7NEW"_s : u"555"_s);
        r.members.post();
        QCOMPARE(r.stored(u"callsign = 'K7NEW' AND Name = 'Typed Name'"_s), 1);
        // The failed attempt must leave nothing behind: one more row after the insert, and still
        // three after the edit.
        QCOMPARE(r.stored(u"1"_s), 3 + (inserting ? 1 : 0));
    }

    // Exactly the length fits, counted in characters (each of these is two UTF-16 units and
    // four UTF-8 bytes).
    Roster r;
    const QString fifty = u"📻"_s.repeated(50);
    r.members.append();
    r.members.setValue(u"callsign"_s, u"K7NEW"_s);
    r.members.setValue(u"Name"_s, fifty);
    r.members.post();
    QCOMPARE(r.stored(u"Name = ?"_s, {fifty}), 1);

    // A row stored before the call-sign rule keeps its call while another field changes.
    r.db.run(u"INSERT INTO members (callsign, Name) VALUES ('OLD ONE', 'Old')"_s);
    // The row was written past the cursor, which does not know of it until it reads the table
    // again.
    r.members.refresh();
    QVERIFY(r.members.locate({u"callsign"_s}, {u"OLD ONE"_s}, false));
    r.members.edit();
    r.members.setValue(u"Name"_s, u"Still Old"_s);
    r.members.post();
    QCOMPARE(r.stored(u"callsign = 'OLD ONE' AND Name = 'Still Old'"_s), 1);
}

void TestTableCursor::fittedToFieldLength_data()
{
    // The phone field holds 12 characters.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitted");

    const QString face = u"\U0001F600"_s; // one character, two UTF-16 units
    QTest::newRow("fits") << u"555-123-4567"_s << u"555-123-4567"_s;
    // The first 12 characters are the whole number, so the rest is cut without leaving a blank.
    QTest::newRow("cut") << u"555-123-4567 ext 9"_s << u"555-123-4567"_s;
    // The first 12 characters are "555 123 456 " with a blank at the end. The blank goes too,
    // which leaves 11 characters.
    QTest::newRow("cut before a blank") << u"555 123 456 7890"_s << u"555 123 456"_s;
    // 11 plain characters and one face make 12 characters, though they take 13 UTF-16 units.
    // Measuring with QString::size() would wrongly cut the face.
    QTest::newRow("a wide letter counts once")
        << QString(u"555-123-456"_s + face) << QString(u"555-123-456"_s + face);
    // Twelve faces are 12 characters in 24 UTF-16 units; only the x is over the limit. A cut by
    // units would keep six faces, or split one at an odd position.
    QTest::newRow("never half a letter") << QString(face.repeated(12) + u'x') << face.repeated(12);
}

void TestTableCursor::fittedToFieldLength()
{
    QFETCH(QString, text);
    QFETCH(QString, fitted);
    Roster r;
    // Called without an edit in progress: fitted() only computes a text and leaves storing it to
    // the caller.
    QCOMPARE(r.members.fitted(u"phone"_s, text), fitted);
    // What fits is stored as it is.
    r.members.edit();
    r.members.setValue(u"phone"_s, fitted);
    r.members.post();
    QCOMPARE(r.stored(u"phone = ?1"_s, {fitted}), 1);
}

// Covers an error that comes from SQLite and not from the cursor's own checks. It must end in the
// same way: exception raised, row still being edited, typed values kept.
void TestTableCursor::failedWriteStaysEditing()
{
    // The program's field list may be laxer than the file: then SQLite refuses the row.
    test::NetDb db;
    db.run(u"INSERT INTO checkin (callsign, date, session, seq) VALUES ('K1A', 'd', 's', 't')"_s);
    // Works on a copy of the field list, so clearing the required marks does not affect other
    // cursors. The loop takes each entry by reference, since it has to change the copy.
    QList<FieldDef> lax = data::checkinFields();
    for (FieldDef& f : lax)
        f.required = false;
    TableCursor c(u"checkin"_s, lax, {});
    c.setConnection(&db.conn);
    c.open();

    c.append();
    c.setValue(u"callsign"_s, u"W9NEW"_s);
    c.setValue(u"name"_s, u"Typed"_s);
    try {
        c.post();
        QFAIL("SQLite took a row without its required values");
    } catch (const DbError& e) {
        // The message begins with the path of the database file, followed by SQLite's own text.
        QVERIFY2(e.text().startsWith(db.path), qPrintable(e.text()));
        QVERIFY2(e.text().contains(u"NOT NULL constraint failed"_s), qPrintable(e.text()));
    }
    QCOMPARE(c.state(), State::Insert);
    QCOMPARE(c.text(u"name"_s), u"Typed"_s);
    // One stored row and the pending one, which the failed post has not removed.
    QCOMPARE(c.rowCount(), 2);

    // The refused row has to be dropped before moving. first() would otherwise try to post it, as
    // it does with any modified row, and throw the same error.
    c.cancel();
    c.first();
    c.edit();
    c.setValue(u"name"_s, u"Typed"_s);
    c.setValue(u"date"_s, QVariant());
    QVERIFY_THROWS_EXCEPTION(DbError, c.post());
    QCOMPARE(c.state(), State::Edit);
    QCOMPARE(c.text(u"name"_s), u"Typed"_s);
    // The name is still NULL in the file although the cursor shows "Typed": the failed update
    // wrote no part of the row.
    QCOMPARE(db.read(u"SELECT count(*) FROM checkin WHERE name IS NULL AND date = 'd'"_s).toInt(),
             1);

    // Put right, the row stores, and a stamp this program cannot read is written back as it was.
    c.setValue(u"date"_s, u"d"_s);
    c.post();
    // seq holds 't', which is not a date-time. Joining it to the name shows that it survived,
    // because in SQLite the result would be NULL if seq had become NULL.
    QCOMPARE(db.read(u"SELECT name || seq FROM checkin WHERE date = 'd'"_s).toString(),
             u"Typedt"_s);
}

void TestTableCursor::navigationSettlesPendingRow_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("landsOn"); // current row afterwards, in K1A K1C K1E (+ stored row)

    // Start: K1C edited (Name changed) or a blank row inserted before K1C.
    QTest::newRow("next") << u"next"_s << 2;
    // One expected index serves both halves of the test. The blank row starts at 1; when it is
    // dropped, K1C is current at 1, and the step counts from there, to 0 for prior and to 2 for
    // next. This matches the edited case.
    QTest::newRow("prior") << u"prior"_s << 0;
    QTest::newRow("first") << u"first"_s << 0;
    QTest::newRow("last") << u"last"_s << 2;
    QTest::newRow("moveTo") << u"moveTo"_s << 0;
    QTest::newRow("locate") << u"locate"_s << 2;
    // Refreshing settles the row too and keeps K1C current at 1.
    QTest::newRow("refresh") << u"refresh"_s << 1;
    // The pending row is settled first, so the new one is the fourth, at index 3, and the only row
    // not in the file.
    QTest::newRow("append") << u"append"_s << 3;
}

// Leaving a row never asks: a modified row is posted, and a new row nobody typed in is dropped.
// Both happen before the move itself. A caller must therefore expect navigation to write to the
// file and to throw if the row cannot be stored.
void TestTableCursor::navigationSettlesPendingRow()
{
    QFETCH(QString, move);
    QFETCH(int, landsOn);

    auto go = [&](TableCursor& c) {
        if (move == u"next"_s)
            c.next();
        else if (move == u"prior"_s)
            c.prior();
        else if (move == u"first"_s)
            c.first();
        else if (move == u"last"_s)
            c.last();
        else if (move == u"moveTo"_s)
            c.moveTo(0);
        else if (move == u"locate"_s)
            c.locate({u"callsign"_s}, {u"k1e"_s}, true);
        else if (move == u"refresh"_s)
            c.refresh();
        else if (move == u"append"_s)
            c.append();
    };

    { // a modified row is stored
        Roster r;
        r.members.moveTo(1);
        r.members.edit();
        r.members.setValue(u"Name"_s, u"Kept"_s);
        go(r.members);
        QCOMPARE(r.stored(u"callsign = 'K1C' AND Name = 'Kept'"_s), 1);
        // Name is not a sort key, so the stored row is still at index 1.
        QCOMPARE(r.members.valueAt(1, u"Name"_s).toString(), u"Kept"_s);
        QCOMPARE(r.members.currentIndex(), landsOn);
        QCOMPARE(r.members.state(), move == u"append"_s ? State::Insert : State::Browse);
    }
    { // an untouched new row is dropped
        Roster r;
        r.members.moveTo(1);
        r.members.insert();
        go(r.members);
        QCOMPARE(r.stored(u"1"_s), 3);
        // For append the blank row is dropped and another is added, which makes 4 and not 5.
        QCOMPARE(r.members.rowCount(), move == u"append"_s ? 4 : 3);
        QCOMPARE(r.members.currentIndex(), landsOn);
    }
}

void TestTableCursor::moveToAimsAtTheRowShown()
{
    // A grid shows A, new, C, E; clicking E (index 3) drops the untouched new row first.
    Roster r;
    r.members.moveTo(1);
    r.members.insert();
    // The index means the list as it is at the moment of the call. Once the blank row is dropped,
    // K1E is at 2, so using 3 unchanged would miss it.
    QVERIFY(r.members.moveTo(3));
    QCOMPARE(r.members.text(u"callsign"_s), u"K1E"_s);

    // The same when the pending row is stored and moves past the target.
    r.members.moveTo(0);
    r.members.edit();
    r.members.setValue(u"callsign"_s, u"K1Z"_s); // A becomes Z: C, E, Z
    QVERIFY(r.members.moveTo(1));                // C as shown
    QCOMPARE(r.members.text(u"callsign"_s), u"K1C"_s);
    // Storing K1Z moved it behind the others, so K1C went from 1 to 0 while the move was under
    // way. The index after moveTo() can thus differ from the one passed in.
    QCOMPARE(r.members.currentIndex(), 0);
    // Three rows have the indexes 0 to 2. An index outside them gives false and no exception.
    QVERIFY(!r.members.moveTo(3));
    QVERIFY(!r.members.moveTo(-1));
}

void TestTableCursor::refreshKeepsCurrentRow()
{
    Roster r;
    r.members.moveTo(2); // K1E
    {
        // A second connection stands for another program. The inner block closes it before the
        // cursor reads again.
        Connection other;
        other.open(r.db.path);
        other.exec(u"INSERT INTO members (callsign) VALUES ('K1B'); "
                   u"UPDATE members SET Name = 'Outside' WHERE callsign = 'K1E'"_s);
    }
    QSignalSpy reset(&r.members, &TableCursor::rowsReset);
    r.members.refresh();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(column(r.members, u"callsign"_s),
             (QStringList{u"K1A"_s, u"K1B"_s, u"K1C"_s, u"K1E"_s}));
    // The row is found again by what it is, not by its number: K1B came in before it, so K1E went
    // from 2 to 3 and is still current, now with its new name.
    QCOMPARE(r.members.currentIndex(), 3);
    QCOMPARE(r.members.text(u"Name"_s), u"Outside"_s);

    r.db.run(u"DELETE FROM members WHERE callsign = 'K1E'"_s);
    r.members.refresh();
    // A refresh falls back to the first row when the current one is gone.
    // takeChangeFromElsewhere() behaves differently and goes to a neighbour; see
    // changesFromElsewhere().
    QCOMPARE(r.members.currentIndex(), 0); // gone: back to the first row
}

void TestTableCursor::detailFollowsMaster()
{
    Net n;
    QCOMPARE(column(n.sessions, u"session"_s), (QStringList{u"1ADB0"_s, u"AB0D10"_s, u"AB0D10"_s}));
    QVERIFY(n.checkins.isEmpty()); // the newest session has no check-ins
    QCOMPARE(n.checkins.currentIndex(), -1);

    n.sessions.next(); // AB0D10 of 11/02/2024
    QCOMPARE(column(n.checkins, u"callsign"_s), QStringList{u"W1NOV"_s});
    // Only the date differs between the two sessions, so this fails if the detail is matched, or
    // its re-reading decided, by the session alone.
    n.sessions.next(); // AB0D10 of 01/12/2024: same identifier, other date, other check-ins
    QCOMPARE(column(n.checkins, u"callsign"_s), (QStringList{u"W1JAN"_s, u"W2JAN"_s}));
    QCOMPARE(n.checkins.currentIndex(), 0);

    // A new row of the detail carries the master's link values.
    n.checkins.append();
    QCOMPARE(n.checkins.text(u"session"_s), u"AB0D10"_s);
    QCOMPARE(n.checkins.text(u"date"_s), u"01/12/2024"_s);
    // The link values filled in by the cursor do not count as typed. An untouched new check-in is
    // therefore still dropped, not stored, when the operator moves away.
    QVERIFY(!n.checkins.isModified());
    n.checkins.setValue(u"callsign"_s, u"W3JAN"_s);
    n.checkins.setValue(u"seq"_s, QDateTime::currentDateTime());
    n.checkins.post();
    QCOMPARE(n.db.read(u"SELECT count(*) FROM checkin WHERE session = 'AB0D10' AND "
                       u"date = '01/12/2024'"_s)
                 .toInt(),
             3);

    // A session being typed in has no check-ins; dropping it shows the old ones again.
    n.sessions.insert();
    QVERIFY(n.checkins.isEmpty());
    n.sessions.setValue(u"session"_s, u"AB0D10"_s); // not stored yet: the detail does not follow
    QVERIFY(n.checkins.isEmpty());
    // The January session is current again, and its check-ins are read anew, with W3JAN among
    // them.
    n.sessions.cancel();
    QCOMPARE(n.checkins.rowCount(), 3);

    // Re-reading the master re-reads the detail.
    n.db.run(u"INSERT INTO checkin (callsign, session, date, seq) "
             u"VALUES ('W4JAN', 'AB0D10', '01/12/2024', 'x')"_s);
    // The current session stays the same here, so the detail must be read again even though its
    // link values have not changed. W4JAN makes it four rows.
    n.sessions.refresh();
    QCOMPARE(n.checkins.rowCount(), 4);

    n.sessions.close();
    QVERIFY(n.checkins.isEmpty());
}

// The detail follows what is stored in the master, not what is being typed. Changing the date does
// not touch the check-ins until post(), which then shows those of the new key.
void TestTableCursor::detailFollowsMasterPost()
{
    Net n;
    n.sessions.next(); // AB0D10 of 11/02/2024, with W1NOV
    QSignalSpy reset(&n.checkins, &TableCursor::rowsReset);
    n.sessions.edit();
    n.sessions.setValue(u"date"_s, u"01/12/2024"_s);
    QCOMPARE(reset.size(), 0);
    n.sessions.post(); // now the key of the January session
    QCOMPARE(column(n.checkins, u"callsign"_s), (QStringList{u"W1JAN"_s, u"W2JAN"_s}));

    // A new session stored with a key shows that key's check-ins.
    n.sessions.append();
    n.sessions.setValue(u"session"_s, u"NEWID"_s);
    n.sessions.setValue(u"date"_s, u"01/01/2026"_s);
    n.sessions.setValue(u"mod"_s, test::at("2026-01-01 00:00:00.000"));
    // Stored before the session itself, so that the rows are there when the post makes the detail
    // look for them.
    n.db.run(u"INSERT INTO checkin (callsign, session, date, seq) "
             u"VALUES ('W1NEW', 'NEWID', '01/01/2026', 'x')"_s);
    n.sessions.post();
    // append() put the session last, but its mod is the latest and the order is newest first, so
    // posting moves it to 0.
    QCOMPARE(n.sessions.currentIndex(), 0);
    QCOMPARE(column(n.checkins, u"callsign"_s), QStringList{u"W1NEW"_s});
}

void TestTableCursor::detailPendingEditPostedWhenMasterMoves()
{
    Net n;
    n.sessions.last(); // January
    n.checkins.edit();
    n.checkins.setValue(u"name"_s, u"Typed Before Moving"_s);
    // Moving the master posts the detail's pending edit before its rows are replaced. W1JAN is
    // therefore stored although the detail is empty afterwards.
    n.sessions.first();
    QVERIFY(n.checkins.isEmpty());
    QCOMPARE(n.db.read(u"SELECT name FROM checkin WHERE callsign = 'W1JAN'"_s).toString(),
             u"Typed Before Moving"_s);

    // A change that cannot be stored is dropped with the old rows, and the error is raised.
    n.sessions.last();
    n.checkins.edit();
    n.checkins.setValue(u"callsign"_s, QVariant());
    // The exception comes out of the master's move, yet the move has taken place: the detail is
    // empty, as fits the newest session. Code that catches it must not assume that the master is
    // still on the old row.
    QVERIFY_THROWS_EXCEPTION(DbError, n.sessions.first());
    QCOMPARE(n.checkins.state(), State::Browse);
    QVERIFY(n.checkins.isEmpty()); // matches the master's current row
}

void TestTableCursor::fieldChangeHandlerPosts()
{
    // A ticked check box is stored at once: the handler posts from inside setValue().
    Net n;
    n.sessions.last();
    int posts = 0;
    connect(&n.checkins, &TableCursor::afterPost, this, [&] { ++posts; });
    connect(&n.checkins, &TableCursor::fieldChanged, this, [&](const QString& f) {
        // post() throws when no row is being edited, so the handler asks first.
        if ((f == u"traffic"_s || f == u"chkonly"_s) && n.checkins.isEditing())
            n.checkins.post();
    });
    n.checkins.moveTo(1);
    n.checkins.edit();
    n.checkins.setValue(u"traffic"_s, true);
    // The post ran inside setValue(), so the edit is already over when setValue() returns. Another
    // setValue() at this point would throw until edit() is called again.
    QCOMPARE(n.checkins.state(), State::Browse);
    QCOMPARE(posts, 1);
    QCOMPARE(n.db.read(u"SELECT traffic FROM checkin WHERE callsign = 'W2JAN'"_s).toInt(), 1);

    // A hook that sets such a field while the post runs does not start a second post: every
    // hook runs once and one row is written.
    int hookRuns = 0;
    n.checkins.addBeforePost([&](TableCursor& c) {
        ++hookRuns;
        c.setValue(u"chkonly"_s, true);
        return true;
    });
    n.checkins.append();
    n.checkins.setValue(u"callsign"_s, u"W5NEW"_s);
    n.checkins.setValue(u"seq"_s, QDateTime::currentDateTime());
    n.checkins.post();
    // One post from the ticked box and one from the new row. The handler did call post() again
    // when the hook set chkonly, and that call must neither write, nor throw, nor emit afterPost.
    QCOMPARE(posts, 2);
    QCOMPARE(hookRuns, 1);
    QCOMPARE(n.db.read(u"SELECT count(*) FROM checkin WHERE callsign = 'W5NEW' AND chkonly = 1"_s)
                 .toInt(),
             1);

    // On a sorted cursor the row moves inside the handler; the cursor stays consistent.
    Roster r;
    connect(&r.members, &TableCursor::fieldChanged, this, [&](const QString& f) {
        if (f == u"current"_s && r.members.isEditing())
            r.members.post();
    });
    r.members.edit(); // K1A
    // Changes the sort key, but the handler waits for another field, so the row is still being
    // edited at index 0. Setting current then posts it, and K1Z goes to index 2 before setValue()
    // returns.
    r.members.setValue(u"callsign"_s, u"K1Z"_s);
    r.members.setValue(u"current"_s, true);
    QCOMPARE(r.members.state(), State::Browse);
    QCOMPARE(r.members.currentIndex(), 2);
    QCOMPARE(r.members.text(u"callsign"_s), u"K1Z"_s);
    QCOMPARE(r.stored(u"callsign = 'K1Z' AND current = 1"_s), 1);
}

void TestTableCursor::locate_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("found");

    QTest::newRow("exact") << QStringList{u"callsign"_s} << QVariantList{u"K1E"_s} << false << 2;
    QTest::newRow("other case, ignoring case")
        << QStringList{u"callsign"_s} << QVariantList{u"k1e"_s} << true << 2;
    QTest::newRow("other case, exact")
        << QStringList{u"callsign"_s} << QVariantList{u"k1e"_s} << false << -1;
    // Ignoring case applies to each field of the search, and all fields must match: the name is
    // given in capitals here.
    QTest::newRow("two fields") << QStringList{u"callsign"_s, u"Name"_s}
                                << QVariantList{u"K1C"_s, u"NAME OF K1C"_s} << true << 1;
    QTest::newRow("two fields, one differs")
        << QStringList{u"callsign"_s, u"Name"_s} << QVariantList{u"K1C"_s, u"Name of K1E"_s} << true
        << -1;
    // The file holds 1 and the search passes true. The comparison is made on values of the field's
    // type, so the two are equal.
    QTest::newRow("flag") << QStringList{u"current"_s} << QVariantList{true} << false << 1;
    QTest::newRow("part is no match")
        << QStringList{u"callsign"_s} << QVariantList{u"K1"_s} << true << -1;
}

void TestTableCursor::locate()
{
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, values);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, found);

    Roster r;
    r.db.run(u"UPDATE members SET current = 1 WHERE callsign = 'K1C'"_s);
    r.members.refresh();
    r.members.moveTo(0);
    QCOMPARE(r.members.find(fields, values, caseInsensitive), found);
    // find() only gives the index. locate() below uses the same search and moves there; when
    // nothing is found it returns false and leaves the current row alone.
    QCOMPARE(r.members.currentIndex(), 0); // find does not move
    QCOMPARE(r.members.locate(fields, values, caseInsensitive), found >= 0);
    QCOMPARE(r.members.currentIndex(), found >= 0 ? found : 0);
}

void TestTableCursor::findFindsEverySpellingOfACallsign_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("caseInsensitive");

    QTest::newRow("upper case") << u"W1AW"_s << true;
    QTest::newRow("lower case") << u"w1aw"_s << true;
    QTest::newRow("exact, stored in mixed case") << u"W1aW"_s << false;
    // The Kelvin sign, U+212A, is equal to k when case is ignored. The search must return the row
    // stored with it along with k1k and K1K, three rows in all.
    QTest::newRow("k and the Kelvin sign") << u"K1K"_s << true;
    // The long s, U+017F, is equal to s when case is ignored. Only that spelling and s1s are
    // stored, so both must be found without an exact S1S in the table.
    QTest::newRow("long s") << u"S1S"_s << true;
    QTest::newRow("nobody") << u"N0NE"_s << true;
    // SQLite's NOCASE folds only ASCII letters and would not match É with the stored é. The search
    // has to follow Qt's rules here.
    QTest::newRow("not plain ASCII") << u"K1\u00c9"_s << true;
}

// Whatever quick way the search takes to find call signs, its result must equal a plain comparison
// of each row.
void TestTableCursor::findFindsEverySpellingOfACallsign()
{
    QFETCH(QString, call);
    QFETCH(bool, caseInsensitive);

    // Rows stored before call signs were kept in upper case, spread among others.
    Roster r;
    for (const QString& stored :
         {u"w1aw"_s, u"W1AW"_s, u"W1aW"_s, u"W1AWX"_s, u"W1AW"_s, u"K1\u212a"_s, u"k1k"_s, u"K1K"_s,
          u"K1\u00e9"_s, u"\u017f1S"_s, u"s1s"_s, u"W0AA"_s, u"ZZ9Z"_s})
        r.db.run(u"INSERT INTO members (callsign, Name, current) VALUES (?, 'X', 0)"_s, {stored});
    r.members.refresh();
    // The expected rows are worked out by comparing each shown value with QString::compare(). For
    // W1AW, ignoring case, that gives four rows; W1AWX is longer and is left out.
    const QStringList calls = column(r.members, u"callsign"_s);
    QList<int> expected;
    for (int row = 0; row < calls.size(); ++row)
        if (calls.at(row).compare(call,
                                  caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            expected << row;

    QCOMPARE(r.members.findAll({u"callsign"_s}, {call}, caseInsensitive), expected);
    QCOMPARE(r.members.find({u"callsign"_s}, {call}, caseInsensitive),
             expected.isEmpty() ? -1 : expected.constFirst());
    // With a second field the search must still find the same first row. The added rows all have
    // the name X, which x matches because case is ignored.
    if (caseInsensitive)
        QCOMPARE(r.members.find({u"callsign"_s, u"Name"_s}, {call, u"x"_s}, true),
                 expected.isEmpty() ? -1 : expected.constFirst());
    // A new row not yet in its place is searched too.
    r.members.append();
    r.members.setValue(u"callsign"_s, call);
    // The pending row is not in the file, so a search made only with SQL would miss it. Even N0NE,
    // which no stored row has, is found once here.
    QCOMPARE(r.members.findAll({u"callsign"_s}, {call}, caseInsensitive).size(),
             expected.size() + 1);
    r.members.cancel();
}

// A helper process stores a row through its own cursor and is then killed. The row must be in the
// file when post() returns and must not depend on an orderly shutdown.
void TestTableCursor::postedRowSurvivesKill()
{
    test::NetDb db;
    // The parent lets go of the file first, so the helper works on it alone and the check below
    // starts with a fresh connection.
    db.conn.close();
    QProcess child;
    child.start(QStringLiteral(VANDREL_POSTKILL_HELPER), {db.path, u"K0KIL"_s});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // it really died without cleaning up
    // Kept as the failure message: if the row is missing, the helper's own error output says why.
    const QByteArray said = child.readAllStandardError();

    Connection conn;
    conn.openExisting(db.path, u"members"_s);
    QVERIFY2(conn.scalar(u"SELECT Name FROM members WHERE callsign = 'K0KIL'"_s) ==
                 QVariant(u"Killed Right After"_s),
             said.constData());
}

// The macro needs only the class declaration, so test bodies may follow it. The GUILESS form
// starts a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestTableCursor)
namespace {

// Changes from elsewhere are told by rowid, so the tests look it up by call sign. The row must
// exist at that moment: for a deletion, ask before deleting. The table name is joined into the
// text because SQLite cannot bind names.
qint64 rowidOf(const test::NetDb& db, const QString& table, const QString& call)
{
    return db.read(u"SELECT rowid FROM "_s + table + u" WHERE callsign = ?"_s, {call}).toLongLong();
}

} // namespace

void TestTableCursor::changesFromElsewhere()
{
    // Another station stores, changes and deletes rows: each is put in its place with the
    // finer notifications, never a reset, and the row the operator was on stays current.
    Roster r; // K1A, K1C, K1E
    QVERIFY(r.members.moveTo(1));
    SignalLog log(r.members);
    const auto take = [&](const QString& call) {
        r.members.takeChangeFromElsewhere(rowidOf(r.db, u"members"_s, call));
    };

    r.db.run(u"INSERT INTO members (callsign, Name) VALUES ('K1B', 'New')"_s);
    take(u"K1B"_s);
    QCOMPARE(column(r.members, u"callsign"_s),
             (QStringList{u"K1A"_s, u"K1B"_s, u"K1C"_s, u"K1E"_s}));
    QCOMPARE(r.members.text(u"callsign"_s), u"K1C"_s);
    // K1B goes in at 1, before the current K1C, whose index grows from 1 to 2. The row is the
    // same, but currentChanged is needed because its number is not.
    QCOMPARE(log.take(), (QStringList{u"inserted:1"_s, u"current:2"_s, u"data"_s}));

    r.db.run(u"UPDATE members SET callsign = 'K0Z' WHERE callsign = 'K1E'"_s);
    take(u"K0Z"_s);
    QCOMPARE(column(r.members, u"callsign"_s),
             (QStringList{u"K0Z"_s, u"K1A"_s, u"K1B"_s, u"K1C"_s}));
    // The row is moved first and told as updated at its new index, 0. K1C is pushed from 2 to 3 by
    // this and stays current.
    QCOMPARE(log.take(), (QStringList{u"moved:3>0"_s, u"updated:0"_s, u"current:3"_s, u"data"_s}));

    r.db.run(u"UPDATE members SET Name = 'Renamed' WHERE callsign = 'K1A'"_s);
    take(u"K1A"_s);
    QCOMPARE(r.members.valueAt(1, u"Name"_s).toString(), u"Renamed"_s);
    // The renamed row is not the current one and keeps its place, so no move and no currentChanged
    // are told.
    QCOMPARE(log.take(), (QStringList{u"updated:1"_s, u"data"_s}));

    // The current row deleted: the one before it becomes current (it was the last).
    const qint64 current = rowidOf(r.db, u"members"_s, u"K1C"_s);
    r.db.run(u"DELETE FROM members WHERE callsign = 'K1C'"_s);
    r.members.takeChangeFromElsewhere(current);
    QCOMPARE(r.members.text(u"callsign"_s), u"K1B"_s);
    QCOMPARE(log.take(), (QStringList{u"removed:3"_s, u"current:2"_s, u"data"_s}));
    // A row gone before it was ever shown changes nothing.
    r.members.takeChangeFromElsewhere(current);
    QVERIFY(log.take().isEmpty());
}

// Changes that arrive during an edit are put off until post() or cancel(). The two endings differ:
// posting overwrites what the other station stored, while cancelling shows it.
void TestTableCursor::changeFromElsewhereWaitsForTheEdit()
{
    Roster r;
    r.members.edit();
    r.members.setValue(u"Name"_s, u"Mine"_s);
    r.db.run(u"UPDATE members SET Name = 'Theirs' WHERE callsign = 'K1A'"_s);
    r.db.run(u"INSERT INTO members (callsign, Name) VALUES ('K1B', 'New')"_s);
    r.members.takeChangeFromElsewhere(rowidOf(r.db, u"members"_s, u"K1A"_s));
    r.members.takeChangeFromElsewhere(rowidOf(r.db, u"members"_s, u"K1B"_s));
    // What the operator typed stays while typing, and nothing moves under it.
    QCOMPARE(r.members.text(u"Name"_s), u"Mine"_s);
    // Even K1B, which has nothing to do with the edited row, stays out for now: taking it in could
    // shift the rows under the operator.
    QCOMPARE(r.members.fetchedCount(), 3);
    // Stored, the later store wins; the waiting row comes in.
    r.members.post();
    QCOMPARE(r.stored(u"callsign = 'K1A' AND Name = 'Mine'"_s), 1);
    QCOMPARE(r.members.text(u"Name"_s), u"Mine"_s);
    QCOMPARE(column(r.members, u"callsign"_s),
             (QStringList{u"K1A"_s, u"K1B"_s, u"K1C"_s, u"K1E"_s}));

    // Cancelled, the row shows what the other station stored meanwhile.
    r.members.edit();
    r.members.setValue(u"Name"_s, u"Mine again"_s);
    r.db.run(u"UPDATE members SET Name = 'Theirs again' WHERE callsign = 'K1A'"_s);
    r.members.takeChangeFromElsewhere(rowidOf(r.db, u"members"_s, u"K1A"_s));
    // Putting back the values from before the edit would show "Mine", which the file no longer
    // holds. The waiting change has to be taken in after the cancel.
    r.members.cancel();
    QCOMPARE(r.members.text(u"Name"_s), u"Theirs again"_s);
    QCOMPARE(r.members.state(), State::Browse);
}

void TestTableCursor::detailTakesOnlyItsMastersRowsFromElsewhere()
{
    Net n;
    QVERIFY(n.sessions.locate({u"session"_s, u"date"_s}, {u"AB0D10"_s, u"01/12/2024"_s}, false));
    QCOMPARE(column(n.checkins, u"callsign"_s), (QStringList{u"W1JAN"_s, u"W2JAN"_s}));
    const QString insert = u"INSERT INTO checkin (callsign, session, date, seq) VALUES (?, "
                           u"'AB0D10', ?, '2024-01-01 00:01:00.000')"_s;
    // The first new check-in matches the current session in both link fields. The second has the
    // same session but the November date, so telling the detail of it must change nothing.
    n.db.run(insert, {u"W3JAN"_s, u"01/12/2024"_s});
    n.db.run(insert, {u"W2NOV"_s, u"11/02/2024"_s});
    n.checkins.takeChangeFromElsewhere(rowidOf(n.db, u"checkin"_s, u"W3JAN"_s));
    n.checkins.takeChangeFromElsewhere(rowidOf(n.db, u"checkin"_s, u"W2NOV"_s));
    QCOMPARE(column(n.checkins, u"callsign"_s), (QStringList{u"W1JAN"_s, u"W2JAN"_s, u"W3JAN"_s}));
    // A check-in moved to the other session with the same identifier leaves this one.
    n.db.run(u"UPDATE checkin SET date = '11/02/2024' WHERE callsign = 'W2JAN'"_s);
    // The row was shown and still exists, but it no longer matches the master. For this cursor
    // that is the same as a deletion.
    n.checkins.takeChangeFromElsewhere(rowidOf(n.db, u"checkin"_s, u"W2JAN"_s));
    QCOMPARE(column(n.checkins, u"callsign"_s), (QStringList{u"W1JAN"_s, u"W3JAN"_s}));
}

void TestTableCursor::partlyReadCursorLeavesLaterRowsForTheRest()
{
    Roster r;
    // A second cursor on the same connection, because the fetch size has to be set before opening
    // and the Roster's own cursor is already open.
    TableCursor c{u"members"_s, data::memberFields(), {{u"callsign"_s}}};
    c.setFetchSize(2);
    c.setConnection(&r.db.conn);
    c.open();
    // Two of the three rows are read, K1A and K1C; K1E is still to come.
    QVERIFY(c.canFetchMore());
    r.db.run(u"INSERT INTO members (callsign) VALUES ('K1B'), ('K1Z')"_s);
    c.takeChangeFromElsewhere(rowidOf(r.db, u"members"_s, u"K1B"_s));
    c.takeChangeFromElsewhere(rowidOf(r.db, u"members"_s, u"K1Z"_s));
    // K1B sorts among the rows read; K1Z after them, with the rows still to be read.
    QCOMPARE(c.fetchedCount(), 3);
    QVERIFY(c.canFetchMore());
    QCOMPARE(column(c, u"callsign"_s),
             (QStringList{u"K1A"_s, u"K1B"_s, u"K1C"_s, u"K1E"_s, u"K1Z"_s}));
}

void TestTableCursor::resyncTakesEveryDifferenceInPlace()
{
    // Changes nobody told one by one (made while the shared database was out of reach) are
    // taken in together: no reset, the current row stays current, a pending edit waits.
    Roster r; // K1A, K1C, K1E
    // K1C is made current because it is the one row that keeps its call sign while the rows around
    // it are deleted, added and renamed.
    QVERIFY(r.members.moveTo(1));
    r.db.run(u"DELETE FROM members WHERE callsign = 'K1A'"_s);
    r.db.run(u"INSERT INTO members (callsign) VALUES ('K1B')"_s);
    r.db.run(u"UPDATE members SET callsign = 'K0Z' WHERE callsign = 'K1E'"_s);
    r.db.run(u"UPDATE members SET Name = 'Changed' WHERE callsign = 'K1C'"_s);
    r.members.edit();
    r.members.setValue(u"location"_s, u"Typed"_s);
    // Attached after the edit has begun, so an empty log shows that resync() told nothing while
    // the edit was pending.
    SignalLog log(r.members);
    r.members.resync();
    QVERIFY(log.take().isEmpty());
    r.members.cancel();
    const QStringList signalsAfterCancel = log.take();
    // Only some signals are looked for, so the order in which the separate differences are taken
    // in stays free. What counts is that no reset is told, since a reset makes a view rebuild all
    // its rows.
    QVERIFY(!signalsAfterCancel.contains(u"reset"_s));
    QCOMPARE(column(r.members, u"callsign"_s), (QStringList{u"K0Z"_s, u"K1B"_s, u"K1C"_s}));
    QCOMPARE(r.members.text(u"callsign"_s), u"K1C"_s);
    QCOMPARE(r.members.text(u"Name"_s), u"Changed"_s);
    // K1A was the first row, hence index 0. K1C ends at index 2, behind K0Z and K1B, and is still
    // the current row.
    QVERIFY(signalsAfterCancel.contains(u"removed:0"_s));
    QVERIFY(signalsAfterCancel.contains(u"current:2"_s));

    // Nothing changed: nothing told but the data.
    r.members.resync();
    QCOMPARE(log.take(), (QStringList{u"data"_s}));
}

#include "tst_tablecursor.moc"
