#include "core/app/errors.h"
#include "core/data/outbox.h"
#include "core/data/sqlite.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;
using namespace Qt::Literals::StringLiterals;
using data::Outbox;

class TestOutbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsKeptInOrderAcrossReopening();
    void damagedRowIsSetAsideAndTheOthersGo();
    void changesQueuedForANewRow();
};

void TestOutbox::rowsKeptInOrderAcrossReopening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"outbox.db"_s);
    const QStringList fields{u"callsign"_s, u"name"_s, u"member"_s, u"seq"_s, u"count"_s};
    const QDateTime at(QDate(2026, 7, 3), QTime(19, 5, 9, 45));
    {
        Outbox box;
        box.open(path);
        QCOMPARE(box.count(), 0);
        box.add(u"u1"_s, u"checkin"_s, fields, {u"K9XYZ"_s, u"Jöhn Smith"_s, true, at, 7});
        box.add(u"u2"_s, u"checkin"_s, fields, {u"N0CALL"_s, QVariant(), false, at, 0});
        box.add(u"u3"_s, u"checkin"_s, fields, {u"W1AW"_s, u""_s, false, at, -1});
        // A station's identifier is queued once.
        QVERIFY_THROWS_EXCEPTION(
            DbError, box.add(u"u2"_s, u"checkin"_s, fields, {u"X"_s, u"Y"_s, false, at, 0}));
    }
    // A new run finds what the last one queued, in the order it was queued.
    Outbox box;
    box.open(path);
    QCOMPARE(box.count(), 3);
    box.remove(u"u2"_s);
    const std::vector<data::OutboxRow> rows = box.pending();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].uid, u"u1"_s);
    QCOMPARE(rows[1].uid, u"u3"_s);
    QVERIFY(rows[0].seq < rows[1].seq);
    QCOMPARE(rows[0].table, u"checkin"_s);
    QCOMPARE(rows[0].fields, fields);
    QCOMPARE(rows[0].values,
             (QVariantList{u"K9XYZ"_s, u"Jöhn Smith"_s, true, data::dateTimeToText(at), 7}));
    // Null and empty text stay apart, as do false and 0.
    QCOMPARE(rows[1].values, (QVariantList{u"W1AW"_s, u""_s, false, data::dateTimeToText(at), -1}));
    QVERIFY(!box.pending()[1].values[1].isNull());
}

void TestOutbox::damagedRowIsSetAsideAndTheOthersGo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"outbox.db"_s);
    const QStringList fields{u"callsign"_s, u"seq"_s};
    {
        Outbox box;
        box.open(path);
        box.add(u"u1"_s, u"checkin"_s, fields, {u"K9XYZ"_s, u"2026-07-03 19:06:00.000"_s});
        box.add(u"u2"_s, u"checkin"_s, fields, {u"N3GHI"_s, u"2026-07-03 19:06:30.000"_s});
        box.add(u"u3"_s, u"checkin"_s, fields, {u"W1AW"_s, u"2026-07-03 19:07:00.000"_s});
    }
    data::Connection raw;
    raw.open(path);
    raw.exec(u"UPDATE outbox SET vals = substr(vals, 1, 12) WHERE uid = 'u2'"_s);
    raw.close();

    Outbox box;
    box.open(path);
    QStringList told;
    const std::vector<data::OutboxRow> rows = box.pending(&told);
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(Outbox::describe(rows[0]), u"K9XYZ (19:06:00)"_s);
    QCOMPARE(Outbox::describe(rows[1]), u"W1AW (19:07:00)"_s);
    // Named by what can still be read of it, and kept whole beside the queue.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(u"[\"N3GHI\""_s) && told[0].contains(path), qPrintable(told[0]));
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.setAsideCount(), 1);
    raw.open(path);
    QCOMPARE(raw.scalar(u"SELECT uid || ' ' || vals FROM setaside"_s).toString(),
             u"u2 [\"N3GHI\",\"20"_s);
    // Set aside once: the next look finds the queue sound.
    told.clear();
    QCOMPARE(box.pending(&told).size(), std::size_t(2));
    QVERIFY(told.isEmpty());
}

void TestOutbox::changesQueuedForANewRow()
{
    // A change names a new row by its provisional identifier; once the row went, the server's
    // identifier is kept for what is still queued for it, across a reopening, and dropped
    // when nothing names it any more.
    QTemporaryDir dir;
    Outbox box;
    box.open(dir.filePath(u"outbox.db"_s));
    const QStringList fields{u"callsign"_s, u"traffic"_s};
    const qint64 kept = box.add(u"u1"_s, u"checkin"_s, fields, {u"K9XYZ"_s, false});
    const qint64 gone = box.add(u"u2"_s, u"checkin"_s, fields, {u"W1AW"_s, false});
    const qint64 provisional = data::provisionalRowidBase + kept;
    const qint64 tick = box.addChange(data::OutboxRow::Op::Update, u"u3"_s, u"checkin"_s,
                                      provisional, fields, {u"K9XYZ"_s, true});
    const qint64 deletion = box.addChange(data::OutboxRow::Op::Delete, u"u4"_s, u"checkin"_s,
                                          data::provisionalRowidBase + gone, {}, {});
    box.addChange(data::OutboxRow::Op::Update, u"u5"_s, u"checkin"_s, provisional, fields,
                  {u"K9XYZ"_s, false});
    // A check-in deleted before it went no longer waits.
    QCOMPARE(box.countNew(u"checkin"_s), 1);
    QCOMPARE(box.count(), 5);
    std::vector<data::OutboxRow> rows = box.pending();
    QCOMPARE(rows[2].op, data::OutboxRow::Op::Update);
    QCOMPARE(rows[2].target, provisional);
    QCOMPARE(rows[3].op, data::OutboxRow::Op::Delete);
    QVERIFY(rows[3].fields.isEmpty());

    box.drop({gone, deletion});
    box.sent(rows[0], 42, {tick});
    QCOMPARE(box.serverRowid(provisional), std::optional<qint64>(42));
    const data::OutboxSnapshot snap = box.snapshot();
    QCOMPARE(snap.rows.size(), std::size_t(1));
    QCOMPARE(snap.rows[0].uid, u"u5"_s);
    QCOMPARE(snap.serverRowid.value(provisional), 42);
    box.close();
    box.open(dir.filePath(u"outbox.db"_s));
    QCOMPARE(box.serverRowid(provisional), std::optional<qint64>(42));
    box.remove(u"u5"_s);
    box.close();
    box.open(dir.filePath(u"outbox.db"_s));
    QCOMPARE(box.serverRowid(provisional), std::nullopt);
}

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
