/*
 * Routes Enter through Qt's default and auto-default buttons, without a key handler of its own.
 */
#include "gui/widgets/dialogkeys.h"

#include <QDialog>
#include <QPushButton>

namespace vandrel::gui {

void setEnterButton(QDialog* dialog, QPushButton* button)
{
    // Buttons belonging to child windows of the dialog are left alone.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->window() == dialog)
            b->setAutoDefault(true);
    button->setDefault(true);
}

} // namespace vandrel::gui
