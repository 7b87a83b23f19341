/*
 * Edits one person of the roster, using the box helpers of the add window. editPerson remembers
 * only the row id; prepareForShow reads that person afresh from the people model, hands it to
 * m_entry and fills the boxes from there. Saves and ticks go through the entry, which answers with
 * an outcome: a stored or unchanged save closes the window, anything else keeps it open with the
 * text as typed. Call editPerson before showing, since the window works on the id set last.
 */
#include "gui/people/editpersondialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/data/peoplemodel.h"
#include "gui/app/guard.h"
#include "gui/people/addpersondialog.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/formparts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

using formparts::button;
using peopleentry::personEdit;

EditPersonDialog::EditPersonDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_dm(dm), m_entry(dm),
      calltxt(personEdit(0, "calltxt", this)), nametxt(personEdit(1, "nametxt", this)),
      loctxt(personEdit(2, "loctxt", this)), phonetxt(personEdit(4, "phonetxt", this)),
      handletxt(personEdit(5, "handletxt", this)),
      DBCheckBox1(new QCheckBox(QStringLiteral("Member"), this)),
      DBCheckBox2(new QCheckBox(QStringLiteral("ARRL"), this)),
      savebtn(button(QStringLiteral("Save"), "savebtn", this)),
      closebtn(button(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("edpeepfrm"));
    setWindowTitle(QStringLiteral("Edit People"));
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox2->setObjectName(QStringLiteral("DBCheckBox2"));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    peopleentry::addPersonRows(form, {calltxt, nametxt, loctxt, phonetxt, handletxt});
    auto* flags = new QHBoxLayout;
    flags->addWidget(DBCheckBox1);
    flags->addWidget(DBCheckBox2);
    flags->addStretch();
    form->addRow(flags);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(savebtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 280);

    QWidget* order[] = {calltxt,     nametxt,     loctxt,  phonetxt, handletxt,
                        DBCheckBox1, DBCheckBox2, savebtn, closebtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Connected to clicked rather than toggled, so the setChecked calls in showPerson and ticked()
    // do not store anything.
    for (QCheckBox* box : {DBCheckBox1, DBCheckBox2})
        connectGuarded(m_prompter, box, &QCheckBox::clicked, this, &EditPersonDialog::ticked);
    setEnterButton(this, savebtn);
    connectGuarded(m_prompter, savebtn, &QPushButton::clicked, this, &EditPersonDialog::savePerson);
    connectGuarded(m_prompter, closebtn, &QPushButton::clicked, this,
                   &EditPersonDialog::closeWindow);
}

void EditPersonDialog::editPerson(const std::optional<data::Person>& person)
{
    // Row id 0 stands for no person; prepareForShow then starts a new one.
    m_person = person ? person->rowid : 0;
    // A window already open gets no new showing, so it is refilled at once, replacing what its
    // boxes held; a hidden one is filled when shown.
    if (isVisible())
        prepareForShow();
}

void EditPersonDialog::prepareForShow()
{
    // The person as the roster holds it now: another station may have changed it since it
    // was chosen, or removed it (then the window starts a new person).
    const data::PeopleModel& people = m_dm.people();
    // A negative row covers both cases without a person to edit: id 0, which is not looked up, and
    // an id the model no longer finds.
    const int row = m_person != 0 ? people.rowOf(m_person) : -1;
    if (row >= 0)
        m_entry.edit(people.personAt(row));
    else
        m_entry.start();
    showPerson(m_entry.shown());
    calltxt->setFocus();
}

// Carries no row id from the boxes; which person is being edited is known to m_entry from edit()
// or start().
data::Person EditPersonDialog::typed() const
{
    return peopleentry::typedPerson(
        {calltxt, nametxt, loctxt, phonetxt, handletxt, DBCheckBox1, DBCheckBox2});
}

void EditPersonDialog::showPerson(const data::Person& p)
{
    peopleentry::showPerson(
        {calltxt, nametxt, loctxt, phonetxt, handletxt, DBCheckBox1, DBCheckBox2}, p);
}

void EditPersonDialog::ticked()
{
    const data::Outcome o = m_entry.tick(DBCheckBox1->isChecked(), DBCheckBox2->isChecked());
    if (o.status == data::Outcome::Status::Refused || o.status == data::Outcome::Status::Failed) {
        // The click has already flipped the box, so both are set back to what the entry holds.
        DBCheckBox1->setChecked(m_entry.shown().current);
        DBCheckBox2->setChecked(m_entry.shown().arrl);
        m_prompter.error(o.message);
    }
}

void EditPersonDialog::savePerson()
{
    const data::Outcome o = m_entry.save(typed());
    if (o.status != data::Outcome::Status::Stored && o.status != data::Outcome::Status::Unchanged) {
        // An incomplete or refused person stays in the window, as typed, to be completed.
        m_prompter.error(o.message);
        return;
    }
    // A person started as new has a row id only after the store. If m_person was 0 and the entry
    // now shows 57, the next showing finds row id 57 instead of starting another blank person.
    m_person = m_entry.shown().rowid;
    done(QDialog::Accepted);
}

// Typed text needs no undoing, as prepareForShow refills the boxes at the next showing. done() is
// used because reject() calls this method and would recurse.
void EditPersonDialog::closeWindow()
{
    done(QDialog::Rejected);
}

void EditPersonDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
