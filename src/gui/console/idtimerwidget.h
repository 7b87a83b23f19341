#pragma once

#include "core/app/clock.h"
#include "core/console/idtimer.h"
#include "core/licence/service.h"

#include <QPushButton>

namespace vandrel::gui {

// The station identification timer beside the clock: the time since net control last gave its
// call, amber as identification comes due and red once it is due, said in words as well as in
// colour. A click (or its key, F9) says net control has just identified. It reads the time from
// the program's clock on each tick it is given, so it keeps no timer of its own.
class IdTimerWidget : public QPushButton
{
    Q_OBJECT

public:
    // clock must outlive the control.
    explicit IdTimerWidget(const vandrel::Clock& clock, QWidget* parent = nullptr);

    // What a screen reader reads before the value.
    static inline const QString Caption = QStringLiteral("Station identification");

    // The session started (the count begins) or ended (the timer stops).
    void start(licence::Service service);
    void stop();
    // Net control identified: the count begins again.
    void reset();

    console::IdTimer::State state() const;

public Q_SLOTS:
    // Reads the clock, shows the time, and says a threshold crossed since the last tick.
    void tick();

Q_SIGNALS:
    // A threshold was crossed, once per crossing: "Identify soon: 9 minutes since the last
    // identification".
    void announce(const QString& text);

private:
    void showState();

    const vandrel::Clock& m_clock;
    console::IdTimer m_timer;
};

} // namespace vandrel::gui
