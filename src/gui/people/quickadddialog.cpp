#include "gui/people/quickadddialog.h"

#include "core/app/prompter.h"
#include "gui/app/guard.h"
#include "gui/widgets/dialogkeys.h"
#include "gui/widgets/formparts.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

// The order is the order on screen and must match the header labels. MemberColumn has to stay
// behind the text columns, because appendRow fills those by counting from CallColumn up to it.
enum Column
{
    CallColumn,
    NameColumn,
    LocationColumn,
    MemberColumn,
    ColumnCount
};

// The member cell is a tick, not a text: it sorts by its tick.
class MemberItem : public QTableWidgetItem
{
public:
    MemberItem()
    {
        // Without the editable flag no text editor opens on this cell; it can only be ticked.
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The table draws a tick box only for an item that has a check state, so one is set from
        // the start.
        setCheckState(Qt::Unchecked);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Unchecked is 0 and Checked is 2, so an ascending sort puts the unticked rows first.
        return checkState() < other.checkState();
    }
};

// A cell that has no item reads as empty text, so callers need no null check.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

QuickAddDialog::QuickAddDialog(Prompter& prompter, data::DataModule& dm, const RunState& run,
                               const Clock& clock, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_quick(dm, run, clock),
      addgrid(new QTableWidget(0, ColumnCount, this)),
      Closebtn(formparts::button(QStringLiteral("Close"), "Closebtn", this)),
      addbtn(formparts::button(QStringLiteral("Add All"), "addbtn", this))
{
    setObjectName(QStringLiteral("quickfrm"));
    setWindowTitle(QStringLiteral("Quick Add Users"));

    addgrid->setObjectName(QStringLiteral("addgrid"));
    addgrid->setAccessibleName(QStringLiteral("Quick Add"));
    addgrid->setHorizontalHeaderLabels({QStringLiteral("Callsign"), QStringLiteral("Name"),
                                        QStringLiteral("Location"), QStringLiteral("Member")});
    addgrid->verticalHeader()->setVisible(false);
    addgrid->setTabKeyNavigation(true);
    addgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    addgrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    QHeaderView* header = addgrid->horizontalHeader();
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(LocationColumn, QHeaderView::Stretch);
    header->resizeSection(CallColumn, 130);
    header->resizeSection(MemberColumn, 80);
    header->setSectionsClickable(true);
    // Each click sorts once, in ascending order. Standing sorting stays off, so a new line remains
    // at the bottom and rows don't move while they are typed.
    connectGuarded(m_prompter, header, &QHeaderView::sectionClicked, this,
                   [this](int column) { addgrid->sortItems(column); });
    resetGrid();
    // Installed on the grid itself: an open cell editor is a different widget, and its keys come
    // through here only when it leaves them unhandled.
    addgrid->installEventFilter(this);

    auto* group = new QGroupBox(QStringLiteral("Quick Add"), this);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(addgrid);

    auto* hint =
        new QLabel(QStringLiteral("TAB key to move to next cell. ENTER to add a new line."), this);
    hint->setBuddy(addgrid);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(Closebtn);
    buttons->addWidget(addbtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(720, 360);

    setTabOrder(addgrid, Closebtn);
    setTabOrder(Closebtn, addbtn);
    // Enter in the grid starts a new line; on a button it presses that button.
    setEnterButton(this, addbtn);

    // Rejecting does not reset the grid, so lines typed but not checked in are still there if this
    // same window is shown again.
    connect(Closebtn, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(m_prompter, addbtn, &QPushButton::clicked, this, &QuickAddDialog::checkInAll);
}

// Adds a blank line at the bottom with an item in every cell; the member cell needs its own type
// for the tick and its sorting. The current cell is left to the caller.
void QuickAddDialog::appendRow()
{
    const int row = addgrid->rowCount();
    addgrid->insertRow(row);
    for (int column = CallColumn; column < MemberColumn; ++column)
        addgrid->setItem(row, column, new QTableWidgetItem);
    addgrid->setItem(row, MemberColumn, new MemberItem);
}

void QuickAddDialog::resetGrid()
{
    // Dropping the rows also deletes their items. One blank line is put back at once, so the grid
    // has a current cell to type into.
    addgrid->setRowCount(0);
    appendRow();
    addgrid->setCurrentCell(0, CallColumn);
}

// Returning true keeps a key from the table; the other keys get its normal handling. The order of
// the tests counts: Enter is dealt with first, and the Tab, Backtab and Down cases apply only
// while no cell editor has the focus.
bool QuickAddDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != addgrid || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A key the cell editor left over reaches the grid while the editor still has the focus.
    // The window's own focus widget, so that this holds before the window is active too.
    const QWidget* focus = focusWidget();
    const bool editing = focus && focus != addgrid && addgrid->isAncestorOf(focus);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (editing)
            // The editor stores its text once the key is handled; the new row comes after.
            QMetaObject::invokeMethod(
                this,
                [this, key = key->key()] {
                    // The original event no longer exists when the queued call runs, so only its
                    // key code is carried over and a new event is made from it.
                    QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier);
                    onGridKey(&enter);
                },
                Qt::QueuedConnection);
        else
            onGridKey(key);
        return true;
    }
    // Tab walks the cells; from the last cell (or with Ctrl anywhere) it leaves the grid for
    // the buttons, and Shift+Tab from the first cell goes back round to them.
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // With three rows this is row 2, column 3. Tab in the member cell of row 1 is left to the
    // table, which moves on to row 2.
    const bool lastCell = addgrid->currentRow() == addgrid->rowCount() - 1 &&
                          addgrid->currentColumn() == MemberColumn;
    // Qt reports row and column -1 when there is no current cell, and that counts as the first
    // cell here.
    const bool firstCell = addgrid->currentRow() <= 0 && addgrid->currentColumn() <= CallColumn;
    if (!editing && key->key() == Qt::Key_Tab && (ctrl || lastCell)) {
        Closebtn->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!editing && key->key() == Qt::Key_Backtab && (ctrl || firstCell)) {
        // Add All is the last stop in the tab order, hence the one to reach when going backwards
        // from the grid.
        addbtn->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    // Moving down past the last row starts a new one.
    if (key->key() == Qt::Key_Down && !editing &&
        addgrid->currentRow() == addgrid->rowCount() - 1) {
        // The column is kept, so Down in the location cell of the last row lands in the location
        // cell of the new one; with no current column it falls back to the call sign.
        const int column = addgrid->currentColumn();
        appendRow();
        addgrid->setCurrentCell(addgrid->rowCount() - 1, column < 0 ? CallColumn : column);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Other keys are ignored and not accepted. The line goes to the bottom whichever row is current,
// and the focus is put back on the grid.
void QuickAddDialog::onGridKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    appendRow();
    addgrid->setCurrentCell(addgrid->rowCount() - 1, CallColumn);
    addgrid->setFocus();
    event->accept();
}

// Blank lines are included, in the order shown after any sorting. A ticked line with only a call
// sign gives that sign, two empty texts and "1".
QList<QuickAdd::Row> QuickAddDialog::rows() const
{
    QList<QuickAdd::Row> result;
    for (int row = 0; row < addgrid->rowCount(); ++row) {
        const QTableWidgetItem* member = addgrid->item(row, MemberColumn);
        const bool ticked = member && member->checkState() == Qt::Checked;
        result.append({cellText(addgrid, row, CallColumn), cellText(addgrid, row, NameColumn),
                       cellText(addgrid, row, LocationColumn),
                       ticked ? QStringLiteral("1") : QStringLiteral("0")});
    }
    return result;
}

void QuickAddDialog::checkInAll()
{
    // A cell still being edited counts with what is typed in it.
    if (QWidget* editor = QApplication::focusWidget(); editor && addgrid->isAncestorOf(editor))
        addgrid->setFocus();
    const QuickAdd::Outcome outcome = m_quick.addAll(rows());
    if (!outcome.message.isEmpty())
        m_prompter.message(outcome.message);
    // Nothing typed, or a row to correct before anything is stored: all stays as typed.
    if (!outcome.checked)
        return;
    if (outcome.unsettled.isEmpty()) {
        resetGrid();
        accept();
        return;
    }
    // The rows stored or refused as duplicates go; those still to be checked in stay.
    for (int row = addgrid->rowCount() - 1; row >= 0; --row)
        if (!outcome.unsettled.contains(row))
            addgrid->removeRow(row);
    addgrid->setCurrentCell(0, CallColumn);
}

} // namespace vandrel::gui
