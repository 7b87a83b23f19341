#pragma once

#include "core/data/records.h"
#include "core/reports/icsforms.h"
#include "core/reports/sessionrecords.h"

#include <QString>

namespace vandrel::reports {

// How a session is named in a list to choose from: "01/05/2027 19:00 Tuesday Net".
QString sessionChoiceText(const data::Session& session);

// The incident details a form starts with when none were typed for the session: no incident,
// prepared by the organisation's contact, with net control's call sign.
IncidentDetails defaultIncident(const SessionRecord& session, const QString& contact,
                                const QString& stationCall);

// The log lines of the forms as plain text, one a line, for the window to show.
QString ics309Text(const Ics309Form& form);
QString ics214Text(const Ics214Form& form);

// The file name offered for a form saved as PDF: "ICS-309 2027-01-05.pdf".
QString formFileName(const QString& form, const SessionRecord& session);

} // namespace vandrel::reports
