// The nets model over the net store: the nets' order, each net's key carried with its row, and
// every stored change taken in one row at a time, a renamed net moved to its place with its
// selection, never a reset.
#include "core/app/clock.h"
#include "core/data/netsmodel.h"
#include "core/data/rowstore.h"
#include "netdbfixture.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Env
{
    Env() : rows(db.conn), store(rows, clock), model(store) {}

    RowId add(const QString& name, const QString& schedule = u"Weekly"_s)
    {
        Net n;
        n.name = name;
        n.schedule = schedule;
        n.purpose = u"Practice"_s;
        const Outcome o = store.saveNet(n);
        if (!o.stored())
            qFatal("%s", qPrintable(o.message));
        return o.rowid;
    }

    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, NetsModel::Name).data().toString();
        return out;
    }

    test::NetDb db;
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    SqliteRowStore rows;
    NetStore store;
    NetsModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TstNetsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order();
    void followsTheStore();
    void readFailureIsSaid();
};

void TstNetsModel::order()
{
    Env env;
    env.add(u"Tuesday Net"_s, u"Tuesdays 7pm"_s);
    env.add(u"alpha net"_s);
    env.add(u"Bravo Net"_s);
    QVERIFY(env.model.reload().isEmpty());
    // As the stored index orders them: capitals before small letters.
    QCOMPARE(env.names(), (QStringList{u"Bravo Net"_s, u"Tuesday Net"_s, u"alpha net"_s}));
    QCOMPARE(env.model.index(1, NetsModel::Schedule).data().toString(), u"Tuesdays 7pm"_s);
    QCOMPARE(env.model.headerData(NetsModel::Service, Qt::Horizontal).toString(),
             u"Service Type"_s);
    const RowId tuesday = env.model.index(1, 0).data(NetsModel::KeyRole).toLongLong();
    QCOMPARE(env.model.netAt(env.model.rowOf(tuesday)).name, u"Tuesday Net"_s);
    QCOMPARE(env.model.rowOf(999), -1);
    // A session names its net; the letter case it was typed in does not matter.
    QCOMPARE(env.model.rowNamed(u"ALPHA NET"_s), 2);
    QCOMPARE(env.model.rowNamed(u"Alpha"_s), -1);
}

void TstNetsModel::followsTheStore()
{
    Env env;
    const RowId bravo = env.add(u"Bravo Net"_s);
    env.add(u"Delta Net"_s);
    env.model.reload();
    QSignalSpy resets(&env.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&env.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&env.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&env.model, &QAbstractItemModel::dataChanged);

    const RowId charlie = env.add(u"Charlie Net"_s);
    QCOMPARE(env.names(), (QStringList{u"Bravo Net"_s, u"Charlie Net"_s, u"Delta Net"_s}));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 1);

    // An edit that keeps the name stays in its row.
    Net edited = env.model.netAt(env.model.rowOf(charlie));
    edited.controller = u"Ann Lee"_s;
    QVERIFY(env.store.saveNet(edited).stored());
    QCOMPARE(moved.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(env.model.index(1, NetsModel::Controller).data().toString(), u"Ann Lee"_s);

    // A new name moves the net to its place, down and up, and what a view selected follows.
    const QPersistentModelIndex selected = env.model.index(env.model.rowOf(bravo), 0);
    Net renamed = env.model.netAt(env.model.rowOf(bravo));
    renamed.name = u"Echo Net"_s;
    QVERIFY(env.store.saveNet(renamed).stored());
    QCOMPARE(env.names(), (QStringList{u"Charlie Net"_s, u"Delta Net"_s, u"Echo Net"_s}));
    QCOMPARE(selected.row(), 2);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().at(4).toInt(), 3); // Qt counts the row itself among those before
    renamed.name = u"Able Net"_s;
    QVERIFY(env.store.saveNet(renamed).stored());
    QCOMPARE(env.names(), (QStringList{u"Able Net"_s, u"Charlie Net"_s, u"Delta Net"_s}));
    QCOMPARE(selected.row(), 0);
    QCOMPARE(moved.size(), 2);
    QCOMPARE(env.model.rowOf(bravo), 0);

    QVERIFY(env.store.removeNet(charlie).stored());
    QCOMPARE(env.names(), (QStringList{u"Able Net"_s, u"Delta Net"_s}));
    QCOMPARE(env.model.rowOf(charlie), -1);
    QVERIFY(resets.isEmpty());

    // What the store refuses changes nothing here.
    Net nameless = env.model.netAt(0);
    nameless.name.clear();
    QVERIFY(!env.store.saveNet(nameless).stored());
    QCOMPARE(env.names(), (QStringList{u"Able Net"_s, u"Delta Net"_s}));
}

void TstNetsModel::readFailureIsSaid()
{
    Env env;
    env.add(u"Bravo Net"_s);
    env.db.run(u"ALTER TABLE nets RENAME TO gone"_s);
    const QString failure = env.model.reload();
    QVERIFY2(failure.contains(u"nets"_s), qPrintable(failure));
    QCOMPARE(env.model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TstNetsModel)
#include "tst_netsmodel.moc"
