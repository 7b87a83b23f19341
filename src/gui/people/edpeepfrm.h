#pragma once

#include <QDialog>

class QPushButton;

namespace vandrel::data {
class Tdm;
}

namespace vandrel::gui {

struct Context;
class DBEdit;
class DBCheckBox;

// Edits the roster's current person; shown beside the main window, not modal.
class Tedpeepfrm : public QDialog
{
    Q_OBJECT

public:
    Tedpeepfrm(Context& ctx, data::Tdm& dm, QWidget* parent = nullptr);

    // Drops any pending change and puts the current person into edit mode (an empty roster
    // gets a new blank person).
    void FormShow();
    // Stores the person and closes.
    void savebtnClick();
    // Drops the change and closes.
    void closebtnClick();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    data::Tdm& m_dm;

public:
    DBEdit* calltxt;
    DBEdit* nametxt;
    DBEdit* loctxt;
    DBEdit* phonetxt;
    DBEdit* handletxt;
    DBCheckBox* DBCheckBox1;
    DBCheckBox* DBCheckBox2;
    QPushButton* savebtn;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
