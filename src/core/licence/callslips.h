#pragma once

#include <QString>
#include <functional>
#include <string_view>

namespace vandrel::licence {

// The slips by which a call sign heard or typed becomes another: one character changed, added
// or left out, or two neighbours swapped. Each slip has a cost, lower for the likelier, so that
// of several calls one slip away the likeliest comes first. A cost is of the one slip that
// makes the typo, not of its kind: a character left out is one of a few the call has, while a
// key beside the one meant is one of several keys around it, and a sound-alike one of its
// group.
//
//   1  a character read or typed for its look-alike: O/0, I/1, S/5, B/8, Z/2
//   2  a letter heard for one whose name sounds alike (M/N, B/D/P/T/V/E..., A/J/K, F/S, I/Y),
//      two neighbours swapped, or one character left out (lost in the noise, or skipped)
//   3  a key next to the one meant, a character typed twice, or a key beside its neighbour
//      hit with it
//   5  any other character changed or added
namespace slip {
inline constexpr int LookAlike = 1;
inline constexpr int SoundAlike = 2;
inline constexpr int Swapped = 2;
inline constexpr int LeftOut = 2;
inline constexpr int NextKey = 3;
inline constexpr int Doubled = 3;
inline constexpr int AddedBeside = 3;
inline constexpr int Changed = 5;
inline constexpr int Added = 5;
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
