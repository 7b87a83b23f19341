#include "gui/widgets/fieldwidgets.h"

#include "core/data/tablemodel.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>

namespace vandrel::gui {

using data::TableCursor;

namespace {

// The row numbers beside a grid. Its width is worked out again from up to 200 of its labels
// whenever a row is added (a check-in at every Enter), each label laid out as text: the size of
// each label is kept instead, since a number's size is the same whichever row shows it.
class RowNumbers final : public QHeaderView
{
public:
    explicit RowNumbers(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As a table view's own row header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    void setModel(QAbstractItemModel* model) override
    {
        m_sizes.clear();
        if (this->model())
            disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(model);
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this,
                    [this] { m_sizes.clear(); });
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        if (!model())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        const QString label =
            model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const auto kept = m_sizes.constFind(label);
        if (kept != m_sizes.cend())
            return *kept;
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        m_sizes.insert(label, size);
        return size;
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_sizes.clear();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QHash<QString, QSize> m_sizes; // by label
};

} // namespace

DataGrid::DataGrid(TableCursor& cursor, const QList<data::GridColumn>& columns, QWidget* parent)
    : QTableView(parent), m_cursor(cursor), m_model(new data::TableModel(&cursor, columns, this))
{
    setVerticalHeader(new RowNumbers(this));
    setModel(m_model);
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, !m_model->isColumnVisible(c));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setTabKeyNavigation(false);

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_following || !current.isValid() || !m_cursor.isActive())
                    return;
                if (current.row() != m_cursor.currentIndex())
                    saying([&] { m_cursor.moveTo(current.row()); });
            });
    // Enter in a cell editor stores the row, as the operator expects of a finished entry.
    connect(itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache && m_cursor.isEditing() &&
                    m_cursor.isModified())
                    saying([this] { m_cursor.post(); });
            });
    // A row added would lay the grid out again and repaint all of it (a check-in at every
    // Enter): only the rows from the first new one down are repainted, the rows above keep
    // their pixels and a scroll to the new row moves them. Fewer rows are laid out as before.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) {
                m_firstNewRow = m_firstNewRow < 0 ? first : std::min(m_firstNewRow, first);
            });
    if (disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
                   SLOT(rowCountChanged(int, int))))
        connect(verticalHeader(), &QHeaderView::sectionCountChanged, this,
                [this](int oldCount, int newCount) {
                    const int first = std::exchange(m_firstNewRow, -1);
                    if (newCount < oldCount || first < 0 || first >= newCount) {
                        rowCountChanged(oldCount, newCount);
                        return;
                    }
                    // Laid out for more rows, the rows above may shift (a grid scrolled to its
                    // end keeps its rows' places by the top row, no longer by the bottom): their
                    // pixels move with them.
                    const int offset = verticalHeader()->offset();
                    updateGeometries();
                    if (const int moved = offset - verticalHeader()->offset(); moved != 0)
                        viewport()->scroll(0, moved);
                    const int top = std::max(0, rowViewportPosition(first));
                    if (top < viewport()->height())
                        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
                });
    connect(m_model, &data::TableModel::writeFailed, this, &DataGrid::failed);
    connect(&m_cursor, &TableCursor::currentChanged, this, &DataGrid::followCursor);
    connect(&m_cursor, &TableCursor::rowsReset, this, &DataGrid::followCursor);
    followCursor();
}

// Leaves the selection alone when the cursor has no current row, when the model does not hold that
// row, or when the row is already selected.
void DataGrid::followCursor()
{
    const int row = m_cursor.isActive() ? m_cursor.currentIndex() : -1;
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex now = currentIndex();
    if (now.isValid() && now.row() == row)
        return;
    // Keeps the operator's column and otherwise starts from 0, moving right past hidden ones: with
    // column 0 hidden and 1 visible, it selects 1. If nothing visible remains to the right, column
    // 0 is used.
    int column = now.isValid() ? now.column() : 0;
    while (column < m_model->columnCount() && isColumnHidden(column))
        ++column;
    m_following = true;
    setCurrentIndex(m_model->index(row, column < m_model->columnCount() ? column : 0));
    m_following = false;
}

QString DataGrid::selectedCellText() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return {};
    return m_model->data(index, Qt::DisplayRole).toString();
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so that Delete on the keypad counts too; with Shift or Alt the
    // key goes on to the code below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        event->accept();
        Q_EMIT deleteRequested();
        return;
    }
    if (!event->text().isEmpty()) {
        // The event starts out ignored so that a keyTyped handler can claim it by accepting it.
        // Otherwise it is accepted again and goes to the table as usual. Handlers must be
        // connected directly, as the event is valid only during this call.
        event->ignore();
        Q_EMIT keyTyped(event);
        if (event->isAccepted())
            return;
        event->accept();
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A table view tells a screen reader that its new current cell has the focus even when the
    // keyboard is elsewhere: a check-in made from the Quick Search box would be heard as a move
    // into the grid. Only a grid that has the keyboard says so.
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else // the table view's own adds nothing but that focus event
        QAbstractItemView::currentChanged(current, previous); // NOLINT
}

void DataGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The same for the selection: a check-in selects its row, which is no news to hear while
    // the keyboard is in the Quick Search box.
    if (hasFocus())
        QTableView::selectionChanged(selected, deselected);
    else // the table view's own adds nothing but those events
        QAbstractItemView::selectionChanged(selected, deselected); // NOLINT
}

void DataGrid::focusOutEvent(QFocusEvent* event)
{
    // A new row nobody typed into is dropped when the operator moves on from the grid to
    // another control of its window. A window opening over it (the add window that has just
    // inserted the row) or the grid's own cell editor taking the focus is not leaving it.
    QWidget* next = QApplication::focusWidget();
    const bool intoEditor = next && isAncestorOf(next);
    const bool sameWindow = next && next->window() == window();
    const bool moved =
        event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (moved && sameWindow && !intoEditor && m_cursor.state() == TableCursor::State::Insert &&
        !m_cursor.isModified())
        saying([this] { m_cursor.cancel(); });
    QTableView::focusOutEvent(event);
}

} // namespace vandrel::gui
