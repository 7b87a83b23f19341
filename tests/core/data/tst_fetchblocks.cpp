// A cursor that reads its rows in blocks: the first rows in presentation order at open, the
// rest when a view scrolls on or anything asks about rows not read yet, with the same answers
// as a cursor that read everything.
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"
#include "core/data/tablemodel.h"
#include "netdbfixture.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;

namespace {

// Seven sessions; two share a stamp (the older rowid comes first) and one has none (last).
struct History
{
    History()
    {
        const QList<QVariantList> rows = {
            {u"S3"_s, u"03/01/2024"_s, u"2024-03-01 19:00:00.000"_s},
            {u"S7"_s, u"07/01/2024"_s, u"2024-07-01 19:00:00.000"_s},
            {u"S1"_s, u"01/01/2024"_s, u"2024-01-01 19:00:00.000"_s},
            {u"S5"_s, u"05/01/2024"_s, u"2024-05-01 19:00:00.000"_s},
            {u"S5B"_s, u"05/01/2024"_s, u"2024-05-01 19:00:00.000"_s},
            {u"S0"_s, u"01/01/2000"_s, QVariant()},
            {u"S6"_s, u"06/01/2024"_s, u"2024-06-01 19:00:00.000"_s},
        };
        for (const QVariantList& r : rows)
            db.run(u"INSERT INTO sessions (session, date, mod) VALUES (?, ?, ?)"_s, r);
        db.run(u"INSERT INTO checkin (callsign, session, date, seq) "
               u"VALUES ('W1OLD', 'S1', '01/01/2024', '2024-01-01 19:01:00.000')"_s);
        for (TableCursor* c : {&sessions, &checkins})
            c->setConnection(&db.conn);
        checkins.setMaster(&sessions, {u"session"_s, u"date"_s});
    }
    void open(int fetchSize)
    {
        sessions.setFetchSize(fetchSize);
        sessions.open();
        checkins.open();
    }
    QStringList shown() const // the rows read so far, without reading more
    {
        QStringList ids;
        for (int r = 0; r < sessions.fetchedCount(); ++r)
            ids << sessions.valueAt(r, u"session"_s).toString();
        return ids;
    }

    test::NetDb db;
    TableCursor sessions{u"sessions"_s, data::sessionFields(), {{u"mod"_s, true}}};
    TableCursor checkins{u"checkin"_s, data::checkinFields(), {}};
};

const QStringList kAll = {u"S7"_s, u"S6"_s, u"S5"_s, u"S5B"_s, u"S3"_s, u"S1"_s, u"S0"_s};

} // namespace

class TestFetchBlocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRowsThenTheRest_data();
    void firstRowsThenTheRest();
    void questionsAboutAllRowsReadTheRest_data();
    void questionsAboutAllRowsReadTheRest();
    void postFindsItsPlaceAmongRowsNotRead();
    void tableChangedUnderTheRowsRead();
    void modelShowsRowsAsRead();
    void prefetchedRowsJoin_data();
    void prefetchedRowsJoin();
    void cursorGoneBeforeItsRowsJoin();
};

void TestFetchBlocks::firstRowsThenTheRest_data()
{
    QTest::addColumn<int>("fetchSize");
    QTest::addColumn<bool>("more");
    QTest::newRow("everything at once") << 0 << false;
    QTest::newRow("one row") << 1 << true;
    QTest::newRow("cut between equal stamps") << 3 << true;
    QTest::newRow("all but the one without a stamp") << 6 << true;
    QTest::newRow("exactly all") << 7 << false;
    QTest::newRow("more than all") << 50 << false;
}

void TestFetchBlocks::firstRowsThenTheRest()
{
    QFETCH(int, fetchSize);
    QFETCH(bool, more);
    History h;
    h.open(fetchSize);
    const int first = fetchSize > 0 ? std::min<int>(fetchSize, kAll.size()) : kAll.size();
    QCOMPARE(h.shown(), kAll.mid(0, first));
    QCOMPARE(h.sessions.canFetchMore(), more);
    QCOMPARE(h.sessions.currentIndex(), 0);
    QCOMPARE(h.sessions.text(u"session"_s), u"S7"_s);

    QSignalSpy fetched(&h.sessions, &TableCursor::rowsFetched);
    QSignalSpy reset(&h.sessions, &TableCursor::rowsReset);
    h.sessions.fetchMore();
    QCOMPARE(h.shown(), kAll);
    QVERIFY(!h.sessions.canFetchMore());
    QCOMPARE(reset.size(), 0);
    QCOMPARE(fetched.size(), more ? 1 : 0);
    if (more) {
        QCOMPARE(fetched.at(0).at(0).toInt(), first);
        QCOMPARE(fetched.at(0).at(1).toInt(), kAll.size() - 1);
    }

    // Re-reading starts again from the first rows, keeping the current one when it is there.
    h.sessions.moveTo(1);
    h.sessions.refresh();
    QCOMPARE(h.shown(), kAll.mid(0, first));
    QCOMPARE(h.sessions.text(u"session"_s), first > 1 ? u"S6"_s : u"S7"_s);
}

void TestFetchBlocks::questionsAboutAllRowsReadTheRest_data()
{
    QTest::addColumn<std::function<void(TableCursor&)>>("ask");
    QTest::addColumn<QString>("current");
    QTest::newRow("rowCount") << std::function([](TableCursor& c) { QCOMPARE(c.rowCount(), 7); })
                              << u"S7"_s;
    QTest::newRow("last") << std::function([](TableCursor& c) { QVERIFY(c.last()); }) << u"S0"_s;
    QTest::newRow("locate past the rows read")
        << std::function([](TableCursor& c) { QVERIFY(c.locate({u"session"_s}, {u"s1"_s}, true)); })
        << u"S1"_s;
    QTest::newRow("find") << std::function([](TableCursor& c) {
        QCOMPARE(c.find({u"session"_s}, {u"S0"_s}, false), 6);
    }) << u"S7"_s;
    QTest::newRow("next past the rows read") << std::function([](TableCursor& c) {
        QVERIFY(c.next());
        QVERIFY(c.next());
    }) << u"S5"_s;
    QTest::newRow("moveTo past the rows read")
        << std::function([](TableCursor& c) { QVERIFY(c.moveTo(5)); }) << u"S1"_s;
    QTest::newRow("valueAt past the rows read") << std::function([](TableCursor& c) {
        QCOMPARE(c.valueAt(4, u"session"_s).toString(), u"S3"_s);
    }) << u"S7"_s;
    QTest::newRow("emptied by deletes") << std::function([](TableCursor& c) {
        c.remove();
        c.remove();
        QVERIFY(!c.isEmpty());
        QVERIFY(c.first());
    }) << u"S5"_s;
}

void TestFetchBlocks::questionsAboutAllRowsReadTheRest()
{
    QFETCH(std::function<void(TableCursor&)>, ask);
    QFETCH(QString, current);
    History h;
    h.open(2);
    QVERIFY(h.sessions.canFetchMore());
    ask(h.sessions);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(h.sessions.text(u"session"_s), current);
    QVERIFY(!h.sessions.canFetchMore());
    QStringList expected = kAll;
    if (qstrcmp(QTest::currentDataTag(), "emptied by deletes") == 0)
        expected = kAll.mid(2);
    QCOMPARE(h.shown(), expected);
    // The detail follows the master to rows that were not read at first.
    if (current == u"S1"_s)
        QCOMPARE(h.checkins.text(u"callsign"_s), u"W1OLD"_s);
}

void TestFetchBlocks::postFindsItsPlaceAmongRowsNotRead()
{
    History h;
    h.open(2);
    // A new newest session goes first without reading the others.
    h.sessions.insert();
    h.sessions.setValue(u"session"_s, u"S8"_s);
    h.sessions.setValue(u"mod"_s, test::at("2024-08-01 19:00:00.000"));
    h.sessions.post();
    QCOMPARE(h.sessions.currentIndex(), 0);
    QVERIFY(h.sessions.canFetchMore());
    QCOMPARE(h.shown(), (QStringList{u"S8"_s, u"S7"_s, u"S6"_s}));

    // Made older than the rows read, the session moves among the rows not read yet.
    h.sessions.edit();
    h.sessions.setValue(u"mod"_s, test::at("2024-02-01 19:00:00.000"));
    h.sessions.post();
    QVERIFY(!h.sessions.canFetchMore());
    QCOMPARE(h.shown(), (QStringList{u"S7"_s, u"S6"_s, u"S5"_s, u"S5B"_s, u"S3"_s, u"S8"_s, u"S1"_s,
                                     u"S0"_s}));
    QCOMPARE(h.sessions.text(u"session"_s), u"S8"_s);
    QCOMPARE(h.db.read(u"SELECT mod FROM sessions WHERE session = 'S8'"_s).toString(),
             u"2024-02-01 19:00:00.000"_s);

    // Appending puts the row after all rows, so all are read first.
    h.sessions.refresh();
    QVERIFY(h.sessions.canFetchMore());
    h.sessions.append();
    QCOMPARE(h.sessions.currentIndex(), 8);
    QCOMPARE(h.sessions.fetchedCount(), 9);
}

void TestFetchBlocks::tableChangedUnderTheRowsRead()
{
    History h;
    h.open(2);
    h.sessions.moveTo(1); // S6
    h.sessions.edit();
    h.sessions.setValue(u"netname"_s, u"Typed, not stored"_s);
    // Another program stores a session that sorts among the rows already read.
    Connection other;
    other.open(h.db.path);
    other.exec(u"INSERT INTO sessions (session, date, mod) "
               u"VALUES ('S65', '06/15/2024', '2024-06-15 19:00:00.000')"_s);
    QSignalSpy reset(&h.sessions, &TableCursor::rowsReset);
    QCOMPARE(h.sessions.rowCount(), 8);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(h.shown(), (QStringList{u"S7"_s, u"S65"_s, u"S6"_s, u"S5"_s, u"S5B"_s, u"S3"_s,
                                     u"S1"_s, u"S0"_s}));
    // The row being edited keeps what was typed.
    QCOMPARE(h.sessions.state(), TableCursor::State::Edit);
    QCOMPARE(h.sessions.text(u"session"_s), u"S6"_s);
    QCOMPARE(h.sessions.text(u"netname"_s), u"Typed, not stored"_s);
    h.sessions.post();
    QCOMPARE(h.db.read(u"SELECT netname FROM sessions WHERE session = 'S6'"_s).toString(),
             u"Typed, not stored"_s);
}

void TestFetchBlocks::modelShowsRowsAsRead()
{
    History h;
    h.open(3);
    TableModel model(&h.sessions, {{u"Session"_s, u"session"_s}});
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.canFetchMore({}));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.fetchMore({});
    QCOMPARE(model.rowCount(), 7);
    QVERIFY(!model.canFetchMore({}));
    QCOMPARE(reset.size(), 0);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QCOMPARE(inserted.at(0).at(2).toInt(), 6);
    for (int r = 0; r < kAll.size(); ++r)
        QCOMPARE(model.index(r, 0).data().toString(), kAll.at(r));

    // A question about all rows asked elsewhere reaches the model the same way.
    h.sessions.refresh();
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(h.sessions.last());
    QCOMPARE(model.rowCount(), 7);
    QCOMPARE(model.index(6, 0).data().toString(), u"S0"_s);
}

void TestFetchBlocks::prefetchedRowsJoin_data()
{
    // What happens between the start of the helper and the moment its rows could join, and
    // the rows shown in the end.
    QTest::addColumn<std::function<void(TableCursor&)>>("meanwhile");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing: they join when the helper is done")
        << std::function([](TableCursor&) {}) << kAll;
    QTest::newRow("a question about all rows: it waits for them")
        << std::function([](TableCursor& c) { QCOMPARE(c.rowCount(), 7); }) << kAll;
    // The helper has read the table before the change: its rows are stale and must not join.
    QTest::newRow("a row deleted") << std::function([](TableCursor& c) {
        QTest::qSleep(200);
        c.remove();
    }) << kAll.mid(1);
    QTest::newRow("a row stored") << std::function([](TableCursor& c) {
        QTest::qSleep(200);
        c.insert();
        c.setValue(u"session"_s, u"S8"_s);
        c.setValue(u"mod"_s, test::at("2024-08-01 19:00:00.000"));
        c.post();
    }) << QStringList{u"S8"_s, u"S7"_s, u"S6"_s, u"S5"_s, u"S5B"_s, u"S3"_s, u"S1"_s, u"S0"_s};
}

void TestFetchBlocks::prefetchedRowsJoin()
{
    QFETCH(std::function<void(TableCursor&)>, meanwhile);
    QFETCH(QStringList, expected);
    History h;
    h.open(2);
    QSignalSpy fetched(&h.sessions, &TableCursor::rowsFetched);
    h.sessions.prefetch();
    QVERIFY(h.sessions.isPrefetching());
    meanwhile(h.sessions);
    QTRY_VERIFY(!h.sessions.isPrefetching());
    // Stale rows leave the rest to be read when needed; either way each row shows once.
    QCOMPARE(h.sessions.rowCount(), expected.size());
    QCOMPARE(h.shown(), expected);
    QCOMPARE(fetched.size(), 1);
    QCOMPARE(fetched.at(0).at(1).toInt(), expected.size() - 1);
    QCOMPARE(h.db.read(u"SELECT count(*) FROM sessions"_s).toInt(), expected.size());
}

void TestFetchBlocks::cursorGoneBeforeItsRowsJoin()
{
    History h;
    // Enough rows that the helper is still reading when the cursor goes.
    h.db.run(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
             u" INSERT INTO sessions (session, date, mod) SELECT 'X' || i, '01/01/2020',"
             u" '2020-01-01 19:00:00.000' FROM n"_s);
    auto* cursor = new TableCursor(u"sessions"_s, data::sessionFields(), {{u"mod"_s, true}});
    cursor->setConnection(&h.db.conn);
    cursor->setFetchSize(2);
    cursor->open();
    cursor->prefetch();
    QVERIFY(cursor->isPrefetching());
    // The helper's hand-back, posted to the cursor, must not reach it once it is gone: the
    // events go round for longer than the helper would need to post it.
    delete cursor;
    QTest::qWait(1500);
    QCOMPARE(h.db.read(u"SELECT count(*) FROM sessions"_s).toInt(), kAll.size() + 20000);
}

QTEST_GUILESS_MAIN(TestFetchBlocks)
#include "tst_fetchblocks.moc"
