#pragma once

#include "core/licence/service.h"

#include <QString>
#include <vector>

namespace vandrel::data {
class TableCursor;
}
namespace vandrel::licence {
class LicenceSearch;
}

namespace vandrel {

// A call sign offered for one that was typed: from the net's roster or from the licence data.
struct CallChoice
{
    QString callsign;
    bool onRoster = false;
    bool operator==(const CallChoice&) const = default;
};

// How many calls are offered for one not found.
inline constexpr int kMeantCallsOffered = 5;

// The call signs the operator may have meant by a typed one that neither the roster nor the
// licence data holds: those one slip away (see licence/callslips.h), the roster's first, each
// group the cheapest slip first (of the roster's, a current member before a former one; of
// the licence data's, an active licence before others); at most limit, each once. Throws
// DbError.
std::vector<CallChoice> meantCalls(const data::TableCursor& members,
                                   licence::LicenceSearch& licences, licence::Service service,
                                   const QString& typed, int limit = kMeantCallsOffered);

// The call signs that match a pattern ("?" one character, "*" any run, ignoring case): the
// roster's first, then the licence data's, each group in call-sign order; at most limit, each
// once. Throws DbError.
std::vector<CallChoice> callsMatching(const data::TableCursor& members,
                                      licence::LicenceSearch& licences, licence::Service service,
                                      const QString& pattern, int limit);

} // namespace vandrel
