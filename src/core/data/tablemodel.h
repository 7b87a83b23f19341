#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace vandrel::data {

class TableCursor;

// One column of a grid: a field shown as text or as a check box. Hidden columns stay in the
// model (a window may read them) and the view hides them.
struct GridColumn
{
    QString title;
    QString field;
    bool checkBox = false;
    bool visible = true;
    bool readOnly = false;
    QString timeFormat{}; // how a date-time field is shown (QDateTime format); stored form if empty
};

// The rows of a cursor as a table for a grid. Editing a cell moves the cursor to the row, puts
// it into edit mode and changes the field, so the cursor's rules run as for any other edit
// (a ticked check box may store the row at once).
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Throws Error when a column names a field the cursor does not have.
    TableModel(TableCursor* cursor, QList<GridColumn> columns, QObject* parent = nullptr);

    TableCursor* cursor() const { return m_cursor; }
    const QList<GridColumn>& columns() const { return m_columns; }
    bool isColumnVisible(int column) const;
    int columnOfField(const QString& field) const; // -1 when no column shows it

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A write the cursor refuses or fails leaves the cell as it was and is said by writeFailed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A cursor that reads its rows in blocks shows the first ones; a view asks for the rest
    // when it scrolls to them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // What the cursor said when a cell's write failed.
    void writeFailed(const QString& text);

private:
    // The cursor reports a change after making it, while a model must announce it before.
    // Between the two the model keeps answering for the rows as they were: this maps a row
    // of that old picture to the cursor's row (-1 for a row already gone).
    struct Pending
    {
        enum Kind
        {
            None,
            Reset,
            Inserted,
            Removed,
            Moved
        } kind = None;
        int a = 0; // inserted/removed row, or the moved row's old place
        int b = 0; // the moved row's new place
    };
    int cursorRow(int row) const;

    void onReset();
    void onFetched(int first, int last);
    void onInserted(int row);
    void onRemoved(int row);
    void onMoved(int from, int to);
    void onUpdated(int row);

    TableCursor* m_cursor;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex; // the cursor's field index of each column
    Pending m_pending;
    int m_count = 0; // rows as the model has announced them
};

} // namespace vandrel::data
