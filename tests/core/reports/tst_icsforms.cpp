// The ICS-309 communications log of a session, as its blocks are filled in and as the PDF
// prints it on Letter and on A4: every block and column head on every page, the lines in order
// under their heads, a page break after the last line that fits, and long text kept in its
// column.
#include "core/reports/formsheet.h"
#include "core/reports/icsforms.h"
#include "core/reports/pdftarget.h"
#include "core/reports/sessionforms.h"
#include "pdfwords.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::reports;
using test::PdfPages;
using test::PdfWord;
using namespace Qt::Literals::StringLiterals;

namespace {

// A net on 6 January 2026 from 23:30 to 00:45, so its end lies on the next day. Check-ins arrive a
// minute apart, and only the second has traffic.
SessionRecord session(int checkins)
{
    SessionRecord s;
    s.id = u"0106A"_s;
    s.net = u"County ARES Net"_s;
    s.control = u"Bob Jones W9NCS"_s;
    s.date = QDate(2026, 1, 6);
    s.start = QTime(23, 30);
    s.end = QTime(0, 45);
    for (int i = 0; i < checkins; ++i) {
        CheckinRecord c;
        // The number is padded to two digits, giving K00AB, K01AB and so on. Each call sign is
        // different, so a search of a page can expect exactly one hit.
        c.callsign = u"K%1AB"_s.arg(i, 2, 10, QLatin1Char('0'));
        c.name = u"Operator %1"_s.arg(i);
        c.location = u"Springfield"_s;
        // Adding to a QDateTime carries the date along: check-in 30 arrives at 00:00 on 7 January.
        // With 70 check-ins the last comes at 00:39, still before the end of the net.
        c.arrived = QDateTime(s.date, s.start).addSecs(60 * i);
        c.traffic = i == 1;
        s.checkins << c;
    }
    return s;
}

// A long incident name, cut at its box: the activation number still shows whole.
const IncidentDetails kIncident{
    u"Winter Storm Response of the County Emergency Operations Center"_s,
    u"26-001"_s,
    {u"Ann Lee"_s, u"KD0ANN"_s}};

// The words of a page in one string, for finding texts of several words.
QString pageText(const PdfPages& pdf, int page)
{
    // Words at the same height are joined by single spaces even when they stand in neighbouring
    // boxes. The line break between lines keeps a search from matching across two of them.
    QStringList lines;
    for (const QList<PdfWord>& line : pdf.lines(page)) {
        QStringList words;
        for (const PdfWord& w : line)
            words << w.text;
        lines << words.join(u' ');
    }
    return lines.join(u'\n');
}

} // namespace

class TstIcsForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void callSignIn_data();
    void callSignIn();
    void netControl();
    void logLines();
    void pdf_data();
    void pdf();
    void activityLog();
    void activityLogPdf_data();
    void activityLogPdf();
};

void TstIcsForms::initTestCase()
{
    // Skipping in initTestCase() skips the whole class, including the tests that read no PDF.
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is needed to read the PDF");
}

// The call sign is found anywhere in the text, put in capitals and kept with its portable suffix.
// Digits alone don't make one: "Net 2 of 66" gives an empty string, as does a plain name.
void TstIcsForms::callSignIn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("want");
    QTest::newRow("name and call") << u"Bob Jones W9NCS"_s << u"W9NCS"_s;
    QTest::newRow("lower case") << u"w9ncs"_s << u"W9NCS"_s;
    QTest::newRow("call first") << u"KD0FUE - Paul"_s << u"KD0FUE"_s;
    QTest::newRow("portable") << u"Pat KM7CLV/4"_s << u"KM7CLV/4"_s;
    QTest::newRow("GMRS") << u"Jane WRXZ123"_s << u"WRXZ123"_s;
    QTest::newRow("name only") << u"Bob Jones"_s << QString();
    QTest::newRow("a number") << u"Net 2 of 66"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TstIcsForms::callSignIn()
{
    QFETCH(QString, text);
    QFETCH(QString, want);
    // The namespace is needed because the test slot of the same name hides the function inside
    // this class.
    QCOMPARE(reports::callSignIn(text), want);
}

void TstIcsForms::netControl()
{
    SessionRecord s = session(0);
    // The second argument is only a fallback: K0PAT is ignored while the control text holds a call
    // sign of its own. Once it has none, "k0pat" is used, in capitals.
    QCOMPARE(netControlOf(s, u"K0PAT"_s).text(), u"Bob Jones, W9NCS"_s);
    s.control = u"Bob Jones"_s;
    QCOMPARE(netControlOf(s, u"k0pat"_s).text(), u"Bob Jones, K0PAT"_s);
    s.control.clear();
    QCOMPARE(netControlOf(s, QString()).text(), QString());

    // The preparer from the Organization contact: a call sign in it is the preparer's.
    s.control = u"Bob Jones W9NCS"_s;
    QCOMPARE(defaultIncident(s, u"Ann Lee KD0ANN"_s, {}).preparedBy.text(), u"Ann Lee, KD0ANN"_s);
    // A contact without a call sign borrows the net control's, W9NCS. An empty contact makes the
    // net control the preparer altogether.
    QCOMPARE(defaultIncident(s, u"Ann Lee"_s, {}).preparedBy.text(), u"Ann Lee, W9NCS"_s);
    QCOMPARE(defaultIncident(s, {}, {}).preparedBy.text(), u"Bob Jones, W9NCS"_s);
}

void TstIcsForms::logLines()
{
    const Ics309Form form = ics309For(session(3), kIncident, {}, QDateTime());
    QCOMPARE(form.dateFrom, QDate(2026, 1, 6));
    QCOMPARE(form.dateTo, QDate(2026, 1, 7)); // the net ran past midnight
    QCOMPARE(form.radioOperator.callsign, u"W9NCS"_s);
    QCOMPARE(form.entries.size(), 3);
    QCOMPARE(form.entries[1].time, QTime(23, 31));
    QCOMPARE(form.entries[1].fromCall, u"K01AB"_s);
    QCOMPARE(form.entries[1].toCall, u"W9NCS"_s);
    // The message is put together from the check-in's name, location and traffic flag; this is the
    // one entry with traffic.
    QCOMPARE(form.entries[1].message, u"Check-in: Operator 1, Springfield; traffic"_s);

    SessionRecord running = session(1);
    // While the net is running there is no end, so the form's end date and time must both stay
    // invalid. Working out a date from the missing time would print a closing that hasn't
    // happened.
    running.end = QTime();
    const Ics309Form open = ics309For(running, kIncident, {}, QDateTime());
    QVERIFY(!open.dateTo.isValid());
    QVERIFY(!open.timeTo.isValid());
}

void TstIcsForms::pdf_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<int>("checkins");
    QTest::newRow("Letter, 70") << QPageSize::Letter << 70;
    QTest::newRow("A4, 70") << QPageSize::A4 << 70;
    // A session without check-ins must still print one complete page.
    QTest::newRow("Letter, none") << QPageSize::Letter << 0;
}

void TstIcsForms::pdf()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(int, checkins);

    SessionRecord s = session(checkins);
    // The long name goes on the first check-in, so its cut text is on page 1, where the ellipsis
    // is looked for at the end.
    if (checkins > 0)
        s.checkins[0].name = u"A name far too long for any column of the log, with a town "
                             u"and a county and a state and more, and more again"_s;
    const Ics309Form form = ics309For(s, kIncident, {}, QDateTime(QDate(2026, 1, 7), QTime(1, 5)));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"ics309.pdf"_s);
    int pages = 0;
    {
        // The target lives only in this inner block, so it is gone before readPdf() opens the file
        // it wrote.
        PdfFileTarget target(path, QPageSize(paper));
        pages = layOutIcs309(target.device(), form);
    }
    const PdfPages pdf = test::readPdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));

    const QSizeF sheet = QPageSize(paper).size(QPageSize::Inch);
    const int perPage = ics309LinesPerPage(sheet.height());
    // Rounds up. If a page held 30 lines, 70 check-ins would need (70 + 29) / 30 = 3 pages. For
    // none the division gives 0, and std::max raises it to the one page that is still printed.
    const int wantPages = std::max(1, (checkins + perPage - 1) / perPage);
    QCOMPARE(pages, wantPages);
    QCOMPARE(pdf.sizes.size(), wantPages);
    // Makes sure the long case really has a page break; with a single page the checks on later
    // pages would pass without testing anything.
    if (checkins == 70)
        QVERIFY(wantPages >= 2);

    // Runs on across the pages, so each page is expected to begin with the check-in after the last
    // one on the page before.
    int linesSeen = 0;
    for (int page = 1; page <= wantPages; ++page) {
        const QString text = pageText(pdf, page);
        // These must be on every page, not only the first. For the incident only "Winter Storm" is
        // looked for, since the full name is cut at its box.
        for (const QString& block : {u"COMMUNICATIONS LOG"_s,
                                     u"ICS 309"_s,
                                     u"1. Incident Name:"_s,
                                     u"Winter Storm"_s,
                                     u"Activation #: 26-001"_s,
                                     u"2. Operational Period:"_s,
                                     u"Date From: 01/06/2026"_s,
                                     u"Date To: 01/07/2026"_s,
                                     u"Time From: 23:30"_s,
                                     u"Time To: 00:45"_s,
                                     u"3. Radio Net Name or Position/Tactical Call:"_s,
                                     u"County ARES Net"_s,
                                     u"4. Radio Operator (Name, Call Sign):"_s,
                                     u"Bob Jones, W9NCS"_s,
                                     u"5."_s,
                                     u"Time"_s,
                                     u"FROM"_s,
                                     u"TO"_s,
                                     u"Message"_s,
                                     u"6. Prepared By (Name, Call Sign):"_s,
                                     u"Ann Lee, KD0ANN"_s,
                                     u"7. Date & Time Prepared:"_s,
                                     u"01/07/2026 01:05"_s,
                                     u"8. Page %1 of %2"_s.arg(page).arg(wantPages)}) {
            QVERIFY2(text.contains(block),
                     qPrintable(u"page %1 lacks \"%2\""_s.arg(page).arg(block)));
        }
        QCOMPARE(text.count(u"COMMUNICATIONS LOG"_s), 2); // the title and block 5
        // Once under FROM and once under TO, and likewise for the message number.
        QCOMPARE(text.count(u"Call Sign/ID"_s), 2);
        QCOMPARE(text.count(u"Msg #"_s), 2);

        // The page's lines, in order, each under its heads.
        const QList<PdfWord> fromHead = pdf.find(u"FROM"_s, page);
        const QList<PdfWord> messageHead = pdf.find(u"Message"_s, page);
        QCOMPARE(fromHead.size(), 1);
        // Starts at the bottom edge of the FROM head, so the first line has to lie below the heads
        // and each later one below the line before it.
        double lastTop = fromHead.first().bottom;
        for (int i = 0; i < perPage && linesSeen < checkins; ++i, ++linesSeen) {
            const QString call = s.checkins[linesSeen].callsign;
            const QList<PdfWord> found = pdf.find(call, page);
            QVERIFY2(found.size() == 1, qPrintable(call));
            const PdfWord& w = found.first();
            QVERIFY(w.top > lastTop);
            lastTop = w.top;
            // Positions are in inches from the left edge of the sheet. The call sign has to lie
            // between 0.75 and 1.75 inches in from the margin; the 0.01 allows for rounding in the
            // PDF.
            QVERIFY(w.left >= FormSheet::kMargin + 0.75 - 0.01); // in FROM's call sign column
            QVERIFY(w.right <= FormSheet::kMargin + 1.75);
            const QString time = s.checkins[linesSeen].arrived.time().toString(u"HH:mm"_s);
            const QList<PdfWord> times = pdf.find(time, page);
            // The same time can stand elsewhere on the page: 23:30 is both the first arrival and
            // the "Time From". So it is enough that one of the hits is level with the call sign,
            // within 0.02 inch, and to the left of it.
            QVERIFY2(std::any_of(times.cbegin(), times.cend(),
                                 [&](const PdfWord& t) {
                                     return qAbs(t.top - w.top) < 0.02 && t.right < w.left;
                                 }),
                     qPrintable(time));
        }
        // Nothing runs past the right margin, the long name included.
        for (const PdfWord& w : pdf.words) {
            if (w.page == page)
                QVERIFY2(w.right <= sheet.width() - FormSheet::kMargin + 0.01, qPrintable(w.text));
        }
        QVERIFY(messageHead.first().left > fromHead.first().right);
    }
    // Catches lines lost at a page break, which the checks page by page might not show.
    QCOMPARE(linesSeen, checkins);
    if (checkins > 0)
        QVERIFY(pageText(pdf, 1).contains(u"\u2026"_s)); // the long name was cut
}

void TstIcsForms::activityLog()
{
    SessionRecord s = session(3);
    s.checkins << s.checkins[0]; // a recheck: one resource
    const Ics214Form form = ics214For(s, kIncident, u"County ARES"_s, {}, QDateTime());
    QCOMPARE(form.name, u"County ARES Net"_s);
    QCOMPARE(form.position, u"Net Control"_s);
    QCOMPARE(form.homeAgency, u"County ARES"_s);
    // Four check-ins, but three stations: the repeated K00AB is listed once. The closing activity
    // counts stations in the same way.
    QCOMPARE(form.resources.size(), 3);
    QCOMPARE(form.resources[0].name, u"Operator 0, K00AB"_s);
    // The opening, the one check-in with traffic, and the closing. Check-ins without traffic
    // appear among the resources only.
    QCOMPARE(form.activities.size(), 3);
    QCOMPARE(form.activities[0].activity, u"Net opened by Bob Jones, W9NCS"_s);
    QCOMPARE(form.activities[0].at, QDateTime(QDate(2026, 1, 6), QTime(23, 30)));
    QCOMPARE(form.activities[1].activity, u"K01AB checked in with traffic"_s);
    QCOMPARE(form.activities[2].activity, u"Net closed, 3 stations"_s);
    // The closing time, 00:45, is earlier than the opening time, so it is dated the next day.
    QCOMPARE(form.activities[2].at, QDateTime(QDate(2026, 1, 7), QTime(0, 45)));
}

void TstIcsForms::activityLogPdf_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::newRow("Letter") << QPageSize::Letter;
    QTest::newRow("A4") << QPageSize::A4;
}

void TstIcsForms::activityLogPdf()
{
    QFETCH(QPageSize::PageSizeId, paper);
    SessionRecord s = session(70);
    // Together with check-in 1, which session() marks, this makes three with traffic. The added
    // ones are far down the list, so the activities aren't all from the start of the net.
    s.checkins[40].traffic = s.checkins[69].traffic = true;
    const Ics214Form form = ics214For(s, kIncident, u"County ARES"_s, {}, QDateTime());

    QTemporaryDir dir;
    const QString path = dir.filePath(u"ics214.pdf"_s);
    int pages = 0;
    {
        PdfFileTarget target(path, QPageSize(paper));
        pages = layOutIcs214(target.device(), form);
    }
    const PdfPages pdf = test::readPdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    // The 70 resources must not fit on one page, or the page break would go untested.
    QVERIFY(pages >= 2);
    QCOMPARE(pdf.sizes.size(), pages);

    QString allPages;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pageText(pdf, page);
        allPages += text;
        for (const QString& block :
             {u"ACTIVITY LOG"_s, u"1. Incident Name:"_s, u"Activation #: 26-001"_s,
              u"2. Operational Period:"_s, u"Date From: 01/06/2026"_s, u"3. Name:"_s,
              u"County ARES Net"_s, u"4. ICS Position:"_s, u"Net Control"_s,
              u"5. Home Agency (and Unit):"_s, u"8. Prepared by: Name, Position/Title"_s,
              u"Ann Lee, KD0ANN, Net Control"_s,
              u"ICS 214, Page %1 of %2"_s.arg(page).arg(pages)}) {
            QVERIFY2(text.contains(block),
                     qPrintable(u"page %1 lacks \"%2\""_s.arg(page).arg(block)));
        }
        // A page that lists resources or activities carries that block's heads.
        const bool resources =
            std::any_of(form.resources.cbegin(), form.resources.cend(),
                        [&](const Ics214Resource& r) { return text.contains(r.name); });
        // Compared both ways: a page with resources needs the head, and a page without them must
        // not print an empty block.
        QCOMPARE(text.contains(u"6. Resources Assigned:"_s), resources);
        if (resources)
            QVERIFY(text.contains(u"Name ICS Position Home Agency (and Unit)"_s));
        // A page counts as having activities when it shows the opening or a check-in with traffic.
        const bool activities = text.contains(u"Net opened"_s) || text.contains(u"with traffic"_s);
        QCOMPARE(text.contains(u"7. Activity Log:"_s), activities);
        if (activities)
            QVERIFY(text.contains(u"Date/Time Notable Activities"_s));
    }
    // Counted over all pages together, so an activity dropped or printed twice at a page break is
    // noticed.
    QCOMPARE(allPages.count(u"with traffic"_s), 3);

    // Every resource once, in order down the pages, then the activities after them.
    int lastPage = 1;
    double lastTop = 0;
    // Tells whether the first place a word is found lies after the place found by the previous
    // call, on a later page or lower on the same one. It then moves the mark there, so the calls
    // below must be made in the order expected on paper. A word that isn't found gives false and
    // leaves the mark alone.
    const auto after = [&](const QString& word) {
        const QList<PdfWord> found = pdf.find(word);
        if (found.isEmpty())
            return false;
        const PdfWord& w = found.first();
        const bool later = w.page > lastPage || (w.page == lastPage && w.top > lastTop);
        lastPage = w.page;
        lastTop = w.top;
        return later;
    };
    // find() compares single words, so "Operator 0, K00AB" is reduced to the part after the comma,
    // K00AB. A call sign with traffic appears again in the activity log, but the first hit is the
    // one that counts.
    for (const Ics214Resource& r : form.resources)
        QVERIFY2(after(r.name.section(u", "_s, 1)), qPrintable(r.name));
    // Block 7's number stands for its head, which has to come after the last resource.
    QVERIFY(after(u"7."_s));
    QVERIFY(after(u"opened"_s));
    // The comma belongs to the search: words are split at spaces, so "Net closed, 3 stations"
    // yields "closed," and not "closed".
    QVERIFY(after(u"closed,"_s));
}

// Uses the full main, not the guiless one of the CSV and people tests, because laying out text for
// the PDF needs fonts and these need a GUI application object.
QTEST_MAIN(TstIcsForms)
#include "tst_icsforms.moc"
