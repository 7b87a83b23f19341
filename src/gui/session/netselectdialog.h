#pragma once

#include "core/session/netselection.h"
#include "gui/widgets/prepareddialog.h"

#include <optional>

class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

class DataGrid;

// Asks which net a new session is for. The current nets row is the choice: "Select" takes
// it, "Close" or any other way out takes nothing.
class NetSelectDialog : public PreparedDialog
{
    Q_OBJECT

public:
    NetSelectDialog(data::DataModule& dm, QWidget* parent = nullptr);

    // Runs the selector modally; the net picked, or nothing when it was left without Select.
    std::optional<NetChoice> choose();
    // The answer of the last showing.
    const std::optional<NetChoice>& choice() const { return m_choice; }

    void prepareForShow() override;
    void useSelectedNet();
    void closeWindow();

private:
    data::DataModule& m_dm;
    std::optional<NetChoice> m_choice;

public:
    DataGrid* DBGrid1;
    QPushButton* selbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
