#include "gui/session/netselectdialog.h"

#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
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
    return {{QStringLiteral("Name"), nf::name, false, true, true},
            {QStringLiteral("Schedule"), nf::schedule, false, true, true},
            {QStringLiteral("Service Type"), nf::service, false, true, true},
            {QStringLiteral("Purpose"), nf::purpose, false, false, true},
            {QStringLiteral("Script"), nf::script, false, false, true},
            {QStringLiteral("Controller"), nf::controller, false, false, true}};
}

} // namespace

NetSelectDialog::NetSelectDialog(data::DataModule& dm, const Clock& clock, QWidget* parent)
    : PreparedDialog(parent), m_dm(dm), m_clock(clock),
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

std::optional<NetChoice> NetSelectDialog::choose()
{
    exec();
    return m_choice;
}

void NetSelectDialog::prepareForShow()
{
    m_choice.reset();
    preselectNet();
    DBGrid1->setFocus();
}

void NetSelectDialog::preselectNet()
{
    data::TableCursor& nets = m_dm.nets;
    // A change typed into the script viewer waits on its row: moving would store it.
    if (!nets.isActive() || nets.state() != data::TableCursor::State::Browse)
        return;
    QList<NetListing> listed;
    for (int row = 0; row < nets.rowCount(); ++row)
        listed.append(
            {nets.valueAt(row, nf::name).toString(), nets.valueAt(row, nf::schedule).toString()});
    // The newest session is the first in the sessions' order.
    const data::TableCursor& sessions = m_dm.sessions;
    const QString lastUsed = sessions.isActive() && sessions.rowCount() > 0
                                 ? sessions.valueAt(0, data::field::sessions::netName).toString()
                                 : QString();
    const int row = preselectedNet(listed, lastUsed, m_clock.now());
    if (row >= 0)
        nets.moveTo(row);
}

void NetSelectDialog::useSelectedNet()
{
    // Reading the row only: an empty list gives a net without a name, as it always has.
    const data::TableCursor& nets = m_dm.nets;
    m_choice = NetChoice{nets.text(nf::name), nets.text(nf::controller), nets.text(nf::service)};
    done(QDialog::Accepted);
}

void NetSelectDialog::closeWindow()
{
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
