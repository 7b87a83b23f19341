#pragma once

#include "core/licence/service.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vandrel::console {

// The station identification timer beside the clock: how long since net control last gave its
// call. A state machine over the times it is handed (the window's clock ticks), holding no
// timer of its own.
class IdTimer
{
public:
    enum class State
    {
        Stopped, // no session runs
        Normal,
        Amber, // identification due soon
        Red    // identification due: the rules' interval has passed
    };

    // Amber from 9 minutes; red at 10 on an amateur net (every ten minutes), at 15 on GMRS.
    static constexpr int AmberMinutes = 9;
    static int redMinutes(licence::Service service);

    // The session starts (the count begins) or ends (the timer stops).
    void start(const QDateTime& at, licence::Service service);
    void stop();
    // Net control identified: the count begins again.
    void reset(const QDateTime& at);

    bool running() const { return m_started.isValid(); }
    State state(const QDateTime& now) const;
    // Seconds since the last identification; 0 when stopped.
    qint64 elapsedSeconds(const QDateTime& now) const;
    // "m:ss" (or "h:mm:ss" past an hour) of the elapsed time; empty when stopped.
    QString text(const QDateTime& now) const;

    // Called on each tick: the state it has entered since the last tick when it crossed a
    // threshold (Amber or Red), once per crossing; nothing otherwise. A tick that jumps past
    // both thresholds gives Red alone. A start or a reset begins a new round of crossings.
    std::optional<State> tick(const QDateTime& now);

    // What a screen reader is told at a crossing: "Identify soon: 9 minutes since the last
    // identification", "Identify now: 10 minutes since the last identification".
    QString crossingAnnouncement(State state) const;

private:
    QDateTime m_started; // the last identification; invalid when stopped
    licence::Service m_service = licence::Service::Ham;
    State m_announced = State::Normal; // the last state a tick reported
};

} // namespace vandrel::console
