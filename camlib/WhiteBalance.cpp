/*
 * Converts between white-balance gains and a temperature/tint pair using a camera's two reference
 * points. LinesOf fits two straight lines in mired (1e6 / kelvin) through the reference gains: one
 * for ln(red / blue), one for the green axis. GainsForTemperature evaluates both lines at a
 * temperature and shifts the green axis by the tint. TemperatureForGains inverts the same lines.
 * Both functions rebuild the lines from the reference on every call and share no state.
 */
#include "camlib/WhiteBalance.h"

#include <algorithm>
#include <cmath>

namespace develib {
namespace {

constexpr double kTintUp = 3.49;    // mired per positive tint step
constexpr double kTintDown = 2.13;  // mired per negative tint step

// u = ln(r / b) and v = ln(g^2 / (r b)) / 2 as lines in mired: u = au + bu m, v = av + bv m.
struct Lines {
    double au, bu, av, bv;
};

Lines LinesOf(const WhiteBalanceReference& ref)
{
    // With green at 1, ln(g^2 / (r b)) / 2 reduces to -ln(r b) / 2, so each reference point gives
    // its v directly from its red and blue gains.
    const double m1 = 1e6 / ref.t1, m2 = 1e6 / ref.t2;
    const double u1 = std::log(ref.red1 / ref.blue1), u2 = std::log(ref.red2 / ref.blue2);
    const double v1 = -0.5 * std::log(ref.red1 * ref.blue1);
    const double v2 = -0.5 * std::log(ref.red2 * ref.blue2);
    Lines l{};
    // Two-point line fits. For example, references at 5000 K and 2500 K give m1 = 200 and m2 =
    // 400, and each slope is the change over 200 mired.
    l.bu = (u2 - u1) / (m2 - m1);
    l.au = u1 - l.bu * m1;
    l.bv = (v2 - v1) / (m2 - m1);
    l.av = v1 - l.bv * m1;
    return l;
}

} // namespace

Gains GainsForTemperature(const WhiteBalanceReference& ref, int temperature, int tint)
{
    const Lines l = LinesOf(ref);
    const double t = std::clamp(temperature, kMinTemperature, kMaxTemperature);
    const double m = 1e6 / t;
    // The tint scale depends on the sign: tint 2 gives 6.98 mired and tint -2 gives -4.26.
    const double offset = tint > 0 ? tint * kTintUp : tint * kTintDown;
    const double u = l.au + l.bu * m;
    // The offset is scaled by |bu|, so one mired of tint moves v as far as one mired of
    // temperature moves u.
    const double v = l.av + l.bv * m + std::fabs(l.bu) * offset;
    Gains g;
    // Solving u = ln r - ln b and v = -(ln r + ln b) / 2 gives ln r = u/2 - v and ln b = -u/2 - v,
    // with green left at 1.
    g.red = std::exp(u / 2 - v);
    g.blue = std::exp(-u / 2 - v);
    return g;
}

void TemperatureForGains(const WhiteBalanceReference& ref, const Gains& gains,
                         int& temperature, int& tint)
{
    const Lines l = LinesOf(ref);
    const double u = std::log(gains.red / gains.blue);
    const double v = std::log(gains.green * gains.green / (gains.red * gains.blue)) / 2;
    // The u line is solved for m, then clamped to 40..666.67 mired, the mired values of 25000 K
    // and 1500 K.
    const double m = std::clamp((u - l.au) / l.bu, 1e6 / kMaxTemperature, 1e6 / kMinTemperature);
    temperature = static_cast<int>(std::lround(1e6 / m));
    // The green-axis residual against the line at the clamped m is turned back into mired by |bu|,
    // then into tint steps using the same sign-dependent scale.
    const double offset = (v - (l.av + l.bv * m)) / std::fabs(l.bu);
    tint = static_cast<int>(std::lround(offset > 0 ? offset / kTintUp : offset / kTintDown));
}

} // namespace develib
