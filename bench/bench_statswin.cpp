// The Statistics window over a big installation's history (10,000 sessions, 200,000
// check-ins): once opened, the time it takes to fill its figures, attendance table and three
// charts and paint the page shown, for all nets over all dates and for one net over one year;
// and the opening itself, which reads the history. Prints min/median/max of each and whether
// the targets are met.
//
//   bench_statswin [--data DIR] [--templates DIR] [--regenerate] [--runs 5]

#include "benchdata.h"
#include "benchoptions.h"
#include "benchprompter.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/reports/statisticsreport.h"
#include "gui/app/program.h"
#include "gui/reports/reportwindows.h"
#include "gui/reports/statisticswindow.h"
#include "gui/session/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QTabWidget>
#include <QTextStream>
#include <functional>
#include <vector>

using namespace vandrel;

namespace {

// One row of the timing table. prepare runs once per case and is not timed; run is timed once for
// each of the --runs repeats. Both capture main's locals by reference, so a Case must not outlive
// the try block.
struct Case
{
    const char* name;
    double targetMs; // 0: a figure to read, with no target
    std::function<void()> prepare;
    std::function<void()> run;
};

// Searches the whole widget tree below w by object name and throws instead of returning null, so a
// control renamed in the window ends the bench with exit code 2 through the catch in main.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw Error(QStringLiteral("no control ") + QString::fromLatin1(name));
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value given by the caller is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the Statistics window over a big "
                                                    "installation's history."));
    parser.addHelpOption();
    bench::InstallationOptions options(parser, QStringLiteral("Timed runs of each case"), 5);
    parser.process(app);
    if (!options.read(parser, out))
        return 2;

    try {
        const QString home = options.ensureInstallation(out);
        // Set before the Program exists, so code that reads HOME as it starts sees the bench
        // folder and not the user's own.
        qputenv("HOME", QFile::encodeName(home));
        SystemClock clock;
        bench::RecordingPrompter prompter;
        gui::Program program(AppPaths::compute(options.templates, home),
                             {QStringLiteral("vandrel")}, clock, prompter);
        gui::MainWindow& mainfrm = program.mainWindow();
        auto* reports = mainfrm.findChild<gui::ReportWindows*>(QStringLiteral("rptwindows"));
        if (!reports)
            throw Error(QStringLiteral("the main window has no Reports menu"));
        gui::StatisticsWindow* w = reports->statistics();
        w->showWithHistory();
        QCoreApplication::processEvents();

        auto* nets = child<QListWidget>(w, "statnets");
        auto* from = child<QDateEdit>(w, "statfrom");
        auto* to = child<QDateEdit>(w, "statto");
        auto* tabs = child<QTabWidget>(w, "stattabs");

        // The history's first and last days, the net with most sessions and its latest year.
        QDate first, last;
        QMap<QString, int> perNet;
        QMap<QString, int> latestYear;
        // Read apart from the window, to choose the filters and print the size of the history;
        // this reading is not timed.
        const auto history = reports::statisticsHistory(mainfrm.dataModule(), clock);
        qsizetype checkins = 0;
        for (const reports::SessionRecord& s : history) {
            if (!first.isValid() || s.date < first)
                first = s.date;
            if (!last.isValid() || s.date > last)
                last = s.date;
            ++perNet[s.net];
            // value() gives 0 for a net not seen yet, so its first session sets the year: max(0,
            // 2011) is 2011.
            latestYear[s.net] = std::max(latestYear.value(s.net), s.date.year());
            checkins += s.checkins.size();
        }
        QString busiest;
        // The keys come in sorted order and only a strictly larger count replaces the choice, so
        // of nets with equal counts the first in that order wins on every run.
        for (auto it = perNet.cbegin(); it != perNet.cend(); ++it)
            if (busiest.isEmpty() || it.value() > perNet.value(busiest))
                busiest = it.key();
        const int year = latestYear.value(busiest);
        out << "history: " << history.size() << " sessions, " << checkins << " check-ins, "
            << perNet.size() << " nets; one net: " << busiest << " (" << perNet.value(busiest)
            << " sessions), year " << year << "\n";

        const auto choose = [&](const QString& only, const QDate& a, const QDate& b) {
            for (int i = 0; i < nets->count(); ++i)
                nets->item(i)->setCheckState(
                    only.isEmpty() || nets->item(i)->text() == only ? Qt::Checked : Qt::Unchecked);
            from->setDate(a);
            to->setDate(b);
        };
        // The busiest page: the chart of every session and its table.
        tabs->setCurrentIndex(1);
        // repaint() paints at once where update() would queue the work, so the painting falls
        // inside the timed call.
        const auto fill = [&] {
            w->recompute();
            w->repaint();
        };

        int sink = 0;
        const std::vector<Case> cases{
            {"opening: history read, then every figure, all nets, this year", 0, [] {},
             [&] {
                 // Closing is part of the timed run, because each repeat has to begin from a
                 // closed window.
                 w->reject();
                 w->showWithHistory();
                 w->repaint();
                 sink += w->statistics().sessions;
             }},
            {"filled, all nets and dates", 200, [&] { choose({}, first, last); },
             [&] {
                 fill();
                 sink += w->statistics().sessions;
             }},
            {"filled, one net, one year", 50,
             [&] { choose(busiest, QDate(year, 1, 1), QDate(year, 12, 31)); },
             [&] {
                 fill();
                 sink += w->statistics().sessions;
             }},
        };

        bool allMet = true;
        for (const Case& c : cases) {
            c.prepare();
            // Events queued by prepare are handled here, so they are not charged to the first
            // timed run; the call after each run does the same for the next one.
            QCoreApplication::processEvents();
            std::vector<double> ms;
            for (int i = 0; i < options.runs; ++i) {
                QElapsedTimer t;
                t.start();
                c.run();
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
                QCoreApplication::processEvents();
            }
            // writeTimes stands to the left of &&, so its line is printed even after an earlier
            // case missed its target.
            allMet = bench::writeTimes(out, c.name, bench::stats(ms), c.targetMs) && allMet;
            out << " [" << w->statistics().sessions << " sessions, "
                << w->statistics().attendance.size() << " stations]\n";
        }
        out << "(" << sink << ")\n";
        if (!prompter.said.isEmpty())
            out << "the program said: " << prompter.said.join(QStringLiteral(" | ")) << "\n";
        // Exit code 0 means the targets were met and 1 that one was missed; the other returns give
        // 2, for refused options or a thrown Error.
        return allMet ? 0 : 1;
    } catch (const Error& e) {
        out << "bench_statswin: " << e.text() << "\n";
        return 2;
    }
}
