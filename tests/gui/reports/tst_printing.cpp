// Printing from the windows: the printer box and the stored printer name, the session and
// roster reports sent through a private CUPS server to a PDF queue, a printer that refuses
// jobs, the session saved as PDF from the check-in tab and the history window, and Printer
// Setup.
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/reports/pagewriter.h"
#include "gui/app/context.h"
#include "gui/guitest.h"
#include "gui/reports/printing.h"
#include "gui/session/mainwindow.h"
#include "gui/session/sessionhistorydialog.h"
#include "gui/widgets/recordgrid.h"
#include "pdfwords.h"
#include "privatecups.h"
#include "testsupport.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace vandrel;
using namespace vandrel::gui;
namespace cf = vandrel::data::field::checkins;
namespace mf = vandrel::data::field::members;
namespace sf = vandrel::data::field::sessions;
using test::PdfPages;
using test::PdfWord;

namespace {

const QString kQueue = QStringLiteral("Vandrel_PDF");
const QString kOrg = QStringLiteral("Test Club");
// The same day as the newer session. The roster report takes its date from this clock.
const QDateTime kNow(QDate(2025, 3, 7), QTime(19, 30));
// A printer's PDF goes through CUPS's filters, which may move glyphs by a fraction of a point.
constexpr double kTol = 2.0 / 72;

// Settings, two sessions (the newer one with three check-ins) and a roster of three.
void prepareHome(const AppPaths& paths, const Clock& clock)
{
    RunState run;
    Settings s(paths, run);
    s.loadcfg();
    s.record().orgname = kOrg.toUtf8();
    s.save();

    data::DataModule dm(paths, clock);
    dm.openDatabases();
    const struct
    {
        const char* id;
        const char* date;
        // The value has three states: true, false, and an invalid QVariant for a check-in whose
        // member field is never set. The third prints as an empty column, not as FALSE.
        QList<std::pair<const char*, QVariant>> checkins;
    } sessions[] = {
        {"A1", "03/01/2025", {{"n0old", false}}},
        {"B2", "03/07/2025", {{"kd2aaa", true}, {"kd2bbb", false}, {"kd2ccc", QVariant()}}}};
    int order = 0;
    for (const auto& s2 : sessions) {
        dm.sessions.append();
        dm.sessions.setValue(sf::id, QString::fromLatin1(s2.id));
        dm.sessions.setValue(sf::date, QString::fromLatin1(s2.date));
        dm.sessions.setValue(sf::netName, QStringLiteral("Tuesday Net"));
        // A1 is created at 19:31 and B2 at 19:32, so B2 is the newest session and the one on the
        // check-in tab at start.
        dm.sessions.setValue(sf::created, kNow.addSecs(++order * 60));
        dm.sessions.post();
        for (const auto& [call, member] : s2.checkins) {
            dm.checkins.append();
            // Call signs and names are stored in small letters on purpose: the reports are
            // expected to show kd2aaa as KD2AAA and "op aaa" as "Op Aaa".
            dm.checkins.setValue(cf::callsign, QString::fromLatin1(call));
            dm.checkins.setValue(
                QStringLiteral("name"),
                QString(QStringLiteral("op ") + QString::fromLatin1(call).right(3)));
            dm.checkins.setValue(cf::location, QStringLiteral("Springfield"));
            dm.checkins.setValue(cf::date, QString::fromLatin1(s2.date));
            if (member.isValid())
                dm.checkins.setValue(cf::member, member);
            dm.checkins.post();
        }
    }
    // Not in alphabetical order, so that the roster test can tell sorting by call sign (AB1CD,
    // K9XYZ, W1AW) from the order of entry.
    for (const char* call : {"W1AW", "AB1CD", "K9XYZ"}) {
        dm.members.append();
        dm.members.setValue(mf::callsign, QString::fromLatin1(call));
        dm.members.setValue(mf::name,
                            QString(QStringLiteral("member ") + QString::fromLatin1(call).left(2)));
        dm.members.setValue(mf::location, QStringLiteral("Ogdenville"));
        // Only K9XYZ is not current, which gives the roster one FALSE among its rows.
        dm.members.setValue(mf::current, call[0] != 'K');
        dm.members.post();
    }
}

// The main window with the history window beside it, wired as the program wires them.
struct Env
{
    // The home has to be filled before the settings are loaded and the databases opened. The
    // history window comes after the main window, whose data module and printing object it shares,
    // so a session selected through dataModule() is the one it prints.
    Env()
    {
        prepareHome(home.paths(), clock);
        settings.loadcfg();
        dm = std::make_unique<data::DataModule>(home.paths(), clock);
        dm->openDatabases();
        mainfrm = std::make_unique<MainWindow>(ctx, *dm);
        hist = new SessionHistoryDialog(prompter, mainfrm->dataModule(), windows, mainfrm.get());
        hist->setPrinting(&mainfrm->printing());
        windows.histfrm = hist;
        mainfrm->show();
    }
    MainWindow& w() const { return *mainfrm; }
    data::DataModule& dataModule() const { return w().dataModule(); }
    // prnname as stored in net.cfg.
    QByteArray storedPrinter() const
    {
        // A second Settings object reads the file afresh. What env.settings holds in memory but
        // has not saved does not show here.
        RunState other;
        Settings s(home.paths(), other);
        s.loadcfg();
        return s.record().prnname;
    }

    test::TempHome home;
    FixedClock clock{kNow};
    test::ScriptedPrompter prompter;
    RunState run;
    Settings settings{home.paths(), run};
    Windows windows;
    // Built from the members above, so it has to be declared after them.
    Context ctx{home.paths(), run, settings, clock, prompter, windows};
    std::unique_ptr<data::DataModule> dm; // before the window, which works on it
    std::unique_ptr<MainWindow> mainfrm;
    SessionHistoryDialog* hist = nullptr;
};

// The columns of each row of a report page, below the two heading lines, with the page
// number's line left out.
QList<QStringList> rowsOf(const PdfPages& pdf, double originX)
{
    QList<QStringList> rows;
    const QList<QList<PdfWord>> lines = pdf.lines(1);
    // Of the six lines of a page with three check-ins, 2, 3 and 4 are taken. A page with fewer
    // than four lines gives an empty list.
    for (int i = 2; i < lines.size() - 1; ++i) {
        QStringList cols(4);
        for (const PdfWord& w : lines[i]) {
            const double x = w.left - originX;
            // Words are sorted into columns by their left edge, in inches from the canvas corner;
            // the columns start at 1.5, 3.5 and 6.5. A word at 1.49 still counts as column 1,
            // because the limits give way by the tolerance of about 0.028.
            const int c = x >= 6.5 - kTol ? 3 : x >= 3.5 - kTol ? 2 : x >= 1.5 - kTol ? 1 : 0;
            // The words of one column are joined again with spaces, so "Op" and "Aaa" become "Op
            // Aaa". A column without words stays an empty string.
            cols[c] = cols[c].isEmpty() ? w.text : cols[c] + u' ' + w.text;
        }
        rows << cols;
    }
    return rows;
}

QString joined(const QList<PdfWord>& line)
{
    QStringList words;
    for (const PdfWord& w : line)
        words << w.text;
    return words.join(u' ');
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void printerBoxAndStoredName();
    void unknownPrinterIsRefused();
    void printsSessionAndRosterThroughQueue();
    void reportsOnThePrintersPaper();
    void refusingPrinterPrintsNothing();
    void savesSessionAsPdf();
    void printerSetupRunsTheDialog();
    void printToFileFromSetup();
    void paperFromSetupStays();
    void controlsNamedAndInOrder();

private:
    // Shared by the tests, so what one of them changes on the server, such as a further queue or a
    // refusing one, has to be undone before the next.
    std::unique_ptr<test::PrivateCups> m_cups;
};

void TestPrinting::initTestCase()
{
    // Skipping here skips the whole class, as even the tests that need no server read their PDF
    // files back with this tool.
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed: reports cannot be read back");
    // Started before anything asks CUPS, so that libcups talks to this server only.
    m_cups = std::make_unique<test::PrivateCups>(kQueue);
    // Only a warning, unlike the missing tool above: tests that save to a file or look at the
    // controls run without a server, and the others skip themselves with REQUIRE_CUPS.
    if (!m_cups->running())
        qWarning("no private CUPS server, printer tests are skipped: %s",
                 qPrintable(m_cups->error()));
    // A US club's printer: Letter unless the queue says otherwise.
    else
        QVERIFY(m_cups->setPaper(kQueue, QStringLiteral("Letter")));
}

// For use directly in a test function, before anything else: QSKIP returns from the function it
// stands in, so in a helper it would leave only the helper. The check for null keeps the error
// text from being read through an empty pointer.
#define REQUIRE_CUPS()                                                                             \
    if (!m_cups || !m_cups->running())                                                             \
    QSKIP(qPrintable(QStringLiteral("a private cupsd could not be started: ") +                    \
                     (m_cups ? m_cups->error() : QString())))

void TestPrinting::printerBoxAndStoredName()
{
    REQUIRE_CUPS();
    Env env;
    QTRY_VERIFY(env.w().formShown());
    QComboBox* box = env.w().prnbox;
    QCOMPARE(box->findText(kQueue), 0);
    QCOMPARE(box->currentText(), kQueue);
    QCOMPARE(env.w().printing().currentName(), kQueue);
    // Listing the printers at start is not a choice: nothing is stored.
    QCOMPARE(env.storedPrinter(), QByteArray());

    // Picking the printer from the list stores its name.
    box->activated(0);
    // Checked twice: the settings in memory and the file on disk both have to hold the name.
    QCOMPARE(env.settings.record().prnname, kQueue.toUtf8());
    QCOMPARE(env.storedPrinter(), kQueue.toUtf8());
    QVERIFY(env.prompter.errors.isEmpty());
}

void TestPrinting::unknownPrinterIsRefused()
{
    // Needs no server: a name that does not exist is refused whether or not there are printers,
    // and the current name is only compared with itself.
    Env env;
    QTRY_VERIFY(env.w().formShown());
    const QString before = env.w().printing().currentName();
    // A known name is saved first, so that both a changed and a cleared setting would show up
    // below.
    env.settings.record().prnname = QByteArrayLiteral("Old");
    env.settings.save();

    // Typed into the box: the printing system's error, and nothing stored.
    env.w().prnbox->setEditText(QStringLiteral("No Such Printer"));
    // choosePrinter reports the refusal by throwing. If it returns normally, QFAIL ends the test.
    try {
        env.w().choosePrinter();
        QFAIL("an unknown printer was accepted");
    } catch (const Error& e) {
        QCOMPARE(e.text(), QStringLiteral("Printer \"No Such Printer\" doesn't exist."));
    }
    QCOMPARE(env.settings.record().prnname, QByteArrayLiteral("Old"));
    QCOMPARE(env.storedPrinter(), QByteArrayLiteral("Old"));
    QCOMPARE(env.w().printing().currentName(), before);
}

void TestPrinting::printsSessionAndRosterThroughQueue()
{
    REQUIRE_CUPS();
    Env env;
    QTRY_VERIFY(env.w().formShown());
    // A reference to the printer the window prints with, so the measurements below come from the
    // page layout of the real job.
    QPrinter& printer = env.w().printing().printer();
    // The canvas starts at the printable area's corner.
    const QPointF origin = printer.pageLayout().paintRect(QPageLayout::Inch).topLeft();

    // The session on the check-in tab: the newest one.
    m_cups->clearOutput();
    // Puts the cursor on the first check-in, so that finding it on the last one after printing
    // shows that the report walked through the records.
    QVERIFY(env.dataModule().checkins.first());
    env.w().printbtn->click();
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY2(m_cups->waitForJob(), "the job did not come out of the queue");
    // Indexes count from 0, so 2 is the last of the three check-ins.
    QCOMPARE(env.dataModule().checkins.currentIndex(), 2);
    PdfPages pdf = test::readPdf(m_cups->pdf());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(pdf.sizes.size(), 1);
    const double width = printer.pageLayout().paintRect(QPageLayout::Inch).width();
    const double l = env.w().printing().reports().printObject()->lineHeight();
    QList<QList<PdfWord>> lines = pdf.lines(1);
    // The club's name, the date, three check-ins and the page number. The indexes into lines below
    // rest on this count.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(joined(lines[0]), kOrg);
    // Positions in the PDF are measured from the corner of the sheet, those of the report from the
    // printable area, so the origin is taken off first. The name stands one line height below the
    // top margin of 0.375 inch.
    QVERIFY(qAbs(lines[0].first().top - origin.y() - (0.375 + l)) < kTol);
    // The name is centred: the middle between its first word's left edge and its last word's right
    // edge has to fall on half the printable width.
    QVERIFY(qAbs((lines[0].first().left + lines[0].last().right) / 2 - origin.x() - width / 2) <
            kTol);
    QCOMPARE(joined(lines[1]), QStringLiteral("03/07/2025"));
    // The date is set flush right, 0.75 inch inside the printable width. With a width of 8 inches
    // its right edge would be at 7.25.
    QVERIFY(qAbs(lines[1].first().right - origin.x() - (width - 0.75)) < kTol);
    QCOMPARE(rowsOf(pdf, origin.x()),
             (QList<QStringList>{{QStringLiteral("KD2AAA"), QStringLiteral("Op Aaa"),
                                  QStringLiteral("Springfield"), QStringLiteral("TRUE")},
                                 {QStringLiteral("KD2BBB"), QStringLiteral("Op Bbb"),
                                  QStringLiteral("Springfield"), QStringLiteral("FALSE")},
                                 {QStringLiteral("KD2CCC"), QStringLiteral("Op Ccc"),
                                  QStringLiteral("Springfield"), QString()}}));
    // The rows follow one another by one line height: the first stands at 0.375 + 4 l, the third
    // at 0.375 + 6 l.
    for (int k = 0; k < 3; ++k) {
        const QList<PdfWord>& row = lines[2 + k];
        QVERIFY(qAbs(row.first().top - origin.y() - (0.375 + (4 + k) * l)) < kTol);
        QVERIFY(qAbs(row[0].left - origin.x() - 0.375) < kTol);
        QVERIFY(qAbs(row[1].left - origin.x() - 1.5) < kTol);
        // Word 3, not 2, starts the location, because a name such as "Op Aaa" takes up words 1 and
        // 2.
        QVERIFY(qAbs(row[3].left - origin.x() - 3.5) < kTol);
    }
    // Measured on the first row, which has a value in the last column. The third row has none, so
    // its last word is the location.
    QVERIFY(qAbs(lines[2].last().left - origin.x() - 6.5) < kTol);
    QCOMPARE(joined(lines[5]), QStringLiteral("Page 1"));
    QVERIFY(qAbs(lines[5].first().top - origin.y() -
                 env.w().printing().reports().printObject()->pageNumberTop()) < kTol);
    QVERIFY(qAbs(lines[5].last().right - origin.x() - (width - 0.75)) < kTol);

    // The roster from the People pop-up, dated today, by call sign.
    m_cups->clearOutput();
    env.w().findChild<QAction*>(QStringLiteral("printpeeps"))->trigger();
    QVERIFY2(m_cups->waitForJob(), "the roster did not come out of the queue");
    // The People grid shows the last person printed selected.
    QCOMPARE(env.w().findChild<RecordGrid*>(QStringLiteral("membergrid"))->currentRow(), 2);
    pdf = test::readPdf(m_cups->pdf());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    lines = pdf.lines(1);
    // The roster writes today's date without leading zeros, while the session report above prints
    // its date as it was stored, 03/07/2025.
    QCOMPARE(joined(lines[1]), QStringLiteral("3/7/2025"));
    QCOMPARE(rowsOf(pdf, origin.x()),
             (QList<QStringList>{{QStringLiteral("AB1CD"), QStringLiteral("Member Ab"),
                                  QStringLiteral("Ogdenville"), QStringLiteral("TRUE")},
                                 {QStringLiteral("K9XYZ"), QStringLiteral("Member K9"),
                                  QStringLiteral("Ogdenville"), QStringLiteral("FALSE")},
                                 {QStringLiteral("W1AW"), QStringLiteral("Member W1"),
                                  QStringLiteral("Ogdenville"), QStringLiteral("TRUE")}}));

    // The history window prints the session selected there.
    SessionHistoryDialog* hist = env.hist;
    hist->show();
    // Session 1 is the older one, A1, as the date and the single check-in below confirm. The
    // newest session stands at index 0.
    QVERIFY(env.dataModule().sessions.moveTo(1));
    m_cups->clearOutput();
    hist->MenuItem1->trigger();
    QVERIFY2(m_cups->waitForJob(), "the history report did not come out of the queue");
    pdf = test::readPdf(m_cups->pdf());
    QCOMPARE(joined(pdf.lines(1)[1]), QStringLiteral("03/01/2025"));
    QCOMPARE(rowsOf(pdf, origin.x()),
             (QList<QStringList>{{QStringLiteral("N0OLD"), QStringLiteral("Op Old"),
                                  QStringLiteral("Springfield"), QStringLiteral("FALSE")}}));
    hist->close();
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY(env.prompter.errors.isEmpty());
}

void TestPrinting::reportsOnThePrintersPaper()
{
    REQUIRE_CUPS();
    // Sorted after the first queue, so the box still starts on the Letter one.
    const QString a4Queue = kQueue + QStringLiteral("_A4");
    // The queue has to exist before the window is built, which lists the printers at start.
    const QString a4Pdf = m_cups->addQueue(a4Queue, QStringLiteral("A4"));
    QVERIFY(!a4Pdf.isEmpty());
    Env env;
    QTRY_VERIFY(env.w().formShown());
    QCOMPARE(env.w().prnbox->currentText(), kQueue);

    m_cups->clearOutput();
    env.w().printbtn->click();
    QVERIFY2(m_cups->waitForJob(), "the job did not come out of the queue");
    PdfPages pdf = test::readPdf(m_cups->pdf());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(pdf.sizes.size(), 1);
    QVERIFY2(qAbs(pdf.sizes[0].width() - 8.5) < kTol && qAbs(pdf.sizes[0].height() - 11) < kTol,
             "not a Letter sheet");
    // The number stays inside what the printer can print, clear of the rows above it.
    const QRectF printable = env.w().printing().printer().pageLayout().paintRect(QPageLayout::Inch);
    const QList<QList<PdfWord>> lines = pdf.lines(1);
    const QList<PdfWord>& number = lines.last();
    QCOMPARE(joined(number), QStringLiteral("Page 1"));
    // Both values are measured from the top of the sheet. The number has to end at least 0.375
    // inch above the lower edge of the printable area, give or take the tolerance. A failure shows
    // its position in points.
    QVERIFY2(number.first().bottom < printable.bottom() - 0.375 + kTol,
             qPrintable(QString::number(number.first().bottom * 72)));
    // The line before the page number is the last row, and it has to end above the number's top
    // edge.
    QVERIFY(lines[lines.size() - 2].first().bottom < number.first().top);

    // Another printer, another default sheet.
    const int a4 = env.w().prnbox->findText(a4Queue);
    // Index 0 is the Letter queue, so this rules out both a missing entry (-1) and a wrong order.
    QVERIFY(a4 > 0);
    env.w().prnbox->setCurrentIndex(a4);
    // Sent by hand, since setCurrentIndex alone does not emit activated.
    env.w().prnbox->activated(a4);
    QCOMPARE(env.w().printing().currentName(), a4Queue);
    env.w().printbtn->click();
    QVERIFY2(test::PrivateCups::waitForJob(a4Queue, a4Pdf), "the A4 job did not come out");
    pdf = test::readPdf(a4Pdf);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // value(0) yields an invalid size when the PDF has no page, so the check fails with its
    // message where sizes[0] would stop the program.
    QVERIFY2(qAbs(pdf.sizes.value(0).width() - 210 / 25.4) < kTol &&
                 qAbs(pdf.sizes.value(0).height() - 297 / 25.4) < kTol,
             "not an A4 sheet");
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY(env.prompter.errors.isEmpty());
    QVERIFY(m_cups->removeQueue(a4Queue));
}

void TestPrinting::refusingPrinterPrintsNothing()
{
    REQUIRE_CUPS();
    Env env;
    QTRY_VERIFY(env.w().formShown());
    // The queue stays in the list but takes no new jobs, so the printer can still be chosen and
    // the refusal comes when the job is sent.
    QVERIFY(m_cups->tool(QStringLiteral("cupsreject"), {kQueue}));
    m_cups->clearOutput();
    // Both cursors start on the first record, so the checks below can tell that neither report
    // went through its records.
    QVERIFY(env.dataModule().checkins.first());
    QVERIFY(env.dataModule().members.first());
    env.w().printbtn->click();
    env.w().findChild<QAction*>(QStringLiteral("printpeeps"))->trigger();
    // Undone before the first comparison: a failing QCOMPARE leaves the function at once, and the
    // queue would then go on refusing the jobs of later tests. The result is checked at the end.
    const bool accepted = m_cups->tool(QStringLiteral("cupsaccept"), {kQueue});
    const QString refused =
        QStringLiteral("Your printer is not responding. Check it and try again.");
    // One warning for each of the two reports, the session and the roster.
    QCOMPARE(env.prompter.warnings, QStringList({refused, refused}));
    QCOMPARE(env.dataModule().checkins.currentIndex(), 0);
    QCOMPARE(env.dataModule().members.currentIndex(), 0);
    QVERIFY(!QFileInfo::exists(m_cups->pdf()));
    QVERIFY(accepted);
}

void TestPrinting::savesSessionAsPdf()
{
    Env env;
    QTRY_VERIFY(env.w().formShown());
    Printing& printing = env.w().printing();
    QString suggested;
    QString answer = env.home.home() + QStringLiteral("/tuesday");
    // Stands in for the file chooser. The answer is captured by reference, so assigning to it
    // later changes what the next call returns.
    printing.choosePdfFile = [&](QWidget*, const QString& proposed) {
        suggested = proposed;
        return answer;
    };
    env.w().pdfbtn->click();
    // The date 03/07/2025 appears with dashes, because a slash in a file name would be read as a
    // folder.
    QVERIFY(suggested.endsWith(QStringLiteral("Net session 03-07-2025.pdf")));
    // The file gets its extension, and the same layout as the printed page.
    PdfPages pdf = test::readPdf(answer + QStringLiteral(".pdf"));
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(joined(pdf.lines(1)[0]), kOrg);
    // The origin is 0 here: in a saved file the canvas starts at the corner of the sheet, so the
    // call sign stands at 0.375 inch without a printer's margin added.
    QCOMPARE(rowsOf(pdf, 0).size(), 3);
    QCOMPARE(rowsOf(pdf, 0)[0][0], QStringLiteral("KD2AAA"));
    QVERIFY(qAbs(pdf.lines(1)[2][0].left - 0.375) < kTol);

    // From the history window, for the session selected there.
    SessionHistoryDialog* hist = env.hist;
    hist->show();
    QVERIFY(env.dataModule().sessions.moveTo(1));
    // This answer already has its extension. The file is read back under exactly this name, so a
    // second .pdf must not be added.
    answer = env.home.home() + QStringLiteral("/old.pdf");
    hist->pdfmnu->trigger();
    pdf = test::readPdf(answer);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(rowsOf(pdf, 0),
             (QList<QStringList>{{QStringLiteral("N0OLD"), QStringLiteral("Op Old"),
                                  QStringLiteral("Springfield"), QStringLiteral("FALSE")}}));
    hist->close();

    // Cancelling the file chooser writes nothing and says nothing.
    answer.clear();
    // An empty name is how the chooser reports that it was cancelled.
    env.w().pdfbtn->click();
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY(env.prompter.errors.isEmpty());
}

void TestPrinting::printerSetupRunsTheDialog()
{
    Env env;
    QTRY_VERIFY(env.w().formShown());
    const QByteArray stored = env.storedPrinter();
    QString title;
    QString okText;
    bool isPrintDialog = false;
    // Has to be arranged before the action is triggered, because the modal dialog holds up the
    // test until it is closed. The handler only notes what it sees; the checks follow outside,
    // where a failure ends the test itself.
    test::whenModal([&](QWidget* modal) {
        isPrintDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
        title = modal->windowTitle();
        if (auto* buttons = modal->findChild<QDialogButtonBox*>())
            okText = buttons->button(QDialogButtonBox::Ok)->text();
        // Closes the dialog as Cancel would, which lets the trigger below return.
        qobject_cast<QDialog*>(modal)->reject();
    });
    env.w().findChild<QAction*>(QStringLiteral("prnmnu"))->trigger();
    QVERIFY(isPrintDialog);
    QCOMPARE(title, QStringLiteral("Printer Setup"));
    QCOMPARE(okText, QStringLiteral("OK"));
    // Nothing else happens: no job, nothing stored.
    QCOMPARE(env.storedPrinter(), stored);
    QVERIFY(env.prompter.warnings.isEmpty());
}

void TestPrinting::printToFileFromSetup()
{
    REQUIRE_CUPS();
    Env env;
    QTRY_VERIFY(env.w().formShown());
    const QString out = env.home.home() + QStringLiteral("/setup.pdf");
    bool chosen = false;
    test::whenModal([&](QWidget* modal) {
        // These are the object names of widgets inside Qt's own print dialog. If either is not
        // found, chosen stays false and the test says so.
        auto* printers = modal->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* filename = modal->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (printers && filename) {
            // The last entry of the list is the one that prints to a file, which the output format
            // confirms after the dialog is accepted.
            printers->setCurrentIndex(printers->count() - 1);
            filename->setText(out);
            chosen = true;
        }
        // Accepted even when the widgets were not found, since the dialog would otherwise stay
        // open and the test would hang.
        qobject_cast<QDialog*>(modal)->accept();
    });
    env.w().findChild<QAction*>(QStringLiteral("prnmnu"))->trigger();
    QVERIFY2(chosen, "no printer list or file name in the set-up dialog");
    QCOMPARE(env.w().printing().printer().outputFormat(), QPrinter::PdfFormat);

    // The file answers as a printer does: the report goes there.
    env.w().printbtn->click();
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY(env.prompter.errors.isEmpty());
    // Read at once, without waiting for a queue: the job is written straight to the file.
    const PdfPages pdf = test::readPdf(out);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(joined(pdf.lines(1)[0]), kOrg);
    QCOMPARE(rowsOf(pdf, 0).size(), 3);

    // Picking a printer in the box prints on it again.
    env.w().prnbox->activated(0);
    // Choosing a printer has to undo the output to a file, or later reports would go on into
    // setup.pdf.
    QCOMPARE(env.w().printing().printer().outputFormat(), QPrinter::NativeFormat);
    QCOMPARE(env.w().printing().currentName(), kQueue);
}

void TestPrinting::paperFromSetupStays()
{
    REQUIRE_CUPS();
    Env env;
    QTRY_VERIFY(env.w().formShown());
    // A5 in the printer's properties, from Printer Setup.
    QString picked;
    test::whenModal([&](QWidget* setup) {
        // The properties dialog is modal as well, so its handler is arranged from inside the first
        // one, before the button that opens it is clicked.
        test::whenModal([&](QWidget* properties) {
            if (auto* sizes = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
                // Matched by its beginning, as the entry may carry more text after the name. If
                // there is no A5, the index is -1, picked stays empty, and the check after the
                // dialog fails.
                const int a5 = sizes->findText(QStringLiteral("A5"), Qt::MatchStartsWith);
                sizes->setCurrentIndex(a5);
                picked = sizes->currentText();
            }
            qobject_cast<QDialog*>(properties)->accept();
        });
        if (auto* button = setup->findChild<QPushButton*>(QStringLiteral("properties")))
            button->click();
        qobject_cast<QDialog*>(setup)->accept();
    });
    env.w().findChild<QAction*>(QStringLiteral("prnmnu"))->trigger();
    QVERIFY2(picked.startsWith(QLatin1String("A5")), qPrintable(picked));

    // Picking the same printer in the box again keeps that sheet.
    env.w().prnbox->activated(0);
    m_cups->clearOutput();
    env.w().printbtn->click();
    QVERIFY2(m_cups->waitForJob(), "the job did not come out of the queue");
    const PdfPages pdf = test::readPdf(m_cups->pdf());
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // A5 is about 5.83 by 8.27 inches, so the queue's default Letter sheet of 8.5 by 11 would be
    // noticed.
    QVERIFY2(qAbs(pdf.sizes.value(0).width() - 148 / 25.4) < kTol &&
                 qAbs(pdf.sizes.value(0).height() - 210 / 25.4) < kTol,
             "not an A5 sheet");
}

void TestPrinting::controlsNamedAndInOrder()
{
    Env env;
    QTRY_VERIFY(env.w().formShown());
    MainWindow& w = env.w();
    QCOMPARE(w.printbtn->text(), QStringLiteral("Print Session"));
    QCOMPARE(w.pdfbtn->text(), QStringLiteral("Save PDF"));
    // The name is asked of the accessibility interface, as a screen reader does, and has to match
    // the visible text.
    QCOMPARE(QAccessible::queryAccessibleInterface(w.pdfbtn)->text(QAccessible::Name),
             QStringLiteral("Save PDF"));
    // The box takes typed names: the screen reader sits on its edit, named after the label.
    QCOMPARE(QAccessible::queryAccessibleInterface(w.prnbox->lineEdit())->text(QAccessible::Name),
             QStringLiteral("Printer"));
    // The label's buddy is the box, which also makes the label's shortcut key, if it has one, move
    // the focus there.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("prnlbl"))->buddy(), w.prnbox);
    QCOMPARE(w.printbtn->nextInFocusChain(), w.pdfbtn);
    QWidget* afterPdf = w.pdfbtn->nextInFocusChain();
    // An editable combo box has a line edit of its own, and the focus chain may reach either of
    // them first. Both count as the next stop after Save PDF.
    QVERIFY(afterPdf == w.prnbox || afterPdf == w.prnbox->lineEdit());
    QCOMPARE(w.findChild<QAction*>(QStringLiteral("printpeeps"))->text(),
             QStringLiteral("Print Member List"));
    SessionHistoryDialog* hist = env.hist;
    QCOMPARE(hist->MenuItem1->text(), QStringLiteral("Print"));
    QCOMPARE(hist->pdfmnu->text(), QStringLiteral("Save as PDF"));
    // Having the right text is not enough: the action also has to be in the history window's menu
    // for a user to reach it.
    QVERIFY(hist->sesmnu->actions().contains(hist->pdfmnu));
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
