// The calls offered for a call not found, on a big installation with 50,000 people: how long
// an offer takes (target: median at most 20 ms), and how often the call meant is among the five
// offered, over mistypings of calls that exist (on the roster or only in the licence data),
// made here by kind as an operator makes them. For each mistyping it also counts the calls that
// could have been meant as well, to say where "always among the five" can be had at all. Also
// times the call-sign patterns of the search windows over the whole amateur table (target: at
// most 100 ms).

#include "benchdata.h"
#include "benchoptions.h"
#include "benchstats.h"
#include "core/app/clock.h"
#include "core/app/errors.h"
#include "core/data/datamodule.h"
#include "core/data/fields.h"
#include "core/data/sqlite.h"
#include "core/licence/callslips.h"
#include "core/licence/licencesearch.h"
#include "core/session/meantcalls.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using namespace vandrel;
using licence::Service;

namespace {

// The limit for the median over the offers of all kinds together, the last kind included. Slower
// single offers show in the printed maximum and 95% figure but do not fail the run.
constexpr double OfferTargetMs = 20.0;
// Held against the slowest pattern's median, so one slow pattern is enough to miss it.
constexpr double PatternTargetMs = 100.0;
constexpr int People = 50'000;

// Read from the nanosecond counter so that parts of a millisecond survive: 2,500,000 ns gives 2.5,
// where whole milliseconds would be too coarse for the medians printed with two decimals.
double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// How operators mistype or mishear a call, written out here on their own, apart from the
// program's ranking, so that the recall measures the ranking against the slips themselves.
const std::string_view LookAlike[] = {"O0", "I1", "S5", "B8", "Z2"};
const std::string_view SoundAlike[] = {"BCDEGPTVZ", "AJK", "MN", "FSX", "IY", "QU"};
// Top to bottom as on the keyboard, and keysBeside() relies on both the order of the rows and the
// place of each key in its row. The row count is written there as 4, so another row here needs a
// change there too.
const std::string_view KeyRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr std::string_view Characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Finds the row and column of c and gathers up to six neighbours: left and right, two above and
// two below. S, in column 1 of its row, gives A, D, W, E, Z, X. A character on none of the rows
// gives an empty string.
std::string keysBeside(char c)
{
    std::string keys;
    for (int r = 0; r < 4; ++r) {
        const std::size_t i = KeyRows[r].find(c);
        if (i == std::string_view::npos)
            continue;
        // Drops places off the keyboard, so the calls below need no bounds checks of their own.
        // The row is signed and can be -1; the column is unsigned and is only tested from above.
        const auto add = [&](int row, std::size_t col) {
            if (row >= 0 && row < 4 && col < KeyRows[row].size())
                keys += KeyRows[row][col];
        };
        // In column 0 this wraps round to the largest size_t, which the test against the row's
        // length rejects. Q therefore gets W, 1, 2 and A, with nothing to its left.
        add(r, i - 1);
        add(r, i + 1);
        // Each row sits half a key to the right of the one above it, so a key touches the same and
        // the next column above, but the previous and the same column below.
        add(r - 1, i);
        add(r - 1, i + 1);
        add(r + 1, i - 1);
        add(r + 1, i);
    }
    return keys;
}

// Collects the other members of each group that holds c: F among the sound-alikes gives S and X. A
// character in no group gives an empty string, which the callers take as "cannot slip this way".
std::string partners(const std::string_view* groups, std::size_t count, char c)
{
    std::string out;
    for (std::size_t g = 0; g < count; ++g)
        if (groups[g].find(c) != std::string_view::npos)
            for (char other : groups[g])
                if (other != c)
                    out += other;
    return out;
}

using Rng = std::mt19937_64;

// Both ends of the distribution count, hence size() - 1. The vector must not be empty, or that
// subtraction wraps round; the slips below return early when they have nothing to pick from.
template <class T> T pickOne(Rng& rng, const std::vector<T>& from)
{
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// One slip of each kind; empty when the call allows none of that kind. And every typo of the
// kind that can come of a call, to count the calls a typo may have come from.
struct Kind
{
    const char* name;
    // Draws one slip at random. It must make only typos that the function all can also list for
    // the same call, since the count of possible origins searches that list.
    std::function<std::string(const std::string&, Rng&)> slip;
    // May list the same typo more than once; it is only searched for a match, so repeats do no
    // harm.
    std::function<std::vector<std::string>(const std::string&)> all;
};

// Lists every possible change as a pair of position and new character, then draws one pair. Each
// change is equally likely, not each position: among look-alikes, B8S has three changes (8 for B,
// B for 8, 5 for S), each drawn one time in three.
std::string changeOne(const std::string& call, Rng& rng,
                      const std::function<std::string(char)>& replacements)
{
    std::vector<std::pair<std::size_t, char>> options;
    for (std::size_t i = 0; i < call.size(); ++i)
        for (char r : replacements(call[i]))
            options.emplace_back(i, r);
    if (options.empty())
        return {};
    const auto [at, by] = pickOne(rng, options);
    std::string typo = call;
    typo[at] = by;
    return typo;
}

// The full list that changeOne() draws from, with the same replacements, so the two agree on what
// the kind can produce.
std::vector<std::string> allChanges(const std::string& call,
                                    const std::function<std::string(char)>& replacements)
{
    std::vector<std::string> typos;
    for (std::size_t i = 0; i < call.size(); ++i)
        for (char r : replacements(call[i])) {
            std::string typo = call;
            typo[i] = r;
            typos.push_back(typo);
        }
    return typos;
}

// Leaves x itself out, so a change is always a real one: a letter or digit has 35 others.
std::string otherCharacters(char x)
{
    std::string others;
    for (char y : Characters)
        if (y != x)
            others += y;
    return others;
}

std::string lookAlikes(char x)
{
    return partners(LookAlike, std::size(LookAlike), x);
}

std::string soundAlikes(char x)
{
    return partners(SoundAlike, std::size(SoundAlike), x);
}

// Built once, on the first call. The tallies are indexed by position here, and the last entry must
// stay the one without a pattern: the loops in main() test k + 1 < kinds().size() to keep it out
// of the recall, the totals and the first list of examples.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"look-alike (O/0, I/1, S/5, B/8, Z/2)",
         [](const std::string& c, Rng& rng) { return changeOne(c, rng, lookAlikes); },
         [](const std::string& c) {
             return allChanges(c, lookAlikes);
         }},
        {"sound-alike letter (M/N, B/D/P/T...)",
         [](const std::string& c, Rng& rng) { return changeOne(c, rng, soundAlikes); },
         [](const std::string& c) {
             return allChanges(c, soundAlikes);
         }},
        {"key beside the one meant",
         [](const std::string& c, Rng& rng) { return changeOne(c, rng, keysBeside); },
         [](const std::string& c) {
             return allChanges(c, keysBeside);
         }},
        {"two neighbours swapped",
         [](const std::string& c, Rng& rng) {
             // Only unequal neighbours count, since swapping equal ones gives the call back
             // unchanged. W1AA can be swapped at 0 and 1, giving 1WAA and WA1A, but not at 2.
             std::vector<std::size_t> at;
             for (std::size_t i = 0; i + 1 < c.size(); ++i)
                 if (c[i] != c[i + 1])
                     at.push_back(i);
             // The empty result is spelled as std::string() because the lambda's return type is
             // deduced, and both returns must have the same type.
             if (at.empty())
                 return std::string();
             std::string t = c;
             const std::size_t i = pickOne(rng, at);
             std::swap(t[i], t[i + 1]);
             return t;
         },
         [](const std::string& c) {
             std::vector<std::string> typos;
             for (std::size_t i = 0; i + 1 < c.size(); ++i)
                 if (c[i] != c[i + 1]) {
                     std::string t = c;
                     std::swap(t[i], t[i + 1]);
                     typos.push_back(t);
                 }
             return typos;
         }},
        {"one character left out",
         [](const std::string& c, Rng& rng) {
             std::string t = c;
             // The call must have at least one character, or size() - 1 wraps round; empty roster
             // entries are dropped when the roster is read.
             t.erase(std::uniform_int_distribution<std::size_t>(0, c.size() - 1)(rng), 1);
             return t;
         },
         [](const std::string& c) {
             std::vector<std::string> typos;
             for (std::size_t i = 0; i < c.size(); ++i) {
                 std::string t = c;
                 t.erase(i, 1);
                 typos.push_back(t);
             }
             return typos;
         }},
        {"one key added (doubled or beside)",
         [](const std::string& c, Rng& rng) {
             // Picks the key that was struck, then what came with it: the same key again, or about
             // half the time a key beside it. The extra goes before or after the struck key, so
             // W1AQ with S added at the A becomes W1SAQ or W1ASQ.
             const std::size_t i = std::uniform_int_distribution<std::size_t>(0, c.size() - 1)(rng);
             const std::string beside = keysBeside(c[i]);
             std::string extra(1, c[i]);
             if (!beside.empty() && rng() % 2)
                 extra = std::string(1, beside[rng() % beside.size()]);
             std::string t = c;
             t.insert(i + rng() % 2, extra);
             return t;
         },
         [](const std::string& c) {
             std::vector<std::string> typos;
             for (std::size_t i = 0; i < c.size(); ++i) {
                 // The neighbours and the key itself, the same choice the random slip has.
                 std::string extras = keysBeside(c[i]);
                 extras.push_back(c[i]);
                 for (char extra : extras)
                     for (std::size_t at : {i, i + 1}) {
                         std::string t = c;
                         // With at equal to i + 1 on the last character this is the end of the
                         // string, where inserting is allowed and appends.
                         t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), extra);
                         typos.push_back(t);
                     }
             }
             return typos;
         }},
        {"any character changed (no pattern)",
         [](const std::string& c, Rng& rng) { return changeOne(c, rng, otherCharacters); },
         [](const std::string& c) {
             return allChanges(c, otherCharacters);
         }},
    };
    return all;
}

// One for each kind, at the same index as in kinds(). Each typo asked about falls in exactly one
// of fewRivals, behind and tied, so these add up to asked; fewOrigins is counted separately and
// overlaps them.
struct Tally
{
    int asked = 0;
    int found = 0;
    int rosterAsked = 0; // of those, calls meant that are on the roster
    int rosterFound = 0;
    // Milliseconds for each offer asked for.
    std::vector<double> times;
    // By the program's slip cost: the typos where at most four other calls are as near as the
    // one meant (it can always be among five), where five or more are nearer (it cannot), and
    // the ties between; and the misses of each.
    int fewRivals = 0, behind = 0, tied = 0;
    int missedFewRivals = 0, missedBehind = 0, missedTied = 0;
    // Of the misses with few rivals, those where roster calls of a costlier slip took the
    // places (the roster's calls are offered first).
    int missedFewRivalsToRoster = 0;
    // By the slip's own kind: the typos that at most five calls can have come from, and the
    // misses among those.
    int fewOrigins = 0, missedFewOrigins = 0;
};

// The calls a typo may have come from: every call one slip away (roster or licence data), with
// the program's cost of that slip.
std::map<std::string, int> callsOneSlipFrom(const std::string& typo,
                                            const std::function<bool(std::string_view)>& exists)
{
    std::map<std::string, int> near;
    // The slips are worked from the typo back to the calls, so exists() must discard the many
    // strings that are no call at all.
    licence::forEachSlip(typo, [&](std::string_view call, int cost) {
        if (!exists(call))
            return;
        // The same call can be reached by more than one slip. The first cost is stored, and a
        // later one replaces it only when it is lower, so each call stands once with its cheapest
        // slip.
        auto [it, added] = near.try_emplace(std::string(call), cost);
        if (!added)
            it->second = std::min(it->second, cost);
    });
    return near;
}

} // namespace

// Returns 0 when all three targets are met, 3 when the run finished but missed one, and 1 when the
// options were refused or an error stopped it, so a script can tell slow from broken.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the calls offered for one not found, and their recall, on a big "
                       "installation with 50,000 people; and call-sign patterns."));
    parser.addHelpOption();
    bench::InstallationOptions options(parser, QStringLiteral("Calls mistyped, of each kind"), 200);
    // Qt ends the program here itself on --help or an unknown option.
    parser.process(app);
    if (!options.read(parser, out, 10))
        return 1;

    try {
        // A roster ten times the usual one, in an installation of its own beside the others.
        bench::Volume volume;
        volume.members = People;
        const QString home =
            bench::ensureBigInstallation(options.root + QStringLiteral("/people50k"),
                                         options.templates, options.regenerate, out, volume);
        SystemClock clock;
        data::DataModule dm(AppPaths::compute(options.templates, home), clock);
        dm.openDatabases();
        // A problem with the licence data is reported as text, so it is turned into an error here:
        // without that data half of the calls meant could not be drawn.
        if (!dm.licenceProblem().isEmpty())
            throw DbError(dm.licenceProblem());
        const int people = dm.members.rowCount();
        out << "People: " << people << ", HEN rows: " << dm.hamLicences.count() << Qt::endl;

        // The set answers whether a call is on the roster; the vector beside it gives a random
        // pick by index, which a set cannot do cheaply.
        std::set<std::string> roster;
        std::vector<std::string> rosterList;
        for (int row = 0; row < people; ++row) {
            const std::string call = dm.members.valueAt(row, data::field::members::callsign)
                                         .toString()
                                         .toUpper()
                                         .toStdString();
            // A call held by several people enters the list once, so each distinct call is equally
            // likely to be drawn. Calls are compared in capitals throughout.
            if (!call.empty() && roster.insert(call).second)
                rosterList.push_back(call);
        }
        const QStringList offRoster = bench::activeLicences(
            AppPaths::compute(options.templates, home).file(QStringLiteral("fcc.db")), options.runs,
            [&](const QString& c) { return roster.count(c.toStdString()) > 0; });

        // Every amateur call sign, to count the calls a typo may have come from.
        std::unordered_set<std::string> licenceCalls;
        {
            // Used only in this block, so the statement and then the connection are gone before
            // anything is timed.
            data::Connection fcc;
            fcc.openReadOnly(
                AppPaths::compute(options.templates, home).file(QStringLiteral("fcc.db")));
            data::Statement st(fcc, QStringLiteral("SELECT callsign FROM HEN"));
            while (st.step())
                licenceCalls.insert(st.text(0).toUpper().toStdString());
        }

        licence::LicenceSearch licences(dm);
        QElapsedTimer first;
        first.start();
        // The result is dropped on purpose. This call bears the one-time reading of the call
        // signs, which would otherwise fall into the first timing of the loop below.
        meantCalls(dm.members, licences, Service::Ham, QStringLiteral("W1AQ"));
        out << "First offer, call signs read into memory: " << QString::number(ms(first), 'f', 0)
            << " ms; held with the names " << licences.cacheBytes() / (1024 * 1024) << " MB"
            << Qt::endl;

        // Tells whether a typo happens to be an existing call itself. The roster is asked first,
        // and the licence table only if that fails.
        const auto known = [&](const std::string& call) {
            return roster.count(call) > 0 ||
                   dm.hamLicences.locateCallsign(QString::fromStdString(call));
        };

        // A fixed seed, so that runs over the same data with the same standard library draw the
        // same mistypings and their figures can be compared.
        Rng rng(20270105);
        std::vector<Tally> tallies(kinds().size());
        std::vector<double> all;
        std::vector<std::string> missedExamples;
        std::vector<std::string> missedFewExamples;
        for (std::size_t k = 0; k < kinds().size(); ++k) {
            // Odd n takes a roster call and even n a licence call, so 200 runs make 400 attempts,
            // 200 of each. n / 2 walks through the licence calls in order and starts again when
            // there are fewer than runs.
            for (int n = 0; n < options.runs * 2; ++n) {
                // Half of the calls meant are on the roster, half only in the licence data.
                const std::string meant =
                    n % 2 ? pickOne(rng, rosterList)
                          : offRoster.at(n / 2 % offRoster.size()).toStdString();
                // Tries up to 20 times, because a slip can hit another existing call and some
                // calls allow no slip of a kind. An attempt that still has nothing is passed over,
                // so asked can be lower than the number of attempts and the shares are taken of
                // asked.
                std::string typo;
                for (int tries = 0; tries < 20 && (typo.empty() || known(typo)); ++tries)
                    typo = kinds()[k].slip(meant, rng);
                // Only a call found nowhere is offered others.
                if (typo.empty() || known(typo))
                    continue;
                // Only the offer is timed; making the typo and all the counting below stay
                // outside.
                QElapsedTimer t;
                t.start();
                const std::vector<CallChoice> offered =
                    meantCalls(dm.members, licences, Service::Ham, QString::fromStdString(typo));
                const double took = ms(t);
                Tally& tally = tallies[k];
                ++tally.asked;
                tally.times.push_back(took);
                all.push_back(took);
                const bool found =
                    std::any_of(offered.begin(), offered.end(), [&](const CallChoice& c) {
                        return c.callsign.toStdString() == meant;
                    });
                // The same parity that chose the call meant above; the two must change together.
                const bool onRoster = n % 2;
                if (onRoster) {
                    ++tally.rosterAsked;
                    tally.rosterFound += found ? 1 : 0;
                }
                // Examples are kept for the kinds with a pattern only, and at most eight over all
                // of them.
                if (found)
                    ++tally.found;
                else if (missedExamples.size() < 8 && k + 1 < kinds().size())
                    missedExamples.push_back(typo + " for " + meant);

                // The rivals of the call meant: a roster call's are the roster's calls (the
                // roster is offered first), a licence call's every call one slip away.
                const std::map<std::string, int> near =
                    callsOneSlipFrom(typo, [&](std::string_view call) {
                        // The sets are keyed by std::string and cannot be searched with a
                        // string_view, so the view is copied first.
                        const std::string c(call);
                        return roster.count(c) > 0 || (!onRoster && licenceCalls.count(c) > 0);
                    });
                // Measured from the typo to the call, the same way round as the costs in near, so
                // the two can be compared.
                const int meantCost = licence::slipCost(typo, meant);
                int nearer = 0, asNear = 0, origins = 0;
                for (const auto& [call, cost] : near) {
                    // Asks whether this kind of slip, applied to the call, can give the typo. It
                    // has to go forward from the call because some kinds do not reverse: undoing a
                    // left-out character means adding one.
                    const std::vector<std::string> made = kinds()[k].all(call);
                    // Counted before the call meant is skipped, since that call is itself one of
                    // the possible origins; the rival counts below leave it out.
                    origins += std::find(made.begin(), made.end(), typo) != made.end() ? 1 : 0;
                    if (call == meant)
                        continue;
                    nearer += cost < meantCost ? 1 : 0;
                    asNear += cost == meantCost ? 1 : 0;
                }
                const int offeredCount = kMeantCallsOffered;
                // The call meant needs one place of the five, so up to four rivals fit beside it.
                // With 1 nearer and 3 as near it should be offered; with 5 nearer it falls behind;
                // with 2 nearer and 4 as near the order among equals decides, which is a tie.
                if (nearer + asNear < offeredCount) {
                    ++tally.fewRivals;
                    tally.missedFewRivals += found ? 0 : 1;
                    // Roster calls come before licence calls whatever their cost, so a licence
                    // call can lose its place to a roster call that is a less likely slip.
                    const bool costlierRoster =
                        std::any_of(offered.begin(), offered.end(), [&](const CallChoice& c) {
                            return c.onRoster &&
                                   licence::slipCost(typo, c.callsign.toStdString()) > meantCost;
                        });
                    tally.missedFewRivalsToRoster += !found && costlierRoster ? 1 : 0;
                    // Keeps only the misses that neither the number of rivals nor the roster's
                    // precedence explains, as these are the ones that point at the ranking itself.
                    if (!found && !costlierRoster && missedFewExamples.size() < 8)
                        missedFewExamples.push_back(typo + " for " + meant);
                } else if (nearer >= offeredCount) {
                    ++tally.behind;
                    tally.missedBehind += found ? 0 : 1;
                } else {
                    // Fewer than five are nearer, but those as near bring the rivals to five or
                    // more.
                    ++tally.tied;
                    tally.missedTied += found ? 0 : 1;
                }
                if (origins <= offeredCount) {
                    ++tally.fewOrigins;
                    tally.missedFewOrigins += found ? 0 : 1;
                }
            }
        }

        out << Qt::endl
            << "Mistyping                               asked  meant offered  (roster calls)  "
               "median ms"
            << Qt::endl;
        int asked = 0, found = 0;
        for (std::size_t k = 0; k < kinds().size(); ++k) {
            const Tally& t = tallies[k];
            // The last kind gets its line in the table but stays out of the recall.
            if (k + 1 < kinds().size()) {
                asked += t.asked;
                found += t.found;
            }
            // Each arg() fills the lowest marker left in the text, so a kind's name must not
            // contain a percent sign followed by a digit. The tests for zero keep an empty tally
            // from dividing by zero.
            out << QStringLiteral("  %1 %2 %3%  %4%  %5")
                       .arg(QString::fromLatin1(kinds()[k].name), -38)
                       .arg(t.asked, 5)
                       .arg(t.asked ? 100.0 * t.found / t.asked : 0.0, 12, 'f', 1)
                       .arg(t.rosterAsked ? 100.0 * t.rosterFound / t.rosterAsked : 0.0, 13, 'f', 1)
                       .arg(bench::stats(t.times).median, 10, 'f', 2)
                << Qt::endl;
        }
        for (const std::string& m : missedExamples)
            out << "  not offered: " << QString::fromStdString(m) << Qt::endl;

        // Where "always among the five" can be had at all.
        out << Qt::endl
            << "Calls as near as the one meant, by the slip cost (a: at most four others, b: "
               "five or more nearer, c: ties between), misses of each; and the typos that at "
               "most five calls can make by the slip's own kind, misses there"
            << Qt::endl
            << "Mistyping                                  a  miss      b  miss      c  miss"
               "   <=5 made  miss"
            << Qt::endl;
        // Only the rival and origin counts are summed here; asked and found were totalled with the
        // first table.
        Tally sum;
        for (std::size_t k = 0; k < kinds().size(); ++k) {
            const Tally& t = tallies[k];
            if (k + 1 < kinds().size()) {
                sum.fewRivals += t.fewRivals;
                sum.behind += t.behind;
                sum.tied += t.tied;
                sum.missedFewRivals += t.missedFewRivals;
                sum.missedFewRivalsToRoster += t.missedFewRivalsToRoster;
                sum.missedBehind += t.missedBehind;
                sum.missedTied += t.missedTied;
                sum.fewOrigins += t.fewOrigins;
                sum.missedFewOrigins += t.missedFewOrigins;
            }
            out << QStringLiteral("  %1 %2 %3  %4 %5  %6 %7  %8 %9")
                       .arg(QString::fromLatin1(kinds()[k].name), -38)
                       .arg(t.fewRivals, 5)
                       .arg(t.missedFewRivals, 4)
                       .arg(t.behind, 6)
                       .arg(t.missedBehind, 4)
                       .arg(t.tied, 6)
                       .arg(t.missedTied, 4)
                       .arg(t.fewOrigins, 9)
                       .arg(t.missedFewOrigins, 5)
                << Qt::endl;
        }
        for (const std::string& m : missedFewExamples)
            out << "  not offered, with at most four others as near and no costlier roster call "
                   "offered: "
                << QString::fromStdString(m) << Qt::endl;

        // Takes in every kind, unlike the recall below, which leaves out the last one.
        const bench::Stats offer = bench::stats(all);
        const double recall = asked ? static_cast<double>(found) / asked : 0;
        out << Qt::endl
            << "Offer for a call not found (" << offer.count << " calls, max "
            << QString::number(offer.max, 'f', 2) << " ms, 95% "
            << QString::number(bench::percentile(all, 0.95), 'f', 2) << " ms): median "
            << QString::number(offer.median, 'f', 2) << " ms  target "
            << QString::number(OfferTargetMs, 'f', 0) << " ms  "
            << (offer.median <= OfferTargetMs ? "met" : "MISSED") << Qt::endl;
        // Judged by the counts and not by the printed share: 39,999 of 40,000 would print as
        // 100.00% and still be a miss.
        out << "Recall over the one-slip kinds with a pattern (all but the last line): "
            << QString::number(100.0 * recall, 'f', 2) << "% (" << found << " of " << asked
            << ")  target 100%  " << (found == asked ? "met" : "MISSED") << Qt::endl;
        // A share of the typos of the patterned kinds. The return type is named so that the joined
        // text becomes a QString even where Qt's string builder is switched on.
        const auto share = [asked](int n) -> QString {
            return QString::number(asked ? 100.0 * n / asked : 0.0, 'f', 1) + u'%';
        };
        out << "  At most four other calls as near by the slip cost: " << share(sum.fewRivals)
            << " (" << sum.fewRivals << "), the call meant offered in all but "
            << sum.missedFewRivals << " (" << sum.missedFewRivalsToRoster
            << " of them behind roster calls of a costlier slip)"
            << "; five or more nearer: " << share(sum.behind) << " (" << sum.behind << ", "
            << sum.missedBehind << " missed); ties: " << share(sum.tied) << " (" << sum.tied << ", "
            << sum.missedTied << " missed)" << Qt::endl;
        out << "  At most five calls make the typo by its own kind of slip: "
            << share(sum.fewOrigins) << " (" << sum.fewOrigins << ", " << sum.missedFewOrigins
            << " missed); in the other " << asked - sum.fewOrigins
            << " more than five calls are equally able to, so no ranking has them all" << Qt::endl;

        // Call-sign patterns over the whole amateur table, as the search windows run them.
        out << Qt::endl << "Call-sign patterns over HEN:" << Qt::endl;
        double worstPattern = 0;
        // The wildcards stand at the end, inside, at the start and mixed. One at the start, as in
        // *ZZ, leaves no fixed beginning to search by, so prefixes alone would not show the
        // slowest case.
        for (const QString& pattern :
             {QStringLiteral("KB8*"), QStringLiteral("W1?W"), QStringLiteral("*ZZ"),
              QStringLiteral("K?1*X"), QStringLiteral("N*")}) {
            std::vector<double> times;
            int matched = 0;
            // An odd number of runs has a single middle value, and a slow first run does not move
            // it much.
            for (int i = 0; i < 11; ++i) {
                QElapsedTimer t;
                t.start();
                // Counting the rows is part of the timed work. The count is overwritten on each
                // run, as the same pattern is searched every time.
                matched = licences.findCalls(Service::Ham, pattern).count();
                times.push_back(ms(t));
            }
            const double median = bench::stats(times).median;
            // Keeps the slowest median rather than the slowest single run, so one disturbed run
            // does not miss the target.
            worstPattern = std::max(worstPattern, median);
            out << QStringLiteral("  %1 %2 rows, median %3 ms")
                       .arg(pattern, -8)
                       .arg(matched, 8)
                       .arg(median, 7, 'f', 2)
                << Qt::endl;
        }
        out << "Slowest pattern: " << QString::number(worstPattern, 'f', 2) << " ms  target "
            << QString::number(PatternTargetMs, 'f', 0) << " ms  "
            << (worstPattern <= PatternTargetMs ? "met" : "MISSED") << Qt::endl;

        // The same three tests as printed above; a changed target rule must be changed in both
        // places.
        const bool met =
            offer.median <= OfferTargetMs && found == asked && worstPattern <= PatternTargetMs;
        return met ? 0 : 3;
    } catch (const Error& e) {
        out << "FAILED: " << e.text() << Qt::endl;
        return 1;
    }
}
