/*
 * Paints a label black on yellow by filling its own background and replacing those two colours in
 * its palette.
 */
#include "gui/widgets/notelabel.h"

namespace vandrel::gui {

NoteLabel::NoteLabel(const QString& text, QWidget* parent, int margin) : QLabel(text, parent)
{
    setAutoFillBackground(true);
    QPalette note = palette();
    note.setColor(QPalette::Window, Qt::yellow);
    note.setColor(QPalette::WindowText, Qt::black);
    setPalette(note);
    setMargin(margin);
}

} // namespace vandrel::gui
