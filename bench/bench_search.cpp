// Licence search on a big installation: the call-sign look-up in the amateur table and the
// search by part of a name, each against its target. The name search is also checked against
// SQLite's own answer to the same GLOB query, row for row.

#include "benchdata.h"
#include "benchoptions.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/licence/licencesearch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

using namespace vandrel;
using licence::LicenceSearch;
using licence::Service;

namespace {

// Both time targets are held against medians of the counted runs, so a single slow run does not
// fail the benchmark. The memory limit is held against the size the search reports for its own
// cache, in MB of 1024 * 1024 bytes. All three are upper bounds, and a figure equal to its bound
// passes.
constexpr double CallsignTargetMs = 1.0;
constexpr double NameTargetMs = 100.0;
constexpr double CacheLimitMb = 150.0;

double median(const std::vector<double>& s)
{
    return bench::stats(s).median;
}

double maxOf(const std::vector<double>& s)
{
    return bench::stats(s).max;
}

double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// CPU time of this thread in ms: on a loaded machine wall-clock times swing with the load,
// while this counts only the work the search itself does.
double cpuMs()
{
    timespec ts{};
    // Only the calling thread is counted, so work done on another thread would show in the
    // wall-clock figure but not here. A reading of 2 s and 500,000 ns becomes 2000.5 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Resident memory of the process in MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    // The second field of statm is the number of resident pages, taken here as 4096 bytes each:
    // 25,600 pages give 100 MB. A file that can't be opened or has too few fields gives 0.
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// The rows SQLite itself returns for the query, read straight from the table.
std::vector<std::int64_t> sqliteAnswer(data::Connection& feds, const QString& text)
{
    // Only the column is put in upper case and GLOB minds case, so the caller must pass text
    // already in upper case. Wildcards inside the text keep their meaning, and rows without a name
    // drop out because NULL matches nothing.
    data::Statement st(feds, QStringLiteral("SELECT rowid FROM HEN WHERE upper(name) GLOB ?1"));
    st.bind(1, QString(u'*' + text + u'*'));
    std::vector<std::int64_t> rows;
    while (st.step())
        rows.push_back(st.integer(0));
    return rows;
}

QString verdict(double figure, double target)
{
    // A ratio of at most 1 means the target is met: 42 ms against 100 ms prints ratio 0.420 and
    // "met".
    return QStringLiteral("%1 ms  target %2 ms  ratio %3  %4")
        .arg(figure, 0, 'f', 3)
        .arg(target, 0, 'f', 0)
        .arg(figure / target, 0, 'f', 3)
        .arg(figure <= target ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the licence search by call sign and by name on a big installation."));
    parser.addHelpOption();
    bench::InstallationOptions options(parser, QStringLiteral("Timed searches of each kind"), 30);
    parser.process(app);
    if (!options.read(parser, out, 3))
        return 1;
    const int runs = options.runs;
    const QString& templates = options.templates;

    try {
        const QString home = options.ensureInstallation(out);
        SystemClock clock;
        data::DataModule dm(AppPaths::compute(templates, home), clock);
        dm.openDatabases();
        // Stops before anything is timed, since figures taken without usable licence data would
        // mean nothing.
        if (!dm.licenceProblem().isEmpty())
            throw DbError(dm.licenceProblem());
        out << "HEN rows: " << dm.hamLicences.count() << Qt::endl;

        // Call signs to look up, spread over the table.
        std::vector<QString> calls;
        {
            const qint64 rows = dm.hamLicences.count();
            // The fixed seed draws the same row numbers on each run over a table of the same size,
            // which keeps runs comparable.
            QRandomGenerator rng(7);
            while (static_cast<int>(calls.size()) < runs) {
                // bounded() leaves out its upper limit, so the added 1 gives row ids from 1 to
                // rows. An id with no row, or with a blank call sign, yields an empty string and
                // another is drawn; the same call sign may come up twice.
                const qint64 rowid = 1 + static_cast<qint64>(rng.bounded(quint64(rows)));
                const QString call =
                    dm.licenceDb
                        .scalar(QStringLiteral("SELECT callsign FROM HEN WHERE rowid = ?1"),
                                {rowid})
                        .toString();
                if (!call.isEmpty())
                    calls.push_back(call.toLower()); // typed in lower case
            }
        }

        // The call-sign look-up of a search that found no name.
        std::vector<double> lookups, lookupsCpu;
        // The first three passes warm up and are not recorded. With 30 runs there are 33 passes:
        // the index wraps, so passes 30 to 32 take the first three call signs again, and the
        // counted passes use each list entry once.
        for (int i = 0; i < 3 + runs; ++i) {
            const QString& call = calls[static_cast<std::size_t>(i) % calls.size()];
            const double cpu0 = cpuMs();
            QElapsedTimer t;
            t.start();
            // The change to upper case is timed too, as part of what a typed call sign costs.
            const bool found = dm.hamLicences.locateCallsign(call.toUpper());
            const double took = ms(t);
            const double cpu = cpuMs() - cpu0;
            // Each call sign was read from this very table, so a miss means the look-up is wrong
            // and its time worthless.
            if (!found)
                throw Error(QStringLiteral("call sign not found: ") + call);
            if (i >= 3) {
                lookups.push_back(took);
                lookupsCpu.push_back(cpu);
            }
        }

        const QString text = QStringLiteral("SMITH, J");

        // What a search costs without names held in memory: SQLite reading the whole table.
        std::vector<double> plain;
        // Holds the rows of the last scan, the reference for the searches below.
        std::vector<std::int64_t> expected;
        // No pass is discarded here; the median of three already sets aside one slow first scan.
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            expected = sqliteAnswer(dm.licenceDb, text);
            plain.push_back(ms(t));
        }

        LicenceSearch search(dm);
        // Read just before the first search, so that the growth covers that search. It takes in
        // whatever else the process allocates meanwhile, which is why it is only printed and not
        // judged.
        const double rss0 = residentMb();
        QElapsedTimer first;
        first.start();
        // Timed apart from the later searches because this one also reads the names into memory.
        const std::size_t firstCount = search.findNames(Service::Ham, text).rowids().size();
        const double firstMs = ms(first);
        const double cacheMb = static_cast<double>(search.cacheBytes()) / (1024.0 * 1024.0);
        const double rssGrowth = residentMb() - rss0;
        // Compares counts only; the rows themselves are compared further down, where the same text
        // comes first.
        if (firstCount != expected.size())
            throw Error(QStringLiteral("first search found a different number of rows"));

        // The whole search as the window runs it: the name query, then the licence shown.
        std::vector<double> names, namesCpu;
        for (int i = 0; i < 3 + runs; ++i) {
            const double cpu0 = cpuMs();
            QElapsedTimer t;
            t.start();
            int listed = 0;
            // The text is in lower case here, yet must list as many rows as the upper-case
            // reference. The callback notes the number of matches in place of a window showing
            // them.
            const LicenceSearch::Outcome got = search.search(
                Service::Ham, QStringLiteral("smith, j"),
                [&](const licence::NameMatches& m) {
                    listed = m.count();
                    return -1;
                },
                QDate::currentDate());
            const double took = ms(t);
            const double cpu = cpuMs() - cpu0;
            // Since listed starts at 0 on each pass, a search that never hands over its matches is
            // caught here whenever rows are expected.
            if (!got.found || listed != static_cast<int>(expected.size()))
                throw Error(QStringLiteral("name search lost its matches"));
            if (i >= 3) {
                names.push_back(took);
                namesCpu.push_back(cpu);
            }
        }

        // The same query row for row against SQLite, for plain texts and for wildcards.
        const QStringList texts{text,
                                QStringLiteral("O'B"),
                                QStringLiteral("SM?TH, J*A"),
                                QStringLiteral("[XZ]"),
                                QStringLiteral("JOHN"),
                                QStringLiteral("É"),
                                QString()};
        out << Qt::endl
            << "Row-for-row check against upper(name) GLOB '*' || T || '*':" << Qt::endl;
        bool allSame = true;
        std::vector<double> wildcard;
        for (const QString& t : texts) {
            // The first text reuses the rows already fetched, which saves another scan of the
            // whole table.
            const std::vector<std::int64_t> want =
                t == text ? expected : sqliteAnswer(dm.licenceDb, t);
            QElapsedTimer timer;
            timer.start();
            const std::vector<std::int64_t> got = search.findNames(Service::Ham, t).rowids();
            const double took = ms(timer);
            // Order counts as well as content: rows 3, 7 against 7, 3 are reported as different.
            const bool same = got == want;
            // A difference does not end the loop, so every text gets its line in the report.
            allSame = allSame && same;
            out << QStringLiteral("  %1 %2 rows, %3 ms  %4")
                       .arg(u'"' + t + u'"', -14)
                       .arg(want.size(), 8)
                       .arg(took, 7, 'f', 1)
                       .arg(same ? QStringLiteral("same") : QStringLiteral("DIFFERENT"))
                << Qt::endl;
        }

        const double lookupMs = median(lookups);
        const double nameMs = median(names);
        out << Qt::endl;
        // This figure has no target; it shows what the names held in memory save.
        out << "SQLite full scan for \"" << text << "\" (" << expected.size() << " rows): median "
            << QString::number(median(plain), 'f', 1) << " ms" << Qt::endl;
        out << "First search, names read into memory: " << QString::number(firstMs, 'f', 1)
            << " ms; held " << QString::number(cacheMb, 'f', 1) << " MB (resident +"
            << QString::number(rssGrowth, 'f', 1) << " MB), limit "
            << QString::number(CacheLimitMb, 'f', 0) << " MB" << Qt::endl;
        out << "Call-sign look-up, HEN (" << runs << " runs, max "
            << QString::number(maxOf(lookups), 'f', 3) << " ms): median "
            << verdict(lookupMs, CallsignTargetMs) << "; CPU median "
            << QString::number(median(lookupsCpu), 'f', 3) << " ms" << Qt::endl;
        out << "Name search \"smith, j\" (" << runs << " runs, max "
            << QString::number(maxOf(names), 'f', 1) << " ms): median "
            << verdict(nameMs, NameTargetMs) << "; CPU median "
            << QString::number(median(namesCpu), 'f', 1) << " ms" << Qt::endl;
        out << "Same rows as SQLite: " << (allSame ? "yes" : "NO") << Qt::endl;

        // Wrong rows outweigh any timing: they exit with 1, like an error, while 3 is kept for
        // correct rows that missed a time or memory bound.
        if (!allSame)
            return 1;
        // Maxima, processor times, the first search and the resident growth are printed but play
        // no part in the result.
        const bool met =
            lookupMs <= CallsignTargetMs && nameMs <= NameTargetMs && cacheMb <= CacheLimitMb;
        return met ? 0 : 3;
    } catch (const Error& e) {
        out << "FAILED: " << e.text() << Qt::endl;
        return 1;
    }
}
