#pragma once

#include <QDialog>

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

// The list of nets with the buttons that add, edit and delete them. Shown not modal from the
// main menu and modally from the check-in grid's pop-up; the add and edit windows it opens
// work on the same nets row the list shows.
class NetListDialog : public QDialog
{
    Q_OBJECT

public:
    NetListDialog(Prompter& prompter, data::DataModule& dm, Windows& windows,
                  QWidget* parent = nullptr);

    void addNet();
    void editSelectedNet();
    // Asks before deleting the current net; an empty list has nothing to delete.
    void deleteSelectedNet();
    // Drops whatever insert or edit of a net is pending and closes.
    void closeWindow();

public Q_SLOTS:
    // Closing through the frame or Escape is the same as Close.
    void reject() override;

private:
    void showEntryWindow(QDialog* window);

    Prompter& m_prompter;
    Windows& m_windows;
    data::DataModule& m_dm;

public:
    DataGrid* DBGrid1;
    QPushButton* addbtn;
    QPushButton* editbtn;
    QPushButton* delbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
