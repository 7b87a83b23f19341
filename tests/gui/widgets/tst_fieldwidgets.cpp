// A grid over a cursor runs the cursor's writes from inside the view's event handling: a write
// that fails there is said by the grid's failed() signal and never thrown through Qt.
#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/tablemodel.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vandrel;
namespace mf = vandrel::data::field::members;

class TestFieldWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedWriteIsSaidNotThrown_data();
    void failedWriteIsSaidNotThrown();
};

void TestFieldWidgets::failedWriteIsSaidNotThrown_data()
{
    QTest::addColumn<bool>("writeCell");
    QTest::newRow("another row selected") << false;
    QTest::newRow("a cell of another row written") << true;
}

void TestFieldWidgets::failedWriteIsSaidNotThrown()
{
    QFETCH(bool, writeCell);
    test::TempHome home;
    FixedClock clock{QDateTime(QDate(2025, 3, 7), QTime(19, 30))};
    data::DataModule dm{home.paths(), clock};
    dm.openDatabases();
    // A cursor of its own, without the data module's rules, which would refuse an empty call
    // sign before the store is asked.
    data::TableCursor members(mf::table, data::memberFields(), {{mf::callsign}});
    members.setConnection(&dm.netDb);
    members.open();
    for (const char* call : {"AB1CD", "W1AW"}) {
        members.append();
        members.setValue(mf::callsign, QString::fromLatin1(call));
        members.post();
    }
    const QList<data::GridColumn> columns{{QStringLiteral("Callsign"), mf::callsign},
                                          {QStringLiteral("Name"), mf::name}};
    gui::DataGrid grid(members, columns);
    QVERIFY(members.moveTo(0));
    // A pending row that cannot be stored: every move first stores it, and that fails.
    members.edit();
    members.setValue(mf::callsign, QString());

    QSignalSpy failed(&grid, &gui::DataGrid::failed);
    const QModelIndex other = grid.model()->index(1, 1);
    if (writeCell)
        QVERIFY(!grid.model()->setData(other, QStringLiteral("Hiram")));
    else
        grid.setCurrentIndex(other);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    // Nothing moved and nothing was written: the operator can mend the row.
    QCOMPARE(members.currentIndex(), 0);
    QVERIFY(members.isEditing());
    QCOMPARE(grid.model()->data(other).toString(), QString());
}

QTEST_MAIN(TestFieldWidgets)
#include "tst_fieldwidgets.moc"
