/*
 * Drives the organization window with simulated keys and clicks and checks what ends up in the
 * settings record in memory, in net.cfg on disk and in the run state. Each test builds its own
 * fixture, whose home folder, settings and window are fresh, so no test or data row depends on
 * another. A save is judged by comparing whole records, which also catches a change to a field
 * nobody typed in. Two ways of not saving are kept apart: a folder that cannot be made leaves the
 * typed values in memory, while a relative folder is turned down before the record is touched.
 */
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "gui/app/organizationdialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;
using vandrel::RunState;
using vandrel::Settings;
using vandrel::SettingsRecord;
using vandrel::gui::OrganizationDialog;
using vandrel::test::ScriptedPrompter;
using vandrel::test::TempHome;

namespace {

// A window over real settings in a throw-away home, first loaded as at start-up.
struct Fixture
{
    // The order of these members matters: they are built from top to bottom, and settings takes
    // the home's paths and the run state, while the form takes the settings and the prompter.
    // Destruction runs the other way, so the form goes before what it was given.
    TempHome home;
    RunState run;
    Settings settings{home.paths(), run};
    ScriptedPrompter prompter;
    OrganizationDialog form{settings, prompter};

    Fixture()
    {
        home.makeDataDir();
        settings.loadcfg();
    }

    QString cfgPath() const { return home.paths().file(u"net.cfg"_s); }
    // A file that cannot be opened gives empty bytes, the same as an empty file. Tests that
    // compare the bytes before and after therefore also notice a net.cfg that appears or
    // disappears.
    QByteArray cfgBytes() const
    {
        QFile f(cfgPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    SettingsRecord stored() const
    {
        SettingsRecord rec;
        // A QVERIFY cannot stand here, because it returns without a value and this method must
        // return a record. The warning explains why the comparison made by the caller then fails.
        if (!SettingsRecord::unpack(cfgBytes(), rec))
            qWarning("net.cfg is not a settings record");
        return rec;
    }
    QLineEdit* edit(const QString& name) { return form.findChild<QLineEdit*>(name); }
    // Replaces the content of an edit, as the old text is cleared first. A failed check leaves
    // only this helper: the test is marked as failed, but its next lines still run.
    void type(const QString& name, const QString& text)
    {
        QLineEdit* e = edit(name);
        QVERIFY2(e, qPrintable(name));
        e->clear();
        // Key clicks only know ASCII; other text arrives as an input method would put it.
        const bool ascii =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            QTest::keyClicks(e, text);
        else
            e->insert(text);
    }
    void click(const char* button)
    {
        auto* b = form.findChild<QPushButton*>(QLatin1String(button));
        QVERIFY2(b, button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Finds a radio button of the mode box by its exact caption and gives null when none has it.
    // Callers use the result unchecked, so the captions in the tables must match those on the
    // window.
    QRadioButton* mode(const QString& caption)
    {
        const auto buttons = form.findChild<QGroupBox*>(u"srvbox"_s)->findChildren<QRadioButton*>();
        for (QRadioButton* b : buttons)
            if (b->text() == caption)
                return b;
        return nullptr;
    }
};

// Maps a field's name to a pointer to that member, so that a data row can name the field it is
// about. The result refers into the record passed in, which lets a test assign through it. The
// name must be one of those listed: for another, the lookup gives a null member pointer, which
// must not be followed.
QByteArray& field(SettingsRecord& rec, const QString& name)
{
    static const QHash<QString, QByteArray SettingsRecord::*> fields{
        {u"orgname"_s, &SettingsRecord::orgname},
        {u"orgaddress"_s, &SettingsRecord::orgaddress},
        {u"orgcity"_s, &SettingsRecord::orgcity},
        {u"orgstate"_s, &SettingsRecord::orgstate},
        {u"orgzip"_s, &SettingsRecord::orgzip},
        {u"orgphone"_s, &SettingsRecord::orgphone},
        {u"orgcontact"_s, &SettingsRecord::orgcontact},
        {u"dldir"_s, &SettingsRecord::dldir},
        {u"expdir"_s, &SettingsRecord::expdir},
        {u"dbdir"_s, &SettingsRecord::dbdir}};
    return rec.*fields.value(name);
}

// "~" in a table stands for the test's home folder.
QString inHome(QString text, const TempHome& home)
{
    return text.replace(u'~', home.home());
}

} // namespace

class TestOrganizationDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsAreLabelled_data();
    void controlsAreLabelled();
    void showFillsFromRecord();
    void saveStoresField_data();
    void saveStoresField();
    void saveStoresDefaultMode_data();
    void saveStoresDefaultMode();
    void askAnswersSaved();
    void tabReachesModeBeforeButtons();
    void leavingWithoutSave_data();
    void leavingWithoutSave();
    void saveFailureKeepsWindowOpen_data();
    void saveFailureKeepsWindowOpen();
    void relativeFolderIsRefused_data();
    void relativeFolderIsRefused();
};

void TestOrganizationDialog::tabReachesModeBeforeButtons()
{
    // Tab goes down the window as it is shown: the last box, the default mode, Save, Close.
    Fixture f;
    f.form.show();
    // Key focus is given only within the active window, so the window has to be active before
    // setFocus can show its effect.
    f.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.edit(u"dbtxt"_s)->setFocus();
    QTRY_VERIFY(f.edit(u"dbtxt"_s)->hasFocus());
    // The mode buttons count as one stop: Tab enters at the chosen one, GMRS in new settings, and
    // passes over HAM. Three presses thus lead from the database directory to Close.
    const QStringList expected{u"GMRS"_s, u"Save"_s, u"Close"_s};
    QStringList reached;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        // Buttons are noted by caption and other widgets by object name, so a wrong order shows in
        // the failure message where the focus went.
        reached << (button ? button->text() : QApplication::focusWidget()->objectName());
    }
    QCOMPARE(reached, expected);
    // Two steps back from Close: the first reaches Save, the second the chosen mode.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f.mode(u"GMRS"_s));
    // The arrow keys choose the mode there, Tab goes on from the one chosen.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(f.mode(u"HAM"_s)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"savebtn"_s);
    f.form.close();
}

void TestOrganizationDialog::controlsAreLabelled_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::newRow("nametxt") << u"nametxt"_s << u"Name"_s;
    QTest::newRow("addtxt") << u"addtxt"_s << u"Address"_s;
    QTest::newRow("citytxt") << u"citytxt"_s << u"City"_s;
    QTest::newRow("statetxt") << u"statetxt"_s << u"State"_s;
    QTest::newRow("ziptxt") << u"ziptxt"_s << u"Zip"_s;
    QTest::newRow("phonetxt") << u"phonetxt"_s << u"Phone"_s;
    QTest::newRow("contxt") << u"contxt"_s << u"Contact Name"_s;
    QTest::newRow("dltxt") << u"dltxt"_s << u"Download directory"_s;
    QTest::newRow("exptxt") << u"exptxt"_s << u"Export directory"_s;
    QTest::newRow("dbtxt") << u"dbtxt"_s << u"Database directory"_s;
}

void TestOrganizationDialog::controlsAreLabelled()
{
    QFETCH(QString, control);
    QFETCH(QString, label);

    Fixture f;
    QCOMPARE(f.form.windowTitle(), u"Organization"_s);
    QLineEdit* e = f.edit(control);
    QVERIFY(e);
    // Asks for the name a screen reader would be given, which a caption merely drawn beside the
    // edit would not supply.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(e);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), label);

    // What a field can hold, and no more.
    f.type(control, QString(300, u'a'));
    // 300 letters are typed and 255 stay. The edit counts characters, whereas the record counts
    // bytes, so text that fits here can still be cut on saving.
    QCOMPARE(e->text().size(), 255);
}

void TestOrganizationDialog::showFillsFromRecord()
{
    Fixture f;
    // A reference to the live record, not a copy: the values set through it are those the form
    // reads when it is shown.
    SettingsRecord& rec = f.settings.record();
    rec.orgname = "Valley Radio Club";
    rec.orgstate = "OR";
    rec.orgcontact = "Ann Lee";
    rec.dldir = SettingsRecord::fit(u"/srv/dl/"_s);
    rec.defmode = 1;

    f.form.show();
    QCOMPARE(f.edit(u"nametxt"_s)->text(), u"Valley Radio Club"_s);
    QCOMPARE(f.edit(u"statetxt"_s)->text(), u"OR"_s);
    QCOMPARE(f.edit(u"contxt"_s)->text(), u"Ann Lee"_s);
    QCOMPARE(f.edit(u"dltxt"_s)->text(), u"/srv/dl/"_s);
    // The test did not set this value or the address below: with new settings the database
    // directory is the data folder and the address is empty.
    QCOMPARE(f.edit(u"dbtxt"_s)->text(), f.home.paths().dataDir);
    QCOMPARE(f.edit(u"addtxt"_s)->text(), QString());
    QCOMPARE(f.form.srvboxIndex(), 1);

    // Nothing typed survives a closing: the next showing refills from the record.
    f.type(u"nametxt"_s, u"scratch"_s);
    f.click("closebtn");
    f.form.show();
    QCOMPARE(f.edit(u"nametxt"_s)->text(), u"Valley Radio Club"_s);
}

void TestOrganizationDialog::saveStoresField_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("expected");

    // Proper case also lowers the letters after the first, so COUNTY becomes County.
    QTest::newRow("name in proper case") << u"nametxt"_s << u"north COUNTY radio club"_s
                                         << u"orgname"_s << u"North County Radio Club"_s;
    QTest::newRow("address in proper case")
        << u"addtxt"_s << u"12 oak st."_s << u"orgaddress"_s << u"12 Oak St."_s;
    QTest::newRow("city in proper case")
        << u"citytxt"_s << u"SAN jose"_s << u"orgcity"_s << u"San Jose"_s;
    QTest::newRow("state in upper case") << u"statetxt"_s << u"ny"_s << u"orgstate"_s << u"NY"_s;
    QTest::newRow("zip as typed") << u"ziptxt"_s << u"97a01-x"_s << u"orgzip"_s << u"97a01-x"_s;
    QTest::newRow("phone as typed")
        << u"phonetxt"_s << u"555-0100 ext b"_s << u"orgphone"_s << u"555-0100 ext b"_s;
    // A hyphen and an apostrophe start a new word as a space does: jo becomes Jo and o'neil
    // becomes O'Neil.
    QTest::newRow("contact in proper case")
        << u"contxt"_s << u"mary-jo o'neil"_s << u"orgcontact"_s << u"Mary-Jo O'Neil"_s;
    QTest::newRow("download directory without slash stays so")
        << u"dltxt"_s << u"~/Dl Files"_s << u"dldir"_s << u"~/Dl Files"_s;
    QTest::newRow("export directory as typed")
        << u"exptxt"_s << u"~/out/"_s << u"expdir"_s << u"~/out/"_s;
    QTest::newRow("database directory as typed")
        << u"dbtxt"_s << u"~/db"_s << u"dbdir"_s << u"~/db"_s;
    // 200 two-byte characters fit the edit but not the field's 255 bytes.
    QTest::newRow("cut to 255 bytes")
        << u"ziptxt"_s << QString(200, QChar(0xe9)) << u"orgzip"_s << QString(127, QChar(0xe9));
}

void TestOrganizationDialog::saveStoresField()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, fieldName);
    QFETCH(QString, expected);

    Fixture f;
    f.form.show();
    // A copy taken before typing, in which only the expected field is then changed. Comparing it
    // whole shows that saving left the other fields alone.
    SettingsRecord want = f.settings.record();
    // The record holds UTF-8. In the row that is cut, 200 characters would take 400 bytes; 127
    // take 254, and one more would make 256. The cut thus falls between characters and leaves one
    // byte of the 255 unused.
    field(want, fieldName) = inHome(expected, f.home).toUtf8();

    f.type(control, inHome(typed, f.home));
    f.click("savebtn");

    QVERIFY(f.prompter.errors.isEmpty());
    QCOMPARE(f.form.result(), int(QDialog::Accepted));
    QVERIFY(!f.form.isVisible());
    // Only this field changed, in memory and in net.cfg.
    QCOMPARE(f.settings.record(), want);
    QCOMPARE(f.cfgBytes().size(), SettingsRecord::Size);
    QCOMPARE(f.stored(), want);
    // Holds for every row, not just that of the export directory: after a save the run state has
    // the export path of the record.
    QCOMPARE(f.run.exportPath, SettingsRecord::text(want.expdir));
    // True for dldir, expdir and dbdir only. Saving has to leave the named folder in place, not
    // just its name in the record.
    if (fieldName.endsWith(u"dir"_s))
        QVERIFY(QDir(inHome(expected, f.home)).exists());
}

void TestOrganizationDialog::saveStoresDefaultMode_data()
{
    QTest::addColumn<int>("defmode");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<int>("stored");

    QTest::newRow("GMRS kept") << 0 << 0 << QString() << 0;
    QTest::newRow("GMRS to HAM") << 0 << 0 << u"HAM"_s << 1;
    QTest::newRow("HAM to GMRS") << 1 << 1 << u"GMRS"_s << 0;
    // With 7 in the record and nothing picked, the window shows index 1, and saving writes that 1
    // over the 7.
    QTest::newRow("any other value shows HAM and saves 1") << 7 << 1 << QString() << 1;
}

void TestOrganizationDialog::saveStoresDefaultMode()
{
    QFETCH(int, defmode);
    QFETCH(int, shown);
    QFETCH(QString, picked);
    QFETCH(int, stored);

    Fixture f;
    f.settings.record().defmode = static_cast<quint8>(defmode);
    f.form.show();
    QCOMPARE(f.form.srvboxIndex(), shown);
    QCOMPARE(f.mode(u"GMRS"_s)->isChecked(), shown == 0);
    QCOMPARE(f.mode(u"HAM"_s)->isChecked(), shown == 1);
    if (!picked.isEmpty())
        QTest::mouseClick(f.mode(picked), Qt::LeftButton);
    // Taken after the mode is picked and before Save, so the comparison at the end covers the save
    // itself.
    const auto serviceBefore = f.run.service;

    f.click("savebtn");
    QCOMPARE(f.settings.record().defmode, stored);
    QCOMPARE(f.stored().defmode, stored);
    // The service in use changes only at the next start or net selection.
    QVERIFY(f.run.service == serviceBefore);
}

void TestOrganizationDialog::askAnswersSaved()
{
    Fixture f;
    // ask() does not return until the window is left, so the typing is queued beforehand and runs
    // inside its event loop.
    QTimer::singleShot(0, &f.form, [&f] {
        f.type(u"nametxt"_s, u"valley radio club"_s);
        f.click("savebtn");
    });
    QVERIFY(f.form.ask());
    QCOMPARE(f.stored().orgname, QByteArray("Valley Radio Club"));
}

void TestOrganizationDialog::leavingWithoutSave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close button") << u"closebtn"_s;
    QTest::newRow("window frame") << u"frame"_s;
    QTest::newRow("Escape key") << u"escape"_s;
}

void TestOrganizationDialog::leavingWithoutSave()
{
    QFETCH(QString, how);

    Fixture f;
    const SettingsRecord before = f.settings.record();
    const QByteArray fileBefore = f.cfgBytes();
    // As start-up asks for settings: modally, and the answer is whether they were saved.
    QTimer::singleShot(0, &f.form, [&f, how] {
        f.type(u"nametxt"_s, u"another club"_s);
        f.type(u"dbtxt"_s, f.home.home() + u"/elsewhere/"_s);
        f.mode(u"HAM"_s)->click();
        // Escape is sent to an edit rather than to the window, so it must pass through the edit to
        // close the form.
        if (how == u"closebtn"_s)
            f.click("closebtn");
        else if (how == u"frame"_s)
            f.form.close();
        else
            QTest::keyClick(f.edit(u"nametxt"_s), Qt::Key_Escape);
    });
    QVERIFY(!f.form.ask());

    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.settings.record(), before);
    QCOMPARE(f.cfgBytes(), fileBefore);
    QVERIFY(!QDir(f.home.home() + u"/elsewhere"_s).exists());
}

void TestOrganizationDialog::saveFailureKeepsWindowOpen_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("fieldName");
    QTest::newRow("download directory") << u"dltxt"_s << u"dldir"_s;
    QTest::newRow("export directory") << u"exptxt"_s << u"expdir"_s;
    QTest::newRow("database directory") << u"dbtxt"_s << u"dbdir"_s;
}

void TestOrganizationDialog::saveFailureKeepsWindowOpen()
{
    QFETCH(QString, control);
    QFETCH(QString, fieldName);

    Fixture f;
    // Read before anything is typed, to show later that the failed save did not write even the
    // valid state.
    const QByteArray fileBefore = f.cfgBytes();
    f.form.show();
    f.type(u"statetxt"_s, u"wa"_s);
    // Only the last level of a directory is created: its parent must exist.
    const QString unreachable = f.home.home() + u"/no/such/dir/"_s;
    f.type(control, unreachable);
    f.click("savebtn");

    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.cfgBytes(), fileBefore);
    // The new values stay in memory, ready to be corrected.
    QCOMPARE(field(f.settings.record(), fieldName), unreachable.toUtf8());
    // The state was typed as wa, so the values had been put into their stored form and into the
    // record before the folder failed.
    QCOMPARE(f.settings.record().orgstate, QByteArray("WA"));

    // Corrected, the same window saves.
    const QString reachable = f.home.home() + u"/dir/"_s;
    f.type(control, reachable);
    f.click("savebtn");
    // The prompter keeps its errors, so a count still at 1 means that the second save raised none.
    QCOMPARE(f.prompter.errors.size(), 1);
    QCOMPARE(f.form.result(), int(QDialog::Accepted));
    QVERIFY(!f.form.isVisible());
    // Not const, because field() takes a record it may change.
    SettingsRecord stored = f.stored();
    QCOMPARE(field(stored, fieldName), reachable.toUtf8());
    QCOMPARE(stored.orgstate, QByteArray("WA"));
}

void TestOrganizationDialog::relativeFolderIsRefused_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("download directory") << u"dltxt"_s << u"dl/"_s << u"Download directory"_s;
    QTest::newRow("export directory") << u"exptxt"_s << u"./out"_s << u"Export directory"_s;
    QTest::newRow("database directory") << u"dbtxt"_s << u"db"_s << u"Database directory"_s;
}

void TestOrganizationDialog::relativeFolderIsRefused()
{
    // A folder that is not a full path would be made wherever the program was started.
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, caption);

    Fixture f;
    // An empty folder serves as the working directory, so a relative path that was wrongly created
    // would show up in it.
    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const SettingsRecord before = f.settings.record();
    const QByteArray fileBefore = f.cfgBytes();
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    f.type(u"nametxt"_s, u"another club"_s);
    f.type(control, typed);
    f.click("savebtn");

    // Restored ahead of the checks, since a failing one returns at once and would leave later
    // tests in a folder that is deleted with this one.
    QDir::setCurrent(oldCwd);
    // The refusal comes as a message and not as an error: the path is turned down for its form,
    // before any attempt to create it.
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY2(f.prompter.messages.first().contains(caption),
             qPrintable(f.prompter.messages.first()));
    QVERIFY(f.prompter.errors.isEmpty());
    // Nothing stored, the window open on the edit to correct.
    QVERIFY(f.form.isVisible());
    // The club name typed along with the folder was valid, yet it is not taken over either: one
    // bad folder holds back the whole form.
    QCOMPARE(f.settings.record(), before);
    QCOMPARE(f.cfgBytes(), fileBefore);
    QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QApplication::focusWidget(), f.edit(control));
}

QTEST_MAIN(TestOrganizationDialog)
#include "tst_organizationdialog.moc"
