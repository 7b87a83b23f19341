/*
 * A table view that selects one whole row at a time and offers keystrokes to its owner before
 * acting on them, and a proxy model that replaces column captions. A key press goes out as a
 * delete request or as typed text, and what no listener accepts falls through to the view, where
 * it may open a cell editor. Screen reader news of a new cell or selection is held back while the
 * grid lacks the focus.
 */
#include "gui/widgets/recordgrid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace vandrel::gui {

RecordGrid::RecordGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setAlternatingRowColors(true);
    // Taken from the font once, here: a font height of 16 gives rows of 24 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setTabKeyNavigation(false);
}

QString RecordGrid::selectedCellText() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

int RecordGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Any row outside the model, such as the -1 that currentRow() gives for no row, clears both the
// current cell and the selection.
void RecordGrid::selectModelRow(int row)
{
    if (!model())
        return;
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    // Keeps the current column, or starts at 0, and steps right past hidden ones: with 0 and 1
    // hidden it lands on 2. If none further right is visible, column 0 is used.
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < model()->columnCount() && isColumnHidden(column))
        ++column;
    const QModelIndex at = model()->index(row, column < model()->columnCount() ? column : 0);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
    // Needed also when this cell was current already, since no change is then signalled that could
    // scroll to it.
    scrollTo(at);
}

void RecordGrid::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Tested before the text below, because Delete can carry text and would otherwise go out
    // through keyTyped.
    if (event->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        event->accept();
        Q_EMIT deleteRequested();
        return;
    }
    if (!event->text().isEmpty()) {
        // Key events arrive accepted, so the flag is cleared first: if it is set afterwards, a
        // listener took the key. Otherwise it is set again before the view handles the event.
        event->ignore();
        Q_EMIT keyTyped(event);
        if (event->isAccepted())
            return;
        event->accept();
    }
    QTableView::keyPressEvent(event);
}

void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A table view tells a screen reader that its new current cell has the focus even when
    // the keyboard is elsewhere; only a grid that has the keyboard says so.
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else // the table view's own adds nothing but that focus event
        QAbstractItemView::currentChanged(current, previous); // NOLINT
}

void RecordGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (hasFocus())
        QTableView::selectionChanged(selected, deselected);
    else // the table view's own adds nothing but those events
        QAbstractItemView::selectionChanged(selected, deselected); // NOLINT
}

CaptionedColumns::CaptionedColumns(QAbstractItemModel* source, QHash<int, QString> captions,
                                   QObject* parent)
    : QIdentityProxyModel(parent), m_captions(std::move(captions))
{
    setSourceModel(source);
}

QVariant CaptionedColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // A section without an entry keeps the source model's caption.
        if (const auto caption = m_captions.constFind(section); caption != m_captions.cend())
            return *caption;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

} // namespace vandrel::gui
