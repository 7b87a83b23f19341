// The export and import windows driven as the operator drives them: export from one
// installation, import into another, and what each window shows and remembers.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/files/fileops.h"
#include "core/transfer/netexport.h"
#include "core/transfer/netmergejob.h"
#include "gui/app/context.h"
#include "gui/transfer/exportdialog.h"
#include "gui/transfer/importdialog.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <zip.h>

using namespace vandrel;
using namespace Qt::Literals::StringLiterals;

namespace {

// Records what the import tells whoever shows the data, by the data module's signals.
class ViewSpy final
{
public:
    // The data module is both sender and context object, so the connections end with it. The
    // lambdas hold this spy's address, so the spy must stay where it is after the call.
    void watch(data::DataModule& dm)
    {
        QObject::connect(&dm, &data::DataModule::checkinCountChanged, &dm,
                         [this](int count) { counts << count; });
        // The list is read inside the signal, not afterwards: this proves that the new list is
        // already in place when the signal is sent.
        QObject::connect(&dm, &data::DataModule::rosterRestarted, &dm, [this, &dm] {
            ++rebuilds;
            items = dm.quickSearchItems();
        });
    }

    // Starts at 0 and is not reset between imports, so two imports in one test add up to 2.
    int rebuilds = 0;
    QStringList items;
    QList<int> counts;
};

// One installation with its settings loaded, as after start-up.
struct Station
{
    // Members are built in the order written here and destroyed in reverse. The settings, the
    // context and the data module are given the paths, run state, clock and prompter above them,
    // so a dependency must stay above its user.
    test::TempHome home;
    RunState run;
    Settings settings{home.paths(), run};
    gui::Windows windows;
    // 19:05:09.045 on 3 July 2026, the same instant fillClub() writes into the session's mod
    // column.
    FixedClock clock{QDateTime(QDate(2026, 7, 3), QTime(19, 5, 9, 45))};
    test::ScriptedPrompter prompter;
    gui::Context ctx{home.paths(), run, settings, clock, prompter, windows};
    data::DataModule dm{home.paths(), clock};
    ViewSpy view;

    // The spy is attached last, so signals sent while the databases open are not recorded and a
    // test begins with rebuilds at 0.
    Station()
    {
        dm.openDatabases();
        settings.loadcfg();
        view.watch(dm);
    }

    QString impDat() const { return home.paths().file(QStringLiteral("imp.dat")); }
    // A file that can't be opened reads as an empty string, the same as an empty file; a test that
    // needs the difference checks that the file exists.
    QString readImpDat() const
    {
        QFile f(impDat());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Asks the database itself, past the data module's cursors. The text is pasted after FROM, so
    // a condition may follow the table name, as in "checkin WHERE location = 'Hartford'"; pass
    // only literals written in the test.
    int count(const char* table)
    {
        return static_cast<int>(
            dm.netDb.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table))
                .toLongLong());
    }
};

// Two people, one net, one session and two check-ins, so a full import of this data counts "2 1 1
// 2". The rows go in by plain SQL, past the cursors and whatever rules those apply.
void fillClub(Station& club)
{
    club.dm.netDb.exec(QStringLiteral(
        "INSERT INTO members (callsign, Name, location, current, arrl) VALUES"
        " ('K9XYZ', 'John Smith', 'Springfield', 1, 0), ('W1AW', 'Hiram Maxim', 'Newington',"
        " 0, 1);"
        "INSERT INTO nets (name, Sced, purp, controller, servtyp) VALUES"
        " ('Sunday Evening Net', 'Sundays 7 PM', 'Weekly check-in', 'John Smith', 'HAM');"
        "INSERT INTO sessions (session, date, stime, etime, control, netname, mod, servtyp)"
        " VALUES ('45CE1A9', '07/03/2026', '19:05', '19:48', 'John Smith', 'Sunday Evening Net',"
        " '2026-07-03 19:05:09.045', 'HAM');"
        "INSERT INTO checkin (callsign, name, location, date, member, session, chkonly, traffic,"
        " seq) VALUES ('K9XYZ', 'John Smith', 'Springfield', '07/03/2026', 1, '45CE1A9', 0, 1,"
        " '2026-07-03 19:06:00.000'), ('W1AW', 'Hiram Maxim', 'Newington', '07/03/2026', 0,"
        " '45CE1A9', 1, 0, '2026-07-03 19:07:30.500');"));
}

// People, nets, sessions and check-ins in one string, such as "2 1 0 0" after two tables, so that
// one comparison covers all four labels.
QString counters(gui::ImportDialog& w)
{
    return QStringList{w.mcnt->text(), w.ncnt->text(), w.scnt->text(), w.ccnt->text()}.join(u' ');
}

// What the window says the import stored, table by table.
QStringList changes(gui::ImportDialog& w)
{
    return {w.mchg->text(), w.nchg->text(), w.schg->text(), w.cchg->text()};
}

// Waits for the merge the window started; generous for a slow shared machine.
bool importEnds(gui::ImportDialog& w)
{
    // Waiting processes events, and that is what lets the end of the merge reach the window. Gives
    // true at once when nothing is running and false after 60 seconds.
    return QTest::qWaitFor([&] { return !w.isImporting(); }, 60000);
}

// A child of a hidden window counts as not visible, so the answer says something about the notes
// only while the window is open.
QList<bool> notesShown(gui::ImportDialog& w)
{
    return {w.memlbl->isVisible(), w.netlbl->isVisible(), w.seslbl->isVisible(),
            w.chklbl->isVisible()};
}

} // namespace

// Qt Test runs the private slots one after the other, and the _data slot feeds its rows to the
// slot of the same name. Each test builds its own Station objects, so none depends on what another
// left behind.
class TestTransferWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportWindowShowsAndKeepsTheFolder();
    void exportWritesTheArchive();
    void exportIntoAMissingFolderSaysWhyAndStaysOpen();
    void importMergesAndShowsTheCounts();
    void importWithoutFileSaysSoAndCloses();
    void importOfABadFileChangesNothing();
    void importOfAnUnsafeArchiveSaysSo_data();
    void importOfAnUnsafeArchiveSaysSo();
    void importRemembersTheFolder();
    void controlsAreNamedForScreenReaders();
};

void TestTransferWindows::exportWindowShowsAndKeepsTheFolder()
{
    Station club;
    gui::ExportDialog w(club.ctx, club.dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Export Database"));
    QCOMPARE(w.dbfiletxt->text(), club.run.exportPath);
    QVERIFY(club.run.exportPath.endsWith(QStringLiteral("/export/")));

    QTemporaryDir chosen;
    // Stands in for the folder dialog, which would wait for a person. The path is given without a
    // final "/", and the window has to add it.
    w.setFolderChooser([&] { return chosen.path(); });
    QTest::mouseClick(w.dirbtn, Qt::LeftButton);
    const QString folder = chosen.path() + u'/';
    QCOMPARE(w.dbfiletxt->text(), folder);
    QCOMPARE(club.run.exportPath, folder);
    // Kept in net.cfg for the next run.
    RunState later;
    // A second Settings over the same paths with an empty run state: the folder can reach it only
    // through the file on disk.
    Settings reread(club.home.paths(), later);
    reread.loadcfg();
    QCOMPARE(SettingsRecord::text(reread.record().expdir), folder);

    // A cancelled choice changes nothing.
    w.setFolderChooser([] { return QString(); });
    // The chooser now gives an empty string, which is how a cancelled dialog is told.
    QTest::mouseClick(w.dirbtn, Qt::LeftButton);
    QCOMPARE(club.run.exportPath, folder);
}

void TestTransferWindows::exportWritesTheArchive()
{
    Station club;
    fillClub(club);
    gui::ExportDialog w(club.ctx, club.dm);
    w.show();
    QTest::mouseClick(w.exportbtn, Qt::LeftButton);
    const QString zip = club.run.exportPath + ExportZipName;
    // Success is told through the prompter's warnings list too, so the whole list is compared: one
    // message and no other.
    QCOMPARE(club.prompter.warnings, QStringList{QStringLiteral("Created ") + zip});
    QVERIFY(QFileInfo::exists(zip));
    // The plain database is only a step on the way to the archive and must be gone once the
    // archive is made.
    QVERIFY(!QFileInfo::exists(club.run.exportPath + ExportDbName));
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TestTransferWindows::exportIntoAMissingFolderSaysWhyAndStaysOpen()
{
    Station club;
    gui::ExportDialog w(club.ctx, club.dm);
    w.show();
    // Changed after the window has opened, so its box still shows the good folder. The error
    // expected below thus also shows that the export takes the folder from the run state at the
    // click.
    club.run.exportPath = club.home.home() + QStringLiteral("/gone/");
    QTest::mouseClick(w.exportbtn, Qt::LeftButton);
    QCOMPARE(club.prompter.errors.size(), 1);
    QVERIFY(club.prompter.warnings.isEmpty());
    QVERIFY(w.isVisible());
}

void TestTransferWindows::importMergesAndShowsTheCounts()
{
    Station club;
    fillClub(club);
    gui::ExportDialog out(club.ctx, club.dm);
    out.show();
    QTest::mouseClick(out.exportbtn, Qt::LeftButton);
    const QString dir = club.run.exportPath;
    // Kept before the import to prove afterwards that not one byte of the archive changed.
    const QByteArray archive = test::readAll(dir + ExportZipName);

    // A second installation with its own home and empty tables; the export folder's path is all
    // that the two share.
    Station other;
    gui::ImportDialog w(other.ctx, other.dm, nullptr);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Import DB"));
    QCOMPARE(counters(w), QStringLiteral("0 0 0 0"));
    QCOMPARE(notesShown(w), (QList<bool>{false, false, false, false}));
    w.dbtxt->setText(dir.chopped(1)); // typed without the final "/"
    QTest::mouseClick(w.startbtn, Qt::LeftButton);

    // The merge runs on while this thread goes on. Its end is handled on this thread, so the
    // window is in its running state until the events are processed below, however fast the
    // worker: application modal, Start off, and neither Close, closing nor Escape ends it.
    QVERIFY(w.isImporting());
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), &w);
    QVERIFY(!w.startbtn->isEnabled());
    QVERIFY(!w.closebtn->isEnabled());
    // close() gives false when the window refuses the close event.
    QVERIFY(!w.close());
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    // The counters move as each table is done, before the end is shown.
    auto* job = w.findChild<NetMergeJob*>();
    QVERIFY(job);
    QStringList seen;
    // Connected after the click but before events are processed, so no table is missed. The
    // window's own handler has already run when this one does, so the first entry reads "2 0 0 0",
    // not "0 0 0 0".
    connect(job, &NetMergeJob::tableDone, this, [&] { seen << counters(w); });
    QVERIFY(importEnds(w));
    QCOMPARE(seen, (QStringList{QStringLiteral("2 0 0 0"), QStringLiteral("2 1 0 0"),
                                QStringLiteral("2 1 1 0"), QStringLiteral("2 1 1 2")}));
    QCOMPARE(w.windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(w.startbtn->isEnabled());
    QVERIFY(w.closebtn->isEnabled());

    QVERIFY2(other.prompter.errors.isEmpty(), qPrintable(other.prompter.errors.join(u'\n')));
    QCOMPARE(counters(w), QStringLiteral("2 1 1 2"));
    QCOMPARE(changes(w), (QStringList{u"2 added, 0 updated"_s, u"1 added, 0 updated"_s,
                                      u"1 added, 0 updated"_s, u"2 added, 0 updated"_s}));
    QCOMPARE(notesShown(w), (QList<bool>{true, true, true, true}));
    QVERIFY(w.isVisible());
    QCOMPARE(other.count("checkin"), 2);
    // The data module reads the merged tables; the Quick Search list is rebuilt once.
    QCOMPARE(other.dm.members.rowCount(), 2);
    // One rebuild for four merged tables: the signal goes out for the import as a whole, not table
    // by table.
    QCOMPARE(other.view.rebuilds, 1);
    QCOMPARE(other.view.items,
             (QStringList{QStringLiteral("K9XYZ=John Smith"), QStringLiteral("W1AW=Hiram Maxim")}));
    // The user's archive stays as it was, with nothing unpacked beside it.
    QCOMPARE(test::readAll(dir + ExportZipName), archive);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{ExportZipName});

    // Again, after one check-in was corrected at the club: the counters are the rows read, and
    // the one row changed is the one updated.
    club.clock.advance(3'600'000);
    // fillClub() wrote its rows after the databases were opened, so they are opened again before a
    // cursor has to find one.
    club.dm.closeDatabases();
    club.dm.openDatabaseFiles();
    QVERIFY(club.dm.checkins.locate({u"callsign"_s}, {u"W1AW"_s}, false));
    club.dm.checkins.edit();
    club.dm.checkins.setValue(u"location"_s, u"Hartford"_s);
    club.dm.checkins.post();
    // Called directly instead of through the export window, and it replaces the archive in the
    // same folder. The import window is still open with that folder in its box, so Start alone
    // repeats the import.
    QVERIFY(exportNetData(club.dm.netDb, dir).created);
    QTest::mouseClick(w.startbtn, Qt::LeftButton);
    QVERIFY(importEnds(w));
    QCOMPARE(counters(w), QStringLiteral("2 1 1 2"));
    QCOMPARE(changes(w), (QStringList{u"0 added, 0 updated"_s, u"0 added, 0 updated"_s,
                                      u"0 added, 0 updated"_s, u"0 added, 1 updated"_s}));
    QCOMPARE(other.count("checkin WHERE location = 'Hartford'"), 1);
    // Still two people and two check-ins: the second import matched the rows it already had
    // instead of adding them again.
    QCOMPARE(other.count("members"), 2);
    QCOMPARE(other.count("checkin"), 2);
    QCOMPARE(other.view.rebuilds, 2);
}

void TestTransferWindows::importWithoutFileSaysSoAndCloses()
{
    Station home;
    QTemporaryDir empty;
    gui::ImportDialog w(home.ctx, home.dm, nullptr);
    w.show();
    const QString dir = empty.path() + u'/';
    w.dbtxt->setText(dir);
    QTest::mouseClick(w.startbtn, Qt::LeftButton);
    // The folder keeps its final "/", so the sentence reads "…/. No QZexport.zip…". No wait is
    // needed before this check, because the search fails before a merge is started.
    QCOMPARE(home.prompter.warnings,
             QStringList{QStringLiteral("No import file was found in ") + dir +
                         QStringLiteral(". No QZexport.zip or QZexport.db file was found.")});
    QVERIFY(!w.isVisible());
    QCOMPARE(home.view.rebuilds, 0);
}

void TestTransferWindows::importOfABadFileChangesNothing()
{
    Station home;
    fillClub(home);
    QTemporaryDir transfer;
    {
        QFile f(transfer.path() + u'/' + ExportDbName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These 15 characters open a real SQLite file, but there a zero byte follows and here an
        // 'x' does. The file has the right name and a familiar beginning, yet is no database.
        f.write("SQLite format 3");
        f.write(QByteArray(4096, 'x'));
    }
    gui::ImportDialog w(home.ctx, home.dm, nullptr);
    w.show();
    w.dbtxt->setText(transfer.path() + u'/');
    QTest::mouseClick(w.startbtn, Qt::LeftButton);
    QVERIFY(importEnds(w));
    QCOMPARE(home.prompter.errors.size(), 1);
    // Only the closing sentence is compared; the reason in front of it is free to change.
    QVERIFY(home.prompter.errors.first().endsWith(QStringLiteral("Nothing was imported.")));
    QCOMPARE(counters(w), QStringLiteral("0 0 0 0"));
    QCOMPARE(notesShown(w), (QList<bool>{false, false, false, false}));
    // Unlike the case of no file at all, the window stays open and usable, so another folder can
    // be tried.
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowModality(), Qt::NonModal);
    QVERIFY(w.startbtn->isEnabled() && w.closebtn->isEnabled());
    QCOMPARE(home.count("members"), 2);
    QCOMPARE(home.view.rebuilds, 0);
}

void TestTransferWindows::importOfAnUnsafeArchiveSaysSo_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("content");
    // From the folder "in" used below, this name would land one level up, in the test's root
    // folder.
    QTest::newRow("entry outside the folder") << QByteArray("../QZexport.db") << QByteArray("x");
    // 16 MB of zeros pack into about 16 KB.
    QTest::newRow("deflate bomb") << QByteArray("QZexport.db")
                                  << QByteArray(16 * 1024 * 1024, '\0');
}

void TestTransferWindows::importOfAnUnsafeArchiveSaysSo()
{
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, content);
    Station home;
    fillClub(home);
    QTemporaryDir root;
    // A subfolder, so that the level above it also belongs to the test and can be checked for
    // stray files.
    const QString dir = root.path() + u"/in/";
    QVERIFY(QDir().mkpath(dir));
    // A database left by an earlier import lies beside the archive: it is not what the user
    // gave now, so it is not imported in its place.
    {
        // Exporting and then unpacking leaves both QZexport.zip and QZexport.db in the folder. The
        // extra N0OLD row is the marker: were this database imported, home would have three
        // members instead of two.
        Station club;
        fillClub(club);
        club.dm.netDb.exec(QStringLiteral("INSERT INTO members (callsign, Name) VALUES ('N0OLD', "
                                          "'Old File')"));
        exportNetData(club.dm.netDb, dir);
        unzipfile(dir, ExportZipName, true);
    }
    // If the file can't be read this is empty; the listing at the end, which expects the database
    // by name, catches a missing one.
    const QByteArray oldDb = [&] {
        QFile f(dir + ExportDbName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        int code = 0;
        // Truncating drops the good archive's contents, so the entry added below is the only one.
        zip_t* archive = zip_open(QFile::encodeName(dir + ExportZipName).constData(),
                                  ZIP_CREATE | ZIP_TRUNCATE, &code);
        QVERIFY(archive);
        // With 0 as the last argument libzip neither copies nor frees the buffer. It reads the
        // data in zip_close(), so content has to live until then.
        zip_source_t* src =
            zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        QVERIFY(src && zip_file_add(archive, entry.constData(), src, 0) >= 0);
        QCOMPARE(zip_close(archive), 0);
    }
    const qint64 archiveSize = QFileInfo(dir + ExportZipName).size();

    gui::ImportDialog w(home.ctx, home.dm, nullptr);
    w.show();
    w.dbtxt->setText(dir);
    QTest::mouseClick(w.startbtn, Qt::LeftButton);

    QCOMPARE(home.prompter.warnings.size(), 1);
    const QString said = home.prompter.warnings.first();
    // The reason after the colon differs between the two rows, so only the common beginning is
    // compared.
    QVERIFY2(said.startsWith(QStringLiteral("The archive ") + dir +
                             QStringLiteral("QZexport.zip is unsafe and was not imported: ")),
             qPrintable(said));
    QVERIFY(!w.isVisible());
    QCOMPARE(home.count("members"), 2);
    QCOMPARE(home.view.rebuilds, 0);
    // The archive stays as it was; nothing was written beside it or above it.
    QCOMPARE(QFileInfo(dir + ExportZipName).size(), archiveSize);
    // entryList() sorts by name, so "QZexport.db" comes before "QZexport.zip".
    QCOMPARE(QDir(dir).entryList(QDir::Files), (QStringList{ExportDbName, ExportZipName}));
    QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList());
    QFile f(dir + ExportDbName);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), oldDb);
}

void TestTransferWindows::importRemembersTheFolder()
{
    Station home;
    // Makes sure that the file read below was written by the window and not by the start-up in
    // Station.
    QVERIFY(!QFileInfo::exists(home.impDat()));
    {
        gui::ImportDialog w(home.ctx, home.dm, nullptr);
        w.show();
        // Nothing remembered yet: the export folder, which imp.dat now holds.
        QCOMPARE(w.dbtxt->text(), home.run.exportPath);
        QCOMPARE(home.readImpDat(), home.run.exportPath + u'\n');

        // Lives only to the end of this block, so the folder is already deleted when the second
        // window opens; the remembered path is proposed all the same.
        QTemporaryDir chosen;
        w.setFolderChooser([&]() -> QString { return chosen.path() + u'/'; });
        QTest::mouseClick(w.srchbtn, Qt::LeftButton);
        QCOMPARE(w.dbtxt->text(), chosen.path() + u'/');
        QTest::mouseClick(w.closebtn, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(home.readImpDat(), chosen.path() + QStringLiteral("/\n"));
    }
    // The next time (or the next run) proposes it.
    gui::ImportDialog again(home.ctx, home.dm, nullptr);
    again.show();
    QVERIFY(again.dbtxt->text().endsWith(u'/'));
    // Compared with the file because the chosen folder's object is gone by now. The next check
    // rules out that the window merely fell back to the export folder.
    QCOMPARE(again.dbtxt->text() + u'\n', home.readImpDat());
    QVERIFY(again.dbtxt->text() != home.run.exportPath);
}

void TestTransferWindows::controlsAreNamedForScreenReaders()
{
    Station home;
    gui::ExportDialog out(home.ctx, home.dm);
    // A screen reader names the edit box by the label whose buddy it is.
    QCOMPARE(out.Label1->buddy(), out.dbfiletxt);
    QCOMPARE(out.dirbtn->accessibleName(), QStringLiteral("Choose folder"));
    // The focus policy is a set of flags, so the Tab bit is tested on its own; a policy that also
    // takes clicks passes too.
    QVERIFY(out.dirbtn->focusPolicy() & Qt::TabFocus);

    gui::ImportDialog in(home.ctx, home.dm);
    QCOMPARE(in.Label1->buddy(), in.dbtxt);
    QCOMPARE(in.srchbtn->accessibleName(), QStringLiteral("Choose folder"));
    QVERIFY(in.srchbtn->focusPolicy() & Qt::TabFocus);
    QCOMPARE(in.mcnt->accessibleName(), QStringLiteral("People"));
    QCOMPARE(in.ccnt->accessibleName(), QStringLiteral("Checkins"));
    // Tab goes from the folder box to its button, then to the buttons below.
    QCOMPARE(in.dbtxt->nextInFocusChain(), static_cast<QWidget*>(in.srchbtn));
}

// The test class is declared in this .cpp file, so the moc output has to be included below;
// without it the class's meta-object would be missing at link time.
QTEST_MAIN(TestTransferWindows)
#include "tst_transferwindows.moc"
