#pragma once

#include "core/people/quickadd.h"

#include <QDialog>

class QKeyEvent;
class QPushButton;
class QTableWidget;

namespace vandrel::data {
class DataModule;
}

namespace vandrel {
class Clock;
class Prompter;
struct RunState;
} // namespace vandrel

namespace vandrel::gui {

// Several stations typed into a grid and checked in to the shown session in one go.
class QuickAddDialog : public QDialog
{
    Q_OBJECT

public:
    QuickAddDialog(Prompter& prompter, data::DataModule& dm, const RunState& run,
                   const Clock& clock, QWidget* parent = nullptr);

    // Enter appends an empty row and moves to its call sign.
    void onGridKey(QKeyEvent* event);
    // Checks in every row with a call sign; closes with the grid emptied when any was stored.
    void checkInAll();

    // The rows as typed, the member cell reading "1" or "0".
    QList<QuickAdd::Row> rows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendRow();
    void resetGrid();

    Prompter& m_prompter;
    QuickAdd m_quick;

public:
    QTableWidget* addgrid;
    QPushButton* Closebtn;
    QPushButton* addbtn;
};

} // namespace vandrel::gui
