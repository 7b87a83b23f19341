#include "core/licence/callslips.h"

#include <algorithm>
#include <array>
#include <string>

namespace vandrel::licence {

namespace {

constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Characters that look alike in print and on a screen.
constexpr std::string_view kLookAlike[] = {"O0", "I1", "S5", "B8", "Z2"};
// Letters whose names sound alike over the air, when a call is given without the phonetic
// alphabet.
constexpr std::string_view kSoundAlike[] = {"BCDEGPTVZ", "AJK", "MN", "FSX", "IY", "QU"};
// A US keyboard, each row half a key right of the one above.
constexpr std::string_view kKeyRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};

bool inOneGroup(const std::string_view* groups, std::size_t count, char a, char b)
{
    return std::any_of(groups, groups + count, [a, b](std::string_view g) {
        return g.find(a) != std::string_view::npos && g.find(b) != std::string_view::npos;
    });
}

bool nextKeys(char a, char b)
{
    for (int r = 0; r < 4; ++r) {
        const std::size_t i = kKeyRows[r].find(a);
        if (i == std::string_view::npos)
            continue;
        const auto at = [](int row, std::size_t col) {
            return row >= 0 && row < 4 && col < kKeyRows[row].size() ? kKeyRows[row][col] : '\0';
        };
        // Beside it, and the two keys touching it in the rows above and below.
        return b == at(r, i - 1) || b == at(r, i + 1) || b == at(r - 1, i) ||
               b == at(r - 1, i + 1) || b == at(r + 1, i - 1) || b == at(r + 1, i);
    }
    return false;
}

bool beside(char a, char b)
{
    return nextKeys(a, b) || nextKeys(b, a);
}

// The table of substitution costs, made once: 128 x 128 bytes.
struct ChangeCosts
{
    std::array<std::array<unsigned char, 128>, 128> cost{};

    ChangeCosts()
    {
        for (auto& row : cost)
            row.fill(slip::Changed);
        for (char a : kCharacters)
            for (char b : kCharacters) {
                int c = slip::Changed;
                if (inOneGroup(kLookAlike, std::size(kLookAlike), a, b))
                    c = slip::LookAlike;
                else if (inOneGroup(kSoundAlike, std::size(kSoundAlike), a, b))
                    c = slip::SoundAlike;
                else if (beside(a, b))
                    c = slip::NextKey;
                cost[static_cast<unsigned char>(a)][static_cast<unsigned char>(b)] =
                    static_cast<unsigned char>(c);
            }
    }
};

int changeCost(char typed, char meant)
{
    static const ChangeCosts table;
    const auto t = static_cast<unsigned char>(typed);
    const auto m = static_cast<unsigned char>(meant);
    return t < 128 && m < 128 ? table.cost[t][m] : slip::Changed;
}

// The cost of the character at i of typed being one too many: typed twice, hit with the key
// beside it, or simply added.
int addedCost(std::string_view typed, std::size_t i)
{
    const char c = typed[i];
    const bool doubled =
        (i > 0 && typed[i - 1] == c) || (i + 1 < typed.size() && typed[i + 1] == c);
    if (doubled)
        return slip::Doubled;
    const bool hitWithNeighbour =
        (i > 0 && beside(typed[i - 1], c)) || (i + 1 < typed.size() && beside(typed[i + 1], c));
    return hitWithNeighbour ? slip::AddedBeside : slip::Added;
}

// The cheapest way that removing one character of typed leaves meant, 0 when none does.
int oneAdded(std::string_view typed, std::string_view meant)
{
    std::size_t i = 0;
    while (i < meant.size() && typed[i] == meant[i])
        ++i;
    if (typed.substr(i + 1) != meant.substr(i))
        return 0;
    // Removing any character of the run of equal ones that ends at i gives the same text.
    int best = addedCost(typed, i);
    for (std::size_t j = i; j > 0 && typed[j - 1] == typed[i]; --j)
        best = std::min(best, addedCost(typed, j - 1));
    return best;
}

// Whether removing one character of meant leaves typed.
bool oneLeftOut(std::string_view typed, std::string_view meant)
{
    std::size_t i = 0;
    while (i < typed.size() && typed[i] == meant[i])
        ++i;
    return meant.substr(i + 1) == typed.substr(i);
}

} // namespace

int slipCost(std::string_view typed, std::string_view meant)
{
    if (typed.size() == meant.size()) {
        std::size_t i = 0;
        while (i < typed.size() && typed[i] == meant[i])
            ++i;
        if (i == typed.size())
            return 0;
        if (typed.substr(i + 1) == meant.substr(i + 1))
            return changeCost(typed[i], meant[i]);
        if (i + 1 < typed.size() && typed[i] == meant[i + 1] && typed[i + 1] == meant[i] &&
            typed.substr(i + 2) == meant.substr(i + 2))
            return slip::Swapped;
        return 0;
    }
    if (typed.size() == meant.size() + 1)
        return oneAdded(typed, meant);
    if (meant.size() == typed.size() + 1)
        return oneLeftOut(typed, meant) ? slip::LeftOut : 0;
    return 0;
}

void forEachSlip(std::string_view typed, const std::function<void(std::string_view, int)>& take)
{
    std::string text(typed);
    const std::size_t n = typed.size();
    // One character changed.
    for (std::size_t i = 0; i < n; ++i) {
        for (char c : kCharacters) {
            if (c == typed[i])
                continue;
            text[i] = c;
            take(text, changeCost(typed[i], c));
        }
        text[i] = typed[i];
    }
    // Two neighbours swapped.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (typed[i] == typed[i + 1])
            continue;
        std::swap(text[i], text[i + 1]);
        take(text, slip::Swapped);
        std::swap(text[i], text[i + 1]);
    }
    // One character too many: the call meant is shorter.
    if (n > 1)
        for (std::size_t i = 0; i < n; ++i) {
            std::string shorter(typed);
            shorter.erase(i, 1);
            take(shorter, addedCost(typed, i));
        }
    // One character left out: the call meant is longer.
    for (std::size_t i = 0; i <= n; ++i)
        for (char c : kCharacters) {
            std::string longer(typed);
            longer.insert(i, 1, c);
            take(longer, slip::LeftOut);
        }
}

bool hasWildcard(const QString& text)
{
    return text.contains(u'?') || text.contains(u'*');
}

bool matchesWildcard(std::string_view pattern, std::string_view text)
{
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            // Let the last star take one character more and try again from there.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string_view literalPrefix(std::string_view pattern)
{
    return pattern.substr(0, std::min(pattern.find('?'), pattern.find('*')));
}

} // namespace vandrel::licence
