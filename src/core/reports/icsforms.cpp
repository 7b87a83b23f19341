/*
 * Fills two printed forms, a communications log (ICS 309) and an activity log (ICS 214), from a
 * session. Each takes two steps: ics309For or ics214For gathers the session into a form value,
 * then layOutIcs309 or layOutIcs214 works out the pages and draws them through a FormSheet. The
 * 309 has a fixed number of lines per page, while the 214 is first cut into slots by flow214. The
 * row heights feed both the line counts and the drawing, so the two must change together or rows
 * run into the footer or off the page.
 */
#include "core/reports/icsforms.h"

#include "core/reports/formsheet.h"

#include <QPagedPaintDevice>
#include <QRegularExpression>
#include <QSet>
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
// What a page needs besides its log lines: 0.6 + 0.5 + 0.28 + 0.44 + 0.5 + 0.22 = 2.54 inches. A
// row added to drawPage has to be added here too, or the footer is pushed past the margin.
constexpr double kFixedHeight =
    kTitleRow + kNetRow + kLogTitleRow + kHeadRow + kFooterRow + kTagRow;

// Widths of the log's columns: time, from (call, msg #), to (call, msg #); the message takes
// the rest.
constexpr double kTimeColumn = 0.75;
// With 7.7 inches inside the margins the five fixed columns take 3.85 and the message gets the
// other 3.85.
constexpr double kCallColumn = 1.0;
constexpr double kMsgColumn = 0.55;

// An invalid date prints as nothing, which leaves its label standing alone; timeText does the same
// for times.
QString dateText(const QDate& d)
{
    return d.isValid() ? d.toString(kDate) : QString();
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(kTime) : QString();
}

// Block 1: the incident's name, and its activation number on a line of its own, so that a long
// name never cuts the number short.
void incidentBlock(FormSheet& sheet, const QRectF& box, const IncidentDetails& incident)
{
    // The three lines begin 0.02, 0.19 and 0.39 below the top and the last ends at 0.59, so the
    // block just fits a row of 0.6 inches.
    sheet.box(box);
    sheet.text(QRectF(box.x(), box.y() + 0.02, box.width(), 0.17),
               QStringLiteral("1. Incident Name:"), 7.5, true, Qt::AlignLeft | Qt::AlignTop);
    sheet.text(QRectF(box.x(), box.y() + 0.19, box.width(), 0.2), incident.incidentName, 10);
    if (!incident.activationNumber.isEmpty())
        sheet.text(QRectF(box.x(), box.y() + 0.39, box.width(), 0.2),
                   QStringLiteral("Activation #: ") + incident.activationNumber, 9);
}

// Both callers of topRow fill this by position, so the order of the members matters: dates first,
// then times.
struct Period
{
    QDate dateFrom;
    QDate dateTo;
    QTime timeFrom;
    QTime timeTo;
};

// The first row of both forms: the form's title and tag, block 1 and block 2.
void topRow(FormSheet& sheet, const QRectF& row, const QString& title, const QString& tag,
            const IncidentDetails& incident, const Period& p)
{
    // Only the row's y, width and height are used; the row starts at the left margin whatever its
    // x is.
    const double y = row.y();
    const double h = row.height();
    const double titleW = 2.2;
    // Block 2 takes what its dates need on the narrower A4 sheet too.
    const double incidentW = (row.width() - titleW) * 0.4;
    // On a row of 7.7 inches the title takes 2.2, block 1 takes (7.7 - 2.2) * 0.4 = 2.2 and block
    // 2 the remaining 3.3, halved into From and To columns of 1.65.
    sheet.box(QRectF(0, y, titleW, h));
    sheet.text(QRectF(0, y, titleW, h * 0.6), title, 11, true, Qt::AlignCenter);
    sheet.text(QRectF(0, y + h * 0.55, titleW, h * 0.4), tag, 9, true, Qt::AlignCenter);
    incidentBlock(sheet, QRectF(titleW, y, incidentW, h), incident);
    const QRectF period(titleW + incidentW, y, row.width() - titleW - incidentW, h);
    sheet.box(period);
    sheet.text(QRectF(period.x(), y + 0.02, period.width(), 0.17),
               QStringLiteral("2. Operational Period:"), 7.5, true, Qt::AlignLeft | Qt::AlignTop);
    const double half = period.width() / 2;
    sheet.text(QRectF(period.x(), y + 0.19, half, 0.2),
               QStringLiteral("Date From: ") + dateText(p.dateFrom), 9);
    sheet.text(QRectF(period.x() + half, y + 0.19, half, 0.2),
               QStringLiteral("Date To: ") + dateText(p.dateTo), 9);
    sheet.text(QRectF(period.x(), y + 0.39, half, 0.2),
               QStringLiteral("Time From: ") + timeText(p.timeFrom), 9);
    sheet.text(QRectF(period.x() + half, y + 0.39, half, 0.2),
               QStringLiteral("Time To: ") + timeText(p.timeTo), 9);
}

QString checkinMessage(const CheckinRecord& c)
{
    // Gives for example "Check-in: Pat, Dayton; traffic". Blank parts are left out together with
    // their separators, so a bare call sign gives just "Check-in".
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
    // The page is drawn from the top down, y moving on by the height of each finished row. lines
    // is the whole log rather than this page's share, and page counts from 1.
    const double w = sheet.width();
    double y = 0;

    // Title, block 1 and block 2.
    topRow(sheet, QRectF(0, y, w, kTitleRow), QStringLiteral("COMMUNICATIONS LOG"),
           QStringLiteral("ICS 309"), form.incident,
           {form.dateFrom, form.dateTo, form.timeFrom, form.timeTo});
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
    // The left edges follow from the widths: FROM at 0.75, TO at 2.3 and the message at 3.85
    // inches.
    const double fromX = kTimeColumn;
    const double toX = fromX + kCallColumn + kMsgColumn;
    const double messageX = toX + kCallColumn + kMsgColumn;
    const double sub = kHeadRow / 2;
    sheet.box(QRectF(0, y, kTimeColumn, kHeadRow));
    sheet.text(QRectF(0, y, kTimeColumn, kHeadRow), QStringLiteral("Time"), 8, true,
               Qt::AlignCenter);
    // FROM and TO have the same shape: one head across both columns in the upper half, and the
    // heads for call sign and message number in the lower half.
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
    // Counts the lines of the page, not the entries, so the boxes go on after the last entry. With
    // 31 lines per page, page 2 begins at index 31.
    for (int i = 0; i < linesPerPage; ++i) {
        // Seven edges bound six columns, which is why the loop stops one edge early.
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
    // The three footer boxes are 1.3, 1 and 0.7 thirds wide and so fill the row.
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
    // The comma stands only between two parts that are both there; with neither, the text is
    // empty.
    if (name.isEmpty())
        return callsign;
    if (callsign.isEmpty())
        return name;
    return name + QStringLiteral(", ") + callsign;
}

QString callSignIn(const QString& text)
{
    // The slash counts as part of a word, so that N0CALL/7 stays whole; other punctuation and
    // spaces split. Being static, the expression is built only once.
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9/]+"));
    QString found;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const QString w = it.next().captured();
        const bool digit = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isDigit(); });
        const bool letter = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.isLetter(); });
        // A word counts as a call sign when it has 3 to 12 characters with at least one digit and
        // one letter. The loop goes on after a match, so the last such word in the text is the one
        // returned, in upper case.
        if (digit && letter && w.size() >= 3 && w.size() <= 12)
            found = w.toUpper();
    }
    return found;
}

FormPerson netControlOf(const SessionRecord& session, const QString& stationCall)
{
    // The station's call sign stands in when the session's control contains none.
    return personIn(session.control, stationCall);
}

FormPerson personIn(const QString& text, const QString& otherwiseCall)
{
    const QString control = text.simplified();
    const QString call = callSignIn(control);
    // Without a call sign the whole text is the name and the caller's fallback is used, which may
    // itself be empty.
    if (call.isEmpty())
        return {control, otherwiseCall.trimmed().toUpper()};
    // The name is what is left once the call sign is taken out.
    QStringList rest;
    // Takes out each word equal to the call sign, in upper or lower case, so the name may stand
    // before or after it.
    for (const QString& w : control.split(u' ', Qt::SkipEmptyParts)) {
        if (w.compare(call, Qt::CaseInsensitive) != 0)
            rest << w;
    }
    QString name = rest.join(u' ');
    // Removes the separator left behind: "Pat, N0CALL" leaves "Pat," and becomes "Pat". With "Pat
    // - N0CALL" the loop stops at the space before the dash, and trimmed() takes that away.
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
    // An end earlier than the start is read as past midnight: 23:30 to 00:15 ends on the next day.
    // Without an end, dateTo stays invalid and prints as blank.
    if (session.end.isValid())
        form.dateTo = session.end < session.start ? session.date.addDays(1) : session.date;
    form.netName = session.net;
    form.radioOperator = netControlOf(session, stationCall);
    form.prepared = prepared;
    for (const CheckinRecord& c : session.checkins) {
        Ics309Entry e;
        // Each check-in is logged as a message from the station to net control, in the session's
        // order; no message numbers are set.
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
    // Expects the height of the whole page and takes off both margins itself. For 11 inches: 11 -
    // 0.8 - 2.54 = 7.66, and 7.66 / 0.24 is cut to 31 lines. The minimum of one line keeps
    // layOutIcs309 from dividing by zero on a very short page.
    const double room = pageHeightInches - 2 * FormSheet::kMargin - kFixedHeight;
    return std::max(1, int(room / kLine));
}

int layOutIcs309(QPagedPaintDevice& device, const Ics309Form& form)
{
    FormSheet sheet(device);
    // The sheet's height is already without margins, so they are added back for ics309LinesPerPage
    // to take off again.
    const int perPage = ics309LinesPerPage(sheet.height() + 2 * FormSheet::kMargin);
    // Rounds up: 32 entries at 31 per page give (32 + 30) / 31 = 2. A session without check-ins
    // still gets one page of empty ruled lines.
    const int pages = std::max(1, int((form.entries.size() + perPage - 1) / perPage));
    for (int page = 1; page <= pages; ++page) {
        // The device starts with a first page of its own, so a new one is asked for only from the
        // second on.
        if (page > 1)
            sheet.newPage();
        drawPage(sheet, form, form.entries, perPage, page, pages);
    }
    sheet.finish();
    return pages;
}

} // namespace vandrel::reports

namespace vandrel::reports {

namespace {

// Heights of the activity log's rows, in inches.
constexpr double k214Title = 0.6;
constexpr double k214Row = 0.5;
constexpr double k214Footer = 0.5;
constexpr double k214Line = 0.24;
// The parts outside the flowing lines: 0.6 + 0.5 + 0.5 + 0.22 = 1.82 inches. The tag row is shared
// with the communications log.
constexpr double k214Fixed = k214Title + k214Row + k214Footer + kTagRow;

// One place in the flowing part of the form: a section's heads (two lines) or one line.
struct Slot
{
    enum Kind
    {
        ResourceHeads,
        Resource,
        ActivityHeads,
        Activity
    } kind;
    // Position in form.resources or form.activities, depending on the kind; for heads it stays 0
    // and is not read.
    qsizetype index = 0;
};

int slotLines(const Slot& s)
{
    // Must agree with draw214Page, which moves down two lines for heads and one for other slots;
    // otherwise the pages cut by flow214 would not match what is drawn.
    return s.kind == Slot::ResourceHeads || s.kind == Slot::ActivityHeads ? 2 : 1;
}

// The flowing part cut into pages of the given number of lines. A section that goes on over
// a page starts again with its heads; heads never end a page.
QList<QList<Slot>> flow214(const Ics214Form& form, int linesPerPage)
{
    // First all slots are listed in printing order, as if on one endless page. Both heads are
    // listed even when their section is empty.
    QList<Slot> items{Slot{Slot::ResourceHeads}};
    for (qsizetype i = 0; i < form.resources.size(); ++i)
        items.append(Slot{Slot::Resource, i});
    items.append(Slot{Slot::ActivityHeads});
    for (qsizetype i = 0; i < form.activities.size(); ++i)
        items.append(Slot{Slot::Activity, i});

    // Begins with one empty page, so that pages.last() is valid from the first item on.
    QList<QList<Slot>> pages(1);
    int used = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Slot& item = items[i];
        const bool heads = slotLines(item) == 2;
        // Heads need a line under them on the same page, when there is one to come.
        const bool lineFollows = i + 1 < items.size() && slotLines(items[i + 1]) == 1;
        // Heads ask for three lines when a line follows them and for two when their section has
        // none.
        const int need = slotLines(item) + (heads && lineFollows ? 1 : 0);
        // With 34 lines per page and 40 resources, the heads and 32 resources fill page 1; the
        // 33rd finds 34 + 1 > 34 and opens page 2, where repeated heads and the last 8 resources
        // use 10 lines. The test for used > 0 keeps an item too big even for an empty page from
        // leaving that page blank.
        if (used + need > linesPerPage && used > 0) {
            pages.append(QList<Slot>());
            used = 0;
            // Heads that move to a new page are themselves its first item, so only a single line
            // needs them repeated.
            if (!heads) {
                const Slot again{item.kind == Slot::Resource ? Slot::ResourceHeads
                                                             : Slot::ActivityHeads};
                pages.last().append(again);
                used += 2;
            }
        }
        pages.last().append(item);
        used += slotLines(item);
    }
    return pages;
}

void draw214Page(FormSheet& sheet, const Ics214Form& form, const QList<Slot>& slots, int page,
                 int pages)
{
    const double w = sheet.width();
    double y = 0;

    topRow(sheet, QRectF(0, y, w, k214Title), QStringLiteral("ACTIVITY LOG"),
           QStringLiteral("ICS 214"), form.incident,
           {form.dateFrom, form.dateTo, form.timeFrom, form.timeTo});
    y += k214Title;

    const double third = w / 3;
    sheet.field(QRectF(0, y, third, k214Row), QStringLiteral("3. Name:"), form.name);
    sheet.field(QRectF(third, y, third, k214Row), QStringLiteral("4. ICS Position:"),
                form.position);
    sheet.field(QRectF(2 * third, y, w - 2 * third, k214Row),
                QStringLiteral("5. Home Agency (and Unit):"), form.homeAgency);
    y += k214Row;

    // The resource columns scale with the page at 40, 30 and 30 percent, while the date and time
    // column is fixed, as its text has the same length on any paper.
    const double nameW = w * 0.4;
    const double positionW = w * 0.3;
    const double timeW = 1.5;
    // y has to move by one k214Line for each line that slotLines counted, since the page was cut
    // on that count.
    for (const Slot& slot : slots) {
        switch (slot.kind) {
        case Slot::ResourceHeads:
            sheet.box(QRectF(0, y, w, k214Line));
            sheet.text(QRectF(0, y, w, k214Line), QStringLiteral("6. Resources Assigned:"), 9,
                       true);
            y += k214Line;
            for (const auto& [x, width, head] :
                 {std::tuple{0.0, nameW, QStringLiteral("Name")},
                  std::tuple{nameW, positionW, QStringLiteral("ICS Position")},
                  std::tuple{nameW + positionW, w - nameW - positionW,
                             QStringLiteral("Home Agency (and Unit)")}}) {
                sheet.box(QRectF(x, y, width, k214Line));
                sheet.text(QRectF(x, y, width, k214Line), head, 8, true, Qt::AlignCenter);
            }
            y += k214Line;
            break;
        case Slot::Resource: {
            // The index refers to the form's whole list, so a page that continues a section needs
            // no offset.
            const Ics214Resource& r = form.resources[slot.index];
            sheet.box(QRectF(0, y, nameW, k214Line));
            sheet.text(QRectF(0, y, nameW, k214Line), r.name, 9);
            sheet.box(QRectF(nameW, y, positionW, k214Line));
            sheet.text(QRectF(nameW, y, positionW, k214Line), r.position, 9);
            sheet.box(QRectF(nameW + positionW, y, w - nameW - positionW, k214Line));
            sheet.text(QRectF(nameW + positionW, y, w - nameW - positionW, k214Line), r.agency, 9);
            y += k214Line;
            break;
        }
        case Slot::ActivityHeads:
            sheet.box(QRectF(0, y, w, k214Line));
            sheet.text(QRectF(0, y, w, k214Line), QStringLiteral("7. Activity Log:"), 9, true);
            y += k214Line;
            sheet.box(QRectF(0, y, timeW, k214Line));
            sheet.text(QRectF(0, y, timeW, k214Line), QStringLiteral("Date/Time"), 8, true,
                       Qt::AlignCenter);
            sheet.box(QRectF(timeW, y, w - timeW, k214Line));
            sheet.text(QRectF(timeW, y, w - timeW, k214Line), QStringLiteral("Notable Activities"),
                       8, true, Qt::AlignCenter);
            y += k214Line;
            break;
        case Slot::Activity: {
            const Ics214Activity& a = form.activities[slot.index];
            sheet.box(QRectF(0, y, timeW, k214Line));
            sheet.text(QRectF(0, y, timeW, k214Line),
                       a.at.isValid() ? a.at.toString(kDate + u' ' + kTime) : QString(), 9);
            sheet.box(QRectF(timeW, y, w - timeW, k214Line));
            sheet.text(QRectF(timeW, y, w - timeW, k214Line), a.activity, 9);
            y += k214Line;
            break;
        }
        }
    }

    // Block 8 stands at the foot of every page.
    y = sheet.height() - k214Footer - kTagRow;
    // This y is measured up from the bottom margin rather than from the last slot, so the footer
    // keeps its place on a page that is half empty.
    sheet.field(QRectF(0, y, w * 0.45, k214Footer),
                QStringLiteral("8. Prepared by: Name, Position/Title"),
                form.incident.preparedBy.text() + QStringLiteral(", Net Control"));
    sheet.field(QRectF(w * 0.45, y, w * 0.3, k214Footer), QStringLiteral("Signature:"), {});
    sheet.field(QRectF(w * 0.75, y, w * 0.25, k214Footer), QStringLiteral("Date/Time:"),
                form.prepared.isValid() ? form.prepared.toString(kDate + u' ' + kTime) : QString());
    y += k214Footer;
    sheet.text(QRectF(0, y, w, kTagRow),
               QStringLiteral("ICS 214, Page %1 of %2").arg(page).arg(pages), 8, true);
}

} // namespace

Ics214Form ics214For(const SessionRecord& session, const IncidentDetails& incident,
                     const QString& organisation, const QString& stationCall,
                     const QDateTime& prepared)
{
    Ics214Form form;
    form.incident = incident;
    form.dateFrom = session.date;
    form.timeFrom = session.start;
    form.timeTo = session.end;
    // The midnight rule of ics309For; dateTo also dates the closing activity below.
    if (session.end.isValid())
        form.dateTo = session.end < session.start ? session.date.addDays(1) : session.date;
    form.name = session.net;
    form.position = QStringLiteral("Net Control");
    form.homeAgency = organisation;
    form.prepared = prepared;

    const FormPerson control = netControlOf(session, stationCall);
    // Nothing sorts the activities, so the order of the appends is the order on paper: the
    // opening, then traffic in check-in order, then the closing.
    form.activities.append({QDateTime(session.date, session.start),
                            QStringLiteral("Net opened by ") + control.text()});
    // Holds the trimmed, upper-case call signs seen so far. A station checked in twice is one
    // resource, under the name of its first check-in, and counts once in the closing line.
    QSet<QString> listed;
    for (const CheckinRecord& c : session.checkins) {
        const QString key = c.callsign.trimmed().toUpper();
        if (!listed.contains(key)) {
            listed.insert(key);
            form.resources.append({FormPerson{c.name.trimmed(), key}.text(), {}, {}});
        }
        // Stands outside the test above, so a repeated check-in with traffic still gets an
        // activity of its own.
        if (c.traffic)
            form.activities.append({c.arrived, key + QStringLiteral(" checked in with traffic")});
    }
    if (session.end.isValid())
        form.activities.append({QDateTime(form.dateTo, session.end),
                                QStringLiteral("Net closed, %1 stations").arg(listed.size())});
    return form;
}

int layOutIcs214(QPagedPaintDevice& device, const Ics214Form& form)
{
    FormSheet sheet(device);
    // For an 11 inch page (10.2 - 1.82) / 0.24 is cut to 34 lines. Three is the least that holds a
    // section's heads and one line under them.
    const int linesPerPage = std::max(3, int((sheet.height() - k214Fixed) / k214Line));
    // All pages are cut before the first is drawn, because each one prints the total.
    const QList<QList<Slot>> pages = flow214(form, linesPerPage);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        if (page > 0)
            sheet.newPage();
        draw214Page(sheet, form, pages[page], int(page) + 1, int(pages.size()));
    }
    sheet.finish();
    return int(pages.size());
}

} // namespace vandrel::reports
