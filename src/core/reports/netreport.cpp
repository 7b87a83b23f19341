/*
 * Turns one session and the net's history into a NetReport, then renders that report as plain text
 * or as drawn pages. netReportFor does all the counting; the renderers only read its result. Both
 * renderers take their captions and values from figures() and their summary from radiogramLine(),
 * so a change there shows in both.
 */
#include "core/reports/netreport.h"

#include "core/reports/formsheet.h"

#include <QSet>

namespace vandrel::reports {

namespace {

const QString kDate = QStringLiteral("MM/dd/yyyy");
const QString kTime = QStringLiteral("HH:mm");

// Stations are matched by this form, so " w9ncs" and "W9NCS" are one station, in the history as in
// the session.
QString key(const QString& callsign)
{
    return callsign.trimmed().toUpper();
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(kTime) : QString();
}

QString minutesText(int minutes)
{
    // Any negative count prints as words; 0 stays a number, for a net that ended in the minute it
    // began.
    return minutes < 0 ? QStringLiteral("not ended") : QString::number(minutes);
}

// The report's figures as caption and value, in the order they are printed.
QList<std::pair<QString, QString>> figures(const NetReport& r)
{
    return {
        {QStringLiteral("Net"), r.net},
        {QStringLiteral("Date"), r.date.toString(kDate)},
        {QStringLiteral("Net control"), r.netControl.text()},
        {QStringLiteral("Start"), timeText(r.start)},
        {QStringLiteral("End"), timeText(r.end)},
        {QStringLiteral("Minutes"), minutesText(r.minutes)},
        {QStringLiteral("Check-ins (QNI)"), QString::number(r.checkins)},
        {QStringLiteral("Traffic (QTC)"), QString::number(r.traffic)},
        {QStringLiteral("Rechecks"), QString::number(r.rechecks)},
        {QStringLiteral("First-time stations"), QString::number(r.firstTime)},
    };
}

} // namespace

NetReport netReportFor(const SessionRecord& session, const QList<SessionRecord>& history,
                       const QString& stationCall)
{
    NetReport r;
    r.net = session.net;
    r.date = session.date;
    r.netControl = netControlOf(session, stationCall);
    r.start = session.start;
    r.end = session.end;
    r.minutes = sessionMinutes(session.start, session.end);

    // Stations heard on this net in any earlier session.
    QSet<QString> heardBefore;
    for (const SessionRecord& s : history) {
        // Strictly earlier: when the session itself is in the history it fails this test, so its
        // own check-ins don't make its stations look already heard.
        const bool earlier =
            s.date < session.date || (s.date == session.date && s.start < session.start);
        if (s.net != session.net || !earlier)
            continue;
        for (const CheckinRecord& c : s.checkins)
            heardBefore.insert(key(c.callsign));
    }

    QHash<QString, qsizetype> seen; // station -> its row in the report
    for (const CheckinRecord& c : session.checkins) {
        // Counted ahead of the recheck test, so a recheck that brings traffic still adds to it. A
        // station checking in twice, with traffic each time, gives 1 check-in, 2 traffic and 1
        // recheck.
        if (c.traffic)
            ++r.traffic;
        const QString k = key(c.callsign);
        if (const auto at = seen.constFind(k); at != seen.cend()) {
            ++r.rechecks;
            // The row keeps the call sign, name and location of the first check-in; only its
            // status is replaced.
            r.stations[*at].status = QStringLiteral("recheck");
            continue;
        }
        // The size before the append below is the index the new row will get, so this must run
        // first.
        seen.insert(k, r.stations.size());
        if (!heardBefore.contains(k))
            ++r.firstTime;
        QString status;
        if (c.traffic)
            status = QStringLiteral("traffic");
        else if (c.checkOnly)
            status = QStringLiteral("check-in only");
        r.stations.append({c.callsign, c.name, c.location, status});
    }
    r.checkins = int(r.stations.size());
    return r;
}

QString radiogramLine(const NetReport& r)
{
    // A net that has not ended is sent as 0 minutes. The final trim drops the blank left at the
    // end when net control has no call sign.
    return QStringLiteral("%1 QNI %2 QTC %3 QTR %4 %5")
        .arg(r.net)
        .arg(r.checkins)
        .arg(r.traffic)
        .arg(r.minutes < 0 ? 0 : r.minutes)
        .arg(r.netControl.callsign)
        .trimmed();
}

QString netReportText(const NetReport& r)
{
    QString text = QStringLiteral("Net Report\n");
    for (const auto& [caption, value] : figures(r))
        text += caption + QStringLiteral(": ") + value + u'\n';
    text += QStringLiteral("\nStations:\n");
    for (const NetReportStation& s : r.stations) {
        QStringList parts{s.callsign};
        for (const QString& p : {s.name, s.location, s.status}) {
            // Blank fields are left out, so the line has no empty places between commas.
            if (!p.trimmed().isEmpty())
                parts << p.trimmed();
        }
        text += parts.join(QStringLiteral(", ")) + u'\n';
    }
    text += u'\n' + radiogramLine(r) + u'\n';
    return text;
}

int layOutNetReport(QPagedPaintDevice& device, const NetReport& r)
{
    constexpr double kLine = 0.22;
    FormSheet sheet(device);
    const double w = sheet.width();
    // Left edges of the four columns; each runs to the next edge, the last to the sheet's width.
    const double columns[] = {0, 1.2, 3.6, 6.0};
    int pages = 1;
    double y = 0;

    sheet.text(QRectF(0, y, w, 0.4), QStringLiteral("Net Report"), 14, true, Qt::AlignCenter);
    y += 0.5;
    for (const auto& [caption, value] : figures(r)) {
        sheet.text(QRectF(0, y, 2.0, kLine), caption + u':', 10, true);
        sheet.text(QRectF(2.0, y, w - 2.0, kLine), value, 10);
        y += kLine;
    }
    y += kLine;
    sheet.text(QRectF(0, y, w, kLine), radiogramLine(r), 10);
    y += 2 * kLine;

    // Draws at the current y and moves it below the rule, so y must be set before the call.
    const auto heads = [&] {
        const QString titles[] = {QStringLiteral("Call Sign"), QStringLiteral("Name"),
                                  QStringLiteral("Location"), QStringLiteral("Status")};
        for (int c = 0; c < 4; ++c) {
            const double right = c == 3 ? w : columns[c + 1];
            sheet.text(QRectF(columns[c], y, right - columns[c], kLine), titles[c], 10, true);
        }
        y += kLine;
        sheet.rule(0, w, y);
        y += 0.04;
    };
    heads();
    for (const NetReportStation& s : r.stations) {
        // A row moves to a new page unless its whole height fits. The column heads are drawn again
        // there, but not the figures.
        if (y + kLine > sheet.height()) {
            sheet.newPage();
            ++pages;
            y = 0;
            heads();
        }
        const QString cells[] = {s.callsign, s.name, s.location, s.status};
        for (int c = 0; c < 4; ++c) {
            const double right = c == 3 ? w : columns[c + 1];
            sheet.text(QRectF(columns[c], y, right - columns[c], kLine), cells[c], 10);
        }
        y += kLine;
    }
    sheet.finish();
    return pages;
}

} // namespace vandrel::reports
