// The net list, add and edit windows driven as an operator would, on a real net database.
#include "core/app/errors.h"
#include "gui/people/neteditdialog.h"
#include "gui/people/netlistdialog.h"
#include "gui/widgets/recordgrid.h"
#include "netfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace vandrel;
using namespace vandrel::gui;

namespace {

// The three windows, known to each other as at start-up.
struct Maint : test::NetFixture
{
    // The dialogs are built after the base class, so the databases are already open and the
    // prompter, data module and clock outlive all three windows. The list window also takes the
    // window table, because its Add and Edit buttons open the other two.
    NetListDialog netfrm{prompter, dm, windows};
    NetEditDialog addnetfrm{prompter, dm, NetEditDialog::Mode::Add};
    NetEditDialog ednetfrm{prompter, dm, NetEditDialog::Mode::Edit};

    // The pointers are filled in here, after the list window was built with the table. Until this
    // body has run, the list has no entry windows to open.
    Maint()
    {
        windows.netfrm = &netfrm;
        windows.addnetfrm = &addnetfrm;
        windows.ednetfrm = &ednetfrm;
    }

    // A box's text replaced as typed keys would replace it.
    static void retype(QWidget* box, const QString& text)
    {
        // Clearing goes through the keyboard path, so the box reports an edit by the user, which
        // setText() would not do for a line edit. The text is selected first, so one Backspace
        // removes all of it.
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            if (!line->text().isEmpty()) {
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Backspace);
            }
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) {
            memo->selectAll();
            if (!memo->toPlainText().isEmpty())
                QTest::keyClick(memo, Qt::Key_Backspace);
        }
        // With an empty text no key is sent, so retype(box, QString()) simply leaves the box
        // cleared. The required-field tests depend on that.
        QTest::keyClicks(box, text);
    }

    // Fills the add window's boxes.
    void typeNet(const QString& name, const QString& controller, const QString& purp,
                 const QString& sced, const QString& script = {})
    {
        // The arguments follow the order of the window's boxes, not that of NetRow, which has the
        // schedule second and the controller last. An empty script leaves the script box untouched
        // instead of clearing it.
        retype(addnetfrm.nettxt, name);
        retype(addnetfrm.contxt, controller);
        retype(addnetfrm.purtxt, purp);
        retype(addnetfrm.scedtxt, sced);
        if (!script.isEmpty())
            retype(addnetfrm.scrtxt, script);
    }

    // The edit window on the first net of the list, as the list's Edit would open it.
    void editFirst() { ednetfrm.editNet(dm.netList().netAt(0).rowid); }

    // Items are numbered 0 for GMRS and 1 for HAM; -1 leaves the group as it is, which stands for
    // an operator who makes no choice. click() is used because it also emits clicked(), which
    // setChecked() does not.
    static void pick(QButtonGroup* group, int item)
    {
        if (item >= 0)
            group->button(item)->click();
    }
};

// Field order is name, schedule, purpose, controller, service type, script. The names matter:
// Alpha sorts before Bravo, so with both stored Alpha is row 0 and Bravo row 1, in the list as
// well as in storedNets(). Their service types differ, so a test can tell which net was loaded.
const test::NetRow kAlpha{u"Alpha Net"_s, u"Mondays 7pm"_s, u"Training"_s,
                          u"Ann Lee"_s,   u"HAM"_s,         u"Welcome to the Alpha net."_s};
const test::NetRow kBravo{u"Bravo Net"_s, u"Fridays 8pm"_s, u"Emergency drill"_s,
                          u"Bob Jones"_s, u"GMRS"_s,        u"This is the Bravo net."_s};

// Titles come in model order and hidden columns are skipped. A hidden column still counts in model
// indexes: the script is column 3 in the model but does not appear in this list.
QStringList visibleColumns(const QTableView* grid)
{
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

// A click delivered as the window system delivers it, so that a window blocked by a modal one
// does not get it.
void clickAsUser(QWidget* w)
{
    // The native window exists only once the widget has been shown, so callers show it first.
    // QVERIFY here leaves just this helper; the calling test is marked failed but runs on.
    QWindow* window = w->window()->windowHandle();
    QVERIFY(window);
    QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

// The rectangle is in viewport coordinates, so the click must go to the viewport and not to the
// grid itself. The grid must be laid out by then, which is why callers wait for the window to be
// exposed.
void clickRow(QTableView* grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Every test builds its own Maint, with a new home directory and database, so no test sees nets or
// window state left by another and they can run in any order or alone.
class TestNetMaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot ending in _data with the slot of the same name without it, and runs the
    // latter once for each row of the table.
    void boxesAreLabelledAndLimited_data();
    void boxesAreLabelledAndLimited();
    void windowsAndButtons();
    void tabOrderFollowsLayout();

    void addStoresNet_data();
    void addStoresNet();
    void addAnotherKeepsServiceType();
    void savedWithoutChoiceShowsHam();
    void arrowKeysChooseServiceType_data();
    void arrowKeysChooseServiceType();
    void enterSavesAndStartsTheNext();
    void addRequiredFieldMissing_data();
    void addRequiredFieldMissing();
    void addCloseDropsRow_data();
    void addCloseDropsRow();

    void editServiceType_data();
    void editServiceType();
    void editStoresNameAsTyped();
    void editRequiredFieldEmptied();
    void editCloseDropsChanges();
    void editWorksOnRowPickedInList();

    void listIsReadOnly();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void deleteOnEmptyList();
    void listCloseDropsPending_data();
    void listCloseDropsPending();
    void modalListLetsEntryWindowWork();
    void netRemovedElsewhereWhileEditedIsRefused();
};

void TestNetMaint::boxesAreLabelledAndLimited_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("limit"); // 0: a multi-line text

    // Both entry windows must offer the same five boxes with the same labels and limits, giving
    // ten rows in all.
    for (const QString& window : {u"addnetfrm"_s, u"ednetfrm"_s}) {
        const QByteArray w = window.toLatin1();
        // 32767 is the default maximum of a QLineEdit, so the name box sets no limit of its own. A
        // name that is too long is refused on saving instead, as addRequiredFieldMissing() shows
        // with 101 characters.
        QTest::addRow("%s nettxt", w.data()) << window << u"nettxt"_s << u"Net Name"_s << 32767;
        QTest::addRow("%s contxt", w.data()) << window << u"contxt"_s << u"Net Control"_s << 60;
        QTest::addRow("%s purtxt", w.data()) << window << u"purtxt"_s << u"Net Purpose"_s << 1000;
        QTest::addRow("%s scedtxt", w.data()) << window << u"scedtxt"_s << u"Schedule"_s << 255;
        QTest::addRow("%s scrtxt", w.data()) << window << u"scrtxt"_s << u"Script"_s << 0;
    }
}

void TestNetMaint::boxesAreLabelledAndLimited()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, label);
    QFETCH(int, limit);

    Maint f;
    QDialog* w = window == u"addnetfrm"_s ? static_cast<QDialog*>(&f.addnetfrm) : &f.ednetfrm;
    auto* control = w->findChild<QWidget*>(box);
    QVERIFY(control);
    // The accessible name is what a screen reader announces. For such boxes Qt takes it from a
    // name set on the widget or from the label that has the box as its buddy, so a label merely
    // placed beside the box would not pass.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), label);
    if (limit > 0) {
        auto* line = qobject_cast<QLineEdit*>(control);
        QVERIFY(line);
        QCOMPARE(line->maxLength(), limit);
    } else {
        QVERIFY(qobject_cast<QPlainTextEdit*>(control));
    }
}

void TestNetMaint::windowsAndButtons()
{
    Maint f;
    // Captions are compared letter for letter, here and for the buttons and columns below, so
    // their exact spelling and capitals are part of what is checked.
    const QList<std::pair<QDialog*, QString>> titles{{&f.netfrm, u"Net Maintenance"_s},
                                                     {&f.addnetfrm, u"Add NET Meetings"_s},
                                                     {&f.ednetfrm, u"Edite Net Meeting"_s}};
    for (const auto& [window, title] : titles)
        QCOMPARE(window->windowTitle(), title);

    const QList<std::tuple<QDialog*, QString, QString>> buttons{
        {&f.netfrm, u"addbtn"_s, u"Add a Net Meeting"_s},
        {&f.netfrm, u"editbtn"_s, u"Edit a Net"_s},
        {&f.netfrm, u"delbtn"_s, u"Delete a Net"_s},
        {&f.netfrm, u"closebtn"_s, u"Close"_s},
        {&f.addnetfrm, u"addbtn"_s, u"Add Another"_s},
        {&f.addnetfrm, u"savebtn"_s, u"Save"_s},
        {&f.addnetfrm, u"closebtn"_s, u"Close"_s},
        {&f.ednetfrm, u"savebtn"_s, u"Save"_s},
        {&f.ednetfrm, u"closebtn"_s, u"Close"_s}};
    for (const auto& [window, name, caption] : buttons) {
        auto* b = window->findChild<QPushButton*>(name);
        // One loop covers nine buttons in three windows, so the failure message names the window
        // and the button that was not found.
        QVERIFY2(b, qPrintable(window->objectName() + u'/' + name));
        QCOMPARE(b->text(), caption);
    }
    // Add Another has nothing to follow until a net has been saved.
    QVERIFY(!f.addnetfrm.addbtn->isEnabled());

    // Radio groups: titled, two items, none chosen in the add window before any showing.
    QCOMPARE(f.addnetfrm.serviceBox->title(), u"Service Type"_s);
    QCOMPARE(f.ednetfrm.serviceBox->title(), u"Service type"_s);
    for (QGroupBox* box : {f.addnetfrm.serviceBox, f.ednetfrm.serviceBox}) {
        QStringList items;
        // The radio buttons come in child order. GMRS before HAM matches the item numbers 0 and 1
        // used throughout these tests.
        for (QRadioButton* r : box->findChildren<QRadioButton*>())
            items << r->text();
        QCOMPARE(items, (QStringList{u"GMRS"_s, u"HAM"_s}));
    }
    QCOMPARE(f.addnetfrm.serviceIndex(), -1);

    // The script is not among the visible columns although the model carries it.
    QCOMPARE(visibleColumns(f.netfrm.DBGrid1), (QStringList{u"Name"_s, u"Scedule"_s, u"Purpose"_s,
                                                            u"Controller"_s, u"Service Type"_s}));
}

void TestNetMaint::tabOrderFollowsLayout()
{
    Maint f;
    // Walks the focus chain from the given widget, which is counted too, and keeps named widgets
    // that accept Tab. Labels, unnamed widgets and Qt's own "qt_" helpers are passed over. The
    // chain is circular, so if a window had fewer such widgets than asked for, names would repeat
    // and the comparison would fail instead of the loop running on.
    const auto order = [](QWidget* first, int count) {
        QStringList names;
        for (QWidget* w = first; names.size() < count; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
                !w->objectName().startsWith(u"qt_"_s))
                names << w->objectName();
        }
        return names;
    };
    QCOMPARE(order(f.addnetfrm.nettxt, 8),
             (QStringList{u"nettxt"_s, u"contxt"_s, u"purtxt"_s, u"scedtxt"_s, u"scrtxt"_s,
                          u"addbtn"_s, u"savebtn"_s, u"closebtn"_s}));
    QCOMPARE(order(f.ednetfrm.nettxt, 7),
             (QStringList{u"nettxt"_s, u"contxt"_s, u"purtxt"_s, u"scedtxt"_s, u"scrtxt"_s,
                          u"savebtn"_s, u"closebtn"_s}));
    QCOMPARE(order(f.netfrm.DBGrid1, 5),
             (QStringList{u"DBGrid1"_s, u"addbtn"_s, u"editbtn"_s, u"delbtn"_s, u"closebtn"_s}));
}

void TestNetMaint::addStoresNet_data()
{
    QTest::addColumn<QStringList>("typed");  // name, controller, purpose, schedule, script
    QTest::addColumn<int>("service");        // item chosen, -1 for none
    QTest::addColumn<QStringList>("stored"); // name, Sced, purp, controller, servtyp, script

    // Name, schedule and controller are stored with each word capitalised and the rest in lower
    // case, while purpose and script stay as typed: "TUESDAY night net" becomes "Tuesday Night
    // Net" but "Good EVENING all" is unchanged. With no service type chosen, HAM is stored.
    QTest::newRow("no service type chosen")
        << QStringList{u"TUESDAY night net"_s, u"bob jones"_s, u"practice run"_s, u"tuesdays 7pm"_s,
                       u"Good EVENING all"_s}
        << -1 << QStringList{u"Tuesday Night Net"_s, u"Tuesdays 7pm"_s, u"practice run"_s,
                             u"Bob Jones"_s,         u"HAM"_s,          u"Good EVENING all"_s};
    // Capitals also follow a hyphen or an apostrophe, so "mary-jo o'neil" becomes "Mary-Jo
    // O'Neil", and "PM" becomes "Pm". The empty script is stored as null, not as an empty text.
    QTest::newRow("GMRS chosen") << QStringList{u"river city gmrs net"_s, u"mary-jo o'neil"_s,
                                                u"Weekly CHECK-in"_s, u"SUNDAYS 8:00 PM"_s,
                                                QString()}
                                 << 0
                                 << QStringList{u"River City Gmrs Net"_s,
                                                u"Sundays 8:00 Pm"_s,
                                                u"Weekly CHECK-in"_s,
                                                u"Mary-Jo O'Neil"_s,
                                                u"GMRS"_s,
                                                u"<null>"_s};
    // A letter after a digit is not treated as the start of a word: "1st sat" becomes "1st Sat".
    // An empty controller is accepted and stored as null.
    QTest::newRow("HAM chosen, no controller")
        << QStringList{u"st. louis ARES"_s, QString(), u"ARES drill"_s, u"1st sat"_s, QString()}
        << 1 << QStringList{u"St. Louis Ares"_s, u"1st Sat"_s, u"ARES drill"_s,
                            u"<null>"_s,         u"HAM"_s,     u"<null>"_s};
}

void TestNetMaint::addStoresNet()
{
    QFETCH(QStringList, typed);
    QFETCH(int, service);
    QFETCH(QStringList, stored);

    Maint f;
    // A net already in the table shows that adding leaves other rows alone. Alpha sorts before
    // every name typed in the data rows, so it comes first in the expected list.
    f.addNet(kAlpha);
    f.addnetfrm.show();
    // Showing the window starts a new net, so Save is available at once.
    QVERIFY(f.addnetfrm.savebtn->isEnabled());
    QVERIFY(!f.addnetfrm.addbtn->isEnabled());

    f.typeNet(typed[0], typed[1], typed[2], typed[3], typed[4]);
    Maint::pick(f.addnetfrm.serviceButtons, service);
    QTest::mouseClick(f.addnetfrm.savebtn, Qt::LeftButton);

    const QStringList alpha{
        kAlpha.name,  kAlpha.sced, kAlpha.purp, kAlpha.controller, kAlpha.servtyp.toString(),
        kAlpha.script};
    QCOMPARE(f.storedNets(), (QList<QStringList>{alpha, stored}));
    // The boxes show what was stored, the list shows it too, and the window is ready for
    // another net.
    QCOMPARE(f.addnetfrm.nettxt->text(), stored[0]);
    QCOMPARE(f.addnetfrm.scedtxt->text(), stored[1]);
    QCOMPARE(f.dm.netList().rowCount(), 2);
    QVERIFY(f.dm.netList().rowNamed(stored[0]) >= 0);
    // Save and Add Another swap: once the net is stored there is nothing left to save, and a
    // further net has to be started explicitly.
    QVERIFY(f.addnetfrm.addbtn->isEnabled());
    QVERIFY(!f.addnetfrm.savebtn->isEnabled());
    QVERIFY(f.addnetfrm.isVisible());
}

// Add Another empties the text boxes but leaves the service type as it was, and so does closing
// and reopening the window. The second net is saved without touching the radio buttons, so its
// stored GMRS can come only from the choice made for the first.
void TestNetMaint::addAnotherKeepsServiceType()
{
    Maint f;
    f.addnetfrm.show();
    f.typeNet(u"first net"_s, u"ann lee"_s, u"Training"_s, u"mondays"_s);
    Maint::pick(f.addnetfrm.serviceButtons, 0);
    QTest::mouseClick(f.addnetfrm.savebtn, Qt::LeftButton);

    QTest::mouseClick(f.addnetfrm.addbtn, Qt::LeftButton);
    QCOMPARE(f.addnetfrm.nettxt->text(), QString());
    QCOMPARE(f.addnetfrm.contxt->text(), QString());
    QVERIFY(!f.addnetfrm.addbtn->isEnabled());
    QVERIFY(f.addnetfrm.savebtn->isEnabled());
    QCOMPARE(f.addnetfrm.serviceIndex(), 0);

    f.typeNet(u"second net"_s, QString(), u"Social"_s, u"fridays"_s);
    QTest::mouseClick(f.addnetfrm.savebtn, Qt::LeftButton);
    const QList<QStringList> nets = f.storedNets();
    QCOMPARE(nets.size(), 2);
    QCOMPARE(nets[0][0], u"First Net"_s);
    QCOMPARE(nets[0][4], u"GMRS"_s);
    QCOMPARE(nets[1][0], u"Second Net"_s);
    QCOMPARE(nets[1][4], u"GMRS"_s);

    // A later showing starts a blank net with the choice still made.
    f.addnetfrm.close();
    f.addnetfrm.show();
    QCOMPARE(f.addnetfrm.serviceIndex(), 0);
}

void TestNetMaint::savedWithoutChoiceShowsHam()
{
    // Stored as HAM, shown as HAM: the next net starts with what the window shows.
    Maint f;
    f.addnetfrm.show();
    f.typeNet(u"first net"_s, u"ann lee"_s, u"Training"_s, u"mondays"_s);
    QTest::mouseClick(f.addnetfrm.savebtn, Qt::LeftButton);
    // value() gives an empty default when the row or column is absent, so a net that was not
    // stored shows up as a failed comparison and not as an out-of-range access. Index 4 is the
    // service type.
    QCOMPARE(f.storedNets().value(0).value(4), u"HAM"_s);
    QCOMPARE(f.addnetfrm.serviceIndex(), 1);
    QTest::mouseClick(f.addnetfrm.addbtn, Qt::LeftButton);
    QCOMPARE(f.addnetfrm.serviceIndex(), 1);
}

void TestNetMaint::arrowKeysChooseServiceType_data()
{
    // The second column is ignored when the add window is tested, hence the null in its row.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QVariant>("servtyp"); // of the net edited
    QTest::newRow("add, nothing chosen yet") << false << QVariant();
    QTest::newRow("edit a GMRS net") << true << QVariant(u"GMRS"_s);
    QTest::newRow("edit a HAM net") << true << QVariant(u"HAM"_s);
}

void TestNetMaint::arrowKeysChooseServiceType()
{
    QFETCH(bool, edit);
    QFETCH(QVariant, servtyp);
    Maint f;
    NetEditDialog& w = edit ? f.ednetfrm : f.addnetfrm;
    if (edit) {
        test::NetRow net = kAlpha;
        net.servtyp = servtyp;
        f.addNet(net);
        f.editFirst();
    }
    w.show();
    w.activateWindow();
    // QApplication::focusWidget() is null until the window is active, and both the Tab walk and
    // the arrow keys below rely on it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Reached with Tab from the box before it, as the keyboard reaches it.
    w.scedtxt->setFocus();
    // Remembers the last focused widget so that the walk ends if Tab stops moving the focus. It
    // also ends if the focus is lost, and the check after the loop then reports where it stopped.
    QWidget* before = w.scedtxt;
    while (QApplication::focusWidget() &&
           !qobject_cast<QRadioButton*>(QApplication::focusWidget())) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == before)
            break;
        before = QApplication::focusWidget();
    }
    QWidget* radio = QApplication::focusWidget();
    QVERIFY2(qobject_cast<QRadioButton*>(radio),
             qPrintable(radio ? radio->objectName() : QString()));

    // Right and Down go to HAM (1), Left and Up to GMRS (0). The first Right must give 1 from
    // every starting state: from GMRS it moves on, from HAM it has no further item and stays, and
    // with nothing chosen it must choose as well as move the focus.
    const struct
    {
        Qt::Key key;
        int chosen;
    } steps[] = {{Qt::Key_Right, 1},
                 {Qt::Key_Left, 0},
                 {Qt::Key_Down, 1},
                 {Qt::Key_Up, 0},
                 {Qt::Key_Right, 1}};
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QCOMPARE(w.serviceIndex(), step.chosen);
        // The focus has to follow the choice, because the next key is sent to whichever widget has
        // the focus.
        QCOMPARE(QApplication::focusWidget(), w.serviceButtons->button(step.chosen));
    }
    // What the keys chose is stored.
    if (edit) {
        // The last step ends on HAM, so HAM is expected whatever was stored before. The add window
        // is left out: its required boxes are empty, so a save would be refused.
        QTest::mouseClick(w.savebtn, Qt::LeftButton);
        QCOMPARE(f.storedNets().value(0).value(4), u"HAM"_s);
    }
    w.close();
}

void TestNetMaint::enterSavesAndStartsTheNext()
{
    Maint f;
    f.addnetfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.addnetfrm));
    f.typeNet(u"first net"_s, u"ann lee"_s, u"Training"_s, u"mondays"_s);
    // Enter in the script is a new line of the script, not a save.
    QTest::keyClicks(f.addnetfrm.scrtxt, u"Welcome."_s);
    QTest::keyClick(f.addnetfrm.scrtxt, Qt::Key_Return);
    QTest::keyClicks(f.addnetfrm.scrtxt, u"Check in now."_s);
    // storedCount() reads the file through a separate connection, so it sees committed rows and
    // not the net still being typed.
    QCOMPARE(f.storedCount(u"nets"_s), 0);
    // In a one-line box Return acts as the window's main button, which is Save while the net is
    // unsaved. After the save the same key starts the next net, without storing anything further.
    QTest::keyClick(f.addnetfrm.scedtxt, Qt::Key_Return);
    QCOMPARE(f.storedCount(u"nets"_s), 1);
    QCOMPARE(f.storedNets().at(0).at(5), u"Welcome.\nCheck in now."_s);
    // Stored: Enter now starts the next net.
    QTest::keyClick(f.addnetfrm.scedtxt, Qt::Key_Return);
    QVERIFY(f.addnetfrm.nettxt->text().isEmpty());
    QCOMPARE(f.storedCount(u"nets"_s), 1);
    // Closing drops the blank net that the last Return started, so the stored net is the first row
    // when the edit window is opened on it.
    f.addnetfrm.close();

    // The edit window: Enter saves and closes.
    f.editFirst();
    f.ednetfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.ednetfrm));
    Maint::retype(f.ednetfrm.contxt, u"bob jones"_s);
    // Key_Enter is the key on the number pad; the add window was driven with Key_Return. Both must
    // work.
    QTest::keyClick(f.ednetfrm.contxt, Qt::Key_Enter);
    QVERIFY(!f.ednetfrm.isVisible());
    QCOMPARE(f.storedNets().at(0).at(3), u"Bob Jones"_s);
}

void TestNetMaint::addRequiredFieldMissing_data()
{
    // Each row spoils one field, and the correction turns it into the same net, so one final
    // comparison serves them all. The controller is "bob" in every row because the test looks for
    // it after the refusal.
    QTest::addColumn<QStringList>("typed"); // name, controller, purpose, schedule
    QTest::addColumn<QString>("fixBox");
    QTest::addColumn<QString>("fixText");
    QTest::addColumn<QString>("message");

    QTest::newRow("no name") << QStringList{QString(), u"bob"_s, u"Drill"_s, u"mon"_s}
                             << u"nettxt"_s << u"drill net"_s
                             << u"Field 'Net name' must have a value"_s;
    QTest::newRow("no schedule") << QStringList{u"drill net"_s, u"bob"_s, u"Drill"_s, QString()}
                                 << u"scedtxt"_s << u"mon"_s
                                 << u"Field 'Schedule' must have a value"_s;
    QTest::newRow("no purpose") << QStringList{u"drill net"_s, u"bob"_s, QString(), u"mon"_s}
                                << u"purtxt"_s << u"Drill"_s
                                << u"Field 'Purpose' must have a value"_s;
    // 101 characters fit the box, whose limit is 32767, but are one more than the table accepts,
    // so the refusal comes on saving.
    QTest::newRow("name longer than the table holds")
        << QStringList{QString(101, u'n'), u"bob"_s, u"Drill"_s, u"mon"_s} << u"nettxt"_s
        << u"drill net"_s << u"Net name is longer than 100 characters"_s;
}

void TestNetMaint::addRequiredFieldMissing()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, fixBox);
    QFETCH(QString, fixText);
    QFETCH(QString, message);

    Maint f;
    f.addnetfrm.show();
    f.typeNet(typed[0], typed[1], typed[2], typed[3]);
    // The operator's own click on Save: what the table refuses is said, and nothing escapes.
    QTest::mouseClick(f.addnetfrm.savebtn, Qt::LeftButton);
    // Comparing the whole list also proves that exactly one message was shown.
    QCOMPARE(f.prompter.errors, QStringList{message});

    // Nothing stored, nothing lost: the net is still being added with all that was typed.
    QCOMPARE(f.storedCount(u"nets"_s), 0);
    QVERIFY(f.addnetfrm.isVisible());
    // Still in lower case: a refused save leaves the box as typed, whereas the stored form would
    // be "Bob".
    QCOMPARE(f.addnetfrm.contxt->text(), u"bob"_s);
    QVERIFY(f.addnetfrm.savebtn->isEnabled());
    QVERIFY(!f.addnetfrm.addbtn->isEnabled());

    Maint::retype(f.addnetfrm.findChild<QWidget*>(fixBox), fixText);
    f.addnetfrm.saveNet();
    const QList<QStringList> nets = f.storedNets();
    QCOMPARE(nets.size(), 1);
    // The first four stored fields are name, schedule, purpose and controller, a different order
    // from the one they were typed in.
    QCOMPARE(nets[0].mid(0, 4), (QStringList{u"Drill Net"_s, u"Mon"_s, u"Drill"_s, u"Bob"_s}));
}

void TestNetMaint::addCloseDropsRow_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Close") << false;
    QTest::newRow("Escape") << true;
}

void TestNetMaint::addCloseDropsRow()
{
    QFETCH(bool, escape);

    Maint f;
    f.addNet(kAlpha);
    f.addnetfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.addnetfrm));
    // Purpose and schedule stay empty, so this net could not be stored. Closing must discard it
    // without trying to save.
    f.typeNet(u"half typed"_s, u"x"_s, QString(), QString());
    if (escape)
        QTest::keyClick(f.addnetfrm.nettxt, Qt::Key_Escape);
    else
        QTest::mouseClick(f.addnetfrm.closebtn, Qt::LeftButton);

    QVERIFY(!f.addnetfrm.isVisible());
    // The data module's list and the file are both checked, since a dropped row could linger in
    // one and not the other.
    QCOMPARE(f.dm.netList().rowCount(), 1);
    QCOMPARE(f.dm.netList().netAt(0).name, kAlpha.name);
    QCOMPARE(f.storedCount(u"nets"_s), 1);
}

void TestNetMaint::editServiceType_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("saved");

    // Only the exact text "GMRS" selects item 0; null, empty and "gmrs" all show as HAM. Saving
    // writes what is shown, so a net stored with "gmrs" becomes "HAM" even if the operator changes
    // nothing.
    QTest::newRow("none") << QVariant() << 1 << u"HAM"_s;
    QTest::newRow("empty") << QVariant(QString(u""_s)) << 1 << u"HAM"_s;
    QTest::newRow("HAM") << QVariant(u"HAM"_s) << 1 << u"HAM"_s;
    QTest::newRow("GMRS") << QVariant(u"GMRS"_s) << 0 << u"GMRS"_s;
    QTest::newRow("gmrs lower case") << QVariant(u"gmrs"_s) << 1 << u"HAM"_s;
}

void TestNetMaint::editServiceType()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    QFETCH(QString, saved);

    Maint f;
    test::NetRow net = kAlpha;
    net.servtyp = stored;
    f.addNet(net);
    // The other choice first, so that a showing that leaves the group alone is seen.
    f.ednetfrm.serviceButtons->button(1 - shown)->setChecked(true);

    f.editFirst();
    f.ednetfrm.show();
    QCOMPARE(f.ednetfrm.serviceIndex(), shown);
    QVERIFY(f.ednetfrm.savebtn->isEnabled());
    QTest::mouseClick(f.ednetfrm.savebtn, Qt::LeftButton);

    QCOMPARE(f.storedNets().value(0).value(4), saved);
    QVERIFY(!f.ednetfrm.isVisible());
    // The save has ended the edit, so Save stays disabled until another net is opened.
    QVERIFY(!f.ednetfrm.savebtn->isEnabled());
}

// Unlike the add window, the edit window keeps the name and schedule exactly as typed. The
// controller is still capitalised: "mary-jo o'neil" is stored as "Mary-Jo O'Neil".
void TestNetMaint::editStoresNameAsTyped()
{
    Maint f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    f.editFirst();
    f.ednetfrm.show();
    QCOMPARE(f.ednetfrm.nettxt->text(), kAlpha.name);
    Maint::retype(f.ednetfrm.nettxt, u"WEDNESDAY net"_s);
    Maint::retype(f.ednetfrm.contxt, u"mary-jo o'neil"_s);
    Maint::retype(f.ednetfrm.scedtxt, u"weds 6pm"_s);
    Maint::retype(f.ednetfrm.purtxt, u"new PURPOSE"_s);
    Maint::retype(f.ednetfrm.scrtxt, u"New SCRIPT"_s);
    f.ednetfrm.serviceButtons->button(0)->click();
    QTest::mouseClick(f.ednetfrm.savebtn, Qt::LeftButton);

    // The renamed net changes places: "WEDNESDAY net" sorts after "Bravo Net", so the net that was
    // first is now expected second, in the file and in the list.
    QCOMPARE(f.storedNets(),
             (QList<QStringList>{{kBravo.name, kBravo.sced, kBravo.purp, kBravo.controller,
                                  kBravo.servtyp.toString(), kBravo.script},
                                 {u"WEDNESDAY net"_s, u"weds 6pm"_s, u"new PURPOSE"_s,
                                  u"Mary-Jo O'Neil"_s, u"GMRS"_s, u"New SCRIPT"_s}}));
    QCOMPARE(f.dm.netList().netAt(1).name, u"WEDNESDAY net"_s);
    QVERIFY(!f.ednetfrm.isVisible());
}

// A valid new name is typed along with the emptied purpose. The refusal must cover the whole net:
// the file keeps the old name as well as the old purpose, while the window keeps the new text for
// correction.
void TestNetMaint::editRequiredFieldEmptied()
{
    Maint f;
    f.addNet(kAlpha);
    f.editFirst();
    f.ednetfrm.show();
    Maint::retype(f.ednetfrm.purtxt, QString());
    Maint::retype(f.ednetfrm.nettxt, u"Renamed"_s);
    QTest::mouseClick(f.ednetfrm.savebtn, Qt::LeftButton);
    QCOMPARE(f.prompter.errors, QStringList{u"Field 'Purpose' must have a value"_s});

    QVERIFY(f.ednetfrm.isVisible());
    QCOMPARE(f.ednetfrm.nettxt->text(), u"Renamed"_s);
    QCOMPARE(f.storedNets().value(0).value(2), kAlpha.purp);
    QCOMPARE(f.storedNets().value(0).value(0), kAlpha.name);
}

void TestNetMaint::editCloseDropsChanges()
{
    Maint f;
    f.addNet(kAlpha);
    f.editFirst();
    f.ednetfrm.show();
    Maint::retype(f.ednetfrm.nettxt, u"Renamed"_s);
    Maint::retype(f.ednetfrm.scrtxt, u"Scratch"_s);
    // Alpha is a HAM net, so choosing GMRS is a real change and the comparison below would show it
    // if it were stored.
    f.ednetfrm.serviceButtons->button(0)->click();
    QTest::mouseClick(f.ednetfrm.closebtn, Qt::LeftButton);

    QVERIFY(!f.ednetfrm.isVisible());
    QCOMPARE(f.dm.netList().netAt(0).name, kAlpha.name);
    QCOMPARE(f.dm.netList().netAt(0).script, kAlpha.script);
    QCOMPARE(f.storedNets().value(0),
             (QStringList{kAlpha.name, kAlpha.sced, kAlpha.purp, kAlpha.controller,
                          kAlpha.servtyp.toString(), kAlpha.script}));
}

void TestNetMaint::editWorksOnRowPickedInList()
{
    Maint f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    f.netfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netfrm));
    clickRow(f.netfrm.DBGrid1, 1);
    QCOMPARE(f.netfrm.DBGrid1->currentIndex().row(), 1);

    QTest::mouseClick(f.netfrm.editbtn, Qt::LeftButton);
    QVERIFY(f.ednetfrm.isVisible());
    // Had Edit ignored the clicked row, the window would hold Alpha; the name and the GMRS choice
    // both identify Bravo.
    QCOMPARE(f.ednetfrm.nettxt->text(), kBravo.name);
    QCOMPARE(f.ednetfrm.serviceIndex(), 0);
    Maint::retype(f.ednetfrm.purtxt, u"Changed"_s);
    QTest::mouseClick(f.ednetfrm.savebtn, Qt::LeftButton);
    QCOMPARE(f.storedNets().value(1).value(2), u"Changed"_s);
    QCOMPARE(f.storedNets().value(0).value(2), kAlpha.purp);
    // The list shows the stored change.
    QCOMPARE(f.netfrm.DBGrid1->model()->index(1, 2).data().toString(), u"Changed"_s);
}

// Double click, typing and F2 are the usual ways to start editing a cell. None of them may open an
// editor or alter the net, on screen or in the file.
void TestNetMaint::listIsReadOnly()
{
    Maint f;
    f.addNet(kAlpha);
    f.netfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netfrm));
    QTableView* grid = f.netfrm.DBGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClicks(grid, u"zz"_s);
    QTest::keyClick(grid, Qt::Key_F2);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), kAlpha.name);
    QCOMPARE(f.storedNets().value(0).value(0), kAlpha.name);
    // The script is a long text; it is there for the window to read, shown as text.
    QCOMPARE(grid->model()->index(0, 3).data().toString(), kAlpha.script);
}

void TestNetMaint::deleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("OK") << int(WarningOk) << QStringList{kAlpha.name};
    QTest::newRow("Cancel") << int(WarningCancel) << QStringList{kAlpha.name, kBravo.name};
}

void TestNetMaint::deleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);

    Maint f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    // A session held for the net keeps its name whatever becomes of the net.
    f.dm.netDb.exec(u"INSERT INTO sessions (session, netname) VALUES ('1ADB0', 'Bravo Net')"_s);
    f.netfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netfrm));
    clickRow(f.netfrm.DBGrid1, 1);

    // The answer has to be queued before the click, because the question is asked and answered
    // while the click is being handled.
    f.prompter.answers << answer;
    QTest::mouseClick(f.netfrm.delbtn, Qt::LeftButton);
    // The question names the net in the clicked row, so the operator can see which one is about to
    // go.
    QCOMPARE(f.prompter.warnings, QStringList{u"Delete Bravo Net?"_s});

    QStringList names;
    for (const QStringList& row : f.storedNets())
        names << row[0];
    QCOMPARE(names, left);
    QCOMPARE(f.dm.netList().rowCount(), left.size());
    QCOMPARE(f.storedCount(u"sessions"_s), 1);
    QVERIFY(f.netfrm.isVisible());
}

void TestNetMaint::deleteOnEmptyList()
{
    Maint f;
    f.netfrm.show();
    // Called directly rather than through the button, so the result does not depend on whether
    // Delete is enabled for an empty list. With no net selected there must be neither a question
    // nor an error.
    f.netfrm.deleteSelectedNet();
    QVERIFY(f.prompter.warnings.isEmpty());
    QVERIFY(f.prompter.errors.isEmpty());
    QVERIFY(f.netfrm.isVisible());
}

void TestNetMaint::listCloseDropsPending_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("net being added") << true;
    QTest::newRow("net being edited") << false;
}

void TestNetMaint::listCloseDropsPending()
{
    QFETCH(bool, adding);

    Maint f;
    f.addNet(kAlpha);
    f.netfrm.show();
    if (adding) {
        QTest::mouseClick(f.netfrm.addbtn, Qt::LeftButton);
        QVERIFY(f.addnetfrm.isVisible());
        // Purpose and schedule are filled in so that this net could be stored. If closing the list
        // saved it instead of dropping it, it would appear as a second net.
        f.typeNet(u"pending"_s, QString(), u"x"_s, u"y"_s);
    } else {
        QTest::mouseClick(f.netfrm.editbtn, Qt::LeftButton);
        QVERIFY(f.ednetfrm.isVisible());
        Maint::retype(f.ednetfrm.nettxt, u"pending"_s);
    }
    // The entry window is still open at this point; closing the list has to abandon the net
    // pending in it.
    QTest::mouseClick(f.netfrm.closebtn, Qt::LeftButton);

    QVERIFY(!f.netfrm.isVisible());
    QCOMPARE(f.dm.netList().rowCount(), 1);
    QCOMPARE(f.storedNets().value(0).value(0), kAlpha.name);
    QCOMPARE(f.storedCount(u"nets"_s), 1);
}

void TestNetMaint::modalListLetsEntryWindowWork()
{
    // Opened from the check-in grid's pop-up the list is modal; the add window it opens must
    // still take the operator's clicks.
    Maint f;
    // Modality takes effect when a window is shown, so it must be set before show().
    f.netfrm.setWindowModality(Qt::ApplicationModal);
    f.netfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netfrm));
    // This goes through the window system's path, where a modal window blocks others.
    // QTest::mouseClick on the widget itself would reach the button even in a blocked window and
    // prove nothing here.
    clickAsUser(f.netfrm.addbtn);
    QVERIFY(QTest::qWaitForWindowExposed(&f.addnetfrm));
    f.typeNet(u"modal net"_s, QString(), u"Drill"_s, u"sat"_s);
    clickAsUser(f.addnetfrm.savebtn);
    QCOMPARE(f.storedNets().value(0).value(0), u"Modal Net"_s);

    // The list takes clicks again once the add window is gone.
    clickAsUser(f.addnetfrm.closebtn);
    QVERIFY(!f.addnetfrm.isVisible());
    clickAsUser(f.netfrm.closebtn);
    QVERIFY(!f.netfrm.isVisible());
}

// An UPDATE that matches no row is not an error in SQL, so a lost net has to be noticed and
// reported; otherwise the operator would believe the change was stored.
void TestNetMaint::netRemovedElsewhereWhileEditedIsRefused()
{
    Maint f;
    f.addNet(kAlpha);
    f.addNet(kBravo);
    f.netfrm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.netfrm));
    clickRow(f.netfrm.DBGrid1, 0);
    QTest::mouseClick(f.netfrm.editbtn, Qt::LeftButton);
    QVERIFY(f.ednetfrm.isVisible());
    Maint::retype(f.ednetfrm.purtxt, u"Changed"_s);
    // Another station deletes the net meanwhile.
    {
        // The deletion uses a connection of its own, so the data module is not told of it. The
        // list and the edit window still hold the net when Save is clicked.
        data::Connection other;
        other.open(f.home.paths().file(u"net.db"_s));
        other.exec(u"DELETE FROM nets WHERE name = 'Alpha Net'"_s);
    }
    QTest::mouseClick(f.ednetfrm.savebtn, Qt::LeftButton);
    QCOMPARE(f.prompter.errors, QStringList{u"That net no longer exists."_s});
    QVERIFY(f.ednetfrm.isVisible());
    QCOMPARE(f.ednetfrm.purtxt->text(), u"Changed"_s);
    // One net left means the save did not put the deleted net back.
    QCOMPARE(f.storedCount(u"nets"_s), 1);
    QCOMPARE(f.storedNets().value(0).value(0), kBravo.name);
}

// Supplies main() with a QApplication, which the windows need. The .moc file is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestNetMaint)
#include "tst_netmaint.moc"
