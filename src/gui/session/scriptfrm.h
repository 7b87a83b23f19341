#pragma once

#include <QDialog>

class QPushButton;

namespace vandrel::data {
class Tdm;
}

namespace vandrel::gui {

struct Context;
class DBMemo;

// Shows the read-aloud script of the current net beside the session. Typing here changes the
// nets row but stores nothing: the change waits for whichever window posts or cancels it.
class Tscriptfrm : public QDialog
{
    Q_OBJECT

public:
    Tscriptfrm(Context& ctx, data::Tdm& dm, QWidget* parent = nullptr);

    void closebtnClick();

public:
    DBMemo* DBMemo1;
    QPushButton* closebtn;
};

} // namespace vandrel::gui
