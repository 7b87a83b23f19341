/*
 * Lets the operator pick one net from the list and hands back its name, controller and service.
 * choose() runs the dialog modally and returns m_choice, which prepareForShow() empties and
 * useSelectedNet() fills. Closing without selecting leaves it empty.
 */
#include "gui/session/netselectdialog.h"

#include "core/app/clock.h"
#include "core/data/datamodule.h"
#include "gui/widgets/recordgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

using data::NetsModel;

NetSelectDialog::NetSelectDialog(data::DataModule& dm, const Clock& clock, QWidget* parent)
    : PreparedDialog(parent), m_dm(dm), m_clock(clock), DBGrid1(new RecordGrid(this)),
      selbtn(new QPushButton(QStringLiteral("Select"), this)),
      closebtn(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("netselfrm"));
    setWindowTitle(QStringLiteral("Net Selector"));

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model goes in before the header calls below, because the header has no sections to move,
    // hide or resize until then.
    DBGrid1->setModel(&dm.netList());
    // Name, schedule and service are what a net is picked by; the rest stays out of the way.
    DBGrid1->horizontalHeader()->moveSection(NetsModel::Service, NetsModel::Purpose);
    for (const int hidden : {NetsModel::Purpose, NetsModel::Script, NetsModel::Controller})
        DBGrid1->setColumnHidden(hidden, true);
    DBGrid1->setAccessibleName(QStringLiteral("Nets"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(false);
    DBGrid1->horizontalHeader()->resizeSection(0, 260);

    selbtn->setObjectName(QStringLiteral("selbtn"));
    // Enter in the list picks the highlighted net.
    selbtn->setDefault(true);
    closebtn->setObjectName(QStringLiteral("closebtn"));
    // Keeps Select the default button even while Close has the focus.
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

// The result code of exec() is not needed: an empty choice already says that nothing was selected.
std::optional<NetChoice> NetSelectDialog::choose()
{
    exec();
    return m_choice;
}

void NetSelectDialog::prepareForShow()
{
    // Without this, a dialog used twice and closed the second time would return the net picked the
    // first time.
    m_choice.reset();
    preselectNet();
    DBGrid1->setFocus();
}

// The list is built in model row order, so the index preselectedNet() gives for it serves directly
// as the model row to highlight.
void NetSelectDialog::preselectNet()
{
    const NetsModel& nets = m_dm.netList();
    QList<NetListing> listed;
    for (int row = 0; row < nets.rowCount(); ++row)
        listed.append({nets.netAt(row).name, nets.netAt(row).schedule});
    // The newest session is the first in the sessions' order.
    const data::TableCursor& sessions = m_dm.sessions;
    // Row 0 is read only when the cursor is open and has rows; otherwise the last used name is
    // left empty.
    const QString lastUsed = sessions.isActive() && sessions.rowCount() > 0
                                 ? sessions.valueAt(0, data::field::sessions::netName).toString()
                                 : QString();
    DBGrid1->selectModelRow(preselectedNet(listed, lastUsed, m_clock.now()));
}

void NetSelectDialog::useSelectedNet()
{
    // An empty list gives a net without a name, as it always has.
    const NetsModel& nets = m_dm.netList();
    const int row = DBGrid1->currentRow();
    // With three nets, rows 0 to 2 are read from the model, while -1 or 3 gives a default net. The
    // choice is set and the dialog accepted either way, so a returned choice does not prove that a
    // net was highlighted.
    const data::Net n = row >= 0 && row < nets.rowCount() ? nets.netAt(row) : data::Net{};
    m_choice = NetChoice{n.name, n.controller, n.service};
    done(QDialog::Accepted);
}

void NetSelectDialog::closeWindow()
{
    done(QDialog::Rejected);
}

} // namespace vandrel::gui
