#include "gui/session/servicetypedialog.h"

#include "core/session/netselection.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

// Sets the caller's group pointer while making the box. grpgroup must stay declared before grp, or
// its nullptr initializer would run after this call and wipe the pointer.
QGroupBox* makeGroup(QButtonGroup*& group, QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Service type"), parent);
    box->setObjectName(QStringLiteral("grp"));
    group = new QButtonGroup(box);
    auto* gmrs = new QRadioButton(QStringLiteral("GMRS"), box);
    auto* ham = new QRadioButton(QStringLiteral("HAM"), box);
    group->addButton(gmrs, 0);
    group->addButton(ham, 1);
    gmrs->setChecked(true);
    auto* items = new QHBoxLayout(box);
    items->addWidget(gmrs);
    items->addWidget(ham);
    return box;
}

} // namespace

ServiceTypeDialog::ServiceTypeDialog(QWidget* parent)
    : QDialog(parent), grp(makeGroup(grpgroup, this)),
      okButton(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("choosefrm"));
    setWindowTitle(QStringLiteral("Choose"));

    okButton->setObjectName(QStringLiteral("BCButton1"));
    okButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grp);
    layout->addLayout(buttons);
    setMinimumWidth(260);

    connect(okButton, &QPushButton::clicked, this, &ServiceTypeDialog::acceptChoice);
}

int ServiceTypeDialog::grpIndex() const
{
    // Any id but 1 counts as GMRS, even the -1 that checkedId() gives when no button is checked.
    return grpgroup->checkedId() == 1 ? 1 : 0;
}

void ServiceTypeDialog::setGrpIndex(int index)
{
    grpgroup->button(index == 1 ? 1 : 0)->setChecked(true);
}

QString ServiceTypeDialog::serviceType() const
{
    return serviceTypeOfItem(grpIndex());
}

licence::Service ServiceTypeDialog::service() const
{
    return serviceOfItem(grpIndex());
}

licence::Service ServiceTypeDialog::ask()
{
    exec();
    return service();
}

void ServiceTypeDialog::acceptChoice()
{
    done(QDialog::Accepted);
}

// Escape and the title bar's close button lead here, so they accept like OK.
void ServiceTypeDialog::reject()
{
    acceptChoice();
}

} // namespace vandrel::gui
