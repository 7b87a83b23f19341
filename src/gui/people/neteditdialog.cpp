#include "gui/people/neteditdialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/session/netselection.h"
#include "core/text/texthelpers.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/formparts.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

QLineEdit* netEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A box's text; an untouched empty box leaves the field as it is (null), not an empty text.
QString boxText(const QString& text, const QString& stored)
{
    return text.isEmpty() && stored.isEmpty() ? stored : text;
}

} // namespace

NetEditDialog::NetEditDialog(Prompter& prompter, data::DataModule& dm, Mode mode, QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_dm(dm), m_mode(mode),
      nettxt(netEdit("nettxt", this)), contxt(netEdit("contxt", this)),
      purtxt(netEdit("purtxt", this)), scedtxt(netEdit("scedtxt", this)),
      scrtxt(new QPlainTextEdit(this)),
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

    // The name is checked against its stored length only when the net is saved.
    nettxt->setMaxLength(32767);
    contxt->setMaxLength(60);
    purtxt->setMaxLength(1000);
    scedtxt->setMaxLength(255);
    scrtxt->setObjectName(QStringLiteral("scrtxt"));
    scrtxt->setTabChangesFocus(true);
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

void NetEditDialog::showNet(const data::Net& n)
{
    nettxt->setText(n.name);
    contxt->setText(n.controller);
    purtxt->setText(n.purpose);
    scedtxt->setText(n.schedule);
    scrtxt->setPlainText(n.script);
}

void NetEditDialog::startRow()
{
    m_net = data::Net{};
    showNet(m_net);
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
    nettxt->setFocus();
}

void NetEditDialog::editNet(data::RowId rowid)
{
    m_net = data::Net{};
    m_net.rowid = rowid;
    if (isVisible())
        prepareForShow();
}

void NetEditDialog::prepareForShow()
{
    if (m_mode == Mode::Add) {
        startRow();
        return;
    }
    // The net as the list holds it now: another station may have changed it meanwhile.
    const data::NetsModel& nets = m_dm.netList();
    if (const int row = m_net.rowid != 0 ? nets.rowOf(m_net.rowid) : -1; row >= 0)
        m_net = nets.netAt(row);
    showNet(m_net);
    nettxt->setFocus();
    savebtn->setEnabled(true);
    serviceButtons->button(itemOfServiceType(m_net.service))->setChecked(true);
}

void NetEditDialog::saveNet()
{
    data::Net n = m_net;
    const bool adding = m_mode == Mode::Add;
    n.name = boxText(adding ? propercase(nettxt->text()) : nettxt->text(), m_net.name);
    n.controller = boxText(propercase(contxt->text()), m_net.controller);
    n.purpose = boxText(purtxt->text(), m_net.purpose);
    n.schedule = boxText(adding ? propercase(scedtxt->text()) : scedtxt->text(), m_net.schedule);
    n.script = boxText(scrtxt->toPlainText(), m_net.script);
    n.service = serviceTypeOfItem(serviceButtons->checkedId());
    // A net the store refuses stays as typed, in the window, for the operator to complete.
    const data::Outcome o = m_dm.store().saveNet(n);
    if (!o.stored()) {
        m_prompter.error(o.message);
        return;
    }
    savebtn->setEnabled(false);
    if (m_mode == Mode::Edit) {
        done(QDialog::Accepted);
        return;
    }
    n.rowid = o.rowid;
    m_net = n;
    showNet(m_net);
    addbtn->setEnabled(true);
    // A net saved with no type chosen is stored as HAM: the window says so, and the next net
    // starts with it.
    serviceButtons->button(itemOfServiceType(n.service))->setChecked(true);
    // The net is stored: Enter now starts the next one.
    addbtn->setDefault(true);
}

void NetEditDialog::startAnotherNet()
{
    if (m_mode == Mode::Add)
        startRow();
}

void NetEditDialog::closeWindow()
{
    done(QDialog::Rejected);
}

void NetEditDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
