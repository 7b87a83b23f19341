/*
 * Shows the data module's nets in a read-only grid and turns the buttons below it into actions on
 * the chosen net. Adding and editing hand over to separate entry windows through one helper that
 * decides their modality, while deleting asks first and then commands the store. The chosen net is
 * looked up afresh at each edit or delete, and what goes on to the editor or the store is its row
 * id.
 */
#include "gui/people/netlistdialog.h"

#include "core/app/prompter.h"
#include "core/data/datamodule.h"
#include "core/text/bidi.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/people/neteditdialog.h"
#include "gui/widgets/recordgrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

using data::NetsModel;

namespace {

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // QDialog lets Enter press an auto-default button, so with this left on, Enter in the list
    // could open or delete a net.
    button->setAutoDefault(false);
    return button;
}

} // namespace

NetListDialog::NetListDialog(Prompter& prompter, data::DataModule& dm, Windows& windows,
                             QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_windows(windows), m_dm(dm),
      DBGrid1(new RecordGrid(this)),
      addbtn(makeButton(QStringLiteral("Add a Net Meeting"), "addbtn", this)),
      editbtn(makeButton(QStringLiteral("Edit a Net"), "editbtn", this)),
      delbtn(makeButton(QStringLiteral("Delete a Net"), "delbtn", this)),
      closebtn(makeButton(QStringLiteral("Close"), "closebtn", this))
{
    setObjectName(QStringLiteral("netfrm"));
    setWindowTitle(QStringLiteral("Net Maintenance"));

    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Read-only list, under the captions it has always had; the script is not shown.
    DBGrid1->setModel(new CaptionedColumns(&dm.netList(),
                                           {{NetsModel::Schedule, QStringLiteral("Scedule")},
                                            {NetsModel::Script, QStringLiteral("script")}},
                                           this));
    // The header has sections only once the model is set, so hiding and sizing columns must come
    // after setModel.
    DBGrid1->setColumnHidden(NetsModel::Script, true);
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
    // Qt ignores a modality change on a visible window, so one already up is only brought forward,
    // and a hidden one gets its modality before show().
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

std::optional<data::Net> NetListDialog::selectedNet() const
{
    const NetsModel& nets = m_dm.netList();
    if (nets.rowCount() == 0)
        return std::nullopt;
    // A negative row means no current cell: with three nets and nothing chosen, row 0 is returned.
    const int row = DBGrid1->currentRow();
    return nets.netAt(row >= 0 ? row : 0);
}

void NetListDialog::editSelectedNet()
{
    NetEditDialog* window = m_windows.ednetfrm;
    if (!window)
        return;
    const std::optional<data::Net> net = selectedNet();
    // The key goes in before the window is shown: a hidden editor only notes it, while an open one
    // reloads at once, replacing what was typed. An empty list passes 0, which the editor does not
    // look up.
    window->editNet(net ? net->rowid : 0);
    showEntryWindow(window);
}

void NetListDialog::deleteSelectedNet()
{
    const std::optional<data::Net> net = selectedNet();
    if (!net)
        return;
    const QString text = QStringLiteral("Delete ") + isolated(net->name) + u'?';
    if (m_prompter.confirmDelete(text) != WarningOk)
        return;
    // The row id was taken before the question was asked, so a list reordered meanwhile cannot
    // shift the deletion to another net.
    if (const data::Outcome o = m_dm.store().removeNet(net->rowid); !o.stored())
        m_prompter.error(o.message);
}

void NetListDialog::closeWindow()
{
    // This calls done() and not reject(), because reject() is overridden to come back here and
    // would recurse without end.
    done(QDialog::Rejected);
}

void NetListDialog::reject()
{
    closeWindow();
}

} // namespace vandrel::gui
