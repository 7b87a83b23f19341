#pragma once

#include <QDialog>

class QButtonGroup;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace vandrel::data {
class TableCursor;
class DataModule;
} // namespace vandrel::data

namespace vandrel::gui {

struct Context;
class FieldEdit;
class FieldMemo;

// Adds nets one after another: each showing and each "Add Another" starts a blank nets row,
// "Save" stores it with the name, controller and schedule in proper case.
class AddNetDialog : public QDialog
{
    Q_OBJECT

public:
    AddNetDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);

    // Starts a blank net.
    void prepareForShow();
    // Stores the net. A required field left empty throws the data layer's error; the row
    // then stays pending with everything typed.
    void saveNet();
    // Starts the next blank net; the service type chosen stays.
    void startAnotherNet();
    // Drops the net not yet stored and closes.
    void closeWindow();

    // 0 = GMRS, 1 = HAM, -1 = none chosen.
    int servboxIndex() const;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startRow();

    data::DataModule& m_dm;

public:
    FieldEdit* nettxt;
    FieldEdit* contxt;
    FieldEdit* purtxt;
    FieldEdit* scedtxt;
    FieldMemo* scrtxt;
    QButtonGroup* servgroup = nullptr; // filled when servbox is made
    QGroupBox* servbox;
    QPushButton* addbtn;
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui

namespace vandrel::gui::netentry {

// What the add and edit windows of a net share: their labelled boxes, the service-type
// group and the way a box's text is proper-cased into its field.

// Adds a row to the form with a label that is the box's buddy, so the box is announced by
// the label's text.
void addRow(QFormLayout* form, const QString& caption, QWidget* box);

// A radio group titled caption with the items "GMRS" (id 0) and "HAM" (id 1) side by side.
QGroupBox* serviceGroup(const QString& caption, const char* name, QButtonGroup*& group,
                        QWidget* parent);

QPushButton* button(const QString& caption, const char* name, QWidget* parent);

// Names the five net boxes and sets the lengths they take.
void setUpNetBoxes(QLineEdit* nettxt, QLineEdit* contxt, QLineEdit* purtxt, QLineEdit* scedtxt,
                   QWidget* scrtxt);

// Writes the box's text in proper case into the field of the row being edited; the box
// shows the new text through its binding.
void properCaseInto(data::TableCursor& cursor, const QString& field, const QLineEdit* box);

} // namespace vandrel::gui::netentry
