#pragma once

#include "gui/widgets/prepareddialog.h"

class QPushButton;

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

class FieldEdit;
class FieldCheckBox;

// Edits the roster's current person; shown beside the main window, not modal.
class EditPersonDialog : public PreparedDialog
{
    Q_OBJECT

public:
    EditPersonDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent = nullptr);

    // Drops any pending change and puts the current person into edit mode (an empty roster
    // gets a new blank person).
    void prepareForShow() override;
    // Stores the person and closes.
    void savePerson();
    // Drops the change and closes.
    void closeWindow();

public Q_SLOTS:
    void reject() override;

private:
    Prompter& m_prompter;
    data::DataModule& m_dm;

public:
    FieldEdit* calltxt;
    FieldEdit* nametxt;
    FieldEdit* loctxt;
    FieldEdit* phonetxt;
    FieldEdit* handletxt;
    FieldCheckBox* DBCheckBox1;
    FieldCheckBox* DBCheckBox2;
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
