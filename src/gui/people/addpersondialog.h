#pragma once

#include "core/people/personentry.h"
#include "gui/widgets/prepareddialog.h"

#include <QCheckBox>
#include <QStringList>
#include <QVariantList>

class QButtonGroup;
class QFormLayout;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace vandrel::data {
class TableCursor;
class DataModule;
} // namespace vandrel::data

namespace vandrel {
class Clock;
class Prompter;
} // namespace vandrel

namespace vandrel::gui {

class FieldEdit;

// A check box showing one flag of a cursor's current row; ticking it puts the row into edit
// mode and writes the flag at once.
class FieldCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    FieldCheckBox(data::TableCursor& cursor, QString field, const QString& caption,
                  QWidget* parent = nullptr);

    // A tick that stores the row at once moves the cursor away from it (the roster is
    // re-read); with key fields given, the box brings the cursor back to the row it ticked.
    void setKeyFields(QStringList fields) { m_keyFields = std::move(fields); }

private:
    void showValue();
    void ticked(bool on);

    data::TableCursor& m_cursor;
    QString m_field;
    QStringList m_keyFields;
    QVariantList m_keyValues;
};

// Adds people to the roster one after another, typed by hand or taken from the licence data
// with the look-up button beside the call sign.
class AddPersonDialog : public PreparedDialog
{
    Q_OBJECT

public:
    AddPersonDialog(Prompter& prompter, data::DataModule& dm, const Clock& clock,
                    QWidget* parent = nullptr);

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
    Prompter& m_prompter;
    PersonEntry m_entry;

public:
    FieldEdit* calltxt;
    FieldEdit* nametxt;
    FieldEdit* loctxt;
    FieldEdit* phonetxt;
    FieldEdit* handletxt;
    FieldCheckBox* membox;
    FieldCheckBox* arrlbox;
    QButtonGroup* srvgroup = nullptr; // filled when srvbox is made
    QGroupBox* srvbox;
    QToolButton* srchbtn;
    QPushButton* savebtn;
    QPushButton* addbtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui

namespace vandrel::gui::peopleentry {

// Puts the edits of a person into a form in the order of the roster's columns, each behind
// its label; the call-sign row also holds what is given as extra (the look-up button).
void addPersonRows(QFormLayout* form, FieldEdit* const (&edits)[5], QWidget* extra = nullptr);

} // namespace vandrel::gui::peopleentry
