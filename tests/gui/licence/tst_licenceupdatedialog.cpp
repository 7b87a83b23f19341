/*
 * Drives the licence import window, with the path, state and busy windows it opens, on real files
 * and tables in a temporary home. Fixture joins settings, database and windows; a test writes data
 * files or archives into a service folder, sets the options and presses a button. The path and
 * state windows are modal, so whenModal has to be set up before the press that opens them. The
 * import then runs in the background, and a test waits for updateRunning() to become false before
 * it reads messages, rows and files.
 */
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/files/fileops.h"
#include "core/licence/licenceimport.h"
#include "downloadfixture.h"
#include "gui/app/context.h"
#include "gui/app/downloadfolderdialog.h"
#include "gui/guitest.h"
#include "gui/licence/importprogressdialog.h"
#include "gui/licence/licenceupdatedialog.h"
#include "gui/licence/statefilterdialog.h"
#include "licencelines.h"
#include "testsupport.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using vandrel::FixedClock;
using vandrel::RunState;
using vandrel::Settings;
using vandrel::SettingsRecord;
using vandrel::data::DataModule;
using vandrel::gui::Context;
using vandrel::gui::DownloadFolderDialog;
using vandrel::gui::LicenceUpdateDialog;
using vandrel::gui::StateFilterDialog;
using vandrel::gui::Windows;
using vandrel::licence::Service;
using vandrel::test::child;
using vandrel::test::ScriptedPrompter;
using vandrel::test::TempHome;

namespace {

// Runs act on the next modal window of that name, from inside its event loop.
void whenModal(const QString& name, std::function<void(QWidget*)> act)
{
    // The caller is about to be held inside a modal window, so a timer has to do the watching: it
    // fires in that window's event loop every 20 ms. It waits through modal windows of other
    // names, which lets two of these calls be nested for windows that follow each other.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            // Stopped before act runs, because act may enter an event loop of its own, where
            // another tick would call it a second time on the same window.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Works for the path window and the state window alike, as both call their button okbtn. Its
// signature lets it be passed to whenModal as it is.
void pressOk(QWidget* window)
{
    QTest::mouseClick(child<QPushButton>(window, "okbtn"), Qt::LeftButton);
}

// A complete import window without the main program around it. The members are built from top to
// bottom and each is given those above it, so their order has to stay; form comes last and is
// destroyed first.
struct Fixture
{
    TempHome home;
    RunState run;
    Settings settings{home.paths(), run};
    FixedClock clock{QDateTime(QDate(2025, 9, 30), QTime(19, 0))};
    ScriptedPrompter prompter;
    // Still without its windows when ctx and form are built; the constructor's body fills in the
    // two pointers before a test can press anything.
    Windows windows;
    Context ctx{home.paths(), run, settings, clock, prompter, windows};
    DataModule dm{home.paths(), clock};
    DownloadFolderDialog pathfrm{settings, prompter};
    StateFilterDialog statefrm;
    LicenceUpdateDialog form{ctx, dm};

    Fixture()
    {
        home.makeDataDir();
        settings.loadcfg();
        // Both service folders lie below this one. dir() builds its paths from the same text, so
        // the two have to change together.
        settings.record().dldir = SettingsRecord::fit(home.home() + u"/dl/"_s);
        settings.save();
        // Made for both services, because writeFiles and the archive tests open files in them
        // without creating the folder.
        QDir().mkpath(dir(Service::Ham));
        QDir().mkpath(dir(Service::Gmrs));
        dm.openDatabases();
        windows.pathfrm = &pathfrm;
        windows.statefrm = &statefrm;
    }

    // Callers append a file name directly to the result, so it has to end in a slash.
    QString dir(Service s) const
    {
        return vandrel::licence::serviceDir(home.home() + u"/dl/"_s, s);
    }
    // Writes one licensee for each state given, with calls counted from W0X: {"TX", "OK"} makes
    // W0X in TX and W1X in OK. EN.dat gets the name and state, HD.dat the status and dates, joined
    // by the call. A second call for the same service replaces both files.
    void writeFiles(Service s, const QList<QByteArray>& states)
    {
        QList<QByteArray> en, hd;
        for (int i = 0; i < states.size(); ++i) {
            const QByteArray call = "W" + QByteArray::number(i) + "X";
            // The apostrophe and the comma in the name are there on purpose: they would upset an
            // import that pasted values into SQL text or split them at commas.
            en << vandrel::test::enLine(call, "O'NEIL, " + call, "CITY", states[i]);
            hd << vandrel::test::hdLine(call, "A", "01/02/2020", "01/02/2030");
        }
        for (const auto& [name, lines] : {std::pair{u"EN.dat"_s, en}, std::pair{u"HD.dat"_s, hd}}) {
            // WriteOnly empties an existing file first, so no records of an earlier call remain.
            QFile f(dir(s) + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lines.join("\r\n") + "\r\n");
        }
    }
    qint64 rows(const QString& table)
    {
        return dm.licenceDb.scalar(u"SELECT count(*) FROM "_s + table).toLongLong();
    }
    // The id is the place of the radio button among those in the box: servbox has GMRS at 0 and
    // HAM at 1, areagrp has National at 0, dlbox has Weekly at 0 and Full at 1. It sets the button
    // without a mouse click, so it also works while the window is hidden.
    void choose(const char* group, int id)
    {
        auto* g = form.findChild<QGroupBox*>(QString::fromLatin1(group));
        QVERIFY(g);
        g->findChildren<QRadioButton*>().at(id)->setChecked(true);
    }
    void setChecked(const char* name, bool on) { child<QCheckBox>(&form, name)->setChecked(on); }
    void clickDownload() { QTest::mouseClick(child<QPushButton>(&form, "dlbtn"), Qt::LeftButton); }
    // A HAM, National update of the kind given (0 Weekly, 1 Full) with the download skipped,
    // started as a user would; the path window is confirmed.
    void startSkippedHamUpdate(int kind, bool deleteAfter)
    {
        // Shown before the choices are made, because a show selects the service of the current
        // mode and could undo them.
        form.show();
        choose("servbox", 1);
        choose("areagrp", 0);
        choose("dlbox", kind);
        setChecked("skip", true);
        setChecked("del", deleteAfter);
        // Has to stand before the click, which does not return until the path window has been
        // answered.
        whenModal(u"pathfrm"_s, pressOk);
        clickDownload();
    }
    // The import runs in the background; its outcome is shown when it ends.
    void clickDownloadAndWait()
    {
        // The run has already begun when this returns, as busyWindowDuringImport checks. Otherwise
        // the wait below could end at once, before anything was imported.
        clickDownload();
        QTRY_VERIFY_WITH_TIMEOUT(!form.updateRunning(), 60000);
    }
};

// Where the real FCC archives are; empty (and the test skipped) when they are not there.
QString realDailyDir()
{
    // The subfolder is appended without a separator, so the shared folder's path has to end in a
    // slash.
    const QString shared = vandrel::test::sharedDir();
    return shared.isEmpty() ? QString() : shared + u"fcc/daily-amateur-2025-09/"_s;
}

// The EN.dat lines the given daily archives hold together, each extracted on its own.
qint64 enLinesOf(const QStringList& archives)
{
    // Gives the number of records an import should report, counted apart from the import itself.
    // An empty list gives 0.
    QTemporaryDir scratch;
    qint64 lines = 0;
    for (const QString& archive : archives) {
        // Each archive holds an EN.dat of its own. A subfolder named after the archive, l_am_tue
        // for l_am_tue.zip, keeps one from overwriting another.
        const QString sub = scratch.filePath(QFileInfo(archive).completeBaseName());
        QDir().mkpath(sub);
        vandrel::unzipfile(sub, archive, false);
        // Counts line ends, so the last record is included only if its line is finished.
        lines += vandrel::test::readAll(sub + u"/EN.dat"_s).count('\n');
    }
    return lines;
}

// The files below dir with their bytes and times, to see that nothing changed them.
QStringList filesWithStamps(const QString& dir)
{
    QStringList out;
    // Hidden files and subfolders are included, so that leftovers of an extraction would show up
    // as well.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << info.fileName() + u' ' + QString::number(info.size()) + u' ' +
                   info.lastModified().toString(Qt::ISODateWithMs) + u' ' +
                   QString::number(qHash(vandrel::test::readAll(info.filePath())));
    }
    // The iterator promises no order, so two lists of the same folder can be compared only after
    // sorting.
    out.sort();
    return out;
}

// The message of a completed import. The first number is what was imported and the second what the
// files held; they differ when a choice of states leaves records out, as in 3 out of 5.
const QRegularExpression
    Done(uR"(^Processed  (\d+) records, out of (\d+) total, in about \d+\.\d\d seconds\.$)"_s);

} // namespace

// Each test has a Fixture of its own, so tables and folders start empty and nothing passes from
// one test to the next. A row put in beforehand, KEEP or OLD, shows afterwards whether the import
// added to the table, replaced it or never touched it.
class TestLicenceUpdateDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls();
    void formShow_data();
    void formShow();
    void recordsFollowChosenService();
    void skipDownloadImports_data();
    void skipDownloadImports();
    void missingFilesKeepWindowOpen();
    void skipDownloadImportsArchives_data();
    void skipDownloadImportsArchives();
    void nothingFoundNamesWhatWasLookedFor_data();
    void nothingFoundNamesWhatWasLookedFor();
    void importFromFiles_data();
    void importFromFiles();
    void importFromFilesRefuses_data();
    void importFromFilesRefuses();
    void stateChoices_data();
    void stateChoices();
    void stateAreaLimitsImport();
    void stateCancelImportsNothing_data();
    void stateCancelImportsNothing();
    void skippedDownloadTakesKindShown_data();
    void skippedDownloadTakesKindShown();
    void enterOnAnOptionStartsNothing();
    void busyWindowDuringImport();
    void cancelKeepsRows_data();
    void cancelKeepsRows();
    void cancelDisabledWhileSaving();
};

// Checks the window as built, before any show. Other tests lean on these starting values: Full, a
// choice of states, GMRS and deletion after the import hold wherever a test does not set them.
void TestLicenceUpdateDialog::controls()
{
    Fixture f;
    QCOMPARE(f.form.windowTitle(), u"FCC Database Import"_s);
    QVERIFY(!f.form.isModal());
    QCOMPARE(child<QPushButton>(&f.form, "dlbtn")->text(), u"Download and update"_s);
    QCOMPARE(child<QPushButton>(&f.form, "closebtn")->text(), u"Close"_s);
    QCOMPARE(child<QCheckBox>(&f.form, "skip")->isChecked(), false);
    QCOMPARE(child<QCheckBox>(&f.form, "del")->isChecked(), true);
    QCOMPARE(f.form.updateKind(), RunState::UpdateKind::Full);
    QVERIFY(f.form.stateArea());
    QCOMPARE(f.form.service(), Service::Gmrs);
    auto* ens = child<QLabel>(&f.form, "ens");
    // The label itself shows only the number, so a screen reader needs the word in front of it.
    QCOMPARE(QAccessible::queryAccessibleInterface(ens)->text(QAccessible::Name), u"Records: 0"_s);

    QCOMPARE(f.statefrm.windowTitle(), u"State choices"_s);
    const char* boxes[] = {"st1", "st2", "st3", "st4"};
    // The four boxes have no text of their own to tell them apart, so each needs its number in the
    // spoken name: st1 is Choice #1, st4 is Choice #4.
    for (int i = 0; i < 4; ++i) {
        auto* box = child<QLineEdit>(&f.statefrm, boxes[i]);
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name),
                 u"Choice #"_s + QString::number(i + 1));
    }
    QCOMPARE(child<QPushButton>(&f.statefrm, "cancelbtn")->text(), u"Cancel"_s);

    auto* busy = f.form.findChild<vandrel::gui::ImportProgressDialog*>();
    QVERIFY(busy);
    QCOMPARE(busy->windowTitle(), u"System Busy"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(busy->pbImport)->text(QAccessible::Name),
             u"Records imported"_s);
}

// The tables get different numbers of rows, two in GEN and three in HEN, so the count shown tells
// which one was read.
void TestLicenceUpdateDialog::formShow_data()
{
    QTest::addColumn<bool>("gmrs");
    QTest::addColumn<QString>("count");
    QTest::addColumn<Service>("selected");
    QTest::newRow("GMRS mode counts GEN") << true << u"2"_s << Service::Gmrs;
    QTest::newRow("HAM mode counts HEN") << false << u"3"_s << Service::Ham;
}

void TestLicenceUpdateDialog::formShow()
{
    QFETCH(bool, gmrs);
    QFETCH(QString, count);
    QFETCH(Service, selected);
    Fixture f;
    for (int i = 0; i < 2; ++i)
        f.dm.licenceDb.exec(u"INSERT INTO GEN (callsign) VALUES ('G')"_s);
    for (int i = 0; i < 3; ++i)
        f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('H')"_s);
    f.run.service = gmrs ? vandrel::licence::Service::Gmrs : vandrel::licence::Service::Ham;
    // Deliberately the opposite of the mode: item 1 is HAM when the mode is GMRS. The show has to
    // correct it, and a window that kept its old choice would fail.
    f.choose("servbox", gmrs ? 1 : 0);
    f.form.show();
    QCOMPARE(child<QLabel>(&f.form, "ens")->text(), count);
    QCOMPARE(f.form.service(), selected);
}

// The count follows the service chosen in the window, not the program's mode, and changes as soon
// as the choice does, by mouse or by keyboard.
void TestLicenceUpdateDialog::recordsFollowChosenService()
{
    Fixture f;
    for (int i = 0; i < 2; ++i)
        f.dm.licenceDb.exec(u"INSERT INTO GEN (callsign) VALUES ('G')"_s);
    for (int i = 0; i < 3; ++i)
        f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('H')"_s);
    // No service mode yet (the chooser not answered): the count is still that of the service
    // shown.
    f.run.service.reset();
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    auto* ens = child<QLabel>(&f.form, "ens");
    // GMRS is chosen as the window is built, so the two GEN rows are counted although no mode is
    // set.
    QCOMPARE(ens->text(), u"2"_s);
    const QList<QRadioButton*> items = f.form.servbox->findChildren<QRadioButton*>();
    QTest::mouseClick(items.at(1), Qt::LeftButton);
    QCOMPARE(ens->text(), u"3"_s);
    // The keyboard moves between the two as well.
    items.at(1)->setFocus();
    QTest::keyClick(items.at(1), Qt::Key_Left);
    QVERIFY(items.at(0)->isChecked());
    QCOMPARE(ens->text(), u"2"_s);
}

// Each service is run once, one with deletion and one without, so both tables and both settings
// are covered by two rows.
void TestLicenceUpdateDialog::skipDownloadImports_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<bool>("deleteAfter");
    QTest::newRow("HAM, files deleted") << Service::Ham << true;
    QTest::newRow("GMRS, files kept") << Service::Gmrs << false;
}

// An import from data files that already lie in the service folder. The other service has a file
// too, so that reading or deleting in the wrong folder would be noticed.
void TestLicenceUpdateDialog::skipDownloadImports()
{
    QFETCH(Service, service);
    QFETCH(bool, deleteAfter);
    Fixture f;
    f.writeFiles(service, {"TX", "OK", "NM"});
    f.writeFiles(service == Service::Ham ? Service::Gmrs : Service::Ham, {"TX"});
    f.form.show();
    f.choose("servbox", service == Service::Gmrs ? 0 : 1);
    f.choose("areagrp", 0);
    f.setChecked("skip", true);
    f.setChecked("del", deleteAfter);
    // Shows that the path window comes up even when the download is skipped.
    bool pathShown = false;
    whenModal(u"pathfrm"_s, [&](QWidget* w) {
        pathShown = true;
        pressOk(w);
    });
    f.clickDownloadAndWait();

    QVERIFY(pathShown);
    QCOMPARE(f.prompter.messages.size(), 1);
    const QRegularExpressionMatch m = Done.match(f.prompter.messages.first());
    QVERIFY2(m.hasMatch(), qPrintable(f.prompter.messages.first()));
    // No states are left out in a National run, so both numbers are the three records written
    // above.
    QCOMPARE(m.captured(1), u"3"_s);
    QCOMPARE(m.captured(2), u"3"_s);
    const QString table = service == Service::Gmrs ? u"GEN"_s : u"HEN"_s;
    const QString other = service == Service::Gmrs ? u"HEN"_s : u"GEN"_s;
    QCOMPARE(f.rows(table), 3);
    QCOMPARE(f.rows(other), 0);
    // The look-up queries have to be open again after the import, or later searches would have
    // nothing to read from.
    QVERIFY(f.dm.hamLicences.isActive() && f.dm.gmrsLicences.isActive());
    // A completed run closes the window; the files go only when asked, and only its own.
    QVERIFY(!f.form.isVisible());
    QCOMPARE(QFile::exists(f.dir(service) + u"EN.dat"_s), !deleteAfter);
    QVERIFY(
        QFile::exists(f.dir(service == Service::Ham ? Service::Gmrs : Service::Ham) + u"EN.dat"_s));
    QVERIFY(f.prompter.errors.isEmpty());
}

// Without anything to import, the run ends in a message that names the folder and what was looked
// for. The window stays open so that the operator can choose again.
void TestLicenceUpdateDialog::missingFilesKeepWindowOpen()
{
    Fixture f;
    // Full is the kind chosen, so this row would be lost if the table were emptied before the
    // files were found.
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    f.form.show();
    f.choose("servbox", 1);
    f.choose("areagrp", 0);
    f.setChecked("skip", true);
    // A real message box hands the keyboard to the window it was shown over.
    QWidget elsewhere;
    elsewhere.show();
    f.prompter.whileShown = [&elsewhere] {
        elsewhere.activateWindow();
    };
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownloadAndWait();
    QCOMPARE(f.prompter.messages,
             QStringList{u"No import files found in "_s + f.dir(Service::Ham) +
                         u". Looked for the HAM archive l_amat.zip, or EN.dat and HD.dat. Make "
                         u"sure the Skip Download option is NOT checked, or use Import from "
                         u"files... to take archives from another folder."_s});
    QVERIFY(f.form.isVisible());
    // The operator goes on in the licence window.
    QTRY_COMPARE(QApplication::activeWindow(), &f.form);
    // The row put in at the start is still the only one, so the replacing never began.
    QCOMPARE(f.rows(u"HEN"_s), 1);
    QVERIFY(!f.form.busyfrm->isVisible());
}

// Each archive entry has the form name=source: the name it gets in the service folder, then the
// file it is copied from. The source word anonymised means that the test builds the archive from
// sample records instead.
void TestLicenceUpdateDialog::skipDownloadImportsArchives_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("kind");             // dlbox item: 0 Weekly, 1 Full
    QTest::addColumn<QStringList>("archives"); // name in the service folder = source
    QTest::addColumn<bool>("deleteAfter");
    // Empty when the shared files are not there. The rows are made all the same, and the test
    // function skips them before it uses a path.
    const QString real = realDailyDir();
    QStringList fccNames, someDays;
    for (const QString& day : vandrel::test::kDays)
        fccNames << u"l_am_"_s + day + u".zip="_s + real + u"l_am_"_s + day + u".zip"_s;
    // The same kind of daily archive under its two accepted names: Tuesday's is copied in as
    // tue_fcc.zip, Thursday's keeps the name l_am_thu.zip.
    someDays << u"tue_fcc.zip="_s + real + u"l_am_tue.zip"_s
             << u"l_am_thu.zip="_s + real + u"l_am_thu.zip"_s;
    QTest::newRow("six real daily archives, deleted after")
        << Service::Ham << 0 << fccNames << true;
    QTest::newRow("two days, one under the download's name")
        << Service::Ham << 0 << someDays << false;
    QTest::newRow("complete HAM archive")
        << Service::Ham << 1 << QStringList{u"l_amat.zip=anonymised"_s} << false;
    QTest::newRow("complete GMRS archive")
        << Service::Gmrs << 1 << QStringList{u"l_gmrs.zip=anonymised"_s} << true;
}

// The expected total comes from the archives, while plain data files of another origin lie in the
// same folder. The import has to prefer the archives and count nothing twice.
void TestLicenceUpdateDialog::skipDownloadImportsArchives()
{
    QFETCH(Service, service);
    QFETCH(int, kind);
    QFETCH(QStringList, archives);
    QFETCH(bool, deleteAfter);
    if (realDailyDir().isEmpty())
        QSKIP("The real FCC files (shared/fcc) are not here; set VANDREL_SHARED_DIR.");
    Fixture f;
    const QString table = service == Service::Gmrs ? u"GEN"_s : u"HEN"_s;
    // Tells adding from replacing at the end: a Weekly run leaves this row, a Full one removes it.
    f.dm.licenceDb.exec(u"INSERT INTO "_s + table + u" (callsign) VALUES ('OLD')"_s);
    const QString dir = f.dir(service);
    qint64 expected = 0;
    QStringList sources;
    for (const QString& entry : archives) {
        // Split at the first equals sign only; whatever follows it, further signs included,
        // belongs to the source.
        const QString name = entry.section(u'=', 0, 0);
        const QString source = entry.section(u'=', 1);
        // The name without its last four characters gives the sample folder, so l_amat.zip is made
        // from the records in l_amat.
        if (source == u"anonymised") {
            // A complete archive made of the anonymised real records of that service.
            const QString sample =
                vandrel::test::sharedDir() + u"fcc/anonymised-sample/"_s + name.chopped(4) + u'/';
            const QByteArray en = vandrel::test::readAll(sample + u"EN.dat"_s);
            QVERIFY(vandrel::test::makeDayArchive(dir + name, en,
                                                  vandrel::test::readAll(sample + u"HD.dat"_s)));
            expected += en.count('\n');
        } else {
            QVERIFY(QFile::copy(source, dir + name));
            sources << source;
        }
    }
    // Adds nothing when the archives were all built from samples, as sources is then empty.
    expected += enLinesOf(sources);
    // Files of an earlier run must not pass for these archives' records.
    f.writeFiles(service, {"TX", "TX", "TX", "TX", "TX", "TX", "TX"});
    // With nothing expected, an import that read no records would pass the comparison below.
    QVERIFY(expected > 0);

    f.form.show();
    f.choose("servbox", service == Service::Gmrs ? 0 : 1);
    f.choose("areagrp", 0);
    f.choose("dlbox", kind);
    f.setChecked("skip", true);
    f.setChecked("del", deleteAfter);
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownloadAndWait();

    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(f.prompter.messages.size(), 1);
    const QRegularExpressionMatch m = Done.match(f.prompter.messages.first());
    QVERIFY2(m.hasMatch(), qPrintable(f.prompter.messages.first()));
    // The seven records of the loose data files would raise this number if they had been read too.
    QCOMPARE(m.captured(1).toLongLong(), expected);
    // Daily archives add to the licences, a complete one replaces them.
    QCOMPARE(f.rows(table), expected + (kind == 0 ? 1 : 0));
    // The first archive stands for the others: it is gone if deletion was chosen and still there
    // if not.
    const QString first = archives.first().section(u'=', 0, 0);
    QCOMPARE(QFile::exists(dir + first), !deleteAfter);
    QVERIFY(!f.form.isVisible());
}

// The kind chosen decides which archive names are looked for. If the folder holds archives of the
// other kind, the message says which kind to choose; without them it gives the general advice.
void TestLicenceUpdateDialog::nothingFoundNamesWhatWasLookedFor_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("present"); // an archive in the folder of the other kind
    QTest::addColumn<QString>("said");
    QTest::newRow("HAM weekly, empty folder")
        << Service::Ham << 0 << QString()
        << u"Looked for the HAM archive l_am_mon.zip to l_am_sat.zip (or mon_fcc.zip to "
           u"sat_fcc.zip), or EN.dat and HD.dat. Make sure"_s;
    QTest::newRow("GMRS full, daily archives there")
        << Service::Gmrs << 1 << u"l_gm_wed.zip"_s
        << u"Looked for the GMRS archive l_gmrs.zip, or EN.dat and HD.dat. The folder holds "
           u"daily archives: choose Weekly to add them."_s;
    QTest::newRow("HAM weekly, complete archive there")
        << Service::Ham << 0 << u"l_amat.zip"_s
        << u"The folder holds the complete archive: choose Full to import it."_s;
}

// In two of the rows the folder is not empty, but what it holds belongs to the other kind. Such an
// archive must not be imported under the wrong kind, only pointed out.
void TestLicenceUpdateDialog::nothingFoundNamesWhatWasLookedFor()
{
    QFETCH(Service, service);
    QFETCH(int, kind);
    QFETCH(QString, present);
    QFETCH(QString, said);
    Fixture f;
    const QString table = service == Service::Gmrs ? u"GEN"_s : u"HEN"_s;
    f.dm.licenceDb.exec(u"INSERT INTO "_s + table + u" (callsign) VALUES ('KEEP')"_s);
    // The content hardly matters here, since the archive should be recognised by its name and left
    // unopened.
    if (!present.isEmpty())
        QVERIFY(vandrel::test::makeDayArchive(f.dir(service) + present, "EN|1\r\n", "HD|1\r\n"));
    f.form.show();
    f.choose("servbox", service == Service::Gmrs ? 0 : 1);
    f.choose("areagrp", 0);
    f.choose("dlbox", kind);
    f.setChecked("skip", true);
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownloadAndWait();
    QCOMPARE(f.prompter.messages.size(), 1);
    const QString message = f.prompter.messages.first();
    // Only the start and the telling part are compared, so the rest of the sentence may change
    // without touching each row.
    QVERIFY2(message.startsWith(u"No import files found in "_s + f.dir(service) + u". "_s),
             qPrintable(message));
    QVERIFY2(message.contains(said), qPrintable(message));
    QCOMPARE(f.rows(table), 1);
    QVERIFY(f.form.isVisible());
    // Deletion after import is on from the start, yet the archive stays, because nothing was
    // imported from it.
    if (!present.isEmpty())
        QVERIFY(QFile::exists(f.dir(service) + present));
}

// The second row has deletion switched on and a folder where deleting would succeed, so the
// archives stay there by rule and not for want of permission.
void TestLicenceUpdateDialog::importFromFiles_data()
{
    QTest::addColumn<bool>("copied"); // else straight from the read-only shared folder
    QTest::addColumn<bool>("deleteAfter");
    QTest::newRow("read-only folder") << false << false;
    QTest::newRow("writable folder, Delete files after import on") << true << true;
}

// Files picked by hand bring their own service and kind, which override what the window shows.
// They are never deleted, and the extraction must leave no trace beside them or in the service
// folder.
void TestLicenceUpdateDialog::importFromFiles()
{
    QFETCH(bool, copied);
    QFETCH(bool, deleteAfter);
    const QString real = realDailyDir();
    if (real.isEmpty())
        QSKIP("The real FCC files (shared/fcc) are not here; set VANDREL_SHARED_DIR.");
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    // Stands for a folder of the operator's own; it is removed with its contents when the test
    // ends.
    QTemporaryDir stick;
    QString folder = real;
    if (copied) {
        for (const QString& name : QDir(real).entryList({u"*.zip"_s}))
            QVERIFY(QFile::copy(real + name, stick.filePath(name)));
        folder = stick.path() + u'/';
    }
    // The whole week as the FCC publishes it, Sunday too, in no particular order.
    QStringList chosen;
    for (const QString& day :
         {u"sun"_s, u"sat"_s, u"wed"_s, u"mon"_s, u"fri"_s, u"tue"_s, u"thu"_s})
        chosen << folder + u"l_am_"_s + day + u".zip"_s;
    QStringList week;
    // The expected count rests on the days in kDays and not on the files chosen, so an archive
    // chosen beyond those must add nothing to the total.
    for (const QString& day : vandrel::test::kDays)
        week << folder + u"l_am_"_s + day + u".zip"_s;
    const qint64 expected = enLinesOf(week);
    // Taken before the import, so that the comparison at the end covers names, sizes, times and
    // contents.
    const QStringList before = filesWithStamps(folder);
    f.writeFiles(Service::Ham, {"TX"}); // the service folder's own files stay as they are
    const QStringList serviceBefore = filesWithStamps(f.dir(Service::Ham));
    // Takes the place of the file chooser, whose system window a test could not answer.
    f.form.chooseArchiveFiles = [&chosen] {
        return chosen;
    };

    // The window shows GMRS and Full; the files say HAM and Weekly.
    f.form.show();
    // National, so that no state window opens. This way in shows no path window either, and
    // whenModal is not needed.
    f.choose("areagrp", 0);
    f.setChecked("del", deleteAfter);
    auto* filesbtn = child<QPushButton>(&f.form, "filesbtn");
    QCOMPARE(filesbtn->text(), u"Import from files..."_s);
    filesbtn->setFocus();
    // Space presses the button that has the focus, so the way in works without a mouse.
    QTest::keyClick(filesbtn, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);

    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(f.prompter.messages.size(), 1);
    const QRegularExpressionMatch m = Done.match(f.prompter.messages.first());
    QVERIFY2(m.hasMatch(), qPrintable(f.prompter.messages.first()));
    QCOMPARE(m.captured(1).toLongLong(), expected);
    // One more than the records read: the files are daily archives, so they add to the row already
    // there although the window showed Full.
    QCOMPARE(f.rows(u"HEN"_s), expected + 1);
    QCOMPARE(f.rows(u"GEN"_s), 0);
    // The window now shows the service and the kind that the file names gave.
    QCOMPARE(f.form.service(), Service::Ham);
    QCOMPARE(f.form.updateKind(), RunState::UpdateKind::Weekly);
    // The archives are as they were, and nothing of the extraction is left anywhere.
    QCOMPARE(filesWithStamps(folder), before);
    QCOMPARE(filesWithStamps(f.dir(Service::Ham)), serviceBefore);
    QCOMPARE(QDir(f.dir(Service::Ham)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY(!f.form.isVisible());
}

// Each row breaks one rule for the set of files chosen, and each refusal tells the operator what
// to choose instead.
void TestLicenceUpdateDialog::importFromFilesRefuses_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("said"); // %1: the folder of the files
    QTest::newRow("a complete archive without records")
        << QStringList{u"l_amat.zip"_s}
        << u"No import files found in %1: l_amat.zip holds no EN.dat and HD.dat."_s;
    // One foreign file is enough to refuse the whole choice, although the first archive on its own
    // would be accepted.
    QTest::newRow("not an archive of the FCC")
        << QStringList{u"l_am_mon.zip"_s, u"QZexport.zip"_s}
        << u"QZexport.zip is not an FCC licence archive. Choose l_amat.zip or l_gmrs.zip, or "
           u"the daily archives l_am_mon.zip to l_am_sat.zip (or mon_fcc.zip to sat_fcc.zip) or "
           u"l_gm_mon.zip to l_gm_sat.zip."_s;
    QTest::newRow("two services")
        << QStringList{u"l_am_mon.zip"_s, u"l_gm_tue.zip"_s}
        << u"The chosen files hold both GMRS and HAM licences. Choose the archives of one "
           u"service."_s;
    // Mixing the kinds is refused because the order would change the result; tue_fcc.zip counts as
    // a daily archive here just as l_am_tue.zip would.
    QTest::newRow("complete and daily")
        << QStringList{u"l_amat.zip"_s, u"tue_fcc.zip"_s}
        << u"Choose either the complete archive or daily archives, not both: the complete one "
           u"replaces the licences, the daily ones add to them."_s;
}

// Uses a folder outside the download folder, so the refusal has to name the folder of the chosen
// files and not the service folder.
void TestLicenceUpdateDialog::importFromFilesRefuses()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, said);
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    QTemporaryDir stick;
    QStringList paths;
    for (const QString& name : chosen) {
        // A lone archive holds only `counts`; those of a mix hold records, so that only the
        // mix is refused.
        QVERIFY(chosen.size() == 1
                    ? vandrel::test::makeUnchangedDayArchive(stick.filePath(name))
                    : vandrel::test::makeDayArchive(stick.filePath(name), "EN|1\r\n", "HD|1\r\n"));
        paths << stick.filePath(name);
    }
    f.form.chooseArchiveFiles = [&paths] {
        return paths;
    };
    f.form.show();
    f.choose("areagrp", 0);
    QTest::mouseClick(child<QPushButton>(&f.form, "filesbtn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    // Exactly one message: the reason for the refusal and no completion report after it.
    QCOMPARE(f.prompter.messages, QStringList{said.arg(stick.path())});
    QCOMPARE(f.rows(u"HEN"_s), 1);
    QVERIFY(f.form.isVisible());
}

// A box counts only when it holds exactly two letters, and these are put in capitals. Penn is
// therefore passed over and not cut down to PE, and a gap between boxes does not end the list.
void TestLicenceUpdateDialog::stateChoices_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("short, long and empty boxes")
        << QStringList{u"ny"_s, u"NJ"_s, u"Penn"_s, QString()} << QStringList{u"NY"_s, u"NJ"_s};
    QTest::newRow("all four") << QStringList{u"tx"_s, u"ok"_s, u"Nm"_s, u"ca"_s}
                              << QStringList{u"TX"_s, u"OK"_s, u"NM"_s, u"CA"_s};
    QTest::newRow("one letter passed over")
        << QStringList{u"t"_s, QString(), QString(), u"az"_s} << QStringList{u"AZ"_s};
    // Confirming with empty boxes gives an empty list, which is still an answer.
    QTest::newRow("nothing typed")
        << QStringList{QString(), QString(), QString(), QString()} << QStringList{};
}

// Fills the window as an operator would and looks at the list choose() returns. The same window
// object is shown twice, since it is kept for the life of the program and must not bring back old
// text.
void TestLicenceUpdateDialog::stateChoices()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, states);
    Fixture f;
    // An optional, so that OK with nothing typed, an empty list, can be told from no answer at
    // all.
    std::optional<QStringList> chosen;
    whenModal(u"statefrm"_s, [&](QWidget* w) {
        const char* boxes[] = {"st1", "st2", "st3", "st4"};
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(child<QLineEdit>(w, boxes[i]), typed[i]);
        // Enter in any box acts as OK.
        QTest::keyClick(child<QLineEdit>(w, "st3"), Qt::Key_Return);
    });
    // Held here until Enter in the third box closes the window.
    chosen = f.statefrm.choose();
    QVERIFY(chosen.has_value());
    QCOMPARE(*chosen, states);
    QVERIFY(!f.statefrm.isVisible());

    // The next showing starts empty.
    whenModal(u"statefrm"_s, [](QWidget* w) {
        QVERIFY(child<QLineEdit>(w, "st1")->text().isEmpty());
        QVERIFY(child<QLineEdit>(w, "st4")->text().isEmpty());
        pressOk(w);
    });
    QCOMPARE(f.statefrm.choose(), std::optional<QStringList>(QStringList{}));
}

// Two runs over the same files: the first takes two states, the second takes the whole country.
// Deletion is off so that the files are still there for the second.
void TestLicenceUpdateDialog::stateAreaLimitsImport()
{
    Fixture f;
    f.writeFiles(Service::Ham, {"TX", "tx", "OK", "NM", "TX"});
    f.form.show();
    f.choose("servbox", 1);
    f.setChecked("skip", true);
    f.setChecked("del", false);
    // Nested because the state window follows the path window: the watch for it has to be set
    // before OK closes the first, as the program opens the second without coming back to the test.
    whenModal(u"pathfrm"_s, [](QWidget* w) {
        whenModal(u"statefrm"_s, [](QWidget* s) {
            QTest::keyClicks(child<QLineEdit>(s, "st1"), u"tx"_s);
            QTest::keyClicks(child<QLineEdit>(s, "st2"), u"ok"_s);
            pressOk(s);
        });
        pressOk(w);
    });
    f.clickDownloadAndWait();
    QCOMPARE(f.prompter.messages.size(), 1);
    QRegularExpressionMatch m = Done.match(f.prompter.messages.first());
    QVERIFY2(m.hasMatch(), qPrintable(f.prompter.messages.first()));
    // The typed text becomes TX and OK, and the records are compared as they stand. W0X, W2X and
    // W4X pass, while W1X with its small tx and W3X in NM stay out: three out of five.
    QCOMPARE(m.captured(1), u"3"_s);
    QCOMPARE(m.captured(2), u"5"_s);
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(state, ',') FROM HEN"_s).toString(),
             u"TX,OK,TX"_s);

    // A National run afterwards takes every state: the earlier choice was that run's only.
    f.form.show();
    // Chosen again because the show before it may select another service.
    f.choose("servbox", 1);
    f.choose("areagrp", 0);
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownloadAndWait();
    QCOMPARE(f.prompter.messages.size(), 2);
    m = Done.match(f.prompter.messages.last());
    QVERIFY2(m.hasMatch(), qPrintable(f.prompter.messages.last()));
    QCOMPARE(m.captured(1), u"5"_s);
    // Five and not eight, because Full replaces the three rows of the first run.
    QCOMPARE(f.rows(u"HEN"_s), 5);
}

// Each way of leaving the state window without OK has to count as a refusal and not as an empty
// choice.
void TestLicenceUpdateDialog::stateCancelImportsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("title-bar button") << u"close"_s;
}

// Leaving the state window gives up the whole run. Nothing is said about it, since the operator
// did it knowingly, and the import window stays for another try.
void TestLicenceUpdateDialog::stateCancelImportsNothing()
{
    QFETCH(QString, how);
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    f.writeFiles(Service::Ham, {"TX", "OK"});
    f.form.show();
    f.choose("servbox", 1);
    // With deletion on, the files can still be there at the end only if the run stopped before its
    // clearing up.
    f.setChecked("del", true);
    whenModal(u"pathfrm"_s, [how](QWidget* w) {
        whenModal(u"statefrm"_s, [how](QWidget* s) {
            // A valid state is typed first, so that a window which took its text on closing would
            // start an import and be caught.
            QTest::keyClicks(child<QLineEdit>(s, "st1"), u"tx"_s);
            if (how == u"cancel")
                QTest::mouseClick(child<QPushButton>(s, "cancelbtn"), Qt::LeftButton);
            else if (how == u"escape")
                QTest::keyClick(child<QLineEdit>(s, "st1"), Qt::Key_Escape);
            else
                s->close();
        });
        pressOk(w);
    });
    // No wait is needed: when the click returns both windows have been answered and, with the run
    // given up, no import is going on in the background.
    f.clickDownload();
    QVERIFY(!f.statefrm.isVisible());
    QCOMPARE(f.prompter.messages, QStringList());
    QCOMPARE(f.prompter.errors, QStringList());
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(callsign) FROM HEN"_s).toString(),
             u"KEEP"_s);
    QVERIFY(QFile::exists(f.dir(Service::Ham) + u"EN.dat"_s));
    QVERIFY(QFile::exists(f.dir(Service::Ham) + u"HD.dat"_s));
    QVERIFY(f.form.isVisible());
}

// The row KEEP decides: it stays in front of the two new calls when the import adds, and is gone
// when it replaces.
void TestLicenceUpdateDialog::skippedDownloadTakesKindShown_data()
{
    QTest::addColumn<int>("kind"); // dlbox item: 0 Weekly, 1 Full
    QTest::addColumn<QString>("expected");
    QTest::newRow("Weekly appends") << 0 << u"KEEP,W0X,W1X"_s;
    QTest::newRow("Full replaces") << 1 << u"W0X,W1X"_s;
}

// A run without a download still has to go by the kind chosen in the window. The files themselves
// are the same in both rows, so only that choice can make the difference.
void TestLicenceUpdateDialog::skippedDownloadTakesKindShown()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    f.writeFiles(Service::Ham, {"TX", "OK"});
    f.startSkippedHamUpdate(kind, false);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY(Done.match(f.prompter.messages.first()).hasMatch());
    // Compares the calls and not just their number, so that a wrong row in the right count would
    // be noticed.
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(callsign) FROM HEN"_s).toString(),
             expected);
}

// In a Qt dialog Enter presses the default button, and push buttons there offer themselves as
// default unless told otherwise. Here that would start a long import from a mere option, so each
// button has to have both properties off.
void TestLicenceUpdateDialog::enterOnAnOptionStartsNothing()
{
    Fixture f;
    // Files lie ready, so an import started by mistake would leave a row behind for the last check
    // to find.
    f.writeFiles(Service::Ham, {"TX"});
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    for (QPushButton* b : f.form.findChildren<QPushButton*>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    bool opened = false;
    // Closes whatever the chain would open, so that the test ends either way.
    QTimer guard;
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    guard.start();
    auto* weekly = f.form.dlbox->findChildren<QRadioButton*>().first();
    weekly->setFocus();
    // Both Enter keys are tried, the main one on a radio button and the one of the number pad on a
    // check box.
    QTest::keyClick(weekly, Qt::Key_Return);
    QTest::keyClick(child<QCheckBox>(&f.form, "skip"), Qt::Key_Enter);
    // Gives the guard, which looks every 20 ms, several chances to see a window that opens a
    // little late.
    QTest::qWait(100);
    QVERIFY(!opened);
    QCOMPARE(f.prompter.messages, QStringList());
    QCOMPARE(f.rows(u"HEN"_s), 0);
}

// Follows the window through one whole run: locked while it goes on, closed when it is done, and
// fully usable at the next show.
void TestLicenceUpdateDialog::busyWindowDuringImport()
{
    Fixture f;
    // Enough records for the run to be still going on when the checks right after the click are
    // made.
    QList<QByteArray> states(2000, "TX");
    f.writeFiles(Service::Ham, states);
    f.form.show();
    f.choose("servbox", 1);
    f.choose("areagrp", 0);
    f.setChecked("skip", true);
    auto* busy = f.form.busyfrm;
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownload();
    // The run goes on in the background: this window holds still, the busy one is up.
    QVERIFY(f.form.updateRunning());
    QVERIFY(busy->isVisible());
    QVERIFY(busy->cancelbtn->isEnabled());
    QVERIFY(!child<QPushButton>(&f.form, "dlbtn")->isEnabled());
    QVERIFY(!child<QCheckBox>(&f.form, "skip")->isEnabled());
    // close() gives false when the window refuses. It has to, because it owns the run in the
    // background.
    QVERIFY(!f.form.close());
    QVERIFY(f.form.isVisible());
    // A second start while one runs does nothing.
    f.form.startUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    // The bar ends at the number of records in the files, so its range is that number and not a
    // percentage.
    QCOMPARE(busy->pbImport->maximum(), 2000);
    QCOMPARE(busy->pbImport->value(), 2000);
    QVERIFY(!busy->isVisible());
    // One message and not two, which shows that the second start was ignored and not put in a
    // queue.
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.rows(u"HEN"_s), 2000);
    QVERIFY(!f.form.isVisible());
    // The window can be used again afterwards.
    f.form.show();
    // The controls locked for the run have to be released again, or the window would come back
    // unusable.
    QVERIFY(child<QPushButton>(&f.form, "dlbtn")->isEnabled());
    QVERIFY(child<QCheckBox>(&f.form, "skip")->isEnabled());
}

// Both kinds are cancelled, since one has emptied the table by then and the other has added to it,
// and each has to be undone completely.
void TestLicenceUpdateDialog::cancelKeepsRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Full, Cancel button") << 1 << false;
    QTest::newRow("Weekly, Escape") << 0 << true;
}

// Cancels an import that is well under way. Whatever was loaded by then is taken back, the
// look-ups open again and the files stay for another try.
void TestLicenceUpdateDialog::cancelKeepsRows()
{
    QFETCH(int, kind);
    QFETCH(bool, byEscape);
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    // Many more records than elsewhere, so that the cancel arrives while they are still being read
    // and not in the saving stage, which can no longer be stopped.
    f.writeFiles(Service::Ham, QList<QByteArray>(50000, "TX"));
    f.startSkippedHamUpdate(kind, true);
    QVERIFY(f.form.updateRunning());
    // Look-ups are refused meanwhile instead of reading a half-loaded table.
    QVERIFY(f.dm.licenceImportRunning());
    if (byEscape)
        QTest::keyClick(f.form.busyfrm, Qt::Key_Escape);
    else
        QTest::mouseClick(f.form.busyfrm->cancelbtn, Qt::LeftButton);
    // Off at once after the first press, while the run is still winding up, so that a second press
    // cannot follow.
    QVERIFY(!f.form.busyfrm->cancelbtn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    QCOMPARE(f.prompter.messages,
             QStringList{u"Import cancelled. The FCC database is as it was before the update."_s});
    QVERIFY(!f.dm.licenceImportRunning());
    QVERIFY(f.dm.hamLicences.isActive());
    // The old row alone: a Full run has not removed it and a Weekly run has left none of its own
    // beside it.
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(callsign) FROM HEN"_s).toString(),
             u"KEEP"_s);
    // Asks SQLite itself to check the file, since an undo that left damaged pages or indexes would
    // not show in the rows.
    QCOMPARE(f.dm.licenceDb.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    // The window stays for another try, and nothing was cleared away.
    QVERIFY(f.form.isVisible());
    QVERIFY(!f.form.busyfrm->isVisible());
    // Deletion was asked for in this run, but only a completed import may clear the files away.
    QVERIFY(QFile::exists(f.dir(Service::Ham) + u"EN.dat"_s));
}

// The import ends with two stages after the records are read: first the indexes, then the saving.
// The test hooks into the start of each and tries to cancel in the second, which must have no
// effect.
void TestLicenceUpdateDialog::cancelDisabledWhileSaving()
{
    using vandrel::licence::ImportStage;
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('OLD')"_s);
    f.writeFiles(Service::Ham, QList<QByteArray>(2000, "TX"));
    auto* busy = f.form.busyfrm;
    // Collects the stage texts in the order they appear, so one comparison checks both the wording
    // and the sequence.
    QStringList seen;
    QObject::connect(&f.form.importJob(), &vandrel::licence::LicenceImportJob::stageBegun, busy,
                     [&](ImportStage stage) {
                         // The first stage only has its text noted. The presses further down are
                         // kept for the saving stage, and any stage other than this one would get
                         // them.
                         if (stage == ImportStage::Indexes) {
                             seen << busy->stagelbl->text();
                             return;
                         }
                         // Whatever the operator does now, the commit goes on, and the window
                         // says so instead of taking the press and ignoring it.
                         QTest::mouseClick(busy->cancelbtn, Qt::LeftButton);
                         QTest::keyClick(busy, Qt::Key_Escape);
                         seen << busy->stagelbl->text();
                         QVERIFY(!busy->cancelbtn->isEnabled());
                         QVERIFY(busy->isVisible());
                     });
    f.startSkippedHamUpdate(1, false);
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    QCOMPARE(seen, (QStringList{u"Making the indexes..."_s,
                                u"Saving the new records. This step cannot be cancelled."_s}));
    // One message and it reports completion, so neither the click nor Escape was kept and acted on
    // later.
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY2(Done.match(f.prompter.messages.first()).hasMatch(),
             qPrintable(f.prompter.messages.first()));
    // The old row is gone and the new ones are all there: 2000 and not 2001.
    QCOMPARE(f.rows(u"HEN"_s), 2000);
}

QTEST_MAIN(TestLicenceUpdateDialog)
#include "tst_licenceupdatedialog.moc"
