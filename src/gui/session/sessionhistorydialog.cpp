#include "gui/session/sessionhistorydialog.h"

#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "core/session/sessionhistory.h"
#include "gui/app/context.h"
#include "gui/app/guard.h"
#include "gui/reports/printing.h"
#include "gui/session/sessioneditdialog.h"
#include "gui/widgets/fieldwidgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vandrel::gui {

using data::GridColumn;

namespace {

GridColumn shown(const char* title, const char* field, bool checkBox = false)
{
    return {QString::fromLatin1(title), QString::fromLatin1(field), checkBox, true, true};
}

// Differs from a plain shown() column only in the fourth value. A hidden column still takes a
// place in the grid's column numbering.
GridColumn hidden(const char* title, const char* field)
{
    return {QString::fromLatin1(title), QString::fromLatin1(field), false, false, true};
}

// With no edit triggers, neither a double click nor a key opens a cell editor, so rows cannot be
// changed from the grid. The headers are fixed too, which keeps the columns in the order given to
// the constructor.
void makeReadOnly(DataGrid* grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setSectionsMovable(false);
}

} // namespace

SessionHistoryDialog::SessionHistoryDialog(Prompter& prompter, data::DataModule& dm,
                                           Windows& windows, QWidget* parent)
    : PreparedDialog(parent), m_prompter(prompter), m_windows(windows), m_dm(dm)
{
    setObjectName(QStringLiteral("histfrm"));
    setWindowTitle(QStringLiteral("Net History"));

    GroupBox1 = new QGroupBox(QStringLiteral("Net Sessions"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    DBGrid1 = new DataGrid(m_dm.sessions,
                           {shown("Date", "date"), shown("Net name", "netname"),
                            hidden("session", "session"), shown("Net control", "control"),
                            shown("Type", "servtyp"), shown("Start", "stime"),
                            shown("End", "etime"), hidden("mod", "mod")},
                           GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Net Sessions"));
    makeReadOnly(DBGrid1);
    DBGrid1->setColumnWidth(0, 100);
    DBGrid1->setColumnWidth(1, 260);
    DBGrid1->setColumnWidth(3, 200);
    DBGrid1->setColumnWidth(4, 60);
    DBGrid1->setColumnWidth(5, 70);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(GroupBox1))->addWidget(DBGrid1);

    GroupBox2 = new QGroupBox(QStringLiteral("Checkins"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    DBGrid2 =
        new DataGrid(m_dm.checkins,
                     {hidden("Date", "date"), shown("Callsign", "callsign"), shown("Name", "name"),
                      shown("Location", "location"), hidden("Session", "session"),
                      shown("Chk Only", "chkonly", true), shown("Traffic", "traffic", true),
                      shown("Member", "member", true), hidden("seq", "seq")},
                     GroupBox2);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    for (DataGrid* grid : {DBGrid1, DBGrid2})
        connect(grid, &DataGrid::failed, this,
                [this](const QString& text) { m_prompter.error(text); });
    DBGrid2->setAccessibleName(QStringLiteral("Checkins"));
    makeReadOnly(DBGrid2);
    DBGrid2->setColumnWidth(1, 110);
    DBGrid2->setColumnWidth(2, 220);
    DBGrid2->setColumnWidth(3, 200);
    (new QVBoxLayout(GroupBox2))->addWidget(DBGrid2);

    closebtn = new QPushButton(QStringLiteral("Close"), this);
    closebtn->setObjectName(QStringLiteral("closebtn"));
    closebtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closebtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(GroupBox2, 1);
    layout->addLayout(buttons);
    resize(900, 640);

    sesmnu = new QMenu(this);
    sesmnu->setObjectName(QStringLiteral("sesmnu"));
    edmnu = sesmnu->addAction(QStringLiteral("Edit Session"));
    edmnu->setObjectName(QStringLiteral("edmnu"));
    delmnu = sesmnu->addAction(QStringLiteral("Delete Session"));
    delmnu->setObjectName(QStringLiteral("delmnu"));
    sesmnu->addSeparator();
    MenuItem1 = sesmnu->addAction(QStringLiteral("Print"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    pdfmnu = sesmnu->addAction(QStringLiteral("Save as PDF"));
    pdfmnu->setObjectName(QStringLiteral("pdfmnu"));

    setTabOrder(DBGrid1, DBGrid2);
    setTabOrder(DBGrid2, closebtn);

    connectGuarded(
        m_prompter, DBGrid1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { sesmnu->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    connectGuarded(m_prompter, edmnu, &QAction::triggered, this,
                   &SessionHistoryDialog::editSelectedSession);
    connectGuarded(m_prompter, delmnu, &QAction::triggered, this,
                   &SessionHistoryDialog::deleteSelectedSession);
    connectGuarded(m_prompter, MenuItem1, &QAction::triggered, this,
                   &SessionHistoryDialog::printSelectedSession);
    connectGuarded(m_prompter, pdfmnu, &QAction::triggered, this,
                   &SessionHistoryDialog::saveSelectedSessionPdf);
    connect(closebtn, &QPushButton::clicked, this, &QDialog::accept);
}

void SessionHistoryDialog::prepareForShow()
{
    // Moving would drop what the session editor holds typed and not saved, or store, behind
    // the operator's back, a session row being typed into.
    const auto* editor = m_windows.edsesfrm.isMade()
                             ? qobject_cast<const SessionEditDialog*>(m_windows.edsesfrm.get())
                             : nullptr;
    if (m_dm.sessions.isActive() && !m_dm.sessions.isEditing() &&
        !(editor && editor->holdsTyping()))
        m_dm.sessions.first();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void SessionHistoryDialog::editSelectedSession()
{
    // Without a session there is nothing to edit, and typing into the editor would start an
    // unnamed one.
    QDialog* editor = m_windows.edsesfrm;
    if (!editor || !m_dm.sessions.isActive() || m_dm.sessions.isEmpty())
        return;
    // The editor is shown without waiting for it. While this window is modal (opened from the
    // check-in tab), though, a plain window would be blocked by it, so the editor then takes
    // the modal role until it closes.
    const Qt::WindowModality modality =
        isModal() && isVisible() ? Qt::ApplicationModal : Qt::NonModal;
    // For example, an editor opened as a plain window is still visible when this window is opened
    // modally: NonModal differs from ApplicationModal, so it is hidden and shown again. hide()
    // does not go through the editor's reject(), so a row being typed into keeps its pending edit.
    if (editor->isVisible() && editor->windowModality() != modality)
        editor->hide(); // a shown window keeps its modality until shown again
    editor->setWindowModality(modality);
    editor->show();
    // An editor that was already visible with the right modality gets nothing from show(); these
    // two calls bring it to the front.
    editor->raise();
    editor->activateWindow();
}

void SessionHistoryDialog::deleteSelectedSession()
{
    deleteSession(m_dm, m_prompter);
}

// m_printing is null until setPrinting() is called, which happens after construction, so it is
// tested at each use.
void SessionHistoryDialog::printSelectedSession()
{
    if (m_printing)
        m_printing->printSession();
}

void SessionHistoryDialog::saveSelectedSessionPdf()
{
    if (m_printing)
        m_printing->saveSessionPdf(this);
}

} // namespace vandrel::gui
