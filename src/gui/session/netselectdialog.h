#pragma once

#include "core/session/netselection.h"
#include "gui/widgets/prepareddialog.h"

#include <optional>

class QPushButton;

namespace vandrel {
class Clock;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

class RecordGrid;

// Asks which net a new session is for. The net chosen in the list is the choice: "Select"
// takes it, "Close" or any other way out takes nothing. Each showing starts on the net meant most
// likely (preselectedNet: tonight's by its schedule, else the last one used).
class NetSelectDialog : public PreparedDialog
{
    Q_OBJECT

public:
    NetSelectDialog(data::DataModule& dm, const Clock& clock, QWidget* parent = nullptr);

    // Runs the selector modally; the net picked, or nothing when it was left without Select.
    std::optional<NetChoice> choose();
    // The answer of the last showing.
    const std::optional<NetChoice>& choice() const { return m_choice; }

    void prepareForShow() override;
    void useSelectedNet();
    void closeWindow();

private:
    // Chooses the net the operator most likely means.
    void preselectNet();

    data::DataModule& m_dm;
    const Clock& m_clock;
    std::optional<NetChoice> m_choice;

public:
    RecordGrid* DBGrid1;
    QPushButton* selbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
