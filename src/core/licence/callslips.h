#pragma once

#include <QString>
#include <functional>
#include <string_view>

namespace vandrel::licence {

// The slips by which a call sign heard or typed becomes another: one character changed, added
// or left out, or two neighbours swapped. Each slip has a cost, lower for what happens more
// often, so that of several calls one slip away the likeliest comes first:
//
//   1  a character read or typed for its look-alike: O/0, I/1, S/5, B/8, Z/2
//   2  a letter heard for one whose name sounds alike (M/N, B/D/P/T/V/E..., A/J/K, F/S, I/Y),
//      or two neighbours swapped
//   3  a key next to the one meant, or a doubled character (typed twice or once for twice)
//   4  any other character added or left out
//   5  any other character changed
namespace slip {
inline constexpr int LookAlike = 1;
inline constexpr int SoundAlike = 2;
inline constexpr int Swapped = 2;
inline constexpr int NextKey = 3;
inline constexpr int Doubled = 3;
inline constexpr int AddedOrLeftOut = 4;
inline constexpr int Changed = 5;
} // namespace slip

// The cost of the one slip that makes meant into typed (both upper case), or 0 when they are
// the same or more than one slip apart.
int slipCost(std::string_view typed, std::string_view meant);

// Every text one slip from typed (upper case) over letters and digits, each with its cost, the
// call meant may be; a text can be offered twice, at different costs.
void forEachSlip(std::string_view typed, const std::function<void(std::string_view, int)>& take);

// Whether a text is a pattern: "?" stands for one character, "*" for any run of them.
bool hasWildcard(const QString& text);
// Whether text (upper case) matches the pattern (upper case) as a whole; any character but
// "?" and "*" stands for itself.
bool matchesWildcard(std::string_view pattern, std::string_view text);
// The characters before the pattern's first wildcard.
std::string_view literalPrefix(std::string_view pattern);

} // namespace vandrel::licence
