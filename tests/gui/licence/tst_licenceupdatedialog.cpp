#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/licence/licenceimport.h"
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
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

void pressOk(QWidget* window)
{
    QTest::mouseClick(child<QPushButton>(window, "okbtn"), Qt::LeftButton);
}

struct Fixture
{
    TempHome home;
    RunState run;
    Settings settings{home.paths(), run};
    FixedClock clock{QDateTime(QDate(2025, 9, 30), QTime(19, 0))};
    ScriptedPrompter prompter;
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
        settings.record().dldir = SettingsRecord::fit(home.home() + u"/dl/"_s);
        settings.savecfg();
        QDir().mkpath(dir(Service::Ham));
        QDir().mkpath(dir(Service::Gmrs));
        dm.preparedb();
        windows.pathfrm = &pathfrm;
        windows.statefrm = &statefrm;
    }

    QString dir(Service s) const
    {
        return vandrel::licence::serviceDir(home.home() + u"/dl/"_s, s);
    }
    void writeFiles(Service s, const QList<QByteArray>& states)
    {
        QList<QByteArray> en, hd;
        for (int i = 0; i < states.size(); ++i) {
            const QByteArray call = "W" + QByteArray::number(i) + "X";
            en << vandrel::test::enLine(call, "O'NEIL, " + call, "CITY", states[i]);
            hd << vandrel::test::hdLine(call, "A", "01/02/2020", "01/02/2030");
        }
        for (const auto& [name, lines] : {std::pair{u"EN.dat"_s, en}, std::pair{u"HD.dat"_s, hd}}) {
            QFile f(dir(s) + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(lines.join("\r\n") + "\r\n");
        }
    }
    qint64 rows(const QString& table)
    {
        return dm.licenceDb.scalar(u"SELECT count(*) FROM "_s + table).toLongLong();
    }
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
        form.show();
        choose("servbox", 1);
        choose("areagrp", 0);
        choose("dlbox", kind);
        setChecked("skip", true);
        setChecked("del", deleteAfter);
        whenModal(u"pathfrm"_s, pressOk);
        clickDownload();
    }
    // The import runs in the background; its outcome is shown when it ends.
    void clickDownloadAndWait()
    {
        clickDownload();
        QTRY_VERIFY_WITH_TIMEOUT(!form.updateRunning(), 60000);
    }
};

const QRegularExpression
    Done(uR"(^Processed  (\d+) records, out of (\d+) total, in about \d+\.\d\d seconds\.$)"_s);

} // namespace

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
};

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
    QCOMPARE(QAccessible::queryAccessibleInterface(ens)->text(QAccessible::Name), u"Records"_s);

    QCOMPARE(f.statefrm.windowTitle(), u"State choices"_s);
    const char* boxes[] = {"st1", "st2", "st3", "st4"};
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
    f.choose("servbox", gmrs ? 1 : 0);
    f.form.show();
    QCOMPARE(child<QLabel>(&f.form, "ens")->text(), count);
    QCOMPARE(f.form.service(), selected);
}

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

void TestLicenceUpdateDialog::skipDownloadImports_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<bool>("deleteAfter");
    QTest::newRow("HAM, files deleted") << Service::Ham << true;
    QTest::newRow("GMRS, files kept") << Service::Gmrs << false;
}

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
    QCOMPARE(m.captured(1), u"3"_s);
    QCOMPARE(m.captured(2), u"3"_s);
    const QString table = service == Service::Gmrs ? u"GEN"_s : u"HEN"_s;
    const QString other = service == Service::Gmrs ? u"HEN"_s : u"GEN"_s;
    QCOMPARE(f.rows(table), 3);
    QCOMPARE(f.rows(other), 0);
    QVERIFY(f.dm.hamLicences.isActive() && f.dm.gmrsLicences.isActive());
    // A completed run closes the window; the files go only when asked, and only its own.
    QVERIFY(!f.form.isVisible());
    QCOMPARE(QFile::exists(f.dir(service) + u"EN.dat"_s), !deleteAfter);
    QVERIFY(
        QFile::exists(f.dir(service == Service::Ham ? Service::Gmrs : Service::Ham) + u"EN.dat"_s));
    QVERIFY(f.prompter.errors.isEmpty());
}

void TestLicenceUpdateDialog::missingFilesKeepWindowOpen()
{
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    f.form.show();
    f.choose("servbox", 1);
    f.choose("areagrp", 0);
    f.setChecked("skip", true);
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownloadAndWait();
    QCOMPARE(f.prompter.messages,
             QStringList{
                 u"No import files found. Make sure the Skip Download option is NOT checked."_s});
    QVERIFY(f.form.isVisible());
    QCOMPARE(f.rows(u"HEN"_s), 1);
    QVERIFY(!f.form.busyfrm->isVisible());
}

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
    QTest::newRow("nothing typed")
        << QStringList{QString(), QString(), QString(), QString()} << QStringList{};
}

void TestLicenceUpdateDialog::stateChoices()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, states);
    Fixture f;
    std::optional<QStringList> chosen;
    whenModal(u"statefrm"_s, [&](QWidget* w) {
        const char* boxes[] = {"st1", "st2", "st3", "st4"};
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(child<QLineEdit>(w, boxes[i]), typed[i]);
        // Enter in any box acts as OK.
        QTest::keyClick(child<QLineEdit>(w, "st3"), Qt::Key_Return);
    });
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

void TestLicenceUpdateDialog::stateAreaLimitsImport()
{
    Fixture f;
    f.writeFiles(Service::Ham, {"TX", "tx", "OK", "NM", "TX"});
    f.form.show();
    f.choose("servbox", 1);
    f.setChecked("skip", true);
    f.setChecked("del", false);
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
    QCOMPARE(m.captured(1), u"3"_s);
    QCOMPARE(m.captured(2), u"5"_s);
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(state, ',') FROM HEN"_s).toString(),
             u"TX,OK,TX"_s);

    // A National run afterwards takes every state: the earlier choice was that run's only.
    f.form.show();
    f.choose("servbox", 1);
    f.choose("areagrp", 0);
    whenModal(u"pathfrm"_s, pressOk);
    f.clickDownloadAndWait();
    QCOMPARE(f.prompter.messages.size(), 2);
    m = Done.match(f.prompter.messages.last());
    QVERIFY2(m.hasMatch(), qPrintable(f.prompter.messages.last()));
    QCOMPARE(m.captured(1), u"5"_s);
    QCOMPARE(f.rows(u"HEN"_s), 5);
}

void TestLicenceUpdateDialog::stateCancelImportsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << u"cancel"_s;
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("title-bar button") << u"close"_s;
}

void TestLicenceUpdateDialog::stateCancelImportsNothing()
{
    QFETCH(QString, how);
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    f.writeFiles(Service::Ham, {"TX", "OK"});
    f.form.show();
    f.choose("servbox", 1);
    f.setChecked("del", true);
    whenModal(u"pathfrm"_s, [how](QWidget* w) {
        whenModal(u"statefrm"_s, [how](QWidget* s) {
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

void TestLicenceUpdateDialog::skippedDownloadTakesKindShown_data()
{
    QTest::addColumn<int>("kind"); // dlbox item: 0 Weekly, 1 Full
    QTest::addColumn<QString>("expected");
    QTest::newRow("Weekly appends") << 0 << u"KEEP,W0X,W1X"_s;
    QTest::newRow("Full replaces") << 1 << u"W0X,W1X"_s;
}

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
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(callsign) FROM HEN"_s).toString(),
             expected);
}

void TestLicenceUpdateDialog::enterOnAnOptionStartsNothing()
{
    Fixture f;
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
    QTest::keyClick(weekly, Qt::Key_Return);
    QTest::keyClick(child<QCheckBox>(&f.form, "skip"), Qt::Key_Enter);
    QTest::qWait(100);
    QVERIFY(!opened);
    QCOMPARE(f.prompter.messages, QStringList());
    QCOMPARE(f.rows(u"HEN"_s), 0);
}

void TestLicenceUpdateDialog::busyWindowDuringImport()
{
    Fixture f;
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
    QVERIFY(!f.form.close());
    QVERIFY(f.form.isVisible());
    // A second start while one runs does nothing.
    f.form.startUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    QCOMPARE(busy->pbImport->maximum(), 2000);
    QCOMPARE(busy->pbImport->value(), 2000);
    QVERIFY(!busy->isVisible());
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.rows(u"HEN"_s), 2000);
    QVERIFY(!f.form.isVisible());
    // The window can be used again afterwards.
    f.form.show();
    QVERIFY(child<QPushButton>(&f.form, "dlbtn")->isEnabled());
    QVERIFY(child<QCheckBox>(&f.form, "skip")->isEnabled());
}

void TestLicenceUpdateDialog::cancelKeepsRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Full, Cancel button") << 1 << false;
    QTest::newRow("Weekly, Escape") << 0 << true;
}

void TestLicenceUpdateDialog::cancelKeepsRows()
{
    QFETCH(int, kind);
    QFETCH(bool, byEscape);
    Fixture f;
    f.dm.licenceDb.exec(u"INSERT INTO HEN (callsign) VALUES ('KEEP')"_s);
    f.writeFiles(Service::Ham, QList<QByteArray>(50000, "TX"));
    f.startSkippedHamUpdate(kind, true);
    QVERIFY(f.form.updateRunning());
    // Look-ups are refused meanwhile instead of reading a half-loaded table.
    QVERIFY(f.dm.licenceImportRunning());
    if (byEscape)
        QTest::keyClick(f.form.busyfrm, Qt::Key_Escape);
    else
        QTest::mouseClick(f.form.busyfrm->cancelbtn, Qt::LeftButton);
    QVERIFY(!f.form.busyfrm->cancelbtn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!f.form.updateRunning(), 60000);
    QCOMPARE(f.prompter.messages,
             QStringList{u"Import cancelled. The FCC database is as it was before the update."_s});
    QVERIFY(!f.dm.licenceImportRunning());
    QVERIFY(f.dm.hamLicences.isActive());
    QCOMPARE(f.dm.licenceDb.scalar(u"SELECT group_concat(callsign) FROM HEN"_s).toString(),
             u"KEEP"_s);
    QCOMPARE(f.dm.licenceDb.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    // The window stays for another try, and nothing was cleared away.
    QVERIFY(f.form.isVisible());
    QVERIFY(!f.form.busyfrm->isVisible());
    QVERIFY(QFile::exists(f.dir(Service::Ham) + u"EN.dat"_s));
}

QTEST_MAIN(TestLicenceUpdateDialog)
#include "tst_licenceupdatedialog.moc"
