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

// A place remembered from an earlier run (`stored`, the inside) brought onto the free area:
// kept where it lies wholly inside it with its frame; moved inside, at its size, where it lies
// partly or wholly off it; and placed as firstPlacement places a window too big for the free
// area when it does not fit (another, larger screen, or a file written by hand).
WindowPlacement storedPlacement(const QRect& stored, const QRect& available, const QMargins& frame);

} // namespace vandrel
