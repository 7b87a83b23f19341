/*
 * Turns sessions, their check-ins and the roster into CSV text, and reads check-ins back out of
 * CSV made elsewhere. On the way out each function starts with a header record and appends one
 * csvRecord per row, so header and cells must keep the same column order; sessionsOf picks and
 * sorts the sessions for both history exports. On the way in, parseCsv splits the text, columnOf
 * finds the columns by their headers and the cells become CsvCheckinRow values. The exports only
 * return text; writeCsvFile puts it on disk.
 */
#include "core/reports/csvexport.h"

#include "core/app/errors.h"
#include "core/data/records.h"
#include "core/data/sqlite.h"
#include "core/text/csv.h"

#include <QSaveFile>
#include <algorithm>

namespace vandrel::reports {

namespace {

const QString kDate = QStringLiteral("MM/dd/yyyy");
const QString kTime = QStringLiteral("HH:mm");

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// An invalid time becomes an empty cell; a valid one is shown without its seconds.
QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(kTime) : QString();
}

// A header as compared: letters and digits only, lower case ("Call Sign" and "call_sign" alike).
QString headerKey(const QString& header)
{
    // "Chk Only" becomes "chkonly". A byte-order mark in front of the first header would be
    // dropped too, being neither letter nor number.
    QString key;
    for (const QChar c : header) {
        if (c.isLetterOrNumber())
            key += c.toLower();
    }
    return key;
}

// The header's order decides, not that of the names: the leftmost column matching any name wins,
// so "Station,Call" gives 0 for the call sign. The names must be lower-case letters and digits, as
// headerKey makes them, or they match nothing. -1 means no such column.
int columnOf(const QStringList& header, std::initializer_list<const char*> names)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString key = headerKey(header[i]);
        for (const char* name : names) {
            if (key == QLatin1String(name))
                return int(i);
        }
    }
    return -1;
}

// Takes the first format that fits the whole trimmed text: "7:05 PM" fails as H:mm and is read by
// "h:mm AP" as 19:05. Of a full date and time only the time is kept. Text that fits no format,
// empty text included, gives an invalid QTime.
QTime readTime(const QString& text)
{
    const QString t = text.trimmed();
    for (const auto* format : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP", "h:mmAP", "HHmm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    // A full date and time ("2026-01-06 19:05:00", "01/06/2026 19:05").
    for (const auto* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss",
                               "MM/dd/yyyy HH:mm", "MM/dd/yyyy H:mm", "MM/dd/yyyy h:mm AP"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt.time();
    }
    return {};
}

// The order must match the cells in appendCheckins. checkinRowsFromCsv knows these headers except
// Date and Net, which it ignores, so an exported file can be read back.
QString checkinsHeader()
{
    return csvRecord({QStringLiteral("Call Sign"), QStringLiteral("Name"),
                      QStringLiteral("Location"), QStringLiteral("Date"), QStringLiteral("Time"),
                      QStringLiteral("Traffic"), QStringLiteral("Chk Only"),
                      QStringLiteral("Net")});
}

void appendCheckins(QString& csv, const SessionRecord& session)
{
    // Each row carries the session's date, even for a check-in that arrived after midnight.
    const QString date = session.date.toString(kDate);
    for (const CheckinRecord& c : session.checkins) {
        csv += csvRecord(
            {c.callsign, c.name, c.location, date,
             c.arrived.isValid() ? c.arrived.toString(QStringLiteral("HH:mm:ss")) : QString(),
             yesNo(c.traffic), yesNo(c.checkOnly), session.net});
    }
}

// The sessions of the query's nets and dates, oldest first.
QList<const SessionRecord*> sessionsOf(const QList<SessionRecord>& history,
                                       const StatisticsQuery& query)
{
    // The result points into history, which must outlive it unchanged. An empty net list or an
    // invalid date leaves that limit off; both dates are inclusive.
    QList<const SessionRecord*> taken;
    for (const SessionRecord& s : history) {
        const bool net = query.nets.isEmpty() || query.nets.contains(s.net);
        const bool from = !query.from.isValid() || s.date >= query.from;
        const bool to = !query.to.isValid() || s.date <= query.to;
        if (net && from && to)
            taken.append(&s);
    }
    // The id settles the order of sessions with the same date and start, which std::sort would
    // otherwise leave open.
    std::sort(taken.begin(), taken.end(), [](const SessionRecord* a, const SessionRecord* b) {
        return std::tie(a->date, a->start, a->id) < std::tie(b->date, b->start, b->id);
    });
    return taken;
}

} // namespace

QString sessionCheckinsCsv(const SessionRecord& session)
{
    QString csv = checkinsHeader();
    appendCheckins(csv, session);
    return csv;
}

QString checkinsCsv(const QList<SessionRecord>& history, const StatisticsQuery& query)
{
    QString csv = checkinsHeader();
    for (const SessionRecord* s : sessionsOf(history, query))
        appendCheckins(csv, *s);
    return csv;
}

QString sessionsCsv(const QList<SessionRecord>& history, const StatisticsQuery& query)
{
    const QList<const SessionRecord*> taken = sessionsOf(history, query);
    QString csv = csvRecord(
        {QStringLiteral("Session"), QStringLiteral("Date"), QStringLiteral("Net"),
         QStringLiteral("Net Control"), QStringLiteral("Start"), QStringLiteral("End"),
         QStringLiteral("Minutes"), QStringLiteral("Check-ins"), QStringLiteral("Traffic")});
    for (const SessionRecord* s : taken) {
        QStringList stations;
        int traffic = 0;
        // Stations count once each, while traffic counts check-ins: one station entered twice,
        // both with traffic, gives 1 under Check-ins and 2 under Traffic.
        for (const CheckinRecord& c : s->checkins) {
            stations << c.callsign.trimmed().toUpper();
            traffic += c.traffic ? 1 : 0;
        }
        stations.removeDuplicates();
        // A negative result from sessionMinutes leaves the cell empty.
        const int minutes = sessionMinutes(s->start, s->end);
        csv += csvRecord({s->id, s->date.toString(kDate), s->net, s->control, timeText(s->start),
                          timeText(s->end), minutes < 0 ? QString() : QString::number(minutes),
                          QString::number(stations.size()), QString::number(traffic)});
    }
    return csv;
}

QString rosterCsv(data::Connection& netDb)
{
    QString csv =
        csvRecord({QStringLiteral("Call Sign"), QStringLiteral("Name"), QStringLiteral("Location"),
                   QStringLiteral("Current"), QStringLiteral("Phone"), QStringLiteral("Handle"),
                   QStringLiteral("ARRL")});
    // The cells below are read by position, so the SELECT list has to keep this order: 3 is
    // current and 6 is arrl, where any number but 0 prints as Yes.
    data::Statement st(netDb, QStringLiteral("SELECT callsign, Name, location, current, phone, "
                                             "handle, arrl FROM members ORDER BY callsign"));
    while (st.step()) {
        csv += csvRecord({st.text(0), st.text(1), st.text(2), yesNo(st.integer(3) != 0), st.text(4),
                          st.text(5), yesNo(st.integer(6) != 0)});
    }
    return csv;
}

QString rosterCsv(const QList<data::Person>& people)
{
    QString csv =
        csvRecord({QStringLiteral("Call Sign"), QStringLiteral("Name"), QStringLiteral("Location"),
                   QStringLiteral("Current"), QStringLiteral("Phone"), QStringLiteral("Handle"),
                   QStringLiteral("ARRL")});
    for (const data::Person& p : people)
        csv += csvRecord(
            {p.callsign, p.name, p.location, yesNo(p.current), p.phone, p.handle, yesNo(p.arrl)});
    return csv;
}

void writeCsvFile(const QString& path, const QString& csv)
{
    QSaveFile file(path);
    const QByteArray bom("\xEF\xBB\xBF");
    // The steps run left to right and stop at the first failure. QSaveFile replaces the target
    // only at commit(), so leaving by the exception keeps the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bom) != bom.size() ||
        file.write(csv.toUtf8()) < 0 || !file.commit()) {
        throw IoError(QStringLiteral("Unable to write ") + path + QStringLiteral(": ") +
                      file.errorString());
    }
}

CsvCheckinRows checkinRowsFromCsv(QStringView text)
{
    CsvCheckinRows out;
    const CsvParse parsed = parseCsv(text);
    if (!parsed.error.isEmpty()) {
        out.error = parsed.error;
        return out;
    }
    if (parsed.records.isEmpty()) {
        out.error = QStringLiteral("The file is empty.");
        return out;
    }
    const QStringList& header = parsed.records.first();
    // The call sign is the one column that must exist; the others may be -1, which cell() turns
    // into empty text.
    const int call = columnOf(header, {"call", "callsign", "calls", "station"});
    if (call < 0) {
        out.error = QStringLiteral("No call sign column: the first line must name one "
                                   "(\"Call Sign\").");
        return out;
    }
    const int name = columnOf(header, {"name", "operator", "fullname"});
    const int location =
        columnOf(header, {"location", "qth", "city", "town", "place", "locationcity"});
    const int time = columnOf(header, {"time", "arrived", "timein", "checkintime", "utc", "local"});
    const int traffic = columnOf(header, {"traffic", "qtc", "hastraffic"});
    const int checkOnly = columnOf(header, {"chkonly", "checkonly", "checkinonly"});
    // A record may be shorter than the header, so the index is checked against each record: a
    // missing last cell reads as empty.
    const auto cell = [](const QStringList& r, int col) {
        return col >= 0 && col < r.size() ? r[col].trimmed() : QString();
    };
    const auto flag = [&cell](const QStringList& r, int col) {
        const QString v = cell(r, col).toLower();
        return v == u"yes" || v == u"y" || v == u"true" || v == u"x" || v == u"1";
    };

    // Records are counted from the header, which is line 1; a quoted field holding line ends
    // makes the count a record number rather than a line number.
    for (qsizetype i = 1; i < parsed.records.size(); ++i) {
        const QStringList& r = parsed.records[i];
        // Blank records give no row but still count: when record 3 is blank, the next row is
        // reported as 4.
        if (std::all_of(r.cbegin(), r.cend(),
                        [](const QString& f) { return f.trimmed().isEmpty(); }))
            continue;
        // A row with other text but no call sign is kept, so that it can still be reported with
        // its line.
        out.rows.append({int(i) + 1, cell(r, call).toUpper(), cell(r, name), cell(r, location),
                         readTime(cell(r, time)), flag(r, traffic), flag(r, checkOnly)});
    }
    return out;
}

} // namespace vandrel::reports
