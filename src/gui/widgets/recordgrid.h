#pragma once

#include <QHash>
#include <QIdentityProxyModel>
#include <QTableView>

namespace vandrel::gui {

// A grid over a row model (core/data: PeopleModel, NetsModel, ...), with the look of the
// program's other grids: whole rows selected one at a time, check boxes for flags, row
// numbers. It only shows and hands on: what a tick or a finished cell edit stores is the
// model's command, and moving from row to row stores nothing.
class RecordGrid : public QTableView
{
    Q_OBJECT

public:
    explicit RecordGrid(QWidget* parent = nullptr);

    // Text of the current row's cell in the selected column.
    QString selectedCellText() const;
    // The current row, -1 when there is none.
    int currentRow() const;
    // Makes that row the current and selected one, keeping the column (the first shown one
    // when there is none yet); -1 clears the selection.
    void selectModelRow(int row);

Q_SIGNALS:
    // A key that types text, before the grid handles it; accepting the event keeps it from
    // the grid.
    void keyTyped(QKeyEvent* event);
    // The delete keystroke (Delete or Ctrl+Delete) outside a cell editor: the owner asks and
    // deletes the current row.
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
};

// A row model shown under captions of a window's own (the older name of a column that the
// operators and the help know); rows, data and signals as the model has them.
class CaptionedColumns : public QIdentityProxyModel
{
    Q_OBJECT

public:
    CaptionedColumns(QAbstractItemModel* source, QHash<int, QString> captions,
                     QObject* parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QHash<int, QString> m_captions;
};

} // namespace vandrel::gui
