// 3 x 3 matrices in row order, as the colorant and adaptation stages use them.
#pragma once

#include <cmath>

namespace vcm {

// Row-order product a × b. It is built in r first, so out may be the same array as a or b.
inline void Mul3(const double* a, const double* b, double* out)
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

inline void Apply3(const double* m, const double* v, double* out)
{
    // v is copied first, so out may be the same array as v.
    const double x = v[0], y = v[1], z = v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = m[3 * i] * x + m[3 * i + 1] * y + m[3 * i + 2] * z;
}

// Gauss-Jordan inversion with partial pivoting; false when a pivot falls below 1e-6.
inline bool Invert3(const double* in, double* out)
{
    // Builds the augmented matrix [in | I]. After elimination its right half holds the inverse.
    double a[3][6];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 6; ++j)
            a[i][j] = j < 3 ? in[3 * i + j] : (j - 3 == i ? 1.0 : 0.0);
    for (int c = 0; c < 3; ++c) {
        int p = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        // The negated test also rejects a NaN pivot.
        if (!(std::fabs(a[p][c]) >= 1e-6))
            return false;
        for (int j = 0; j < 6; ++j)
            std::swap(a[c][j], a[p][j]);
        const double d = a[c][c];
        for (int j = 0; j < 6; ++j)
            a[c][j] /= d;
        // Eliminates in every other row, not only those below, so no back substitution is needed.
        for (int r = 0; r < 3; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c];
            for (int j = 0; j < 6; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = a[i][j + 3];
    return true;
}

} // namespace vcm
