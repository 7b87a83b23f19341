/*
 * Opens the prompter's windows, answers them as an operator would, and checks what each call
 * returns and what was on screen. A prompter call blocks in its own event loop until the window
 * closes, so a test must queue its answer with whenModal first and make the call second. The
 * answer then runs inside that call, reads the open window, presses a button, and leaves what it
 * saw in locals of the test, which are compared once the call has returned. Tests that ask several
 * questions keep one prompter, so that state left by an earlier question would show.
 */
#include "gui/app/widgetprompter.h"
#include "gui/session/confirmdialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using vandrel::gui::ConfirmDialog;
using vandrel::gui::WidgetPrompter;

namespace {

// Runs answer on the modal window as soon as one is open. A failed check inside answer
// closes the window so that the test ends instead of waiting for ever.
void whenModal(std::function<void(QWidget*)> answer)
{
    // A zero timer fires only when an event loop runs, here the one inside the prompter call. The
    // caller's locals captured by reference are still alive then, because the caller is blocked in
    // that call.
    QTimer::singleShot(0, [answer = std::move(answer)]() mutable {
        QWidget* modal = nullptr;
        // On timeout the macro fails the test and returns from this lambda, so answer is never
        // handed a null window.
        QTRY_VERIFY_WITH_TIMEOUT((modal = QApplication::activeModalWidget()) != nullptr, 5000);
        answer(modal);
        if (QTest::currentTestFailed() && modal->isVisible())
            modal->close();
    });
}

// Takes either the word "escape" or the object name of a button, which must exist in that window.
void press(QWidget* modal, const QString& how)
{
    if (how == u"escape"_s)
        QTest::keyClick(modal, Qt::Key_Escape);
    else
        QTest::mouseClick(modal->findChild<QPushButton*>(how), Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data fills the table for
// the slot whose name it extends.
class TestWidgetPrompter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void warningWindow();
    void warningOutcome_data();
    void warningOutcome();
    void enterAnswersOkUnlessDeleting();
    void messageBox();
    void errorBox();
    void directionMarksEndWithTheirLine_data();
    void directionMarksEndWithTheirLine();
};

// Builds the form directly, without a prompter and without showing it. The children are found by
// object name, so renaming one breaks this test.
void TestWidgetPrompter::warningWindow()
{
    ConfirmDialog form;
    QCOMPARE(form.windowTitle(), u"Warning"_s);
    QCOMPARE(form.findChild<QLabel*>(u"attlbl"_s)->text(), u"Attention!"_s);
    QVERIFY(form.findChild<QLabel*>(u"msglbl"_s)->wordWrap());
    QCOMPARE(form.findChild<QPushButton*>(u"okbtn"_s)->text(), u"OK"_s);
    QCOMPARE(form.findChild<QPushButton*>(u"cancelbtn"_s)->text(), u"Cancel"_s);
    QVERIFY(form.minimumWidth() >= 593);
    QVERIFY(form.minimumHeight() >= 240);
    // A title but no title-bar buttons: the answer comes from OK or Cancel.
    const Qt::WindowFlags flags = form.windowFlags();
    // CustomizeWindowHint switches off the default title-bar hints, which is why the title has to
    // be asked for by its own flag.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
}

// Outcome 1 stands for OK and 2 for Cancel.
void TestWidgetPrompter::warningOutcome_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("outcome");
    QTest::newRow("OK") << u"okbtn"_s << 1;
    QTest::newRow("Cancel") << u"cancelbtn"_s << 2;
    QTest::newRow("Escape counts as Cancel") << u"escape"_s << 2;
}

void TestWidgetPrompter::warningOutcome()
{
    QFETCH(QString, how);
    QFETCH(int, outcome);

    QWidget owner;
    WidgetPrompter prompter(&owner);
    const QString text = u"Delete the selected check-in?"_s;

    // The same window is shown again: an earlier, different answer must not leak through.
    const QString other = how == u"okbtn"_s ? u"cancelbtn"_s : u"okbtn"_s;
    whenModal([&](QWidget* modal) { press(modal, other); });
    // In the OK row this first question is cancelled and gives 2, then the second gives 1; in the
    // other two rows it is 1, then 2. A stale outcome can therefore never match the expected one.
    QCOMPARE(prompter.warning(u"Earlier question"_s), outcome == 1 ? 2 : 1);

    QString shown;
    whenModal([&](QWidget* modal) {
        QCOMPARE(modal, prompter.warnfrm());
        shown = modal->findChild<QLabel*>(u"msglbl"_s)->text();
        press(modal, how);
    });
    QCOMPARE(prompter.warning(text), outcome);
    QCOMPARE(shown, text);
    QCOMPARE(prompter.warnfrm()->outcome(), outcome);
    QVERIFY(!prompter.warnfrm()->isVisible());
}

void TestWidgetPrompter::enterAnswersOkUnlessDeleting()
{
    QWidget owner;
    WidgetPrompter prompter(&owner);
    const auto enter = [](QWidget* modal) {
        // Return goes to the widget with the focus, as a real key press would, or to the window
        // when nothing in it has the focus.
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_Return);
    };
    // A delete asked after an ordinary question, and an ordinary question after a delete: the
    // one window must not keep the other's default.
    whenModal(enter);
    QCOMPARE(prompter.warning(u"End the running net?"_s), 1);
    QString shown;
    whenModal([&](QWidget* modal) {
        shown = modal->findChild<QLabel*>(u"msglbl"_s)->text();
        // Checked before Enter is pressed: if it fails, the lambda returns here and whenModal
        // closes the window.
        QVERIFY(modal->findChild<QPushButton*>(u"cancelbtn"_s)->isDefault());
        enter(modal);
    });
    QCOMPARE(prompter.confirmDelete(u"Delete K9XYZ?"_s), 2);
    QCOMPARE(shown, u"Delete K9XYZ?"_s);
    whenModal(enter);
    QCOMPARE(prompter.warning(u"End the running net?"_s), 1);
    // OK still deletes when the operator chooses it.
    whenModal([](QWidget* modal) { press(modal, u"okbtn"_s); });
    QCOMPARE(prompter.confirmDelete(u"Delete K9XYZ?"_s), 1);
}

void TestWidgetPrompter::messageBox()
{
    WidgetPrompter prompter;
    QString caption, text;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        QCOMPARE(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    prompter.message(u"All files have been reset."_s);
    QCOMPARE(caption, u"Vandrel"_s);
    QCOMPARE(text, u"All files have been reset."_s);
}

void TestWidgetPrompter::errorBox()
{
    WidgetPrompter prompter;
    QString text;
    // Starts as NoIcon, so an answer that never ran cannot pass for a critical box.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    prompter.error(u"Cannot create \"/x/y\""_s);
    QCOMPARE(text, u"Cannot create \"/x/y\""_s);
    QCOMPARE(icon, QMessageBox::Critical);
}

void TestWidgetPrompter::directionMarksEndWithTheirLine_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("message") << u"message"_s;
    QTest::newRow("error") << u"error"_s;
    QTest::newRow("warning") << u"warning"_s;
    QTest::newRow("delete question") << u"delete"_s;
}

void TestWidgetPrompter::directionMarksEndWithTheirLine()
{
    // A text not isolated where it was put into the message (a name with an override, a stray
    // closing mark): what it opened is closed at its line's end, what it closes is dropped.
    QFETCH(QString, how);
    WidgetPrompter prompter;
    QString shown;
    whenModal([&](QWidget* modal) {
        // Message boxes come from message and error, the form with msglbl from the two questions;
        // one answer serves both kinds.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            shown = modal->findChild<QLabel*>(u"msglbl"_s)->text();
            QCOMPARE(modal->accessibleDescription(), shown);
            press(modal, u"okbtn"_s);
        }
    });
    const QString text = u"Delete \u202EW1AW?\n\u2069Line two"_s;
    if (how == u"message"_s)
        prompter.message(text);
    else if (how == u"error"_s)
        prompter.error(text);
    else if (how == u"warning"_s)
        prompter.warning(text);
    else
        prompter.confirmDelete(text);
    // U+202E opens an override on the first line, so U+202C is added before the line break to
    // close it. U+2069 closes an isolate that was never opened, so it is gone from the start of
    // the second line.
    QCOMPARE(shown, u"Delete \u202EW1AW?\u202C\nLine two"_s);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
