/*
 * Computes the chromaticity aimed at for a temperature and measures how far a given white lies
 * from the Planckian locus. TargetWhite clamps the temperature, picks a point on the Planckian or
 * daylight curve or a mix of both, then optionally adapts it to the panel. PlanckianPosition goes
 * the other way, searching the same Planckian curve for the temperature nearest a chromaticity.
 * Nothing here keeps state between calls.
 */
#include "white_target.h"

#include <algorithm>
#include <cmath>

namespace kelvctl {

namespace {

constexpr double kBlendLow = 5000.0;
constexpr double kBlendHigh = 6500.0;
constexpr Chromaticity kD65{0.3127, 0.3290};

// Krystek's rational approximation of the Planckian locus, in 1960 uv.
Uv PlanckianUv(double t) {
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}

// Inverse of ToUv1960.
Chromaticity FromUv(const Uv& uv) {
    const double d = 2.0 * uv.u - 8.0 * uv.v + 4.0;
    return {3.0 * uv.u / d, 2.0 * uv.v / d};
}

Chromaticity Daylight(double t) {
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 7000.0 ? -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063
                                 : -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
    return {x, -3.000 * x * x + 2.870 * x - 0.275};
}

// Shifts the whole daylight curve by the constant gap between kD65 and its own 6500 K point, so
// the curve passes through kD65.
Chromaticity DaylightOnD65(double t) {
    const Chromaticity at = Daylight(6500.0), d = Daylight(t);
    return {d.x + kD65.x - at.x, d.y + kD65.y - at.y};
}

Chromaticity Absolute(double t) {
    if (t <= kBlendLow) return FromUv(PlanckianUv(t));
    // Returns the constant itself, since adding and subtracting the offset could leave a rounding
    // error.
    if (t == 6500.0) return kD65;
    if (t >= kBlendHigh) return DaylightOnD65(t);
    // Smoothstep weight, flat at both ends so the curves join without a kink: 5375 K gives s =
    // 0.25 and w = 0.156.
    const double s = (t - kBlendLow) / (kBlendHigh - kBlendLow), w = s * s * (3.0 - 2.0 * s);
    const Chromaticity p = FromUv(PlanckianUv(t)), d = DaylightOnD65(t);
    return {p.x + w * (d.x - p.x), p.y + w * (d.y - p.y)};
}

double DistanceToLocus(const Uv& uv, double t) { return UvDistance(uv, PlanckianUv(t)); }

}  // namespace

double EngineKelvin(double asked) { return std::min(std::max(asked, kEngineKelvinMin), kEngineKelvinMax); }

Chromaticity TargetWhite(double kelvin, bool relativeToPanel, const Panel& panel) {
    const Chromaticity target = Absolute(EngineKelvin(kelvin));
    if (!relativeToPanel) return target;
    const Chromaticity panelWhite = ToChromaticity(panel.white);
    // The negated test also catches NaN, which y <= 0 would let through.
    if (!(panelWhite.y > 0)) return target;
    const std::optional<Mat3> adapt = BradfordAdaptation(XyzFromChromaticity(kD65), XyzFromChromaticity(panelWhite));
    if (!adapt) return target;
    const Vec3 xyz = Multiply(*adapt, XyzFromChromaticity(target));
    return ToChromaticity({xyz[0], xyz[1], xyz[2]});
}

Uv ToUv1960(const Chromaticity& xy) {
    const double d = -2.0 * xy.x + 12.0 * xy.y + 3.0;
    return {4.0 * xy.x / d, 6.0 * xy.y / d};
}

double UvDistance(const Uv& a, const Uv& b) { return std::hypot(a.u - b.u, a.v - b.v); }

LocusPosition PlanckianPosition(const Chromaticity& xy) {
    const Uv uv = ToUv1960(xy);
    // A scan in mired finds the neighbourhood, a ternary search refines it.
    double best = kEngineKelvinMin;
    // Even mired steps suit the curve better than even kelvin steps: 5 mired spans about 5 K near
    // 1000 K but 2778 K below 25000 K.
    for (double mired = 1e6 / kEngineKelvinMax; mired <= 1e6 / kEngineKelvinMin; mired += 5.0)
        if (DistanceToLocus(uv, 1e6 / mired) < DistanceToLocus(uv, best)) best = 1e6 / mired;
    // Mired runs opposite to kelvin, so adding 5 gives the lower bound. A best of 5000 K (200
    // mired) brackets 4878 to 5128 K.
    double low = 1e6 / std::min(1e6 / best + 5.0, 1e6 / kEngineKelvinMin);
    double high = 1e6 / std::max(1e6 / best - 5.0, 1e6 / kEngineKelvinMax);
    // Each pass keeps two thirds of the bracket.
    for (int i = 0; i < 100; ++i) {
        const double a = low + (high - low) / 3.0, b = high - (high - low) / 3.0;
        if (DistanceToLocus(uv, a) < DistanceToLocus(uv, b)) high = b;
        else low = a;
    }
    LocusPosition position;
    position.cct = (low + high) / 2.0;
    const Uv onLocus = PlanckianUv(position.cct);
    // The distance is unsigned, so the sign comes from comparing v; a tie counts as positive.
    position.duv = DistanceToLocus(uv, position.cct) * (uv.v >= onLocus.v ? 1.0 : -1.0);
    return position;
}

}  // namespace kelvctl
