#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace vandrel::data {
class Tdm;
}

namespace vandrel::gui {

struct Context;
class DBEdit;
class DBMemo;

// Edits the current net in place. Only the controller is proper-cased on saving; the other
// boxes are stored as typed.
class Tednetfrm : public QDialog
{
    Q_OBJECT

public:
    Tednetfrm(Context& ctx, data::Tdm& dm, QWidget* parent = nullptr);

    // Puts the current net into edit mode and shows its service type.
    void FormShow();
    // Stores the net and closes; a required field left empty throws the data layer's error
    // and the window stays open with the edit pending.
    void savebtnClick();
    // Drops the edit and closes.
    void closebtnClick();

    // 0 = GMRS, 1 = HAM.
    int srvboxIndex() const;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    data::Tdm& m_dm;

public:
    DBEdit* nettxt;
    DBEdit* contxt;
    DBEdit* purtxt;
    DBEdit* scedtxt;
    DBMemo* scrtxt;
    QButtonGroup* srvgroup = nullptr; // filled when srvbox is made
    QGroupBox* srvbox;
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
