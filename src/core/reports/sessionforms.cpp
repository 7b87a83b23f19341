/*
 * Turns sessions and filled-in forms into the texts shown or offered to the user, and supplies the
 * incident details a form starts with. The functions keep no state between calls, so each result
 * depends on the arguments alone.
 */
#include "core/reports/sessionforms.h"

#include <QStringList>

namespace vandrel::reports {

QString sessionChoiceText(const data::Session& session)
{
    QStringList parts{session.date, session.startTime, session.netName};
    // An empty string equals a null one here, so a session without a start time reads "01/05/2027
    // Tuesday Net", with no doubled space.
    parts.removeAll(QString());
    return parts.join(u' ');
}

IncidentDetails defaultIncident(const SessionRecord& session, const QString& contact,
                                const QString& stationCall)
{
    IncidentDetails d;
    const FormPerson control = netControlOf(session, stationCall);
    // The contact may name the preparer with a call sign ("Bob Jones W9NCS"): it goes to the
    // call sign box, not into the name as well.
    d.preparedBy = contact.trimmed().isEmpty() ? control : personIn(contact, control.callsign);
    return d;
}

QString ics309Text(const Ics309Form& form)
{
    QStringList lines;
    for (const Ics309Entry& e : form.entries) {
        lines << e.time.toString(QStringLiteral("HH:mm")) + QStringLiteral("  ") + e.fromCall +
                     QStringLiteral(" to ") + e.toCall + QStringLiteral("  ") + e.message;
    }
    // Only this form needs a line for the empty case, as the ICS-214 text has its two headings
    // even without entries.
    if (lines.isEmpty())
        return QStringLiteral("No check-ins in this session.");
    return lines.join(u'\n');
}

QString ics214Text(const Ics214Form& form)
{
    QStringList lines{QStringLiteral("Resources assigned:")};
    for (const Ics214Resource& r : form.resources)
        lines << QStringLiteral("  ") + r.name;
    lines << QStringLiteral("Activity log:");
    for (const Ics214Activity& a : form.activities) {
        lines << QStringLiteral("  ") + a.at.toString(QStringLiteral("MM/dd/yyyy HH:mm")) +
                     QStringLiteral("  ") + a.activity;
    }
    return lines.join(u'\n');
}

QString formFileName(const QString& form, const SessionRecord& session)
{
    // The ISO form has no slashes, which a file name cannot hold. Without a valid date the name is
    // just the form's, as in "ICS-309.pdf".
    const QString date = session.date.isValid() ? session.date.toString(Qt::ISODate) : QString();
    return (date.isEmpty() ? form : form + u' ' + date) + QStringLiteral(".pdf");
}

} // namespace vandrel::reports
