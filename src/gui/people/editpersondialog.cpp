/*
 * Builds the window that edits the current person of the shared members cursor. Showing it opens a
 * fresh edit on that row, and the bound edits and check boxes change the row directly. A tick can
 * store the row in the middle of the edit, so the window reopens the edit after each tick and
 * savePerson() copes with a row that is already stored. Saving posts and re-reads the roster;
 * closing cancels what is still pending.
 */
#include "gui/people/editpersondialog.h"

#include "core/data/datamodule.h"
#include "gui/app/guard.h"
#include "gui/people/addpersondialog.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/fieldwidgets.h"
#include "gui/widgets/formparts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace mf = data::field::members;

using formparts::button;

EditPersonDialog::EditPersonDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_dm(dm),
      calltxt(new FieldEdit(dm.members, mf::callsign, this)),
      nametxt(new FieldEdit(dm.members, mf::name, this)),
      loctxt(new FieldEdit(dm.members, mf::location, this)),
      phonetxt(new FieldEdit(dm.members, mf::phone, this)),
      handletxt(new FieldEdit(dm.members, mf::handle, this)),
      DBCheckBox1(new FieldCheckBox(dm.members, mf::current, QStringLiteral("Member"), this)),
      DBCheckBox2(new FieldCheckBox(dm.members, mf::arrl, QStringLiteral("ARRL"), this)),
      savebtn(button(QStringLiteral("Save"), "savebtn", this)),
      closebtn(button(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("edpeepfrm"));
    setWindowTitle(QStringLiteral("Edit People"));

    calltxt->setObjectName(QStringLiteral("calltxt"));
    nametxt->setObjectName(QStringLiteral("nametxt"));
    loctxt->setObjectName(QStringLiteral("loctxt"));
    phonetxt->setObjectName(QStringLiteral("phonetxt"));
    handletxt->setObjectName(QStringLiteral("handletxt"));
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox2->setObjectName(QStringLiteral("DBCheckBox2"));

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // No extra widget is passed, so the call-sign row holds just its edit, as the other four do.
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
    // Eight links chain the nine widgets, so Tab follows the list above whatever order they were
    // created in.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The window holds its person in edit mode until Save or Close, also after a tick has
    // stored the row.
    for (FieldCheckBox* box : {DBCheckBox1, DBCheckBox2}) {
        box->setKeyFields({mf::callsign, mf::name});
        // The box connected its own click handler in its constructor, so that one runs first: it
        // writes the flag and, if this stored the row, finds the person again by call sign and
        // name. Only then does this handler reopen the edit, on the right row. With the order
        // reversed, the store would end the edit just opened.
        connectGuarded(m_prompter, box, &QCheckBox::clicked, this, [this] {
            if (!m_dm.members.isEditing())
                m_dm.members.edit();
        });
    }
    setEnterButton(this, savebtn);
    connectGuarded(m_prompter, savebtn, &QPushButton::clicked, this, &EditPersonDialog::savePerson);
    connectGuarded(m_prompter, closebtn, &QPushButton::clicked, this,
                   &EditPersonDialog::closeWindow);
}

void EditPersonDialog::prepareForShow()
{
    data::TableCursor& members = m_dm.members;
    // Whatever is still pending on the shared cursor is dropped first, so the edit starts from the
    // stored row and not from leftovers.
    members.cancel();
    members.edit();
    calltxt->setFocus();
}

void EditPersonDialog::savePerson()
{
    data::TableCursor& members = m_dm.members;
    // Ticking Member or ARRL has stored the row already; with nothing typed since, there is
    // nothing left to store.
    if (members.isEditing()) {
        // An incomplete person stays in the window, as typed, to be completed.
        if (const QString problem = members.tryPost(); !problem.isEmpty()) {
            m_prompter.error(problem);
            return;
        }
    }
    // Reached after a successful post and also when there was nothing to post, so the roster is
    // re-read in both cases. A failed post returns above with the window open and the edit still
    // pending.
    members.refresh();
    done(QDialog::Accepted);
}

// Drops only the edit open at this moment; a flag that a tick has already stored is no longer part
// of it.
void EditPersonDialog::closeWindow()
{
    m_dm.members.cancel();
    done(QDialog::Rejected);
}

// Sends Escape and the title-bar button through closeWindow(), so the members cursor does not stay
// in edit mode after the window is gone.
void EditPersonDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
