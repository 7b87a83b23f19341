// Net control's console over a net with a long history: the "Not yet checked in" list of a
// net with 500 earlier sessions among a club's 10,000 (worked out from the sessions list and
// the check-ins of the net's last sessions read through the net store), the whole history
// of the net that tells a first-time station, and the entry codes typed with a call set beside
// the check-in's write they come with. Prints min/median/max of each and whether the targets
// are met.
//
//   bench_console [--sessions 500] [--other-sessions 9500] [--runs 20] [--templates DIR]

#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/console/consolecommands.h"
#include "core/console/entrycodes.h"
#include "core/console/regulars.h"
#include "core/console/stationstatus.h"
#include "core/data/netstore.h"
#include "core/data/rowstore.h"
#include "core/data/sqlite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <random>
#include <vector>

using namespace vandrel;
using namespace vandrel::console;
using namespace vandrel::data;

namespace {

const QString NetName = QStringLiteral("County Net");
constexpr int CheckinsPerSession = 20;
constexpr int Roster = 300;  // stations that ever check in
constexpr int Faithful = 25; // those who come to most sessions

QString callOf(int i)
{
    return QStringLiteral("K%1%2%3%4")
        .arg(i % 10)
        .arg(QChar(u'A' + i / 10 % 26))
        .arg(QChar(u'A' + i / 260 % 26))
        .arg(QChar(u'A' + i % 7));
}

// A net.db from the template: the net's sessions and those of other nets, one an evening,
// each with its check-ins, and tonight's running session with a few.
SessionKey fill(Connection& db, int sessions, int otherSessions)
{
    std::mt19937_64 rng(26);
    db.exec(QStringLiteral("BEGIN"));
    Statement session = db.prepare(
        QStringLiteral("INSERT INTO sessions (session, date, stime, etime, control, netname, mod, "
                       "servtyp) VALUES (?1, ?2, '19:00', '19:45', 'Bob Jones', ?3, ?4, 'HAM')"));
    Statement checkin = db.prepare(
        QStringLiteral("INSERT INTO checkin (callsign, name, location, date, member, session, "
                       "chkonly, traffic, seq) VALUES (?1, 'Pat', 'Dayton', ?2, 1, ?3, 0, 0, ?4)"));
    const int total = sessions + otherSessions;
    const QDateTime first(QDate(2016, 1, 1), QTime(19, 0));
    SessionKey running;
    for (int i = 0; i <= total; ++i) {
        const QDateTime at = first.addDays(i);
        const QString date = at.date().toString(QStringLiteral("MM/dd/yyyy"));
        const QString id = at.toString(QStringLiteral("MMddA"));
        // The net's sessions spread among the others'; the last one is tonight's.
        const bool ours =
            i == total || qint64(i) * sessions / total != qint64(i + 1) * sessions / total;
        session.bindAll({id, date, ours ? NetName : QStringLiteral("Other Net"), at});
        session.run();
        if (i == total)
            running = {id, date};
        QSet<int> in;
        const int wanted = i == total ? 8 : CheckinsPerSession;
        while (in.size() < wanted)
            in.insert(rng() % 3 ? int(rng() % Faithful) : int(rng() % Roster));
        int n = 0;
        for (const int who : in) {
            checkin.bindAll({callOf(who), date, id, at.addSecs(qint64(++n) * 20)});
            checkin.run();
        }
    }
    db.exec(QStringLiteral("COMMIT"));
    return running;
}

struct Case
{
    const char* name;
    double targetMs;
    std::function<void()> run;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the net control console's rules."));
    parser.addHelpOption();
    const QCommandLineOption sessionsOption(QStringLiteral("sessions"),
                                            QStringLiteral("Earlier sessions of the net"),
                                            QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption othersOption(QStringLiteral("other-sessions"),
                                          QStringLiteral("Sessions of other nets"),
                                          QStringLiteral("n"), QStringLiteral("9500"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs"),
                                        QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption templatesOption(
        QStringLiteral("templates"), QStringLiteral("Folder of net.db1"), QStringLiteral("dir"));
    parser.addOptions({sessionsOption, othersOption, runsOption, templatesOption});
    parser.process(app);
    const int sessions = parser.value(sessionsOption).toInt();
    const int others = parser.value(othersOption).toInt();
    const int runs = parser.value(runsOption).toInt();
    if (sessions < 1 || others < 0 || runs < 1) {
        out << "bench_console: --sessions and --runs take a number of at least 1\n";
        return 2;
    }
    const QString templates = parser.isSet(templatesOption)
                                  ? parser.value(templatesOption)
                                  : QCoreApplication::applicationDirPath();

    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("net.db"));
        if (!QFile::copy(templates + QStringLiteral("/net.db1"), path))
            throw Error(QStringLiteral("cannot copy net.db1 from ") + templates);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        Connection db;
        db.open(path);
        const SessionKey running = fill(db, sessions, others);
        SqliteRowStore rows(db);
        SystemClock clock;
        NetStore store(rows, clock);
        const RegularsRule rule;
        out << "net: " << sessions << " earlier sessions among " << sessions + others << ", "
            << CheckinsPerSession << " check-ins each\n";

        int sink = 0;
        // The regulars missing from tonight's session, the sessions read through the store:
        // the net's last sessions, their check-ins, tonight's.
        const auto regularsList = [&] {
            const QList<SessionKey> last =
                lastSessionsOf(store.sessions(), NetName, running, rule.sessions);
            NetAttendance attendance;
            for (const SessionKey& key : last)
                attendance.addSession(store.checkins(key));
            return attendance.notYetCheckedIn(rule, store.checkins(running));
        };
        // The same as the console works it out: the sessions as the window's sessions list
        // holds them already, then the check-ins of the net's last sessions and of tonight's.
        const QList<Session> held = store.sessions();
        const auto regularsFromHeld = [&] {
            NetAttendance attendance;
            for (const SessionKey& key : lastSessionsOf(held, NetName, running, rule.sessions))
                attendance.addSession(store.checkins(key));
            return attendance.notYetCheckedIn(rule, store.checkins(running));
        };
        // The whole history of the net, for who is new to it: every check-in read once and
        // put to the net's sessions, newest first.
        const auto wholeHistory = [&] {
            const QList<SessionKey> mine =
                lastSessionsOf(store.sessions(), NetName, running, sessions + others);
            QHash<QString, int> place;
            for (int i = 0; i < mine.size(); ++i)
                place.insert(mine[i].id + u'|' + mine[i].date, i);
            QList<QList<Checkin>> bySession(mine.size());
            for (const Checkin& c : store.allCheckins())
                if (const auto it = place.constFind(c.session + u'|' + c.date); it != place.cend())
                    bySession[*it].append(c);
            NetAttendance attendance;
            for (const QList<Checkin>& in : bySession)
                attendance.addSession(in);
            return attendance;
        };
        const QList<Regular> missing = regularsList();
        out << "regulars not yet checked in: " << missing.size() << " of "
            << wholeHistory().regulars(rule).size() << "\n";

        // Entry codes: a line parsed and its codes put on the check-in, set beside the write
        // of a check-in (a new session every 50, so the duplicate check stays as in a net).
        const QStringList lines{QStringLiteral("W1AW t s ; for the EC"),
                                QStringLiteral("W1AW r K1ABC ; mobile on I-75"),
                                QStringLiteral("W1AW c")};
        // Each kind has sessions of its own, so that the n-th Enter of each meets a session of
        // the same size (the duplicate check reads the session's check-ins).
        struct Entering
        {
            int entered = 0;
            Session into;
        };
        Entering plain;
        Entering coded;
        const auto enter = [&](Entering& e, const QString& line) {
            if (e.entered % 50 == 0) {
                e.into = {};
                e.into.id = QStringLiteral("E%1%2").arg(&e == &coded ? u'C' : u'P').arg(e.entered);
                e.into.date = QStringLiteral("01/06/2027");
                e.into.netName = NetName;
                e.into.service = QStringLiteral("HAM");
                (void)store.startSession(e.into);
            }
            const ParsedEntry parsed = parseEntry(line);
            Checkin c;
            c.callsign = callOf(e.entered++ % 50) + QStringLiteral("X");
            c.session = e.into.id;
            c.date = e.into.date;
            applyCodes(c, parsed.codes);
            sink += int(store.addCheckin(c).stored());
        };

        // The console's commands on tonight's rows, each stored and announced.
        const QList<Checkin> tonight = store.checkins(running);
        int statusSets = 0;
        int handledSets = 0;
        TurnPointer turn;
        const auto stored = [&](const Outcome& o) {
            if (!o.stored())
                throw Error(QStringLiteral("a console command was not stored: ") + o.message);
            ++sink;
        };

        const std::vector<Case> cases{
            {"regulars list, the sessions list held", 20,
             [&] {
                 sink += int(regularsFromHeld().size());
             }},
            {"regulars list, the sessions read again", 0,
             [&] {
                 sink += int(regularsList().size());
             }},
            {"whole history of the net (who is new)", 0,
             [&] {
                 sink += int(wholeHistory().regulars(rule).size());
             }},
            {"whole history of the net, a read per session", 0,
             [&] {
                 NetAttendance attendance;
                 for (const SessionKey& key :
                      lastSessionsOf(store.sessions(), NetName, running, sessions + others))
                     attendance.addSession(store.checkins(key));
                 sink += int(attendance.regulars(rule).size());
             }},
            {"the sessions read alone", 0,
             [&] {
                 sink += int(store.sessions().size());
             }},
            {"1000 lines with codes parsed and applied", 0,
             [&] {
                 for (int i = 0; i < 1000; ++i) {
                     Checkin c;
                     applyCodes(c, parseEntry(lines[i % lines.size()]).codes);
                     sink += int(c.traffic);
                 }
             }},
            // Each row set and set back in turn, so that every command changes its row.
            {"a status set (stored)", 5,
             [&] {
                 const Checkin& c = tonight[statusSets / 2 % tonight.size()];
                 stored(setStationStatus(store, c,
                                         statusSets++ % 2 ? StationStatus::In : StationStatus::Out,
                                         clock.now()));
             }},
            {"traffic marked handled (stored)", 5,
             [&] {
                 const Checkin& c = tonight[handledSets / 2 % tonight.size()];
                 stored(markHandled(store, c, handledSets++ % 2 == 0));
             }},
            {"the turn moved (stored)", 5,
             [&] {
                 Outcome o = moveTurn(store, running, turn, tonight, true);
                 if (o.status == Outcome::Status::Unchanged) {
                     turn.clear();
                     o = moveTurn(store, running, turn, tonight, true);
                 }
                 stored(o);
             }},
        };

        std::vector<bench::Stats> results;
        bool allMet = true;
        for (const Case& c : cases) {
            std::vector<double> ms;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                c.run();
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            results.push_back(bench::stats(ms));
            allMet = bench::writeTimes(out, c.name, results.back(), c.targetMs) && allMet;
            out << "\n";
        }
        // An Enter without codes and one with them, by turns, so that both meet the machine
        // alike.
        std::vector<double> without;
        std::vector<double> with;
        for (int i = 0; i < runs; ++i) {
            for (const bool codes : {i % 2 == 0, i % 2 != 0}) {
                QElapsedTimer t;
                t.start();
                if (codes)
                    enter(coded, lines[coded.entered % lines.size()]);
                else
                    enter(plain, QStringLiteral("W1AW"));
                (codes ? with : without).push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
        const bench::Stats plainStats = bench::stats(without);
        const bench::Stats codedStats = bench::stats(with);
        bench::writeTimes(out, "Enter without codes, the write", plainStats, 0);
        out << "\n";
        bench::writeTimes(out, "Enter with codes, the write", codedStats, 0);
        out << "\n";

        // The parse's share of an Enter: one line's parse against one check-in's write.
        const double parse = results[5].median / 1000;
        const double write = plainStats.median;
        const double share = write > 0 ? parse / write * 100 : 0;
        const bool shareMet = share <= 10;
        out << "codes' cost next to the write: " << QString::number(parse * 1000, 'f', 2)
            << " us a line, " << QString::number(share, 'f', 2) << "% of "
            << QString::number(write, 'f', 3)
            << " ms (target 10%: " << (shareMet ? "met" : "NOT met") << ")\n";
        out << "Enter with codes / without: "
            << QString::number(codedStats.median / std::max(write, 1e-9), 'f', 2)
            << " (the write's own spread; the codes' cost is the line above)\n";
        out << "(" << sink << ")\n";
        return allMet && shareMet ? 0 : 1;
    } catch (const Error& e) {
        out << "bench_console: " << e.text() << "\n";
        return 1;
    }
}
