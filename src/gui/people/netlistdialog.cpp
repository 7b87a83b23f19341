#include "gui/people/netlistdialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "core/text/bidi.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/people/neteditdialog.h"
#include "gui/widgets/fieldwidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace nf = data::field::nets;

namespace {

QList<data::GridColumn> netColumns()
{
    // Read-only list: every column is shown as text and never edited in place.
    return {{QStringLiteral("Name"), nf::name, false, true, true},
            {QStringLiteral("Scedule"), nf::schedule, false, true, true},
            {QStringLiteral("Purpose"), nf::purpose, false, true, true},
            {QStringLiteral("script"), nf::script, false, false, true},
            {QStringLiteral("Controller"), nf::controller, false, true, true},
            {QStringLiteral("Service Type"), nf::service, false, true, true}};
}

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

NetListDialog::NetListDialog(Prompter& prompter, data::DataModule& dm, Windows& windows,
                             QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_windows(windows), m_dm(dm),
      DBGrid1(new DataGrid(dm.nets, netColumns(), this)),
      addbtn(makeButton(QStringLiteral("Add a Net Meeting"), "addbtn", this)),
      editbtn(makeButton(QStringLiteral("Edit a Net"), "editbtn", this)),
      delbtn(makeButton(QStringLiteral("Delete a Net"), "delbtn", this)),
      closebtn(makeButton(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("netfrm"));
    setWindowTitle(QStringLiteral("Net Maintenance"));

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Nets"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(false);
    // Names are what the operator looks for; the purpose takes whatever room is left.
    QHeaderView* header = DBGrid1->horizontalHeader();
    header->setStretchLastSection(false);
    header->resizeSection(0, 220);
    header->resizeSection(1, 150);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->resizeSection(4, 160);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addbtn);
    buttons->addWidget(editbtn);
    buttons->addWidget(delbtn);
    buttons->addStretch();
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(820, 420);

    connectGuarded(m_prompter, addbtn, &QPushButton::clicked, this, &NetListDialog::addNet);
    connectGuarded(m_prompter, editbtn, &QPushButton::clicked, this,
                   &NetListDialog::editSelectedNet);
    connectGuarded(m_prompter, delbtn, &QPushButton::clicked, this,
                   &NetListDialog::deleteSelectedNet);
    connectGuarded(m_prompter, closebtn, &QPushButton::clicked, this, &NetListDialog::closeWindow);
}

void NetListDialog::showEntryWindow(QDialog* window)
{
    if (!window)
        return;
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // The entry window is shown without waiting for it. While this list is modal, though, a
    // plain window would be blocked by it, so the entry window then takes the modal role
    // until it closes.
    window->setWindowModality(isModal() && isVisible() ? Qt::ApplicationModal : Qt::NonModal);
    window->show();
    window->raise();
    window->activateWindow();
}

void NetListDialog::addNet()
{
    showEntryWindow(m_windows.addnetfrm);
}

void NetListDialog::editSelectedNet()
{
    showEntryWindow(m_windows.ednetfrm);
}

void NetListDialog::deleteSelectedNet()
{
    data::TableCursor& nets = m_dm.nets;
    if (nets.isEmpty())
        return;
    const QString text = QStringLiteral("Delete ") + isolated(nets.text(nf::name)) + u'?';
    if (m_prompter.confirmDelete(text) != WarningOk)
        return;
    nets.remove();
}

void NetListDialog::closeWindow()
{
    m_dm.nets.cancel();
    done(QDialog::Rejected);
}

void NetListDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
