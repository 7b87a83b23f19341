#pragma once

#include "core/app/windowplacement.h"

class QWidget;

namespace vandrel::gui {

// The frame a window manager will most likely put around a window, before it has one: known
// only once the window is on screen.
QMargins expectedFrame(const QWidget* window);

// Moves a window (shown or about to be) to the middle of the free area of its screen.
void centreOnScreen(QWidget* window);
// The same the first time a window is shown (call it from its show handler); later showings
// find the window where the user left it.
void centreFirstShowing(QWidget* window);

} // namespace vandrel::gui
