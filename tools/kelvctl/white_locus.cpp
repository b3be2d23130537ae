#include "white_locus.h"

#include <algorithm>
#include <cmath>

namespace kelvctl {

namespace {
constexpr double kLocusMinKelvin = 1000.0;
constexpr double kLocusMaxKelvin = 15000.0;
constexpr double kBlendFrom = 5000.0, kBlendTo = 6500.0;
// Moves the daylight formula's 6500 K onto the tabulated D65.
constexpr double kDaylightShiftX = -0.000079, kDaylightShiftY = -0.000183;
constexpr Chromaticity kD65 = {0.3127, 0.3290};
}  // namespace

Uv UvFromXy(const Chromaticity& xy) {
    const double d = -2.0 * xy.x + 12.0 * xy.y + 3.0;
    if (d == 0) return {};
    return {4.0 * xy.x / d, 6.0 * xy.y / d};
}

Chromaticity XyFromUv(const Uv& uv) {
    const double d = 2.0 * uv.u - 8.0 * uv.v + 4.0;
    if (d == 0) return {};
    return {3.0 * uv.u / d, 2.0 * uv.v / d};
}

double UvDistance(const Uv& a, const Uv& b) { return std::hypot(a.u - b.u, a.v - b.v); }

Uv PlanckianUv(double t) {
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}

Chromaticity PlanckianXy(double kelvin) { return XyFromUv(PlanckianUv(kelvin)); }

Chromaticity DaylightXy(double t) {
    const double x = t <= 7000.0 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                                 : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    return {x, -3.000 * x * x + 2.870 * x - 0.275};
}

TargetWhite EngineTargetWhite(double kelvin) {
    const double t = std::clamp(kelvin, 1000.0, 25000.0);
    if (t == 6500.0) return {kD65, "daylight"};
    const Chromaticity daylight = DaylightXy(t);
    const Chromaticity shifted = {daylight.x + kDaylightShiftX, daylight.y + kDaylightShiftY};
    if (t >= kBlendTo) return {shifted, "daylight"};
    const Chromaticity planck = PlanckianXy(t);
    if (t <= kBlendFrom) return {planck, "planckian"};
    // Blended in uv, where the engine works.
    const double s = (t - kBlendFrom) / (kBlendTo - kBlendFrom);
    const double w = s * s * (3.0 - 2.0 * s);
    const Uv a = UvFromXy(planck), b = UvFromXy(shifted);
    return {XyFromUv({a.u + w * (b.u - a.u), a.v + w * (b.v - a.v)}), "blend"};
}

CctDuv CctAndDuv(const Chromaticity& xy) {
    const Uv point = UvFromXy(xy);
    // Searched in mired, where the locus is close to evenly spaced: a coarse
    // scan, then a golden-section refinement around the best sample.
    const double lo = 1e6 / kLocusMaxKelvin, hi = 1e6 / kLocusMinKelvin;
    auto distance = [&](double mired) { return UvDistance(point, PlanckianUv(1e6 / mired)); };
    const int steps = 400;
    int best = 0;
    for (int i = 1; i <= steps; ++i)
        if (distance(lo + (hi - lo) * i / steps) < distance(lo + (hi - lo) * best / steps)) best = i;
    double a = lo + (hi - lo) * std::max(0, best - 1) / steps, b = lo + (hi - lo) * std::min(steps, best + 1) / steps;
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 60; ++i) {
        const double c = b - ratio * (b - a), d = a + ratio * (b - a);
        if (distance(c) < distance(d)) b = d;
        else a = c;
    }
    const double mired = (a + b) / 2.0;
    const Uv nearest = PlanckianUv(1e6 / mired);
    // Above the locus means towards larger v at the nearest point.
    const double sign = point.v >= nearest.v ? 1.0 : -1.0;
    return {1e6 / mired, sign * UvDistance(point, nearest)};
}

}  // namespace kelvctl
