#include "core/reports/sessionrecords.h"

#include "core/data/sqlite.h"

#include <QHash>

namespace vandrel::reports {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Session times are stored as the session workflow writes them ("19:05"); older rows and
// hand edits may carry seconds or a twelve-hour form.
QTime parseTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const auto* format : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

QDate parseDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("MM/dd/yyyy"));
}

const QString kSessionColumns = QStringLiteral("session, date, stime, etime, netname, control");
const QString kCheckinColumns =
    QStringLiteral("session, date, callsign, name, location, seq, traffic, chkonly");

SessionRecord sessionFrom(const data::Statement& st)
{
    SessionRecord s;
    s.id = st.text(0);
    s.date = parseDate(st.text(1));
    s.start = parseTime(st.text(2));
    s.end = parseTime(st.text(3));
    s.net = st.text(4);
    s.control = st.text(5);
    return s;
}

CheckinRecord checkinFrom(const data::Statement& st)
{
    CheckinRecord c;
    c.callsign = st.text(2);
    c.name = st.text(3);
    c.location = st.text(4);
    c.arrived = data::dateTimeFromText(st.text(5));
    c.traffic = st.integer(6) != 0;
    c.checkOnly = st.integer(7) != 0;
    return c;
}

} // namespace

QList<SessionRecord> readSessionRecords(data::Connection& netDb)
{
    QList<SessionRecord> sessions;
    QHash<QPair<QString, QString>, qsizetype> byKey; // (session id, date text) -> index

    data::Statement ss(netDb, QStringLiteral("SELECT ") + kSessionColumns +
                                  QStringLiteral(" FROM sessions"));
    while (ss.step()) {
        SessionRecord s = sessionFrom(ss);
        const QPair<QString, QString> key{s.id, ss.text(1)};
        if (!s.date.isValid() || byKey.contains(key))
            continue;
        byKey.insert(key, sessions.size());
        sessions.append(std::move(s));
    }

    data::Statement cs(netDb, QStringLiteral("SELECT ") + kCheckinColumns +
                                  QStringLiteral(" FROM checkin ORDER BY seq"));
    while (cs.step()) {
        const auto at = byKey.constFind({cs.text(0), cs.text(1)});
        if (at != byKey.cend())
            sessions[*at].checkins.append(checkinFrom(cs));
    }
    return sessions;
}

std::optional<SessionRecord> readSessionRecord(data::Connection& netDb, const QString& id,
                                               const QString& dateText)
{
    data::Statement ss(netDb, QStringLiteral("SELECT ") + kSessionColumns +
                                  QStringLiteral(" FROM sessions WHERE session = ? AND date = ? "
                                                 "LIMIT 1"));
    ss.bind(1, id).bind(2, dateText);
    if (!ss.step())
        return std::nullopt;
    SessionRecord s = sessionFrom(ss);

    data::Statement cs(netDb, QStringLiteral("SELECT ") + kCheckinColumns +
                                  QStringLiteral(" FROM checkin WHERE session = ? AND date = ? "
                                                 "ORDER BY seq"));
    cs.bind(1, id).bind(2, dateText);
    while (cs.step())
        s.checkins.append(checkinFrom(cs));
    return s;
}

int sessionMinutes(const QTime& start, const QTime& end)
{
    if (!start.isValid() || !end.isValid())
        return -1;
    int minutes = start.secsTo(end) / 60;
    if (minutes < 0)
        minutes += kMinutesPerDay;
    return minutes;
}

} // namespace vandrel::reports
