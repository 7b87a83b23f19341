// Start-up time of the program on a big installation and on an empty one: whole starts, each a
// new process from its launch to the end of the main window's first show, and starts inside
// this process, from creating the program to the same point. Prints min/median/max of each and
// whether the start-up targets are met.

#include "benchdata.h"
#include "benchoptions.h"
#include "benchprompter.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/data/tablemodel.h"
#include "gui/app/application.h"
#include "gui/app/program.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "modalguard.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

using namespace vandrel;
using bench::ModalGuard;

namespace {

constexpr double TargetSeconds = 0.5;
constexpr double TargetRatio = 1.10;

// Run as the child of a whole start: the program is started as main() starts it, and the times
// are written to standard output.
constexpr const char* ChildArgument = "--start-child";

struct Installation
{
    QString label;
    QString home;
    AppPaths paths;
};

using bench::Stats;
using bench::stats;

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

double clockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU time of the process: on a busy machine wall-clock times swing with the load, while this
// counts only the work start-up itself does.
double cpuSeconds()
{
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The same clock in every process, so that a child's times can be set against its launch.
double monotonicSeconds()
{
    return clockSeconds(CLOCK_MONOTONIC);
}

struct Sample
{
    double wall = 0;
    double cpu = 0;
    double readyWall = 0; // starts inside this process: until the Quick Search list holds
                          // the whole roster
    double qtUp = 0;      // whole starts: until Qt is up
};

// Drops what the last run left to be deleted, so that it is not charged to the next one.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// said: what start-up told a prompter that keeps it, or null for one that opens windows.
void waitForFirstShow(gui::MainWindow& mainfrm, const QStringList* said, const ModalGuard& guard)
{
    const QDeadlineTimer deadline(60'000);
    for (;;) {
        if (!guard.opened().isEmpty())
            throw Error(QStringLiteral("start-up opened the window ") +
                        guard.opened().join(QStringLiteral(", ")) +
                        (!said || said->isEmpty() ? QString()
                                                  : QStringLiteral(" after reporting: ") +
                                                        said->join(QStringLiteral(" | "))));
        if (said && !said->isEmpty())
            throw Error(QStringLiteral("start-up asked or reported: ") +
                        said->join(QStringLiteral(" | ")));
        if (mainfrm.formShown())
            return;
        if (deadline.hasExpired())
            throw Error(QStringLiteral("start-up did not finish within a minute"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// One start of the program on the installation: a fresh Program, shown, until its first show
// has done its work.
Sample startOnce(const Installation& inst, const Clock& clock)
{
    qputenv("HOME", QFile::encodeName(inst.home));
    bench::RecordingPrompter prompter;
    const ModalGuard guard;
    Sample took;
    {
        const double cpu0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        gui::Program program(inst.paths, {QStringLiteral("vandrel")}, clock, prompter);
        program.mainWindow().show();
        waitForFirstShow(program.mainWindow(), &prompter.said, guard);
        took.wall = seconds(t);
        took.cpu = cpuSeconds() - cpu0;
        // The window reads the rest of the roster for the Quick Search list right after its
        // first show; the first key typed waits for it, so it is timed too.
        program.mainWindow().srcbox->prepare();
        took.readyWall = seconds(t);
    }
    settle();
    return took;
}

// The child of a whole start: the program as main() starts it, with the real prompter (whose
// windows the guard closes, which fails the start). Writes "<Qt up> <first show done> <CPU>"
// (monotonic seconds, CPU seconds) to standard output.
int childStart(int argc, char** argv)
{
    gui::Application app(argc, argv);
    const double qtUp = monotonicSeconds();
    QTextStream out(stdout);
    try {
        const ModalGuard guard;
        if (const int code = app.start()) {
            out << "error: start-up ended with exit code " << code << Qt::endl;
            return 1;
        }
        waitForFirstShow(app.mainWindow(), nullptr, guard);
        const double shown = monotonicSeconds();
        out << QString::number(qtUp, 'f', 6) << ' ' << QString::number(shown, 'f', 6) << ' '
            << QString::number(cpuSeconds(), 'f', 6) << Qt::endl;
        return 0;
    } catch (const Error& e) {
        out << "error: " << e.text() << Qt::endl;
        return 1;
    }
}

// One whole start: a new process of this program, launched as the child, from the launch to
// the end of its first show. The child's templates are those beside this program, as the
// program's are those beside it.
Sample startProcess(const Installation& inst)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), inst.home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(ChildArgument)});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const double launched = monotonicSeconds();
    child.start();
    if (!child.waitForFinished(60'000))
        throw Error(QStringLiteral("a whole start did not end within a minute"));
    const QString said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    const QStringList times = said.split(u' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || times.size() != 3)
        throw Error(QStringLiteral("a whole start failed: ") + said +
                    QString::fromLocal8Bit(child.readAllStandardError()).right(2000));
    Sample took;
    took.wall = times[1].toDouble() - launched;
    took.cpu = times[2].toDouble();
    took.qtUp = times[0].toDouble() - launched;
    return took;
}

// Where the time of a start goes, step by step: the program as a whole, then the data
// module's steps one by one on a data module of its own, then the Quick Search fill and the
// People grid on a started program.
class Breakdown
{
public:
    struct Step
    {
        QString name;
        std::vector<double> wall, cpu;
    };

    void add(const QString& name, Sample s)
    {
        auto it = std::find_if(m_steps.begin(), m_steps.end(),
                               [&](const Step& e) { return e.name == name; });
        if (it == m_steps.end())
            it = m_steps.insert(m_steps.end(), Step{name, {}, {}});
        it->wall.push_back(s.wall);
        it->cpu.push_back(s.cpu);
    }
    const std::vector<Step>& steps() const { return m_steps; }

private:
    std::vector<Step> m_steps;
};

template <typename F> void timed(Breakdown& b, const QString& step, F&& f)
{
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    try {
        f();
    } catch (const Error& e) {
        throw Error(step.trimmed() + QStringLiteral(": ") + e.text());
    }
    b.add(step, {seconds(t), cpuSeconds() - cpu0});
}

void breakdownOnce(const Installation& inst, const Clock& clock, Breakdown& b)
{
    qputenv("HOME", QFile::encodeName(inst.home));
    {
        bench::RecordingPrompter prompter;
        const ModalGuard guard;
        std::unique_ptr<gui::Program> program;
        timed(b, QStringLiteral("Program constructed (databases, windows)"), [&] {
            program = std::make_unique<gui::Program>(inst.paths, QStringList{}, clock, prompter);
        });
        timed(b, QStringLiteral("show() until the first show is done"), [&] {
            program->mainWindow().show();
            waitForFirstShow(program->mainWindow(), &prompter.said, guard);
        });
        data::DataModule& dm = program->mainWindow().dataModule();
        timed(b, QStringLiteral("  Quick Search list restarted"),
              [&] { program->mainWindow().restartQuickSearch(); });
        timed(b, QStringLiteral("  Quick Search list read whole (before the 1st key)"),
              [&] { program->mainWindow().srcbox->prepare(); });
        timed(b, QStringLiteral("  People grid over members built"), [&] {
            gui::DataGrid grid(dm.members,
                               {{QStringLiteral("Callsign"), QStringLiteral("callsign")},
                                {QStringLiteral("Name"), QStringLiteral("Name")},
                                {QStringLiteral("Location"), QStringLiteral("location")},
                                {QStringLiteral("Current"), QStringLiteral("current"), true},
                                {QStringLiteral("Phone"), QStringLiteral("phone")},
                                {QStringLiteral("Handle"), QStringLiteral("handle")},
                                {QStringLiteral("ARRL"), QStringLiteral("arrl"), true},
                                {QStringLiteral("mod"), QStringLiteral("mod"), false, false}});
        });
    }
    settle();
    {
        data::DataModule dm(inst.paths, clock);
        timed(b, QStringLiteral("data module openDatabases (whole)"), [&] { dm.openDatabases(); });
        dm.closeDatabases();
        timed(b, QStringLiteral("  net.db opened"), [&] {
            dm.netDb.openExisting(inst.paths.file(QStringLiteral("net.db")),
                                  QStringLiteral("members"));
        });
        timed(b, QStringLiteral("  sess opened (newest sessions read)"),
              [&] { dm.sessions.open(); });
        timed(b, QStringLiteral("  checkins opened (current session)"),
              [&] { dm.checkins.open(); });
        timed(b, QStringLiteral("  members opened (first people read)"),
              [&] { dm.members.open(); });
        timed(b, QStringLiteral("  nets opened"), [&] { dm.nets.open(); });
        timed(b, QStringLiteral("  fcc.db opened, pragmas, GEN and HEN checked"),
              [&] { dm.openLicenceDb(); });
    }
    settle();
}

QString fmt(double s)
{
    return QString::number(s, 'f', 3) + QStringLiteral(" s");
}

QString line(const QString& label, const Stats& st)
{
    return QStringLiteral("%1 min %2  median %3  max %4  (%5 runs)")
        .arg(label, -7)
        .arg(fmt(st.min), fmt(st.median), fmt(st.max))
        .arg(st.count);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strcmp(argv[1], ChildArgument) == 0)
        return childStart(argc, argv);
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the program's start-up on a big and on an empty installation."));
    parser.addHelpOption();
    bench::InstallationOptions options(
        parser,
        QStringLiteral("Starts per installation, the first of which is a discarded warm-up"), 15);
    const QCommandLineOption breakdownOpt(
        QStringLiteral("breakdown"),
        QStringLiteral("Also time the steps of start-up one by one (medians)."));
    parser.addOption(breakdownOpt);
    parser.process(app);
    if (!options.read(parser, out, 2))
        return 1;
    const int runs = options.runs;
    const QString& root = options.root;
    const QString& templates = options.templates;

    try {
        const QString bigHome = options.ensureInstallation(out);
        const QString emptyHome = bench::makeEmptyInstallation(root, templates);
        const std::vector<Installation> insts{
            {QStringLiteral("big"), bigHome, AppPaths::compute(templates, bigHome)},
            {QStringLiteral("empty"), emptyHome, AppPaths::compute(templates, emptyHome)}};

        SystemClock clock;
        // Per installation: whole starts, then starts inside this process.
        struct Figures
        {
            std::vector<double> wall, cpu, ready, qtUp;
        };
        std::vector<Figures> whole(insts.size()), inside(insts.size());
        out << "Starting each installation " << runs << " times on the "
            << QGuiApplication::platformName() << " platform..." << Qt::endl;
        for (int r = 0; r < runs; ++r) {
            // Alternating the order spreads any drift of the machine over both.
            for (std::size_t k = 0; k < insts.size(); ++k) {
                const std::size_t i = r % 2 ? insts.size() - 1 - k : k;
                const Sample w = startProcess(insts[i]);
                const Sample s = startOnce(insts[i], clock);
                if (r > 0) { // the first start fills caches and copies templates
                    for (auto [f, x] : {std::pair{&whole[i], w}, std::pair{&inside[i], s}}) {
                        f->wall.push_back(x.wall);
                        f->cpu.push_back(x.cpu);
                        f->ready.push_back(x.readyWall);
                        f->qtUp.push_back(x.qtUp);
                    }
                }
            }
        }
        const auto ratioLine = [&](const char* what, const Stats& big, const Stats& empty) {
            out << "ratio of " << what
                << " big/empty: " << QString::number(big.median / empty.median, 'f', 3) << Qt::endl;
        };

        out << "Whole starts: a new process each, from its launch to the end of the main "
               "window's first show:"
            << Qt::endl;
        const Stats big = stats(whole[0].wall);
        const Stats empty = stats(whole[1].wall);
        const double ratio = big.median / empty.median;
        const bool fastEnough = big.median <= TargetSeconds && empty.median <= TargetSeconds;
        const bool closeEnough = ratio <= TargetRatio;
        out << line(insts[0].label, big) << Qt::endl;
        out << line(insts[1].label, empty) << Qt::endl;
        ratioLine("medians", big, empty);
        out << "target median <= " << TargetSeconds << " s: " << (fastEnough ? "met" : "NOT met")
            << Qt::endl;
        out << "target big within " << qRound((TargetRatio - 1) * 100)
            << "% of empty: " << (closeEnough ? "met" : "NOT met") << Qt::endl;
        out << "Of which until Qt is up (process, libraries, the application object):" << Qt::endl;
        out << line(insts[0].label, stats(whole[0].qtUp)) << Qt::endl;
        out << line(insts[1].label, stats(whole[1].qtUp)) << Qt::endl;
        out << "CPU time of the whole process, for comparison on a loaded machine:" << Qt::endl;
        out << line(insts[0].label, stats(whole[0].cpu)) << Qt::endl;
        out << line(insts[1].label, stats(whole[1].cpu)) << Qt::endl;
        ratioLine("CPU medians", stats(whole[0].cpu), stats(whole[1].cpu));

        out << Qt::endl
            << "Inside this process, Qt already up: from creating the program to the end of "
               "the main window's first show:"
            << Qt::endl;
        out << line(insts[0].label, stats(inside[0].wall)) << Qt::endl;
        out << line(insts[1].label, stats(inside[1].wall)) << Qt::endl;
        ratioLine("medians", stats(inside[0].wall), stats(inside[1].wall));
        out << "CPU time (it counts the helper that reads the rest of a big roster):" << Qt::endl;
        out << line(insts[0].label, stats(inside[0].cpu)) << Qt::endl;
        out << line(insts[1].label, stats(inside[1].cpu)) << Qt::endl;
        ratioLine("CPU medians", stats(inside[0].cpu), stats(inside[1].cpu));
        out << "Until the Quick Search list holds the whole roster (read right after the "
               "first show, before the first key):"
            << Qt::endl;
        out << line(insts[0].label, stats(inside[0].ready)) << Qt::endl;
        out << line(insts[1].label, stats(inside[1].ready)) << Qt::endl;

        if (parser.isSet(breakdownOpt)) {
            std::vector<Breakdown> parts(insts.size());
            for (int r = 0; r < runs; ++r)
                for (std::size_t i = 0; i < insts.size(); ++i) {
                    Breakdown scratch;
                    breakdownOnce(insts[i], clock, r > 0 ? parts[i] : scratch);
                }
            out << Qt::endl
                << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(QStringLiteral("step (medians)"), -50)
                       .arg(QStringLiteral("big"), 9)
                       .arg(QStringLiteral("big CPU"), 9)
                       .arg(QStringLiteral("empty"), 9)
                       .arg(QStringLiteral("empty CPU"), 9)
                << Qt::endl;
            for (std::size_t k = 0; k < parts[0].steps().size(); ++k) {
                const Breakdown::Step& b = parts[0].steps()[k];
                const Breakdown::Step& e = parts[1].steps()[k];
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(b.name, -50)
                           .arg(fmt(stats(b.wall).median), 9)
                           .arg(fmt(stats(b.cpu).median), 9)
                           .arg(fmt(stats(e.wall).median), 9)
                           .arg(fmt(stats(e.cpu).median), 9)
                    << Qt::endl;
            }
        }
        return fastEnough && closeEnough ? 0 : 3;
    } catch (const Error& e) {
        out << "bench_startup: " << e.text() << Qt::endl;
        return 1;
    }
}
