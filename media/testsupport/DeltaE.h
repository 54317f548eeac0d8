// How far a matched picture may lie from Little CMS's result for it: the colour library's
// tolerance for matrix/TRC pairs (CIEDE2000), and the summary of per-pixel differences that
// every comparison with Little CMS is judged by. Header only, so any test folder can use it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pvxtest {

constexpr double kMeanDeltaE = 0.5;
constexpr double kP99DeltaE = 1.5;

struct DeltaE {
    double mean = 0, p99 = 0;
};

// Mean and 99th percentile of per-pixel differences; none gives zeros.
inline DeltaE SummariseDeltaE(std::vector<double> d)
{
    DeltaE r;
    for (double v : d)
        r.mean += v / double(d.size());
    std::sort(d.begin(), d.end());
    r.p99 = d.empty() ? 0 : d[size_t(double(d.size() - 1) * 0.99)];
    return r;
}

} // namespace pvxtest
