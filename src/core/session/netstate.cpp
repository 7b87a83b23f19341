#include "core/session/netstate.h"

#include <QTime>

namespace vandrel {

// The clock on the window shows 12-hour time; the state reads the same way.
QString twelveHourTime(const QString& stored)
{
    QString text = stored.trimmed();
    for (const QString& format : {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")}) {
        const QTime t = QTime::fromString(text, format);
        if (t.isValid())
            return t.toString(QStringLiteral("h:mm AP"));
    }
    return text;
}

QString netStateText(bool hasSession, bool running, const QString& stime, const QString& etime,
                     bool runningElsewhere)
{
    if (!hasSession)
        return {};
    // An end time is the last word, wherever it was stored: another station on a shared net
    // may end the session this one started. There the net runs wherever it was started.
    if (etime.trimmed().isEmpty()) {
        if (running || runningElsewhere)
            return QStringLiteral("Net running since ") + twelveHourTime(stime);
        return QStringLiteral("Net closed, no end time");
    }
    return QStringLiteral("Net closed at ") + twelveHourTime(etime);
}

} // namespace vandrel
