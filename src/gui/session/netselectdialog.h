#pragma once

#include "gui/widgets/prepareddialog.h"

class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;
class DataGrid;

// Asks which net a new session is for. The current nets row is the choice; "Select" hands its
// name, controller and service mode to the run state with the dialog outcome 1, "Close" leaves
// them as they were with the outcome 2. Closed any other way the outcome stays -1.
class NetSelectDialog : public PreparedDialog
{
    Q_OBJECT

public:
    NetSelectDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);

    void prepareForShow() override;
    void useSelectedNet();
    void closeWindow();

private:
    Context& m_ctx;
    data::DataModule& m_dm;

public:
    DataGrid* DBGrid1;
    QPushButton* selbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
