#pragma once

class QButtonGroup;
class QFormLayout;
class QGroupBox;
class QPushButton;
class QString;
class QWidget;

// Pieces the entry windows build their forms from, so that they look and read alike.
namespace vandrel::gui::formparts {

// Adds a row to the form with a label that is the box's buddy, so the box is announced by
// the label's text.
void addRow(QFormLayout* form, const QString& caption, QWidget* box);

// A radio group titled caption with the items "GMRS" (id 0) and "HAM" (id 1) side by side;
// Left or Up chooses GMRS, Right or Down HAM, also while neither is chosen.
QGroupBox* serviceGroup(const QString& caption, const char* name, QButtonGroup*& group,
                        QWidget* parent);

// A button that Enter in a box does not press by itself: the windows choose their Enter button.
QPushButton* button(const QString& caption, const char* name, QWidget* parent);

} // namespace vandrel::gui::formparts
