#pragma once

#include <QString>
#include <QTime>

namespace vandrel {

// The clock's text for a time of day. Hours, minutes and seconds are two digits; in 12-hour
// mode hours 13 to 23 become 1 to 11 without a leading zero while 0 to 12 keep theirs, and
// " AM" or " PM" follows. Seconds are joined with a full stop: 13:05:09 gives "1:05.09 PM",
// "1:05 PM", "13:05.09" or "13:05". An invalid time reads as midnight.
QString clockText(QTime time, bool seconds, bool military);

// What one tick announces besides the new second.
struct ClockNotices
{
    bool minute = false;
    bool hour = false;
    bool operator==(const ClockNotices&) const = default;
};

// A new minute is announced when the seconds went down since the last tick, a new hour when
// the minutes did. A last tick of 00:00:00 (the clock's starting value) announces nothing,
// and neither does a gap long enough to end on higher values.
ClockNotices clockNotices(QTime lastTick, QTime now);

} // namespace vandrel
