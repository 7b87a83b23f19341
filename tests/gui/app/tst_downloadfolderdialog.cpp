/*
 * Drives the download folder dialog by key and mouse against real settings in a temporary home.
 * Apart from the check of captions, a test shows the form, types, picks or accepts a path, and
 * presses OK or closes. The outcome is read from the edit, the record in memory, the bytes of
 * net.cfg and what the scripted prompter collected. An accepted path ends in a slash and hides the
 * form; a refused one leaves the form open and the file as it was.
 */
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "gui/app/downloadfolderdialog.h"
#include "testsupport.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using vandrel::RunState;
using vandrel::Settings;
using vandrel::SettingsRecord;
using vandrel::gui::DownloadFolderDialog;
using vandrel::test::ScriptedPrompter;
using vandrel::test::TempHome;

namespace {

struct Fixture
{
    // Members are built in this order and destroyed in reverse. settings needs home and run, and
    // form needs settings and prompter, so a changed order would hand out objects that do not
    // exist yet.
    TempHome home;
    RunState run;
    Settings settings{home.paths(), run};
    ScriptedPrompter prompter;
    DownloadFolderDialog form{settings, prompter};
    int chooserCalls = 0;
    QString chosen;

    Fixture()
    {
        home.makeDataDir();
        settings.loadcfg();
        // The button's folder chooser is replaced, so no real one opens and waits. The lambda
        // reads chosen when the button is clicked, which lets a test set it after construction; an
        // empty string plays a cancelled choice.
        form.setFolderChooser([this] {
            ++chooserCalls;
            return chosen;
        });
    }

    QString inHome(QString text) const { return text.replace(u'~', home.home()); }
    // A file that cannot be opened reads as empty bytes, so a before-and-after comparison also
    // works when there is no net.cfg.
    QByteArray cfgBytes() const
    {
        QFile f(home.paths().file(u"net.cfg"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Unpacks the file again instead of asking settings, so it shows what was saved, where dldir()
    // shows what is in memory.
    QString storedDldir() const
    {
        SettingsRecord rec;
        SettingsRecord::unpack(cfgBytes(), rec);
        return SettingsRecord::text(rec.dldir);
    }
    QString dldir() const { return SettingsRecord::text(settings.record().dldir); }
    QLineEdit* pathtxt() { return form.findChild<QLineEdit*>(u"pathtxt"_s); }
    // The edit may already hold a proposed path, and key clicks add to what is there, so it is
    // emptied first.
    void typePath(const QString& text)
    {
        pathtxt()->clear();
        QTest::keyClicks(pathtxt(), text);
    }
    void clickOk() { QTest::mouseClick(form.findChild<QPushButton*>(u"okbtn"_s), Qt::LeftButton); }
    void clickFolder()
    {
        QTest::mouseClick(form.findChild<QToolButton*>(u"pathbtn"_s), Qt::LeftButton);
    }
};

} // namespace

class TestDownloadFolderDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls();
    void proposesPath_data();
    void proposesPath();
    void folderButton_data();
    void folderButton();
    void okEndsPathWithSlash_data();
    void okEndsPathWithSlash();
    void okRefusesEmptyPath();
    void okRefusesRelativePath();
    void okWhenSaveFails();
    void frameCloseChangesNothing();
};

void TestDownloadFolderDialog::controls()
{
    Fixture f;
    QCOMPARE(f.form.windowTitle(), u"DB download path"_s);
    QCOMPARE(f.form.findChild<QLabel*>(u"Label1"_s)->text(), u"Download Path"_s);
    QCOMPARE(f.form.findChild<QLabel*>(u"Label2"_s)->text(),
             u"Verify or select a new folder to download the file into. This defaults to your "
             "database export path if this is empty."_s);
    QCOMPARE(f.form.findChild<QPushButton*>(u"okbtn"_s)->text(), u"OK"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(f.pathtxt())->text(QAccessible::Name),
             u"Download Path"_s);
    auto* pathbtn = f.form.findChild<QToolButton*>(u"pathbtn"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(pathbtn)->text(QAccessible::Name),
             u"Choose folder"_s);
    QVERIFY(pathbtn->focusPolicy() & Qt::TabFocus);
}

void TestDownloadFolderDialog::proposesPath_data()
{
    QTest::addColumn<QString>("dldir");
    QTest::addColumn<QString>("expdir");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("download directory set") << u"~/dl/"_s << u"~/exp/"_s << u"~/dl/"_s;
    QTest::newRow("no download directory: the export directory")
        << QString() << u"~/exp/"_s << u"~/exp/"_s;
    // The edit shows ~/exp as it is; the slash only comes with OK, so the test below expects
    // ~/exp/ to be stored.
    QTest::newRow("export directory without slash gets one")
        << QString() << u"~/exp"_s << u"~/exp"_s;
}

void TestDownloadFolderDialog::proposesPath()
{
    QFETCH(QString, dldir);
    QFETCH(QString, expdir);
    QFETCH(QString, proposed);

    Fixture f;
    // The record is filled after the form was built but before it is shown, so the proposal has to
    // be worked out at showing time.
    f.settings.record().dldir = SettingsRecord::fit(f.inHome(dldir));
    f.settings.record().expdir = SettingsRecord::fit(f.inHome(expdir));
    f.form.show();
    QCOMPARE(f.pathtxt()->text(), f.inHome(proposed));

    // Confirming the proposal stores it as the download directory, ending in "/".
    f.clickOk();
    const QString want =
        f.inHome(proposed).endsWith(u'/') ? f.inHome(proposed) : f.inHome(proposed) + u'/';
    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.dldir(), want);
    QCOMPARE(f.storedDldir(), want);
    // want ends in a slash, so the name can be joined on directly. This test makes neither folder
    // itself: after OK both the download folder and gmrs inside it must be there.
    QVERIFY(QDir(want + u"gmrs"_s).exists());
}

void TestDownloadFolderDialog::folderButton_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("folder without slash") << u"~/picked"_s << u"~/picked/"_s;
    QTest::newRow("folder already ending in slash") << u"~/picked/"_s << u"~/picked/"_s;
    QTest::newRow("chooser cancelled keeps the text") << QString() << u"~/typed/"_s;
}

void TestDownloadFolderDialog::folderButton()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);

    Fixture f;
    f.form.show();
    // A path other than the picked one is typed first, so the cancel row can tell that the edit
    // was left alone and that OK then stores ~/typed/.
    f.typePath(f.inHome(u"~/typed/"_s));
    f.chosen = f.inHome(chosen);
    f.clickFolder();
    QCOMPARE(f.chooserCalls, 1);
    QCOMPARE(f.pathtxt()->text(), f.inHome(shown));

    // OK adds no second slash.
    f.clickOk();
    QCOMPARE(f.storedDldir(), f.inHome(shown));
}

void TestDownloadFolderDialog::okEndsPathWithSlash_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("slash appended") << u"~/licences"_s << u"~/licences/"_s;
    QTest::newRow("slash kept") << u"~/licences/"_s << u"~/licences/"_s;
}

void TestDownloadFolderDialog::okEndsPathWithSlash()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    Fixture f;
    f.form.show();
    f.typePath(f.inHome(typed));
    f.clickOk();
    QVERIFY(f.prompter.errors.isEmpty());
    // OK also writes the completed path back to the edit: ~/licences typed, ~/licences/ shown and
    // stored.
    QCOMPARE(f.pathtxt()->text(), f.inHome(stored));
    QCOMPARE(f.dldir(), f.inHome(stored));
    QCOMPARE(f.storedDldir(), f.inHome(stored));
    QVERIFY(!f.form.isVisible());
}

void TestDownloadFolderDialog::okRefusesEmptyPath()
{
    Fixture f;
    const QString before = f.dldir();
    const QByteArray fileBefore = f.cfgBytes();
    f.form.show();
    f.pathtxt()->clear();
    f.clickOk();

    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.dldir(), before);
    QCOMPARE(f.cfgBytes(), fileBefore);
}

void TestDownloadFolderDialog::okRefusesRelativePath()
{
    Fixture f;
    const QString before = f.dldir();
    const QByteArray fileBefore = f.cfgBytes();
    f.form.show();
    f.typePath(u"licences"_s);
    f.clickOk();

    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY2(f.prompter.messages.first().contains(u"not a full path"_s),
             qPrintable(f.prompter.messages.first()));
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.pathtxt()->text(), u"licences"_s);
    QCOMPARE(f.dldir(), before);
    QCOMPARE(f.cfgBytes(), fileBefore);
}

void TestDownloadFolderDialog::okWhenSaveFails()
{
    Fixture f;
    const QByteArray fileBefore = f.cfgBytes();
    f.form.show();
    // The parent ~/no/such is missing, so the folder cannot be made. This failure arrives in
    // errors, where a refused path arrives in messages. Only the file is compared here, not the
    // record in memory.
    f.typePath(f.inHome(u"~/no/such/dl"_s));
    f.clickOk();

    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.cfgBytes(), fileBefore);
}

void TestDownloadFolderDialog::frameCloseChangesNothing()
{
    Fixture f;
    // A copy, not a reference: record() hands out the live object, and comparing that with itself
    // would prove nothing.
    const SettingsRecord before = f.settings.record();
    const QByteArray fileBefore = f.cfgBytes();
    f.form.show();
    f.typePath(f.inHome(u"~/other"_s));
    f.form.close();

    QVERIFY(!f.form.isVisible());
    QCOMPARE(f.settings.record(), before);
    QCOMPARE(f.cfgBytes(), fileBefore);
}

QTEST_MAIN(TestDownloadFolderDialog)
#include "tst_downloadfolderdialog.moc"
