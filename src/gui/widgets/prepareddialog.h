#pragma once

#include <QDialog>

namespace vandrel::gui {

// A dialog that sets itself up afresh each time the program shows it. The window system's own
// show events (a restore after minimising) are no new showing: what the operator has typed or
// picked by then stays.
class PreparedDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    // Runs before the window appears for a showing the program asked for.
    virtual void prepareForShow() = 0;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace vandrel::gui
