/*
 * Builds the window for entering nets, along with helper functions that the edit window for nets
 * uses too. The edits and the memo are bound to fields of the shared nets cursor, so what is typed
 * belongs to the cursor's pending row and not to the dialog. A showing begins a blank row,
 * saveNet() tidies and posts it, startAnotherNet() begins the next one and closeWindow() cancels
 * what is pending. The service type is the exception: it lives in the radio group and reaches the
 * row only in saveNet().
 */
#include "gui/people/addnetdialog.h"

#include "core/data/datamodule.h"
#include "core/session/netselection.h"
#include "core/text/texthelpers.h"
#include "gui/app/context.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/fieldwidgets.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vandrel::gui::netentry {

void addRow(QFormLayout* form, const QString& caption, QWidget* box)
{
    // The constructors call this before the form has a parent, so the label starts without one. It
    // gets its parent when the form is added to the window's layout.
    auto* label = new QLabel(caption, form->parentWidget());
    label->setBuddy(box);
    form->addRow(label, box);
}

// Hands the new button group back through the group reference, while the box is the return value
// and owns the group. No item starts checked, so checkedId() is -1 until the user or the caller
// picks one.
QGroupBox* serviceGroup(const QString& caption, const char* name, QButtonGroup*& group,
                        QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    group = new QButtonGroup(box);
    auto* gmrs = new QRadioButton(QStringLiteral("GMRS"), box);
    auto* ham = new QRadioButton(QStringLiteral("HAM"), box);
    group->addButton(gmrs, 0);
    group->addButton(ham, 1);
    auto* items = new QHBoxLayout(box);
    items->addWidget(gmrs);
    items->addWidget(ham);
    items->addStretch();
    return box;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Qt makes push buttons in a dialog auto-default, so one that gets the focus would take over
    // Enter. With that off, the default stays where setDefault() last put it.
    b->setAutoDefault(false);
    return b;
}

void properCaseInto(data::TableCursor& cursor, const QString& field, const QLineEdit* box)
{
    const QString text = propercase(box->text());
    // An untouched empty box leaves the field as it is (null), not an empty text.
    if (text != cursor.text(field))
        cursor.setValue(field, text);
}

void setUpNetBoxes(QLineEdit* nettxt, QLineEdit* contxt, QLineEdit* purtxt, QLineEdit* scedtxt,
                   QWidget* scrtxt)
{
    nettxt->setObjectName(QStringLiteral("nettxt"));
    // The name is checked against its stored length only when the net is saved.
    nettxt->setMaxLength(32767);
    contxt->setObjectName(QStringLiteral("contxt"));
    contxt->setMaxLength(60);
    purtxt->setObjectName(QStringLiteral("purtxt"));
    purtxt->setMaxLength(1000);
    scedtxt->setObjectName(QStringLiteral("scedtxt"));
    scedtxt->setMaxLength(255);
    scrtxt->setObjectName(QStringLiteral("scrtxt"));
}

} // namespace vandrel::gui::netentry

namespace vandrel::gui {

namespace nf = data::field::nets;

using namespace netentry;

// Members are initialised in the order of their declaration: servgroup becomes null first, then
// serviceGroup() fills it while servbox is made. Declaring servgroup after servbox would wipe the
// pointer again and break servboxIndex() and saveNet().
AddNetDialog::AddNetDialog(Context& /*ctx*/, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), nettxt(new FieldEdit(dm.nets, nf::name, this)),
      contxt(new FieldEdit(dm.nets, nf::controller, this)),
      purtxt(new FieldEdit(dm.nets, nf::purpose, this)),
      scedtxt(new FieldEdit(dm.nets, nf::schedule, this)),
      scrtxt(new FieldMemo(dm.nets, nf::script, this)),
      servbox(serviceGroup(QStringLiteral("Service Type"), "servbox", servgroup, this)),
      addbtn(button(QStringLiteral("Add Another"), "addbtn", this)),
      savebtn(button(QStringLiteral("Save"), "savebtn", this)),
      closebtn(button(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("addnetfrm"));
    setWindowTitle(QStringLiteral("Add NET Meetings"));

    setUpNetBoxes(nettxt, contxt, purtxt, scedtxt, scrtxt);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addRow(form, QStringLiteral("Net Name"), nettxt);
    addRow(form, QStringLiteral("Net Control"), contxt);
    addRow(form, QStringLiteral("Net Purpose"), purtxt);
    addRow(form, QStringLiteral("Schedule"), scedtxt);
    addRow(form, QStringLiteral("Script"), scrtxt);

    addbtn->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(addbtn);
    buttons->addWidget(savebtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(servbox);
    layout->addLayout(buttons);
    resize(640, 480);

    setEnterButton(this, savebtn);
    connect(savebtn, &QPushButton::clicked, this, &AddNetDialog::saveNet);
    connect(addbtn, &QPushButton::clicked, this, &AddNetDialog::startAnotherNet);
    connect(closebtn, &QPushButton::clicked, this, &AddNetDialog::closeWindow);
}

int AddNetDialog::servboxIndex() const
{
    return servgroup->checkedId();
}

void AddNetDialog::showEvent(QShowEvent* event)
{
    // Coming back from being minimised is no new showing.
    if (!event->spontaneous())
        prepareForShow();
    QDialog::showEvent(event);
}

// Save is enabled while a row is pending and Add Another once it is stored, so the user has one of
// the two at a time. The service group is left alone: after a HAM net the next one starts with HAM
// still checked.
void AddNetDialog::startRow()
{
    m_dm.nets.insert();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
    nettxt->setFocus();
}

void AddNetDialog::prepareForShow()
{
    startRow();
}

void AddNetDialog::saveNet()
{
    data::TableCursor& nets = m_dm.nets;
    properCaseInto(nets, nf::name, nettxt);
    properCaseInto(nets, nf::controller, contxt);
    properCaseInto(nets, nf::schedule, scedtxt);
    // The radio group has no binding, so its choice must be written before post(). With nothing
    // chosen the id passed on is -1.
    nets.setValue(nf::service, serviceTypeOfItem(servgroup->checkedId()));
    // When post() throws, the lines below are skipped, so Save stays enabled and Add Another stays
    // off for a second try.
    nets.post();
    addbtn->setEnabled(true);
    savebtn->setEnabled(false);
    // The net is stored: Enter now starts the next one.
    addbtn->setDefault(true);
    nets.refresh();
}

void AddNetDialog::startAnotherNet()
{
    startRow();
}

void AddNetDialog::closeWindow()
{
    m_dm.nets.cancel();
    // done() ends the dialog directly; calling reject() here would come straight back to this
    // method.
    done(QDialog::Rejected);
}

// QDialog calls this for Escape and for the title-bar button, so both drop the pending row just as
// Close does.
void AddNetDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
