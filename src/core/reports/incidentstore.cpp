/*
 * Keeps the details typed for a session's forms as one row of the incidents table, found by the
 * session's id and date together. Reading hands the stored texts back as they are; trimming,
 * upper-casing the call sign and cutting to length happen on saving. Neither function holds state
 * between calls.
 */
#include "core/reports/incidentstore.h"

#include "core/data/fields.h"
#include "core/data/sqlite.h"

namespace vandrel::reports {

namespace {

// The lengths of the incidents table's columns.
constexpr int kIncidentChars = 100;
constexpr int kActivationChars = 50;
constexpr int kNameChars = 50;
constexpr int kCallChars = 15;

} // namespace

std::optional<IncidentDetails> readIncident(data::Connection& netDb, const data::SessionKey& key)
{
    data::Statement st(netDb, QStringLiteral("SELECT incident, activation, prepname, prepcall "
                                             "FROM incidents WHERE session = ? AND date = ?"));
    st.bind(1, key.id).bind(2, key.date);
    // No row gives nullopt, which a caller can tell apart from a row saved with empty texts.
    if (!st.step())
        return std::nullopt;
    IncidentDetails d;
    d.incidentName = st.text(0);
    d.activationNumber = st.text(1);
    d.preparedBy.name = st.text(2);
    d.preparedBy.callsign = st.text(3);
    return d;
}

void saveIncident(data::Connection& netDb, const data::SessionKey& key,
                  const IncidentDetails& details)
{
    // The conflict clause relies on a unique key over (session, date): a second save then replaces
    // the four texts of the row.
    data::Statement st(
        netDb, QStringLiteral("INSERT INTO incidents (session, date, incident, activation, "
                              "prepname, prepcall) VALUES (?, ?, ?, ?, ?, ?) "
                              "ON CONFLICT (session, date) DO UPDATE SET "
                              "incident = excluded.incident, "
                              "activation = excluded.activation, "
                              "prepname = excluded.prepname, prepcall = excluded.prepcall"));
    // Trimming comes before the cut, so blanks around a text don't use up its column.
    st.bind(1, key.id)
        .bind(2, key.date)
        .bind(3, data::fitToLength(details.incidentName.trimmed(), kIncidentChars))
        .bind(4, data::fitToLength(details.activationNumber.trimmed(), kActivationChars))
        .bind(5, data::fitToLength(details.preparedBy.name.trimmed(), kNameChars))
        .bind(6, data::fitToLength(details.preparedBy.callsign.trimmed().toUpper(), kCallChars));
    st.run();
}

} // namespace vandrel::reports
