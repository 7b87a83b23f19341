/*
 * Works out where a window's frame goes so that its inside sits centred in the screen's free area.
 * centreFirstShowing() calls centreOnScreen() once per window; that one measures or estimates the
 * frame with expectedFrame() and asks firstPlacement() for the spot.
 */
#include "gui/widgets/placement.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace vandrel::gui {

QMargins expectedFrame(const QWidget* window)
{
    if (window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    // Without a frame to measure, the style's sizes give an estimate: title 24 and border 4 make
    // margins 4, 28, 4, 4.
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return {border, title + border, border, border};
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const WindowPlacement at =
        firstPlacement(window->size(), screen->availableGeometry(), expectedFrame(window));
    // A window larger than the screen keeps its size and shows its top left corner.
    const QPoint inside =
        at.maximised ? screen->availableGeometry().topLeft() : at.geometry.topLeft();
    // move() places the frame, not the inside.
    const QMargins frame = expectedFrame(window);
    // With margins 4 and 28, an inside at (100, 100) puts the frame at (96, 72).
    window->move(inside - QPoint(frame.left(), frame.top()));
}

void centreFirstShowing(QWidget* window)
{
    static const char* const placed = "vandrelCentred";
    // The mark is a property of the window itself, so it lasts as long as the window.
    if (window->property(placed).toBool())
        return;
    window->setProperty(placed, true);
    centreOnScreen(window);
}

} // namespace vandrel::gui
