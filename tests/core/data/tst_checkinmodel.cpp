// The check-in grid's model over the net store: it shows what the store holds and follows each
// announced change one row at a time (a late check-in put at its place, a row that moves, a
// row removed), never by a reset; a tick is a command, and one the store refuses leaves the
// row as stored.
#include "core/app/clock.h"
#include "core/data/checkinmodel.h"
#include "core/data/rowstore.h"
#include "netdbfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Env
{
    Env() : rows(db.conn), store(rows, clock), model(store)
    {
        Session s;
        s.id = u"0106A"_s;
        s.date = u"01/06/2026"_s;
        s.netName = u"County Net"_s;
        store.startSession(s);
        Session other = s;
        other.date = u"01/13/2026"_s;
        store.startSession(other);
        shown = s.key();
        otherKey = other.key();
        model.show(shown);
    }

    RowId checkIn(const QString& call, const SessionKey& key, int minute)
    {
        Checkin c;
        c.callsign = call;
        c.session = key.id;
        c.date = key.date;
        c.arrived = QDateTime(QDate(2026, 1, 6), QTime(19, minute));
        const Outcome o = store.addCheckin(c);
        if (!o.stored())
            qFatal("%s", qPrintable(o.message));
        return o.rowid;
    }

    QStringList calls() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, CheckinModel::Callsign)).toString();
        return out;
    }

    test::NetDb db;
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    SqliteRowStore rows;
    NetStore store;
    CheckinModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    SessionKey shown;
    SessionKey otherKey;
};

} // namespace

class TstCheckinModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheStoreRowByRow();
    void tickIsACommand();
    void showsWhatIsStored();
};

void TstCheckinModel::followsTheStoreRowByRow()
{
    Env env;
    QSignalSpy resets(&env.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&env.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&env.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&env.model, &QAbstractItemModel::rowsRemoved);

    env.checkIn(u"W1AW"_s, env.shown, 1);
    const RowId late = env.checkIn(u"K1ABC"_s, env.shown, 3);
    env.checkIn(u"N1OTHER"_s, env.otherKey, 2); // another session's: not shown
    // Sent late from an outbox: it arrived between the two.
    env.checkIn(u"K1ABD"_s, env.shown, 2);
    QCOMPARE(env.calls(), (QStringList{u"W1AW"_s, u"K1ABD"_s, u"K1ABC"_s}));
    QCOMPARE(inserted.size(), 3);
    QCOMPARE(inserted.last().at(1).toInt(), 1);

    // Another station corrects K1ABC's arrival to before W1AW's: the row moves.
    env.db.run(u"UPDATE checkin SET seq = '2026-01-06 19:00:30.000' WHERE rowid = ?"_s, {late});
    Checkin moving = env.model.checkinAt(2);
    moving.arrived = QDateTime(QDate(2026, 1, 6), QTime(19, 0, 30));
    Q_EMIT env.store.rowChanged({RowChange::Kind::Updated, moving});
    QCOMPARE(env.calls(), (QStringList{u"K1ABC"_s, u"W1AW"_s, u"K1ABD"_s}));
    QCOMPARE(moved.size(), 1);

    QVERIFY(env.store.removeCheckin(late).stored());
    QCOMPARE(env.calls(), (QStringList{u"W1AW"_s, u"K1ABD"_s}));
    QCOMPARE(removed.size(), 1);
    QVERIFY(resets.isEmpty());
}

void TstCheckinModel::tickIsACommand()
{
    Env env;
    env.checkIn(u"W1AW"_s, env.shown, 1);
    const QModelIndex traffic = env.model.index(0, CheckinModel::Traffic);
    QCOMPARE(env.model.data(traffic, Qt::AccessibleTextRole).toString(), u"Traffic, not checked"_s);
    QSignalSpy changed(&env.model, &QAbstractItemModel::dataChanged);

    QVERIFY(env.model.setData(traffic, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(env.model.data(traffic, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(env.db.read(u"SELECT traffic FROM checkin"_s).toInt(), 1);

    // A database that may only be read refuses the next tick: the row stays as stored, the
    // refusal is said, and the next check-in is not held up by it.
    env.db.conn.exec(u"PRAGMA query_only = ON"_s);
    QSignalSpy refused(&env.model, &CheckinModel::commandRefused);
    const QModelIndex member = env.model.index(0, CheckinModel::Member);
    QVERIFY(!env.model.setData(member, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first().first().toString().contains(u"readonly"_s));
    QCOMPARE(env.model.data(member, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    env.db.conn.exec(u"PRAGMA query_only = OFF"_s);
    env.checkIn(u"K1ABC"_s, env.shown, 2);
    QCOMPARE(env.model.rowCount(), 2);
}

void TstCheckinModel::showsWhatIsStored()
{
    Env env;
    env.checkIn(u"W1AW"_s, env.shown, 1);
    env.checkIn(u"N1OTHER"_s, env.otherKey, 2);
    QVERIFY(env.model.show(env.otherKey).isEmpty());
    QCOMPARE(env.calls(), QStringList{u"N1OTHER"_s});
    QCOMPARE(env.model.data(env.model.index(0, CheckinModel::Arrived)).toString(), u"7:02:00 PM"_s);
    QVERIFY(env.model.show({}).isEmpty());
    QCOMPARE(env.model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TstCheckinModel)
#include "tst_checkinmodel.moc"
