#include "core/reports/icsforms.h"

#include "core/reports/formsheet.h"

#include <QPagedPaintDevice>
#include <QRegularExpression>
#include <algorithm>

namespace vandrel::reports {

namespace {

const QString kDate = QStringLiteral("MM/dd/yyyy");
const QString kTime = QStringLiteral("HH:mm");

// Heights of the rows of the communications log, in inches.
constexpr double kTitleRow = 0.6;
constexpr double kNetRow = 0.5;
constexpr double kLogTitleRow = 0.28;
constexpr double kHeadRow = 0.44;
constexpr double kLine = 0.24;
constexpr double kFooterRow = 0.5;
constexpr double kTagRow = 0.22;
constexpr double kFixedHeight =
    kTitleRow + kNetRow + kLogTitleRow + kHeadRow + kFooterRow + kTagRow;

// Widths of the log's columns: time, from (call, msg #), to (call, msg #); the message takes
// the rest.
constexpr double kTimeColumn = 0.75;
constexpr double kCallColumn = 1.0;
constexpr double kMsgColumn = 0.55;

QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(kDate) : QString();
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(kTime) : QString();
}

QString checkinMessage(const CheckinRecord& c)
{
    QStringList what;
    if (!c.name.trimmed().isEmpty())
        what << c.name.trimmed();
    if (!c.location.trimmed().isEmpty())
        what << c.location.trimmed();
    QString message = QStringLiteral("Check-in");
    if (!what.isEmpty())
        message += QStringLiteral(": ") + what.join(QStringLiteral(", "));
    if (c.traffic)
        message += QStringLiteral("; traffic");
    if (c.checkOnly)
        message += QStringLiteral("; check-in only");
    return message;
}

void drawPage(FormSheet& sheet, const Ics309Form& form, const QList<Ics309Entry>& lines,
              int linesPerPage, int page, int pages)
{
    const double w = sheet.width();
    double y = 0;

    // Title, block 1 and block 2.
    const double titleW = 2.4;
    const double incidentW = (w - titleW) * 0.45;
    sheet.box(QRectF(0, y, titleW, kTitleRow));
    sheet.text(QRectF(0, y, titleW, kTitleRow * 0.6), QStringLiteral("COMMUNICATIONS LOG"), 11,
               true, Qt::AlignCenter);
    sheet.text(QRectF(0, y + kTitleRow * 0.55, titleW, kTitleRow * 0.4), QStringLiteral("ICS 309"),
               9, true, Qt::AlignCenter);
    QString incident = form.incident.incidentName;
    if (!form.incident.activationNumber.isEmpty())
        incident += QStringLiteral("  Activation #: ") + form.incident.activationNumber;
    sheet.field(QRectF(titleW, y, incidentW, kTitleRow), QStringLiteral("1. Incident Name:"),
                incident);
    const QRectF period(titleW + incidentW, y, w - titleW - incidentW, kTitleRow);
    sheet.box(period);
    sheet.text(QRectF(period.x(), y + 0.02, period.width(), 0.17),
               QStringLiteral("2. Operational Period:"), 7.5, true, Qt::AlignLeft | Qt::AlignTop);
    const double half = period.width() / 2;
    sheet.text(QRectF(period.x(), y + 0.19, half, 0.2),
               QStringLiteral("Date From: ") + dateText(form.dateFrom), 9);
    sheet.text(QRectF(period.x() + half, y + 0.19, half, 0.2),
               QStringLiteral("Date To: ") + dateText(form.dateTo), 9);
    sheet.text(QRectF(period.x(), y + 0.39, half, 0.2),
               QStringLiteral("Time From: ") + timeText(form.timeFrom), 9);
    sheet.text(QRectF(period.x() + half, y + 0.39, half, 0.2),
               QStringLiteral("Time To: ") + timeText(form.timeTo), 9);
    y += kTitleRow;

    // Blocks 3 and 4.
    sheet.field(QRectF(0, y, w / 2, kNetRow),
                QStringLiteral("3. Radio Net Name or Position/Tactical Call:"), form.netName);
    sheet.field(QRectF(w / 2, y, w / 2, kNetRow),
                QStringLiteral("4. Radio Operator (Name, Call Sign):"), form.radioOperator.text());
    y += kNetRow;

    // Block 5: its title and the column heads.
    sheet.box(QRectF(0, y, w, kLogTitleRow));
    sheet.text(QRectF(0, y, w, kLogTitleRow), QStringLiteral("5."), 9, true);
    sheet.text(QRectF(0, y, w, kLogTitleRow), QStringLiteral("COMMUNICATIONS LOG"), 9, true,
               Qt::AlignCenter);
    y += kLogTitleRow;
    const double fromX = kTimeColumn;
    const double toX = fromX + kCallColumn + kMsgColumn;
    const double messageX = toX + kCallColumn + kMsgColumn;
    const double sub = kHeadRow / 2;
    sheet.box(QRectF(0, y, kTimeColumn, kHeadRow));
    sheet.text(QRectF(0, y, kTimeColumn, kHeadRow), QStringLiteral("Time"), 8, true,
               Qt::AlignCenter);
    for (const auto& [x, head] :
         {std::pair{fromX, QStringLiteral("FROM")}, std::pair{toX, QStringLiteral("TO")}}) {
        sheet.box(QRectF(x, y, kCallColumn + kMsgColumn, sub));
        sheet.text(QRectF(x, y, kCallColumn + kMsgColumn, sub), head, 8, true, Qt::AlignCenter);
        sheet.box(QRectF(x, y + sub, kCallColumn, sub));
        sheet.text(QRectF(x, y + sub, kCallColumn, sub), QStringLiteral("Call Sign/ID"), 7.5, true,
                   Qt::AlignCenter);
        sheet.box(QRectF(x + kCallColumn, y + sub, kMsgColumn, sub));
        sheet.text(QRectF(x + kCallColumn, y + sub, kMsgColumn, sub), QStringLiteral("Msg #"), 7.5,
                   true, Qt::AlignCenter);
    }
    sheet.box(QRectF(messageX, y, w - messageX, kHeadRow));
    sheet.text(QRectF(messageX, y, w - messageX, kHeadRow), QStringLiteral("Message"), 8, true,
               Qt::AlignCenter);
    y += kHeadRow;

    // The lines of this page; the rest of the page is ruled for lines written by hand.
    const qsizetype first = qsizetype(page - 1) * linesPerPage;
    for (int i = 0; i < linesPerPage; ++i) {
        const double edges[] = {0, fromX, fromX + kCallColumn, toX, toX + kCallColumn, messageX, w};
        for (std::size_t c = 0; c + 1 < std::size(edges); ++c)
            sheet.box(QRectF(edges[c], y, edges[c + 1] - edges[c], kLine));
        if (first + i < lines.size()) {
            const Ics309Entry& e = lines[first + i];
            sheet.text(QRectF(0, y, kTimeColumn, kLine), timeText(e.time), 9, false,
                       Qt::AlignCenter);
            sheet.text(QRectF(fromX, y, kCallColumn, kLine), e.fromCall, 9);
            sheet.text(QRectF(fromX + kCallColumn, y, kMsgColumn, kLine), e.fromMsg, 9);
            sheet.text(QRectF(toX, y, kCallColumn, kLine), e.toCall, 9);
            sheet.text(QRectF(toX + kCallColumn, y, kMsgColumn, kLine), e.toMsg, 9);
            sheet.text(QRectF(messageX, y, w - messageX, kLine), e.message, 9);
        }
        y += kLine;
    }

    // Blocks 6 to 8 and the form's tag.
    const double third = w / 3;
    sheet.field(QRectF(0, y, third * 1.3, kFooterRow),
                QStringLiteral("6. Prepared By (Name, Call Sign):"),
                form.incident.preparedBy.text());
    sheet.field(QRectF(third * 1.3, y, third, kFooterRow),
                QStringLiteral("7. Date & Time Prepared:"),
                form.prepared.isValid() ? form.prepared.toString(kDate + u' ' + kTime) : QString());
    const QRectF pageBox(third * 2.3, y, w - third * 2.3, kFooterRow);
    sheet.box(pageBox);
    sheet.text(pageBox, QStringLiteral("8. Page %1 of %2").arg(page).arg(pages), 9, true,
               Qt::AlignCenter);
    y += kFooterRow;
    sheet.text(QRectF(0, y, w, kTagRow), QStringLiteral("ICS 309"), 8, true);
}

} // namespace

QString FormPerson::text() const
{
    if (name.isEmpty())
        return callsign;
    if (callsign.isEmpty())
        return name;
    return name + QStringLiteral(", ") + callsign;
}

QString callSignIn(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9/]+"));
    QString found;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        const bool digit = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); });
        const bool letter = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isLetter(); });
        if (digit && letter && w.size() >= 3 && w.size() <= 12)
            found = w.toUpper();
    }
    return found;
}

FormPerson netControlOf(const SessionRecord& session, const QString& stationCall)
{
    const QString control = session.control.simplified();
    const QString call = callSignIn(control);
    if (call.isEmpty())
        return {control, stationCall.trimmed().toUpper()};
    // The name is what is left once the call sign is taken out.
    QStringList rest;
    for (const QString& w : control.split(u' ', Qt::SkipEmptyParts)) {
        if (w.compare(call, Qt::CaseInsensitive) != 0)
            rest << w;
    }
    QString name = rest.join(u' ');
    while (name.endsWith(u',') || name.endsWith(u'-'))
        name.chop(1);
    return {name.trimmed(), call};
}

Ics309Form ics309For(const SessionRecord& session, const IncidentDetails& incident,
                     const QString& stationCall, const QDateTime& prepared)
{
    Ics309Form form;
    form.incident = incident;
    form.dateFrom = session.date;
    form.timeFrom = session.start;
    form.timeTo = session.end;
    if (session.end.isValid())
        form.dateTo = session.end < session.start ? session.date.addDays(1) : session.date;
    form.netName = session.net;
    form.radioOperator = netControlOf(session, stationCall);
    form.prepared = prepared;
    for (const CheckinRecord& c : session.checkins) {
        Ics309Entry e;
        e.time = c.arrived.time();
        e.fromCall = c.callsign;
        e.toCall = form.radioOperator.callsign;
        e.message = checkinMessage(c);
        form.entries.append(e);
    }
    return form;
}

int ics309LinesPerPage(double pageHeightInches)
{
    const double room = pageHeightInches - 2 * FormSheet::kMargin - kFixedHeight;
    return std::max(1, int(room / kLine));
}

int layOutIcs309(QPagedPaintDevice& device, const Ics309Form& form)
{
    FormSheet sheet(device);
    const int perPage = ics309LinesPerPage(sheet.height() + 2 * FormSheet::kMargin);
    const int pages = std::max(1, int((form.entries.size() + perPage - 1) / perPage));
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            sheet.newPage();
        drawPage(sheet, form, form.entries, perPage, page, pages);
    }
    sheet.finish();
    return pages;
}

} // namespace vandrel::reports
