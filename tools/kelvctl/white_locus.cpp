#include "white_locus.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cie_observer.h"

namespace kelvctl {

namespace {
constexpr double kLocusMinKelvin = 1000.0;
constexpr double kLocusMaxKelvin = 25000.0;
constexpr double kBlendFrom = 5000.0, kBlendTo = 6500.0;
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

// The blackbody's chromaticity: Planck's law integrated over the CIE 1931
// 2-degree colour-matching functions (5 nm steps), as the engine aims at it.
Uv PlanckianUv(double t) {
    static const std::vector<ObserverSample> observer = Cie1931Observer();
    constexpr double kC2 = 1.4388e-2;  // second radiation constant, m K
    double X = 0.0, Y = 0.0, Z = 0.0;
    for (const ObserverSample& sample : observer) {
        const double metres = sample.nm * 1e-9;
        // The constant factor of Planck's law cancels in the chromaticity.
        const double radiance = 1.0 / (std::pow(metres, 5) * std::expm1(kC2 / (metres * t)));
        X += radiance * sample.x;
        Y += radiance * sample.y;
        Z += radiance * sample.z;
    }
    const double d = X + 15.0 * Y + 3.0 * Z;
    return {4.0 * X / d, 6.0 * Y / d};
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
    // The daylight formula anchored so that its 6500 K is the tabulated D65.
    const Chromaticity at6500 = DaylightXy(6500.0);
    const Chromaticity shifted = {daylight.x + kD65.x - at6500.x, daylight.y + kD65.y - at6500.y};
    if (t >= kBlendTo) return {shifted, "daylight"};
    const Chromaticity planck = PlanckianXy(t);
    if (t <= kBlendFrom) return {planck, "planckian"};
    // Blended in xy with a smoothstep weight, as the engine blends.
    const double s = (t - kBlendFrom) / (kBlendTo - kBlendFrom);
    const double w = s * s * (3.0 - 2.0 * s);
    return {{planck.x + w * (shifted.x - planck.x), planck.y + w * (shifted.y - planck.y)}, "blend"};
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
