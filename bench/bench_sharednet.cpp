// A net logged by several stations on the club's PostgreSQL server, here a private server over
// loopback holding a big installation's net data: how soon a check-in stored at one station is
// shown at the others while they all listen, how long Enter takes at the entering station, and
// start-up on that data. Prints the figures and whether the targets are met.
//
// The stations are processes of their own (this program in its station mode), each a data
// module on the server as the program has it; the station that watches with a whole main
// window is this process. See bench/README.md for why.

#include "benchdata.h"
#include "benchoptions.h"
#include "benchprompter.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/app/runstate.h"
#include "core/app/settings.h"
#include "core/app/shareddb.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/pgsql.h"
#include "core/data/sharedschema.h"
#include "core/data/sqlite.h"
#include "core/data/tablemodel.h"
#include "core/session/checkinentry.h"
#include "core/session/sessionworkflow.h"
#include "gui/app/program.h"
#include "gui/session/mainwindow.h"
#include "gui/session/quicksearchbox.h"
#include "gui/widgets/fieldwidgets.h"
#include "modalguard.h"
#include "pgfixture.h"
#include "pgtestserver.h"
#include "rosterpick.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

using namespace vandrel;
using bench::ModalGuard;
using namespace Qt::StringLiterals;

namespace {

namespace cf = data::field::checkins;
namespace sf = data::field::sessions;

constexpr double PropagationMedianMs = 5;
constexpr double PropagationP99Ms = 20;
// The server's CPU per check-in, whatever the number of stations: each takes the row from the
// notification instead of reading it.
constexpr double ServerCpuPerCheckinMs = 2;
constexpr double EnterMedianMs = 20;
constexpr double StartSeconds = 0.5;
constexpr int WarmUps = 3;
// A check-in not shown within this long after the last one was written counts as lost.
constexpr qint64 GraceNs = 3'000'000'000;

constexpr const char* ChildArgument = "--station-child";
// The login role the stations use, made with the SQL the program gives an administrator.
const QString StationRole = u"net_station"_s;
const QString Database = u"net"_s;

// One clock for every process of the machine (CLOCK_MONOTONIC), so that a station's times can
// be set against another's.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double msBetween(qint64 from, qint64 to)
{
    return static_cast<double>(to - from) / 1e6;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

QString ms(double v, int decimals = 1)
{
    return QString::number(v, 'f', decimals) + u" ms"_s;
}

// Runs the event loop for that long: what arrives meanwhile is handled as it arrives.
void pumpFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds; check() throws when something it waits for failed.
template <typename Done, typename Check>
void waitUntil(Done done, Check check, int timeoutMs, const QString& what)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        check();
        if (deadline.hasExpired())
            throw Error(what + u" did not happen within %1 s"_s.arg(timeoutMs / 1000));
        pumpFor(20);
    }
}

// What a station did: its check-ins (k is the check-in's place in the run) and the check-ins
// of others its cursor took in.
struct WriteMark
{
    int k = 0;
    qint64 t0 = 0, t1 = 0;
    QString problem; // empty when it was checked in
};

struct Receipt
{
    qint64 at = 0;
    QString call;
};

struct StationReport
{
    double cpu = 0; // CPU seconds of its process since it was ready
    std::vector<WriteMark> writes;
    std::vector<Receipt> receipts;
};

// One simulated station: a data module on the shared database as the program has it, with a
// model over its check-ins as the check-in grid has, checking people in through the path of
// Enter in the Quick Search box. Every check-in its cursor takes in from elsewhere is noted
// with the moment the cursor announced it.
class Station
{
public:
    Station(const AppPaths& paths, const QString& sessionId)
        : m_dm(paths, m_clock), m_entry(m_dm, m_run, m_clock),
          m_grid(
              &m_dm.checkins,
              {{u"Callsign"_s, cf::callsign}, {u"Name"_s, cf::name}, {u"Location"_s, cf::location}})
    {
        m_dm.openDatabases();
        if (!m_dm.isShared())
            throw Error(paths.dataDir + u" is not on the shared database: "_s +
                        m_dm.sharedNotice());
        // The whole roster, as the read-ahead after the first show has it.
        m_dm.members.rowCount();
        // The operator joins the net the net control station started: the newest session.
        if (m_dm.sessions.text(sf::id) != sessionId)
            throw Error(u"the newest session is "_s + m_dm.sessions.text(sf::id) +
                        u", not the net's "_s + sessionId);
        m_run.currentSessionId = sessionId;
        m_run.service = licence::Service::Ham;
        // After the grid's model, so that a row is noted once the grid has it.
        QObject::connect(&m_dm.checkins, &data::TableCursor::rowInserted, &m_dm, [this](int row) {
            // The station's own new row is announced empty, before its values are set.
            const QString call = m_dm.checkins.valueAt(row, cf::callsign).toString();
            if (!call.isEmpty())
                m_receipts.push_back({nowNs(), call});
        });
        m_cpu0 = processCpuSeconds();
    }

    // Checks item ("CALL=Name") in at that moment, as Enter does after the call sign was typed
    // and completed to the roster entry.
    void scheduleWrite(int k, qint64 atNs, const QString& item)
    {
        const qint64 waitMs = std::max<qint64>(0, (atNs - nowNs()) / 1'000'000);
        QTimer::singleShot(std::chrono::milliseconds(waitMs), Qt::PreciseTimer, &m_dm,
                           [this, k, item] { write(k, item); });
    }

    QStringList report() const
    {
        QStringList lines{u"C "_s + QString::number(processCpuSeconds() - m_cpu0, 'f', 6)};
        for (const WriteMark& w : m_writes)
            lines << u"W %1 %2 %3 %4"_s.arg(w.k).arg(w.t0).arg(w.t1).arg(w.problem);
        for (const Receipt& r : m_receipts)
            lines << u"R %1 %2"_s.arg(r.at).arg(r.call);
        return lines;
    }

private:
    void write(int k, const QString& item)
    {
        WriteMark w{k, nowNs(), 0, {}};
        try {
            const CheckinEntry::Outcome o =
                m_entry.checkIn(bench::rosterPick(m_dm, item), item.section(u'=', 0, 0));
            if (o.result != CheckinEntry::Result::Added)
                w.problem = o.message.isEmpty() ? u"not checked in"_s : o.message;
        } catch (const Error& e) {
            w.problem = e.text();
        }
        w.t1 = nowNs();
        w.problem.replace(u'\n', u' ');
        m_writes.push_back(w);
    }

    SystemClock m_clock;
    RunState m_run;
    data::DataModule m_dm;
    CheckinEntry m_entry;
    data::TableModel m_grid;
    std::vector<WriteMark> m_writes;
    std::vector<Receipt> m_receipts;
    double m_cpu0 = 0;
};

StationReport parseReport(const QStringList& lines, const QString& who)
{
    StationReport r;
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ');
        bool ok = f.size() >= 2;
        if (ok && f[0] == u"C")
            r.cpu = f[1].toDouble(&ok);
        else if (ok && f[0] == u"W" && f.size() >= 4) {
            bool a = false, b = false, c = false;
            r.writes.push_back({f[1].toInt(&a), f[2].toLongLong(&b), f[3].toLongLong(&c),
                                f.mid(4).join(u' ').trimmed()});
            ok = a && b && c;
        } else if (ok && f[0] == u"R" && f.size() == 3)
            r.receipts.push_back({f[1].toLongLong(&ok), f[2]});
        else
            ok = false;
        if (!ok)
            throw Error(who + u" reported a line not understood: "_s + line);
    }
    return r;
}

// The station mode: one station in this process, told what to check in on standard input
// ("w <k> <monotonic ns> <item>", "report"), telling what it did on standard output ("ready",
// then after "report" the report's lines and "end"). It ends when its input is closed.
int childStation(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        out << "error station mode needs a home, the templates' folder and a session" << Qt::endl;
        return 1;
    }
    try {
        Station station(AppPaths::compute(args[3], args[2]), args[4]);
        out << "ready" << Qt::endl;
        QByteArray pending;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[65536];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            pending.append(buffer, n);
            for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n')) {
                const QString line = QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
                const QStringList f = line.split(u' ');
                if (f.size() >= 4 && f[0] == u"w") {
                    station.scheduleWrite(f[1].toInt(), f[2].toLongLong(), f.mid(3).join(u' '));
                } else if (line == u"report") {
                    for (const QString& l : station.report())
                        out << l << '\n';
                    out << "end" << Qt::endl;
                } else {
                    out << "error unknown command: " << line << Qt::endl;
                }
            }
        });
        return app.exec();
    } catch (const Error& e) {
        out << "error " << QString(e.text()).replace(u'\n', u' ') << Qt::endl;
        return 1;
    }
}

// A station in a process of its own, seen from here.
class RemoteStation
{
public:
    RemoteStation(const QString& home, const QString& templates, const QString& sessionId)
        : m_name(QDir(home).dirName())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({QString::fromLatin1(ChildArgument), home, templates, sessionId});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { read(); });
        m_process.start();
    }
    ~RemoteStation()
    {
        // Its input closed, the station ends of itself.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }
    RemoteStation(const RemoteStation&) = delete;
    RemoteStation& operator=(const RemoteStation&) = delete;

    void send(const QString& line) { m_process.write(line.toUtf8() + '\n'); }
    bool ready() const { return m_ready; }
    bool ended() const { return m_ended; }
    const QStringList& reportLines() const { return m_report; }
    const QString& name() const { return m_name; }

    // Throws when the station said it failed or its process is gone.
    void check() const
    {
        if (!m_error.isEmpty())
            throw Error(m_name + u": "_s + m_error);
        if (m_process.state() == QProcess::NotRunning)
            throw Error(m_name + u": the station's process ended (exit code %1)"_s.arg(
                                     m_process.exitCode()));
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype nl = m_buffer.indexOf('\n'); nl >= 0; nl = m_buffer.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
            if (line.startsWith(u"error "))
                m_error = line.mid(6);
            else if (!m_ready && line == u"ready")
                m_ready = true;
            else if (line == u"end")
                m_ended = true;
            else
                m_report << line;
        }
    }

    QString m_name;
    QProcess m_process;
    QByteArray m_buffer;
    bool m_ready = false;
    bool m_ended = false;
    QString m_error;
    QStringList m_report;
};

// The simulated stations: processes of their own, or, to show what that changes, data
// modules in this process on its one event loop.
class Fleet
{
public:
    Fleet(bool inProcess, const QStringList& homes, const QString& templates,
          const QString& sessionId)
    {
        for (const QString& home : homes) {
            if (inProcess)
                m_local.push_back(
                    std::make_unique<Station>(AppPaths::compute(templates, home), sessionId));
            else
                m_remote.push_back(std::make_unique<RemoteStation>(home, templates, sessionId));
        }
        waitUntil(
            [this] {
                return std::all_of(m_remote.begin(), m_remote.end(),
                                   [](const auto& s) { return s->ready(); });
            },
            [this] { check(); }, 120'000, u"the stations' start"_s);
    }

    int size() const
    {
        return static_cast<int>(m_local.empty() ? m_remote.size() : m_local.size());
    }
    bool inProcess() const { return !m_local.empty(); }

    void check() const
    {
        for (const auto& s : m_remote)
            s->check();
    }

    void scheduleWrite(int station, int k, qint64 atNs, const QString& item)
    {
        if (inProcess())
            m_local[static_cast<std::size_t>(station)]->scheduleWrite(k, atNs, item);
        else
            m_remote[static_cast<std::size_t>(station)]->send(
                u"w %1 %2 %3"_s.arg(k).arg(atNs).arg(item));
    }

    std::vector<StationReport> reports()
    {
        std::vector<StationReport> out;
        if (inProcess()) {
            for (std::size_t i = 0; i < m_local.size(); ++i)
                out.push_back(parseReport(m_local[i]->report(), u"station %1"_s.arg(i + 1)));
            return out;
        }
        for (const auto& s : m_remote)
            s->send(u"report"_s);
        waitUntil(
            [this] {
                return std::all_of(m_remote.begin(), m_remote.end(),
                                   [](const auto& s) { return s->ended(); });
            },
            [this] { check(); }, 60'000, u"the stations' reports"_s);
        for (const auto& s : m_remote)
            out.push_back(parseReport(s->reportLines(), s->name()));
        return out;
    }

private:
    std::vector<std::unique_ptr<Station>> m_local;
    std::vector<std::unique_ptr<RemoteStation>> m_remote;
};

// CPU seconds of each process of the server: the postmaster, with the children that ended,
// and every child alive.
std::map<qint64, double> serverCpu(qint64 postmaster)
{
    std::map<qint64, double> cpu;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile file(u"/proc/"_s + entry + u"/stat"_s);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The command name in parentheses may hold spaces: the fields follow its last ")".
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> f = stat.mid(close + 2).split(' ');
        if (f.size() < 15)
            continue;
        const double own = static_cast<double>(f[11].toLongLong() + f[12].toLongLong()) / tick;
        if (pid == postmaster)
            cpu[pid] = own + static_cast<double>(f[13].toLongLong() + f[14].toLongLong()) / tick;
        else if (f[1].toLongLong() == postmaster)
            cpu[pid] = own;
    }
    return cpu;
}

// The server's CPU over a stretch, by kind of connection.
struct ServerShare
{
    double rows = 0;      // the stations' row connections
    double listeners = 0; // their listening connections
    double rest = 0;      // the postmaster, the WAL writer and the other workers, this program's
};

ServerShare serverShare(const std::map<qint64, double>& before,
                        const std::map<qint64, double>& after, data::PgConnection& admin)
{
    QSet<qint64> rows, listeners;
    const data::PgResult r = admin.exec(u"SELECT pid, query LIKE 'LISTEN%' FROM pg_stat_activity "
                                        u"WHERE usename = $1"_s,
                                        {StationRole});
    for (int i = 0; i < r.rows(); ++i)
        (r.value(i, 1).toBool() ? listeners : rows).insert(r.value(i, 0).toLongLong());
    ServerShare share;
    for (const auto& [pid, cpu] : after) {
        const auto was = before.find(pid);
        const double used = cpu - (was == before.end() ? 0.0 : was->second);
        (rows.contains(pid)        ? share.rows
         : listeners.contains(pid) ? share.listeners
                                   : share.rest) += used;
    }
    return share;
}

// The club's database on the private server: the shared tables, and a station role made with
// the SQL the program gives an administrator, its password in a password file of its own.
void prepareClub(test::PgTestServer& server, const QString& dir, int stations)
{
    // Two connections a station, a reader for the roster's read-ahead, this program's.
    const int needed = 3 * stations + 20;
    QString error;
    if (needed > 100) {
        error = server.runSql(u"ALTER SYSTEM SET max_connections = %1"_s.arg(needed));
        if (error.isEmpty()) {
            server.stop();
            error = server.start();
        }
    }
    if (error.isEmpty())
        error = server.runSql(u"CREATE DATABASE "_s + Database);
    if (!error.isEmpty())
        throw Error(u"preparing the server: "_s + error);
    {
        data::PgConnection admin;
        admin.open(server.superuserSettings(Database));
        data::migrateShared(admin);
    }
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    error = server.runSql(data::sharedRoleSql(StationRole, Database), Database);
    if (error.isEmpty())
        error =
            server.runSql(u"ALTER ROLE "_s + StationRole + u" PASSWORD '"_s + password + u"'"_s);
    if (!error.isEmpty())
        throw Error(u"making the station role: "_s + error);
    QFile pass(dir + u"/pgpass"_s);
    if (!pass.open(QIODevice::WriteOnly) ||
        pass.write(u"127.0.0.1:%1:%2:%3:%4\n"_s.arg(server.port())
                       .arg(Database, StationRole, password)
                       .toUtf8()) < 0 ||
        !pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw IoError(pass.fileName() + u": "_s + pass.errorString());
    pass.close();
    qputenv("PGPASSFILE", QFile::encodeName(pass.fileName()));
}

// Moves the installation's net data onto the server as an administrator moving a club there
// would: one transaction, many rows per INSERT, the change triggers off (nobody listens yet),
// then the planner's statistics (the private server runs no autovacuum).
void loadNetData(data::PgConnection& admin, const QString& netDb, QTextStream& out)
{
    constexpr int BatchRows = 1000;
    const qint64 t0 = nowNs();
    data::Connection source;
    source.openReadOnly(netDb);
    admin.begin();
    try {
        admin.exec(u"SET LOCAL session_replication_role = replica"_s);
        const std::pair<QString, QList<data::FieldDef>> tables[] = {
            {data::field::members::table, data::memberFields()},
            {data::field::nets::table, data::netFields()},
            {data::field::sessions::table, data::sessionFields()},
            {data::field::checkins::table, data::checkinFields()}};
        for (const auto& [table, fields] : tables) {
            QStringList from, to;
            for (const data::FieldDef& f : fields) {
                from << data::quotedName(f.name);
                to << data::quotedName(f.name.toLower());
            }
            const int width = static_cast<int>(fields.size());
            const QString insert = u"INSERT INTO "_s + data::quotedName(table) + u" ("_s +
                                   to.join(u", "_s) + u") VALUES "_s;
            data::Statement rows(source, u"SELECT "_s + from.join(u", "_s) + u" FROM "_s +
                                             data::quotedName(table) + u" ORDER BY rowid"_s);
            QVariantList values;
            int batch = 0;
            qint64 total = 0;
            const auto flush = [&] {
                QStringList tuples;
                for (int r = 0; r < batch; ++r) {
                    QStringList marks;
                    for (int c = 0; c < width; ++c)
                        marks << u'$' + QString::number(r * width + c + 1);
                    tuples << u'(' + marks.join(u", "_s) + u')';
                }
                admin.exec(insert + tuples.join(u", "_s), values);
                values.clear();
                batch = 0;
            };
            while (rows.step()) {
                for (int c = 0; c < width; ++c)
                    values << rows.column(c);
                ++total;
                if (++batch == BatchRows)
                    flush();
            }
            if (batch > 0)
                flush();
            const qint64 stored =
                admin.scalar(u"SELECT count(*) FROM "_s + data::quotedName(table)).toLongLong();
            if (stored != total)
                throw Error(table + u": %1 rows read, %2 stored"_s.arg(total).arg(stored));
            out << "  " << table << ": " << total << " rows" << Qt::endl;
        }
        admin.commit();
    } catch (...) {
        admin.rollback();
        throw;
    }
    admin.exec(u"ANALYZE"_s);
    out << "  loaded in " << QString::number(msBetween(t0, nowNs()) / 1000, 'f', 1) << " s"
        << Qt::endl;
}

// A home whose data directory holds the settings (so that start-up asks nothing), the
// installation's licence data and, for a station of the club, the choice of the server.
QString makeHome(const QString& home, const QString& templates, const QString& fccFrom,
                 const SharedDbSettings* server)
{
    const AppPaths paths = AppPaths::compute(templates, home);
    if (!QDir().mkpath(paths.dataDir))
        throw IoError(u"Unable to create "_s + paths.dataDir);
    if (!fccFrom.isEmpty() && !QFile::copy(fccFrom, paths.file(u"fcc.db"_s)))
        throw IoError(u"Unable to copy "_s + fccFrom + u" to "_s + paths.file(u"fcc.db"_s));
    RunState run;
    Settings settings(paths, run);
    settings.loadcfg();
    settings.record().orgname = SettingsRecord::fit(u"Benchmark Amateur Radio Club"_s);
    settings.save();
    if (server)
        saveSharedDbChoice(paths, {true, *server});
    return home;
}

void waitForFirstShow(gui::MainWindow& mainfrm, const bench::RecordingPrompter& prompter,
                      const ModalGuard& guard)
{
    const QDeadlineTimer deadline(60'000);
    while (!mainfrm.formShown()) {
        if (!guard.opened().isEmpty() || !prompter.said.isEmpty())
            throw Error(u"start-up opened "_s + guard.opened().join(u", "_s) + u" or said: "_s +
                        prompter.said.join(u" | "_s));
        if (deadline.hasExpired())
            throw Error(u"start-up did not finish within a minute"_s);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A started program whose main window has been shown, for the net's control station.
struct RunningProgram
{
    RunningProgram(const QString& home, const AppPaths& paths, const Clock& clock)
    {
        qputenv("HOME", QFile::encodeName(home));
        program = std::make_unique<gui::Program>(paths, QStringList{u"vandrel"_s}, clock, prompter);
        program->mainWindow().show();
        waitForFirstShow(program->mainWindow(), prompter, guard);
    }
    gui::MainWindow& mainfrm() const { return program->mainWindow(); }
    data::DataModule& dm() const { return program->dataModule(); }

    bench::RecordingPrompter prompter;
    ModalGuard guard;
    std::unique_ptr<gui::Program> program;
};

struct StartTimes
{
    std::vector<double> dataModule; // creation, openDatabases, the first rows
    std::vector<double> connect;    // one connection opened
    std::vector<double> shown;      // the program until the main window's first show is done
    std::vector<double> roster;     // ... until the Quick Search list holds the whole roster
    std::vector<double> localShown; // the same installation on its own net.db
};

// A data module opened on the shared database with what the main window shows first: the
// newest session, its check-ins and the first people.
double timeDataModule(const AppPaths& paths, const Clock& clock, int checkinsPerSession)
{
    const qint64 t0 = nowNs();
    auto dm = std::make_unique<data::DataModule>(paths, clock);
    dm->openDatabases();
    const QString session = dm->sessions.text(sf::id);
    const int checkins = dm->checkins.rowCount();
    const int people = dm->members.fetchedCount();
    const double took = msBetween(t0, nowNs());
    if (!dm->isShared())
        throw Error(u"the data module is not on the shared database: "_s + dm->sharedNotice());
    if (session.isEmpty() || checkins != checkinsPerSession || people == 0)
        throw Error(u"the first rows are not those loaded: session %1, %2 check-ins, %3 people"_s
                        .arg(session)
                        .arg(checkins)
                        .arg(people));
    return took;
}

// One start of the whole program, as bench_startup's start inside this process: from creating
// the program to the end of the main window's first show, then until the roster is whole.
std::pair<double, double> timeProgram(const QString& home, const AppPaths& paths,
                                      const Clock& clock, bool shared)
{
    std::pair<double, double> took;
    {
        const qint64 t0 = nowNs();
        RunningProgram running(home, paths, clock);
        took.first = msBetween(t0, nowNs()) / 1000;
        running.mainfrm().srcbox->prepare();
        took.second = msBetween(t0, nowNs()) / 1000;
        if (running.dm().isShared() != shared)
            throw Error(u"the program started on the wrong database"_s);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return took;
}

StartTimes timeStarts(int runs, const QString& home, const AppPaths& paths,
                      const SharedDbSettings& shared, const QString& bigHome,
                      const QString& templates, const Clock& clock)
{
    StartTimes t;
    const AppPaths bigPaths = AppPaths::compute(templates, bigHome);
    const int perSession = bench::Volume{}.checkinsPerSession;
    for (int r = 0; r < runs; ++r) {
        const bool counted = r > 0; // the first fills caches
        const double dm = timeDataModule(paths, clock, perSession);
        const qint64 c0 = nowNs();
        {
            data::PgConnection conn;
            conn.open(shared);
        }
        const double connect = msBetween(c0, nowNs());
        const auto [shown, roster] = timeProgram(home, paths, clock, true);
        const double local = timeProgram(bigHome, bigPaths, clock, false).first;
        if (counted) {
            t.dataModule.push_back(dm);
            t.connect.push_back(connect);
            t.shown.push_back(shown);
            t.roster.push_back(roster);
            t.localShown.push_back(local);
        }
    }
    return t;
}

QString line(const QString& label, const bench::Stats& st, const QString& unit, int decimals)
{
    const auto f = [&](double v) -> QString {
        return QString::number(v, 'f', decimals) + unit;
    };
    return u"  %1 min %2  median %3  max %4"_s.arg(label, -64)
        .arg(f(st.min), f(st.median), f(st.max));
}

QString percentiles(const QString& label, const std::vector<double>& v)
{
    const bench::Stats st = bench::stats(v);
    return u"  %1 %2  median %3  99th percentile %4  max %5"_s.arg(label, -40)
        .arg(st.count, 6)
        .arg(ms(st.median), 9)
        .arg(ms(bench::percentile(v, 0.99)), 9)
        .arg(ms(st.max), 9);
}

// Call signs of active HEN licences that nobody on the roster has.
QStringList licencesOffRoster(const QString& fccDb, const QSet<QString>& rosterCalls, int count)
{
    return bench::activeLicences(
        fccDb, count, [&rosterCalls](const QString& call) { return rosterCalls.contains(call); });
}

struct Options
{
    int runs = 0;
    QString root, templates;
    bool regenerate = false;
    bench::Volume volume;
    int stations = 20;
    double seconds = 60;
    double rate = 5;
    int enters = 50;
    bool inProcess = false;
};

int run(const Options& o, QTextStream& out)
{
    bool met = true;
    const auto verdict = [&met](bool ok) {
        met = met && ok;
        return ok ? "met" : "NOT met";
    };
    const QString bigHome =
        bench::ensureBigInstallation(o.root, o.templates, o.regenerate, out, o.volume);
    const QString bigData = bench::dataDirOf(bigHome);
    QTemporaryDir tmp(o.root + u"/sharednet-XXXXXX"_s);
    if (!tmp.isValid())
        throw IoError(u"Unable to create a folder in "_s + o.root);

    if (const QString why = test::PgTestServer::unavailableReason(); !why.isEmpty())
        throw Error(why);
    out << "Starting a private PostgreSQL server on 127.0.0.1..." << Qt::endl;
    test::PgTestServer server;
    if (const QString error = server.start(); !error.isEmpty())
        throw Error(error);
    test::useServerEnvironment(server);
    prepareClub(server, tmp.path(), o.stations);
    data::PgConnection admin;
    admin.open(server.superuserSettings(Database));
    out << "Loading the installation's net data:" << Qt::endl;
    loadNetData(admin, bigData + u"net.db"_s, out);

    // Stations reach the server over TCP to 127.0.0.1 with TLS and a password, as a club's
    // stations reach theirs over the network.
    const SharedDbSettings shared{u"127.0.0.1"_s, server.port(), Database, StationRole};
    {
        data::PgConnection probe;
        probe.open(shared);
        if (!probe.scalar(u"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"_s).toBool())
            throw Error(u"the stations' connection does not use TLS"_s);
    }
    const QString mainHome =
        makeHome(tmp.path() + u"/control"_s, o.templates, bigData + u"fcc.db"_s, &shared);
    const AppPaths mainPaths = AppPaths::compute(o.templates, mainHome);
    const SystemClock clock;

    // Start-up.
    out << Qt::endl
        << "Timing start-up on the shared database (" << o.runs
        << " starts of each kind, the first a warm-up)..." << Qt::endl;
    const StartTimes starts =
        timeStarts(o.runs, mainHome, mainPaths, shared, bigHome, o.templates, clock);
    const bench::Stats shownStats = bench::stats(starts.shown);
    out << line(u"data module created and opened, first rows read:"_s,
                bench::stats(starts.dataModule), u" ms"_s, 1)
        << Qt::endl
        << line(u"  of which one connection opened (TCP, TLS, password):"_s,
                bench::stats(starts.connect), u" ms"_s, 1)
        << Qt::endl
        << line(u"program created until the main window's first show is done:"_s, shownStats,
                u" s"_s, 3)
        << Qt::endl
        << line(u"  ... until the Quick Search list holds the whole roster:"_s,
                bench::stats(starts.roster), u" s"_s, 3)
        << Qt::endl
        << line(u"  the same installation on its own net.db, for comparison:"_s,
                bench::stats(starts.localShown), u" s"_s, 3)
        << Qt::endl;
    const bool startMet = shownStats.median <= StartSeconds;
    out << "target median <= " << StartSeconds << " s to the main window: " << verdict(startMet)
        << Qt::endl;

    // The net control station starts the net; the other stations join it.
    RunningProgram control(mainHome, mainPaths, clock);
    gui::MainWindow& mainfrm = control.mainfrm();
    data::DataModule& dm = control.dm();
    mainfrm.srcbox->prepare();
    if (dm.nets.isEmpty())
        throw Error(u"the installation has no nets"_s);
    dm.nets.first();
    const QString sessionId = mainfrm.workflow().startSession(
        dm.nets.text(u"name"_s), dm.nets.text(u"controller"_s), u"HAM"_s);
    mainfrm.refocus();
    QCoreApplication::processEvents();

    // Roster entries with call signs of their own, in a fixed random order: the first for the
    // stations to check in, the next for Enter at the control station.
    const int count = std::max(1, qRound(o.seconds * o.rate));
    const int entersTotal = WarmUps + o.enters;
    QStringList items;
    QSet<QString> rosterCalls;
    for (const QString& item : dm.quickSearchItems()) {
        const QString call = item.section(u'=', 0, 0).toUpper();
        if (!rosterCalls.contains(call))
            items << item;
        rosterCalls.insert(call);
    }
    std::shuffle(items.begin(), items.end(), std::mt19937_64(5));
    if (items.size() < count + entersTotal)
        throw Error(
            u"the roster has too few call signs for %1 check-ins"_s.arg(count + entersTotal));

    const int writers = o.stations - 1;
    out << Qt::endl
        << "Starting " << writers << " stations "
        << (o.inProcess ? "as data modules in this process" : "in processes of their own")
        << ", each a data module on the server, and this program's main window makes " << o.stations
        << "..." << Qt::endl;
    QStringList homes;
    for (int i = 0; i < writers; ++i)
        homes << makeHome(tmp.path() + u"/station-%1"_s.arg(i + 1), o.templates, {}, &shared);
    const qint64 f0 = nowNs();
    Fleet fleet(o.inProcess, homes, o.templates, sessionId);
    out << "  all connected and listening after "
        << QString::number(msBetween(f0, nowNs()) / 1000, 'f', 1) << " s" << Qt::endl;

    // Propagation: check-ins at the rate, written by the stations in turn.
    std::vector<Receipt> controlReceipts;
    const QMetaObject::Connection probe = QObject::connect(
        &dm.checkins, &data::TableCursor::rowInserted, &dm, [&dm, &controlReceipts](int row) {
            const QString call = dm.checkins.valueAt(row, cf::callsign).toString();
            if (!call.isEmpty())
                controlReceipts.push_back({nowNs(), call});
        });
    const qint64 periodNs = static_cast<qint64>(1e9 / o.rate);
    out << "Checking in " << count << " roster entries, " << o.rate << " a second for "
        << QString::number(static_cast<double>(count) / o.rate, 'f', 0)
        << " s, each at the next station in turn..." << Qt::endl;
    admin.exec(u"SELECT 1"_s); // its own backend exists before the first reading
    const auto cpuBefore = serverCpu(server.processId());
    const double controlCpu0 = processCpuSeconds();
    const qint64 start = nowNs() + 1'000'000'000;
    for (int k = 0; k < count; ++k)
        fleet.scheduleWrite(k % writers, k, start + k * periodNs, items[k]);
    const qint64 end = start + (count - 1) * periodNs + GraceNs;
    while (nowNs() < end) {
        fleet.check();
        pumpFor(50);
    }
    const auto cpuAfter = serverCpu(server.processId());
    const double controlCpu = processCpuSeconds() - controlCpu0;
    QObject::disconnect(probe);
    const ServerShare share = serverShare(cpuBefore, cpuAfter, admin);
    const std::vector<StationReport> reports = fleet.reports();

    // Each check-in from Enter at its station to its row announced at every other station.
    struct Sent
    {
        int station = -1;
        qint64 t0 = 0;
    };
    std::vector<Sent> sent(static_cast<std::size_t>(count));
    QHash<QString, int> kOf;
    std::vector<double> writerEnter;
    for (int s = 0; s < writers; ++s)
        for (const WriteMark& w : reports[static_cast<std::size_t>(s)].writes) {
            if (w.k < 0 || w.k >= count)
                throw Error(
                    u"station %1 reported check-in %2 of %3"_s.arg(s + 1).arg(w.k).arg(count));
            if (!w.problem.isEmpty())
                throw Error(u"station %1 could not check in %2: %3"_s.arg(s + 1).arg(items[w.k],
                                                                                     w.problem));
            sent[static_cast<std::size_t>(w.k)] = {s, w.t0};
            kOf[items[w.k].section(u'=', 0, 0).toUpper()] = w.k;
            writerEnter.push_back(msBetween(w.t0, w.t1));
        }
    if (static_cast<int>(kOf.size()) != count)
        throw Error(u"%1 of %2 check-ins were made"_s.arg(kOf.size()).arg(count));
    const auto latencies = [&](const std::vector<Receipt>& receipts, int self,
                               std::vector<double>& into) {
        std::vector<qint64> seen(static_cast<std::size_t>(count), 0);
        for (const Receipt& r : receipts) {
            const int k = kOf.value(r.call.toUpper(), -1);
            if (k >= 0 && seen[static_cast<std::size_t>(k)] == 0)
                seen[static_cast<std::size_t>(k)] = r.at;
        }
        int missing = 0;
        for (int k = 0; k < count; ++k) {
            const Sent& s = sent[static_cast<std::size_t>(k)];
            if (s.station == self)
                continue;
            if (seen[static_cast<std::size_t>(k)] == 0)
                ++missing;
            else
                into.push_back(msBetween(s.t0, seen[static_cast<std::size_t>(k)]));
        }
        return missing;
    };
    std::vector<double> atControl, atAll;
    int missing = latencies(controlReceipts, -1, atControl);
    atAll = atControl;
    double stationCpu = 0;
    for (int s = 0; s < writers; ++s) {
        missing += latencies(reports[static_cast<std::size_t>(s)].receipts, s, atAll);
        stationCpu += reports[static_cast<std::size_t>(s)].cpu;
    }

    out << Qt::endl
        << "Propagation: " << count << " check-ins, each from Enter at its station until the row "
        << "is announced by the check-in cursor of every other station:" << Qt::endl
        << percentiles(u"at the control station (main window):"_s, atControl) << Qt::endl
        << percentiles(u"at every station:"_s, atAll) << Qt::endl
        << "  not shown within " << GraceNs / 1'000'000'000 << " s: " << missing << Qt::endl;
    const bool propagationMet = missing == 0 && bench::stats(atAll).median <= PropagationMedianMs &&
                                bench::percentile(atAll, 0.99) <= PropagationP99Ms;
    out << "target median <= " << PropagationMedianMs
        << " ms and 99th percentile <= " << PropagationP99Ms
        << " ms at every station: " << verdict(propagationMet) << Qt::endl;
    const bench::Stats writerStats = bench::stats(writerEnter);
    out << "  Enter at the writing station, until stored: median " << ms(writerStats.median, 2)
        << "  max " << ms(writerStats.max, 2) << Qt::endl;
    const double serverTotal = share.rows + share.listeners + share.rest;
    const auto perCheckin = [&](double seconds) {
        return ms(seconds * 1000 / count, 2);
    };
    out << "Server CPU meanwhile: " << QString::number(serverTotal, 'f', 2) << " s, "
        << perCheckin(serverTotal) << " per check-in (at " << o.rate << " a second "
        << QString::number(serverTotal * 100 / count * o.rate, 'f', 1)
        << "% of one core):" << Qt::endl
        << "  stations' row connections (the INSERT, any station's read of a row): "
        << perCheckin(share.rows) << Qt::endl
        << "  stations' listening connections (the notification to " << o.stations
        << " listeners): " << perCheckin(share.listeners) << Qt::endl
        << "  the rest (postmaster, WAL writer, other workers): " << perCheckin(share.rest)
        << Qt::endl
        << "target server CPU per check-in <= " << ServerCpuPerCheckinMs
        << " ms: " << verdict(serverTotal * 1000 / count <= ServerCpuPerCheckinMs) << Qt::endl;
    if (!fleet.inProcess())
        out << "Station CPU per check-in: " << perCheckin(stationCpu / writers)
            << " at a simulated station (its process), " << perCheckin(controlCpu)
            << " at the control station (this whole process)" << Qt::endl;

    // Enter at the control station while the others listen.
    out << Qt::endl
        << "Timing Enter at the control station, " << o.enters << " of each kind, while " << writers
        << " stations listen..." << Qt::endl;
    const QStringList licences = licencesOffRoster(bigData + u"fcc.db"_s, rosterCalls, entersTotal);
    data::TableModel* grid = mainfrm.chkgrid->tableModel();
    const auto enter = [&](const QString& item, const QString& typed, CheckinEntry::Result want,
                           std::vector<double>* into) {
        const int before = grid->rowCount();
        const qint64 t0 = nowNs();
        const CheckinEntry::Outcome outcome =
            mainfrm.checkinEntry().checkIn(bench::rosterPick(mainfrm.dataModule(), item), typed);
        QCoreApplication::processEvents();
        const double took = msBetween(t0, nowNs());
        const int rows = grid->rowCount();
        const QString shown =
            rows > 0 ? grid->data(grid->index(rows - 1, 0), Qt::DisplayRole).toString() : QString();
        if (outcome.result != want || rows != before + 1 ||
            shown.compare(typed, Qt::CaseInsensitive) != 0)
            throw Error(u"Enter for %1: \"%2\", %3 new rows, the last shows %4"_s.arg(
                typed, outcome.message, QString::number(rows - before), shown));
        if (into)
            into->push_back(took);
    };
    std::vector<double> rosterEnter, licenceEnter;
    for (int k = 0; k < entersTotal; ++k) {
        const QString& item = items[count + k];
        enter(item, item.section(u'=', 0, 0), CheckinEntry::Result::Added,
              k < WarmUps ? nullptr : &rosterEnter);
    }
    for (int k = 0; k < entersTotal; ++k)
        enter({}, licences[k], CheckinEntry::Result::AddedNewUser,
              k < WarmUps ? nullptr : &licenceEnter);
    pumpFor(500); // the last ones reach the other stations
    fleet.check();
    const qint64 stored =
        admin.scalar(u"SELECT count(*) FROM checkin WHERE session = $1"_s, {sessionId})
            .toLongLong();
    if (stored != count + 2 * entersTotal)
        throw Error(u"%1 check-ins stored, expected %2"_s.arg(stored).arg(count + 2 * entersTotal));
    const bench::Stats rosterStats = bench::stats(rosterEnter);
    const bench::Stats licenceStats = bench::stats(licenceEnter);
    out << "  roster entry:                       median " << ms(rosterStats.median, 2) << "  max "
        << ms(rosterStats.max, 2) << Qt::endl
        << "  licence found in HEN (new User):    median " << ms(licenceStats.median, 2) << "  max "
        << ms(licenceStats.max, 2) << Qt::endl;
    const bool enterMet =
        rosterStats.median <= EnterMedianMs && licenceStats.median <= EnterMedianMs;
    out << "target median <= " << EnterMedianMs << " ms for each: " << verdict(enterMet)
        << Qt::endl;
    return met ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], ChildArgument) == 0)
        return childStation(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Times a net on a shared PostgreSQL database: a check-in shown at the other stations, "
        u"Enter at the entering station, and start-up."_s);
    parser.addHelpOption();
    bench::InstallationOptions installation(
        parser, u"Starts of each kind, the first of which is a discarded warm-up"_s, 11);
    const QCommandLineOption stationsOpt(u"stations"_s,
                                         u"Stations on the server, the main window's among them "
                                         u"(default 20)."_s,
                                         u"n"_s, u"20"_s);
    const QCommandLineOption secondsOpt(
        u"seconds"_s, u"How long the stations check people in (default 60)."_s, u"s"_s, u"60"_s);
    const QCommandLineOption rateOpt(u"rate"_s, u"Check-ins a second (default 5)."_s, u"n"_s,
                                     u"5"_s);
    const QCommandLineOption entersOpt(
        u"enters"_s, u"Measured Enters of each kind at the control station (default 50)."_s, u"n"_s,
        u"50"_s);
    const QCommandLineOption inProcessOpt(
        u"one-process"_s, u"Run the simulated stations in this process, on its event loop."_s);
    parser.addOptions({stationsOpt, secondsOpt, rateOpt, entersOpt, inProcessOpt});
    parser.process(app);
    if (!installation.read(parser, out, 2))
        return 1;
    Options o;
    o.runs = installation.runs;
    o.root = installation.root;
    o.templates = installation.templates;
    o.regenerate = installation.regenerate;
    o.volume = installation.volume;
    bool ok[4] = {};
    o.stations = parser.value(stationsOpt).toInt(&ok[0]);
    o.seconds = parser.value(secondsOpt).toDouble(&ok[1]);
    o.rate = parser.value(rateOpt).toDouble(&ok[2]);
    o.enters = parser.value(entersOpt).toInt(&ok[3]);
    o.inProcess = parser.isSet(inProcessOpt);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || o.stations < 2 || o.seconds <= 0 || o.rate <= 0 ||
        o.enters < 1) {
        out << "--stations needs at least 2, --seconds and --rate more than 0, --enters at least 1"
            << Qt::endl;
        return 1;
    }
    try {
        return run(o, out);
    } catch (const Error& e) {
        out << "bench_sharednet: " << e.text() << Qt::endl;
        return 1;
    }
}
