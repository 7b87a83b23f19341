#pragma once

#include "gui/widgets/prepareddialog.h"

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel {
class Prompter;
}

namespace vandrel::gui {

struct Windows;
class DataGrid;
class Printing;

// The history of every net held: the sessions, newest first, with the check-ins of the one
// selected. It shares the data module's cursors, so the session selected here is the one the
// main window shows.
class SessionHistoryDialog : public PreparedDialog
{
    Q_OBJECT

public:
    SessionHistoryDialog(Prompter& prompter, data::DataModule& dm, Windows& windows,
                         QWidget* parent = nullptr);

    // Starts on the newest session, unless a session row is being typed into.
    void prepareForShow() override;
    // Opens the session editor on the selected session.
    void editSelectedSession();
    // Deletes the selected session with its check-ins once the operator confirms.
    void deleteSelectedSession();
    // The check-in report of the selected session, printed or saved as PDF.
    void printSelectedSession();
    void saveSelectedSessionPdf();
    // Where the reports go; without it the report items do nothing.
    void setPrinting(Printing* printing) { m_printing = printing; }

    // Controls, named as the operator's help and the tests know them.
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    DataGrid* DBGrid1 = nullptr;
    DataGrid* DBGrid2 = nullptr;
    QPushButton* closebtn = nullptr;
    QMenu* sesmnu = nullptr;
    QAction* edmnu = nullptr;
    QAction* delmnu = nullptr;
    QAction* MenuItem1 = nullptr;
    QAction* pdfmnu = nullptr;

private:
    Prompter& m_prompter;
    Windows& m_windows;
    data::DataModule& m_dm;
    Printing* m_printing = nullptr;
};

} // namespace vandrel::gui
