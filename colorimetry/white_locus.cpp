#include "colorimetry/white_locus.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/cie1931_observer.h"

namespace kelvapi::colour3 {

namespace {
constexpr double kBlendLow = kBlendLowKelvin;
constexpr double kBlendHigh = kNeutralKelvin;
constexpr double kSecondRadiation = 1.4388e-2;  // c2 = h c / k, in m K
constexpr double kNanometre = 1e-9;

Chromaticity DaylightAnchoredToD65(double kelvin) {
    static const Chromaticity atNeutral = DaylightChromaticity(kNeutralKelvin);
    const Chromaticity d = DaylightChromaticity(kelvin);
    return Chromaticity{d.x + (kD65.x - atNeutral.x), d.y + (kD65.y - atNeutral.y)};
}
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

Chromaticity DaylightChromaticity(double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double x = t <= 7000.0 ? -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063
                                 : -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
    return Chromaticity{x, -3.000 * x * x + 2.870 * x - 0.275};
}

Chromaticity WhiteForTemperature(double kelvin) {
    const double t = ClampKelvin(kelvin);
    if (t <= kBlendLow) return PlanckianChromaticity(t);
    if (t == kNeutralKelvin) return kD65;  // exact, not the anchored formula's rounding
    if (t >= kBlendHigh) return DaylightAnchoredToD65(t);
    const double s = (t - kBlendLow) / (kBlendHigh - kBlendLow);
    const double w = s * s * (3.0 - 2.0 * s);
    const Chromaticity p = PlanckianChromaticity(t);
    const Chromaticity d = DaylightAnchoredToD65(t);
    return Chromaticity{p.x + w * (d.x - p.x), p.y + w * (d.y - p.y)};
}

}  // namespace kelvapi::colour3
