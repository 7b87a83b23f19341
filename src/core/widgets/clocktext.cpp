/*
 * Formats a time of day as clock text and detects minute and hour rollovers between two ticks,
 * keeping no state between calls.
 */
#include "core/widgets/clocktext.h"

namespace vandrel {

namespace {

QTime orMidnight(QTime time)
{
    // An invalid QTime gives -1 for hour, minute and second, which would otherwise reach the text
    // and the comparisons.
    return time.isValid() ? time : QTime(0, 0);
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

QString clockText(QTime time, bool seconds, bool military)
{
    time = orMidnight(time);
    const int hour = time.hour();
    QString text = !military && hour > 12 ? QString::number(hour - 12) : twoDigits(hour);
    text += u':' + twoDigits(time.minute());
    if (seconds)
        text += u'.' + twoDigits(time.second());
    if (!military)
        text += hour < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM");
    return text;
}

ClockNotices clockNotices(QTime lastTick, QTime now)
{
    lastTick = orMidnight(lastTick);
    now = orMidnight(now);
    // From 10:59:59 to 11:00:00 both values drop from 59 to 0, so both flags are set.
    return {lastTick.second() > now.second(), lastTick.minute() > now.minute()};
}

} // namespace vandrel
