/*
 * Turns the time since the last identification into a state, a clock text and a one-time report
 * per threshold. Each answer is computed from the stored start time and the moment passed in, so
 * nothing here counts by itself. Only tick remembers anything: it compares the computed state with
 * the last one it reported, and start, stop and reset clear that memory.
 */
#include "core/console/idtimer.h"

#include <algorithm>

namespace vandrel::console {

int IdTimer::redMinutes(licence::Service service)
{
    return service == licence::Service::Gmrs ? 15 : 10;
}

void IdTimer::start(const QDateTime& at, licence::Service service)
{
    m_service = service;
    reset(at);
}

void IdTimer::stop()
{
    m_started = {};
    m_announced = State::Normal;
}

void IdTimer::reset(const QDateTime& at)
{
    m_started = at;
    m_announced = State::Normal;
}

qint64 IdTimer::elapsedSeconds(const QDateTime& now) const
{
    if (!running())
        return 0;
    // A clock set back behind the start would give a negative difference; it counts as 0.
    return std::max<qint64>(0, m_started.secsTo(now));
}

IdTimer::State IdTimer::state(const QDateTime& now) const
{
    if (!running())
        return State::Stopped;
    const qint64 seconds = elapsedSeconds(now);
    // Red is tested first because every time past red is past amber too. On GMRS 899 seconds is
    // still Amber and 900 is Red.
    if (seconds >= qint64(redMinutes(m_service)) * 60)
        return State::Red;
    if (seconds >= qint64(AmberMinutes) * 60)
        return State::Amber;
    return State::Normal;
}

QString IdTimer::text(const QDateTime& now) const
{
    if (!running())
        return {};
    const qint64 s = elapsedSeconds(now);
    const auto two = [](qint64 n) {
        return QString::number(n).rightJustified(2, u'0');
    };
    // 3725 seconds reads 1:02:05, and 65 seconds reads 1:05.
    if (s >= 3600)
        return QString::number(s / 3600) + u':' + two(s / 60 % 60) + u':' + two(s % 60);
    return QString::number(s / 60) + u':' + two(s % 60);
}

std::optional<IdTimer::State> IdTimer::tick(const QDateTime& now)
{
    const State reached = state(now);
    // The comparison needs the enum's order Normal, Amber, Red. Once Red was reported, a time that
    // falls back into Amber stays silent.
    if (reached == State::Stopped || reached == State::Normal || reached <= m_announced)
        return std::nullopt;
    m_announced = reached;
    return reached;
}

QString IdTimer::crossingAnnouncement(State state) const
{
    switch (state) {
    case State::Amber:
        return QStringLiteral("Identify soon: ") + QString::number(AmberMinutes) +
               QStringLiteral(" minutes since the last identification");
    case State::Red:
        return QStringLiteral("Identify now: ") + QString::number(redMinutes(m_service)) +
               QStringLiteral(" minutes since the last identification");
    case State::Stopped:
    case State::Normal:
        break;
    }
    return {};
}

} // namespace vandrel::console
