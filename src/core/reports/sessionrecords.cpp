#include "core/reports/sessionrecords.h"

#include "core/data/netstore.h"
#include "core/data/sqlite.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vandrel::reports {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Digits of text from..from+width as a number, or -1.
int digits(QStringView text, qsizetype from, qsizetype width)
{
    if (from + width > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = from; i < from + width; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Session times are stored as the session workflow writes them ("19:05", "9:05"), read here by
// hand: Qt's general parser costs tens of microseconds a value. Older rows and hand edits may
// carry seconds or a twelve-hour form, which that parser then reads.
QTime parseTime(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(u':');
    if ((colon == 1 || colon == 2) && (t.size() == colon + 3 || t.size() == colon + 6)) {
        const int h = digits(t, 0, colon);
        const int m = digits(t, colon + 1, 2);
        const int sec = t.size() == colon + 6 && t[colon + 3] == u':' ? digits(t, colon + 4, 2)
                        : t.size() == colon + 3                       ? 0
                                                                      : -1;
        if (h >= 0 && m >= 0 && sec >= 0) {
            const QTime time(h, m, sec);
            if (time.isValid())
                return time;
        }
    }
    for (const auto* format : {"h:mm AP", "h:mm:ss AP"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

// "MM/dd/yyyy", as sessions are dated.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 10 || t[2] != u'/' || t[5] != u'/')
        return {};
    return {digits(t, 6, 4), digits(t, 0, 2), digits(t, 3, 2)};
}

// A check-in's stamp as the station's clock wrote it ("2026-01-06 19:05:30.250"), read from
// its bytes and kept without a time zone: asking the system's zone for each of 200,000 stamps
// costs more than reading them.
QDateTime wallClock(const data::Statement& st, int column)
{
    const auto* p = sqlite3_column_text(st.handle(), column);
    const int n = sqlite3_column_bytes(st.handle(), column);
    const auto number = [&](int from, int width, bool& ok) {
        int value = 0;
        for (int i = from; i < from + width; ++i) {
            ok = ok && i < n && p[i] >= '0' && p[i] <= '9';
            value = ok ? value * 10 + (p[i] - '0') : 0;
        }
        return value;
    };
    bool ok = p && n >= 19;
    const QDate date(number(0, 4, ok), number(5, 2, ok), number(8, 2, ok));
    const int ms = n >= 23 ? number(20, 3, ok) : 0;
    const QTime time(number(11, 2, ok), number(14, 2, ok), number(17, 2, ok), ms);
    if (ok && date.isValid() && time.isValid())
        return QDateTime(date, time, Qt::UTC);
    // Another form, left by another tool: the general reader, zone and all.
    const QDateTime other = data::dateTimeFromText(st.text(column));
    return other.isValid() ? QDateTime(other.date(), other.time(), Qt::UTC) : QDateTime();
}

const QString kSessionColumns = QStringLiteral("session, date, stime, etime, netname, control");
// The first column is the session's rowid where check-ins are read with their sessions.
const QString kCheckinColumns = QStringLiteral("callsign, name, location, seq, traffic, chkonly");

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

// The texts of a read, each made once: a history of 200,000 check-ins holds a few thousand
// call signs, names and places, and a repeated one is shared instead of made again.
class TextPool
{
public:
    QString text(const data::Statement& st, int column)
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), column));
        if (!bytes)
            return {};
        const std::string_view key(bytes, std::size_t(sqlite3_column_bytes(st.handle(), column)));
        if (const auto found = m_texts.find(key); found != m_texts.end())
            return found->second;
        QString made = QString::fromUtf8(key.data(), qsizetype(key.size()));
        m_texts.emplace(std::string(key), made);
        return made;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

CheckinRecord checkinFrom(const data::Statement& st, TextPool& pool)
{
    CheckinRecord c;
    c.callsign = pool.text(st, 1);
    c.name = pool.text(st, 2);
    c.location = pool.text(st, 3);
    c.arrived = wallClock(st, 4);
    c.traffic = st.integer(5) != 0;
    c.checkOnly = st.integer(6) != 0;
    return c;
}

} // namespace

QList<SessionRecord> readSessionRecords(data::Connection& netDb, const QStringList& nets)
{
    QList<SessionRecord> sessions;
    QHash<qint64, qsizetype> byRowid;
    QSet<QPair<QString, QString>> keys; // (session id, date text): a key stored twice is read once

    QString netFilter;
    if (!nets.isEmpty()) {
        const QStringList marks(nets.size(), QStringLiteral("?"));
        netFilter = QStringLiteral(" WHERE s.netname IN (") + marks.join(u',') + u')';
    }
    const auto bindNets = [&](data::Statement& st) {
        for (int i = 0; i < nets.size(); ++i)
            st.bind(i + 1, nets[i]);
    };

    data::Statement ss(netDb, QStringLiteral("SELECT ") + kSessionColumns +
                                  QStringLiteral(", rowid FROM sessions s") + netFilter);
    bindNets(ss);
    while (ss.step()) {
        SessionRecord s = sessionFrom(ss);
        QPair<QString, QString> key{s.id, ss.text(1)};
        if (!s.date.isValid() || keys.contains(key))
            continue;
        keys.insert(std::move(key));
        byRowid.insert(ss.integer(6), sessions.size());
        sessions.append(std::move(s));
    }

    // Each check-in with its session's rowid, in table order; each session's check-ins are put
    // in arrival order afterwards, which is cheaper than having SQLite sort them all.
    QStringList checkinColumns = kCheckinColumns.split(QStringLiteral(", "));
    for (QString& column : checkinColumns)
        column.prepend(QStringLiteral("c."));
    TextPool pool;
    data::Statement cs(netDb, QStringLiteral("SELECT s.rowid, ") +
                                  checkinColumns.join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM checkin c JOIN sessions s ON "
                                                 "s.session = c.session AND s.date = c.date") +
                                  netFilter);
    bindNets(cs);
    while (cs.step()) {
        const auto at = byRowid.constFind(cs.integer(0));
        if (at != byRowid.cend())
            sessions[*at].checkins.append(checkinFrom(cs, pool));
    }
    for (SessionRecord& s : sessions) {
        std::stable_sort(
            s.checkins.begin(), s.checkins.end(),
            [](const CheckinRecord& a, const CheckinRecord& b) { return a.arrived < b.arrived; });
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

    TextPool pool;
    data::Statement cs(netDb, QStringLiteral("SELECT 0, ") + kCheckinColumns +
                                  QStringLiteral(" FROM checkin WHERE session = ? AND date = ? "
                                                 "ORDER BY seq"));
    cs.bind(1, id).bind(2, dateText);
    while (cs.step())
        s.checkins.append(checkinFrom(cs, pool));
    return s;
}

namespace {

CheckinRecord checkinRecordOf(const data::Checkin& c)
{
    // Kept as the wall-clock time it was stored as, like the stamps read from net.db.
    const QDateTime arrived =
        c.arrived.isValid() ? QDateTime(c.arrived.date(), c.arrived.time(), Qt::UTC) : QDateTime();
    return {c.callsign, c.name, c.location, arrived, c.traffic, c.checkOnly};
}

SessionRecord sessionOnly(const data::Session& session)
{
    SessionRecord s;
    s.id = session.id;
    s.date = parseDate(session.date);
    s.start = parseTime(session.startTime);
    s.end = parseTime(session.endTime);
    s.net = session.netName;
    s.control = session.control;
    return s;
}

void sortByArrival(QList<CheckinRecord>& checkins)
{
    std::stable_sort(
        checkins.begin(), checkins.end(),
        [](const CheckinRecord& a, const CheckinRecord& b) { return a.arrived < b.arrived; });
}

} // namespace

SessionRecord sessionRecordOf(const data::Session& session, const QList<data::Checkin>& checkins)
{
    SessionRecord s = sessionOnly(session);
    for (const data::Checkin& c : checkins)
        s.checkins.append(checkinRecordOf(c));
    sortByArrival(s.checkins);
    return s;
}

QList<SessionRecord> sessionRecordsOf(data::NetStore& store)
{
    QList<SessionRecord> out;
    QHash<QString, qsizetype> where; // "id\ndate" -> index in out
    for (const data::Session& session : store.sessions()) {
        where.insert(session.id + u'\n' + session.date, out.size());
        out.append(sessionOnly(session));
    }
    for (const data::Checkin& c : store.allCheckins()) {
        const auto it = where.constFind(c.session + u'\n' + c.date);
        if (it != where.cend())
            out[*it].checkins.append(checkinRecordOf(c));
    }
    for (SessionRecord& s : out)
        sortByArrival(s.checkins);
    return out;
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
