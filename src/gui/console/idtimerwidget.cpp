/*
 * Shows the identification count on a button and turns a click or F9 into a new count. The time
 * comes from m_clock and the state from m_timer; the widget keeps no copy of either. start, stop,
 * reset and tick first act on m_timer and then call showState, which works out text, colours and
 * accessible name afresh. The count on the button moves only when one of these is called, so the
 * owner has to call tick regularly.
 */
#include "gui/console/idtimerwidget.h"

#include "gui/widgets/valuelabel.h"

#include <QShortcut>

namespace vandrel::gui {

using State = console::IdTimer::State;

IdTimerWidget::IdTimerWidget(const vandrel::Clock& clock, QWidget* parent)
    : QPushButton(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("idtimer"));
    // Its own shortcut, not the button's: a button's text takes the place of its shortcut.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F9), this);
    // F9 works from any control of the window that holds the button, so the operator can stay in
    // the box being typed in.
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &IdTimerWidget::reset);
    setToolTip(QStringLiteral("Time since you last identified. Click or press F9 when you have "
                              "given your call."));
    setAccessibleDescription(QStringLiteral("Press F9 or this button when you have identified"));
    connect(this, &QPushButton::clicked, this, &IdTimerWidget::reset);
    showState();
}

void IdTimerWidget::start(licence::Service service)
{
    m_timer.start(m_clock.now(), service);
    showState();
}

void IdTimerWidget::stop()
{
    m_timer.stop();
    showState();
}

void IdTimerWidget::reset()
{
    // Between nets there is nothing to count from.
    if (!m_timer.running())
        return;
    m_timer.reset(m_clock.now());
    showState();
}

State IdTimerWidget::state() const
{
    return m_timer.state(m_clock.now());
}

void IdTimerWidget::tick()
{
    // Holds a state only when this tick crossed a threshold. The button is redrawn before announce
    // is emitted, so a slot that looks at it finds the new state.
    const std::optional<State> crossed = m_timer.tick(m_clock.now());
    showState();
    if (crossed)
        Q_EMIT announce(m_timer.crossingAnnouncement(*crossed));
}

void IdTimerWidget::showState()
{
    // One reading serves both state and text, so the colour and the time shown belong to the same
    // moment.
    const QDateTime now = m_clock.now();
    QString text;
    QString spoken; // the same in words, without the abbreviation
    QString style;
    switch (m_timer.state(now)) {
    case State::Stopped:
        // style stays empty here, which takes off the colours of the last count.
        text = QStringLiteral("ID off");
        spoken = QStringLiteral("off");
        break;
    case State::Normal:
        text = QStringLiteral("ID ") + m_timer.text(now);
        spoken = m_timer.text(now);
        style = QStringLiteral("QPushButton { background: black; color: lime; }");
        break;
    case State::Amber:
        text = QStringLiteral("ID ") + m_timer.text(now) + QStringLiteral(" soon");
        spoken = m_timer.text(now) + QStringLiteral(", identify soon");
        style = QStringLiteral("QPushButton { background: #ffbf00; color: black; "
                               "font-weight: bold; }");
        break;
    case State::Red:
        text = QStringLiteral("ID ") + m_timer.text(now) + QStringLiteral(" NOW");
        spoken = m_timer.text(now) + QStringLiteral(", identify now");
        style = QStringLiteral("QPushButton { background: #b00020; color: white; "
                               "font-weight: bold; }");
        break;
    }
    // Each property is set only when it differs, since tick comes often and setting a style sheet
    // makes Qt work out the button's style again.
    if (text != this->text())
        setText(text);
    if (style != styleSheet())
        setStyleSheet(style);
    // The value is read with what it is, "Station identification: 9:03, identify soon".
    const QString name = ValueLabel::spokenName(Caption, spoken);
    if (name != accessibleName())
        setAccessibleName(name);
}

} // namespace vandrel::gui
