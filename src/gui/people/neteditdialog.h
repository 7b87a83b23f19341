#pragma once

#include "core/data/records.h"
#include "gui/widgets/prepareddialog.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

// A net's entry window, in one of two modes. Save is the store's saveNet command: what it
// refuses or fails to do is said, and the window keeps what was typed; Close stores nothing.
// Add: each showing and each "Add Another" starts a blank net; "Save" stores it with the
// name, controller and schedule in proper case and the window stays for the next one.
// Edit: the net chosen in the net list is edited; only the controller is proper-cased, and
// "Save" closes the window.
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

    // Edit: the net the window edits from its next showing on (and at once when it is shown).
    void editNet(data::RowId rowid);
    // Add: starts a blank net. Edit: shows the net as stored, with its service type.
    void prepareForShow() override;
    // Stores the net. What the store refuses (a required field left empty) is said; the
    // window then stays open with everything typed.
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
    void showNet(const data::Net& n);

    Prompter& m_prompter;
    data::DataModule& m_dm;
    const Mode m_mode;
    data::Net m_net; // as stored, or blank for a new one

public:
    QLineEdit* nettxt;
    QLineEdit* contxt;
    QLineEdit* purtxt;
    QLineEdit* scedtxt;
    QPlainTextEdit* scrtxt;
    QButtonGroup* serviceButtons = nullptr; // filled when serviceBox is made
    QGroupBox* serviceBox;
    QPushButton* addbtn; // add mode only
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
