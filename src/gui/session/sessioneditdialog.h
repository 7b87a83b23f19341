#pragma once

#include <QDialog>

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

// The session editor: the current session's date, times, net name, net control and service
// type. Typing into a box puts the row into edit mode; Save stores it, Close drops the edit.
class SessionEditDialog : public QDialog
{
    Q_OBJECT

public:
    SessionEditDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent = nullptr);

    // Shows the stored service type of the current row, unless the operator has chosen one
    // for this row and not yet saved it.
    void onActivated();
    // Stores the row with the chosen service type and the net control in proper case.
    void saveSession();
    // Drops any pending edit of the row and closes.
    void closeWindow();

    // 0 = GMRS, 1 = HAM.
    int srvboxIndex() const;
    void setSrvboxIndex(int index);

    // Leaving the window without Save drops the edit, whichever way it is left.
    void reject() override;

    // Controls, named as the operator's help and the tests know them.
    FieldEdit* datetxt = nullptr;
    FieldEdit* sestxt = nullptr;
    FieldEdit* stxt = nullptr;
    FieldEdit* contxt = nullptr;
    FieldEdit* etxt = nullptr;
    QGroupBox* srvbox = nullptr;
    QPushButton* savebtn = nullptr;
    QPushButton* closebtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Prompter& m_prompter;
    data::DataModule& m_dm;
    QButtonGroup* m_srvgroup = nullptr;
    bool m_srvChosen = false; // the operator clicked a service type not yet saved
};

} // namespace vandrel::gui
