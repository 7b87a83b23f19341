#pragma once

#include "core/reports/sessionrecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QPagedPaintDevice;

namespace vandrel::reports {

struct FormPerson
{
    QString name;
    QString callsign;

    // "Name, CALL", or whichever of the two is known.
    QString text() const;
};

// What the operator types in a form's window; kept with the session.
struct IncidentDetails
{
    QString incidentName;
    QString activationNumber;
    FormPerson preparedBy;
};

// The last word of a text that reads as a call sign (letters and digits holding both, and
// the stroke of portable operation), upper-cased: "Bob Jones w9ncs" gives W9NCS. Empty when
// there is none.
QString callSignIn(const QString& text);
// A person named by a text such as "Bob Jones W9NCS": the call sign in it, else the one given,
// and the rest of the text as the name.
FormPerson personIn(const QString& text, const QString& otherwiseCall);
// Net control as the session names it: the call sign of its Net Control text, else the
// station's own call sign; the name is the rest of the text.
FormPerson netControlOf(const SessionRecord& session, const QString& stationCall);

// One line of block 5 of the communications log.
struct Ics309Entry
{
    QTime time;
    QString fromCall;
    QString fromMsg;
    QString toCall;
    QString toMsg;
    QString message;
};

struct Ics309Form
{
    IncidentDetails incident;
    QDate dateFrom;
    QDate dateTo;
    QTime timeFrom;
    QTime timeTo; // invalid while the net runs
    QString netName;
    FormPerson radioOperator;
    QDateTime prepared;
    QList<Ics309Entry> entries;
};

// The log of a session: one line per check-in, from the station to net control, at its
// arrival time, saying who and where it is and what it carried.
Ics309Form ics309For(const SessionRecord& session, const IncidentDetails& incident,
                     const QString& stationCall, const QDateTime& prepared);
// Draws the form as one job, as many pages as the lines need, each page with blocks 1 to 4,
// the column heads and blocks 6 to 8. Returns the number of pages.
int layOutIcs309(QPagedPaintDevice& device, const Ics309Form& form);
// How many log lines one page of the device holds.
int ics309LinesPerPage(double pageHeightInches);

// One resource of block 6 of the activity log: a station that checked in.
struct Ics214Resource
{
    QString name; // "Name, CALL"
    QString position;
    QString agency;
};

// One line of block 7: a notable activity.
struct Ics214Activity
{
    QDateTime at;
    QString activity;
};

struct Ics214Form
{
    IncidentDetails incident;
    QDate dateFrom;
    QDate dateTo;
    QTime timeFrom;
    QTime timeTo;
    QString name;     // block 3: the net
    QString position; // block 4
    QString homeAgency;
    QList<Ics214Resource> resources;
    QList<Ics214Activity> activities;
    QDateTime prepared;
};

// The activity log of a session: net control's position, the organisation as home agency,
// every station that checked in as a resource, and the session's start, traffic and end as
// its activities.
Ics214Form ics214For(const SessionRecord& session, const IncidentDetails& incident,
                     const QString& organisation, const QString& stationCall,
                     const QDateTime& prepared);
// Draws the form as one job: blocks 1 to 5 and 8 on every page, blocks 6 and 7 flowing over
// as many pages as they need, each with its heads again where it goes on. Returns the number
// of pages.
int layOutIcs214(QPagedPaintDevice& device, const Ics214Form& form);

} // namespace vandrel::reports
