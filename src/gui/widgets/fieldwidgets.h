#pragma once

#include "core/app/errors.h"
#include "core/data/tablecursor.h"
#include "gui/widgets/valuelabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <exception>
#include <utility>

namespace vandrel::data {
class TableModel;
struct GridColumn;
} // namespace vandrel::data

namespace vandrel::gui {

// A grid over a cursor: its rows, the cursor's current row selected, check-box columns for
// flags and hidden columns left out. Selecting a row moves the cursor; moving the cursor
// selects the row. A move, a post or a cell's write that fails is said by failed(), for the
// owner to show.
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
    void failed(const QString& text);
    void keyTyped(QKeyEvent* event);
    // The delete keystroke (Delete or Ctrl+Delete) outside a cell editor: the owner asks and
    // deletes the current row.
    void deleteRequested();

protected:
    // Runs a write of the cursor from the view's handling; a failure goes to failed().
    template <class Work> void saying(Work&& work)
    {
        try {
            std::forward<Work>(work)();
        } catch (const Error& e) {
            Q_EMIT failed(e.text());
        } catch (const std::exception& e) {
            Q_EMIT failed(QString::fromLocal8Bit(e.what()));
        }
    }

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
