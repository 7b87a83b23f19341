// What the statistics put on screen and paper beside the figures themselves: the nets to
// choose from, the figures' texts (blank where nothing was measured), what the figures are of,
// and the printed pages: figures, the charts where they fit, and the attendance table
// continued with its heads.
#include "core/reports/pdftarget.h"
#include "core/reports/statisticsreport.h"
#include "pdfwords.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one session from 19:00 to 19:45 whose identifier joins net name and ISO date, such as
// "County Net2026-02-03", so that two sessions of one net differ as long as their dates do. An
// empty list of calls gives a session without check-ins.
SessionRecord session(const QString& net, const QDate& date, const QStringList& calls)
{
    SessionRecord s;
    s.id = net + date.toString(Qt::ISODate);
    s.net = net;
    s.date = date;
    s.start = QTime(19, 0);
    s.end = QTime(19, 45);
    for (const QString& call : calls) {
        CheckinRecord c;
        c.callsign = call;
        // The lower-cased call keeps the name apart from the call sign: K05XY becomes "Name of
        // k05xy", which does not end in "XY". pages() counts the words with that ending and would
        // otherwise count names as well.
        c.name = u"Name of "_s + call.toLower();
        c.arrived = QDateTime(date, QTime(19, 5), Qt::UTC);
        s.checkins.append(c);
    }
    return s;
}

// A caption missing from the list gives "(none)" rather than an empty string, because an empty
// value is a legitimate result here: it is how a figure with nothing measured looks.
QString valueOf(const QList<StatisticsFigure>& figures, const QString& caption)
{
    for (const StatisticsFigure& f : figures)
        if (f.caption == caption)
            return f.value;
    return u"(none)"_s;
}

} // namespace

class TstStatisticsReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order of their declaration and calls scope_data() first to
    // fill the rows that scope() fetches.
    void netNames();
    void figureTexts();
    void scope_data();
    void scope();
    void pages();
};

void TstStatisticsReport::netNames()
{
    // Out of order on purpose, with one name twice and one session without a name. The expected
    // list holds the repeated name once, leaves the blank one out and is sorted.
    const QList<SessionRecord> history = {
        session(u"tuesday Net"_s, QDate(2026, 1, 6), {}),
        session(u"Swap Net"_s, QDate(2026, 1, 7), {}),
        session(u"tuesday Net"_s, QDate(2026, 1, 13), {}),
        session(QString(), QDate(2026, 1, 14), {}),
        session(u"ARES"_s, QDate(2026, 1, 15), {}),
    };
    QCOMPARE(netNamesOf(history), QStringList({u"ARES"_s, u"Swap Net"_s, u"tuesday Net"_s}));
}

void TstStatisticsReport::figureTexts()
{
    // Nothing in the range: counts are 0, what would be an average or an extreme is blank.
    const QList<StatisticsFigure> none = statisticsFigures({});
    // The figures keep their places when there is no data, so blank ones are still in the list
    // with their captions.
    QCOMPARE(none.size(), 9);
    QCOMPARE(valueOf(none, u"Sessions"_s), u"0"_s);
    QCOMPARE(valueOf(none, u"Average check-ins"_s), QString());
    QCOMPARE(valueOf(none, u"Lowest check-ins"_s), QString());
    QCOMPARE(valueOf(none, u"Average minutes"_s), QString());

    // Filled by hand instead of computed from sessions, so that a failure here points at the texts
    // and not at the arithmetic behind them.
    NetStatistics s;
    s.sessions = 3;
    s.checkins = 7;
    s.averageCheckins = 7.0 / 3;
    s.highestCheckins = 4;
    // With sessions present a lowest count of 0 is a real measurement and must read "0". The blank
    // above belongs to a range without sessions.
    s.lowestCheckins = 0;
    s.uniqueStations = 5;
    s.firstTimeStations = 2;
    // 42.25 is exact in binary, so one decimal place is a true tie, and the expected text "42.3"
    // takes it upwards. 7.0 / 3 has no such tie and simply becomes "2.3".
    s.averageMinutes = 42.25;
    s.sessionsWithMinutes = 2;
    s.trafficHandled = 1;
    const QList<StatisticsFigure> f = statisticsFigures(s);
    QCOMPARE(valueOf(f, u"Check-ins"_s), u"7"_s);
    QCOMPARE(valueOf(f, u"Average check-ins"_s), u"2.3"_s);
    QCOMPARE(valueOf(f, u"Highest check-ins"_s), u"4"_s);
    QCOMPARE(valueOf(f, u"Lowest check-ins"_s), u"0"_s);
    QCOMPARE(valueOf(f, u"Unique stations"_s), u"5"_s);
    QCOMPARE(valueOf(f, u"First-time stations"_s), u"2"_s);
    QCOMPARE(valueOf(f, u"Average minutes"_s), u"42.3"_s);
    QCOMPARE(valueOf(f, u"Traffic handled"_s), u"1"_s);
}

void TstStatisticsReport::scope_data()
{
    // An empty list of nets means all nets, and a null QDate leaves that end of the range open.
    QTest::addColumn<QStringList>("nets");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("text");
    const QDate jan1(2026, 1, 1), dec31(2026, 12, 31);
    QTest::newRow("this year") << QStringList() << jan1 << dec31
                               << u"All nets, 1/1/2026 to 12/31/2026"_s;
    // The nets are listed in the order given, not sorted, and a range of a single day still names
    // both ends.
    QTest::newRow("two nets") << QStringList({u"Swap Net"_s, u"ARES"_s}) << jan1 << jan1
                              << u"Swap Net, ARES, 1/1/2026 to 1/1/2026"_s;
    QTest::newRow("from") << QStringList() << jan1 << QDate() << u"All nets, from 1/1/2026"_s;
    QTest::newRow("all dates") << QStringList() << QDate() << QDate() << u"All nets, all dates"_s;
}

void TstStatisticsReport::scope()
{
    QFETCH(QStringList, nets);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, text);
    QCOMPARE(statisticsScope({nets, from, to}), text);
}

void TstStatisticsReport::pages()
{
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is needed to read the PDF");
    // 70 stations, one of them in both sessions: the table runs onto a page after the charts.
    QStringList calls;
    // Padding to two digits gives K00XY to K69XY, all of one length, so no call sign is part of
    // another when the PDF text is searched.
    for (int i = 0; i < 70; ++i)
        calls << u"K%1XY"_s.arg(i, 2, 10, QLatin1Char('0'));
    // K05XY, at index 5, is in both sessions and so has attended 2 of 2, or 100%. The other 69
    // stations have 1 of 2, or 50%. The percentages and the row order checked at the end rest on
    // this.
    const QList<SessionRecord> history = {session(u"County Net"_s, QDate(2026, 2, 3), calls),
                                          session(u"County Net"_s, QDate(2026, 2, 10), {calls[5]})};
    // Any day of the year selects the whole of it: June 1 still takes in the February sessions,
    // and page one is expected to show 12/31/2026.
    const StatisticsQuery query = yearQuery(QDate(2026, 6, 1));
    const NetStatistics stats = computeStatistics(history, query);

    QList<QRectF> chartAreas;
    QList<ChartPainter> charts;
    for (const QString& name : {u"FIRSTCHART"_s, u"SECONDCHART"_s, u"THIRDCHART"_s}) {
        // The name is captured by value because the loop variable is gone when the painter runs.
        // The list of areas is captured by reference, so it has to outlive the layout call. Each
        // painter records where it was told to draw and leaves a word that can be found in the
        // PDF.
        charts.append([&chartAreas, name](QPainter& p, const QRectF& area) {
            chartAreas.append(area);
            p.drawText(area, Qt::AlignCenter, name);
        });
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(u"statistics.pdf"_s);
    int pageCount = 0;
    {
        // The target lives in a block of its own so that it is destroyed, and done with the file,
        // before readPdf opens it.
        PdfFileTarget target(path, QPageSize(QPageSize::Letter));
        pageCount = layOutStatistics(target.device(), query, stats, charts);
    }
    const test::PdfPages pdf = test::readPdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QCOMPARE(pdf.sizes.size(), pageCount);
    QVERIFY(pageCount >= 3);

    QCOMPARE(pdf.find(u"Statistics"_s, 1).size(), 1);
    QCOMPARE(pdf.find(u"12/31/2026"_s, 1).size(), 1);
    QCOMPARE(pdf.find(u"stations:"_s, 1).size(), 2); // unique and first-time
    // Every chart drawn once, each whole on its page, none over another.
    QCOMPARE(chartAreas.size(), 3);
    QList<int> chartPages;
    for (const QString& name : {u"FIRSTCHART"_s, u"SECONDCHART"_s, u"THIRDCHART"_s}) {
        const QList<test::PdfWord> found = pdf.find(name);
        QCOMPARE(found.size(), 1);
        // Pages in the found words count from 1, the list of page sizes from 0.
        QVERIFY(found[0].bottom < pdf.sizes[found[0].page - 1].height());
        chartPages << found[0].page;
    }
    QVERIFY(chartPages[0] <= chartPages[1] && chartPages[1] <= chartPages[2]);
    for (int i = 1; i < 3; ++i) {
        // Areas can be compared only on one page, since positions start again at the top of the
        // next. The indexes match because the painters are expected to run in the order of the
        // charts.
        if (chartPages[i] == chartPages[i - 1])
            QVERIFY(chartAreas[i].top() >= chartAreas[i - 1].bottom());
    }

    // Every station once, the one of both sessions first; heads on each page of the table.
    int stations = 0;
    for (const test::PdfWord& w : pdf.words)
        if (w.text.endsWith(u"XY"_s))
            ++stations;
    QCOMPARE(stations, 70);
    const QList<test::PdfWord> first = pdf.find(u"K05XY"_s);
    QCOMPARE(first.size(), 1);
    // "Run" serves as the mark of the table's head. Its first appearance must share the page of
    // the first station and its last must be on the final page, which shows that the head is
    // repeated and that the table ends the report.
    const QList<test::PdfWord> heads = pdf.find(u"Run"_s);
    QVERIFY(heads.size() >= 2);
    QCOMPARE(heads.first().page, first[0].page);
    QCOMPARE(heads.last().page, pageCount);
    // Tops grow down the page, so a larger top is a lower row. Later pages are skipped because
    // their rows start near the top again.
    for (const test::PdfWord& w : pdf.words) {
        if (w.page == first[0].page && w.text.endsWith(u"XY"_s) && w.text != u"K05XY"_s)
            QVERIFY(w.top > first[0].top);
    }
    QCOMPARE(pdf.find(u"100%"_s).size(), 1);
    QCOMPARE(pdf.find(u"50%"_s).size(), 69);
}

// Painting text needs Qt's fonts, hence the main function with a GUI application rather than the
// guiless one.
QTEST_MAIN(TstStatisticsReport)
#include "tst_statisticsreport.moc"
