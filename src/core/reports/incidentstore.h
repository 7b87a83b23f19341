#pragma once

#include "core/data/records.h"
#include "core/reports/icsforms.h"

#include <optional>

namespace vandrel::data {
class Connection;
}

namespace vandrel::reports {

// The incident name, activation number and preparer typed for a session's forms, kept in
// net.db's incidents table under the session's key. Nothing when none were typed yet.
// Throws DbError.
std::optional<IncidentDetails> readIncident(data::Connection& netDb, const data::SessionKey& key);
// Stores them for that session, over what was stored before; each text cut to its column.
// Throws DbError.
void saveIncident(data::Connection& netDb, const data::SessionKey& key,
                  const IncidentDetails& details);

} // namespace vandrel::reports
