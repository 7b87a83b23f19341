#include "gui/people/neteditdialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/session/netselection.h"
#include "core/text/texthelpers.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/fieldwidgets.h"
#include "gui/widgets/formparts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace nf = data::field::nets;

namespace {

// Writes the box's text in proper case into the field of the row being edited; the box shows
// the new text through its binding.
void properCaseInto(data::TableCursor& cursor, const QString& field, const QLineEdit* box)
{
    const QString text = propercase(box->text());
    // An untouched empty box leaves the field as it is (null), not an empty text.
    if (text != cursor.text(field))
        cursor.setValue(field, text);
}

} // namespace

NetEditDialog::NetEditDialog(Prompter& prompter, data::DataModule& dm, Mode mode, QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_dm(dm), m_mode(mode),
      nettxt(new FieldEdit(dm.nets, nf::name, this)),
      contxt(new FieldEdit(dm.nets, nf::controller, this)),
      purtxt(new FieldEdit(dm.nets, nf::purpose, this)),
      scedtxt(new FieldEdit(dm.nets, nf::schedule, this)),
      scrtxt(new FieldMemo(dm.nets, nf::script, this)),
      serviceBox(mode == Mode::Add ? formparts::serviceGroup(QStringLiteral("Service Type"),
                                                             "servbox", serviceButtons, this)
                                   : formparts::serviceGroup(QStringLiteral("Service type"),
                                                             "srvbox", serviceButtons, this)),
      // Made before Save and Close, so that Tab reaches the buttons from left to right.
      addbtn(mode == Mode::Add ? formparts::button(QStringLiteral("Add Another"), "addbtn", this)
                               : nullptr),
      savebtn(formparts::button(QStringLiteral("Save"), "savebtn", this)),
      closebtn(formparts::button(QStringLiteral("Close"), "closebtn", this))
{
    if (m_mode == Mode::Add) {
        setObjectName(QStringLiteral("addnetfrm"));
        setWindowTitle(QStringLiteral("Add NET Meetings"));
        addbtn->setEnabled(false);
    } else {
        setObjectName(QStringLiteral("ednetfrm"));
        setWindowTitle(QStringLiteral("Edite Net Meeting"));
    }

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
    if (m_mode == Mode::Edit) {
        // Stored script lines are kept as written, so long ones scroll sideways rather than
        // wrap.
        scrtxt->setLineWrapMode(QPlainTextEdit::NoWrap);
        scrtxt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scrtxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formparts::addRow(form, QStringLiteral("Net Name"), nettxt);
    formparts::addRow(form, QStringLiteral("Net Control"), contxt);
    formparts::addRow(form, QStringLiteral("Net Purpose"), purtxt);
    formparts::addRow(form, QStringLiteral("Schedule"), scedtxt);
    formparts::addRow(form, QStringLiteral("Script"), scrtxt);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (addbtn)
        buttons->addWidget(addbtn);
    buttons->addWidget(savebtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(serviceBox);
    layout->addLayout(buttons);
    resize(640, 480);

    setEnterButton(this, savebtn);
    connectGuarded(m_prompter, savebtn, &QPushButton::clicked, this, &NetEditDialog::saveNet);
    if (addbtn)
        connectGuarded(m_prompter, addbtn, &QPushButton::clicked, this,
                       &NetEditDialog::startAnotherNet);
    connectGuarded(m_prompter, closebtn, &QPushButton::clicked, this, &NetEditDialog::closeWindow);
}

int NetEditDialog::serviceIndex() const
{
    return serviceButtons->checkedId();
}

void NetEditDialog::startRow()
{
    m_dm.nets.insert();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
    nettxt->setFocus();
}

void NetEditDialog::prepareForShow()
{
    if (m_mode == Mode::Add) {
        startRow();
        return;
    }
    m_dm.nets.edit();
    nettxt->setFocus();
    savebtn->setEnabled(true);
    serviceButtons->button(itemOfServiceType(m_dm.nets.text(nf::service)))->setChecked(true);
}

void NetEditDialog::saveNet()
{
    data::TableCursor& nets = m_dm.nets;
    if (m_mode == Mode::Add) {
        properCaseInto(nets, nf::name, nettxt);
        properCaseInto(nets, nf::controller, contxt);
        properCaseInto(nets, nf::schedule, scedtxt);
    } else {
        properCaseInto(nets, nf::controller, contxt);
    }
    nets.setValue(nf::service, serviceTypeOfItem(serviceButtons->checkedId()));
    // A row the table refuses stays as typed, in the window, for the operator to complete.
    if (const QString problem = nets.tryPost(); !problem.isEmpty()) {
        m_prompter.error(problem);
        return;
    }
    savebtn->setEnabled(false);
    if (m_mode == Mode::Edit) {
        done(QDialog::Accepted);
        return;
    }
    addbtn->setEnabled(true);
    // A net saved with no type chosen is stored as HAM: the window says so, and the next net
    // starts with it.
    serviceButtons->button(itemOfServiceType(nets.text(nf::service)))->setChecked(true);
    // The net is stored: Enter now starts the next one.
    addbtn->setDefault(true);
    nets.refresh();
}

void NetEditDialog::startAnotherNet()
{
    if (m_mode == Mode::Add)
        startRow();
}

void NetEditDialog::closeWindow()
{
    m_dm.nets.cancel();
    done(QDialog::Rejected);
}

void NetEditDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
