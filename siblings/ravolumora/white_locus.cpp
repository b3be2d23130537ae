#include "siblings/ravolumora/white_locus.h"

#include <algorithm>

#include "siblings/ravolumora/ravolumora.h"

namespace lumora {

namespace {
constexpr double kBlendLow = 5000.0;
constexpr double kBlendHigh = 6500.0;

Chromaticity DaylightAnchoredToD65(double kelvin) {
    static const Chromaticity atNeutral = DaylightChromaticity(LUMORA_KELVIN_NEUTRAL);
    const Chromaticity d = DaylightChromaticity(kelvin);
    return Chromaticity{d.x + (kD65.x - atNeutral.x), d.y + (kD65.y - atNeutral.y)};
}
}  // namespace

double ClampKelvin(double kelvin) { return std::min(std::max(kelvin, LUMORA_KELVIN_MIN), LUMORA_KELVIN_MAX); }

Chromaticity PlanckianChromaticity(double t) {
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
                     (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
                     (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    const double d = 2.0 * u - 8.0 * v + 4.0;
    return Chromaticity{3.0 * u / d, 2.0 * v / d};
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
    if (t == LUMORA_KELVIN_NEUTRAL) return kD65;  // exact, not the anchored formula's rounding
    if (t >= kBlendHigh) return DaylightAnchoredToD65(t);
    const double s = (t - kBlendLow) / (kBlendHigh - kBlendLow);
    const double w = s * s * (3.0 - 2.0 * s);
    const Chromaticity p = PlanckianChromaticity(t);
    const Chromaticity d = DaylightAnchoredToD65(t);
    return Chromaticity{p.x + w * (d.x - p.x), p.y + w * (d.y - p.y)};
}

}  // namespace lumora
