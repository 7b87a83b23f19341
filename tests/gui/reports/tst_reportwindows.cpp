// The Reports menu and its windows, driven by keys as an operator would: the menu after
// Config, the forms on the shown session or one chosen from the history, what is typed for
// the incident forms kept with the session, the net report on the clipboard, the CSV files
// and a session imported from one; the station's call sign in the Organization window.
#include "core/app/stationcall.h"
#include "core/data/netstore.h"
#include "core/reports/csvexport.h"
#include "core/reports/incidentstore.h"
#include "core/reports/sessionrecords.h"
#include "gui/app/organizationdialog.h"
#include "gui/guitest.h"
#include "gui/reports/csvwindow.h"
#include "gui/reports/printing.h"
#include "pdfwords.h"
#include "reportfixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;
using test::ReportEnv;

namespace {

// A CSV file's text, or nothing when it does not start with the byte-order mark that tells
// spreadsheets it is UTF-8.
QString fileText(const QString& path)
{
    QFile f(path);
    // A file that can't be opened also gives an empty string, so a failed export shows up as a
    // mismatch in the caller's comparison.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    // The three bytes of the mark are dropped, which leaves text that can be compared directly
    // with what the CSV functions in core/reports return.
    return QString::fromUtf8(bytes.mid(3));
}

// Opens the Reports menu with Alt+R and chooses the item of that mnemonic.
QWidget* openFromMenu(ReportEnv& env, Qt::Key item)
{
    MainWindow& w = *env.mainfrm;
    w.activateWindow();
    // Each wait that fails returns null, so the caller's own QVERIFY ends the test; a failing
    // check inside a helper would end only the helper.
    if (!QTest::qWaitForWindowActive(&w))
        return nullptr;
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    QMenu* menu = env.reports->menu().menu;
    // The item's letter means something only to an open menu, so it isn't sent until this menu is
    // the active popup.
    if (!QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }))
        return nullptr;
    QTest::keyClick(menu, item);
    // Written on each poll, so after the wait it holds the window that was active last.
    QWidget* shown = nullptr;
    (void)QTest::qWaitFor([&shown] {
        shown = QApplication::activeWindow();
        return shown && shown->objectName() != u"mainfrm";
    });
    // Keys go where they would once the window system gives it the keyboard.
    if (shown && !QTest::qWaitFor([shown] {
            // An open popup takes the keyboard before any window does, so the menu must be gone as
            // well as the new window focused.
            return QGuiApplication::focusWindow() == shown->windowHandle() &&
                   !QApplication::activePopupWidget();
        }))
        return nullptr;
    return shown;
}

} // namespace

// QtTest runs the private slots as separate tests, in the order declared. Each one builds its own
// environment on the stack, so sessions, settings and windows don't carry over from one to the
// next. The clipboard belongs to the whole application and does.
class TestReportWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuAfterConfig();
    void labelsNameTheirControls();
    void icsFormOnShownSessionKeepsIncident();
    void otherSessionFromHistory();
    void netReportCopied();
    void exportsThreeFiles();
    void importsSessionWithReport();
    void stationCallInOrganization();
};

void TestReportWindows::menuAfterConfig()
{
    ReportEnv env;
    QStringList titles;
    // Titles are compared with their ampersands, which fixes the Alt letters too: openFromMenu
    // depends on the R of "&Reports".
    for (QAction* a : env.mainfrm->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, QStringList({QStringLiteral("&Main"), QStringLiteral("&Config"),
                                  QStringLiteral("&Reports"), QStringLiteral("&Help")}));
    QStringList items;
    // Separators are passed over and the ampersands removed, so this list fixes only wording and
    // order; the letters are tried one by one below.
    for (QAction* a : env.reports->menu().menu->actions())
        if (!a->isSeparator())
            items << QString(a->text()).remove(u'&');
    QCOMPARE(items, QStringList({QStringLiteral("ICS-309 Communications Log..."),
                                 QStringLiteral("ICS-214 Activity Log..."),
                                 QStringLiteral("Net Report..."), QStringLiteral("Statistics..."),
                                 QStringLiteral("Export CSV...")}));

    // Each item's letter opens its window.
    const struct
    {
        Qt::Key key;
        // Serves both as the object name expected of the window and as the message when none
        // appears.
        const char* window;
    } items2[] = {{Qt::Key_3, "ics309frm"},
                  {Qt::Key_2, "ics214frm"},
                  {Qt::Key_N, "netrptfrm"},
                  {Qt::Key_E, "csvfrm"}};
    for (const auto& item : items2) {
        QWidget* shown = openFromMenu(env, item.key);
        QVERIFY2(shown, item.window);
        QCOMPARE(shown->objectName(), QLatin1String(item.window));
        QTest::keyClick(shown, Qt::Key_Escape);
        // The window must be hidden before the next round: openFromMenu accepts the first active
        // window that isn't the main one, and would otherwise return this one again.
        QTRY_VERIFY(!shown->isVisible());
    }
    QVERIFY(env.prompter.errors.isEmpty());
}

void TestReportWindows::labelsNameTheirControls()
{
    ReportEnv env;
    // Taken straight from the reports object and not through the menu, since nothing here sends
    // keys; only the widgets' properties are read.
    const QList<QWidget*> windows{env.reports->sessionReport(SessionReportWindow::Kind::Ics309),
                                  env.reports->sessionReport(SessionReportWindow::Kind::NetReport),
                                  env.reports->csv()};
    for (QWidget* window : windows) {
        window->show();
        // Every control the keyboard reaches that takes text or a choice has a label that
        // names it and whose letter reaches it.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control) &&
                !qobject_cast<QDateEdit*>(control) && !qobject_cast<QPlainTextEdit*>(control))
                continue;
            // A date edit is a spin box with a line edit of its own inside. The label belongs to
            // the outer control, which this loop checks in its own right, so the inner editor is
            // skipped.
            if (qobject_cast<QLineEdit*>(control) &&
                qobject_cast<QAbstractSpinBox*>(control->parent()))
                continue;
            // The same holds for the line edit inside an editable combo box.
            if (qobject_cast<QLineEdit*>(control) && qobject_cast<QComboBox*>(control->parent()))
                continue;
            bool labelled = false;
            // A label's mnemonic moves the focus to its buddy, so being some label's buddy is what
            // gives a control its letter.
            for (QLabel* label : window->findChildren<QLabel*>())
                labelled = labelled || label->buddy() == control;
            // An accessible name is accepted in place of a label, for controls that a screen
            // reader can name though no label points at them.
            QVERIFY2(labelled || !control->accessibleName().isEmpty(),
                     qPrintable(window->objectName() + u'/' + control->objectName()));
            // Tests one bit of the policy, so StrongFocus and WheelFocus pass too, while
            // ClickFocus and NoFocus fail.
            QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
        }
        window->close();
    }
}

void TestReportWindows::icsFormOnShownSessionKeepsIncident()
{
    ReportEnv env;
    QWidget* window = openFromMenu(env, Qt::Key_3);
    QVERIFY(window);
    // The menu helper returns a plain QWidget; chosenSession() needs the real type, and the cast
    // gives null if another window opened.
    auto* ics = qobject_cast<SessionReportWindow*>(window);
    QVERIFY(ics);
    // The session shown on the check-in tab, the newest.
    QCOMPARE(ics->chosenSession().id, QStringLiteral("B2"));
    QCOMPARE(child<QComboBox>(window, "sesbox")->currentText(),
             QStringLiteral("03/07/2025 20:00 Tuesday Net"));
    // Prepared by the organisation's contact, with net control's call sign.
    QCOMPARE(child<QLineEdit>(window, "prepnametxt")->text(), QStringLiteral("Ann Lee"));
    QCOMPARE(child<QLineEdit>(window, "prepcalltxt")->text(), QStringLiteral("W9NCS"));
    QVERIFY(child<QPlainTextEdit>(window, "reporttxt")
                ->toPlainText()
                .contains(QStringLiteral("20:01  KD2AAA to W9NCS  Check-in: Op Aaa, Springfield")));

    // Alt+I to the incident name; what is typed is kept as the keyboard leaves the box.
    QTest::keyClick(window, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(window, "inctxt"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("River Flood"));
    // Tab both leaves the incident name and lands on the activation number, so the next keys
    // depend on the tab order of these two boxes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25-0042"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A session is found by its id together with its date, written month first: 03/07/2025 is 7
    // March, the day that appears as 2025-03-07 in the PDF's suggested name.
    const data::SessionKey key{QStringLiteral("B2"), QStringLiteral("03/07/2025")};
    std::optional<reports::IncidentDetails> kept = reports::readIncident(env.dm->netDb, key);
    QVERIFY(kept);
    QCOMPARE(kept->incidentName, QStringLiteral("River Flood"));
    QCOMPARE(kept->activationNumber, QStringLiteral("25-0042"));
    // This name was never typed here, so what is kept includes the values the window filled in by
    // itself.
    QCOMPARE(kept->preparedBy.name, QStringLiteral("Ann Lee"));

    // Save PDF (Alt+D): the form with what was typed.
    QTemporaryDir dir;
    // Given without an extension on purpose: the file is expected at "log.pdf", so the suffix has
    // to be added on the way.
    const QString pdfPath = dir.filePath(QStringLiteral("log"));
    QString offered;
    // Takes the place of choosing a file by hand: it notes the suggested name and answers with the
    // path in the temporary directory.
    env.mainfrm->printing().choosePdfFile = [&](QWidget*, const QString& suggested) {
        offered = suggested;
        return pdfPath;
    };
    QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(QFile::exists(pdfPath + QStringLiteral(".pdf")));
    QVERIFY(offered.endsWith(QStringLiteral("/ICS-309 2025-03-07.pdf")));
    // The PDF's words can be read only where the pdftotext tool is installed; elsewhere the test
    // still covers the file's existence and its suggested name.
    if (test::havePdfToText()) {
        const test::PdfPages pdf = test::readPdf(pdfPath + QStringLiteral(".pdf"));
        QVERIFY2(pdf.ok, qPrintable(pdf.error));
        // The PDF is searched word by word, so the incident name typed as "River Flood" is looked
        // for as two words.
        for (const char* word : {"COMMUNICATIONS", "River", "Flood", "25-0042", "KD2BBB", "W9NCS"})
            QVERIFY2(!pdf.find(QString::fromLatin1(word)).isEmpty(), word);
    }

    // A window made anew (the next run) shows what was kept.
    delete window;
    QWidget* again = openFromMenu(env, Qt::Key_3);
    QVERIFY(again);
    QCOMPARE(child<QLineEdit>(again, "inctxt")->text(), QStringLiteral("River Flood"));
    QVERIFY(env.prompter.errors.isEmpty());
}

void TestReportWindows::otherSessionFromHistory()
{
    ReportEnv env;
    QWidget* window = openFromMenu(env, Qt::Key_2);
    QVERIFY(window);
    auto* box = child<QComboBox>(window, "sesbox");
    QCOMPARE(QApplication::focusWidget(), box);
    // The newest session stands first in the box, so one step down goes from B2 to the older A1.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(qobject_cast<SessionReportWindow*>(window)->chosenSession().id, QStringLiteral("A1"));
    const QString text = child<QPlainTextEdit>(window, "reporttxt")->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("N0OLD")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("KD2AAA")), qPrintable(text));
    // Typed for this session only.
    QTest::keyClick(window, Qt::Key_I, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Drill"));
    // Keys sent to the session box below reach it without moving the focus, so this Tab is what
    // makes the incident box lose the keyboard and keep "Drill" before the session changes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(box, Qt::Key_Up);
    // Back on B2 the box must be empty: "Drill" belongs to A1 and may not stay behind when the
    // choice moves.
    QCOMPARE(child<QLineEdit>(window, "inctxt")->text(), QString());
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(child<QLineEdit>(window, "inctxt")->text(), QStringLiteral("Drill"));
}

void TestReportWindows::netReportCopied()
{
    ReportEnv env;
    QWidget* window = openFromMenu(env, Qt::Key_N);
    QVERIFY(window);
    // The incident details belong to the ICS forms; the net report uses the same kind of window
    // with that group hidden.
    QVERIFY(!child<QGroupBox>(window, "incbox")->isVisible());
    // Emptied first, so that the wait below can't be satisfied by text left from earlier.
    QGuiApplication::clipboard()->clear();
    // A button's letter clicks it as a click shown on the button does, a moment later.
    QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
    const QString copied = QGuiApplication::clipboard()->text();
    // Three stations, one with traffic, 45 minutes; N0OLD was heard on the net before.
    QVERIFY2(copied.contains(QStringLiteral("Tuesday Net QNI 3 QTC 1 QTR 45 W9NCS")),
             qPrintable(copied + env.prompter.errors.join(u'|')));
    // The clipboard gets the whole preview, not just the summary line looked for above.
    QCOMPARE(copied, child<QPlainTextEdit>(window, "reporttxt")->toPlainText());
}

void TestReportWindows::exportsThreeFiles()
{
    ReportEnv env;
    auto* window = qobject_cast<CsvWindow*>(openFromMenu(env, Qt::Key_E));
    QVERIFY(window);
    QTemporaryDir dir;
    QString path;
    // Captures path by reference, so giving path a new value before each export is enough to send
    // the next file elsewhere.
    window->chooseSaveFile = [&path](QWidget*, const QString&) {
        return path;
    };
    // A second store over the same database, used to read the records that each file should hold.
    data::NetStore store(env.dm->netStore(), env.clock);
    const data::SessionKey shown{QStringLiteral("B2"), QStringLiteral("03/07/2025")};

    // The shown session's check-ins: the radio button that starts chosen.
    path = dir.filePath(QStringLiteral("session.csv"));
    QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(QFile::exists(path));
    // The expected text comes from the same function that formats check-ins, so this proves that
    // the right session's records were written, not what the format looks like.
    QCOMPARE(fileText(path), reports::sessionCheckinsCsv(reports::sessionRecordOf(
                                 *store.session(shown), store.checkins(shown))));

    // The sessions between two dates: one day holds only the older session.
    path = dir.filePath(QStringLiteral("sessions"));
    QTest::keyClick(window, Qt::Key_B, Qt::AltModifier);
    // The letter clicks the button a moment later; the date fields are used only once the choice
    // has taken effect.
    QTRY_VERIFY(child<QRadioButton>(window, "rangerad")->isChecked());
    QVERIFY(child<QComboBox>(window, "netbox")->isEnabled());
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    // Eight digits without slashes fill month, day and year in turn, as each full section passes
    // the cursor to the next: 03, 01, 2025.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("03012025"));
    QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("03012025"));
    // Both ends are 1 March, so the range includes its end days if the session of that day is
    // found, and B2 of 7 March stays out.
    QCOMPARE(child<QDateEdit>(window, "todate")->date(), QDate(2025, 3, 1));
    QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(QFile::exists(path + QStringLiteral(".csv")));
    const QString sessions = fileText(path + QStringLiteral(".csv"));
    QCOMPARE(sessions.count(QStringLiteral("\r\n")), 2); // header and one session
    QVERIFY(sessions.contains(QStringLiteral("03/01/2025")) ||
            sessions.contains(QStringLiteral("2025-03-01")));

    // The roster.
    path = dir.filePath(QStringLiteral("roster.csv"));
    QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(child<QRadioButton>(window, "rosterrad")->isChecked());
    QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(QFile::exists(path));
    QCOMPARE(fileText(path), reports::rosterCsv(store.people()));
    // Checked against literal text as well, since the comparison above would also hold if both
    // sides lacked this member.
    QVERIFY(fileText(path).contains(QStringLiteral("K9XYZ,Member K9XYZ,Ogdenville")));
    QVERIFY(env.prompter.errors.isEmpty());
}

void TestReportWindows::importsSessionWithReport()
{
    ReportEnv env;
    auto* window = qobject_cast<CsvWindow*>(openFromMenu(env, Qt::Key_E));
    QVERIFY(window);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paper.csv"));
    {
        // The inner block closes the file, and so writes out its buffer, before the import reads
        // it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The mark is a literal of its own because a hex escape takes in every hex digit that
        // follows: joined to "Callsign", the C would become part of \xBF. The rows are a call
        // without a name, the same call again in capitals, a malformed call, and a name with a
        // comma inside quotes.
        f.write("\xEF\xBB\xBF"
                "Callsign,Name,Time\r\nw1aw,,19:01\r\nW1AW,Again,19:02\r\n"
                "bad call,X,19:03\r\nKD2ZZZ,\"Zed, Z\",19:04\r\n");
    }
    window->chooseOpenFile = [&path](QWidget*) {
        return path;
    };
    QTest::keyClick(window, Qt::Key_D, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("02282025"));
    QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("W9NCS"));
    // Counted beforehand, so the check below doesn't depend on how many sessions the fixture
    // holds.
    const int before = env.dm->sessions.rowCount();
    QTest::keyClick(window, Qt::Key_I, Qt::AltModifier);
    // The result box fills when the import has finished, which makes it the thing to wait for.
    QTRY_VERIFY(!child<QPlainTextEdit>(window, "resulttxt")->toPlainText().isEmpty());
    const QString report = child<QPlainTextEdit>(window, "resulttxt")->toPlainText();
    QVERIFY2(
        report.startsWith(QStringLiteral("2 check-ins added, 2 refused:")),
        qPrintable(report + env.prompter.messages.join(u'|') + env.prompter.errors.join(u'|')));
    QVERIFY(report.contains(QStringLiteral("Line 3 ")));
    QVERIFY(report.contains(QStringLiteral("already checked in to this session.")));
    QVERIFY(report.contains(QStringLiteral("Line 4 ")));
    // The main window's sessions take the new one in.
    QCOMPARE(env.dm->sessions.rowCount(), before + 1);
    data::NetStore store(env.dm->netStore(), env.clock);
    const QList<data::Session> all = store.sessions();
    // Looked up by the date typed above, which is stored as text with slashes and leading zeros.
    const auto imported = std::find_if(
        all.cbegin(), all.cend(), [](const data::Session& s) { return s.date == u"02/28/2025"; });
    QVERIFY(imported != all.cend());
    // Neither the file nor the keys gave a net name, so it comes from what the window had already
    // chosen.
    QCOMPARE(imported->netName, QStringLiteral("Tuesday Net"));
    QCOMPARE(imported->control, QStringLiteral("W9NCS"));
    const QList<data::Checkin> in = store.checkins(imported->key());
    // The size is checked first because the two lines after it index the list.
    QCOMPARE(in.size(), 2);
    QCOMPARE(in[0].name, QStringLiteral("Member W1AW")); // from the roster
    QCOMPARE(in[1].name, QStringLiteral("Zed, Z"));
}

void TestReportWindows::stationCallInOrganization()
{
    // Needs no main window or net database: the dialog works on settings in a temporary home, and
    // the saved call is read back from there and not from the dialog.
    test::TempHome home;
    home.makeDataDir();
    RunState run;
    Settings settings(home.paths(), run);
    settings.loadcfg();
    test::ScriptedPrompter prompter;
    OrganizationDialog dialog(settings, prompter);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* call = child<QLineEdit>(&dialog, "stacalltxt");
    // Reached from the contact name by Tab.
    child<QLineEdit>(&dialog, "contxt")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), call);
    // The space inside makes it no call sign, so saving must show a message and store nothing.
    QTest::keyClicks(call, QStringLiteral("w9 ncs"));
    QTest::mouseClick(child<QPushButton>(&dialog, "savebtn"), Qt::LeftButton);
    // A mouse click is handled before mouseClick returns, unlike a button's letter, so no wait is
    // needed.
    QCOMPARE(prompter.messages.size(), 1);
    QVERIFY(prompter.messages[0].contains(QStringLiteral("is not a call sign")));
    QCOMPARE(readStationCall(home.paths()), QString());

    // The refused text is still in the box, and typed keys would be added to it.
    call->clear();
    QTest::keyClicks(call, QStringLiteral("w9ncs"));
    QTest::mouseClick(child<QPushButton>(&dialog, "savebtn"), Qt::LeftButton);
    // Typed in small letters and stored in capitals; the box shows the stored form once the dialog
    // is shown again.
    QCOMPARE(readStationCall(home.paths()), QStringLiteral("W9NCS"));
    dialog.show();
    QCOMPARE(call->text(), QStringLiteral("W9NCS"));
}

// Makes the QApplication that the widgets need and runs the slots. The moc file is included after
// it because a Q_OBJECT class defined in a .cpp file has its generated code compiled there.
QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
