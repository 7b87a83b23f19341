#pragma once

class QDialog;
class QPushButton;

namespace vandrel::gui {

// Makes Enter in the dialog press `button`; while another of its buttons has the focus, Enter
// presses that one, as Space does.
void setEnterButton(QDialog* dialog, QPushButton* button);

} // namespace vandrel::gui
