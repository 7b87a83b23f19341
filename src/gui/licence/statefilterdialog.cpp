/*
 * Asks for up to four state abbreviations and returns them as a list, or nothing when the operator
 * cancels. choose() runs the window, and showing it empties the boxes, so each run starts blank.
 * OK and Enter lead to acceptStates(), which gathers the usable entries into m_states. Cancel, Esc
 * and closing the window go through reject(), which clears everything.
 */
#include "gui/licence/statefilterdialog.h"

#include "core/text/texthelpers.h"
#include "gui/widgets/notelabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The width limits only the look: longer text can still be typed, and acceptStates() leaves it
// out.
QLineEdit* box(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(80);
    return e;
}

} // namespace

StateFilterDialog::StateFilterDialog(QWidget* parent)
    : QDialog(parent), Label1(label(this, "Label1", QStringLiteral("Choice #1"))),
      Label2(label(this, "Label2", QStringLiteral("Choice #2"))),
      Label3(label(this, "Label3", QStringLiteral("Choice #3"))),
      Label4(label(this, "Label4", QStringLiteral("Choice #4"))), st1(box(this, "st1")),
      st2(box(this, "st2")), st3(box(this, "st3")), st4(box(this, "st4")),
      Label5(new NoteLabel(
          QStringLiteral("In case you are near a state border or borders, you can "
                         "choose up to 4 states to include in you database. The fewer "
                         "you choose the smaller your database will be and the faster "
                         "searches will be. Use the 2 character abbreviation for each "
                         "state you want to include."),
          this)),
      okbtn(new QPushButton(QStringLiteral("OK"), this)),
      cancelbtn(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("statefrm"));
    setWindowTitle(QStringLiteral("State choices"));
    setModal(true);

    // The buddy ties each caption to its box, which gives the box a name for screen readers.
    Label1->setBuddy(st1);
    Label2->setBuddy(st2);
    Label3->setBuddy(st3);
    Label4->setBuddy(st4);

    Label5->setWordWrap(true);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setMinimumWidth(300);

    okbtn->setObjectName(QStringLiteral("okbtn"));
    cancelbtn->setObjectName(QStringLiteral("cancelbtn"));
    // Enter is handled by the window itself (keyPressEvent), not by a default button.
    okbtn->setAutoDefault(false);
    cancelbtn->setAutoDefault(false);

    auto* grid = new QGridLayout;
    const QList<QPair<QLabel*, QLineEdit*>> rows{
        {Label1, st1}, {Label2, st2}, {Label3, st3}, {Label4, st4}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows[r].first, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }

    auto* top = new QHBoxLayout;
    top->addLayout(grid);
    top->addWidget(Label5, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okbtn);
    buttons->addWidget(cancelbtn);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    setTabOrder(st1, st2);
    setTabOrder(st2, st3);
    setTabOrder(st3, st4);
    setTabOrder(st4, okbtn);
    setTabOrder(okbtn, cancelbtn);

    connect(okbtn, &QPushButton::clicked, this, &StateFilterDialog::acceptStates);
    connect(cancelbtn, &QPushButton::clicked, this, &StateFilterDialog::cancelChoice);
}

void StateFilterDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepareForShow();
}

// An empty list and no value differ: OK with nothing usable gives an empty list, cancelling gives
// no value.
std::optional<QStringList> StateFilterDialog::choose()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_states;
}

// Clears the stored list along with the boxes, so the states of an earlier run cannot be returned
// by a later one.
void StateFilterDialog::clearChoices()
{
    for (QLineEdit* e : {st1, st2, st3, st4})
        e->clear();
    m_states.clear();
}

void StateFilterDialog::prepareForShow()
{
    clearChoices();
    st1->setFocus();
}

void StateFilterDialog::acceptStates()
{
    QStringList states;
    // Entries of any other length are dropped without a message, and spaces are not trimmed. With
    // "ny", an empty box, "Ohio" and "pa", the second and third are 0 and 4 bytes long, so only
    // the first and last are kept. A state entered twice is listed twice.
    for (QLineEdit* e : {st1, st2, st3, st4}) {
        // Two bytes as the file stores text: two letters for the input asked for.
        if (e->text().toUtf8().size() == 2)
            states << uppercase(e->text());
    }
    // Replaces the list as a whole, so nothing from an earlier run is mixed in.
    m_states = states;
    accept();
}

void StateFilterDialog::cancelChoice()
{
    reject();
}

// QDialog calls this virtual method for Esc and for closing the window, so overriding it covers
// those as well as the Cancel button.
void StateFilterDialog::reject()
{
    clearChoices();
    QDialog::reject();
}

void StateFilterDialog::keyPressEvent(QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the number pad. Returning here keeps
    // both from QDialog; other keys, Esc among them, still reach it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        acceptStates();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vandrel::gui
