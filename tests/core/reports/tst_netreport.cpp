// The net manager's report of a session: its figures (a recheck counted once, stations new to
// this net, a net past midnight or not ended), the radiogram line, the text to paste, and the
// PDF with every station over more than one page.
#include "core/reports/netreport.h"
#include "core/reports/pdftarget.h"
#include "pdfwords.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

// Hand-made sessions go through netReportFor, and the tests check the NetReport it returns and
// what radiogramLine, netReportText and layOutNetReport make of it. tonight() is the session
// reported on and history() the list it is judged against, so the expected figures depend on both
// together. The PDF is written to a temporary file, closed, and read back as words with a page and
// a position.
CheckinRecord ci(const QString& call, bool traffic = false)
{
    CheckinRecord c;
    c.callsign = call;
    c.name = u"Name of "_s + call;
    c.location = u"Springfield"_s;
    c.traffic = traffic;
    return c;
}

// Four check-ins give three stations, because w1aw matches W1AW whatever the case. The end is
// earlier than the start and so falls on the next day: 30 minutes before midnight and 15 after
// make 45.
SessionRecord tonight()
{
    SessionRecord s;
    s.net = u"County Net"_s;
    s.control = u"Bob Jones W9NCS"_s;
    s.date = QDate(2026, 1, 13);
    s.start = QTime(23, 30);
    s.end = QTime(0, 15);
    s.checkins = {ci(u"W1AW"_s), ci(u"K1ABC"_s, true), ci(u"w1aw"_s), ci(u"N1NEW"_s)};
    return s;
}

// tonight() is in the list as well, so its own check-ins must not count as earlier ones; otherwise
// N1NEW would not be new.
QList<SessionRecord> history()
{
    SessionRecord lastWeek;
    lastWeek.net = u"County Net"_s;
    lastWeek.date = QDate(2026, 1, 6);
    lastWeek.checkins = {ci(u"W1AW"_s), ci(u"K1ABC"_s)};
    SessionRecord otherNet;
    otherNet.net = u"Swap Net"_s;
    otherNet.date = QDate(2026, 1, 7);
    otherNet.checkins = {ci(u"N1NEW"_s)};
    return {lastWeek, otherNet, tonight()};
}

} // namespace

class TstNetReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figures();
    void notEnded();
    void text();
    void pdf();
};

void TstNetReport::figures()
{
    // The control text already carries W9NCS, so the K0PAT passed here must not appear in the
    // result.
    const NetReport r = netReportFor(tonight(), history(), u"K0PAT"_s);
    QCOMPARE(r.checkins, 3);
    QCOMPARE(r.traffic, 1);
    QCOMPARE(r.rechecks, 1);
    QCOMPARE(r.firstTime, 1); // N1NEW: heard before, but on another net
    QCOMPARE(r.minutes, 45);
    QCOMPARE(r.netControl.text(), u"Bob Jones, W9NCS"_s);
    QCOMPARE(r.stations.size(), 3);
    QCOMPARE(r.stations[0].status, u"recheck"_s);
    QCOMPARE(r.stations[1].status, u"traffic"_s);
    QCOMPARE(r.stations[2].status, QString());
    QCOMPARE(radiogramLine(r), u"County Net QNI 3 QTC 1 QTR 45 W9NCS"_s);
}

void TstNetReport::notEnded()
{
    SessionRecord s = tonight();
    s.end = QTime();
    // With no call sign in the control text, the radiogram line takes the third argument, K0PAT.
    s.control = u"Bob Jones"_s;
    const NetReport r = netReportFor(s, {}, u"K0PAT"_s);
    // -1 keeps a net without an end apart from one of 0 minutes. The radiogram line still prints 0
    // for it.
    QCOMPARE(r.minutes, -1);
    QCOMPARE(r.firstTime, 3); // no history: every station is new
    QCOMPARE(radiogramLine(r), u"County Net QNI 3 QTC 1 QTR 0 K0PAT"_s);
    QVERIFY(netReportText(r).contains(u"Minutes: not ended\n"_s));
}

void TstNetReport::text()
{
    const QString text = netReportText(netReportFor(tonight(), history(), {}));
    // An empty status leaves no trailing comma, as the line of N1NEW shows.
    const QString want = u"Net Report\n"
                         u"Net: County Net\n"
                         u"Date: 01/13/2026\n"
                         u"Net control: Bob Jones, W9NCS\n"
                         u"Start: 23:30\n"
                         u"End: 00:15\n"
                         u"Minutes: 45\n"
                         u"Check-ins (QNI): 3\n"
                         u"Traffic (QTC): 1\n"
                         u"Rechecks: 1\n"
                         u"First-time stations: 1\n"
                         u"\n"
                         u"Stations:\n"
                         u"W1AW, Name of W1AW, Springfield, recheck\n"
                         u"K1ABC, Name of K1ABC, Springfield, traffic\n"
                         u"N1NEW, Name of N1NEW, Springfield\n"
                         u"\n"
                         u"County Net QNI 3 QTC 1 QTR 45 W9NCS\n"_s;
    QCOMPARE(text, want);
}

void TstNetReport::pdf()
{
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is needed to read the PDF");
    SessionRecord s = tonight();
    // The padded number gives K00XY to K69XY, 70 different calls that fill the first page and run
    // on to a second.
    for (int i = 0; i < 70; ++i)
        s.checkins << ci(u"K%1XY"_s.arg(i, 2, 10, QLatin1Char('0')));
    const NetReport r = netReportFor(s, history(), {});

    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.pdf"_s);
    int pages = 0;
    {
        // The inner block destroys the target before readPdf opens the file, as a PDF is complete
        // only when its writer has finished.
        PdfFileTarget target(path, QPageSize(QPageSize::Letter));
        pages = layOutNetReport(target.device(), r);
    }
    const test::PdfPages pdf = test::readPdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(pages, 2);
    QCOMPARE(pdf.sizes.size(), 2);
    QCOMPARE(pdf.find(u"(QNI):"_s, 1).size(), 1);
    QCOMPARE(pdf.find(u"73"_s, 1).size(), 2); // 3 + 70 stations, in QNI and the radiogram line
    for (int page = 1; page <= 2; ++page)
        QCOMPARE(pdf.find(u"Location"_s, page).size(), 1); // the heads on each page
    // Every station once, in arrival order down the pages.
    int lastPage = 1;
    double lastTop = 0;
    for (const NetReportStation& st : r.stations) {
        QList<test::PdfWord> found = pdf.find(st.callsign);
        // A call sign is also the last word of the name "Name of W1AW", so only the match in the
        // leftmost column is kept.
        found.removeIf([](const test::PdfWord& w) { return w.left > 1.0; }); // not the name's
        QVERIFY2(found.size() == 1, qPrintable(st.callsign));
        const test::PdfWord& w = found.first();
        // Heights are compared within one page only, since the first row of page 2 stands higher
        // than the last of page 1.
        QVERIFY(w.page > lastPage || (w.page == lastPage && w.top > lastTop));
        lastPage = w.page;
        lastTop = w.top;
    }
}

// Drawing text needs the fonts of a GUI application, which the guiless main does not set up.
QTEST_MAIN(TstNetReport)
#include "tst_netreport.moc"
