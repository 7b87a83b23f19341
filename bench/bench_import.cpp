// Times the licence import (EN.dat, HD.dat and AM.dat) against the sqlite3 shell's own bulk
// import of the entity file alone, on a national-size amateur file set, and reports the peak
// memory of the import.
//
//   bench_import [--lines 1500000] [--data /tmp/vandrel-bench-data] [--templates DIR] [--runs 3]
//
// Each run times the three one after the other; the figures are the medians over the runs,
// since a shared machine easily swings one run by a third.

#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/licence/licenceimport.h"
#include "core/licence/licenceimportjob.h"
#include "licencefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace vandrel;

namespace {

QTextStream out(stdout);

// Peak resident memory of this process in MB since the last reset.
double peakRssMb()
{
    // Returns -1 when the file cannot be opened or has no VmHWM line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the value in kB: "VmHWM:  307200 kB" loses its six-character label, the
        // first word is taken, and 307200 / 1024 gives 300 MB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// CPU seconds (user and system) of this process or of its finished children: less swayed
// than wall time when other programs load the machine.
double cpuSeconds(int who)
{
    // For children, the kernel counts only those that have ended and been waited for. The totals
    // only grow, so callers take the difference of two readings.
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Starts the peak over from the current size (Linux 4.0 and later).
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets the peak back to the present resident size. Without it, a later run would
    // report the highest peak of the runs before it.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Wall and processor time of one shell import, both in seconds.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

Timing shellImport(const QString& enFile, const QString& work)
{
    const QString db = work + QStringLiteral("/shell.db");
    QFile::remove(db);
    QString columns;
    // Builds the column list "c1, c2, ..., c30", with a comma before each name but the first.
    for (int i = 1; i <= 30; ++i)
        columns += (i > 1 ? QStringLiteral(", c") : QStringLiteral("c")) + QString::number(i);
    // No journal and no syncing spare the shell that disk work. The ascii mode gives quotes in the
    // data no special meaning, but it sets its own separators, so .separator has to follow it.
    // Both arguments are filled in by one call, so a percent sign in the column list or path is
    // not taken for a place marker.
    const QString script = QStringLiteral("PRAGMA journal_mode = off;\nPRAGMA synchronous = off;\n"
                                          "CREATE TABLE en (%1);\n.mode ascii\n"
                                          ".separator \"|\" \"\\n\"\n.import %2 en\n")
                               .arg(columns, enFile);
    QProcess shell;
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlite3"), {db});
    if (!shell.waitForStarted())
        throw Error(QStringLiteral("the sqlite3 shell is not installed"));
    shell.write(script.toUtf8());
    // The end of input makes the shell finish. With its input left open, the wait without a time
    // limit below would not return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    // The shell has been waited for by now, so its processor time is in the children's total and
    // the difference is its own use.
    const Timing s{double(t.nsecsElapsed()) / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
    if (shell.exitCode() != 0)
        throw Error(QStringLiteral("sqlite3: ") +
                    QString::fromLocal8Bit(shell.readAllStandardError()));
    QFile::remove(db);
    return s;
}

struct Run
{
    licence::ImportResult result;
    double seconds = 0;
    double cpu = 0;
    // In MB, or -1 when the peak could not be read.
    double peakMb = 0;
    // How late a 10 ms timer of the owner's thread ran while the job worked: what a window
    // would feel as its input and paint delay.
    std::vector<double> lateMs;
    // When the stages began, in seconds from the start: the indexes (the rows are all in then)
    // and the commit.
    double indexesAt = 0;
    double savingAt = 0;
};

// Runs the import as the program does: as a job on its own thread, with Cancel ready, while
// this thread's event loop goes on.
Run importRun(const QString& templates, const QString& files, const QStringList& states)
{
    // Each run imports into new databases in its own temporary home. The order of these locals
    // matters: they are destroyed in reverse, so the job goes before the data module it was given,
    // and the folder goes last.
    QTemporaryDir home;
    const AppPaths paths = AppPaths::compute(templates, home.path());
    QDir().mkpath(paths.dataDir);
    SystemClock clock;
    data::DataModule dm(paths, clock);
    dm.openDatabases();
    // Opening the databases is left out of the peak, though memory still held from it counts.
    resetPeakRss();
    int calls = 0;
    Run run;
    licence::LicenceImportJob job(dm);
    // Stays empty until the job reports its end, which the check after the loop relies on.
    std::optional<licence::ImportOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&job, &licence::LicenceImportJob::progressed, &loop, [&calls] { ++calls; });
    // With loop as the context object, the handlers run in this thread even when a signal comes
    // from another one, so the local variables they change need no lock.
    QObject::connect(&job, &licence::LicenceImportJob::ended, &loop,
                     [&](const licence::ImportOutcome& o) {
                         outcome = o;
                         loop.quit();
                     });
    constexpr int TickMs = 10;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(TickMs);
    QElapsedTimer sinceTick;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        // Lateness is the time since the last tick beyond 10 ms: a tick after 14 ms is 4 ms late,
        // one after 9 ms counts as 0. Each tick restarts the clock, so one long stall is not added
        // to the ticks after it.
        run.lateMs.push_back(std::max(0.0, double(sinceTick.nsecsElapsed()) / 1e6 - TickMs));
        sinceTick.start();
    });
    // Covers all threads of the process, so the job's work and this event loop both count.
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    QObject::connect(
        &job, &licence::LicenceImportJob::stageBegun, &loop, [&](licence::ImportStage stage) {
            // The index stage sets indexesAt, and any other stage reported sets savingAt.
            const double at = double(t.nsecsElapsed()) / 1e9;
            (stage == licence::ImportStage::Indexes ? run.indexesAt : run.savingAt) = at;
        });
    t.start();
    // A job that did not start would not report an end, and the loop below would wait for it, so
    // this throws instead.
    if (!job.start({files, {licence::Service::Ham, RunState::UpdateKind::Full, states}}))
        throw Error(QStringLiteral("the import job did not start"));
    // The first tick measures from here, so this clock must run before the timer does.
    sinceTick.start();
    probe.start();
    loop.exec();
    probe.stop();
    run.seconds = double(t.nsecsElapsed()) / 1e9;
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    // Read before the checks below, so that their queries do not add to the peak.
    run.peakMb = peakRssMb();
    if (!outcome || outcome->status != licence::ImportOutcome::Status::Done)
        throw Error(files + QStringLiteral(": the import did not complete: ") +
                    (outcome ? outcome->message : QString()));
    run.result = outcome->result;
    // Ready for look-ups: the call-sign index is there and used.
    QString plan;
    // Column 3 of the plan holds its text. SQLite names an index there when it uses one, while a
    // plain scan of the table shows none. The NOCASE comparison needs an index of the same
    // collation.
    data::Statement explain(dm.licenceDb,
                            QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM HEN WHERE "
                                           "callsign = 'K1ABC' COLLATE NOCASE"));
    while (explain.step())
        plan += explain.text(3) + u' ';
    if (!plan.contains(QStringLiteral("INDEX")))
        throw Error(QStringLiteral("no call-sign index after the import: ") + plan);
    out << "    " << run.result.processed << " of " << run.result.total << " records, "
        << dm.hamLicences.count() << " rows, " << calls << " progress calls" << Qt::endl;
    return run;
}

// Here less is better, and the target is an upper limit: 240 MB against 300 MB gives a ratio of
// 0.80, and a ratio above 1 misses the target.
void figure(const char* what, double value, const char* unit, double target)
{
    out << QString::asprintf("%-48s %9.2f %s   target %.2f %s   ratio %.2f\n", what, value, unit,
                             target, unit, value / target);
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 lines = 1'500'000;
    QString data = QStringLiteral("/tmp/vandrel-bench-data");
    QString templates = QCoreApplication::applicationDirPath() + u'/';
    int runs = 3;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value. An unknown name is skipped with its value, and
    // a last name without a value is ignored. A run count that is not a number reads as 0 and is
    // raised to 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--lines"))
            lines = args[i + 1].toLongLong();
        else if (args[i] == QStringLiteral("--data"))
            data = args[i + 1];
        else if (args[i] == QStringLiteral("--templates"))
            templates = args[i + 1] + u'/';
        else if (args[i] == QStringLiteral("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    try {
        QElapsedTimer t;
        t.start();
        // File names are appended directly to this path, so it has to end in a slash.
        const QString files = bench::ensureLicenceFiles(data, lines);
        out << "licence files: " << files << " (" << t.elapsed() / 1000.0 << " s to find or make)"
            << Qt::endl;
        QTemporaryDir work;

        // Warm the page cache for both sides alike.
        for (const char* name : {"EN.dat", "HD.dat", "AM.dat"}) {
            QFile f(files + QString::fromLatin1(name));
            // Reads and drops 4 MB at a time (1 << 22 bytes) until an empty read marks the end of
            // the file.
            if (f.open(QIODevice::ReadOnly))
                while (!f.read(1 << 22).isEmpty()) {
                }
        }

        // Each list gets one entry per run, except late, which gathers all timer ticks of the full
        // imports.
        std::vector<double> shellWall, shellCpu, fullWall, fullCpu, fullMb, stateWall, ratios, late;
        double processed = 0;
        for (int r = 1; r <= runs; ++r) {
            out << "run " << r << " of " << runs << ": sqlite3 shell .import of EN.dat" << Qt::endl;
            const Timing shell = shellImport(files + QStringLiteral("EN.dat"), work.path());
            out << "run " << r << " of " << runs << ": full import into HEN" << Qt::endl;
            // An empty list of states asks for the full import; the next run names two states.
            const Run full = importRun(templates, files, {});
            out << "run " << r << " of " << runs << ": state import (TX, OK) into HEN" << Qt::endl;
            const Run state =
                importRun(templates, files, {QStringLiteral("TX"), QStringLiteral("OK")});
            out << QString::asprintf("    shell %.2f s, full %.2f s (ratio %.2f), state %.2f s\n",
                                     shell.wall, full.seconds, full.seconds / shell.wall,
                                     state.seconds);
            // The stage lengths are differences of the moments noted. With indexes begun at 6.0 s,
            // the commit at 8.5 s and the end at 9.0 s, this prints 6.00, 2.50 and 0.50.
            out << QString::asprintf("    full: rows in %.2f s, indexes %.2f s, commit %.2f s\n",
                                     full.indexesAt, full.savingAt - full.indexesAt,
                                     full.seconds - full.savingAt);
            shellWall.push_back(shell.wall);
            shellCpu.push_back(shell.cpu);
            fullWall.push_back(full.seconds);
            fullCpu.push_back(full.cpu);
            fullMb.push_back(full.peakMb);
            stateWall.push_back(state.seconds);
            // The ratio is taken within a run, where both sides worked close together in time and
            // so under similar load.
            ratios.push_back(full.seconds / shell.wall);
            late.insert(late.end(), full.lateMs.begin(), full.lateMs.end());
            processed = double(full.result.processed);
        }
        using bench::stats;
        const double shellMedian = stats(shellWall).median;
        const double fullMedian = stats(fullWall).median;

        out << Qt::endl << "medians of " << runs << " runs:" << Qt::endl;
        out << QString::asprintf("%-48s %9.2f s   (min %.2f, max %.2f)\n",
                                 "(a) sqlite3 shell .import, EN only", shellMedian,
                                 stats(shellWall).min, stats(shellWall).max);
        out << QString::asprintf("%-48s %9.2f s\n", "(a) the same, CPU time",
                                 stats(shellCpu).median);
        // The shell's median serves as the target, so the printed ratio is that of the two
        // medians.
        figure("(b) full import incl. call-sign index", fullMedian, "s", shellMedian);
        out << QString::asprintf("%-48s %9.2f s   (min %.2f, max %.2f)\n", "    its spread",
                                 fullMedian, stats(fullWall).min, stats(fullWall).max);
        figure("(b) the same, CPU time against (a)'s", stats(fullCpu).median, "s",
               stats(shellCpu).median);
        // This can differ from the ratio of the medians. Shell times of 2, 4 and 5 s and full
        // times of 2, 3 and 5 s have medians in the ratio 0.75, but the runs' own ratios 1, 0.75
        // and 1 have the median 1.
        out << QString::asprintf("%-48s %9.2f     (min %.2f, max %.2f)   target 0.80\n",
                                 "median of the runs' own ratios (b)/(a)", stats(ratios).median,
                                 stats(ratios).min, stats(ratios).max);
        // The highest peak is compared, not the median, so a single run above 300 MB shows.
        figure("peak resident memory of the full import", stats(fullMb).max, "MB", 300);
        // The limit is half the full import's median: 4 s when that takes 8 s.
        figure("state import (2 states)", stats(stateWall).median, "s", 0.5 * fullMedian);
        out << QString::asprintf("%-48s %9.0f rows/s\n", "full import rate",
                                 processed / fullMedian);
        // The median shows the usual delay and the maximum the single worst stall, each with its
        // own limit.
        figure("event lateness during the full imports, median", stats(late).median, "ms", 20);
        figure("event lateness during the full imports, max", stats(late).max, "ms", 100);
        out << QString::asprintf("%-48s %9zu\n", "    timer ticks measured", late.size());
        return 0;
    } catch (const Error& e) {
        // Errors go to stderr, apart from the figures on stdout.
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(e.text()));
        return 1;
    }
}
