// The history window on a real net database: browsing past sessions moves what the main
// window shows, and the pop-up menu edits and deletes.
#include "core/data/tablemodel.h"
#include "gui/session/mainwindow.h"
#include "gui/session/sessioneditdialog.h"
#include "gui/session/sessionhistorydialog.h"
#include "gui/widgets/fieldwidgets.h"
#include "historyfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;

namespace {

// Titles come in the order of the model's columns, so a header section dragged elsewhere would not
// change the result.
QStringList visibleTitles(const DataGrid* grid)
{
    QStringList titles;
    const QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << m->headerData(c, Qt::Horizontal).toString();
    return titles;
}

// Input delivered as the window system delivers it, so that a window blocked by a modal one
// does not get it.
void clickAsUser(QWidget* w)
{
    // The native window exists only once the widget's window has been shown, so callers wait for
    // exposure first. A QVERIFY that fails here marks the test failed but returns only from this
    // helper; the caller runs on.
    QWindow* window = w->window()->windowHandle();
    QVERIFY(window);
    // The click goes to the whole window, so the middle of the widget has to be given in window
    // coordinates.
    QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

// Appends to what the box holds. The click gives it the focus but puts the text cursor where the
// mouse hit, so End moves it behind the last character. Keys go to the window, which passes them
// to the focused box. Only Latin-1 characters can be typed this way, as toLatin1 turns others into
// 0.
void typeAsUser(QWidget* w, const QString& text)
{
    QWindow* window = w->window()->windowHandle();
    QVERIFY(window);
    clickAsUser(w);
    QTest::keyClick(window, Qt::Key_End);
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void clickRow(DataGrid* grid, int row)
{
    // The cell must be visible, since a hidden column gives an empty rectangle with no useful
    // centre. The rectangle is in viewport coordinates, which is why the click goes to the
    // viewport and not to the grid.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Each test has its own HistoryEnv. History window, editor and main window work together through
// the cursors of one shared data module: a click in the sessions grid moves the cursor, and
// whatever is built on that module follows.
class TestSessionHistoryDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showStartsOnNewestReadOnly();
    void selectingOlderSessionMovesMainWindow();
    void popupMenuEditsAndDeletes();
    void emptyHistoryOpensNoEditor();
    void editorWorksWhileHistoryIsModal();
    void restoreAfterMinimiseIsNoNewShowing();
    void editorBoxesAreNamedByTheirLabels();
};

void TestSessionHistoryDialog::showStartsOnNewestReadOnly()
{
    test::HistoryEnv env;
    // Starts on the oldest of the three sessions, so that index 0 below can only come from showing
    // the window.
    QVERIFY(env.dm.sessions.moveTo(2));
    SessionHistoryDialog w(env.prompter, env.dm, env.windows);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.windowTitle(), QStringLiteral("Net History"));
    QCOMPARE(env.dm.sessions.currentIndex(), 0);
    QCOMPARE(w.DBGrid1->currentIndex().row(), 0);
    QCOMPARE(w.DBGrid1->model()->rowCount(), 3);
    // The lower grid must have followed to the newest session, so its row count is that session's
    // number of check-ins.
    QCOMPARE(w.DBGrid2->model()->rowCount(), test::pastAtRow(0).checkins);
    QCOMPARE(visibleTitles(w.DBGrid1),
             QStringList({QStringLiteral("Date"), QStringLiteral("Net name"),
                          QStringLiteral("Net control"), QStringLiteral("Type"),
                          QStringLiteral("Start"), QStringLiteral("End")}));
    QCOMPARE(visibleTitles(w.DBGrid2),
             QStringList({QStringLiteral("Callsign"), QStringLiteral("Name"),
                          QStringLiteral("Location"), QStringLiteral("Chk Only"),
                          QStringLiteral("Traffic"), QStringLiteral("Member")}));

    // Nothing in either grid can be changed: no cell edits, no ticking.
    for (DataGrid* grid : {w.DBGrid1, w.DBGrid2}) {
        // The flags are tested cell by cell, since a single editable or tickable column would be
        // enough to change a record.
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                QVERIFY(
                    !(m->flags(m->index(r, c)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)));
    }
    const int traffic = 6; // after the hidden date and session
    // Counting from 0, the two hidden columns are followed by Callsign 2, Name 3, Location 4 and
    // Chk Only 5, which puts Traffic at 6. Its tick is still displayed although the user cannot
    // change it.
    QCOMPARE(w.DBGrid2->model()->index(0, traffic).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    w.DBGrid2->setFocus();
    w.DBGrid2->setCurrentIndex(w.DBGrid2->model()->index(0, 1));
    // Typing a character and pressing F2 are usual ways to open a cell editor; the cursor staying
    // in Browse shows that neither began an edit.
    QTest::keyClicks(w.DBGrid2, QStringLiteral("x"));
    QTest::keyClick(w.DBGrid2, Qt::Key_F2);
    QCOMPARE(env.dm.checkins.state(), data::TableCursor::State::Browse);
}

void TestSessionHistoryDialog::selectingOlderSessionMovesMainWindow()
{
    // False leaves the environment without past sessions; they are added further down through the
    // main window's data module.
    test::HistoryEnv env(false);
    // The main window works on a data module of its own over the same files.
    data::DataModule dm(env.ctx.paths, env.clock);
    dm.openDatabases();
    MainWindow main(env.ctx, dm);
    test::addPastSessions(main.dataModule(), env.clock);
    // Built on the main window's data module and not on env.dm. Sharing that cursor is what makes
    // a click here move the main window.
    SessionHistoryDialog w(env.prompter, main.dataModule(), env.windows);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Showing the window already selects row 0, so starting with row 2 makes each click a real
    // change of session.
    for (int row : {2, 1, 0}) {
        const test::PastSession& s = test::pastAtRow(row);
        clickRow(w.DBGrid1, row);
        QCOMPARE(main.dataModule().sessions.currentIndex(), row);
        QCOMPARE(main.datetxt->text(), QString::fromLatin1(s.date));
        QCOMPARE(main.netnametxt->text(), QString::fromLatin1(s.netname));
        QCOMPARE(main.controltxt->text(), QString::fromLatin1(s.control));
        QCOMPARE(main.sesslbl->text(), QString::fromLatin1(s.id));
        QCOMPARE(main.chkgrid->model()->rowCount(), s.checkins);
        QCOMPARE(w.DBGrid2->model()->rowCount(), s.checkins);
        // A matching row count could belong to another session, so the date in the first check-in
        // is compared as well.
        QCOMPARE(w.DBGrid2->model()->index(0, 0).data().toString(), QString::fromLatin1(s.date));
    }
}

void TestSessionHistoryDialog::popupMenuEditsAndDeletes()
{
    test::HistoryEnv env;
    SessionEditDialog editor(env.prompter, env.dm);
    // The history window finds its editor through this entry, so it is set before Edit Session is
    // triggered.
    env.windows.edsesfrm = &editor;
    SessionHistoryDialog w(env.prompter, env.dm, env.windows);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Separators are written as "-", so one comparison covers the entries, their order and the
    // place of the dividing line.
    QStringList items;
    for (QAction* a : w.sesmnu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, QStringList({QStringLiteral("Edit Session"), QStringLiteral("Delete Session"),
                                 QStringLiteral("-"), QStringLiteral("Print"),
                                 QStringLiteral("Save as PDF")}));

    // A right click on the sessions grid offers the menu.
    const QPoint at = w.DBGrid1->visualRect(w.DBGrid1->model()->index(0, 1)).center();
    // The event carries the same point twice, in viewport and in screen coordinates.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at,
                                w.DBGrid1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.DBGrid1->viewport(), &menuEvent);
    // This line is reached only if the menu opens without a blocking loop of its own; otherwise
    // sendEvent would not return.
    QTRY_VERIFY(w.sesmnu->isVisible());
    // An open pop-up menu takes the mouse input, so it has to be gone before the next click on the
    // grid.
    w.sesmnu->hide();

    // Edit Session: the editor, not modal, on the session selected.
    clickRow(w.DBGrid1, 1);
    w.edmnu->trigger();
    QTRY_VERIFY(editor.isVisible());
    QVERIFY(!editor.isModal());
    QCOMPARE(editor.contxt->text(), QString::fromLatin1(test::pastAtRow(1).control));
    QCOMPARE(editor.srvboxIndex(), 0); // GMRS
    editor.closeWindow();

    // Delete Session: the session selected goes once the warning is answered OK.
    w.delmnu->trigger();
    // Exactly one question was asked, and the prompter's answer let the deletion go ahead.
    QCOMPARE(env.prompter.warnings.size(), 1);
    QCOMPARE(w.DBGrid1->model()->rowCount(), 2);
    // A session that no longer exists gives an empty string.
    QCOMPARE(env.stored(test::pastAtRow(1).id, "session"), QString());
    // After row 1 of three is deleted, the cursor stands on the session that followed it, which
    // was row 2 before and is row 1 now.
    QCOMPARE(env.dm.sessions.text(QStringLiteral("session")),
             QString::fromLatin1(test::pastAtRow(2).id));
    QCOMPARE(w.DBGrid2->model()->rowCount(), test::pastAtRow(2).checkins);

    QTest::mouseClick(w.closebtn, Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void TestSessionHistoryDialog::emptyHistoryOpensNoEditor()
{
    test::HistoryEnv env(false);
    SessionEditDialog editor(env.prompter, env.dm);
    // An editor is registered even here, so that its staying hidden is due to the empty history
    // and not to a missing window.
    env.windows.edsesfrm = &editor;
    SessionHistoryDialog w(env.prompter, env.dm, env.windows);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // With no session to work on, both actions must do nothing: no window, no question, and no new
    // row begun by the cursor.
    w.edmnu->trigger();
    w.delmnu->trigger();
    QVERIFY(!editor.isVisible());
    QVERIFY(env.prompter.warnings.isEmpty());
    QVERIFY(env.dm.sessions.isEmpty());
    QCOMPARE(env.dm.sessions.state(), data::TableCursor::State::Browse);
}

void TestSessionHistoryDialog::editorWorksWhileHistoryIsModal()
{
    // Opened with the check-in tab's magnifier button the history is modal; the editor it
    // opens must still take the operator's keys and clicks.
    test::HistoryEnv env;
    const test::PastSession& s = test::pastAtRow(1);
    SessionEditDialog editor(env.prompter, env.dm);
    env.windows.edsesfrm = &editor;
    SessionHistoryDialog w(env.prompter, env.dm, env.windows);
    // Set before show, because Qt does not apply a change of modality to a window that is already
    // visible.
    w.setWindowModality(Qt::ApplicationModal);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    clickRow(w.DBGrid1, 1);
    w.edmnu->trigger();
    // The helpers below need the editor's native window, so its exposure is awaited first.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    // Sent through the window system on purpose. Keys sent straight to the box would arrive even
    // if the modal history blocked the editor.
    typeAsUser(editor.contxt, QStringLiteral(" jr"));
    QCOMPARE(editor.contxt->text(), QString::fromLatin1(s.control) + QStringLiteral(" jr"));
    clickAsUser(editor.savebtn);
    QTRY_VERIFY(!editor.isVisible());
    // The box kept " jr" as typed; proper case is applied on the way to the database, giving "
    // Jr".
    QCOMPARE(env.stored(s.id, "control"), QString::fromLatin1(s.control) + QStringLiteral(" Jr"));

    // Close works too, and the history takes clicks again once the editor is gone.
    w.edmnu->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // This "x" is typed only to be dropped by Close, so the value stored before must still be
    // there afterwards.
    typeAsUser(editor.contxt, QStringLiteral("x"));
    clickAsUser(editor.closebtn);
    QTRY_VERIFY(!editor.isVisible());
    QCOMPARE(env.stored(s.id, "control"), QString::fromLatin1(s.control) + QStringLiteral(" Jr"));
    // The click arrives only if the history is no longer blocked. Closing also hides the window,
    // which the change of modality below needs.
    clickAsUser(w.closebtn);
    QTRY_VERIFY(!w.isVisible());

    // Shown not modal, the history opens a plain editor beside it.
    w.setWindowModality(Qt::NonModal);
    w.show();
    w.edmnu->trigger();
    QVERIFY(editor.isVisible());
    // The same editor object was opened from the modal history before, so this also checks that no
    // modality is left over from then.
    QVERIFY(!editor.isModal());
    editor.closeWindow();
}

void TestSessionHistoryDialog::restoreAfterMinimiseIsNoNewShowing()
{
    test::HistoryEnv env;
    const test::PastSession& s = test::pastAtRow(2);
    SessionEditDialog editor(env.prompter, env.dm);
    env.windows.edsesfrm = &editor;
    SessionHistoryDialog w(env.prompter, env.dm, env.windows);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    clickRow(w.DBGrid1, 2);
    w.edmnu->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Left unsaved for most of the test; the later steps check that this text neither gets lost
    // nor reaches the database.
    QTest::keyClicks(editor.contxt, QStringLiteral(" unsaved"));
    QVERIFY(editor.holdsTyping());

    // Minimised and restored: still on the older session, the typing still unsaved.
    w.showMinimized();
    // The window system changes the state in its own time, so the test polls for it instead of
    // checking once.
    QTRY_VERIFY(w.isMinimized());
    w.showNormal();
    QTRY_VERIFY(!w.isMinimized());
    // Restoring can deliver a show event too. If it were taken for a new showing, the cursor would
    // jump to row 0 and the typed text would be gone.
    QCOMPARE(env.dm.sessions.currentIndex(), 2);
    QCOMPARE(editor.contxt->text(), QString::fromLatin1(s.control) + QStringLiteral(" unsaved"));
    QCOMPARE(env.stored(s.id, "control"), QString::fromLatin1(s.control));

    // Closed and opened anew while the editor holds typing: nothing is stored either.
    w.hide();
    w.show();
    // An ordinary showing goes to row 0, but moving the cursor would make the editor show another
    // session and lose the typing. While the editor holds typing, the cursor therefore stays on
    // row 2.
    QCOMPARE(env.dm.sessions.currentIndex(), 2);
    QCOMPARE(editor.contxt->text(), QString::fromLatin1(s.control) + QStringLiteral(" unsaved"));
    QCOMPARE(env.stored(s.id, "control"), QString::fromLatin1(s.control));

    // Once the edit is dropped, a new showing starts on the newest session again.
    editor.closeWindow();
    // The same hide and show as before, now with no typing held, so the cursor does go to the
    // newest session.
    w.hide();
    w.show();
    QCOMPARE(env.dm.sessions.currentIndex(), 0);
    QCOMPARE(env.stored(s.id, "control"), QString::fromLatin1(s.control));
}

void TestSessionHistoryDialog::editorBoxesAreNamedByTheirLabels()
{
    test::HistoryEnv env;
    SessionEditDialog editor(env.prompter, env.dm);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Each box is named by the label beside it.
    const QList<QPair<QLineEdit*, QString>> boxes{{editor.datetxt, QStringLiteral("Date")},
                                                  {editor.sestxt, QStringLiteral("Session Name")},
                                                  {editor.stxt, QStringLiteral("Start Time")},
                                                  {editor.contxt, QStringLiteral("Net Control")},
                                                  {editor.etxt, QStringLiteral("End Time")}};
    // This is the name a screen reader announces. Where a box has no accessible name of its own,
    // Qt takes it from the label that has the box as its buddy, so a label merely placed beside
    // the box would not be enough. The loop ends at the first box that fails.
    for (const auto& [box, name] : boxes)
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), name);
}

// The tests need a platform where windows can be exposed, minimised and restored, as several of
// them wait for these states.
QTEST_MAIN(TestSessionHistoryDialog)
#include "tst_sessionhistorydialog.moc"
