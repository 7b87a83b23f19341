#pragma once

#include "core/data/records.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

// The session editor: the shown session's date, times, net name, net control and service
// type, as stored. Save stores what was typed with the saveSession command; Close, or
// another session shown meanwhile, drops it: nothing else stores anything.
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
    // Drops what was typed and closes.
    void closeWindow();

    // Shown with something typed and not saved: moving to another session would drop it.
    bool holdsTyping() const { return isVisible() && m_typed; }

    // 0 = GMRS, 1 = HAM.
    int srvboxIndex() const;
    void setSrvboxIndex(int index);

    // Leaving the window without Save drops the edit, whichever way it is left.
    void reject() override;

    // Controls, named as the operator's help and the tests know them.
    QLineEdit* datetxt = nullptr;
    QLineEdit* sestxt = nullptr;
    QLineEdit* stxt = nullptr;
    QLineEdit* contxt = nullptr;
    QLineEdit* etxt = nullptr;
    QGroupBox* srvbox = nullptr;
    QPushButton* savebtn = nullptr;
    QPushButton* closebtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The boxes show the shown session as stored (what was typed is dropped).
    void showStored();
    // The shown session changed in the store: shown again unless something was typed for it.
    void followStored();

    Prompter& m_prompter;
    data::DataModule& m_dm;
    std::optional<data::Session> m_shown; // as stored when the boxes were filled
    bool m_typed = false;                 // a box was typed into since
    QButtonGroup* m_srvgroup = nullptr;
    bool m_srvChosen = false; // the operator clicked a service type not yet saved
};

} // namespace vandrel::gui
