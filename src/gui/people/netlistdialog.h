#pragma once

#include "core/data/records.h"

#include <QDialog>
#include <optional>

class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel {
class Prompter;
}

namespace vandrel::gui {

struct Windows;
class RecordGrid;

// The list of nets with the buttons that add, edit and delete them. Shown not modal from the
// main menu and modally from the check-in grid's pop-up; the edit window it opens works on the
// net chosen in the list. Choosing a net stores nothing; deleting one is the store's command.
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
    void closeWindow();

public Q_SLOTS:
    // Closing through the frame or Escape is the same as Close.
    void reject() override;

private:
    void showEntryWindow(QDialog* window);
    // The net chosen in the list, the first while none is; nothing in an empty list.
    std::optional<data::Net> selectedNet() const;

    Prompter& m_prompter;
    Windows& m_windows;
    data::DataModule& m_dm;

public:
    RecordGrid* DBGrid1;
    QPushButton* addbtn;
    QPushButton* editbtn;
    QPushButton* delbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
