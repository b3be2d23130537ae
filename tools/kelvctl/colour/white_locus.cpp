#include "tools/kelvctl/colour/white_locus.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/white_locus.h"

namespace kelvctl {

namespace colour3 = kelvapi::colour3;

namespace {
constexpr double kLocusMinKelvin = colour3::kMinKelvin;
constexpr double kLocusMaxKelvin = colour3::kMaxKelvin;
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

Uv PlanckianUv(double kelvin) { return UvFromXy(colour3::PlanckianChromaticity(kelvin)); }

Chromaticity PlanckianXy(double kelvin) { return colour3::PlanckianChromaticity(kelvin); }

Chromaticity DaylightXy(double kelvin) { return colour3::DaylightChromaticity(kelvin); }

TargetWhite EngineTargetWhite(double kelvin) {
    const double t = colour3::ClampKelvin(kelvin);
    const char* locus = t <= colour3::kBlendLowKelvin ? "planckian" : t >= colour3::kNeutralKelvin ? "daylight" : "blend";
    return {colour3::WhiteForTemperature(t), locus};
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
