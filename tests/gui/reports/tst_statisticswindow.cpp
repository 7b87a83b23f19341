// The Statistics window, driven by keys: opened from the Reports menu on net.db's history,
// nets and dates chosen to compute again from what was read once, the attendance table
// sorted, the charts' series and the tables beside them holding the same numbers as a screen
// reader reads them, the twenty most frequent stations, and the figures, table and charts in
// a saved PDF.
#include "core/reports/sessionrecords.h"
#include "gui/guitest.h"
#include "gui/reports/printing.h"
#include "gui/reports/statisticswindow.h"
#include "pdfwords.h"
#include "reportfixture.h"

#include <QAccessible>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace vandrel;
using namespace vandrel::gui;
using namespace Qt::Literals::StringLiterals;
using test::child;
using test::ReportEnv;

namespace {

reports::CheckinRecord ci(const QString& call, const QDate& day, bool traffic = false)
{
    reports::CheckinRecord c;
    c.callsign = call;
    c.name = u"Op "_s + call.toUpper();
    c.arrived = QDateTime(day, QTime(19, 5), Qt::UTC);
    c.traffic = traffic;
    return c;
}

reports::SessionRecord session(const QString& net, const QDate& day, const QStringList& calls,
                               const QString& traffic = {})
{
    reports::SessionRecord s;
    s.id = net.left(1) + day.toString(u"yyMMdd"_s);
    s.net = net;
    s.date = day;
    s.start = QTime(19, 0);
    s.end = QTime(19, 30);
    for (const QString& call : calls)
        s.checkins.append(ci(call, day, call == traffic));
    return s;
}

// Tuesday Net in January and February 2025 (a recheck, a session of no check-ins, a station
// heard first in December 2024) and one session of the Swap Net. The clock says 3/7/2025.
QList<reports::SessionRecord> handMade()
{
    const QString tue = u"Tuesday Net"_s;
    return {
        session(tue, QDate(2024, 12, 31), {u"K1ABC"_s}),
        session(tue, QDate(2025, 1, 7), {u"W1AW"_s, u"K1ABC"_s, u"w1aw"_s}),
        session(tue, QDate(2025, 1, 14), {}),
        session(tue, QDate(2025, 2, 4), {u"W1AW"_s, u"N1NEW"_s}, u"N1NEW"_s),
        session(u"Swap Net"_s, QDate(2025, 2, 5), {u"K9XYZ"_s}),
    };
}

// The figures as shown, by caption.
QString figure(QWidget* window, const QString& caption)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->objectName().startsWith(u"statfig"_s) && label->accessibleName() == caption)
            return label->text();
    }
    return u"(no figure)"_s;
}

// A table's cells as a screen reader reads them through the accessibility interface.
QList<QStringList> readAloud(QTableView* view)
{
    QList<QStringList> rows;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
    if (!a || !a->tableInterface())
        return rows;
    QAccessibleTableInterface* t = a->tableInterface();
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c) {
            QAccessibleInterface* cell = t->cellAt(r, c);
            row << (cell ? cell->text(QAccessible::Name) : QString());
        }
        rows << row;
    }
    return rows;
}

QList<qreal> valuesOf(QBarSet* set)
{
    QList<qreal> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

// The window over a hand-made history, counting how often it is read.
struct WindowEnv
{
    explicit WindowEnv(QList<reports::SessionRecord> history)
        : window(
              env.prompter, env.clock, env.mainfrm->printing(),
              [this, history] {
                  ++reads;
                  return history;
              },
              env.mainfrm.get())
    {
        window.showWithHistory();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
    ReportEnv env;
    int reads = 0;
    StatisticsWindow window;
};

} // namespace

class TestStatisticsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void openedFromMenuOnNetDb();
    void netsAndDatesComputeAgainWithoutReading();
    void chartsAndTheirTables();
    void twentyMostFrequent();
    void savedPdfHoldsFiguresTableAndCharts();
};

void TestStatisticsWindow::openedFromMenuOnNetDb()
{
    ReportEnv env;
    MainWindow& w = *env.mainfrm;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    QMenu* menu = env.reports->menu().menu;
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QTest::keyClick(menu, Qt::Key_S);
    QWidget* shown = nullptr;
    QTRY_VERIFY((shown = QApplication::activeWindow()) && shown->objectName() == u"statsfrm");

    // Two sessions of 2025 in net.db: 19:00 and 20:00 to 20:45, one check-in and three.
    auto* nets = child<QListWidget>(shown, "statnets");
    QCOMPARE(nets->count(), 1);
    QCOMPARE(nets->item(0)->text(), u"Tuesday Net"_s);
    QCOMPARE(nets->item(0)->checkState(), Qt::Checked);
    QCOMPARE(child<QDateEdit>(shown, "statfrom")->date(), QDate(2025, 1, 1));
    QCOMPARE(child<QDateEdit>(shown, "statto")->date(), QDate(2025, 12, 31));
    QCOMPARE(figure(shown, u"Sessions"_s), u"2"_s);
    QCOMPARE(figure(shown, u"Check-ins"_s), u"4"_s);
    QCOMPARE(figure(shown, u"Highest check-ins"_s), u"3"_s);
    QCOMPARE(figure(shown, u"Unique stations"_s), u"3"_s);
    QCOMPARE(figure(shown, u"Average minutes"_s), u"75.0"_s);
    QCOMPARE(figure(shown, u"Traffic handled"_s), u"1"_s);
    // A figure's label is read with its caption.
    QAccessibleInterface* a =
        QAccessible::queryAccessibleInterface(child<QLabel>(shown, "statfig0"));
    QCOMPARE(a->text(QAccessible::Name), u"Sessions: 2"_s);

    QTest::keyClick(shown, Qt::Key_Escape);
    QTRY_VERIFY(!shown->isVisible());
}

void TestStatisticsWindow::netsAndDatesComputeAgainWithoutReading()
{
    WindowEnv e(handMade());
    StatisticsWindow& w = e.window;
    QCOMPARE(figure(&w, u"Sessions"_s), u"4"_s);
    QCOMPARE(figure(&w, u"Check-ins"_s), u"5"_s); // the recheck counted once
    QCOMPARE(figure(&w, u"Lowest check-ins"_s), u"0"_s);
    QCOMPARE(figure(&w, u"Unique stations"_s), u"4"_s);
    QCOMPARE(figure(&w, u"First-time stations"_s), u"3"_s); // K1ABC was heard in 2024

    // Alt+N goes to the nets, Space unticks the Swap Net (first by name).
    QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
    auto* nets = child<QListWidget>(&w, "statnets");
    QTRY_COMPARE(QApplication::focusWidget(), nets);
    QCOMPARE(nets->currentItem()->text(), u"Swap Net"_s);
    QTest::keyClick(nets, Qt::Key_Space);
    QCOMPARE(nets->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(figure(&w, u"Sessions"_s), u"3"_s);
    QCOMPARE(figure(&w, u"Unique stations"_s), u"3"_s);
    QCOMPARE(figure(&w, u"Traffic handled"_s), u"1"_s);

    // The range reaches back into December: K1ABC's first check-in is in it now.
    QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
    auto* from = child<QDateEdit>(&w, "statfrom");
    QTRY_COMPARE(QApplication::focusWidget(), from);
    // The month is selected as the field is entered, and a full month moves on to the day.
    QTest::keyClicks(from, u"121/2024"_s);
    QTest::keyClick(from, Qt::Key_Tab);
    QCOMPARE(from->date(), QDate(2024, 12, 1));
    QCOMPARE(figure(&w, u"Sessions"_s), u"4"_s);
    QCOMPARE(figure(&w, u"First-time stations"_s), u"3"_s);

    // None ticked: nothing counted, and nothing to print.
    QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), nets);
    QTest::keyClick(nets, Qt::Key_Down);
    QTest::keyClick(nets, Qt::Key_Space);
    QCOMPARE(figure(&w, u"Sessions"_s), u"0"_s);
    QVERIFY(!child<QWidget>(&w, "statpdf")->isEnabled());

    QCOMPARE(e.reads, 1);
    // Opened again, it reads what is stored then.
    w.reject();
    w.showWithHistory();
    QCOMPARE(e.reads, 2);
}

void TestStatisticsWindow::chartsAndTheirTables()
{
    WindowEnv e(handMade());
    StatisticsWindow& w = e.window;
    QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
    auto* nets = child<QListWidget>(&w, "statnets");
    QTRY_COMPARE(QApplication::focusWidget(), nets);
    QTest::keyClick(nets, Qt::Key_Space); // the Tuesday Net alone

    // The attendance, most sessions first; a click on a head sorts by that column.
    auto* attendance = child<QTableView>(&w, "statattend");
    QCOMPARE(attendance->accessibleName(), u"Attendance"_s);
    const QList<QStringList> rows = readAloud(attendance);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], QStringList({u"W1AW"_s, u"Op W1AW"_s, u"2"_s, u"67%"_s, u"1/7/2025"_s,
                                   u"2/4/2025"_s, u"1"_s}));
    QCOMPARE(rows[1][0], u"K1ABC"_s);
    QCOMPARE(rows[2][0], u"N1NEW"_s);
    QHeaderView* header = attendance->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + 5, header->height() / 2));
    // (Read from the model: without a screen reader listening, Qt does not tell the
    // accessibility cache that rows moved.)
    const auto firstColumn = [attendance] {
        QStringList calls;
        for (int r = 0; r < attendance->model()->rowCount(); ++r)
            calls << attendance->model()->index(r, 0).data().toString();
        return calls;
    };
    QCOMPARE(firstColumn(), QStringList({u"K1ABC"_s, u"W1AW"_s, u"N1NEW"_s})); // by last
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + 5, header->height() / 2));
    QCOMPARE(firstColumn(), QStringList({u"W1AW"_s, u"N1NEW"_s, u"K1ABC"_s}));
    // By keys: Alt+B to the sort box; Home picks the first choice, by call sign.
    QTest::keyClick(&w, Qt::Key_B, Qt::AltModifier);
    auto* sortBy = child<QComboBox>(&w, "statsort");
    QTRY_COMPARE(QApplication::focusWidget(), sortBy);
    QCOMPARE(sortBy->currentText(), u"Last check-in, latest first"_s); // the click's sort
    QTest::keyClick(sortBy, Qt::Key_Home);
    QCOMPARE(firstColumn(), QStringList({u"K1ABC"_s, u"N1NEW"_s, u"W1AW"_s}));
    QCOMPARE(header->sortIndicatorSection(), 0);

    // Ctrl+Tab to the next page; Tab reaches the table of the chart's numbers.
    auto* tabs = child<QTabWidget>(&w, "stattabs");
    attendance->setFocus();
    QTest::keyClick(attendance, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    auto* sessionTable = child<QTableView>(&w, "statsessions");
    QTRY_VERIFY(QApplication::focusWidget() == sessionTable || QApplication::focusWidget() == tabs);
    if (QApplication::focusWidget() == tabs)
        QTest::keyClick(tabs, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), sessionTable);
    QCOMPARE(sessionTable->accessibleName(), u"Check-ins per Session, as a table"_s);
    QCOMPARE(readAloud(sessionTable),
             QList<QStringList>({{u"1/7/2025"_s, u"19:00"_s, u"Tuesday Net"_s, u"2"_s},
                                 {u"1/14/2025"_s, u"19:00"_s, u"Tuesday Net"_s, u"0"_s},
                                 {u"2/4/2025"_s, u"19:00"_s, u"Tuesday Net"_s, u"2"_s}}));
    QChart* perSession = child<QChartView>(&w, "statsessionschart")->chart();
    QCOMPARE(perSession->title(), u"Check-ins per Session"_s);
    auto* line = qobject_cast<QLineSeries*>(perSession->series().value(0));
    QVERIFY(line);
    QCOMPARE(line->count(), 3);
    QCOMPARE(line->at(1).y(), 0.0);
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(line->at(2).x()), Qt::UTC).date(),
             QDate(2025, 2, 4));
    QStringList axisTitles;
    for (QAbstractAxis* axis : perSession->axes())
        axisTitles << axis->titleText();
    QCOMPARE(axisTitles, QStringList({u"Session date"_s, u"Check-ins"_s}));

    auto* monthTable = child<QTableView>(&w, "statmonths");
    QCOMPARE(readAloud(monthTable), QList<QStringList>({{u"Jan 2025"_s, u"1"_s, u"1"_s},
                                                        {u"Feb 2025"_s, u"1"_s, u"1"_s}}));
    auto* months = qobject_cast<QStackedBarSeries*>(
        child<QChartView>(&w, "statmonthschart")->chart()->series().value(0));
    QVERIFY(months);
    QCOMPARE(months->barSets().size(), 2);
    QCOMPARE(months->barSets()[0]->label(), u"New"_s);
    QCOMPARE(valuesOf(months->barSets()[0]), QList<qreal>({1, 1}));
    QCOMPARE(valuesOf(months->barSets()[1]), QList<qreal>({1, 1}));

    // The charts take the window's colours, and a new palette.
    QCOMPARE(perSession->titleBrush().color(), w.palette().color(QPalette::WindowText));
    QPalette dark = w.palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    w.setPalette(dark);
    QCOMPARE(perSession->backgroundBrush().color(), QColor(Qt::black));
    QCOMPARE(perSession->titleBrush().color(), QColor(Qt::white));
}

void TestStatisticsWindow::twentyMostFrequent()
{
    // 22 stations; two of them in a second session, and the last two by call sign left out.
    QStringList calls;
    for (int i = 0; i < 22; ++i)
        calls << u"K%1AA"_s.arg(i, 2, 10, QLatin1Char('0'));
    WindowEnv e({session(u"Net"_s, QDate(2025, 1, 7), calls),
                 session(u"Net"_s, QDate(2025, 1, 14), {u"K15AA"_s, u"K09AA"_s})});
    StatisticsWindow& w = e.window;
    const QList<QStringList> table = readAloud(child<QTableView>(&w, "stattop"));
    QCOMPARE(table.size(), 20);
    QCOMPARE(table[0], QStringList({u"K09AA"_s, u"2"_s}));
    QCOMPARE(table[1], QStringList({u"K15AA"_s, u"2"_s}));
    QCOMPARE(table[2], QStringList({u"K00AA"_s, u"1"_s}));
    QCOMPARE(table[19][0], u"K19AA"_s);

    QChart* chart = child<QChartView>(&w, "stattopchart")->chart();
    auto* bars = qobject_cast<QHorizontalBarSeries*>(chart->series().value(0));
    QVERIFY(bars);
    QBarSet* set = bars->barSets().value(0);
    QCOMPARE(set->count(), 20);
    // Drawn from the bottom up: the most frequent at the top.
    QCOMPARE(set->at(19), 2.0);
    QCOMPARE(set->at(0), 1.0);
    QBarCategoryAxis* stations = nullptr;
    for (QAbstractAxis* axis : chart->axes())
        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis))
            stations = c;
    QVERIFY(stations);
    QCOMPARE(stations->at(19), u"K09AA"_s);
    QCOMPARE(stations->at(0), u"K19AA"_s);
}

void TestStatisticsWindow::savedPdfHoldsFiguresTableAndCharts()
{
    if (!test::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is needed to read the PDF");
    WindowEnv e(handMade());
    StatisticsWindow& w = e.window;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stats.pdf"_s);
    QString offered;
    e.env.mainfrm->printing().choosePdfFile = [&](QWidget*, const QString& suggested) {
        offered = suggested;
        return path;
    };
    QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier); // Save PDF
    QTRY_VERIFY(!offered.isEmpty());                 // a button's letter clicks it a moment later
    QVERIFY(offered.endsWith(u"/Net statistics.pdf"_s));
    QVERIFY(e.env.prompter.errors.isEmpty());

    const test::PdfPages pdf = test::readPdf(path);
    QVERIFY2(pdf.ok, qPrintable(pdf.error));
    QString all;
    for (const test::PdfWord& word : pdf.words)
        all += word.text + u' ';
    for (const QString& text :
         {u"Net Statistics"_s, u"All nets, 1/1/2025 to 12/31/2025"_s, u"Sessions: 4"_s,
          u"Check-ins: 5"_s, u"First-time stations: 3"_s,
          // the charts, their axes and categories
          u"Check-ins per Session"_s, u"Session date"_s, u"The 20 Most Frequent Stations"_s,
          u"Sessions attended"_s, u"New and Returning Stations per Month"_s, u"Jan 2025"_s,
          // the table
          u"Attendance Call Sign Name Sessions Share First Last Longest Run"_s,
          u"W1AW Op W1AW 2 50% 1/7/2025 2/4/2025 1"_s, u"K9XYZ Op K9XYZ 1 25% 2/5/2025"_s}) {
        QVERIFY2(all.contains(text), qPrintable(text + u"\n"_s + all));
    }
}

QTEST_MAIN(TestStatisticsWindow)
#include "tst_statisticswindow.moc"
