// The session editor on a real net database: what Save stores, what Close drops.
#include "core/app/errors.h"
#include "gui/session/sessioneditdialog.h"
#include "gui/widgets/fieldwidgets.h"
#include "historyfixture.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using State = data::TableCursor::State;

namespace {

// Replaces the text of a box as an operator would: select all, then type.
void retype(QLineEdit* box, const QString& text)
{
    // Works for an empty text too: Backspace removes the selection on its own and keyClicks then
    // types nothing. The characters arrive one at a time through the box's own key handling, so a
    // length limit cuts the text just as it would for real typing, which setText would not show.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// The caption must match the button's text exactly, since the search compares whole strings. A
// caption that is not in the service type box gives null, and the callers use the result directly.
QRadioButton* radio(SessionEditDialog& w, const char* caption)
{
    for (QRadioButton* b : w.srvbox->findChildren<QRadioButton*>())
        if (b->text() == QLatin1String(caption))
            return b;
    return nullptr;
}

} // namespace

// Each test, and each data row of a test, builds its own HistoryEnv, so nothing stored by one is
// seen by the next and the order of the slots does not matter. The window is always built on the
// same data module whose cursor the test moves and checks.
class TestSessionEditDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once
    // for each row.
    void serviceTypeShownAndStored_data();
    void serviceTypeShownAndStored();
    void netControlStoredInProperCase_data();
    void netControlStoredInProperCase();
    void leavingWithoutSaveDropsTheEdit_data();
    void leavingWithoutSaveDropsTheEdit();
    void failedSaveKeepsWindowAndEdit();
    void anotherSessionShownStoresNothing();
    void chosenServiceTypeOutlivesLookingElsewhere();
};

void TestSessionEditDialog::serviceTypeShownAndStored_data()
{
    QTest::addColumn<QString>("before"); // servtyp stored in the session
    QTest::addColumn<QString>("shown");  // radio button selected when the window opens
    QTest::addColumn<QString>("choose"); // radio button clicked, or none
    QTest::addColumn<QString>("after");  // servtyp stored after Save
    QTest::addColumn<bool>("stores");    // whether Save stored the row

    // Save compares what is shown with what is stored. Here the stored type is empty and HAM is
    // shown, so a Save without any click still writes HAM.
    QTest::newRow("empty shows HAM and stores it") << ""
                                                   << "HAM"
                                                   << ""
                                                   << "HAM" << true;
    QTest::newRow("GMRS kept stores nothing") << "GMRS"
                                              << "GMRS"
                                              << ""
                                              << "GMRS" << false;
    // The comparison is case sensitive: "gmrs" counts as some other value, shows HAM and is
    // overwritten with HAM.
    QTest::newRow("only GMRS exactly is GMRS") << "gmrs"
                                               << "HAM"
                                               << ""
                                               << "HAM" << true;
    QTest::newRow("GMRS changed to HAM alone") << "GMRS"
                                               << "GMRS"
                                               << "HAM"
                                               << "HAM" << true;
    QTest::newRow("HAM changed to GMRS alone") << "HAM"
                                               << "HAM"
                                               << "GMRS"
                                               << "GMRS" << true;
}

void TestSessionEditDialog::serviceTypeShownAndStored()
{
    QFETCH(QString, before);
    QFETCH(QString, shown);
    QFETCH(QString, choose);
    QFETCH(QString, after);
    QFETCH(bool, stores);

    test::HistoryEnv env;
    // Row 1 and not the newest row 0, so that the index check at the end can tell the two outcomes
    // apart: 0 after a store, 1 when nothing was stored.
    const test::PastSession& s = test::pastAtRow(1);
    env.dm.netDb.scalar(QStringLiteral("UPDATE sessions SET servtyp = ? WHERE session = ?"),
                        {before, QString::fromLatin1(s.id)});
    // The UPDATE went straight to the database, past the cursor. Without the refresh the window
    // could open on the old servtyp.
    env.dm.sessions.refresh();
    QVERIFY(env.dm.sessions.moveTo(1));

    SessionEditDialog w(env.prompter, env.dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("edsesfrm"));
    QCOMPARE(w.srvbox->title(), QStringLiteral("Service type"));
    QVERIFY(!w.isModal());
    QVERIFY(radio(w, shown.toLatin1().constData())->isChecked());
    // With no choice the row tests only what the window selected by itself. A plain mouseClick
    // aims at the middle of the widget, which can lie outside the part of a wide radio button that
    // reacts, hence the explicit point.
    if (!choose.isEmpty())
        QTest::mouseClick(radio(w, choose.toLatin1().constData()), Qt::LeftButton, {},
                          QPoint(6, 8));              // on the indicator
    QCOMPARE(env.dm.sessions.state(), State::Browse); // choosing alone is no edit yet

    QTest::mouseClick(w.savebtn, Qt::LeftButton);

    // The window closes in both cases, also when there was nothing to store.
    QVERIFY(!w.isVisible());
    QCOMPARE(env.stored(s.id, "servtyp"), after);
    QCOMPARE(env.dm.sessions.state(), State::Browse);
    // A store shows the newest session again; without one the operator stays where he was.
    QCOMPARE(env.dm.sessions.currentIndex(), stores ? 0 : 1);
}

void TestSessionEditDialog::netControlStoredInProperCase_data()
{
    // The same edit is saved by two routes, the button and the Return key, and must give the same
    // row.
    QTest::addColumn<bool>("enter");
    QTest::newRow("Save") << false;
    QTest::newRow("Enter in a box") << true;
}

void TestSessionEditDialog::netControlStoredInProperCase()
{
    QFETCH(bool, enter);
    test::HistoryEnv env;
    const test::PastSession& s = test::pastAtRow(2);
    QVERIFY(env.dm.sessions.moveTo(2));
    SessionEditDialog w(env.prompter, env.dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.contxt->text(), QString::fromLatin1(s.control));

    // Mixed capitals on purpose: the stored name has each word start with a capital and go on in
    // small letters, so "JOHN" becomes "John" and "q." becomes "Q.".
    retype(w.contxt, QStringLiteral("JOHN q. PUBLIC"));
    // Typing edits the boxes, not the shown row.
    QCOMPARE(env.dm.sessions.state(), State::Browse);
    // Typed last so that the focus is in this box when the Return key is sent to it.
    retype(w.etxt, QStringLiteral("20:15"));
    if (enter)
        QTest::keyClick(w.etxt, Qt::Key_Return);
    else
        QTest::mouseClick(w.savebtn, Qt::LeftButton);

    QVERIFY(!w.isVisible());
    QCOMPARE(env.stored(s.id, "control"), QStringLiteral("John Q. Public"));
    QCOMPARE(env.stored(s.id, "etime"), QStringLiteral("20:15"));
    // One Save writes the typed boxes and the service type shown, even though no radio button was
    // touched.
    QCOMPARE(env.stored(s.id, "servtyp"), QStringLiteral("HAM")); // it had none
    // A field whose box was left alone keeps its value.
    QCOMPARE(env.stored(s.id, "netname"), QString::fromLatin1(s.netname));
}

void TestSessionEditDialog::leavingWithoutSaveDropsTheEdit_data()
{
    // Picks the branch of the switch in the test; 2 falls to the default branch.
    QTest::addColumn<int>("how");
    QTest::newRow("Close") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("title bar") << 2;
}

void TestSessionEditDialog::leavingWithoutSaveDropsTheEdit()
{
    QFETCH(int, how);

    test::HistoryEnv env;
    const test::PastSession& s = test::pastAtRow(1);
    QVERIFY(env.dm.sessions.moveTo(1));
    SessionEditDialog w(env.prompter, env.dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    retype(w.sestxt, QStringLiteral("Changed Net"));
    // The typed name is held by the box alone; the cursor still gives the stored one.
    QCOMPARE(env.dm.sessions.text(QStringLiteral("netname")), QString::fromLatin1(s.netname));

    switch (how) {
    case 0:
        QTest::mouseClick(w.closebtn, Qt::LeftButton);
        break;
    case 1:
        // Sent to the line edit that has the focus, so the key must get through the box to the
        // window.
        QTest::keyClick(w.sestxt, Qt::Key_Escape);
        break;
    default:
        // The title bar button ends in the same close event that close() sends.
        w.close();
    }

    QVERIFY(!w.isVisible());
    QCOMPARE(env.dm.sessions.state(), State::Browse);
    QCOMPARE(env.dm.sessions.currentIndex(), 1);
    // The hidden window already has the stored name back in its box, so a later showing cannot
    // bring the dropped text along.
    QCOMPARE(w.sestxt->text(), QString::fromLatin1(s.netname));
    // A later move of the cursor must not store the dropped edit either.
    QVERIFY(env.dm.sessions.first());
    QCOMPARE(env.stored(s.id, "netname"), QString::fromLatin1(s.netname));
}

void TestSessionEditDialog::failedSaveKeepsWindowAndEdit()
{
    test::HistoryEnv env;
    // There is no moveTo here: the test relies on a fresh environment standing on row 0, the
    // session checked below.
    const test::PastSession& s = test::pastAtRow(0);
    SessionEditDialog w(env.prompter, env.dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The date box takes more than the field holds; the store says so.
    retype(w.datetxt, QStringLiteral("July 3rd, 2026"));
    // 14 characters, against the 10 the field can hold, so the refusal has to come from the store.
    QCOMPARE(w.datetxt->text(), QStringLiteral("July 3rd, 2026"));
    // The other boxes stop at what their fields hold.
    retype(w.stxt, QStringLiteral("19:00:00 PM"));
    // Eleven characters were typed and the box stopped after eight, dropping " PM".
    QCOMPARE(w.stxt->text(), QStringLiteral("19:00:00"));

    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    // The prompter collects messages in a list, so the test can read the exact text and count the
    // errors.
    QCOMPARE(env.prompter.errors, QStringList{QStringLiteral("Date is longer than 10 characters")});
    QVERIFY(w.isVisible());
    QCOMPARE(w.datetxt->text(), QStringLiteral("July 3rd, 2026"));
    // The failed store must not leave the row in an edit state, or a later cursor move could try
    // to store it again.
    QCOMPARE(env.dm.sessions.state(), State::Browse);
    QCOMPARE(env.stored(s.id, "date"), QString::fromLatin1(s.date));

    // Corrected, it stores.
    retype(w.datetxt, QStringLiteral("07/04/2026"));
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    // The list still holds the first error, so a size of 1 means the second Save added none.
    QCOMPARE(env.prompter.errors.size(), 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(env.stored(s.id, "date"), QStringLiteral("07/04/2026"));
    // The start time typed before the failed Save was kept in its box and goes in with the
    // corrected date.
    QCOMPARE(env.stored(s.id, "stime"), QStringLiteral("19:00:00"));
}

void TestSessionEditDialog::anotherSessionShownStoresNothing()
{
    // Typed into, not saved, and another session shown meanwhile (History, or the list moving
    // for another station's net): nothing is stored, and the boxes show that session.
    test::HistoryEnv env;
    const test::PastSession& typed = test::pastAtRow(1);
    const test::PastSession& other = test::pastAtRow(2);
    QVERIFY(env.dm.sessions.moveTo(1));
    SessionEditDialog w(env.prompter, env.dm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    retype(w.sestxt, QStringLiteral("Changed Net"));
    QVERIFY(env.dm.sessions.moveTo(2));
    // Checked right after the move and again after Save, because either step could write the typed
    // name.
    QCOMPARE(env.stored(typed.id, "netname"), QString::fromLatin1(typed.netname));
    QCOMPARE(w.sestxt->text(), QString::fromLatin1(other.netname));
    // Save now works on the session at row 2, so the typed name must end up in neither row.
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    QCOMPARE(env.stored(typed.id, "netname"), QString::fromLatin1(typed.netname));
    QCOMPARE(env.stored(other.id, "netname"), QString::fromLatin1(other.netname));
}

void TestSessionEditDialog::chosenServiceTypeOutlivesLookingElsewhere()
{
    test::HistoryEnv env;
    const test::PastSession& s = test::pastAtRow(0); // HAM
    // A second top-level window, needed to take the activation away from the editor.
    QWidget elsewhere;
    elsewhere.show();
    SessionEditDialog w(env.prompter, env.dm);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(radio(w, "HAM")->isChecked());
    QTest::mouseClick(radio(w, "GMRS"), Qt::LeftButton, {}, QPoint(6, 8));

    // Another window looked at, and the editor minimised and restored: the choice stays.
    elsewhere.activateWindow();
    // Activation is up to the window system and arrives later. Without the wait the editor might
    // never have lost it, and the check would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(radio(w, "GMRS")->isChecked());
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
    w.showNormal();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(radio(w, "GMRS")->isChecked());

    // Another session picked meanwhile shows its own type.
    QVERIFY(env.dm.sessions.moveTo(1)); // GMRS
    // Going to row 1 and back drops the unsaved GMRS choice, although the cursor ends on the row
    // where it began.
    QVERIFY(env.dm.sessions.moveTo(0));
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(radio(w, "HAM")->isChecked());

    QTest::mouseClick(radio(w, "GMRS"), Qt::LeftButton, {}, QPoint(6, 8));
    // The choice must also be stored when another window was active between the click and Save.
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QTest::mouseClick(w.savebtn, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(env.stored(s.id, "servtyp"), QStringLiteral("GMRS"));

    // Shown anew, it starts from what is stored.
    QVERIFY(env.dm.sessions.moveTo(2)); // no type: HAM
    // The same window object is shown again; its last choice was GMRS, so HAM can only come from
    // the session now current.
    w.show();
    QVERIFY(radio(w, "HAM")->isChecked());
}

// QTEST_MAIN supplies the application object the widgets need. The moc include follows because a
// Q_OBJECT class declared in a .cpp file needs its generated code compiled in here.
QTEST_MAIN(TestSessionEditDialog)
#include "tst_sessioneditdialog.moc"
