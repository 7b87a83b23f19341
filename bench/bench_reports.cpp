// The club's reports over a big installation's history (10,000 sessions, 200,000 check-ins):
// the statistics of all nets over all dates and of one net over one year (the history read
// from net.db and every figure, table row and chart series computed), the history through the
// net store for a net report, an ICS-309 of 70
// check-ins drawn into a PDF, and the CSV of every check-in written to a file. Prints
// min/median/max of each and whether the targets are met.
//
//   bench_reports [--data DIR] [--templates DIR] [--regenerate] [--runs 5]

#include "benchdata.h"
#include "benchoptions.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "core/data/sqlite.h"
#include "core/reports/csvexport.h"
#include "core/reports/icsforms.h"
#include "core/reports/netreport.h"
#include "core/reports/netstatistics.h"
#include "core/reports/pdftarget.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <vector>

using namespace vandrel;
using namespace vandrel::reports;

namespace {

struct Case
{
    const char* name;
    double targetMs; // 0: a figure to read, with no target
    std::function<void()> run;
};

} // namespace

int main(int argc, char** argv)
{
    // Drawing a PDF needs fonts, which need a GUI application (the offscreen platform will do).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the club's reports over a big "
                                                    "installation's history."));
    parser.addHelpOption();
    bench::InstallationOptions options(parser, QStringLiteral("Timed runs of each case"), 5);
    parser.process(app);
    if (!options.read(parser, out))
        return 2;

    try {
        const QString home = options.ensureInstallation(out);
        data::Connection netDb;
        netDb.openReadOnly(bench::dataDirOf(home) + QStringLiteral("net.db"));

        // The net with most sessions, and the latest year it ran in.
        QList<SessionRecord> probe = readSessionRecords(netDb);
        QMap<QString, int> perNet;
        for (const SessionRecord& s : probe)
            ++perNet[s.net];
        QString busiest;
        for (auto it = perNet.cbegin(); it != perNet.cend(); ++it)
            if (busiest.isEmpty() || it.value() > perNet.value(busiest))
                busiest = it.key();
        int year = 0;
        qsizetype checkins = 0;
        const SessionRecord* seventy = nullptr;
        for (const SessionRecord& s : probe) {
            checkins += s.checkins.size();
            if (s.net == busiest)
                year = std::max(year, s.date.year());
            if (!seventy || s.checkins.size() > seventy->checkins.size())
                seventy = &s;
        }
        SessionRecord formSession = *seventy;
        while (formSession.checkins.size() < 70)
            formSession.checkins.append(formSession.checkins.first());
        formSession.checkins.resize(70);
        out << "history: " << probe.size() << " sessions, " << checkins << " check-ins; "
            << "one net: " << busiest << " (" << perNet.value(busiest) << " sessions), year "
            << year << "\n";

        QTemporaryDir dir;
        int sink = 0; // keeps the results alive
        const std::vector<Case> cases{
            {"reading the history alone", 0,
             [&] {
                 sink += int(readSessionRecords(netDb).size());
             }},
            // What the Net Report window reads once a showing on a shared database: every
            // session through the net store, and the report of one session against it (on
            // net.db it reads the net's sessions the way the statistics do).
            {"net report, history through the net store", 0,
             [&] {
                 data::SqliteRowStore rows(netDb);
                 SystemClock clock;
                 data::NetStore store(rows, clock);
                 const QList<SessionRecord> history = sessionRecordsOf(store);
                 sink += netReportFor(formSession, history, QStringLiteral("W9NCS")).checkins;
             }},
            {"figures alone, all nets and dates", 0,
             [&] {
                 sink += computeStatistics(probe, {}).sessions;
             }},
            {"statistics, all nets and dates", 200,
             [&] {
                 const NetStatistics s = computeStatistics(readSessionRecords(netDb), {});
                 sink += s.sessions + int(s.attendance.size()) + int(s.perMonth.size());
             }},
            {"statistics, one net, one year", 50,
             [&] {
                 const NetStatistics s =
                     computeStatistics(readSessionRecords(netDb, {busiest}),
                                       {{busiest}, QDate(year, 1, 1), QDate(year, 12, 31)});
                 sink += s.sessions + int(s.attendance.size());
             }},
            {"ICS-309 of 70 check-ins, PDF", 200,
             [&] {
                 PdfFileTarget target(dir.filePath(QStringLiteral("ics309.pdf")));
                 sink += layOutIcs309(target.device(),
                                      ics309For(formSession, {}, QStringLiteral("W9NCS"),
                                                QDateTime::currentDateTime()));
             }},
            {"CSV of every check-in", 1000,
             [&] {
                 const QString path = dir.filePath(QStringLiteral("history.csv"));
                 writeCsvFile(path, checkinsCsv(readSessionRecords(netDb), {}));
                 sink += int(QFileInfo(path).size() > 0);
             }},
        };

        bool allMet = true;
        for (const Case& c : cases) {
            std::vector<double> ms;
            for (int i = 0; i < options.runs; ++i) {
                QElapsedTimer t;
                t.start();
                c.run();
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            allMet = bench::writeTimes(out, c.name, bench::stats(ms), c.targetMs) && allMet;
            out << "\n";
        }
        out << "(" << sink << ")\n";
        return allMet ? 0 : 1;
    } catch (const Error& e) {
        out << "bench_reports: " << e.text() << "\n";
        return 2;
    }
}
