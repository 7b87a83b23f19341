// Import of another installation's net data: merging an export of 5,000 people, 500 nets,
// 10,000 sessions and 200,000 check-ins into an installation holding as much, and into an
// empty one. Prints min/median/max of each, the ratio of the two and whether the targets are
// met (at most 10 s, at most 3 times the empty case).

#include "benchdata.h"
#include "benchoptions.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/settings.h"
#include "core/data/datamodule.h"
#include "core/data/sqlite.h"
#include "core/transfer/netmergejob.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

using namespace vandrel;

namespace {

// Builds an export file and a filled installation from the generated one, then times the merge of
// that export into the filled installation and into one without net data, alternating between the
// two. Both cases run in the same home folder, where net.db is replaced before each merge, so no
// merge sees the result of the one before. The prepared files are kept between program runs and
// made again when they are missing or outdated. The medians of the wall times decide the exit
// code; processor times are printed for comparison only.
constexpr double TargetSeconds = 10.0;
// Both sides of this ratio are medians: 6 s into the filled installation and 2.5 s into the empty
// one give 2.4, which is met.
constexpr double TargetRatio = 3.0;
constexpr int ExtraNets = 494; // the big installation has 6

// Processor time of this process: the machine may be shared with other work, which
// stretches the wall-clock figures but not these.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

using bench::Stats;
using bench::stats;

// Puts a database file in place of another. QFile::copy does not overwrite, so the old file goes
// first. Its -wal and -shm companions must go too, or SQLite could take the old log for part of
// the new database. Only the main file is copied, so the source must have nothing waiting in a log
// of its own.
void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-wal"));
    QFile::remove(to + QStringLiteral("-shm"));
    if (!QFile::copy(from, to))
        throw IoError(QStringLiteral("Unable to copy ") + from + QStringLiteral(" to ") + to);
    // The copy takes over the permissions of the source; this makes sure that the owner can write
    // to it.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Adds nets named from the prefix and a number, such as "Club Net 1" to "Club Net 494". Both
// callers have a transaction open, so the rows are committed together and not one by one.
void addNets(data::Connection& c, const QString& prefix)
{
    data::Statement ins = c.prepare(QStringLiteral(
        "INSERT INTO nets (name, Sced, purp, script, controller, servtyp) VALUES (?1, "
        "'Mondays at 8 PM', 'A net of the club', 'Good evening, this is net control.', "
        "'John Smith', 'HAM')"));
    for (int i = 1; i <= ExtraNets; ++i) {
        ins.bind(1, QString(prefix + QString::number(i)));
        ins.run();
        // A statement that has run must be reset before it takes the next name.
        ins.reset();
    }
}

// The export of a club much like the installation it is merged into: half its people are new
// (another name under the same call sign), half its sessions are new (other identifiers,
// with their check-ins), a quarter carry a later time stamp and replace the stored ones, the
// rest are equal and left alone; its nets overlap the installation's.
void makeImportFile(const QString& bigNetDb, const QString& file)
{
    copyFile(bigNetDb, file);
    data::Connection c;
    c.open(file);
    // The journal mode cannot be changed inside a transaction in this way, so it is set before
    // BEGIN. With DELETE the export is a single file without a log beside it, ready to be copied
    // or opened elsewhere.
    c.exec(QStringLiteral("PRAGMA journal_mode = DELETE; BEGIN;"));
    addNets(c, QStringLiteral("Club Net "));
    // The order matters. The keys of the sessions to rename are saved first, their check-ins are
    // then found by the old keys, and only then do the sessions change. By row number, sessions 2
    // and 4 get new identifiers, 1 gets a later time stamp and 3 stays equal. The check-ins with
    // later stamps are picked by their own row numbers, so some of them also belong to renamed
    // sessions. VACUUM has to follow COMMIT, as it cannot run inside a transaction.
    c.exec(QStringLiteral(
        "UPDATE members SET Name = Name || ' Jr' WHERE rowid % 2 = 0;"
        "CREATE TEMP TABLE renamed AS SELECT session, date FROM sessions WHERE rowid % 2 = 0;"
        "UPDATE checkin SET session = session || 'F' WHERE (session, date) IN "
        " (SELECT session, date FROM renamed);"
        "UPDATE sessions SET session = session || 'F' WHERE rowid % 2 = 0;"
        "UPDATE sessions SET mod = strftime('%Y-%m-%d %H:%M:%f', mod, '+1 day') "
        " WHERE rowid % 4 = 1;"
        "UPDATE checkin SET seq = strftime('%Y-%m-%d %H:%M:%f', seq, '+1 hour'), traffic = 1 "
        " WHERE rowid % 4 = 1;"
        "COMMIT; VACUUM;"));
}

// Makes the filled installation's database: the generated one plus the same extra nets as the
// export, so that "CLUB NET 7" here meets "Club Net 7" there.
void makeTarget(const QString& bigNetDb, const QString& target)
{
    copyFile(bigNetDb, target);
    data::Connection c;
    c.open(target);
    c.exec(QStringLiteral("BEGIN;"));
    // The file's nets, in other letter case.
    addNets(c, QStringLiteral("CLUB NET "));
    // Moves what is in the write-ahead log into the main file and empties the log. mergeOnce()
    // copies the main file alone, so nets still in the log would be lost.
    c.exec(QStringLiteral("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);"));
}

qint64 count(data::Connection& c, const char* table)
{
    // SQL cannot take a table name as a bound value, so it is joined into the text. The callers
    // pass fixed names.
    return c.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toLongLong();
}

// Times and outcome of one merge. The counts in counts come from the merge itself, the last four
// from the database afterwards.
struct Run
{
    double seconds = 0;
    double cpu = 0;
    MergeCounts counts;
    QList<double> tableSeconds; // members, nets, sessions, check-ins
    // The part of seconds that follows the end of the last table.
    double reopenSeconds = 0;
    qint64 members = 0, nets = 0, sessions = 0, checkins = 0;
};

// One import as the import window runs it: check and merge as a job on its worker thread,
// then reopen and the Quick Search list once on this thread.
Run mergeOnce(const AppPaths& paths, const QString& netDbSource, const QString& file)
{
    const QString netDb = paths.file(QStringLiteral("net.db"));
    if (netDbSource.isEmpty()) {
        QFile::remove(netDb);
        QFile::remove(netDb + QStringLiteral("-wal"));
        QFile::remove(netDb + QStringLiteral("-shm"));
    } else {
        copyFile(netDbSource, netDb);
    }
    SystemClock clock;
    data::DataModule dm(paths, clock);
    dm.openDatabases();

    Run r;
    QElapsedTimer total;
    QElapsedTimer table;
    double lastDone = 0;
    NetMergeJob job(dm.netDb.path(), file);
    QEventLoop loop; // main() runs no event loop of its own: this one is not nested
    MergeOutcome outcome;
    QObject::connect(&job, &NetMergeJob::tableStarted, [&](NetTable) { table.start(); });
    QObject::connect(&job, &NetMergeJob::tableDone, [&](NetTable, int) {
        r.tableSeconds << table.nsecsElapsed() / 1e9;
        lastDone = total.nsecsElapsed() / 1e9;
    });
    QObject::connect(&job, &NetMergeJob::finished, [&](const MergeOutcome& o) {
        outcome = o;
        loop.quit();
    });
    const double cpu0 = cpuSeconds();
    total.start();
    job.start();
    loop.exec();
    if (!outcome.ok())
        throw DbError(outcome.error);
    r.counts = outcome.counts;
    dm.closeDatabases();
    dm.openDatabaseFiles();
    const QStringList items = dm.quickSearchItems();
    r.seconds = total.nsecsElapsed() / 1e9;
    r.cpu = cpuSeconds() - cpu0;
    r.reopenSeconds = r.seconds - lastDone;
    if (items.size() != dm.members.rowCount())
        throw Error(QStringLiteral("the Quick Search list does not match the roster"));
    r.members = count(dm.netDb, "members");
    r.nets = count(dm.netDb, "nets");
    r.sessions = count(dm.netDb, "sessions");
    r.checkins = count(dm.netDb, "checkin");
    return r;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the import of another installation's net data."));
    parser.addHelpOption();
    bench::InstallationOptions options(parser, QStringLiteral("Timed runs of each case"), 3);
    parser.process(app);
    if (!options.read(parser, out))
        return 2;
    const int runs = options.runs;
    const QString& root = options.root;
    const QString& templates = options.templates;

    try {
        const QString bigHome = options.ensureInstallation(out);
        const QString bigNetDb = bench::dataDirOf(bigHome) + QStringLiteral("net.db");

        // Made once per generated installation, beside those of other sizes.
        const QString work =
            root + QStringLiteral("/merge-") + QFileInfo(bigHome).fileName() + u'/';
        QDir().mkpath(work);
        const QString file = work + QStringLiteral("QZexport.db");
        const QString target = work + QStringLiteral("target.db");
        if (options.regenerate || !QFileInfo::exists(file) || !QFileInfo::exists(target) ||
            QFileInfo(file).lastModified() < QFileInfo(bigNetDb).lastModified()) {
            out << "Making the import file and the installation to merge into..." << Qt::endl;
            makeImportFile(bigNetDb, file);
            makeTarget(bigNetDb, target);
        }
        {
            data::Connection c;
            c.open(file);
            out << "Import file: " << count(c, "members") << " people, " << count(c, "nets")
                << " nets, " << count(c, "sessions") << " sessions, " << count(c, "checkin")
                << " check-ins" << Qt::endl;
            data::Connection t;
            t.open(target);
            out << "Installation: " << count(t, "members") << " people, " << count(t, "nets")
                << " nets, " << count(t, "sessions") << " sessions, " << count(t, "checkin")
                << " check-ins" << Qt::endl;
        }

        const QString home = bench::makeEmptyInstallation(root, templates);
        const AppPaths paths = AppPaths::compute(templates, home);
        std::vector<double> big, empty, bigCpu, emptyCpu;
        Run lastBig, lastEmpty;
        // The first of each warms the page cache and is not counted.
        for (int r = 0; r <= runs; ++r) {
            lastBig = mergeOnce(paths, target, file);
            lastEmpty = mergeOnce(paths, QString(), file);
            if (r > 0) {
                big.push_back(lastBig.seconds);
                empty.push_back(lastEmpty.seconds);
                bigCpu.push_back(lastBig.cpu);
                emptyCpu.push_back(lastEmpty.cpu);
            }
        }
        const auto show = [&](const char* label, const Stats& s, const Stats& c, const Run& last) {
            out << Qt::fixed;
            out.setRealNumberPrecision(3);
            out << label << ": min " << s.min << " s, median " << s.median << " s, max " << s.max
                << " s (processor time: min " << c.min << " s, median " << c.median << " s, max "
                << c.max << " s)" << Qt::endl;
            out << "    per table (last run): people " << last.tableSeconds.value(0) << " s, nets "
                << last.tableSeconds.value(1) << " s, sessions " << last.tableSeconds.value(2)
                << " s, check-ins " << last.tableSeconds.value(3)
                << " s; reopen and Quick Search list " << last.reopenSeconds << " s" << Qt::endl;
            out << "    rows read " << last.counts.members << "/" << last.counts.nets << "/"
                << last.counts.sessions << "/" << last.counts.checkins << ", installation now "
                << last.members << " people, " << last.nets << " nets, " << last.sessions
                << " sessions, " << last.checkins << " check-ins" << Qt::endl;
        };
        const Stats sb = stats(big);
        const Stats se = stats(empty);
        const Stats cb = stats(bigCpu);
        const Stats ce = stats(emptyCpu);
        show("Into the big installation", sb, cb, lastBig);
        show("Into an empty installation", se, ce, lastEmpty);
        const double ratio = sb.median / se.median;
        out << "Target: at most " << TargetSeconds << " s: median " << sb.median
            << " s = " << sb.median / TargetSeconds << " of the target -> "
            << (sb.median <= TargetSeconds ? "met" : "NOT met") << Qt::endl;
        out << "Target: at most " << TargetRatio << " x the empty case: ratio " << ratio << " = "
            << ratio / TargetRatio << " of the target -> "
            << (ratio <= TargetRatio ? "met" : "NOT met") << Qt::endl;
        out << "Processor time: median " << cb.median << " s = " << cb.median / TargetSeconds
            << " of the target; ratio " << cb.median / ce.median << Qt::endl;
        return sb.median <= TargetSeconds && ratio <= TargetRatio ? 0 : 1;
    } catch (const Error& e) {
        out << "Failed: " << e.text() << Qt::endl;
        return 2;
    }
}
