// The grid model over a table cursor: it follows every change of the cursor in the order an
// item model must announce it, and edits through it run the cursor's rules.
#include "core/app/errors.h"
#include "core/data/tablecursor.h"
#include "core/data/tablemodel.h"
#include "netdbfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::data;
using namespace Qt::StringLiterals;
using State = TableCursor::State;

namespace {

// After the title and the field name come three flags: the value is shown as a check box, the
// column is visible, the column can be edited. So "Modified" is a hidden column and "Phone" is
// visible but read-only. The tests address columns by position in this list, so a new column
// belongs at the end.
QList<GridColumn> rosterColumns()
{
    return {{u"Callsign"_s, u"callsign"_s},
            {u"Name"_s, u"Name"_s},
            {u"Current"_s, u"current"_s, true},
            {u"Modified"_s, u"mod"_s, false, false},
            {u"Phone"_s, u"phone"_s, false, true, true}};
}

// Member order matters: the cursor uses the database and the model uses the cursor, so they are
// built in that order and destroyed in reverse.
struct Roster
{
    Roster()
    {
        // Inserted as C, A, E, so the cursor's sort on callsign has to produce A, C, E at rows 0,
        // 1, 2; insertion order would not pass. Only K1C gets current = 1, and the counts in
        // editingCells() rely on that.
        for (const QString& call : {u"K1C"_s, u"K1A"_s, u"K1E"_s})
            db.run(u"INSERT INTO members (callsign, Name, current, mod) "
                   u"VALUES (?, ?, ?, '2024-07-03 19:05:09.045')"_s,
                   {call, QString(u"Name of "_s + call), call == u"K1C"_s});
        // The model and its tester already exist here, so opening the cursor is itself a change
        // that the model has to announce.
        members.setConnection(&db.conn);
        members.open();
    }

    test::NetDb db;
    TableCursor members{u"members"_s, data::memberFields(), {{u"callsign"_s}}};
    TableModel model{&members, rosterColumns()};
    // Checks the model's consistency whenever it signals a change, and reports a violation as a
    // failure of the running test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// The grid shows exactly the cursor's rows, in its order.
void compareWithCursor(const TableModel& model, const TableCursor& cursor)
{
    // A failed QCOMPARE returns from this helper only; the calling test is marked as failed but
    // carries on with its next line.
    QCOMPARE(model.rowCount(), cursor.rowCount());
    for (int r = 0; r < cursor.rowCount(); ++r) {
        QCOMPARE(model.index(r, 0).data().toString(), cursor.valueAt(r, u"callsign"_s).toString());
        QCOMPARE(model.index(r, 1).data().toString(), cursor.valueAt(r, u"Name"_s).toString());
    }
}

} // namespace

// QtTest runs each private slot as a test, except that editingCells_data() supplies the rows for
// editingCells(). Every test builds its own database fixture, cursor and model.
class TestTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsCursor();
    void followsDetail();
    void followsChangesFromElsewhere();
    void outlivesCursor();
    void roles();
    void checkBoxStoresAtOnce();
    void editingCells_data();
    void editingCells();
};

void TestTableModel::followsCursor()
{
    Roster r;
    compareWithCursor(r.model, r.members);

    // The spies count from here to the end of the test, so the sizes compared below are running
    // totals, not the number of signals per step.
    QSignalSpy moved(&r.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&r.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&r.model, &QAbstractItemModel::rowsRemoved);

    // The new row goes in before the current one, so standing on K1C at row 1 puts it between A
    // and C.
    r.members.moveTo(1);
    r.members.insert(); // A, new, C, E
    QCOMPARE(inserted.size(), 1);
    compareWithCursor(r.model, r.members);
    r.members.setValue(u"callsign"_s, u"K1Z"_s);
    compareWithCursor(r.model, r.members);
    r.members.post(); // moves to the end
    QCOMPARE(moved.size(), 1);
    compareWithCursor(r.model, r.members);

    // The order is now A, C, E, Z, so last() lands on the row just stored. Renamed to K1B it sorts
    // in at row 1, giving A, B, C, E.
    r.members.last();
    r.members.edit();
    r.members.setValue(u"callsign"_s, u"K1B"_s); // Z becomes B: moves up
    r.members.post();
    QCOMPARE(moved.size(), 2);
    compareWithCursor(r.model, r.members);

    // Cancelling an appended row takes it out of the grid again, which counts as the first
    // removal; removing K1A below is the second.
    r.members.append();
    r.members.cancel();
    QCOMPARE(removed.size(), 1);
    compareWithCursor(r.model, r.members);

    r.members.moveTo(0);
    r.members.remove();
    QCOMPARE(removed.size(), 2);
    compareWithCursor(r.model, r.members);

    // Written straight to the table, so the cursor learns of it only through refresh(). AA0AA
    // sorts ahead of every K1 callsign and must come out at row 0.
    r.db.run(u"INSERT INTO members (callsign) VALUES ('AA0AA')"_s);
    r.members.refresh();
    compareWithCursor(r.model, r.members);
    QCOMPARE(r.model.index(0, 0).data().toString(), u"AA0AA"_s);

    r.members.close();
    QCOMPARE(r.model.rowCount(), 0);
    r.members.open();
    compareWithCursor(r.model, r.members);
}

void TestTableModel::followsDetail()
{
    test::NetDb db;
    db.run(u"INSERT INTO sessions (session, date, mod) VALUES "
           u"('S1', '01/01/2024', '2024-01-01 10:00:00.000'), "
           u"('S2', '01/02/2024', '2024-01-02 10:00:00.000')"_s);
    db.run(u"INSERT INTO checkin (callsign, session, date, seq) VALUES "
           u"('W1ONE', 'S1', '01/01/2024', 'x'), ('W2ONE', 'S1', '01/01/2024', 'x'), "
           u"('W1TWO', 'S2', '01/02/2024', 'x')"_s);
    // The true in the sort key asks for descending order: S2 has the later mod and comes first, so
    // the detail starts with its single check-in.
    TableCursor sessions(u"sessions"_s, data::sessionFields(), {{u"mod"_s, true}});
    TableCursor checkins(u"checkin"_s, data::checkinFields(), {});
    sessions.setConnection(&db.conn);
    checkins.setConnection(&db.conn);
    // Check-ins are matched to the current session on both session and date, so each move of the
    // master changes the rows of the detail model.
    checkins.setMaster(&sessions, {u"session"_s, u"date"_s});
    TableModel model(&checkins,
                     {{u"Callsign"_s, u"callsign"_s}, {u"Traffic"_s, u"traffic"_s, true}});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    sessions.open();
    checkins.open();

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), u"W1TWO"_s);
    sessions.next();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, 0).data().toString(), u"W2ONE"_s);
    // A session still being inserted has no check-ins, so the detail grid empties; cancelling
    // returns to S1 and its two rows.
    sessions.insert();
    QCOMPARE(model.rowCount(), 0);
    sessions.cancel();
    QCOMPARE(model.rowCount(), 2);
}

void TestTableModel::followsChangesFromElsewhere()
{
    // Rows taken in one by one, and many differences at once, reach the grid as the same
    // moves Qt's views need, and a row kept by a view (a selection) stays on its row.
    Roster r; // K1A, K1C, K1E
    // A persistent index is adjusted by the model's row signals, where a plain QModelIndex would
    // keep its old row number. It goes from row 1 to 2 when K1B arrives, and back to 1 once K1A
    // has become K1D.
    const QPersistentModelIndex k1c = r.model.index(1, 0);
    const auto rowid = [&](const char* call) {
        return r.db
            .read(u"SELECT rowid FROM members WHERE callsign = ?"_s, {QString::fromLatin1(call)})
            .toLongLong();
    };
    r.db.conn.exec(u"INSERT INTO members (callsign, Name) VALUES ('K1B', 'B'), ('K1Z', 'Z')"_s);
    r.members.takeChangeFromElsewhere(rowid("K1B"));
    r.members.takeChangeFromElsewhere(rowid("K1Z"));
    compareWithCursor(r.model, r.members);
    r.db.run(u"UPDATE members SET callsign = 'K1D' WHERE callsign = 'K1A'"_s);
    r.members.takeChangeFromElsewhere(rowid("K1D"));
    compareWithCursor(r.model, r.members);
    // The rowid has to be read before the delete, since afterwards no row with this callsign is
    // left to look it up by.
    const qint64 gone = rowid("K1E");
    r.db.run(u"DELETE FROM members WHERE callsign = 'K1E'"_s);
    r.members.takeChangeFromElsewhere(gone);
    compareWithCursor(r.model, r.members);
    QCOMPARE(k1c.data().toString(), u"K1C"_s);

    // From B, C, D, Z this leads to K0, K0A, K1C, K1CA, K1Y: two rows trade ends, one goes, two
    // arrive and K1C changes its name only. A single resync() has to work all of it out, and K1C
    // ends at row 2.
    r.db.conn.exec(u"UPDATE members SET callsign = 'K0A' WHERE callsign = 'K1Z';"
                   u"UPDATE members SET callsign = 'K1Y' WHERE callsign = 'K1B';"
                   u"DELETE FROM members WHERE callsign = 'K1D';"
                   u"INSERT INTO members (callsign, Name) VALUES ('K1CA', 'CA'), ('K0', 'Zero');"
                   u"UPDATE members SET Name = 'Renamed' WHERE callsign = 'K1C'"_s);
    r.members.resync();
    compareWithCursor(r.model, r.members);
    QCOMPARE(k1c.data().toString(), u"K1C"_s);
    QCOMPARE(r.model.index(k1c.row(), 1).data().toString(), u"Renamed"_s);
}

void TestTableModel::outlivesCursor()
{
    test::NetDb db;
    db.run(u"INSERT INTO members (callsign) VALUES ('K1A')"_s);
    // Held by pointer so that the cursor can be destroyed while the model and its tester are still
    // alive.
    auto cursor = std::make_unique<TableCursor>(u"members"_s, data::memberFields(),
                                                QList<SortKey>{{u"callsign"_s}});
    cursor->setConnection(&db.conn);
    cursor->open();
    TableModel model(cursor.get(), rosterColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 1);
    cursor.reset();
    // With its cursor gone the model reports no rows and refuses edits, so a view still attached
    // to it has nothing to ask for.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.setData(model.index(0, 0), u"x"_s));
}

void TestTableModel::roles()
{
    Roster r;
    QCOMPARE(r.model.columnCount(), 5);
    QCOMPARE(r.model.headerData(0, Qt::Horizontal).toString(), u"Callsign"_s);
    QCOMPARE(r.model.headerData(2, Qt::Horizontal).toString(), u"Current"_s);

    // Row 1 is K1C, the current member.
    const QModelIndex call = r.model.index(1, 0);
    const QModelIndex current = r.model.index(1, 2);
    const QModelIndex notCurrent = r.model.index(0, 2);
    QCOMPARE(call.data().toString(), u"K1C"_s);
    QCOMPARE(call.data(Qt::EditRole).toString(), u"K1C"_s);
    QVERIFY(!call.data(Qt::CheckStateRole).isValid());
    QCOMPARE(current.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(notCurrent.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(!current.data(Qt::DisplayRole).isValid()); // a check box shows no text
    // Column 3 is hidden, yet it still counts as a column and delivers its data; visibility is
    // only something a view can ask about.
    QCOMPARE(r.model.index(1, 3).data().toString(), u"2024-07-03 19:05:09.045"_s);

    QVERIFY(call.flags() & Qt::ItemIsEditable);
    QVERIFY(!(call.flags() & Qt::ItemIsUserCheckable));
    QVERIFY(current.flags() & Qt::ItemIsUserCheckable);
    QVERIFY(!(current.flags() & Qt::ItemIsEditable));
    // Phone can be selected but neither edited nor ticked.
    const Qt::ItemFlags readOnly = r.model.index(1, 4).flags();
    QVERIFY(readOnly & Qt::ItemIsSelectable);
    QVERIFY(!(readOnly & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)));

    QVERIFY(r.model.isColumnVisible(0));
    QVERIFY(!r.model.isColumnVisible(3));
    // Columns are numbered 0 to 4, so 5 is past the end and counts as not visible. A field without
    // a column gives -1 below.
    QVERIFY(!r.model.isColumnVisible(5));
    QCOMPARE(r.model.columnOfField(u"mod"_s), 3);
    QCOMPARE(r.model.columnOfField(u"arrl"_s), -1);

    // A column naming a field the cursor does not have is refused when the model is built, not
    // when a cell is first read.
    QVERIFY_THROWS_EXCEPTION(Error, TableModel(&r.members, {{u"Nothing"_s, u"nosuchfield"_s}}));
}

void TestTableModel::checkBoxStoresAtOnce()
{
    Roster r;
    // The roster's rule: ticking "Current" stores the row.
    connect(&r.members, &TableCursor::fieldChanged, this, [&](const QString& f) {
        if (f == u"current"_s && r.members.state() == State::Edit)
            r.members.post();
    });
    QSignalSpy changed(&r.model, &QAbstractItemModel::dataChanged);
    // A plain index is enough, because ticking the box leaves the sort key alone and K1E stays at
    // row 2.
    const QModelIndex box = r.model.index(2, 2); // K1E, not current
    QVERIFY(r.model.setData(box, Qt::Checked, Qt::CheckStateRole));

    QCOMPARE(r.members.state(), State::Browse);
    QCOMPARE(r.members.currentIndex(), 2);
    QCOMPARE(r.db.read(u"SELECT current FROM members WHERE callsign = 'K1E'"_s).toInt(), 1);
    QCOMPARE(box.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);

    // The cursor stands on row 2, so this edit also has to move it to row 1 before the value is
    // set and stored.
    QVERIFY(r.model.setData(r.model.index(1, 2), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(r.db.read(u"SELECT current FROM members WHERE callsign = 'K1C'"_s).toInt(), 0);
}

void TestTableModel::editingCells_data()
{
    // The accepted rows match a cell with the role it is edited by. The others try a read-only
    // column, a check state on a text column, and text on a check box column.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("text") << 1 << int(Qt::EditRole) << QVariant(u"Typed"_s) << true;
    QTest::newRow("check box") << 2 << int(Qt::CheckStateRole) << QVariant(int(Qt::Checked))
                               << true;
    QTest::newRow("read-only") << 4 << int(Qt::EditRole) << QVariant(u"555"_s) << false;
    QTest::newRow("text as check state")
        << 1 << int(Qt::CheckStateRole) << QVariant(int(Qt::Checked)) << false;
    QTest::newRow("check box as text") << 2 << int(Qt::EditRole) << QVariant(u"1"_s) << false;
}

void TestTableModel::editingCells()
{
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);

    Roster r;
    // A change pending on another row is stored when a cell of this one is edited.
    r.members.moveTo(0);
    r.members.edit();
    r.members.setValue(u"Name"_s, u"Pending"_s);

    // Row 2 is K1E, while the pending change is on K1A at row 0.
    QCOMPARE(r.model.setData(r.model.index(2, column), value, role), accepted);
    if (!accepted) {
        // A refused edit must leave the cursor alone: it neither moves nor stores the pending
        // name.
        QCOMPARE(r.members.currentIndex(), 0);
        QCOMPARE(r.members.state(), State::Edit);
        return;
    }
    QCOMPARE(r.db.read(u"SELECT Name FROM members WHERE callsign = 'K1A'"_s).toString(),
             u"Pending"_s);
    QCOMPARE(r.members.currentIndex(), 2);
    QCOMPARE(r.members.state(), State::Edit); // stored when the operator moves on or saves
    // The check state is compared as a number, since the model may return it as a different type
    // from the int in the test data.
    if (role == Qt::CheckStateRole)
        QCOMPARE(r.model.index(2, column).data(role).toInt(), value.toInt());
    else
        QCOMPARE(r.model.index(2, column).data(role), value);
    // Another cell of the same row goes into the same pending change: nothing stored yet.
    QVERIFY(r.model.setData(r.model.index(2, 0), u"K1Y"_s, Qt::EditRole));
    QCOMPARE(r.members.state(), State::Edit);
    QCOMPARE(r.db.read(u"SELECT count(*) FROM members WHERE Name = 'Typed' OR current = 1 OR "
                       u"callsign = 'K1Y'"_s)
                 .toInt(),
             1); // K1C only
    // Leaving the row stores both of its edits together. K1E, now K1Y, matches by its name or its
    // tick depending on the test row, and K1C makes the second match either way.
    r.members.first();
    QCOMPARE(
        r.db.read(u"SELECT count(*) FROM members WHERE Name = 'Typed' OR current = 1"_s).toInt(),
        2);
    QCOMPARE(r.db.read(u"SELECT count(*) FROM members WHERE callsign = 'K1Y'"_s).toInt(), 1);
}

// Item models need no windows, so the test runs without a GUI application. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
