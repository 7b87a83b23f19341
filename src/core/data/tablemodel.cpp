/*
 * Presents the rows a TableCursor has fetched as a flat table for Qt views, and writes edited
 * cells back through the cursor. No cell values are kept here: data() reads them from the cursor
 * on request, and m_count holds the row count last told to Qt. The cursor's signals arrive when
 * its rows have already changed but Qt still counts the old ones. For that interval m_pending
 * describes the change, and cursorRow() turns old row numbers into the cursor's new ones. The
 * slots for reset, insertion, removal and move therefore set m_pending before their begin call and
 * clear it before their end call.
 */
#include "core/data/tablemodel.h"

#include "core/app/errors.h"
#include "core/data/sqlite.h"
#include "core/data/tablecursor.h"

#include <QDateTime>

namespace vandrel::data {

TableModel::TableModel(TableCursor* cursor, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_columns(std::move(columns))
{
    for (const GridColumn& column : std::as_const(m_columns)) {
        const int f = m_cursor->fieldIndex(column.field);
        if (f < 0)
            throw Error(m_cursor->tableName() + QStringLiteral(": Field '") + column.field +
                        QStringLiteral("' not found"));
        // Runs parallel to m_columns: entry i is the cursor's field index for model column i, so
        // both lists must keep the same order and length.
        m_fieldIndex << f;
    }
    // The rows read so far: a grid must not make its cursor read a big table whole.
    m_count = m_cursor->fetchedCount();
    connect(m_cursor, &TableCursor::rowsReset, this, &TableModel::onReset);
    connect(m_cursor, &TableCursor::rowsFetched, this, &TableModel::onFetched);
    connect(m_cursor, &TableCursor::rowInserted, this, &TableModel::onInserted);
    connect(m_cursor, &TableCursor::rowRemoved, this, &TableModel::onRemoved);
    connect(m_cursor, &TableCursor::rowMoved, this, &TableModel::onMoved);
    connect(m_cursor, &TableCursor::rowUpdated, this, &TableModel::onUpdated);
    // Windows may outlive the data module's cursors at shut-down: show nothing then.
    connect(m_cursor, &QObject::destroyed, this, [this] {
        // Cleared before the reset is announced, because views may call data() from within that
        // signal and data() tests this pointer.
        m_cursor = nullptr; // its rows are gone already
        beginResetModel();
        m_count = 0;
        endResetModel();
    });
}

// A hidden column still counts in columnCount() and keeps its number; an index out of range is
// simply not visible.
bool TableModel::isColumnVisible(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns.at(column).visible;
}

// Ignores case and gives the first match when several columns show the same field, or -1 when none
// does.
int TableModel::columnOfField(const QString& field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows. The stored count is returned rather
    // than the cursor's, which may already differ while a change is being announced.
    return parent.isValid() ? 0 : m_count;
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Maps a row number as Qt still counts it to the cursor's present row, or -1 when that row no
// longer exists there.
int TableModel::cursorRow(int row) const
{
    switch (m_pending.kind) {
    case Pending::None:
        return row;
    case Pending::Reset:
        // After a re-read old and new rows cannot be matched, so the number is kept and only
        // checked against the new count.
        return row < m_cursor->fetchedCount() ? row : -1;
    case Pending::Inserted:
        // With a row inserted at 2, old row 1 stays 1 and old row 2 is now 3.
        return row < m_pending.a ? row : row + 1;
    case Pending::Removed:
        if (row == m_pending.a)
            return -1;
        return row < m_pending.a ? row : row - 1;
    case Pending::Moved: {
        if (row == m_pending.a)
            return m_pending.b;
        // First the number without the moved row, then room is made for it at its new place. For a
        // move from 1 to 3, old row 2 becomes 1, old row 3 becomes 2, and old row 4 goes to 3 and
        // back to 4.
        const int without = row < m_pending.a ? row : row - 1;
        return without < m_pending.b ? without : without + 1;
    }
    }
    return row;
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    // Views and Qt's model tester ask about the invalid index too; only a bad one is a fault.
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = cursorRow(index.row());
    if (row < 0 || !m_cursor)
        return {};
    const GridColumn& column = m_columns.at(index.column());
    const FieldDef& def = m_cursor->fields().at(m_fieldIndex.at(index.column()));
    const QVariant value = m_cursor->valueAt(row, def.name);

    if (column.checkBox) {
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        // A tick has no text: a screen reader says what the flag is and whether it is set.
        if (role == Qt::AccessibleTextRole)
            return QString(column.title + (value.toBool() ? QStringLiteral(", checked")
                                                          : QStringLiteral(", not checked")));
        // Empty for the display role too, so that no "True" or "False" appears beside the tick
        // box.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        if (value.metaType().id() == QMetaType::QDateTime)
            return column.timeFormat.isEmpty() ? dateTimeToText(value.toDateTime())
                                               : value.toDateTime().toString(column.timeFormat);
        if (value.metaType().id() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    case Qt::EditRole:
        if (def.type == FieldType::Boolean)
            return value.toBool();
        // The column's timeFormat applies to display only; an editor gets the dateTimeToText()
        // form whatever the column shows.
        if (value.metaType().id() == QMetaType::QDateTime)
            return dateTimeToText(value.toDateTime());
        return value.toString();
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns.at(section).title;
    // Row headers and other roles get Qt's defaults, which number the rows from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& column = m_columns.at(index.column());
    // A tick box is toggled in place, so it gets the checkable flag instead of the editable one
    // and no text editor opens on it.
    if (!column.readOnly)
        f |= column.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const GridColumn& column = m_columns.at(index.column());
    if (column.readOnly)
        return false;
    QVariant v;
    if (column.checkBox && role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (!column.checkBox && role == Qt::EditRole)
        v = value;
    else
        return false;

    const int row = cursorRow(index.row());
    // Called from a view's event handling: a failure is said, never thrown through it.
    try {
        // Moving to another row first posts or cancels what is pending on the current one, so this
        // can fail because of a different row than the one clicked.
        if (row < 0 || !m_cursor || !m_cursor->isActive() || !m_cursor->moveTo(row))
            return false;
        if (!m_cursor->isEditing())
            m_cursor->edit();
        // The cursor announces the changed cell (rowUpdated) and runs its field rules.
        m_cursor->setValue(m_cursor->fields().at(m_fieldIndex.at(index.column())).name, v);
    } catch (const Error& e) {
        Q_EMIT writeFailed(e.text());
        return false;
    }
    return true;
}

void TableModel::onReset()
{
    m_pending = {Pending::Reset, 0, 0};
    beginResetModel();
    // Cleared once Qt has been told, since from endResetModel() on the views ask by the new
    // numbering.
    m_pending = {};
    m_count = m_cursor->fetchedCount();
    endResetModel();
}

bool TableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_cursor && m_cursor->canFetchMore();
}

void TableModel::fetchMore(const QModelIndex& parent)
{
    // The cursor reads all its remaining rows in one go, not a further batch, so canFetchMore() is
    // normally false afterwards.
    if (canFetchMore(parent))
        m_cursor->fetchMore(); // announced through rowsFetched
}

void TableModel::onFetched(int first, int last)
{
    // The new rows come after all the others, so the rows shown keep their numbers and no
    // mapping is needed while Qt is told.
    beginInsertRows({}, first, last);
    m_count = m_cursor->fetchedCount();
    endInsertRows();
}

void TableModel::onInserted(int row)
{
    m_pending = {Pending::Inserted, row, 0};
    beginInsertRows({}, row, row);
    m_pending = {};
    // Updated only after beginInsertRows(), so that rowCount() still gives the old count while the
    // insertion is being announced.
    m_count = m_cursor->fetchedCount();
    endInsertRows();
}

void TableModel::onRemoved(int row)
{
    // The removed row is gone from the cursor by now, so data() returns empty values for it while
    // the removal is announced.
    m_pending = {Pending::Removed, row, 0};
    beginRemoveRows({}, row, row);
    m_pending = {};
    m_count = m_cursor->fetchedCount();
    endRemoveRows();
}

void TableModel::onMoved(int from, int to)
{
    if (from == to)
        return;
    m_pending = {Pending::Moved, from, to};
    // Qt counts the destination before the move: below the moved row it is one further on.
    const bool moving = beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_pending = {};
    if (moving) // always, for one row moving elsewhere
        endMoveRows();
}

void TableModel::onUpdated(int row)
{
    // Without columns the last index would be column -1, and a row outside the count told to Qt
    // has no valid index to announce.
    if (row < 0 || row >= m_count || m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
}

} // namespace vandrel::data
