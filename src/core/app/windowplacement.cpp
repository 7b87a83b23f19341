#include "core/app/windowplacement.h"

namespace vandrel {

WindowPlacement firstPlacement(QSize designed, const QRect& available, const QMargins& frame)
{
    const QSize outer = designed.grownBy(frame);
    if (outer.width() > available.width() || outer.height() > available.height())
        return {available.marginsRemoved(frame), true};
    // Centred as a whole, frame included, so that the title bar is never off the top.
    const QPoint topLeft(available.x() + (available.width() - outer.width()) / 2 + frame.left(),
                         available.y() + (available.height() - outer.height()) / 2 + frame.top());
    return {QRect(topLeft, designed), false};
}

} // namespace vandrel
