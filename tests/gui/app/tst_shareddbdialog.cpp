/*
 * Drives the Shared Database window through its own controls and compares what it shows, what it
 * says and what it leaves in the stored file with what is expected. Each test builds a Fixture,
 * which holds a throw-away home, a prompter that records the window's messages, and the window
 * itself. The window reads the file when it is shown, so a test that needs a stored choice must
 * save it before showing. From there the tests look controls up by object name, type and click,
 * then load the file again or compare its bytes with a copy taken earlier. No copy is started
 * here, as the one test that asks for it answers Cancel.
 */
#include "core/app/errors.h"
#include "core/app/shareddb.h"
#include "gui/app/shareddbdialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using vandrel::SharedDbChoice;
using vandrel::SharedDbSettings;
using vandrel::gui::SharedDbDialog;
using vandrel::test::PermissionsApply;
using vandrel::test::ScriptedPrompter;
using vandrel::test::TempHome;

namespace {

// Port 6432 differs from PostgreSQL's usual 5432, so a port box that showed the usual number
// instead of the stored one would fail the comparisons.
const SharedDbChoice kClubServer{true, {u"db.club.example.org"_s, 6432, u"net"_s, u"k9abc"_s}};

// The window over a throw-away data directory.
struct Fixture
{
    // The order of these members matters: the window is built from the home's paths and the
    // prompter, so both must come before it. Destruction runs the other way, and the window goes
    // first.
    TempHome home;
    ScriptedPrompter prompter;
    SharedDbDialog form{home.paths(), prompter};

    // The window is already built when this body runs, but it has not been shown yet. A test can
    // therefore still put a file in place for the first showing to read.
    Fixture() { home.makeDataDir(); }

    QString file() const { return vandrel::sharedDbFile(home.paths()); }
    QByteArray fileBytes() const
    {
        // A file that is missing or cannot be opened gives the same empty bytes as an empty one.
        // Tests that must tell these apart look at the file's existence or permissions as well.
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Drops the problem text that loading may report. A test that cares whether the file was
    // usable calls loadSharedDbChoice itself.
    SharedDbChoice stored() const { return vandrel::loadSharedDbChoice(home.paths()).choice; }

    template <class T = QWidget> T* get(const QString& name)
    {
        // Both the type and the object name must match. A missing control ends the whole run
        // through qFatal, so callers use the result without testing it for null.
        T* w = form.findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLineEdit* edit(const QString& name) { return get<QLineEdit>(name); }
    QSpinBox* port() { return get<QSpinBox>(u"portbox"_s); }
    QRadioButton* radio(const QString& name) { return get<QRadioButton>(name); }

    void showActive()
    {
        form.show();
        form.activateWindow();
        // Key and focus checks need the active window, so this waits for it. QVERIFY leaves only
        // this helper when it fails: the test is then marked as failed, but its own body goes on.
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    // Replaces the text of a line edit or a spin box; other widgets are not handled. A line edit
    // is filled directly and does not take the focus. The spin box gets real keys, because
    // setValue would force the number into 1 to 65535 and the tests need it to hold "0" or nothing
    // at all. An empty text sends no keys after the Backspace and so leaves the box empty.
    void type(QWidget* box, const QString& text)
    {
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            line->clear();
            line->insert(text);
        } else {
            auto* spin = qobject_cast<QSpinBox*>(box);
            spin->setFocus();
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Backspace);
            QTest::keyClicks(spin, text);
        }
    }
    // Fills the server boxes with the texts of a choice, as typed.
    void typeServer(const QString& host, const QString& portText, const QString& database,
                    const QString& user)
    {
        // Only the port box takes the focus while the four are filled, so the focus is still there
        // afterwards. A disabled port box takes no keys, so a test that depends on the port
        // chooses the shared database first.
        type(edit(u"hosttxt"_s), host);
        type(port(), portText);
        type(edit(u"dbtxt"_s), database);
        type(edit(u"usertxt"_s), user);
    }
    void click(const QString& button) { QTest::mouseClick(get(button), Qt::LeftButton); }
};

// serverBoxesFollowTheChoice compares against lists of exactly four values, so a name added here
// needs that number changed too.
const QStringList kServerBoxes{u"hosttxt"_s, u"portbox"_s, u"dbtxt"_s, u"usertxt"_s};

} // namespace

// Holds no state of its own. Each test makes a new Fixture, so the order of the slots does not
// matter, and a slot ending in _data supplies the rows for the test of the same name.
class TestSharedDbDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void boxesAreLabelled_data();
    void boxesAreLabelled();
    void windowHoldsNoPassword();
    void serverBoxesFollowTheChoice();
    void tabOrderFollowsTheLayout_data();
    void tabOrderFollowsTheLayout();
    void showsWhatTheFileHolds();
    void okSavesTheChoice_data();
    void okSavesTheChoice();
    void unusableChoiceIsRefused_data();
    void unusableChoiceIsRefused();
    void leavingChangesNothing_data();
    void leavingChangesNothing();
    void unusableFileIsShownAndCanBeReplaced();
    void unreadableFileIsNotReplaced();
    void copyButtonFollowsWhatIsTyped_data();
    void copyButtonFollowsWhatIsTyped();
    void copyAsksFirst();
};

void TestSharedDbDialog::boxesAreLabelled_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::newRow("hosttxt") << u"hosttxt"_s << u"Host"_s;
    QTest::newRow("portbox") << u"portbox"_s << u"Port"_s;
    QTest::newRow("dbtxt") << u"dbtxt"_s << u"Database"_s;
    QTest::newRow("usertxt") << u"usertxt"_s << u"User name"_s;
}

void TestSharedDbDialog::boxesAreLabelled()
{
    QFETCH(QString, control);
    QFETCH(QString, label);

    Fixture f;
    QWidget* box = f.get(control);
    const auto labels = f.form.findChildren<QLabel*>();
    // Looks from the label to its box, since the buddy link is stored in the label. The accessible
    // name is then compared with the same text, so what a screen reader says and what is on screen
    // cannot drift apart.
    const auto buddy = std::find_if(labels.cbegin(), labels.cend(),
                                    [box](const QLabel* l) { return l->buddy() == box; });
    QVERIFY(buddy != labels.cend());
    QCOMPARE((*buddy)->text(), label);
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), label);
}

void TestSharedDbDialog::windowHoldsNoPassword()
{
    Fixture f;
    QCOMPARE(f.form.objectName(), u"sharedfrm"_s);
    QCOMPARE(f.form.windowTitle(), u"Shared Database"_s);
    // The edits are the server's four boxes (the port box's own edit inside it), none of them
    // for a password.
    QStringList edits;
    // The search goes through all levels and so also finds the line edit inside the spin box. That
    // one is recorded under the spin box's name, which is why "portbox" is among the four
    // expected. The names are sorted because the order in which they are found is not what is
    // tested.
    for (QLineEdit* e : f.form.findChildren<QLineEdit*>()) {
        QCOMPARE(e->echoMode(), QLineEdit::Normal);
        edits << (qobject_cast<QSpinBox*>(e->parentWidget()) ? e->parentWidget()->objectName()
                                                             : e->objectName());
    }
    edits.sort();
    QCOMPARE(edits, (QStringList{u"dbtxt"_s, u"hosttxt"_s, u"portbox"_s, u"usertxt"_s}));
    QCOMPARE(f.port()->minimum(), 1);
    QCOMPARE(f.port()->maximum(), 65535);

    // The note says where the password comes from instead, and how the server is reached.
    const QString note = f.get<QLabel>(u"notelbl"_s)->text();
    for (const QString& part : {u"never stores the password"_s, u".pgpass"_s, u"0600"_s,
                                u"host:port:database:user:password"_s, u"service file"_s, u"TLS"_s,
                                u"~/.postgresql/root.crt"_s, u"started again"_s})
        QVERIFY2(note.contains(part), qPrintable(part));
    QCOMPARE(QAccessible::queryAccessibleInterface(f.get(u"notelbl"_s))->text(QAccessible::Name),
             note);
    // Uses findChild rather than the fixture's get, so a missing control fails this test by name
    // instead of ending the run.
    for (const QString& name : {u"usebox"_s, u"localbtn"_s, u"sharedbtn"_s, u"serverbox"_s,
                                u"problemlbl"_s, u"okbtn"_s, u"cancelbtn"_s})
        QVERIFY2(f.form.findChild<QWidget*>(name), qPrintable(name));
}

void TestSharedDbDialog::serverBoxesFollowTheChoice()
{
    Fixture f;
    f.showActive();
    // No file is stored in this test, and the window then starts on net.db with the server boxes
    // disabled.
    QVERIFY(f.radio(u"localbtn"_s)->isChecked());
    const auto enabled = [&f] {
        QList<bool> on;
        for (const QString& name : kServerBoxes)
            on << f.get(name)->isEnabled();
        return on;
    };
    QCOMPARE(enabled(), QList<bool>(4, false));
    f.click(u"sharedbtn"_s);
    QCOMPARE(enabled(), QList<bool>(4, true));
    // From the keyboard as well: the arrow keys move between the two choices.
    QTest::keyClick(f.radio(u"sharedbtn"_s), Qt::Key_Up);
    QVERIFY(f.radio(u"localbtn"_s)->isChecked());
    QCOMPARE(enabled(), QList<bool>(4, false));
}

void TestSharedDbDialog::tabOrderFollowsTheLayout_data()
{
    QTest::addColumn<bool>("useShared");
    QTest::addColumn<QStringList>("order");
    // The other radio button is in neither row, because the two choices form one Tab stop. The
    // copy button is in this row only, as it is enabled once a complete server is shown.
    QTest::newRow("shared: through the server boxes")
        << true << QStringList{u"sharedbtn"_s, u"hosttxt"_s, u"portbox"_s, u"dbtxt"_s,
                               u"usertxt"_s,   u"copybtn"_s, u"okbtn"_s,   u"cancelbtn"_s};
    QTest::newRow("net.db: past the disabled boxes")
        << false << QStringList{u"localbtn"_s, u"okbtn"_s, u"cancelbtn"_s};
}

void TestSharedDbDialog::tabOrderFollowsTheLayout()
{
    QFETCH(bool, useShared);
    QFETCH(QStringList, order);

    Fixture f;
    if (useShared)
        vandrel::saveSharedDbChoice(f.home.paths(), kClubServer);
    f.showActive();
    // The window starts on the choice it shows.
    QTRY_COMPARE(QApplication::focusWidget(), f.get(order.first()));
    QStringList visited;
    for (qsizetype i = 0; i < order.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // A spin box's keys go to its edit.
        if (qobject_cast<QSpinBox*>(focus->parentWidget()))
            focus = focus->parentWidget();
        // The name is noted before Tab is pressed, so the first entry is where the window put the
        // focus by itself, and the last Tab leads to a control that is not recorded. The key goes
        // to the widget that really has the focus, not to the spin box that stands for it in the
        // list.
        visited << focus->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
}

void TestSharedDbDialog::showsWhatTheFileHolds()
{
    Fixture f;
    // The window already exists at this point, so the checks below pass only if the file is read
    // at showing and not at construction.
    vandrel::saveSharedDbChoice(f.home.paths(), kClubServer);
    f.form.show();
    QVERIFY(f.radio(u"sharedbtn"_s)->isChecked());
    QCOMPARE(f.edit(u"hosttxt"_s)->text(), kClubServer.server.host);
    QCOMPARE(f.port()->value(), 6432);
    QCOMPARE(f.edit(u"dbtxt"_s)->text(), u"net"_s);
    QCOMPARE(f.edit(u"usertxt"_s)->text(), u"k9abc"_s);
    QVERIFY(f.get(u"hosttxt"_s)->isEnabled());
    QVERIFY(!f.get(u"problemlbl"_s)->isVisible());

    // What was typed and cancelled is gone at the next showing.
    f.type(f.edit(u"hosttxt"_s), u"scratch"_s);
    // Changes the choice as well as the host, so the second showing has to bring back both from
    // the file.
    f.click(u"localbtn"_s);
    f.click(u"cancelbtn"_s);
    f.form.show();
    QCOMPARE(f.edit(u"hosttxt"_s)->text(), kClubServer.server.host);
    QVERIFY(f.radio(u"sharedbtn"_s)->isChecked());
}

void TestSharedDbDialog::okSavesTheChoice_data()
{
    QTest::addColumn<bool>("useShared");
    QTest::addColumn<bool>("byEnter"); // Enter in the user name box instead of a click on OK
    QTest::addColumn<SharedDbChoice>("saved");
    QTest::newRow("shared, OK clicked") << true << false << kClubServer;
    QTest::newRow("shared, Enter") << true << true << kClubServer;
    // The server typed is kept for a later change back.
    QTest::newRow("net.db") << false << false << SharedDbChoice{false, kClubServer.server};
}

// Each row types the same server. For net.db the choice is changed back after typing, and the
// stored result must be false together with that full server, not an emptied one.
void TestSharedDbDialog::okSavesTheChoice()
{
    QFETCH(bool, useShared);
    QFETCH(bool, byEnter);
    QFETCH(SharedDbChoice, saved);

    Fixture f;
    f.showActive();
    f.click(u"sharedbtn"_s);
    f.typeServer(u"db.club.example.org"_s, u"6432"_s, u"net"_s, u"k9abc"_s);
    if (!useShared)
        f.click(u"localbtn"_s);
    if (byEnter) {
        f.edit(u"usertxt"_s)->setFocus();
        // Enter in a line edit must have the same effect as a click on OK: accepted, closed and
        // saved.
        QTest::keyClick(f.edit(u"usertxt"_s), Qt::Key_Return);
    } else {
        f.click(u"okbtn"_s);
    }

    QVERIFY(f.prompter.messages.isEmpty());
    QVERIFY(f.prompter.errors.isEmpty());
    QCOMPARE(f.form.result(), int(QDialog::Accepted));
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.stored(), saved);
    // Neither a password nor an empty entry for one may reach the file, so even the word must be
    // absent.
    QVERIFY(!f.fileBytes().contains("password"));
}

void TestSharedDbDialog::unusableChoiceIsRefused_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("byEnter"); // Enter in the port box instead of a click on OK
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("focus");

    QTest::newRow("no host") << QString() << u"5432"_s << u"net"_s << u"pat"_s << false
                             << u"host name or address"_s << u"hosttxt"_s;
    QTest::newRow("host with a space") << u"db example.org"_s << u"5432"_s << u"net"_s << u"pat"_s
                                       << false << u"a space"_s << u"hosttxt"_s;
    QTest::newRow("host with an underscore") << u"db_1"_s << u"5432"_s << u"net"_s << u"pat"_s
                                             << false << u"holds \"_\""_s << u"hosttxt"_s;
    // A spin box normally puts a valid number back when editing ends, which happens on Enter and
    // when the focus moves to another control. Port 0 is therefore tried both ways: the window
    // must still see the "0" that was typed and refuse it.
    QTest::newRow("port 0, OK clicked") << u"db"_s << u"0"_s << u"net"_s << u"pat"_s << false
                                        << u"from 1 to 65535"_s << u"portbox"_s;
    QTest::newRow("port 0, Enter") << u"db"_s << u"0"_s << u"net"_s << u"pat"_s << true
                                   << u"from 1 to 65535"_s << u"portbox"_s;
    QTest::newRow("no port, Enter") << u"db"_s << QString() << u"net"_s << u"pat"_s << true
                                    << u"from 1 to 65535"_s << u"portbox"_s;
    QTest::newRow("no database") << u"db"_s << u"5432"_s << QString() << u"pat"_s << false
                                 << u"name of the database"_s << u"dbtxt"_s;
    QTest::newRow("no user name") << u"db"_s << u"5432"_s << u"net"_s << QString() << false
                                  << u"user name"_s << u"usertxt"_s;
}

void TestSharedDbDialog::unusableChoiceIsRefused()
{
    QFETCH(QString, host);
    QFETCH(QString, portText);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(bool, byEnter);
    QFETCH(QString, said);
    QFETCH(QString, focus);

    Fixture f;
    // Stores a default choice first, so that a refused OK which rewrote or removed the file would
    // show up in the comparison of bytes.
    vandrel::saveSharedDbChoice(f.home.paths(), SharedDbChoice{});
    const QByteArray before = f.fileBytes();
    f.showActive();
    f.click(u"sharedbtn"_s);
    f.typeServer(host, portText, database, user);
    // The port box is where the last key went, unless its number is the fault.
    if (focus != u"portbox"_s)
        f.port()->setFocus();
    // Keys reach the port box through its edit, as from a keyboard.
    QTRY_VERIFY(f.port()->hasFocus());
    if (byEnter)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        f.click(u"okbtn"_s);

    // A refusal is one message and no error. Errors are for a save that failed, as in
    // unreadableFileIsNotReplaced.
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY2(f.prompter.messages.first().contains(said), qPrintable(f.prompter.messages.first()));
    QVERIFY(f.prompter.errors.isEmpty());
    QCOMPARE(f.fileBytes(), before);
    // Open, with what was typed, the cursor in the box to correct.
    QVERIFY(f.form.isVisible());
    QVERIFY(f.radio(u"sharedbtn"_s)->isChecked());
    QCOMPARE(f.edit(u"hosttxt"_s)->text(), host);
    // Compares the text and not the value, because value() cannot show an empty box or a 0 below
    // the minimum of 1.
    QCOMPARE(f.port()->cleanText(), portText);
    QCOMPARE(f.edit(u"dbtxt"_s)->text(), database);
    QCOMPARE(f.edit(u"usertxt"_s)->text(), user);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    if (qobject_cast<QSpinBox*>(focused->parentWidget()))
        focused = focused->parentWidget();
    QCOMPARE(focused->objectName(), focus);
}

void TestSharedDbDialog::leavingChangesNothing_data()
{
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel, no file") << false << u"cancelbtn"_s;
    QTest::newRow("Cancel") << true << u"cancelbtn"_s;
    // "escape" and "frame" are not control names. The test turns them into a key press and a call
    // to close, while "cancelbtn" is clicked as it stands.
    QTest::newRow("Escape") << true << u"escape"_s;
    QTest::newRow("window frame") << true << u"frame"_s;
}

void TestSharedDbDialog::leavingChangesNothing()
{
    QFETCH(bool, fileBefore);
    QFETCH(QString, how);

    Fixture f;
    if (fileBefore)
        vandrel::saveSharedDbChoice(f.home.paths(), kClubServer);
    const QByteArray before = f.fileBytes();
    f.showActive();
    // Picks the opposite of what the window shows at first: net.db when the stored choice is the
    // shared server, the shared server when there is no file. Anything saved by mistake would then
    // differ from before.
    f.click(fileBefore ? u"localbtn"_s : u"sharedbtn"_s);
    f.typeServer(u"other.example.org"_s, u"5433"_s, u"club"_s, u"ann"_s);
    if (how == u"cancelbtn"_s)
        f.click(how);
    else if (how == u"escape"_s)
        QTest::keyClick(f.edit(u"usertxt"_s), Qt::Key_Escape);
    else
        f.form.close();

    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.form.result(), int(QDialog::Rejected));
    // Checked apart from the bytes, since a missing file and an empty one both read as empty. In
    // the row without a file, Cancel must not create one.
    QCOMPARE(QFile::exists(f.file()), fileBefore);
    QCOMPARE(f.fileBytes(), before);
    QVERIFY(f.prompter.messages.isEmpty() && f.prompter.errors.isEmpty());
}

void TestSharedDbDialog::unusableFileIsShownAndCanBeReplaced()
{
    Fixture f;
    // The port "54x2" is not a number and there is no user name, while the host and the database
    // can still be read.
    const QByteArray broken = "[database]\nuse=shared\nhost=db.example.org\nport=54x2\nname=net\n";
    {
        QFile file(f.file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(broken);
    }
    f.showActive();
    // Said in the window, which shows net.db chosen and what could be read of the server.
    auto* problem = f.get<QLabel>(u"problemlbl"_s);
    QVERIFY(problem->isVisible());
    QVERIFY2(problem->text().contains(f.file()), qPrintable(problem->text()));
    QVERIFY2(problem->text().contains(u"\"54x2\""_s), qPrintable(problem->text()));
    QCOMPARE(QAccessible::queryAccessibleInterface(&f.form)->text(QAccessible::Description),
             problem->text());
    // The file says use=shared, but with an unusable port the window falls back to net.db. The
    // host is kept on show so that it need not be typed again.
    QVERIFY(f.radio(u"localbtn"_s)->isChecked());
    QCOMPARE(f.edit(u"hosttxt"_s)->text(), u"db.example.org"_s);
    // Showing a broken file must not repair or rewrite it; only OK replaces it.
    QCOMPARE(f.fileBytes(), broken);

    // Corrected here and saved, it replaces the file.
    f.click(u"sharedbtn"_s);
    // Only the port and the user name are typed. The host and the database name "net" in the saved
    // choice must come from what was read out of the broken file.
    f.type(f.port(), u"5432"_s);
    f.type(f.edit(u"usertxt"_s), u"pat"_s);
    f.click(u"okbtn"_s);
    QVERIFY(!f.form.isVisible());
    const vandrel::SharedDbLoad load = vandrel::loadSharedDbChoice(f.home.paths());
    QVERIFY2(load.problem.isEmpty(), qPrintable(load.problem));
    QCOMPARE(load.choice, (SharedDbChoice{true, {u"db.example.org"_s, 5432, u"net"_s, u"pat"_s}}));
    // The second showing reads the corrected file, so the problem text and the accessible
    // description set by the first must both be cleared.
    f.form.show();
    QVERIFY(!problem->isVisible());
    QVERIFY(
        QAccessible::queryAccessibleInterface(&f.form)->text(QAccessible::Description).isEmpty());
}

void TestSharedDbDialog::unreadableFileIsNotReplaced()
{
    Fixture f;
    vandrel::saveSharedDbChoice(f.home.paths(), kClubServer);
    const QByteArray before = f.fileBytes();
    // Leaves the owner the right to write but not to read. A save could then overwrite a choice
    // the window never managed to show, and this is what it must refuse to do.
    QVERIFY(QFile::setPermissions(f.file(), QFile::WriteOwner));
    {
        PermissionsApply permissions;
        // Without file permissions in force the file could be read after all, and the test would
        // prove nothing.
        QVERIFY(permissions.active());
        f.showActive();
        QVERIFY(f.get(u"problemlbl"_s)->isVisible());
        f.click(u"sharedbtn"_s);
        f.typeServer(u"other.example.org"_s, u"5432"_s, u"net"_s, u"pat"_s);
        f.click(u"okbtn"_s);
    }
    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY2(f.prompter.errors.first().contains(f.file()), qPrintable(f.prompter.errors.first()));
    QVERIFY(f.form.isVisible());
    // Reading has to be allowed again before the bytes are compared, as fileBytes would otherwise
    // return nothing.
    QVERIFY(QFile::setPermissions(f.file(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(f.fileBytes(), before);
}

void TestSharedDbDialog::copyButtonFollowsWhatIsTyped_data()
{
    QTest::addColumn<bool>("useShared");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("portText");
    QTest::addColumn<bool>("enabled");
    // The test types the same database and user name for each row, so only the choice, the host
    // and the port decide whether the button is enabled.
    QTest::newRow("a server typed in full")
        << true << u"db.club.example.org"_s << u"6432"_s << true;
    QTest::newRow("net.db chosen") << false << u"db.club.example.org"_s << u"6432"_s << false;
    QTest::newRow("no host") << true << QString() << u"6432"_s << false;
    QTest::newRow("no port") << true << u"db.club.example.org"_s << QString() << false;
}

void TestSharedDbDialog::copyButtonFollowsWhatIsTyped()
{
    QFETCH(bool, useShared);
    QFETCH(QString, host);
    QFETCH(QString, portText);
    QFETCH(bool, enabled);

    Fixture f;
    f.showActive();
    auto* copy = f.get<QPushButton>(u"copybtn"_s);
    // Disabled at first, because without a file the window starts on net.db.
    QVERIFY(!copy->isEnabled());
    QCOMPARE(copy->text(), u"Copy This Station's Data..."_s);
    f.click(u"sharedbtn"_s);
    f.typeServer(host, portText, u"net"_s, u"k9abc"_s);
    if (!useShared)
        f.click(u"localbtn"_s);
    // No OK and no new showing comes between: the button has to follow the boxes and the choice as
    // they change.
    QCOMPARE(copy->isEnabled(), enabled);
}

void TestSharedDbDialog::copyAsksFirst()
{
    Fixture f;
    f.showActive();
    f.click(u"sharedbtn"_s);
    f.typeServer(u"db.club.example.org"_s, u"6432"_s, u"net"_s, u"k9abc"_s);
    // The answer must be queued before the click, because the question is asked and answered while
    // the click is being handled.
    f.prompter.answers << vandrel::WarningCancel;
    f.click(u"copybtn"_s);

    QCOMPARE(f.prompter.warnings.size(), 1);
    const QString question = f.prompter.warnings.first();
    // The server is named as host:port/database, here db.club.example.org, 6432 and net. The other
    // parts make sure the user is told, before agreeing, which data is read, which of two
    // duplicates is kept and that a copy is all or nothing.
    for (const QString& part : {u"db.club.example.org:6432/net"_s, u"net.db"_s,
                                u"the later is kept"_s, u"Nothing is copied unless all of it"_s})
        QVERIFY2(question.contains(part), qPrintable(question));
    // Cancelled: no copy, and the window is as it was.
    QVERIFY(!f.form.isCopying());
    QVERIFY(f.get(u"copybtn"_s)->isEnabled());
    QVERIFY(f.get(u"okbtn"_s)->isEnabled());
    QVERIFY(f.prompter.messages.isEmpty() && f.prompter.errors.isEmpty());
}

QTEST_MAIN(TestSharedDbDialog)
#include "tst_shareddbdialog.moc"
