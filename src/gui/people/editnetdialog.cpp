/*
 * Builds the window that edits the nets cursor's current row, using the row, group and button
 * helpers shared with the window for adding nets. A showing puts the row into edit mode and copies
 * its service type to the radio group. From there saveNet() posts the row or closeWindow() cancels
 * it, and both end the dialog.
 */
#include "gui/people/editnetdialog.h"

#include "core/data/datamodule.h"
#include "core/session/netselection.h"
#include "gui/app/context.h"
#include "gui/people/addnetdialog.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/fieldwidgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace nf = data::field::nets;

using namespace netentry;

// serviceGroup() fills srvgroup while srvbox is being made, so srvgroup has to stay declared ahead
// of srvbox. Otherwise its null initialiser would run afterwards and wipe the pointer.
EditNetDialog::EditNetDialog(Context& /*ctx*/, data::DataModule& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), nettxt(new FieldEdit(dm.nets, nf::name, this)),
      contxt(new FieldEdit(dm.nets, nf::controller, this)),
      purtxt(new FieldEdit(dm.nets, nf::purpose, this)),
      scedtxt(new FieldEdit(dm.nets, nf::schedule, this)),
      scrtxt(new FieldMemo(dm.nets, nf::script, this)),
      srvbox(serviceGroup(QStringLiteral("Service type"), "srvbox", srvgroup, this)),
      savebtn(button(QStringLiteral("Save"), "savebtn", this)),
      closebtn(button(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("ednetfrm"));
    setWindowTitle(QStringLiteral("Edite Net Meeting"));

    setUpNetBoxes(nettxt, contxt, purtxt, scedtxt, scrtxt);
    // Script lines are kept as written, so long ones scroll sideways rather than wrap.
    scrtxt->setLineWrapMode(QPlainTextEdit::NoWrap);
    scrtxt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrtxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    addRow(form, QStringLiteral("Net Name"), nettxt);
    addRow(form, QStringLiteral("Net Control"), contxt);
    addRow(form, QStringLiteral("Net Purpose"), purtxt);
    addRow(form, QStringLiteral("Schedule"), scedtxt);
    addRow(form, QStringLiteral("Script"), scrtxt);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(savebtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(srvbox);
    layout->addLayout(buttons);
    resize(640, 480);

    setEnterButton(this, savebtn);
    connect(savebtn, &QPushButton::clicked, this, &EditNetDialog::saveNet);
    connect(closebtn, &QPushButton::clicked, this, &EditNetDialog::closeWindow);
}

// Gives -1 until the first showing, because nothing is checked before prepareForShow() reads the
// row.
int EditNetDialog::srvboxIndex() const
{
    return srvgroup->checkedId();
}

void EditNetDialog::showEvent(QShowEvent* event)
{
    // Coming back from being minimised is no new showing.
    if (!event->spontaneous())
        prepareForShow();
    QDialog::showEvent(event);
}

void EditNetDialog::prepareForShow()
{
    m_dm.nets.edit();
    nettxt->setFocus();
    // Needed when the same window is shown again, as saveNet() leaves the button disabled.
    savebtn->setEnabled(true);
    // The group is not bound to the cursor, so the stored service type is shown by hand. button()
    // returns null for an unknown id, so the item number must be 0 or 1.
    srvgroup->button(itemOfServiceType(m_dm.nets.text(nf::service)))->setChecked(true);
}

void EditNetDialog::saveNet()
{
    data::TableCursor& nets = m_dm.nets;
    properCaseInto(nets, nf::controller, contxt);
    // Carries the radio choice back into the row, the reverse of the step in prepareForShow(). It
    // has to come before post() to be stored with the rest.
    nets.setValue(nf::service, serviceTypeOfItem(srvgroup->checkedId()));
    // An exception from post() leaves the method here, before Save is disabled and the window is
    // closed.
    nets.post();
    savebtn->setEnabled(false);
    done(QDialog::Accepted);
}

// Cancelling first takes the shared cursor out of edit mode before the window goes. reject() leads
// here too, so Escape and the title-bar button also drop the edit.
void EditNetDialog::closeWindow()
{
    m_dm.nets.cancel();
    done(QDialog::Rejected);
}

void EditNetDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
