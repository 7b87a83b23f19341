/*
 * Calls prepareForShow() ahead of QDialog's own handling for shows the program makes, not for
 * spontaneous ones.
 */
#include "gui/widgets/prepareddialog.h"

#include <QShowEvent>

namespace vandrel::gui {

void PreparedDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        prepareForShow();
    QDialog::showEvent(event);
}

} // namespace vandrel::gui
