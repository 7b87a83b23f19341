#pragma once

#include <QDialog>

class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

class FieldMemo;

// Shows the read-aloud script of the current net beside the session. Typing here changes the
// nets row but stores nothing: the change waits for whichever window posts or cancels it.
class NetScriptDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NetScriptDialog(data::DataModule& dm, QWidget* parent = nullptr);

    void closeWindow();

public:
    FieldMemo* DBMemo1;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
