/*
 * Tests the help from three sides: the lookup from a control, keyword or number to a topic, the
 * HTML pages on disk, and the help window driven by key presses. A topic is a string such as
 * "page.html#anchor", and the tests compare topics in that form throughout. Lookup and link tests
 * need no running program, whereas the F1 and menu tests start one on a temporary home and reach
 * its help window through HelpSystem. The page checks read the source directory, while the window
 * tests show the copies beside the built program, so a stale copy can fail some tests and not
 * others.
 */
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "gui/app/organizationdialog.h"
#include "gui/app/program.h"
#include "gui/guitest.h"
#include "gui/help/helpsystem.h"
#include "gui/help/helptopics.h"
#include "gui/help/helpwindow.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

using namespace vandrel;
using namespace vandrel::gui;
namespace help = vandrel::gui::help;

namespace {

QString builtHelpDir()
{
    // The result must end in a separator, because callers append a file name to it directly.
    return HelpWindow::helpDirFor(test::templateDir());
}

// Saved settings, so that the main window starts without asking for the organisation.
void writeSettings(const AppPaths& paths)
{
    // The data directory has to exist by now, so tests call makeDataDir() first. loadcfg() comes
    // before the change so that save() writes a filled record in which just the name differs.
    RunState run;
    Settings settings(paths, run);
    settings.loadcfg();
    settings.record().orgname = SettingsRecord::fit(QStringLiteral("Test Club"));
    settings.save();
}

// Gives an empty string when the file cannot be opened, which the page tests take to mean that the
// page is missing.
QString readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// "page.html#anchor" as the help window shows it now.
QString shownTopic(const HelpWindow* window)
{
    // toLocalFile() drops the fragment, so it is put back by hand. A source ending in
    // /roster.html#adding gives "roster.html#adding", and one without a fragment gives no trailing
    // '#', just as topics are written.
    const QUrl url = window->helpview->source();
    const QString page = QFileInfo(url.toLocalFile()).fileName();
    return url.fragment().isEmpty() ? page : page + u'#' + url.fragment();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test itself but supplies the rows for the slot of the same name.
class TestHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void topicOfMark_data();
    void topicOfMark();
    void everyTopicHasItsPageAndAnchor();
    void everyLinkOfThePagesLeadsSomewhere();
    void pagesAreCopiedBesideTheBuiltProgram();
    void f1OpensThePageOfTheControlInFocus_data();
    void f1OpensThePageOfTheControlInFocus();
    void helpMenuItemOpensTheContents();
    void f1OverAModalWindowGivesAUsableHelpWindow();
    void keyboardInTheHelpWindow();
    void missingPageIsSaidInTheWindow();
};

void TestHelp::topicOfMark_data()
{
    // A row sets either a keyword or a number, with 0 standing for no number. An empty topic means
    // that the lookup must find nothing.
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("topic");
    QTest::newRow("checkins") << "checkins" << 0 << "running-a-net.html#checkins";
    QTest::newRow("keyword letter case") << "CheckIns" << 0 << "running-a-net.html#checkins";
    QTest::newRow("users") << "users" << 0 << "roster.html";
    QTest::newRow("Users of the page control") << "Users" << 0 << "roster.html";
    QTest::newRow("unknown keyword") << "nosuch" << 0 << "";
    QTest::newRow("main window number") << "" << 10 << "running-a-net.html";
    QTest::newRow("Quick Search number") << "" << 41 << "running-a-net.html#quick-search";
    QTest::newRow("unknown number") << "" << 11 << "";
}

void TestHelp::topicOfMark()
{
    QFETCH(QString, keyword);
    QFETCH(int, context);
    QFETCH(QString, topic);
    // The row "nosuch" with 0 goes to the keyword lookup, and the row "" with 41 to the number
    // lookup.
    if (!keyword.isEmpty() || context == 0)
        QCOMPARE(help::topicForKeyword(keyword), topic);
    else
        QCOMPARE(help::topicForContext(context), topic);

    // A control marked so, or one inside it, leads to the same page; without a known mark the
    // window's own page, then the contents.
    QWidget window;
    window.setObjectName(QStringLiteral("netfrm"));
    // Only the outer widget carries the mark. The lookup starts at the unmarked edit inside it, so
    // it has to climb through the parents to find the topic.
    auto* marked = new QWidget(&window);
    auto* inner = new QLineEdit(marked);
    if (!keyword.isEmpty())
        marked->setProperty(help::KeywordProperty, keyword);
    else
        marked->setProperty(help::ContextProperty, context);
    // For number 11 the topic is empty, so the page of "netfrm" is expected; for "users" the mark
    // wins and roster.html is expected.
    const QString expected = topic.isEmpty() ? help::topicForWindow(window.objectName()) : topic;
    QCOMPARE(help::topicFor(inner), expected);
    // With the window's name unknown too, nothing but the contents page is left to fall back on.
    window.setObjectName(QStringLiteral("nosuchwindow"));
    if (topic.isEmpty())
        QCOMPARE(help::topicFor(inner), QLatin1String(help::ContentsTopic));
}

void TestHelp::everyTopicHasItsPageAndAnchor()
{
    const QString dir = QStringLiteral(VANDREL_HELP_SOURCE_DIR "/");
    for (const QString& topic : help::allTopics()) {
        // "running-a-net.html#checkins" splits into the page and "checkins". "roster.html" leaves
        // the anchor empty, and then the page alone is checked.
        const QString page = topic.section(u'#', 0, 0);
        const QString anchor = topic.section(u'#', 1);
        const QString html = readFile(dir + page);
        QVERIFY2(!html.isEmpty(), qPrintable(QStringLiteral("no page for ") + topic));
        if (!anchor.isEmpty())
            QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                     qPrintable(QStringLiteral("no anchor for ") + topic));
    }
}

void TestHelp::everyLinkOfThePagesLeadsSomewhere()
{
    const QDir dir(QStringLiteral(VANDREL_HELP_SOURCE_DIR));
    const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
    // Guards against a wrong or empty directory, where the loops below would have nothing to check
    // and the test would pass.
    QVERIFY(pages.contains(QStringLiteral("index.html")));
    // Captures what stands between double quotes, so the pages must write their links that way to
    // be checked here.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    QSet<QString> linkedTo;
    for (const QString& page : pages) {
        const QString html = readFile(dir.filePath(page));
        // Screen readers need the language, a title and one main heading per page.
        QVERIFY2(html.contains(QStringLiteral("<html lang=\"en\">")), qPrintable(page));
        QVERIFY2(html.contains(QStringLiteral("<title>")), qPrintable(page));
        // Counts the bare tag, so a main heading written with attributes would not be counted.
        QCOMPARE(html.count(QStringLiteral("<h1>")), 1);
        auto it = href.globalMatch(html);
        while (it.hasNext()) {
            const QString link = it.next().captured(1);
            // Web addresses, https included, are not followed, so the test needs no network.
            if (link.startsWith(QStringLiteral("http")))
                continue;
            // A link such as "#checkins" names no page and points into the page that holds it, so
            // that page becomes the target.
            const QString target =
                link.section(u'#', 0, 0).isEmpty() ? page : link.section(u'#', 0, 0);
            const QString anchor = link.section(u'#', 1);
            const QString targetHtml = readFile(dir.filePath(target));
            QVERIFY2(!targetHtml.isEmpty(), qPrintable(page + QStringLiteral(": ") + link));
            if (!anchor.isEmpty())
                QVERIFY2(targetHtml.contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                         qPrintable(page + QStringLiteral(": ") + link));
            linkedTo.insert(target);
        }
    }
    // Every page can be reached from the contents by following links.
    for (const QString& page : pages)
        if (page != QStringLiteral("index.html"))
            QVERIFY2(linkedTo.contains(page), qPrintable(page + QStringLiteral(" not linked")));
}

void TestHelp::pagesAreCopiedBesideTheBuiltProgram()
{
    const QDir source(QStringLiteral(VANDREL_HELP_SOURCE_DIR));
    // Takes in every file, not just the HTML pages, so a style sheet or picture added to the
    // source must be copied as well.
    for (const QString& name : source.entryList(QDir::Files)) {
        if (name == QStringLiteral("CMakeLists.txt"))
            continue;
        QCOMPARE(readFile(builtHelpDir() + name), readFile(source.filePath(name)));
    }
}

void TestHelp::f1OpensThePageOfTheControlInFocus_data()
{
    // The control is given by its object name, and the topic is what the window must show after
    // F1.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("topic");
    QTest::newRow("Quick Search box") << "srcbox"
                                      << "running-a-net.html#quick-search";
    QTest::newRow("check-in grid") << "chkgrid"
                                   << "running-a-net.html#checkins";
    QTest::newRow("session box on the check-in tab") << "datetxt"
                                                     << "running-a-net.html#checkins";
    QTest::newRow("New Session") << "newbtn"
                                 << "running-a-net.html#checkins";
    QTest::newRow("Print Session") << "printbtn"
                                   << "reports.html#session";
    QTest::newRow("People grid") << "membergrid"
                                 << "roster.html";
    QTest::newRow("Back on the People tab") << "backbtn"
                                            << "roster.html";
}

void TestHelp::f1OpensThePageOfTheControlInFocus()
{
    QFETCH(QString, control);
    QFETCH(QString, topic);
    test::RunningProgram app(QDateTime::currentDateTime());
    app.home.makeDataDir();
    // Must come before start(), which would otherwise open the modal window asking for the
    // organisation.
    writeSettings(app.paths());
    QVERIFY(app.start());
    MainWindow& mainfrm = app.mainWindow();
    // A widget has keyboard focus only while its window is active, so the focus check below
    // depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&mainfrm));

    auto* target = mainfrm.findChild<QWidget*>(control);
    QVERIFY(target);
    // A control on a tab that is not current is hidden and cannot take the focus, so its tab is
    // brought forward first.
    if (mainfrm.peeptab->isAncestorOf(target))
        mainfrm.pages->setCurrentWidget(mainfrm.peeptab);
    // The Quick Search box's keys arrive at its edit, as they do from a keyboard.
    QWidget* focus = control == QStringLiteral("srcbox") ? mainfrm.srcbox->lineEdit() : target;
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    QTest::keyClick(focus, Qt::Key_F1);

    HelpSystem* help = HelpSystem::of(&mainfrm);
    QVERIFY(help);
    HelpWindow* window = help->window();
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(shownTopic(window), topic);
    QVERIFY(!window->helpview->toPlainText().isEmpty());
    // Opened from the main window, help must leave that window usable beside it.
    QVERIFY(!window->isModal());
    // The key went to help, not to the control.
    if (control == QStringLiteral("srcbox"))
        QVERIFY(mainfrm.srcbox->currentText().isEmpty());
    window->close();
    mainfrm.close();
}

void TestHelp::helpMenuItemOpensTheContents()
{
    test::RunningProgram app(QDateTime::currentDateTime());
    app.home.makeDataDir();
    writeSettings(app.paths());
    QVERIFY(app.start());
    MainWindow& mainfrm = app.mainWindow();
    auto* helpmnu = mainfrm.findChild<QAction*>(QStringLiteral("helpmnu"));
    QVERIFY(helpmnu);
    // trigger() runs the action's slots before it returns and needs no focus, so the checks follow
    // without waiting.
    helpmnu->trigger();
    HelpWindow* window = HelpSystem::of(&mainfrm)->window();
    QVERIFY(window->isVisible());
    QCOMPARE(shownTopic(window), QStringLiteral("index.html"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vandrel Help - Contents"));
    QVERIFY(window->helpview->toPlainText().contains(QStringLiteral("Running a net")));
    window->close();
}

void TestHelp::f1OverAModalWindowGivesAUsableHelpWindow()
{
    // The first start asks for the organisation in a modal window: help must be readable
    // from there, so the help window becomes modal over it.
    test::TempHome home;
    SystemClock clock;
    test::ScriptedPrompter prompter;
    // No settings are written to this home, which is what makes the program ask for the
    // organisation.
    Program program(home.paths(), {QStringLiteral("vandrel")}, clock, prompter);
    MainWindow& mainfrm = program.mainWindow();
    HelpWindow* window = HelpSystem::of(&mainfrm)->window();
    bool sawHelp = false;
    bool helpWasModal = false;
    QString topic;
    // Set up before show(), so that the timer is already running when the modal window opens. A
    // failed check inside the lambda leaves only the lambda; the flags then keep their false
    // values and the checks after the wait fail too.
    test::whenModal([&](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("cfgfrm"));
        // If nothing in the window has the focus, the key goes to the window itself.
        QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
        QTest::keyClick(focus, Qt::Key_F1);
        // The state is copied out here because the Escape below closes the help window before the
        // outer checks run.
        sawHelp = window->isVisible();
        helpWasModal = QApplication::activeModalWidget() == window;
        topic = shownTopic(window);
        // Escape closes the help window and leaves the Organization window open.
        QTest::keyClick(window->helpview, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(modal->isVisible());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    mainfrm.show();
    // Leaving the Organization window without a name brings a warning, which the scripted prompter
    // records. Its arrival shows that the lambda has run and the window was left.
    QTRY_VERIFY(!prompter.warnings.isEmpty());
    QVERIFY(sawHelp);
    QVERIFY(helpWasModal);
    QCOMPARE(topic, QStringLiteral("settings.html#organization"));

    // Afterwards, over no modal window, it is an ordinary window again.
    window->helpview->clearHistory();
    HelpSystem::of(&mainfrm)->showContents();
    QVERIFY(!window->isModal());
    window->close();
}

void TestHelp::keyboardInTheHelpWindow()
{
    // The window stands alone here, without a program or a parent, and reads the copied pages.
    HelpWindow window(builtHelpDir(), nullptr);
    QVERIFY(window.showTopic(QStringLiteral("index.html")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.helpview);
    // The first page shown has nothing before it to go back to.
    QVERIFY(!window.prevbtn->isEnabled());

    // Following a link by keyboard: Tab reaches the first link, Enter follows it.
    QTest::keyClick(window.helpview, Qt::Key_Tab);
    // Depends on the first link of index.html leading to running-a-net.html; putting another link
    // ahead of it means changing the next check.
    QTest::keyClick(window.helpview, Qt::Key_Return);
    QTRY_COMPARE(shownTopic(&window), QStringLiteral("running-a-net.html"));
    QVERIFY(window.isVisible());
    QVERIFY(window.prevbtn->isEnabled());
    // Alt+B goes back.
    QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(shownTopic(&window), QStringLiteral("index.html"));
    // Going back keeps the page just left as the one to go forward to.
    QVERIFY(window.nextbtn->isEnabled());

    // Enter with no link in focus presses Close; Escape closes as well.
    window.closebtn->setFocus();
    QTest::keyClick(window.closebtn, Qt::Key_Return);
    QVERIFY(!window.isVisible());
    // Closing only hides this window, which lives on the stack, so the same object is shown again
    // for the Escape check.
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.helpview, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestHelp::missingPageIsSaidInTheWindow()
{
    QTemporaryDir empty;
    // The slash is added because the window expects its directory in the same form as
    // builtHelpDir() gives it.
    const QString dir = empty.path() + u'/';
    HelpWindow window(dir, nullptr);
    // A false result still leaves text in the view. It has to name both the page and the directory
    // searched, so that the reader can tell which file is absent and where.
    QVERIFY(!window.showTopic(QStringLiteral("roster.html#adding")));
    const QString text = window.helpview->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("roster.html")), qPrintable(text));
    QVERIFY2(text.contains(dir), qPrintable(text));
}

// Makes the QApplication that widgets need before any test runs. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
