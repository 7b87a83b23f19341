#pragma once

#include "core/reports/icsforms.h"
#include "core/reports/sessionrecords.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

namespace vandrel::reports {

struct NetReportStation
{
    QString callsign;
    QString name;
    QString location;
    QString status; // what the station carried or was: "traffic", "check-in only", "recheck"
};

// The report a net manager asks for after a session.
struct NetReport
{
    QString net;
    QDate date;
    FormPerson netControl;
    QTime start;
    QTime end;
    int minutes = -1; // -1 while no end time is stored
    int checkins = 0; // QNI: stations, a recheck counted once
    int traffic = 0;  // QTC
    int rechecks = 0;
    int firstTime = 0;                // stations never heard on this net before this session
    QList<NetReportStation> stations; // in arrival order
};

// The report of a session. The history (any sessions, the session itself among them or not)
// tells which stations are new to the net.
NetReport netReportFor(const SessionRecord& session, const QList<SessionRecord>& history,
                       const QString& stationCall);
// The ARRL radiogram-style line: "<net> QNI <n> QTC <n> QTR <minutes> <ncs call>".
QString radiogramLine(const NetReport& report);
// The whole report as plain text, to paste into a message.
QString netReportText(const NetReport& report);
// Draws the report as one job; returns the number of pages.
int layOutNetReport(QPagedPaintDevice& device, const NetReport& report);

} // namespace vandrel::reports
