// What one notification costs a PostgreSQL server per listening connection, apart from
// everything else a shared net does: N connections listen (as stations do, over TLS with the
// station role's password), one more sends a notification with a check-in's row at a steady
// rate, and the server's CPU is read per process from the kernel's scheduler counters
// (nanoseconds, /proc/PID/schedstat). Three cases for each N:
// - every listener on the notified channel (all stations show the session);
// - every listener on another channel of the same database (none shows it: what one channel
//   per session would give the stations that do not show the session);
// - every listener on the same channel in another database of the same server.
// See bench/README.md.

#include "core/app/errors.h"
#include "core/data/pgsql.h"
#include "pgfixture.h"
#include "pgtestserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <poll.h>
#include <thread>
#include <vector>

using namespace vandrel;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Channel = u"vandrel_rows"_s;
const QString OtherChannel = u"vandrel_rows_other"_s;

// A check-in's row as the trigger sends it: about 400 bytes.
const QString Payload =
    uR"({"table" : "checkin", "op" : "insert", "rowid" : 200123, "row" : {"rowid":200123,)"
    uR"("callsign":"KG7ODN","name":"Jonathan Q Public","location":"Springfield, OR","date":)"
    uR"("01/05/2027","member":true,"session":"20270105190212","chkonly":false,"traffic":false,)"
    uR"("seq":"2027-01-05T19:04:33.123","uid":"5b0c8c1e-2a4f-4b7e-9a51-0c6f3f5e1d2a",)"
    uR"("changed":"2027-01-05T19:04:33.123"}})"_s;

// Nanoseconds a process has run, from the scheduler's own counter; 0 when it is gone.
qint64 runNs(qint64 pid)
{
    QFile f(u"/proc/%1/schedstat"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(0).toLongLong();
}

qint64 sum(const std::vector<qint64>& pids)
{
    qint64 total = 0;
    for (qint64 pid : pids)
        total += runNs(pid);
    return total;
}

// Every process of the server, the postmaster included.
std::vector<qint64> serverProcesses(qint64 postmaster)
{
    std::vector<qint64> pids{postmaster};
    QFile children(u"/proc/%1/task/%1/children"_s.arg(postmaster));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray& p : children.readAll().split(' '))
            if (const qint64 pid = p.trimmed().toLongLong(); pid > 0)
                pids.push_back(pid);
    return pids;
}

struct Result
{
    double listenersUs = 0; // per notification, all listening backends together
    double senderUs = 0;    // the sending backend
    double restUs = 0;      // every other server process
    int received = 0;       // notifications that reached the listeners, all together
};

Result runCase(test::PgTestServer& server, int listenerCount, const QString& listenDb,
               const QString& listenChannel, int rate, double seconds)
{
    std::vector<std::unique_ptr<data::PgConnection>> listeners;
    std::vector<qint64> listenerPids;
    for (int i = 0; i < listenerCount; ++i) {
        auto c = std::make_unique<data::PgConnection>();
        c->open(server.roleSettings(listenDb));
        c->listen(listenChannel);
        listenerPids.push_back(c->backendPid());
        listeners.push_back(std::move(c));
    }
    data::PgConnection sender;
    sender.open(server.roleSettings(u"club"_s));
    const qint64 senderPid = sender.backendPid();
    // The first use of a statement costs its parsing and planning: not what is measured.
    sender.exec(u"SELECT pg_notify($1, $2)"_s, {u"vandrel_nobody"_s, Payload});

    std::atomic<bool> done{false};
    std::atomic<int> received{0};
    std::thread drain([&] {
        std::vector<pollfd> fds;
        for (const auto& c : listeners)
            fds.push_back({c->socket(), POLLIN, 0});
        while (!done.load()) {
            if (poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (std::size_t i = 0; i < fds.size(); ++i)
                if (fds[i].revents & POLLIN)
                    received += static_cast<int>(listeners[i]->consumeNotifications().size());
        }
    });

    QThread::msleep(500); // the listeners settle
    const std::vector<qint64> all = serverProcesses(server.processId());
    const qint64 l0 = sum(listenerPids), s0 = runNs(senderPid), a0 = sum(all);
    const int count = static_cast<int>(rate * seconds);
    const auto period = std::chrono::microseconds(1'000'000 / rate);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        next += period;
        std::this_thread::sleep_until(next);
        sender.exec(u"SELECT pg_notify($1, $2)"_s, {Channel, Payload});
    }
    QThread::msleep(500); // the last ones delivered
    const qint64 l1 = sum(listenerPids), s1 = runNs(senderPid), a1 = sum(all);
    done = true;
    drain.join();

    Result r;
    r.listenersUs = static_cast<double>(l1 - l0) / 1e3 / count;
    r.senderUs = static_cast<double>(s1 - s0) / 1e3 / count;
    r.restUs = static_cast<double>((a1 - a0) - (l1 - l0) - (s1 - s0)) / 1e3 / count;
    r.received = received.load();
    return r;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"What a notification costs the server per listening connection."_s);
    parser.addHelpOption();
    const QCommandLineOption counts(u"listeners"_s, u"Numbers of listeners, comma-separated"_s,
                                    u"list"_s, u"20,40,80"_s);
    const QCommandLineOption secondsOption(u"seconds"_s, u"Seconds per case"_s, u"s"_s, u"20"_s);
    const QCommandLineOption rateOption(u"rate"_s, u"Notifications a second"_s, u"n"_s, u"5"_s);
    parser.addOptions({counts, secondsOption, rateOption});
    parser.process(app);
    const double seconds = parser.value(secondsOption).toDouble();
    const int rate = parser.value(rateOption).toInt();
    std::vector<int> sizes;
    for (const QString& n : parser.value(counts).split(u','))
        sizes.push_back(n.toInt());
    if (seconds <= 0 || rate <= 0 || sizes.empty() ||
        std::any_of(sizes.begin(), sizes.end(), [](int n) { return n <= 0; })) {
        out << "--seconds, --rate and --listeners take positive numbers" << Qt::endl;
        return 2;
    }
    if (const QString why = test::PgTestServer::unavailableReason(); !why.isEmpty()) {
        out << why << Qt::endl;
        return 1;
    }
    try {
        test::PgTestServer server;
        QString error = server.start();
        if (error.isEmpty())
            error = server.runSql(u"ALTER SYSTEM SET max_connections = %1"_s.arg(
                *std::max_element(sizes.begin(), sizes.end()) + 20));
        if (error.isEmpty()) {
            server.stop();
            error = server.start();
        }
        for (const QString& db : {u"club"_s, u"otherclub"_s})
            if (error.isEmpty())
                error = server.runSql(u"CREATE DATABASE "_s + db);
        if (!error.isEmpty())
            throw Error(u"starting the server: "_s + error);
        test::useServerEnvironment(server);

        out << "Server CPU per notification (" << rate << " a second, " << seconds
            << " s a case), microseconds: listeners together / per listener; sender; rest"
            << Qt::endl;
        out << Qt::fixed;
        out.setRealNumberPrecision(1);
        for (int n : sizes) {
            const struct
            {
                const char* name;
                QString db;
                QString channel;
                bool delivered;
            } cases[] = {
                {"the notified channel", u"club"_s, Channel, true},
                {"another channel, same database", u"club"_s, OtherChannel, false},
                {"another database", u"otherclub"_s, Channel, false},
            };
            for (const auto& c : cases) {
                const Result r = runCase(server, n, c.db, c.channel, rate, seconds);
                const int expected = c.delivered ? n * static_cast<int>(rate * seconds) : 0;
                out << n << " listeners, " << c.name << ": " << r.listenersUs << " / "
                    << r.listenersUs / n << "; sender " << r.senderUs << "; rest " << r.restUs
                    << " (received " << r.received << " of " << expected << ")" << Qt::endl;
                if (r.received != expected)
                    throw Error(u"the listeners did not receive what was sent"_s);
            }
        }
    } catch (const Error& e) {
        out << "Failed: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
