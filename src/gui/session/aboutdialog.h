#pragma once

#include <QDialog>

namespace vandrel::gui {

// A few words on why the program exists, and a Close button.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace vandrel::gui
