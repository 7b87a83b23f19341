// The roster model over the net store: the Quick Search order, each person's key carried with
// its row, a new or renamed person put at its place without a reset, and several people under
// one call sign (a GMRS family) found together by their call.
#include "core/app/clock.h"
#include "core/data/peoplemodel.h"
#include "core/data/rowstore.h"
#include "netdbfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

namespace {

// Members are built in the order they are declared, not in the order of the constructor's list:
// rows needs db.conn, store needs rows and clock, model needs store, and tester needs model.
// Moving a declaration would hand a constructor an object that does not exist yet.
struct Env
{
    Env() : rows(db.conn), store(rows, clock), model(store) {}

    // Saves through the store and leaves the model alone, so a person added after reload() reaches
    // the rows through the model's own link to the store. qFatal() stands in for QVERIFY, which
    // cannot return from a function with a result.
    RowId add(const QString& call, const QString& name)
    {
        Person p;
        p.callsign = call;
        p.name = name;
        const Outcome o = store.savePerson(p);
        if (!o.stored())
            qFatal("%s", qPrintable(o.message));
        return o.rowid;
    }

    // Gives one text per row in row order, so a single comparison checks both who is listed and
    // where.
    QStringList items() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, 0), PeopleModel::SearchRole).toString();
        return out;
    }

    test::NetDb db;
    FixedClock clock{QDateTime(QDate(2026, 1, 6), QTime(19, 0))};
    SqliteRowStore rows;
    NetStore store;
    PeopleModel model;
    // Watches the model during the whole test: signals that do not match the rows fail the running
    // test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TstPeopleModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order();
    void followsTheStore();
    void family();
    void ticksAndEditsAreCommands();
};

void TstPeopleModel::order()
{
    Env env;
    env.add(u"W1AW"_s, u"Hiram"_s);
    env.add(u"K1ABC"_s, u"Pat"_s);
    env.add(u"K1ABC"_s, u"Ann"_s);
    QVERIFY(env.model.reload().isEmpty());
    QCOMPARE(env.items(), (QStringList{u"K1ABC=Ann"_s, u"K1ABC=Pat"_s, u"W1AW=Hiram"_s}));
    // Goes from row to key and back to the person, so it fails if keys do not move with their rows
    // during sorting.
    const RowId w1aw = env.model.data(env.model.index(2, 0), PeopleModel::KeyRole).toLongLong();
    QCOMPARE(env.model.personAt(env.model.rowOf(w1aw)).callsign, u"W1AW"_s);
    QCOMPARE(env.model.rowOf(999), -1);
}

void TstPeopleModel::followsTheStore()
{
    Env env;
    env.add(u"K1ABC"_s, u"Pat"_s);
    env.add(u"W1AW"_s, u"Hiram"_s);
    env.model.reload();
    // The spies start after the first load, so what they count comes from the single changes
    // below.
    QSignalSpy resets(&env.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&env.model, &QAbstractItemModel::rowsInserted);

    const RowId n1 = env.add(u"n1new"_s, u"new person"_s); // stored as N1NEW, New Person
    QCOMPARE(env.items(), (QStringList{u"K1ABC=Pat"_s, u"N1NEW=New Person"_s, u"W1AW=Hiram"_s}));
    QCOMPARE(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row: N1NEW sorts after K1ABC at row 0 and before
    // W1AW, so it is 1.
    QCOMPARE(inserted.first().at(1).toInt(), 1);

    // A new call sign moves the person to its place.
    Person renamed = env.model.personAt(env.model.rowOf(n1));
    renamed.callsign = u"AA1AA"_s;
    QVERIFY(env.store.savePerson(renamed).stored());
    QCOMPARE(env.items().first(), u"AA1AA=New Person"_s);
    QCOMPARE(env.model.withCallsign(u"n1new"_s).size(), 0);

    QVERIFY(env.store.removePerson(n1).stored());
    QCOMPARE(env.items(), (QStringList{u"K1ABC=Pat"_s, u"W1AW=Hiram"_s}));
    // Holds for the insertion, the move and the removal together. A reset would cost an attached
    // view its selection and scroll position.
    QVERIFY(resets.isEmpty());
}

void TstPeopleModel::family()
{
    Env env;
    env.add(u"WRXZ123"_s, u"John Doe"_s);
    env.add(u"WRXZ122"_s, u"Someone Else"_s);
    env.model.reload();
    // Jane is added after John and in lower case, yet must come first below, because people under
    // one call sign are ordered by name.
    env.add(u"wrxz123"_s, u"Jane Doe"_s);
    const QList<Person> family = env.model.withCallsign(u"WrXz123"_s);
    QCOMPARE(family.size(), 2);
    QCOMPARE(family[0].name, u"Jane Doe"_s);
    QCOMPARE(family[1].name, u"John Doe"_s);
    // This is the beginning of both stored call signs and must match neither: the whole call is
    // compared, apart from letter case.
    QVERIFY(env.model.withCallsign(u"WRXZ12"_s).isEmpty());
}

void TstPeopleModel::ticksAndEditsAreCommands()
{
    Env env;
    const RowId k1 = env.add(u"K1ABC"_s, u"Pat"_s);
    env.model.reload();
    QSignalSpy refused(&env.model, &PeopleModel::commandRefused);
    const QModelIndex current = env.model.index(0, PeopleModel::Current);
    QVERIFY(env.model.flags(current) & Qt::ItemIsUserCheckable);
    QVERIFY(env.model.setData(current, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(current.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Read from the table itself, since the model could show a tick that was not stored.
    QCOMPARE(env.db.read(u"SELECT current FROM members WHERE rowid = ?"_s, {k1}).toInt(), 1);

    // A cell's text is stored by the store's rules, and shown as stored.
    QVERIFY(env.model.setData(env.model.index(0, PeopleModel::Location), u"ames"_s));
    QCOMPARE(env.model.index(0, PeopleModel::Location).data().toString(), u"Ames"_s);

    // What the store refuses leaves the row as stored, and says why.
    QVERIFY(!env.model.setData(env.model.index(0, PeopleModel::Callsign), u"johnsmith"_s));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toString(),
             u"JOHNSMITH is not a call sign. A call sign holds letters and a digit."_s);
    QCOMPARE(env.model.personAt(0).callsign, u"K1ABC"_s);
    // With the table gone the next write fails in the database rather than by a rule of the store.
    // It has to be reported through the same signal, and the tick must stay off.
    env.db.run(u"ALTER TABLE members RENAME TO gone"_s);
    QVERIFY(
        !env.model.setData(env.model.index(0, PeopleModel::Arrl), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(refused.size(), 2);
    QVERIFY2(refused.last().first().toString().contains(u"members"_s),
             qPrintable(refused.last().first().toString()));
    QCOMPARE(env.model.index(0, PeopleModel::Arrl).data(Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
}

QTEST_GUILESS_MAIN(TstPeopleModel)
#include "tst_peoplemodel.moc"
