#pragma once

#include "core/data/netstore.h"
#include "core/data/records.h"

#include <QString>
#include <optional>

namespace vandrel::console {

// What Ctrl+Z in Quick Search takes back: the check-in the last Enter of this station stored,
// and the person that Enter added to the roster (a licensee found in the licence data).
struct UndoPlan
{
    data::Checkin checkin;
    data::RowId personAdded = 0; // 0 when the Enter added nobody

    bool operator==(const UndoPlan&) const = default;
};

// This station's last Enter that stored a check-in. An Enter that stored none (a duplicate or
// recheck, a refusal) leaves it as it was; it is taken back once, and only in the session it
// was made in while that session runs.
class LastEnter
{
public:
    // What an Enter's check-in command did, with the check-in as it was sent: remembered when
    // it was stored.
    void remember(const data::Outcome& outcome, const data::Checkin& checkin,
                  data::RowId personAdded = 0);
    // What Ctrl+Z would take back in the running session; nothing when there is nothing, when
    // it was taken back already or removed meanwhile (here or at another station), or when it
    // belongs to another session.
    std::optional<UndoPlan> plan(const data::SessionKey& running) const;
    // A check-in removed by any path: when it is the remembered one, nothing is left to undo.
    void removed(data::RowId checkin);
    void forget() { m_plan.reset(); }

private:
    std::optional<UndoPlan> m_plan;
};

// The confirmation, naming what goes: "Remove the check-in of W1AW (Hiram Maxim)?", with
// " W1AW is removed from the roster too." when that Enter added the person.
QString undoQuestion(const UndoPlan& plan);

// Takes the plan back through the store's commands: the check-in, then the person. The
// outcome of the first that was not stored (a person gone meanwhile is no failure), else the
// check-in's. Forgets the plan once the check-in is removed.
data::Outcome undoLastCheckin(data::NetStore& store, LastEnter& last, const UndoPlan& plan);

// What the status line and a screen reader say afterwards: "Check-in of W1AW undone".
QString undoneStatusLine(const UndoPlan& plan);

} // namespace vandrel::console
