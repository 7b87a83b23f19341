#pragma once

#include "core/data/tablecursor.h"
#include "gui/widgets/valuelabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace vandrel::data {
class TableModel;
struct GridColumn;
} // namespace vandrel::data

namespace vandrel::gui {

// An edit showing one field of a cursor's current row. Typing into it puts the row into edit
// mode and writes the text into the field at once, so a post from anywhere stores it.
class FieldEdit : public QLineEdit
{
    Q_OBJECT

public:
    FieldEdit(data::TableCursor& cursor, QString field, QWidget* parent = nullptr);

private:
    void showValue();
    void typed(const QString& text);

    data::TableCursor& m_cursor;
    QString m_field;
    bool m_writing = false;
};

// A label showing one field of a cursor's current row.
class FieldLabel : public ValueLabel
{
    Q_OBJECT

public:
    FieldLabel(data::TableCursor& cursor, QString field, QWidget* parent = nullptr);

private:
    void showValue();

    data::TableCursor& m_cursor;
    QString m_field;
};

// A grid over a cursor: its rows, the cursor's current row selected, check-box columns for
// flags and hidden columns left out. Selecting a row moves the cursor; moving the cursor
// selects the row.
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    DataGrid(data::TableCursor& cursor, const QList<data::GridColumn>& columns,
             QWidget* parent = nullptr);

    data::TableModel* tableModel() const { return m_model; }
    data::TableCursor& cursor() const { return m_cursor; }
    // Text of the current row's cell in the selected column.
    QString selectedCellText() const;

Q_SIGNALS:
    void keyTyped(QKeyEvent* event);
    // The delete keystroke (Delete or Ctrl+Delete) outside a cell editor: the owner asks and
    // deletes the current row.
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void followCursor();

    data::TableCursor& m_cursor;
    data::TableModel* m_model;
    bool m_following = false;
    int m_firstNewRow = -1; // the first row the model added since the grid was last laid out
};

} // namespace vandrel::gui
