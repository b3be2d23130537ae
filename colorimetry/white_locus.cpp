#include "colorimetry/white_locus.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/cie1931_observer.h"

namespace kelvapi::colour3 {

namespace {
#include "colorimetry/planckian_table.inc"

constexpr double kSecondRadiation = 1.4388e-2;  // c2 = h c / k, in m K
constexpr double kNanometre = 1e-9;
// The formula changes coefficients at its own 7000 K, a step of 1e-6 in x
// and a kink; the two sets are blended over the last 20 K below
// kDaylightExactKelvin, so the white is smooth and the formula exact above.
constexpr double kDaylightSeamLowKelvin = kDaylightExactKelvin - 20.0;

// 0 at s <= 0, 1 at s >= 1, flat at both ends.
double Smoothstep(double s) {
    s = std::min(std::max(s, 0.0), 1.0);
    return s * s * (3.0 - 2.0 * s);
}

Chromaticity Mix(Chromaticity a, Chromaticity b, double w) { return Chromaticity{a.x + w * (b.x - a.x), a.y + w * (b.y - a.y)}; }

double DaylightXBelow7000(double t) { return -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063; }
double DaylightXAbove7000(double t) { return -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040; }
Chromaticity DaylightOfX(double x) { return Chromaticity{x, -3.000 * x * x + 2.870 * x - 0.275}; }

// The CIE daylight locus at a named temperature (the D illuminants' scale).
Chromaticity NamedDaylight(double kelvin) {
    const double t = kelvin * kDaylightScale;
    if (kelvin <= kDaylightSeamLowKelvin) return DaylightOfX(DaylightXBelow7000(t));
    if (kelvin >= kDaylightExactKelvin) return DaylightOfX(DaylightXAbove7000(t));
    const double w = Smoothstep((kelvin - kDaylightSeamLowKelvin) / (kDaylightExactKelvin - kDaylightSeamLowKelvin));
    const double below = DaylightXBelow7000(t);
    return DaylightOfX(below + w * (DaylightXAbove7000(t) - below));
}

// The daylight locus moved by `anchor` times the offset that puts 6500 K on D65.
Chromaticity AnchoredDaylight(double kelvin, double anchor) {
    const Chromaticity atNeutral = NamedDaylight(kNeutralKelvin);
    const Chromaticity d = NamedDaylight(kelvin);
    return Chromaticity{d.x + anchor * (kD65.x - atNeutral.x), d.y + anchor * (kD65.y - atNeutral.y)};
}

// Six-point Lagrange interpolation on the mired grid: nodes i-2 .. i+3
// around the point, offsets -2 .. 3 from node i.
constexpr int kFirstOffset = -2;
constexpr int kPoints = 6;
constexpr double kLagrangeDenominators[kPoints] = {-120.0, 24.0, -12.0, 12.0, -24.0, 120.0};
}  // namespace

double ClampKelvin(double kelvin) { return std::min(std::max(kelvin, kMinKelvin), kMaxKelvin); }

// Planck's spectral radiance up to a constant factor, lambda^-5 / (exp(c2 /
// (lambda T)) - 1), summed against the colour-matching functions. The
// constant c1 and the step cancel out of the chromaticity.
Chromaticity PlanckianChromaticity(double kelvin) {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (int i = 0; i < kCie1931Samples; ++i) {
        const double lambda = (kCie1931FirstNm + i) * kNanometre;
        const double lambda2 = lambda * lambda;
        const double radiance = 1.0 / (lambda2 * lambda2 * lambda * std::expm1(kSecondRadiation / (lambda * kelvin)));
        x += radiance * kCie1931Observer[i][0];
        y += radiance * kCie1931Observer[i][1];
        z += radiance * kCie1931Observer[i][2];
    }
    const double sum = x + y + z;
    return Chromaticity{x / sum, y / sum};
}

Chromaticity PlanckianFromTable(double kelvin) {
    const double position = (1e6 / kelvin - kPlanckianTableFirstMired) / kPlanckianTableStepMired;
    const int node = std::min(std::max(static_cast<int>(position), -kFirstOffset),
                              kPlanckianTableNodes - kPoints - kFirstOffset);
    const double f = position - node;
    Chromaticity c{0.0, 0.0};
    for (int a = 0; a < kPoints; ++a) {
        double weight = 1.0 / kLagrangeDenominators[a];
        for (int b = 0; b < kPoints; ++b)
            if (b != a) weight *= f - (b + kFirstOffset);
        c.x += weight * kPlanckianTable[node + a + kFirstOffset][0];
        c.y += weight * kPlanckianTable[node + a + kFirstOffset][1];
    }
    return c;
}

Chromaticity DaylightChromaticity(double t) {
    return DaylightOfX(t <= 7000.0 ? DaylightXBelow7000(t) : DaylightXAbove7000(t));
}

Chromaticity WhiteForTemperature(double kelvin) {
    const double t = ClampKelvin(kelvin);
    if (t <= kBlendLowKelvin) return PlanckianFromTable(t);
    if (t == kNeutralKelvin) return kD65;  // exact, not the anchored formula's rounding
    if (t < kNeutralKelvin) {
        const double w = Smoothstep((t - kBlendLowKelvin) / (kNeutralKelvin - kBlendLowKelvin));
        return Mix(PlanckianFromTable(t), AnchoredDaylight(t, 1.0), w);
    }
    if (t < kDaylightExactKelvin)
        return AnchoredDaylight(t, 1.0 - Smoothstep((t - kNeutralKelvin) / (kDaylightExactKelvin - kNeutralKelvin)));
    return NamedDaylight(t);
}

}  // namespace kelvapi::colour3
