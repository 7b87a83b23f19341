#include "gui/session/netselectdialog.h"

#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "core/session/netselection.h"
#include "gui/app/context.h"
#include "gui/widgets/fieldwidgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

QList<data::GridColumn> netColumns()
{
    return {{QStringLiteral("Name"), QStringLiteral("name"), false, true, true},
            {QStringLiteral("Schedule"), QStringLiteral("Sced"), false, true, true},
            {QStringLiteral("Purpose"), QStringLiteral("purp"), false, false, true},
            {QStringLiteral("Script"), QStringLiteral("script"), false, false, true},
            {QStringLiteral("Controller"), QStringLiteral("controller"), false, false, true}};
}

} // namespace

NetSelectDialog::NetSelectDialog(Context& ctx, data::DataModule& dm, QWidget* parent)
    : PreparedDialog(parent), m_ctx(ctx), m_dm(dm),
      DBGrid1(new DataGrid(dm.nets, netColumns(), this)),
      selbtn(new QPushButton(QStringLiteral("Select"), this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("netselfrm"));
    setWindowTitle(QStringLiteral("Net Selector"));

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Nets"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->resizeSection(0, 260);

    selbtn->setObjectName(QStringLiteral("selbtn"));
    // Enter in the list picks the highlighted net.
    selbtn->setDefault(true);
    closebtn->setObjectName(QStringLiteral("closebtn"));
    closebtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(selbtn);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(selbtn, &QPushButton::clicked, this, &NetSelectDialog::useSelectedNet);
    connect(closebtn, &QPushButton::clicked, this, &NetSelectDialog::closeWindow);
}

void NetSelectDialog::prepareForShow()
{
    m_ctx.run.dialogOutcome = -1;
    DBGrid1->setFocus();
}

void NetSelectDialog::useSelectedNet()
{
    const data::TableCursor& nets = m_dm.nets;
    selectNet(m_ctx.run,
              {nets.text(QStringLiteral("name")), nets.text(QStringLiteral("controller")),
               nets.text(QStringLiteral("servtyp"))},
              m_ctx.settings.record().defmode);
    done(QDialog::Accepted);
}

void NetSelectDialog::closeWindow()
{
    m_ctx.run.dialogOutcome = 2;
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
