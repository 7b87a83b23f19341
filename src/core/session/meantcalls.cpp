/*
 * Builds lists of call signs to offer for what was typed, by nearness or by pattern. Either way
 * the typed text is trimmed and put in upper case, the roster is scanned with a test for each
 * call, and places still free are filled from the licence data. Roster choices go in first, so a
 * call found in both sources keeps its roster mark when the licence copy is dropped as a repeat.
 */
#include "core/session/meantcalls.h"

#include "core/data/fields.h"
#include "core/data/tablecursor.h"
#include "core/licence/callslips.h"
#include "core/licence/licencesearch.h"
#include "core/text/texthelpers.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace vandrel {

namespace mf = data::field::members;

namespace {

std::string upperBytes(const QString& text)
{
    return uppercase(text).toStdString();
}

// The roster's call signs (upper case) that keep() accepts, each once, in order; of a call
// that several people have, whether any of them is a current member. A roster has tens of
// thousands of people: each call is looked at as it stands, without copies.
template <class Keep>
std::map<std::string, bool> rosterCalls(const data::TableCursor& members, Keep keep)
{
    // The map drops repeats and sorts by call sign, the order in which callsMatching offers them.
    std::map<std::string, bool> calls;
    const int rows = members.rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString call = members.valueAt(row, mf::callsign).toString();
        if (call.isEmpty() || !keep(call))
            continue;
        // A call new to the map starts as false, and one current holder turns it true for good,
        // whatever the later rows say.
        bool& current = calls[upperBytes(call)];
        current = current || members.valueAt(row, mf::current).toBool();
    }
    return calls;
}

void addLicenceCalls(std::vector<CallChoice>& choices, const std::vector<QString>& calls,
                     std::size_t limit)
{
    for (const QString& call : calls) {
        if (choices.size() >= limit)
            return;
        const CallChoice choice{call, false};
        if (std::none_of(choices.begin(), choices.end(),
                         [&](const CallChoice& c) { return c.callsign == call; }))
            choices.push_back(choice);
    }
}

} // namespace

std::vector<CallChoice> meantCalls(const data::TableCursor& members,
                                   licence::LicenceSearch& licences, licence::Service service,
                                   const QString& typed, int limit)
{
    // A negative limit becomes 0 here; cast straight to an unsigned type it would turn huge.
    const auto room = static_cast<std::size_t>(std::max(limit, 0));
    const std::string text = upperBytes(typed.trimmed());
    if (text.empty() || room == 0)
        return {};
    const auto length = static_cast<qsizetype>(text.size());
    const auto near = [&](const QString& call) {
        // The length test comes first, so a call that fails it costs no upper-case copy: for
        // KM7CLV only calls of five to seven characters go on to slipCost.
        return call.size() >= length - 1 && call.size() <= length + 1 &&
               licence::slipCost(text, upperBytes(call)) > 0;
    };
    // The cheapest slip first; of equal ones, a current member before a former one.
    std::vector<std::tuple<int, bool, std::string>> nearest;
    for (const auto& [call, current] : rosterCalls(members, near))
        nearest.emplace_back(licence::slipCost(text, call), !current, call);
    // Tuples compare left to right and false sorts before true, so storing !current puts current
    // members ahead at equal cost; the call sign settles what is left.
    std::sort(nearest.begin(), nearest.end());
    std::vector<CallChoice> choices;
    for (const auto& [cost, former, call] : nearest) {
        if (choices.size() >= room)
            return choices;
        choices.push_back({QString::fromStdString(call), true});
    }
    std::vector<QString> fromLicences;
    // Asks for as many extra calls as the roster gave, since those may come back as repeats: with
    // a limit of 5 and 2 roster choices it asks for 7, and dropping 2 still leaves enough for the
    // 3 free places.
    for (const licence::LicenceSearch::NearCall& n :
         licences.nearCalls(service, QString::fromStdString(text), limit + int(choices.size())))
        fromLicences.push_back(n.callsign);
    addLicenceCalls(choices, fromLicences, room);
    return choices;
}

std::vector<CallChoice> callsMatching(const data::TableCursor& members,
                                      licence::LicenceSearch& licences, licence::Service service,
                                      const QString& pattern, int limit)
{
    const auto room = static_cast<std::size_t>(std::max(limit, 0));
    const std::string text = upperBytes(pattern.trimmed());
    std::vector<CallChoice> choices;
    if (text.empty() || room == 0)
        return choices;
    const auto matching = [&](const QString& call) {
        return licence::matchesWildcard(text, upperBytes(call));
    };
    for (const auto& entry : rosterCalls(members, matching)) {
        if (choices.size() >= room)
            return choices;
        choices.push_back({QString::fromStdString(entry.first), true});
    }
    const licence::NameMatches rows = licences.findCalls(service, QString::fromStdString(text));
    std::vector<QString> fromLicences;
    // One call sign's licences stand together: each call is offered once.
    for (int i = 0; i < rows.count() && fromLicences.size() < room; ++i) {
        // Upper case to match the roster's choices, as addLicenceCalls tells repeats by exact
        // comparison.
        const QString call = uppercase(rows.row(i).callsign);
        if (fromLicences.empty() || fromLicences.back() != call)
            fromLicences.push_back(call);
    }
    addLicenceCalls(choices, fromLicences, room);
    return choices;
}

} // namespace vandrel
