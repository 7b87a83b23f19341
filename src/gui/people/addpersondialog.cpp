/*
 * Enters people one after another, and supplies the box helpers that the edit window shares. The
 * dialog moves data between its boxes and a PersonEntry: typed() gathers the boxes, the entry
 * looks up or stores, and showPerson displays what the entry then holds. When a save is refused or
 * fails, the boxes are left alone so that nothing typed is lost. prepareForShow must start a blank
 * entry before use; from then on Save and Add Another take turns being enabled and being the Enter
 * button.
 */
#include "gui/people/addpersondialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/licence/service.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/formparts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::gui::peopleentry {

// The column is an index into data::memberFields() and must exist there. A field length of 0 or
// less sets no limit and leaves Qt's default. Both windows use columns 0, 1, 2, 4 and 5; column 3
// has no edit.
QLineEdit* personEdit(int column, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (const int length = data::memberFields().at(column).length; length > 0)
        edit->setMaxLength(length);
    return edit;
}

// Captions and edits are matched by position alone, so callers must pass call sign, name,
// location, phone and handle in that order.
void addPersonRows(QFormLayout* form, QLineEdit* const (&edits)[5], QWidget* extra)
{
    static const char* const captions[] = {"Callsign", "Name", "Location", "Phone", "Handle"};
    for (int i = 0; i < 5; ++i) {
        // Both dialogs pass a form that is not yet in a window, so the parent is null here; Qt
        // parents the label once the form joins the dialog's layout.
        auto* label = new QLabel(QLatin1String(captions[i]), form->parentWidget());
        // QFormLayout makes a buddy by itself only when it is given the caption as text, not a
        // ready label.
        label->setBuddy(edits[i]);
        if (i == 0 && extra) {
            auto* row = new QHBoxLayout;
            row->addWidget(edits[i], 1);
            row->addWidget(extra);
            form->addRow(label, row);
        } else {
            form->addRow(label, edits[i]);
        }
    }
}

QString boxText(const QLineEdit* box)
{
    return box->text().isEmpty() ? QString() : box->text();
}

// Only the fields with a box are filled; the others, such as rowid, stay as a new Person has them.
// The result therefore does not tell which stored person is meant.
data::Person typedPerson(const PersonBoxes& boxes)
{
    data::Person p;
    p.callsign = boxText(boxes.callsign);
    p.name = boxText(boxes.name);
    p.location = boxText(boxes.location);
    p.phone = boxText(boxes.phone);
    p.handle = boxText(boxes.handle);
    p.current = boxes.current->isChecked();
    p.arrl = boxes.arrl->isChecked();
    return p;
}

// setChecked does not emit clicked, the signal both windows connect to ticked(), so showing a
// person never stores one.
void showPerson(const PersonBoxes& boxes, const data::Person& p)
{
    boxes.callsign->setText(p.callsign);
    boxes.name->setText(p.name);
    boxes.location->setText(p.location);
    boxes.phone->setText(p.phone);
    boxes.handle->setText(p.handle);
    boxes.current->setChecked(p.current);
    boxes.arrl->setChecked(p.arrl);
}

} // namespace vandrel::gui::peopleentry

namespace vandrel::gui {

using formparts::button;
using formparts::serviceGroup;
using peopleentry::personEdit;

// serviceGroup fills srvgroup through a reference while srvbox is being initialised. srvgroup must
// stay declared before srvbox in the class, or its nullptr initialiser would run afterwards and
// wipe the pointer.
AddPersonDialog::AddPersonDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_entry(dm),
      calltxt(personEdit(0, "calltxt", this)), nametxt(personEdit(1, "nametxt", this)),
      loctxt(personEdit(2, "loctxt", this)), phonetxt(personEdit(4, "phonetxt", this)),
      handletxt(personEdit(5, "handletxt", this)),
      membox(new QCheckBox(QStringLiteral("Member"), this)),
      arrlbox(new QCheckBox(QStringLiteral("ARRL"), this)),
      srvbox(serviceGroup(QStringLiteral("Radio service"), "srvbox", srvgroup, this)),
      srchbtn(new QToolButton(this)), savebtn(button(QStringLiteral("Save"), "savebtn", this)),
      addbtn(button(QStringLiteral("Add Another"), "addbtn", this)),
      closebtn(button(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("addpeepfrm"));
    setWindowTitle(QStringLiteral("Add People"));

    membox->setObjectName(QStringLiteral("membox"));
    arrlbox->setObjectName(QStringLiteral("arrlbox"));
    srchbtn->setObjectName(QStringLiteral("srchbtn"));
    srchbtn->setText(QStringLiteral("…"));
    srchbtn->setToolTip(QStringLiteral("Look up the call sign in the FCC licence data"));
    srchbtn->setAccessibleName(QStringLiteral("Look up licence"));
    // A tool button by default takes focus from Tab only. With StrongFocus a mouse press also
    // takes it from calltxt, so the service is guessed before the click starts the search.
    srchbtn->setFocusPolicy(Qt::StrongFocus);
    srvgroup->button(0)->setChecked(true);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    peopleentry::addPersonRows(form, {calltxt, nametxt, loctxt, phonetxt, handletxt}, srchbtn);
    auto* flags = new QHBoxLayout;
    flags->addWidget(membox);
    flags->addWidget(arrlbox);
    flags->addStretch();
    form->addRow(flags);

    addbtn->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(savebtn);
    buttons->addWidget(addbtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(srvbox);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 340);

    QWidget* order[] = {calltxt, srchbtn,  nametxt,
                        loctxt,  phonetxt, handletxt,
                        membox,  arrlbox,  srvgroup->button(0),
                        savebtn, addbtn,   closebtn};
    // Links neighbours pairwise: calltxt to srchbtn, srchbtn to nametxt and so on, 11 links for 12
    // widgets. Otherwise Tab would follow the order of creation, with srchbtn after the check
    // boxes.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setEnterButton(this, savebtn);
    calltxt->installEventFilter(this);
    for (QCheckBox* box : {membox, arrlbox})
        connectGuarded(m_prompter, box, &QCheckBox::clicked, this, &AddPersonDialog::ticked);
    connectGuarded(m_prompter, srchbtn, &QToolButton::clicked, this,
                   &AddPersonDialog::searchLicences);
    connectGuarded(m_prompter, savebtn, &QPushButton::clicked, this, &AddPersonDialog::savePerson);
    connectGuarded(m_prompter, addbtn, &QPushButton::clicked, this,
                   &AddPersonDialog::startAnotherPerson);
    connectGuarded(m_prompter, closebtn, &QPushButton::clicked, this,
                   &AddPersonDialog::closeWindow);
}

int AddPersonDialog::srvboxIndex() const
{
    return srvgroup->checkedId();
}

// Only observes the focus leaving the call sign; the event is passed on, so the edit still does
// its own focus handling.
bool AddPersonDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calltxt && event->type() == QEvent::FocusOut)
        lookUpTypedCall();
    return QDialog::eventFilter(watched, event);
}

data::Person AddPersonDialog::typed() const
{
    return peopleentry::typedPerson(
        {calltxt, nametxt, loctxt, phonetxt, handletxt, membox, arrlbox});
}

void AddPersonDialog::showPerson(const data::Person& p)
{
    peopleentry::showPerson({calltxt, nametxt, loctxt, phonetxt, handletxt, membox, arrlbox}, p);
}

// The entry must be restarted before its person is shown, or the boxes would get the previous one.
// The radio service is left as last chosen.
void AddPersonDialog::prepareForShow()
{
    m_entry.start();
    showPerson(m_entry.shown());
    calltxt->setFocus();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
}

void AddPersonDialog::lookUpTypedCall()
{
    // Whatever is not recognised as HAM selects GMRS.
    const bool ham = licence::serviceOfText(guessService(calltxt->text())) == licence::Service::Ham;
    srvgroup->button(ham ? 1 : 0)->setChecked(true);
}

void AddPersonDialog::searchLicences()
{
    // The service shown in the window's own group, guessed from the call sign or chosen.
    const PersonEntry::Lookup outcome = m_entry.lookup(
        typed(), srvboxIndex() == 1 ? licence::Service::Ham : licence::Service::Gmrs);
    // Without a match the boxes stay as typed; with one they are all refilled from the entry.
    if (!outcome.found) {
        m_prompter.message(outcome.message);
        return;
    }
    showPerson(m_entry.shown());
}

// The box has already changed when clicked arrives, so a refused change must be put back. If
// Member was just ticked and the store refuses, shown().current is still false and the tick is
// removed.
void AddPersonDialog::ticked()
{
    const data::Outcome o = m_entry.tick(membox->isChecked(), arrlbox->isChecked());
    if (o.status == data::Outcome::Status::Refused || o.status == data::Outcome::Status::Failed) {
        // The boxes show what is stored.
        membox->setChecked(m_entry.shown().current);
        arrlbox->setChecked(m_entry.shown().arrl);
        m_prompter.error(o.message);
    }
}

void AddPersonDialog::savePerson()
{
    const data::Outcome o = m_entry.save(typed());
    // Unchanged counts as success: saving a person who needs no change still moves on to Add
    // Another.
    if (o.status != data::Outcome::Status::Stored && o.status != data::Outcome::Status::Unchanged) {
        // Nothing is stored: the person stays as typed, to be corrected or saved again.
        m_prompter.error(o.message);
        return;
    }
    showPerson(m_entry.shown());
    addbtn->setEnabled(true);
    savebtn->setEnabled(false);
    // The person is stored: Enter now starts the next one.
    addbtn->setDefault(true);
}

void AddPersonDialog::startAnotherPerson()
{
    // The entry gets the boxes here too; unless the outcome is Stored or Unchanged, the current
    // person and the button states remain.
    const data::Outcome o = m_entry.another(typed());
    if (o.status != data::Outcome::Status::Stored && o.status != data::Outcome::Status::Unchanged) {
        m_prompter.error(o.message);
        return;
    }
    showPerson(m_entry.shown());
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
    calltxt->setFocus();
}

void AddPersonDialog::closeWindow()
{
    // Drops whatever was typed but not stored.
    m_entry.start();
    // Must be done(), not reject(): reject() is overridden to call this method, and the two would
    // call each other without end.
    done(QDialog::Rejected);
}

// QDialog sends Escape and the title-bar button here, so they drop the entry just as Close does.
void AddPersonDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
