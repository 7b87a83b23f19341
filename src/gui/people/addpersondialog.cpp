#include "gui/people/addpersondialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/licence/service.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/fieldwidgets.h"
#include "gui/widgets/formparts.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace mf = data::field::members;

FieldCheckBox::FieldCheckBox(data::TableCursor& cursor, QString field, const QString& caption,
                             QWidget* parent)
    : QCheckBox(caption, parent), m_cursor(cursor), m_field(std::move(field))
{
    connect(&m_cursor, &data::TableCursor::dataChanged, this, &FieldCheckBox::showValue);
    connect(&m_cursor, &data::TableCursor::stateChanged, this, &FieldCheckBox::showValue);
    // Only the operator's click writes the flag; showing a row does not.
    connect(this, &QCheckBox::pressed, this, [this] {
        m_keyValues.clear();
        for (const QString& key : std::as_const(m_keyFields))
            m_keyValues << (m_cursor.isActive() ? m_cursor.value(key) : QVariant());
    });
    connect(this, &QCheckBox::clicked, this, &FieldCheckBox::ticked);
    showValue();
}

void FieldCheckBox::showValue()
{
    const bool on = m_cursor.isActive() && m_cursor.flag(m_field);
    if (isChecked() != on)
        setChecked(on);
}

void FieldCheckBox::ticked(bool on)
{
    if (!m_cursor.isActive())
        return;
    if (!m_cursor.isEditing())
        m_cursor.edit();
    m_cursor.setValue(m_field, on);
    if (!m_cursor.isEditing() && !m_keyFields.isEmpty() && m_keyValues.size() == m_keyFields.size())
        m_cursor.locate(m_keyFields, m_keyValues, true);
}

} // namespace vandrel::gui

namespace vandrel::gui::peopleentry {

void addPersonRows(QFormLayout* form, FieldEdit* const (&edits)[5], QWidget* extra)
{
    static const char* const captions[] = {"Callsign", "Name", "Location", "Phone", "Handle"};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QLatin1String(captions[i]), form->parentWidget());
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

} // namespace vandrel::gui::peopleentry

namespace vandrel::gui {

using formparts::button;
using formparts::serviceGroup;

AddPersonDialog::AddPersonDialog(Prompter& prompter, data::DataModule& dm, const Clock& clock,
                                 QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_entry(dm, clock),
      calltxt(new FieldEdit(dm.members, mf::callsign, this)),
      nametxt(new FieldEdit(dm.members, mf::name, this)),
      loctxt(new FieldEdit(dm.members, mf::location, this)),
      phonetxt(new FieldEdit(dm.members, mf::phone, this)),
      handletxt(new FieldEdit(dm.members, mf::handle, this)),
      membox(new FieldCheckBox(dm.members, mf::current, QStringLiteral("Member"), this)),
      arrlbox(new FieldCheckBox(dm.members, mf::arrl, QStringLiteral("ARRL"), this)),
      srvbox(serviceGroup(QStringLiteral("Radio service"), "srvbox", srvgroup, this)),
      srchbtn(new QToolButton(this)), savebtn(button(QStringLiteral("Save"), "savebtn", this)),
      addbtn(button(QStringLiteral("Add Another"), "addbtn", this)),
      closebtn(button(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("addpeepfrm"));
    setWindowTitle(QStringLiteral("Add People"));

    calltxt->setObjectName(QStringLiteral("calltxt"));
    nametxt->setObjectName(QStringLiteral("nametxt"));
    loctxt->setObjectName(QStringLiteral("loctxt"));
    phonetxt->setObjectName(QStringLiteral("phonetxt"));
    handletxt->setObjectName(QStringLiteral("handletxt"));
    membox->setObjectName(QStringLiteral("membox"));
    arrlbox->setObjectName(QStringLiteral("arrlbox"));
    srchbtn->setObjectName(QStringLiteral("srchbtn"));
    srchbtn->setText(QStringLiteral("…"));
    srchbtn->setToolTip(QStringLiteral("Look up the call sign in the FCC licence data"));
    srchbtn->setAccessibleName(QStringLiteral("Look up licence"));
    srchbtn->setFocusPolicy(Qt::StrongFocus);
    srvgroup->button(0)->setChecked(true);
    for (FieldCheckBox* box : {membox, arrlbox})
        box->setKeyFields({mf::callsign, mf::name});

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
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setEnterButton(this, savebtn);
    calltxt->installEventFilter(this);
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

bool AddPersonDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calltxt && event->type() == QEvent::FocusOut)
        lookUpTypedCall();
    return QDialog::eventFilter(watched, event);
}

void AddPersonDialog::prepareForShow()
{
    m_entry.start();
    calltxt->setFocus();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
}

void AddPersonDialog::lookUpTypedCall()
{
    const bool ham = licence::serviceOfText(guessService(calltxt->text())) == licence::Service::Ham;
    srvgroup->button(ham ? 1 : 0)->setChecked(true);
}

void AddPersonDialog::searchLicences()
{
    const QString typed = calltxt->text();
    // The service shown in the window's own group, guessed from the call sign or chosen.
    const PersonEntry::Lookup outcome =
        m_entry.lookup(typed, srvboxIndex() == 1 ? licence::Service::Ham : licence::Service::Gmrs);
    if (!outcome.found)
        m_prompter.message(outcome.message);
}

void AddPersonDialog::savePerson()
{
    if (const QString problem = m_entry.save(); !problem.isEmpty()) {
        m_prompter.error(problem);
        return;
    }
    addbtn->setEnabled(true);
    savebtn->setEnabled(false);
    // The person is stored: Enter now starts the next one.
    addbtn->setDefault(true);
}

void AddPersonDialog::startAnotherPerson()
{
    m_entry.another();
    addbtn->setEnabled(false);
    savebtn->setEnabled(true);
    savebtn->setDefault(true);
    calltxt->setFocus();
}

void AddPersonDialog::closeWindow()
{
    m_entry.close();
    done(QDialog::Rejected);
}

void AddPersonDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
