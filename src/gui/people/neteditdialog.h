#pragma once

#include "gui/widgets/prepareddialog.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

class FieldEdit;
class FieldMemo;

// A net's entry window, in one of two modes.
// Add: each showing and each "Add Another" starts a blank nets row; "Save" stores it with the
// name, controller and schedule in proper case and the window stays for the next one.
// Edit: the current net is edited in place; only the controller is proper-cased, and "Save"
// closes the window.
class NetEditDialog : public PreparedDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        Add,
        Edit
    };

    NetEditDialog(Prompter& prompter, data::DataModule& dm, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }

    // Add: starts a blank net. Edit: puts the current net into edit mode and shows its
    // service type.
    void prepareForShow() override;
    // Stores the net. A required field left empty throws the data layer's error; the row then
    // stays pending with everything typed and the window stays open.
    void saveNet();
    // Add only: starts the next blank net; the service type chosen stays.
    void startAnotherNet();
    // Drops what is not stored and closes.
    void closeWindow();

    // 0 = GMRS, 1 = HAM, -1 = none chosen (only a new net starts without one).
    int serviceIndex() const;

public Q_SLOTS:
    void reject() override;

private:
    void startRow();

    Prompter& m_prompter;
    data::DataModule& m_dm;
    const Mode m_mode;

public:
    FieldEdit* nettxt;
    FieldEdit* contxt;
    FieldEdit* purtxt;
    FieldEdit* scedtxt;
    FieldMemo* scrtxt;
    QButtonGroup* serviceButtons = nullptr; // filled when serviceBox is made
    QGroupBox* serviceBox;
    QPushButton* addbtn; // add mode only
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
