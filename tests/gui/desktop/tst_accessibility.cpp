// Every window of the program, walked as a screen reader sees it and driven as a keyboard
// user would. The windows are found at run time, so windows added later are checked too.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "gui/app/program.h"
#include "gui/app/widgetprompter.h"
#include "gui/guitest.h"
#include "gui/licence/licencelookupdialog.h"
#include "gui/runningprogram.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "gui/widgets/valuelabel.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace vandrel;
using namespace vandrel::gui;

namespace {

bool isInteractiveRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ProgressBar:
    case QAccessible::Clock:
        return true;
    default:
        return false;
    }
}

// Whose items a screen reader reads from the model or the list, not from child widgets.
bool hasOwnItems(QAccessible::Role role)
{
    return role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree ||
           role == QAccessible::ComboBox;
}

QString describe(QAccessibleInterface* iface)
{
    QObject* o = iface->object();
    QString path;
    for (QObject* p = o; p; p = p->parent()) {
        const QString name = p->objectName().isEmpty()
                                 ? QString::fromLatin1(p->metaObject()->className())
                                 : p->objectName();
        path = path.isEmpty() ? name : name + u'/' + path;
        if (auto* w = qobject_cast<QWidget*>(p); w && w->isWindow())
            break;
    }
    return path + QStringLiteral(" (role 0x") + QString::number(iface->role(), 16) + u')';
}

// Interactive controls without a name, below iface.
void collectUnnamed(QAccessibleInterface* iface, QStringList& out)
{
    if (!iface || !iface->isValid())
        return;
    auto* widget = qobject_cast<QWidget*>(iface->object());
    const bool reachable = widget && !widget->isWindow() && (widget->focusPolicy() & Qt::TabFocus);
    if ((isInteractiveRole(iface->role()) || reachable) &&
        iface->text(QAccessible::Name).trimmed().isEmpty())
        out << describe(iface);
    if (hasOwnItems(iface->role()))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), out);
}

QStringList unnamedControls(QWidget* window)
{
    QStringList out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
    if (!iface)
        return {window->objectName() + QStringLiteral(": no accessible interface")};
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        out << window->objectName() + QStringLiteral(": window without a title");
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), out);
    return out;
}

// Every text a screen reader finds in a window.
void collectTexts(QAccessibleInterface* iface, QStringList& out)
{
    if (!iface || !iface->isValid())
        return;
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        if (const QString s = iface->text(t); !s.isEmpty())
            out << s;
    for (int i = 0; i < iface->childCount(); ++i)
        collectTexts(iface->child(i), out);
}

// Controls a user works with, which the keyboard must reach with Tab.
bool isControl(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        // The edit of an editable combo box is reached through the box.
        return !qobject_cast<QComboBox*>(edit->parentWidget());
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

bool isPartOfComposite(QWidget* w, QWidget* window)
{
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QTabBar*>(p) ||
            qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))
            return true;
    return false;
}

QStringList unreachableByTab(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !isControl(w))
            continue;
        // Parts of composite widgets (the header of a grid, the scroll arrows of a tab bar,
        // a spin box's edit) are not stops of their own.
        if (w->objectName().startsWith(QStringLiteral("qt_")) || isPartOfComposite(w, window))
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus))
            out << window->objectName() + u'/' + w->objectName() + u' ' +
                       QString::fromLatin1(w->metaObject()->className());
    }
    return out;
}

// A window that opens another one while it comes up gets that one closed for it.
class OthersClosed
{
public:
    explicit OthersClosed(QWidget* window)
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, window] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != window) {
                m_closed << modal->objectName();
                modal->close();
            }
        });
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    const QStringList& closed() const { return m_closed; }

private:
    QTimer m_timer;
    QStringList m_closed;
};

void writeSettings(const AppPaths& paths)
{
    RunState run;
    Settings settings(paths, run);
    settings.loadcfg();
    settings.record().orgname = SettingsRecord::fit(QStringLiteral("Test Club"));
    settings.save();
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void mainWindowControlsAreNamed();
    void everyDialogIsNamedThroughout_data();
    void everyDialogIsNamedThroughout();
    void everyDialogClosesWithEscape_data();
    void everyDialogClosesWithEscape();
    void everyDialogTabsInReadingOrder_data();
    void everyDialogTabsInReadingOrder();
    void mainWindowControlsAreReachedByTab();
    void valueLabelsReadTheirValues();
    void messageBoxesReadTheirText_data();
    void messageBoxesReadTheirText();

private:
    std::unique_ptr<test::RunningProgram> m_app;
    QStringList m_dialogNames;
};

void TestAccessibility::initTestCase()
{
    // Lists the windows the program builds now, for the data tables below.
    init();
    for (QDialog* d : m_app->mainWindow().findChildren<QDialog*>())
        if (d->isWindow())
            m_dialogNames << d->objectName();
    cleanup();
    QVERIFY(m_dialogNames.contains(QStringLiteral("cfgfrm")));
    QVERIFY(m_dialogNames.contains(QStringLiteral("helpfrm")));
}

void TestAccessibility::init()
{
    m_app = std::make_unique<test::RunningProgram>(QDateTime::currentDateTime());
    m_app->home.makeDataDir();
    writeSettings(m_app->paths());
    QVERIFY(m_app->start());
    // The windows are made when first needed; the walk covers all of them.
    m_app->program().windows().makeAll();
    // The About window belongs to the main window, made when first shown.
    m_app->mainWindow().findChild<QAction*>(QStringLiteral("aboutmnu"))->trigger();
    auto* about = m_app->mainWindow().findChild<QDialog*>(QStringLiteral("aboutfrm"));
    QVERIFY(about);
    about->close();
}

void TestAccessibility::cleanup()
{
    m_app.reset();
}

void TestAccessibility::mainWindowControlsAreNamed()
{
    MainWindow& mainfrm = m_app->mainWindow();
    const QStringList unnamed = unnamedControls(&mainfrm);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));

    // Edits are named by their labels, the grids and the clock by names of their own.
    const std::pair<const char*, const char*> expected[] = {
        {"datetxt", "Date"},
        {"timetxt", "Time"},
        {"netnametxt", "Net Name"},
        {"controltxt", "Net Control"},
        {"srcbox", "Known Call Signs"},
        {"chkgrid", "Check Ins"},
        {"membergrid", "People"},
        {"newbtn", "New Session"},
        {"JClock1", "Clock"},
    };
    for (const auto& [name, text] : expected) {
        auto* w = mainfrm.findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(w, name);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(iface, name);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromLatin1(text));
    }
}

void TestAccessibility::everyDialogIsNamedThroughout_data()
{
    QTest::addColumn<QString>("dialog");
    for (const QString& name : m_dialogNames)
        QTest::newRow(qPrintable(name)) << name;
}

void TestAccessibility::everyDialogIsNamedThroughout()
{
    QFETCH(QString, dialog);
    auto* window = m_app->mainWindow().findChild<QDialog*>(dialog);
    QVERIFY(window);
    const QStringList unnamed = unnamedControls(window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
    const QStringList unreachable = unreachableByTab(window);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("\n"))));
}

void TestAccessibility::everyDialogClosesWithEscape_data()
{
    everyDialogIsNamedThroughout_data();
}

void TestAccessibility::everyDialogClosesWithEscape()
{
    QFETCH(QString, dialog);
    auto* window = m_app->mainWindow().findChild<QDialog*>(dialog);
    QVERIFY(window);
    OthersClosed guard(window);
    window->show();
    // The download window closes itself once its (here empty) queue is done.
    QVERIFY(QTest::qWaitForWindowExposed(window) || !window->isVisible());
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow() || !window->isVisible());
    if (window->isVisible()) {
        QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
    }
    QTRY_VERIFY2(!window->isVisible(), qPrintable(dialog + QStringLiteral(" stays open")));
    guard.stop();
    if (!guard.closed().isEmpty())
        qInfo("%s opened %s while coming up", qPrintable(dialog),
              qPrintable(guard.closed().join(u',')));
}

void TestAccessibility::everyDialogTabsInReadingOrder_data()
{
    QTest::addColumn<QString>("dialog");
    // The help window takes the page first on purpose, its buttons (above it) right after.
    for (const QString& name : m_dialogNames)
        if (name != QStringLiteral("helpfrm"))
            QTest::newRow(qPrintable(name)) << name;
}

// Tab goes on down the window, or up only into a column to the right: never back up to what
// stands above in the same column (a group added after the buttons, say, reached after them).
void TestAccessibility::everyDialogTabsInReadingOrder()
{
    QFETCH(QString, dialog);
    auto* window = m_app->mainWindow().findChild<QDialog*>(dialog);
    QVERIFY(window);
    OthersClosed guard(window);
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !window->isVisible())
        QSKIP("the window closes itself when shown with nothing to do");
    const auto place = [window](QWidget* w) {
        return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    };
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    // The stops as Tab reaches them (one button of a radio group, the checked one), once round.
    QList<QWidget*> stops;
    QWidget* first = QApplication::focusWidget();
    QVERIFY(first);
    for (QWidget* w = first; stops.size() < 100;) {
        stops << w;
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (!w || w == first || w->window() != window)
            break;
    }
    // Round from the stop nearest the top left: Tab from the last one back to it is the wrap.
    const auto topLeft = std::min_element(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
        const QRect pa = place(a), pb = place(b);
        return std::pair(pa.top(), pa.left()) < std::pair(pb.top(), pb.left());
    });
    std::rotate(stops.begin(), topLeft, stops.end());
    QStringList backwards;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        const QRect from = place(stops[i - 1]);
        const QRect to = place(stops[i]);
        if (to.bottom() < from.top() && to.left() < from.right())
            backwards << stops[i - 1]->objectName() + QStringLiteral(" -> ") +
                             stops[i]->objectName();
    }
    window->hide();
    guard.stop();
    QVERIFY2(backwards.isEmpty(), qPrintable(backwards.join(QStringLiteral(", "))));
}

void TestAccessibility::mainWindowControlsAreReachedByTab()
{
    MainWindow& mainfrm = m_app->mainWindow();
    const QStringList unreachable = unreachableByTab(&mainfrm);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("\n"))));

    // Tab from the first session box walks the check-in tab in reading order: the session
    // boxes, the list, then the right-hand column top to bottom.
    const char* order[] = {"datetxt", "timetxt", "netnametxt", "controltxt", "findbtn",
                           "chkgrid", "srcbox",  "newbtn",     "printbtn",   "pdfbtn",
                           "prnbox",  "fccbtn",  "closebtn"};
    QVERIFY(QTest::qWaitForWindowActive(&mainfrm));
    auto* first = mainfrm.findChild<QWidget*>(QStringLiteral("datetxt"));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    QStringList visited;
    for (size_t i = 0; i < std::size(order); ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The Quick Search box's edit holds the focus for the box.
        if (qobject_cast<QComboBox*>(focus->parentWidget()))
            focus = focus->parentWidget();
        visited << focus->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QStringList wanted;
    for (const char* name : order)
        wanted << QString::fromLatin1(name);
    // End and Save Changes are disabled while no session runs, so Tab passes them by.
    QCOMPARE(visited, wanted);
}

// What a screen reader hears of a value label: its caption and what it shows now, in its name.
struct Heard
{
    QString name, value, description;
};

Heard heard(QWidget* label)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    if (!iface)
        return {};
    return {iface->text(QAccessible::Name), iface->text(QAccessible::Value),
            iface->text(QAccessible::Description)};
}

void TestAccessibility::valueLabelsReadTheirValues()
{
    MainWindow& mainfrm = m_app->mainWindow();
    data::DataModule& dm = mainfrm.dataModule();
    mainfrm.workflow().startSession(QStringLiteral("Evening Net"), QStringLiteral("Ann"),
                                    QStringLiteral("HAM"));
    dm.licenceDb.exec(QStringLiteral(
        "INSERT INTO HEN (callsign, name, city, state, phone, status, expires, code, address, "
        "frn, issued) VALUES ('W1NEW', 'DOE, JANE', 'NEWINGTON', 'ct', '8605551212', 'A', "
        "'01/02/2030', 'HA', '225 MAIN ST', '0001234567', '01/02/2020');"));
    QTest::keyClicks(mainfrm.srcbox, QStringLiteral("W1NEW"));
    QTest::keyClick(mainfrm.srcbox, Qt::Key_Return);
    const QString id = dm.sessions.text(QStringLiteral("session"));
    QVERIFY(!id.isEmpty());

    // The session facts: what they are and what they are now, the count after a check-in.
    const std::pair<const char*, QString> facts[] = {
        {"sesslbl", QStringLiteral("Session ID: ") + id},
        {"DBText1", QStringLiteral("Type: HAM")},
        {"chknum", QStringLiteral("# Checkins: 1")}};
    for (const auto& [name, spoken] : facts) {
        auto* label = test::child<QLabel>(&mainfrm, name);
        const Heard h = heard(label);
        QCOMPARE(h.name, spoken);
        QCOMPARE(h.value, label->text());
        // Said once, in the name.
        QVERIFY2(h.description.isEmpty(), qPrintable(h.description));
    }

    // The twelve details of a licence found by the search window.
    LicenceLookupDialog* search = m_app->program().windows().licenceSearch.get();
    search->show();
    search->searchFor(QStringLiteral("W1NEW"));
    const std::pair<const char*, const char*> details[] = {
        {"calllbl", "Callsign: W1NEW"},     {"namelbl", "Name: Doe, Jane"},
        {"statlbl", "Status: Active"},      {"phonelbl", "Phone: 8605551212"},
        {"explbl", "Expires: 01/02/2030"},  {"typelbl", "Type: HA"},
        {"addlbl", "Address: 225 Main St"}, {"citylbl", "City: Newington"},
        {"statelbl", "State: CT"},          {"uselbl", "Use: HAM"},
        {"frnlbl", "FRN: 0001234567"},      {"issuelbl", "Issued: 01/02/2020"}};
    for (const auto& [name, spoken] : details)
        QCOMPARE(heard(test::child<QWidget>(search, name)).name, QLatin1String(spoken));

    // Every value label of every window, whatever it shows: its caption before its value, and
    // its value is the text shown.
    QList<QWidget*> windows{&mainfrm};
    for (QDialog* d : mainfrm.findChildren<QDialog*>())
        windows << d;
    int seen = 0;
    for (QWidget* window : std::as_const(windows))
        for (auto* label : window->findChildren<ValueLabel*>()) {
            ++seen;
            const Heard h = heard(label);
            const QString where = window->objectName() + u'/' + label->objectName();
            QVERIFY2(!label->accessibleName().isEmpty(), qPrintable(where));
            QVERIFY2(h.name == ValueLabel::spokenName(label->accessibleName(), label->text()),
                     qPrintable(where + u' ' + h.name));
            QVERIFY2(h.value == label->text(), qPrintable(where));
        }
    // The session facts, the twelve details, the licence window's count and the import
    // window's four counters at least.
    QVERIFY2(seen >= 3 + 12 + 1 + 4, qPrintable(QString::number(seen)));
}

void TestAccessibility::messageBoxesReadTheirText_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("message") << 0;
    QTest::newRow("warning") << 1;
    QTest::newRow("error") << 2;
}

void TestAccessibility::messageBoxesReadTheirText()
{
    QFETCH(int, kind);
    const QString text = QStringLiteral("Duplicate entry ignored");
    WidgetPrompter prompter(&m_app->mainWindow());
    QStringList texts;
    QStringList unnamed;
    test::whenModal([&](QWidget* modal) {
        collectTexts(QAccessible::queryAccessibleInterface(modal), texts);
        unnamed = unnamedControls(modal);
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Escape);
        if (modal->isVisible())
            modal->close();
    });
    if (kind == 0)
        prompter.message(text);
    else if (kind == 1)
        prompter.warning(text);
    else
        prompter.error(text);
    QVERIFY2(texts.contains(text), qPrintable(texts.join(u'|')));
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
