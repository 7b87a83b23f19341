// The main window on the operator's screen: its size and place, what the keyboard reaches, and
// the grid keys that delete. Runs on the offscreen platform's small screen and, registered
// again, on a full-HD one and on a 1366x768 laptop's.
#include "core/app/clock.h"
#include "core/app/runstate.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "gui/app/downloadfolderdialog.h"
#include "gui/app/organizationdialog.h"
#include "gui/app/program.h"
#include "gui/app/shareddbdialog.h"
#include "gui/guitest.h"
#include "gui/session/mainwindow.h"
#include "gui/session/netscriptdialog.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/clockwidget.h"
#include "gui/widgets/fieldwidgets.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using test::child;

namespace {

const QDateTime kNow(QDate(2026, 7, 3), QTime(19, 5, 9, 45));
const QSize kDesigned(1470, 865);

// A data folder with settings saved, one session holding `checkins` check-ins, and a roster.
void prepare(const AppPaths& paths, FixedClock& clock, int checkins)
{
    RunState run;
    Settings s(paths, run);
    s.loadcfg();
    s.record().orgname = QByteArrayLiteral("Test Club");
    s.record().defmode = 1;
    s.save();
    data::DataModule dm(paths, clock);
    dm.openDatabases();
    dm.sessions.append();
    dm.sessions.setValue(QStringLiteral("session"), QStringLiteral("45CE1A9"));
    dm.sessions.setValue(QStringLiteral("date"), QStringLiteral("07/03/2026"));
    dm.sessions.setValue(QStringLiteral("netname"), QStringLiteral("Evening Net"));
    dm.sessions.setValue(QStringLiteral("servtyp"), QStringLiteral("HAM"));
    dm.sessions.setValue(QStringLiteral("mod"), clock.now());
    dm.sessions.post();
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < checkins; ++i)
        sql += QStringLiteral("INSERT INTO checkin (callsign, name, date, session, seq) VALUES "
                              "('K%1AA', 'Operator %1', '07/03/2026', '45CE1A9', "
                              "'2026-07-03 18:%2:00.000');")
                   .arg(100 + i)
                   .arg(i % 60, 2, 10, QLatin1Char('0'));
    sql += QStringLiteral("INSERT INTO members (callsign, Name) VALUES ('W9NEW', 'Ann New');"
                          "INSERT INTO members (callsign, Name) VALUES ('K1OLD', 'Bob Old');");
    dm.netDb.exec(sql + QStringLiteral("COMMIT;"));
}

struct Run
{
    test::ScriptedPrompter prompter;
    std::unique_ptr<Program> program;

    Run(const test::TempHome& home, const Clock& clock)
        : program(std::make_unique<Program>(home.paths(), QStringList{QStringLiteral("vandrel")},
                                            clock, prompter))
    {
        w().show();
        QTRY_VERIFY(w().formShown());
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
    }
    MainWindow& w() const { return program->mainWindow(); }
};

QRect available(const QWidget& w)
{
    return w.screen()->availableGeometry();
}

// The control lies wholly inside the window's visible inside.
bool wholeInside(const QWidget* control, const QWidget& window)
{
    const QRect r(control->mapTo(&window, QPoint(0, 0)), control->size());
    return control->isVisible() && window.rect().contains(r);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensToFitTheScreen();
    void layoutsStretchTheGrids();
    void checkinsFitALaptop();
    void scriptLeavesTheCheckinsInSight();
    void settingsWindowsCentredWhenFirstShown();
    void rememberedBetweenRunsBesideNetCfg();
    void storedPlaceOffTheScreenBroughtOntoIt_data();
    void storedPlaceOffTheScreenBroughtOntoIt();
    void newCheckinScrolledIntoView();
    void mainMenuFromTheKeyboard_data();
    void mainMenuFromTheKeyboard();
    void menuMnemonics_data();
    void menuMnemonics();
    void gridDeleteKeysAskFirst_data();
    void gridDeleteKeysAskFirst();
};

void TestMainWindow::opensToFitTheScreen()
{
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 3);
    Run run(home, clock);
    MainWindow& w = run.w();

    // Resizable, and small enough at its least for a 1366x768 laptop with a panel and a title.
    QVERIFY(w.minimumWidth() < w.maximumWidth() && w.minimumHeight() < w.maximumHeight());
    QVERIFY2(w.minimumSizeHint().width() <= 1300 && w.minimumSizeHint().height() <= 680,
             qPrintable(QStringLiteral("%1x%2")
                            .arg(w.minimumSizeHint().width())
                            .arg(w.minimumSizeHint().height())));

    const QRect free = available(w);
    if (free.width() >= kDesigned.width() + 40 && free.height() >= kDesigned.height() + 80) {
        // Room to spare: the designed size, centred.
        QCOMPARE(w.size(), kDesigned);
        QVERIFY(!w.isMaximized());
        const QPoint offset = w.frameGeometry().center() - free.center();
        QVERIFY2(offset.manhattanLength() <= 40,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    } else {
        // A small screen: the whole free area, never more.
        QVERIFY(w.isMaximized());
        QTRY_VERIFY(free.contains(w.frameGeometry()));
        QVERIFY(w.width() <= free.width() && w.height() <= free.height());
    }
    // Everything the operator works with is on the screen: the clock, the whole hint, the
    // buttons down to Close, and on the People tab its Back button.
    for (const char* name : {"JClock1", "srcbox", "Label5", "newbtn", "printbtn", "closebtn"})
        QVERIFY2(wholeInside(child<QWidget>(&w, name), w), name);
    w.pages->setCurrentWidget(w.peeptab);
    QVERIFY(wholeInside(child<QWidget>(&w, "backbtn"), w));
    QVERIFY(wholeInside(child<QWidget>(&w, "membergrid"), w));
}

void TestMainWindow::layoutsStretchTheGrids()
{
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 3);
    Run run(home, clock);
    MainWindow& w = run.w();
    w.showNormal();
    w.resize(1000, 680);
    QTRY_COMPARE(w.size(), QSize(1000, 680));
    const QSize grid = w.chkgrid->size();
    w.resize(1200, 780);
    QTRY_COMPARE(w.size(), QSize(1200, 780));
    // The right-hand column keeps its width; the grid takes what the window gained.
    QTRY_COMPARE(w.chkgrid->width(), grid.width() + 200);
    QCOMPARE(w.chkgrid->height(), grid.height() + 100);
    QVERIFY(wholeInside(w.closebtn, w));
    w.pages->setCurrentWidget(w.peeptab);
    auto* roster = child<QWidget>(&w, "membergrid");
    const QSize people = roster->size();
    w.resize(1000, 680);
    QTRY_COMPARE(roster->width(), people.width() - 200);
    QCOMPARE(roster->height(), people.height() - 100);
}

// Columns of the grid that lie outside its visible width.
QStringList cutColumns(const DataGrid* grid)
{
    QStringList cut;
    const QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int at = header->sectionViewportPosition(c);
        if (at < 0 || at + header->sectionSize(c) > grid->viewport()->width())
            cut << grid->model()->headerData(c, Qt::Horizontal).toString();
    }
    return cut;
}

void TestMainWindow::checkinsFitALaptop()
{
    test::TempHome home;
    FixedClock clock(kNow);
    // More check-ins than the grid shows at once: its vertical scroll bar takes room too.
    prepare(home.paths(), clock, 40);
    Run run(home, clock);
    MainWindow& w = run.w();
    w.showNormal();
    // A 1366x768 screen less a panel and a title bar, and the window at its least.
    for (const QSize size : {QSize(1366, 700), w.minimumSizeHint()}) {
        w.resize(size);
        QTRY_COMPARE(w.size(), size);
        QTRY_VERIFY(w.chkgrid->verticalScrollBar()->isVisible());
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        // Every column shows, with no scroll bar across.
        QVERIFY2(cutColumns(w.chkgrid).isEmpty(),
                 qPrintable(at + u' ' + cutColumns(w.chkgrid).join(u',')));
        QTRY_VERIFY2(!w.chkgrid->horizontalScrollBar()->isVisible(), qPrintable(at));
        // A GMRS call of wide letters is shown whole, not cut to "WRWW...".
        const int callWidth = w.chkgrid->columnWidth(
            w.chkgrid->tableModel()->columnOfField(QStringLiteral("callsign")));
        const int textMargin =
            2 *
            (w.chkgrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.chkgrid) + 1);
        QVERIFY2(w.chkgrid->fontMetrics().horizontalAdvance(QStringLiteral("WRWW888")) +
                         textMargin <=
                     callWidth,
                 qPrintable(at));
        // The instructions keep all their lines.
        auto* help = child<QLabel>(&w, "Label5");
        QVERIFY2(help->height() >= help->heightForWidth(help->width()), qPrintable(at));
        QVERIFY2(wholeInside(help, w), qPrintable(at));
    }
    // The name and the location take what the window gains.
    const int name =
        w.chkgrid->columnWidth(w.chkgrid->tableModel()->columnOfField(QStringLiteral("name")));
    w.resize(1366, 700);
    QTRY_VERIFY(w.chkgrid->columnWidth(
                    w.chkgrid->tableModel()->columnOfField(QStringLiteral("name"))) > name);
}

void TestMainWindow::scriptLeavesTheCheckinsInSight()
{
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 3);
    Run run(home, clock);
    MainWindow& w = run.w();
    const QRect free = available(w);
    if (free.width() < w.minimumSizeHint().width() || free.height() < w.minimumSizeHint().height())
        QSKIP("the screen is smaller than the window");
    // The window over the whole screen, as on a laptop, where nothing is beside it.
    w.showNormal();
    w.setGeometry(free);
    QTRY_COMPARE(w.geometry(), free);
    w.showNetScript();
    QWidget* script = run.program->windows().scriptfrm;
    QVERIFY(script && QTest::qWaitForWindowExposed(script));
    const QRect grid(w.chkgrid->mapToGlobal(QPoint(0, 0)), w.chkgrid->size());
    const QRect box(w.srcbox->mapToGlobal(QPoint(0, 0)), w.srcbox->size());
    QVERIFY2(!script->frameGeometry().intersects(grid) && !script->frameGeometry().intersects(box),
             qPrintable(QStringLiteral("script %1,%2 %3x%4")
                            .arg(script->x())
                            .arg(script->y())
                            .arg(script->width())
                            .arg(script->height())));
    QVERIFY(free.contains(script->frameGeometry()));
    QVERIFY(script->width() >= 240 && script->height() >= 160);
    // The keys stay with the next call sign.
    QTRY_VERIFY(w.srcbox->hasFocus());
}

void TestMainWindow::settingsWindowsCentredWhenFirstShown()
{
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 0);
    Run run(home, clock);
    // The main window is somewhere else, so that centring on it would show.
    run.w().showNormal();
    run.w().setGeometry(10, 10, 760, 520);
    for (QDialog* window : {static_cast<QDialog*>(run.program->windows().cfgfrm.get()),
                            static_cast<QDialog*>(run.program->windows().pathfrm.get()),
                            static_cast<QDialog*>(run.program->windows().sharedfrm.get())}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint offset = window->frameGeometry().center() - available(*window).center();
        QVERIFY2(offset.manhattanLength() <= 40, qPrintable(window->objectName()));
        // A later showing finds it where it was left.
        window->move(20, 30);
        window->hide();
        window->show();
        QTRY_COMPARE(window->pos(), QPoint(20, 30));
        window->hide();
    }
}

void TestMainWindow::rememberedBetweenRunsBesideNetCfg()
{
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 3);
    const QString cfg = home.paths().file(QStringLiteral("net.cfg"));
    QFile cfgFile(cfg);
    QVERIFY(cfgFile.open(QIODevice::ReadOnly));
    const QByteArray record = cfgFile.readAll();
    cfgFile.close();
    QRect left;
    bool fits = true;
    {
        Run run(home, clock);
        // As small as the window goes, which a laptop's screen holds (the offscreen platform's
        // small one does not: the place is then brought onto it).
        left = QRect(QPoint(4, 30), run.w().minimumSizeHint());
        run.w().showNormal();
        run.w().setGeometry(left);
        QTRY_COMPARE(run.w().geometry(), left);
        const QRect frame = run.w().frameGeometry();
        fits = available(run.w()).contains(
            left.marginsAdded({left.left() - frame.left(), left.top() - frame.top(),
                               frame.right() - left.right(), frame.bottom() - left.bottom()}));
        QVERIFY(run.w().close());
    }
    // Beside net.cfg, whose fixed record stays byte for byte what it was.
    QVERIFY(QFile::exists(home.paths().file(QStringLiteral("window.ini"))));
    QVERIFY(cfgFile.open(QIODevice::ReadOnly));
    QCOMPARE(cfgFile.readAll(), record);
    cfgFile.close();
    {
        Run run(home, clock);
        if (fits) {
            QCOMPARE(run.w().geometry(), left);
            QVERIFY(!run.w().isMaximized());
        } else {
            QTRY_VERIFY(run.w().isMaximized());
        }
        // Left maximised, it comes back maximised.
        run.w().showMaximized();
        QTRY_VERIFY(run.w().isMaximized());
        QVERIFY(run.w().close());
    }
    Run run(home, clock);
    QTRY_VERIFY(run.w().isMaximized());
    if (fits) {
        run.w().showNormal();
        QTRY_COMPARE(run.w().geometry(), left);
    }
}

void TestMainWindow::storedPlaceOffTheScreenBroughtOntoIt_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::newRow("two billion pixels") << QRect(0, 0, 2'000'000'000, 2'000'000'000);
    QTest::newRow("far off at its least size") << QRect(50'000, -40'000, 1300, 680);
    QTest::newRow("half off to the left") << QRect(-700, 40, 1300, 680);
}

void TestMainWindow::storedPlaceOffTheScreenBroughtOntoIt()
{
    QFETCH(QRect, stored);
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 3);
    {
        // What QWidget::saveGeometry writes (its format 3.0), as a hand or another screen
        // may leave it.
        QByteArray blob;
        QDataStream out(&blob, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << stored << stored << qint32(0)
            << quint8(0) << quint8(0) << qint32(1920) << stored;
        QSettings place(home.paths().file(QStringLiteral("window.ini")), QSettings::IniFormat);
        place.setValue(QStringLiteral("mainfrm/geometry"), blob);
    }
    const auto onScreen = [](const MainWindow& w) {
        if (w.isMaximized())
            return true;
        const QRect frame = w.frameGeometry();
        return available(w).contains(frame) ||
               // The offscreen platform adds no frame: the inside is what shows.
               available(w).contains(w.geometry());
    };
    {
        Run run(home, clock);
        QTRY_VERIFY2(onScreen(run.w()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(run.w().x())
                                                       .arg(run.w().y())
                                                       .arg(run.w().width())
                                                       .arg(run.w().height())));
        QVERIFY(run.w().close());
    }
    // What is saved at the end is the place it had on the screen.
    Run run(home, clock);
    QTRY_VERIFY(onScreen(run.w()));
    QVERIFY(run.w().width() < 32767);
}

void TestMainWindow::newCheckinScrolledIntoView()
{
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 60);
    Run run(home, clock);
    MainWindow& w = run.w();
    w.showNormal();
    w.resize(1000, 600);
    QTRY_VERIFY(w.chkgrid->model()->rowCount() == 60);
    w.chkgrid->scrollToTop();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.refocus();
    QTest::keyClicks(w.srcbox, QStringLiteral("W9NEW"));
    QTest::keyClick(w.srcbox, Qt::Key_Return);
    QTRY_COMPARE(w.chkgrid->model()->rowCount(), 61);
    QCOMPARE(w.chkgrid->model()->index(60, 0).data().toString(), QStringLiteral("W9NEW"));
    QTRY_VERIFY(w.chkgrid->viewport()->rect().contains(
        w.chkgrid->visualRect(w.chkgrid->model()->index(60, 0))));
    QVERIFY(wholeInside(w.chkgrid, w));

    // Each check-in repaints only part of the grid: what the screen shows of it is still what
    // painting the whole grid shows, the rows moved by the scroll and the new one alike.
    const auto onScreen = [&w] {
        const QPoint at = w.chkgrid->mapTo(&w, QPoint(0, 0));
        const qreal ratio = w.devicePixelRatio();
        return w.screen()
            ->grabWindow(w.winId())
            .toImage()
            .copy(QRect(at * ratio, w.chkgrid->size() * ratio))
            .convertToFormat(QImage::Format_RGB32);
    };
    // A roster call, then a call checked in as typed (Ctrl+Enter).
    for (const auto& [call, keys] : {std::pair{QStringLiteral("K1OLD"), Qt::NoModifier},
                                     std::pair{QStringLiteral("N0ONE"), Qt::ControlModifier}}) {
        w.refocus();
        QTest::keyClicks(w.srcbox, call);
        QTest::keyClick(w.srcbox, Qt::Key_Return, keys);
        QCoreApplication::processEvents();
        QTRY_COMPARE(onScreen(), w.chkgrid->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    QCOMPARE(w.chkgrid->model()->rowCount(), 63);
}

void TestMainWindow::mainMenuFromTheKeyboard_data()
{
    QTest::addColumn<bool>("alt");
    QTest::newRow("F10") << false;
    QTest::newRow("Alt alone") << true;
}

void TestMainWindow::mainMenuFromTheKeyboard()
{
    QFETCH(bool, alt);
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 1);
    Run run(home, clock);
    MainWindow& w = run.w();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.refocus();
    QMenu* mainMenu = w.menuBar()->actions().constFirst()->menu();
    if (alt) {
        // Alt as part of a combination leaves the menu bar alone; Alt on its own moves the
        // keyboard there, on "Main", and Down opens it.
        QTest::keyClick(w.srcbox, Qt::Key_X, Qt::AltModifier);
        QVERIFY(!w.menuBar()->hasFocus());
        QTest::keyPress(w.srcbox, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w.srcbox, Qt::Key_Alt);
        QTRY_VERIFY(w.menuBar()->hasFocus());
        QCOMPARE(w.menuBar()->activeAction(), mainMenu->menuAction());
        QTest::keyClick(w.menuBar(), Qt::Key_Down);
    } else {
        QTest::keyClick(w.srcbox, Qt::Key_F10);
    }
    QTRY_COMPARE(QApplication::activePopupWidget(), mainMenu);
    // The keyboard walks on from there: Right to "Config", Down and Enter choose an item.
    QTest::keyClick(mainMenu, Qt::Key_Right);
    QMenu* config = w.menuBar()->actions().at(1)->menu();
    QTRY_COMPARE(QApplication::activePopupWidget(), config);
    QTest::keyClick(config, Qt::Key_Escape);
    QTRY_VERIFY(!config->isVisible());
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                      : static_cast<QWidget*>(w.menuBar()),
                    Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(run.prompter.messages.isEmpty() && run.prompter.errors.isEmpty());
}

void TestMainWindow::menuMnemonics_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("menu");
    QTest::newRow("Alt+M") << int(Qt::Key_M) << 0;
    QTest::newRow("Alt+C") << int(Qt::Key_C) << 1;
    QTest::newRow("Alt+R") << int(Qt::Key_R) << 2;
    QTest::newRow("Alt+H") << int(Qt::Key_H) << 3;
}

void TestMainWindow::menuMnemonics()
{
    QFETCH(int, key);
    QFETCH(int, menu);
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 1);
    Run run(home, clock);
    MainWindow& w = run.w();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.refocus();
    QTest::keyClicks(w.srcbox, QStringLiteral("W1"));
    const QString typed = w.srcbox->currentText();

    // Typed while the keyboard is in Quick Search: the menu opens, the letter is not typed.
    QTest::keyClick(w.srcbox, Qt::Key(key), Qt::AltModifier);
    QMenu* opened = w.menuBar()->actions().at(menu)->menu();
    QTRY_COMPARE(QApplication::activePopupWidget(), opened);
    QCOMPARE(w.srcbox->currentText(), typed);
    QTest::keyClick(opened, Qt::Key_Escape);
    QTRY_VERIFY(!opened->isVisible());
    if (QApplication::activePopupWidget())
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainWindow::gridDeleteKeysAskFirst_data()
{
    QTest::addColumn<bool>("people");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    QTest::newRow("check-in, Delete, Cancel") << false << int(Qt::NoModifier) << 2;
    QTest::newRow("check-in, Delete, OK") << false << int(Qt::NoModifier) << 1;
    QTest::newRow("check-in, Ctrl+Delete, OK") << false << int(Qt::ControlModifier) << 1;
    QTest::newRow("people, Ctrl+Delete, Cancel") << true << int(Qt::ControlModifier) << 2;
    QTest::newRow("people, Ctrl+Delete, OK") << true << int(Qt::ControlModifier) << 1;
}

void TestMainWindow::gridDeleteKeysAskFirst()
{
    QFETCH(bool, people);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    test::TempHome home;
    FixedClock clock(kNow);
    prepare(home.paths(), clock, 3);
    Run run(home, clock);
    MainWindow& w = run.w();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    if (people)
        w.pages->setCurrentWidget(w.peeptab);
    QTableView* grid = people ? child<QTableView>(&w, "membergrid") : w.chkgrid;
    // The call signs the grid shows.
    const auto calls = [grid] {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    };
    grid->setFocus();
    grid->selectRow(1);
    QTRY_COMPARE(grid->currentIndex().row(), 1);
    const QString chosen = grid->currentIndex().siblingAtColumn(0).data().toString();
    const auto before = calls().size();
    run.prompter.answers = {answer};

    QTest::keyClick(grid, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));

    // The question names the row, and is asked as a delete (Enter there means Cancel).
    QCOMPARE(run.prompter.deletions, QStringList{QStringLiteral("Delete ") + chosen + u'?'});
    QCOMPARE(calls().size(), answer == 1 ? before - 1 : before);
    QCOMPARE(calls().contains(chosen), answer != 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
