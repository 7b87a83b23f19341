/*
 * Shows figures, a sortable attendance table and three charts with their tables for the chosen
 * nets and dates, and prints them or saves them as PDF. showWithHistory reads the history into
 * m_history and resets the inputs; from then on a change of net or date runs recompute, which
 * works out m_stats and m_top from that history and passes them to figures, models and charts.
 * Printing lays out the same m_stats and m_top instead of computing again. m_filling holds
 * recompute back while the code itself sets the inputs, and done drops the history on closing.
 */
#include "gui/reports/statisticswindow.h"

#include "core/app/clock.h"
#include "core/reports/reports.h"
#include "gui/app/guard.h"
#include "gui/reports/numbersmodel.h"
#include "gui/reports/printing.h"
#include "gui/reports/statisticscharts.h"
#include "gui/widgets/valuelabel.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vandrel::gui {

namespace {

constexpr auto kDateFormat = "M/d/yyyy";

// One entry of the sort box: its text, and the attendance column and direction it stands for.
struct SortChoice
{
    const char* text;
    int column;
    Qt::SortOrder order;
};
// The box is filled in this order and its index is used straight into this array, so entries and
// items must stay in step. The column numbers are those of the attendance model, whose heads are
// listed in the constructor and whose cells are chosen in recompute.
constexpr SortChoice kSortChoices[] = {
    {"Call sign", 0, Qt::AscendingOrder},
    {"Name", 1, Qt::AscendingOrder},
    {"Sessions, most first", 2, Qt::DescendingOrder},
    {"Share, most first", 3, Qt::DescendingOrder},
    {"First check-in, earliest first", 4, Qt::AscendingOrder},
    {"Last check-in, latest first", 5, Qt::DescendingOrder},
    {"Longest run, longest first", 6, Qt::DescendingOrder},
};

// Sets up the look and keyboard behaviour shared by the attendance table and the tables beside the
// charts. The default column width set here is also what chartPage reckons its table width from.
QTableView* numbersTable(NumbersModel* model, const char* name, const QString& accessibleName)
{
    auto* view = new QTableView;
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setAccessibleName(accessibleName);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false); // Tab leaves the table, the arrows move in it
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    // Rows of one height: no row is measured, however many there are.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultSectionSize(
        view->fontMetrics().horizontalAdvance(QStringLiteral("Returning")) + 24);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QString dateText(const QDate& d)
{
    return rosterDate(d);
}

// Draws a chart made for paper into the area, the chart laid out at a screen-like size so its
// texts keep their proportions on any printer's resolution.
void paintChart(QChart* chart, QPainter& painter, const QRectF& area)
{
    // The local scene deletes the chart when it goes out of scope, so each call needs a chart made
    // for it alone.
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns it from here
    // The layout takes the area's proportions at a width of 900: an area of 6000 by 4000 gives 900
    // by 600. With equal proportions, ignoring the aspect ratio in render stretches nothing.
    const QRectF laidOut(0, 0, 900, 900 * area.height() / area.width());
    chart->setGeometry(laidOut);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, area, laidOut, Qt::IgnoreAspectRatio);
}

} // namespace

// Builds the widgets and empty models but reads no history; the reader is kept and called by
// showWithHistory at each opening. The signals are connected at the end, so the values set while
// building start no computation.
StatisticsWindow::StatisticsWindow(Prompter& prompter, const Clock& clock, Printing& printing,
                                   HistoryReader readHistory, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_clock(clock), m_printing(printing),
      m_readHistory(std::move(readHistory))
{
    setObjectName(QStringLiteral("statsfrm"));
    setWindowTitle(QStringLiteral("Statistics"));
    setSizeGripEnabled(true);

    m_nets = new QListWidget;
    m_nets->setObjectName(QStringLiteral("statnets"));
    m_nets->setAccessibleName(QStringLiteral("Nets"));
    m_nets->setMaximumHeight(110);
    auto* netsLabel = new QLabel(QStringLiteral("&Nets:"));
    netsLabel->setBuddy(m_nets);

    const auto dateEdit = [](const char* name, const QString& accessible) {
        auto* edit = new QDateEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(accessible);
        edit->setDisplayFormat(QString::fromLatin1(kDateFormat));
        edit->setCalendarPopup(true);
        return edit;
    };
    m_from = dateEdit("statfrom", QStringLiteral("From"));
    m_to = dateEdit("statto", QStringLiteral("To"));
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("&From:"), m_from);
    dates->addRow(QStringLiteral("&To:"), m_to);

    auto* figuresBox = new QGroupBox(QStringLiteral("Figures"));
    auto* figures = new QGridLayout(figuresBox);
    // Empty statistics are enough to get the captions. recompute later fills in the values by
    // position, so statisticsFigures has to return the same figures in the same order whatever the
    // numbers are.
    const QList<reports::StatisticsFigure> captions = reports::statisticsFigures({});
    for (qsizetype i = 0; i < captions.size(); ++i) {
        auto* value = new ValueLabel;
        value->setObjectName(QStringLiteral("statfig%1").arg(i));
        value->setCaption(captions[i].caption);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_figures.append(value);
        // The figures run down three rows and then on to the next pair of columns: index 4 goes to
        // row 1, with its caption in column 2 and its value in column 3.
        const int row = int(i % 3);
        const int col = int(i / 3) * 2;
        figures->addWidget(new QLabel(captions[i].caption + u':'), row, col);
        figures->addWidget(value, row, col + 1);
    }

    auto* top = new QHBoxLayout;
    auto* netsColumn = new QVBoxLayout;
    netsColumn->addWidget(netsLabel);
    netsColumn->addWidget(m_nets);
    top->addLayout(netsColumn, 2);
    top->addLayout(dates, 1);
    top->addWidget(figuresBox, 4);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("stattabs"));
    m_attendanceModel = new NumbersModel({QStringLiteral("Call Sign"), QStringLiteral("Name"),
                                          QStringLiteral("Sessions"), QStringLiteral("Share"),
                                          QStringLiteral("First"), QStringLiteral("Last"),
                                          QStringLiteral("Longest Run")},
                                         this);
    m_attendance = numbersTable(m_attendanceModel, "statattend", QStringLiteral("Attendance"));
    // Switching sorting on sorts at once by the current indicator, so the indicator is set first
    // to start with the most sessions on top.
    m_attendance->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    m_attendance->setSortingEnabled(true);
    m_attendance->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The heads sort with the mouse; the keyboard sorts here, each column its useful way
    // round first.
    m_sortBy = new QComboBox;
    m_sortBy->setObjectName(QStringLiteral("statsort"));
    for (const SortChoice& c : kSortChoices)
        m_sortBy->addItem(QString::fromLatin1(c.text));
    // Entry 2 is the descending sort by sessions set above. The box is set by hand because the
    // head's signal is not connected yet.
    m_sortBy->setCurrentIndex(2);
    auto* sortLabel = new QLabel(QStringLiteral("Sort &by:"));
    sortLabel->setBuddy(m_sortBy);
    auto* sortRow = new QHBoxLayout;
    sortRow->addWidget(sortLabel);
    sortRow->addWidget(m_sortBy);
    sortRow->addStretch(1);
    auto* attendancePage = new QWidget;
    auto* attendanceLayout = new QVBoxLayout(attendancePage);
    attendanceLayout->addLayout(sortRow);
    attendanceLayout->addWidget(m_attendance, 1);
    m_tabs->addTab(attendancePage, QStringLiteral("&Attendance"));

    m_sessionModel = new NumbersModel({QStringLiteral("Date"), QStringLiteral("Start"),
                                       QStringLiteral("Net"), QStringLiteral("Check-ins")},
                                      this);
    m_topModel = new NumbersModel({QStringLiteral("Call Sign"), QStringLiteral("Sessions")}, this);
    m_monthModel = new NumbersModel(
        {QStringLiteral("Month"), QStringLiteral("New"), QStringLiteral("Returning")}, this);
    // chartPage sets the view and table members through references, and it counts the model's
    // columns, so the models must exist by now.
    m_tabs->addTab(chartPage(m_sessionChart, m_sessionTable, m_sessionModel, "statsessions",
                             chartTitle(StatisticsChart::PerSession)),
                   QStringLiteral("Check-ins per &Session"));
    m_tabs->addTab(chartPage(m_topChart, m_topTable, m_topModel, "stattop",
                             chartTitle(StatisticsChart::MostFrequent)),
                   QStringLiteral("&Most Frequent Stations"));
    m_tabs->addTab(chartPage(m_monthChart, m_monthTable, m_monthModel, "statmonths",
                             chartTitle(StatisticsChart::PerMonth)),
                   QStringLiteral("New and &Returning"));

    auto* buttons = new QDialogButtonBox;
    m_print = buttons->addButton(QStringLiteral("&Print"), QDialogButtonBox::ActionRole);
    m_print->setObjectName(QStringLiteral("statprint"));
    m_pdf = buttons->addButton(QStringLiteral("Save P&DF"), QDialogButtonBox::ActionRole);
    m_pdf->setObjectName(QStringLiteral("statpdf"));
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("statclose"));
    // A dialog's buttons are auto-default unless told otherwise, and Enter in a date field could
    // then press one of them.
    close->setAutoDefault(false);
    m_print->setAutoDefault(false);
    m_pdf->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);
    resize(1100, 680);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated comes only from a choice by the user, not from setCurrentIndex, so the handler
    // below can set the box without starting another sort.
    connect(m_sortBy, &QComboBox::activated, this, [this](int index) {
        const SortChoice& c = kSortChoices[std::size_t(index)];
        m_attendance->sortByColumn(c.column, c.order);
    });
    // A click on a head shows in the box when it is one of the box's choices.
    connect(m_attendance->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // A sort that is not in the list, such as call signs descending, matches nothing
                // and leaves the box on its earlier text.
                for (std::size_t i = 0; i < std::size(kSortChoices); ++i)
                    if (kSortChoices[i].column == column && kSortChoices[i].order == order)
                        m_sortBy->setCurrentIndex(int(i));
            });
    connectGuarded(m_prompter, m_print, &QPushButton::clicked, this, [this] { printStatistics(); });
    connectGuarded(m_prompter, m_pdf, &QPushButton::clicked, this, [this] { saveStatisticsPdf(); });
    // Ticks set by fillNets send itemChanged as well, hence the test of m_filling.
    connectGuarded(m_prompter, m_nets, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            recompute();
    });
    for (QDateEdit* edit : {m_from, m_to})
        connectGuarded(m_prompter, edit, &QDateEdit::dateChanged, this, [this] {
            if (!m_filling)
                recompute();
        });
}

StatisticsWindow::~StatisticsWindow() = default;

// Builds one tab with the chart on the left and its numbers on the right, and hands both views
// back through the reference parameters. The chart's object name is the table's with "chart"
// appended.
QWidget* StatisticsWindow::chartPage(QChartView*& view, QTableView*& table, NumbersModel*& model,
                                     const char* name, const QString& title)
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    view = new QChartView;
    view->setObjectName(QString::fromLatin1(name) + QStringLiteral("chart"));
    view->setAccessibleName(title);
    view->setAccessibleDescription(
        QStringLiteral("A chart; the table beside it holds its numbers."));
    view->setRenderHint(QPainter::Antialiasing);
    // The keyboard passes over the chart and goes to the table, which holds the same numbers.
    view->setFocusPolicy(Qt::NoFocus);
    table = numbersTable(model, name, title + QStringLiteral(", as a table"));
    splitter->addWidget(view);
    splitter->addWidget(table);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The table as wide as its columns, the chart the rest.
    const int tableWidth = model->columnCount() * table->horizontalHeader()->defaultSectionSize() +
                           table->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // tableWidth is the columns plus a scroll bar and 4 pixels: three columns of 90 with a bar of
    // 15 ask for 289. The stretch factors above give extra width to the chart.
    splitter->setSizes({800, tableWidth});
    return splitter;
}

// Starts afresh at each opening: the history is read again, the dates go back to the range
// yearQuery gives for today, and all nets are ticked. The old list is emptied before the read, so
// the two are not held side by side.
void StatisticsWindow::showWithHistory()
{
    m_history.clear();
    m_history = m_readHistory();
    // The flag goes up only after the history has been read, so a read that throws does not leave
    // it set. While it is up, the signals from the dates and ticks are ignored, and the single
    // recompute below works on complete inputs.
    m_filling = true;
    const reports::StatisticsQuery year = reports::yearQuery(m_clock.now().date());
    m_from->setDate(year.from);
    m_to->setDate(year.to);
    fillNets();
    m_filling = false;
    recompute();
    show();
    raise();
    activateWindow();
}

// Needs m_history to be read already, as the names come from it. With no history the list stays
// empty, which anyNetChosen reports as nothing chosen.
void StatisticsWindow::fillNets()
{
    m_nets->clear();
    for (const QString& net : reports::netNamesOf(m_history)) {
        auto* item = new QListWidgetItem(net, m_nets);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    if (m_nets->count() > 0)
        m_nets->setCurrentRow(0);
}

// Turns the inputs into a query in which an empty list of nets means every net. With nets A, B and
// C, ticking A and C gives those two, while ticking all three gives an empty list. Ticking none
// gives an empty list too, so anyNetChosen has to be asked first to tell the two apart.
reports::StatisticsQuery StatisticsWindow::query() const
{
    reports::StatisticsQuery q;
    bool all = true;
    for (int i = 0; i < m_nets->count(); ++i) {
        if (m_nets->item(i)->checkState() == Qt::Checked)
            q.nets.append(m_nets->item(i)->text());
        else
            all = false;
    }
    // Every net ticked is every net, those stored under no name included.
    if (all)
        q.nets.clear();
    q.from = m_from->date();
    q.to = m_to->date();
    return q;
}

bool StatisticsWindow::anyNetChosen() const
{
    for (int i = 0; i < m_nets->count(); ++i)
        if (m_nets->item(i)->checkState() == Qt::Checked)
            return true;
    return false;
}

// Brings everything shown up to date from m_history and the inputs. The order matters: m_top is
// drawn from the new m_stats, and the tables and charts read both.
void StatisticsWindow::recompute()
{
    const bool any = anyNetChosen();
    // Without a ticked net the query would stand for all nets, so empty statistics are taken
    // instead and printing is switched off.
    m_stats = any ? reports::computeStatistics(m_history, query()) : reports::NetStatistics();
    m_print->setEnabled(any);
    m_pdf->setEnabled(any);
    m_top = reports::mostFrequentStations(m_stats, kMostFrequentCount);

    const QList<reports::StatisticsFigure> figures = reports::statisticsFigures(m_stats);
    for (qsizetype i = 0; i < figures.size() && i < m_figures.size(); ++i)
        m_figures[i]->setValue(figures[i].value);

    const QList<reports::StationAttendance>& a = m_stats.attendance;
    // The first function gives the text of a cell, the second a typed value for the same cell.
    // Both read the attendance list in place, and their column cases must follow the order of the
    // model's heads; the default is the last column, the longest run.
    m_attendanceModel->setRows(
        int(a.size()),
        [&a](int row, int column) -> QString {
            const reports::StationAttendance& s = a[row];
            switch (column) {
            case 0:
                return s.callsign;
            case 1:
                return s.name;
            case 2:
                return QString::number(s.sessions);
            case 3:
                return reports::shareText(s.share);
            case 4:
                return dateText(s.first);
            case 5:
                return dateText(s.last);
            default:
                return QString::number(s.longestRun);
            }
        },
        [&a](int row, int column) -> QVariant {
            // Numbers and dates are returned as such because they compare wrongly as text, where
            // "10" comes before "9". Names are case-folded so that capitals make no difference.
            const reports::StationAttendance& s = a[row];
            switch (column) {
            case 0:
                return s.callsign;
            case 1:
                return s.name.toCaseFolded();
            case 2:
                return s.sessions;
            case 3:
                return s.share;
            case 4:
                return s.first;
            case 5:
                return s.last;
            default:
                return s.longestRun;
            }
        });

    const QList<reports::SessionPoint>& points = m_stats.perSession;
    m_sessionModel->setRows(int(points.size()), [&points](int row, int column) -> QString {
        const reports::SessionPoint& p = points[row];
        switch (column) {
        case 0:
            return dateText(p.date);
        case 1:
            // An invalid start time gives an empty cell here, while the chart places that session
            // at midnight.
            return p.start.toString(QStringLiteral("HH:mm"));
        case 2:
            return p.net;
        default:
            return QString::number(p.checkins);
        }
    });
    const QList<reports::StationAttendance>& top = m_top;
    m_topModel->setRows(int(top.size()), [&top](int row, int column) {
        return column == 0 ? top[row].callsign : QString::number(top[row].sessions);
    });
    const QList<reports::MonthCounts>& months = m_stats.perMonth;
    m_monthModel->setRows(int(months.size()), [&months](int row, int column) {
        const reports::MonthCounts& m = months[row];
        if (column == 0)
            return QLocale::c().toString(m.month, QStringLiteral("MMM yyyy"));
        return QString::number(column == 1 ? m.newStations : m.returningStations);
    });
    fillCharts();
}

// Makes all three charts anew from m_stats and m_top, so it has to run after both are set.
void StatisticsWindow::fillCharts()
{
    const QPalette screen = palette();
    const auto put = [&](QChartView* view, StatisticsChart kind) {
        // On the first run this is the empty chart the view was created with. It is deleted only
        // after the new one is in place, so the view never points to a deleted chart.
        QChart* before = view->chart();
        view->setChart(makeStatisticsChart(kind, m_stats, m_top, screen));
        delete before; // setChart leaves the chart it replaces to its owner
    };
    put(m_sessionChart, StatisticsChart::PerSession);
    put(m_topChart, StatisticsChart::MostFrequent);
    put(m_monthChart, StatisticsChart::PerMonth);
}

void StatisticsWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A palette change can arrive before the chart pages exist, which the null test catches. The
    // charts on show are only recoloured, with no figures computed again.
    if (event->type() == QEvent::PaletteChange && m_sessionChart) {
        for (QChartView* view : {m_sessionChart, m_topChart, m_monthChart})
            applyChartPalette(view->chart(), palette());
    }
}

// Returns one painter for each chart, in the order of the tabs, coloured for paper rather than for
// the screen.
QList<reports::ChartPainter> StatisticsWindow::chartPainters() const
{
    QList<reports::ChartPainter> out;
    const QPalette paper = paperPalette(palette());
    for (StatisticsChart kind :
         {StatisticsChart::PerSession, StatisticsChart::MostFrequent, StatisticsChart::PerMonth}) {
        // The painter reads m_stats and m_top when it is called, not when it is made, so it must
        // be used while the window lives. It makes a new chart at each call because paintChart
        // uses the chart up; the palette is captured by value as the local one is gone by then.
        out.append([this, kind, paper](QPainter& painter, const QRectF& area) {
            paintChart(makeStatisticsChart(kind, m_stats, m_top, paper), painter, area);
        });
    }
    return out;
}

// The query goes along with the finished m_stats. The two agree because a change of net or date
// recomputes at once.
bool StatisticsWindow::printStatistics()
{
    const reports::StatisticsQuery q = query();
    return m_printing.printWith(QStringLiteral("Net statistics"), [&](QPagedPaintDevice& device) {
        reports::layOutStatistics(device, q, m_stats, chartPainters());
    });
}

// Lays out the same content as printStatistics, on the device that savePdfWith supplies.
bool StatisticsWindow::saveStatisticsPdf()
{
    const reports::StatisticsQuery q = query();
    return m_printing.savePdfWith(
        this, QStringLiteral("Net statistics.pdf"), [&](QPagedPaintDevice& device) {
            reports::layOutStatistics(device, q, m_stats, chartPainters());
        });
}

// The Close button, Escape and the window's own close all come here through reject, so the history
// is dropped in one place. The computed statistics and the table rows stay until the next opening
// replaces them.
void StatisticsWindow::done(int result)
{
    // What was read is let go with the window; the next opening reads what is stored then.
    m_history.clear();
    // clear can keep the list's capacity for reuse; squeeze gives that memory back.
    m_history.squeeze();
    QDialog::done(result);
}

} // namespace vandrel::gui
