/*
 * Remembers the last stored check-in of this station and takes it back on request. remember fills
 * the plan, plan hands out a copy for the running session, and undoLastCheckin removes the records
 * and clears the plan through removed.
 */
#include "core/console/undolast.h"

#include "core/text/bidi.h"

namespace vandrel::console {

using data::Outcome;

void LastEnter::remember(const Outcome& outcome, const data::Checkin& checkin,
                         data::RowId personAdded)
{
    if (!outcome.stored())
        return;
    m_plan = UndoPlan{checkin, personAdded};
    // The row id comes from the store's outcome; removed and undoLastCheckin both identify the
    // check-in by it.
    m_plan->checkin.rowid = outcome.rowid;
}

std::optional<UndoPlan> LastEnter::plan(const data::SessionKey& running) const
{
    if (!m_plan || !running.isValid() || m_plan->checkin.sessionKey() != running)
        return std::nullopt;
    return m_plan;
}

void LastEnter::removed(data::RowId checkin)
{
    if (m_plan && m_plan->checkin.rowid == checkin)
        m_plan.reset();
}

QString undoQuestion(const UndoPlan& plan)
{
    const QString call = isolated(plan.checkin.callsign);
    QString text = QStringLiteral("Remove the check-in of ") + call;
    if (!plan.checkin.name.isEmpty())
        text += QStringLiteral(" (") + isolated(plan.checkin.name) + u')';
    text += u'?';
    if (plan.personAdded > 0)
        text += u' ' + call + QStringLiteral(" is removed from the roster too.");
    return text;
}

Outcome undoLastCheckin(data::NetStore& store, LastEnter& last, const UndoPlan& plan)
{
    Outcome gone = store.removeCheckin(plan.checkin.rowid);
    if (!gone.stored())
        return gone;
    // Forgotten before the person is removed, so a failure there can't offer the same check-in for
    // undo again.
    last.removed(plan.checkin.rowid);
    if (plan.personAdded > 0) {
        Outcome person = store.removePerson(plan.personAdded);
        // Only Failed is passed on; with any other outcome for the person, the check-in's own
        // outcome is returned.
        if (person.status == Outcome::Status::Failed)
            return person;
    }
    return gone;
}

QString undoneStatusLine(const UndoPlan& plan)
{
    return QStringLiteral("Check-in of ") + isolated(plan.checkin.callsign) +
           QStringLiteral(" undone");
}

} // namespace vandrel::console
