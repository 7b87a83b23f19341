#pragma once

#include <algorithm>
#include <vector>

namespace vandrel::bench {

// Minimum, median and maximum of a set of timings; all 0 for an empty set.
struct Stats
{
    double min = 0, median = 0, max = 0;
    int count = 0;
};

inline Stats stats(std::vector<double> s)
{
    Stats r;
    if (s.empty())
        return r;
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    r.min = s.front();
    r.max = s.back();
    r.median = n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    r.count = static_cast<int>(n);
    return r;
}

} // namespace vandrel::bench
