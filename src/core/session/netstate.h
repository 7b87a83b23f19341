#pragma once

#include <QString>

namespace vandrel {

// What the main window says about the session it shows: "Net running since 7:02 PM" while it
// is the running one, "Net closed at 7:48 PM" once it has an end time (even the running one:
// another station may have ended it). Times are stored as
// 24-hour texts (19:02); a text that is no time is shown as it is. Empty for no session. On a
// shared net, a session of today that this run did not start and no station has ended is
// running all the same, wherever it was started (runningElsewhere).
// A stored 24-hour time (19:02) as the window shows times (7:02 PM); a text that is no time as
// it is.
QString twelveHourTime(const QString& stored);

QString netStateText(bool hasSession, bool running, const QString& stime, const QString& etime,
                     bool runningElsewhere = false);

} // namespace vandrel
