#pragma once

#include "core/people/personentry.h"
#include "gui/widgets/prepareddialog.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vandrel {
class Prompter;
}

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

// Edits one person of the roster, the one chosen on the People tab; shown beside the main
// window, not modal. Save is a command on that person's key: what the store refuses or fails
// to do is said and the window keeps what was typed; Close stores nothing.
class EditPersonDialog : public PreparedDialog
{
    Q_OBJECT

public:
    EditPersonDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent = nullptr);

    // The person the window edits from its next showing on (and at once when it is shown):
    // nothing for a new blank person (an empty roster).
    void editPerson(const std::optional<data::Person>& person);
    // Drops anything typed and shows the person as stored.
    void prepareForShow() override;
    // Stores the person and closes.
    void savePerson();
    // Drops the change and closes.
    void closeWindow();

public Q_SLOTS:
    void reject() override;

private:
    data::Person typed() const;
    void showPerson(const data::Person& p);
    // A tick of a stored person is stored at once, as in the roster.
    void ticked();

    Prompter& m_prompter;
    data::DataModule& m_dm;
    PersonEntry m_entry;
    data::RowId m_person = 0;

public:
    QLineEdit* calltxt;
    QLineEdit* nametxt;
    QLineEdit* loctxt;
    QLineEdit* phonetxt;
    QLineEdit* handletxt;
    QCheckBox* DBCheckBox1;
    QCheckBox* DBCheckBox2;
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
