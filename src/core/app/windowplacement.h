#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace vandrel {

// Where a window opens the first time, before it has a place of its own.
struct WindowPlacement
{
    QRect geometry;         // the window's inside, without the frame the window manager adds
    bool maximised = false; // the screen is too small for the designed size
};

// A window designed at `designed` opens at that size, centred in the screen's free area
// (`available`, panels left out), where it fits together with its frame; otherwise it takes the
// whole free area.
WindowPlacement firstPlacement(QSize designed, const QRect& available, const QMargins& frame);

} // namespace vandrel
