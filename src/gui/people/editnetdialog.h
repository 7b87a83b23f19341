#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace vandrel::data {
class DataModule;
}

namespace vandrel::gui {

struct Context;
class FieldEdit;
class FieldMemo;

// Edits the current net in place. Only the controller is proper-cased on saving; the other
// boxes are stored as typed.
class EditNetDialog : public QDialog
{
    Q_OBJECT

public:
    EditNetDialog(Context& ctx, data::DataModule& dm, QWidget* parent = nullptr);

    // Puts the current net into edit mode and shows its service type.
    void prepareForShow();
    // Stores the net and closes; a required field left empty throws the data layer's error
    // and the window stays open with the edit pending.
    void saveNet();
    // Drops the edit and closes.
    void closeWindow();

    // 0 = GMRS, 1 = HAM.
    int srvboxIndex() const;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    data::DataModule& m_dm;

public:
    FieldEdit* nettxt;
    FieldEdit* contxt;
    FieldEdit* purtxt;
    FieldEdit* scedtxt;
    FieldMemo* scrtxt;
    QButtonGroup* srvgroup = nullptr; // filled when srvbox is made
    QGroupBox* srvbox;
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
