// The sessions list's model over the net store: newest first as the list has always been,
// following each announced change one row at a time (a session put at its sorted place, an
// end time, a moved start, a removal, another station's row), never by a reset or a read.
#include "core/app/clock.h"
#include "core/data/rowstore.h"
#include "core/data/sessionsmodel.h"
#include "netdbfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kMonday(QDate(2026, 1, 5), QTime(19, 0));

struct Env
{
    Env() : rows(db.conn), store(rows, clock), model(store) {}

    // A session started on that day's evening (the clock stamps it).
    Session start(const QString& name, int day)
    {
        clock.set(kMonday.addDays(day));
        Session s;
        s.id = u"S"_s + QString::number(day);
        s.date = kMonday.addDays(day).toString(u"MM/dd/yyyy"_s);
        s.startTime = u"19:00"_s;
        s.netName = name;
        const Outcome o = store.startSession(s);
        if (!o.stored())
            qFatal("%s", qPrintable(o.message));
        return *store.session(s.key());
    }

    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, SessionsModel::NetName)).toString();
        return out;
    }

    test::NetDb db;
    FixedClock clock{kMonday};
    SqliteRowStore rows;
    NetStore store;
    SessionsModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TstSessionsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readNewestFirst();
    void followsTheStoreRowByRow();
};

void TstSessionsModel::readNewestFirst()
{
    Env env;
    env.start(u"Monday Net"_s, 0);
    env.start(u"Wednesday Net"_s, 2);
    env.start(u"Tuesday Net"_s, 1);
    // Two sessions of one stamp (a file merged in, a clock that did not move): the one stored
    // first stands first, as the cursor's list has it.
    env.db.run(u"INSERT INTO sessions (session, date, netname, mod) VALUES "
               u"('X1', '01/06/2026', 'Same A', '2026-01-06 19:00:00.000'), "
               u"('X2', '01/06/2026', 'Same B', '2026-01-06 19:00:00.000'), "
               u"('X3', '01/01/2026', 'Never stamped', NULL)"_s);
    QVERIFY(env.model.load().isEmpty());
    QCOMPARE(env.names(), (QStringList{u"Wednesday Net"_s, u"Tuesday Net"_s, u"Same A"_s,
                                       u"Same B"_s, u"Monday Net"_s, u"Never stamped"_s}));
    QCOMPARE(env.model.rowOf(SessionKey{u"S1"_s, u"01/06/2026"_s}), 1);
    QCOMPARE(env.model.rowOf(SessionKey{u"S1"_s, u"01/07/2026"_s}), -1);
    QCOMPARE(env.model.headerData(SessionsModel::Control, Qt::Horizontal).toString(),
             u"Net control"_s);

    // A store that cannot be read says so, and lists nothing.
    env.db.run(u"DROP TABLE sessions"_s);
    QVERIFY(!env.model.load().isEmpty());
    QCOMPARE(env.model.rowCount(), 0);
}

void TstSessionsModel::followsTheStoreRowByRow()
{
    Env env;
    env.start(u"Monday Net"_s, 0);
    env.start(u"Wednesday Net"_s, 2);
    QVERIFY(env.model.load().isEmpty());
    QSignalSpy resets(&env.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&env.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&env.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&env.model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&env.model, &QAbstractItemModel::rowsRemoved);

    // Started with an older stamp (another station's clock): it goes between the two.
    const Session tuesday = env.start(u"Tuesday Net"_s, 1);
    const Session thursday = env.start(u"Thursday Net"_s, 3);
    QCOMPARE(env.names(), (QStringList{u"Thursday Net"_s, u"Wednesday Net"_s, u"Tuesday Net"_s,
                                       u"Monday Net"_s}));
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[0].at(1).toInt(), 1);
    QCOMPARE(inserted[1].at(1).toInt(), 0);

    // An end time changes that row only.
    QVERIFY(env.store.endSession(tuesday.key(), u"20:15"_s).stored());
    QCOMPARE(env.model.data(env.model.index(2, SessionsModel::End)).toString(), u"20:15"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].at(0).toModelIndex().row(), 2);

    // A row announced from elsewhere is taken as announced, not read: this one holds a start
    // stamp the table does not, and moves to its place.
    Session earlier = thursday;
    earlier.modified = kMonday.addSecs(-3600);
    Q_EMIT env.store.rowChanged({RowChange::Kind::Updated, earlier});
    QCOMPARE(env.names(), (QStringList{u"Wednesday Net"_s, u"Tuesday Net"_s, u"Monday Net"_s,
                                       u"Thursday Net"_s}));
    QCOMPARE(moved.size(), 1);

    // A removal, with the row's values or with only its rowid.
    QVERIFY(env.store.removeSession(tuesday.key()).stored());
    Session onlyKey;
    onlyKey.rowid = thursday.rowid;
    Q_EMIT env.store.rowChanged({RowChange::Kind::Removed, onlyKey});
    QCOMPARE(env.names(), (QStringList{u"Wednesday Net"_s, u"Monday Net"_s}));
    QCOMPARE(removed.size(), 2);
    // Other tables' rows are not sessions.
    Checkin c;
    c.rowid = env.model.sessionAt(0).rowid;
    Q_EMIT env.store.rowChanged({RowChange::Kind::Removed, c});
    QCOMPARE(env.model.rowCount(), 2);
    QVERIFY(resets.isEmpty());
}

QTEST_GUILESS_MAIN(TstSessionsModel)
#include "tst_sessionsmodel.moc"
