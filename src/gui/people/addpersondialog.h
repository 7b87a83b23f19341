#pragma once

#include "core/people/personentry.h"
#include "gui/widgets/prepareddialog.h"

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vandrel::data {
class DataModule;
} // namespace vandrel::data

namespace vandrel {
class Prompter;
} // namespace vandrel

namespace vandrel::gui {

// Adds people to the roster one after another, typed by hand or taken from the licence data
// with the look-up button beside the call sign. Each store is a command: what it refuses or
// fails to do is said, and the window keeps what was typed.
class AddPersonDialog : public PreparedDialog
{
    Q_OBJECT

public:
    AddPersonDialog(Prompter& prompter, data::DataModule& dm, QWidget* parent = nullptr);

    // Starts a blank person and forgets the last look-up.
    void prepareForShow() override;
    // Shows the service the typed call sign most likely belongs to.
    void lookUpTypedCall();
    // Looks the typed call sign up in the licence data and stores the licensee.
    void searchLicences();
    void savePerson();
    void startAnotherPerson();
    void closeWindow();

    // 0 = GMRS, 1 = HAM.
    int srvboxIndex() const;

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The person as the boxes hold them.
    data::Person typed() const;
    void showPerson(const data::Person& p);
    // A tick on a person stored already is stored at once.
    void ticked();

    Prompter& m_prompter;
    PersonEntry m_entry;

public:
    QLineEdit* calltxt;
    QLineEdit* nametxt;
    QLineEdit* loctxt;
    QLineEdit* phonetxt;
    QLineEdit* handletxt;
    QCheckBox* membox;
    QCheckBox* arrlbox;
    QButtonGroup* srvgroup = nullptr; // filled when srvbox is made
    QGroupBox* srvbox;
    QToolButton* srchbtn;
    QPushButton* savebtn;
    QPushButton* addbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui

namespace vandrel::gui::peopleentry {

// The edits of a person: a line edit for each text of the roster that a window shows, as long
// as its field.
QLineEdit* personEdit(int column, const char* name, QWidget* parent);
// Puts the edits of a person into a form in the order of the roster's columns, each behind
// its label; the call-sign row also holds what is given as extra (the look-up button).
void addPersonRows(QFormLayout* form, QLineEdit* const (&edits)[5], QWidget* extra = nullptr);
// What a box holds; a box left empty stays null in the row, as a field never set.
QString boxText(const QLineEdit* box);

// The boxes of a person in a window: what they hold as a person, and a person shown in them.
struct PersonBoxes
{
    QLineEdit* callsign;
    QLineEdit* name;
    QLineEdit* location;
    QLineEdit* phone;
    QLineEdit* handle;
    QCheckBox* current;
    QCheckBox* arrl;
};
data::Person typedPerson(const PersonBoxes& boxes);
void showPerson(const PersonBoxes& boxes, const data::Person& p);

} // namespace vandrel::gui::peopleentry
