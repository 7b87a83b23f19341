#pragma once

#include <QString>
#include <QTextStream>
#include <algorithm>
#include <cmath>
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

// The value at or below which the share p (0 to 1) of the timings lie: the nearest-rank
// percentile, one of the timings itself; 0 for an empty set.
inline double percentile(std::vector<double> s, double p)
{
    if (s.empty())
        return 0;
    std::sort(s.begin(), s.end());
    const double rank = std::ceil(p * static_cast<double>(s.size()));
    const std::size_t at = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return s[std::min(at, s.size() - 1)];
}

// Writes "name: min X ms, median Y ms, max Z ms" and, for a target above 0, whether the median
// meets it; the line is left open for more. True when the target is met or there is none.
inline bool writeTimes(QTextStream& out, const char* name, const Stats& st, double targetMs)
{
    const bool met = targetMs <= 0 || st.median <= targetMs;
    out << name << ": min " << QString::number(st.min, 'f', 1) << " ms, median "
        << QString::number(st.median, 'f', 1) << " ms, max " << QString::number(st.max, 'f', 1)
        << " ms";
    if (targetMs > 0)
        out << " (target " << targetMs << " ms: " << (met ? "met" : "NOT met") << ")";
    return met;
}

} // namespace vandrel::bench
