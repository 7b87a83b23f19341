#include "core/app/windowplacement.h"

#include <algorithm>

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

WindowPlacement storedPlacement(const QRect& stored, const QRect& available, const QMargins& frame)
{
    // Widths in qint64: a hand-written file can hold sizes near the int range.
    const qint64 outerWidth = qint64(stored.width()) + frame.left() + frame.right();
    const qint64 outerHeight = qint64(stored.height()) + frame.top() + frame.bottom();
    if (stored.isEmpty() || outerWidth > available.width() || outerHeight > available.height())
        return {available.marginsRemoved(frame), true};
    const auto into = [](qint64 at, qint64 length, int low, int span) {
        return int(std::clamp<qint64>(at, low, qint64(low) + span - length));
    };
    const int left =
        into(qint64(stored.x()) - frame.left(), outerWidth, available.x(), available.width());
    const int top =
        into(qint64(stored.y()) - frame.top(), outerHeight, available.y(), available.height());
    return {QRect(QPoint(left + frame.left(), top + frame.top()), stored.size()), false};
}

} // namespace vandrel
