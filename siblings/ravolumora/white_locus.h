// The white chromaticity for a correlated colour temperature.
//
// Up to 5000 K the Planckian locus: Planck's law integrated over the CIE 1931
// 2-degree colour-matching functions (1 nm, c2 = 1.4388e-2 m K). From 6500 K
// up the CIE daylight locus (CIE 15), shifted by a constant so that 6500 K is
// exactly D65 (the formula alone gives 0.31278, 0.32918 there). In between a
// smoothstep blend of the two, so the curve and its slope are continuous.
// Temperatures are clamped to 1000..25000 K.
#pragma once

#include "siblings/ravolumora/colour_math.h"

namespace lumora {

constexpr Chromaticity kD65{0.3127, 0.3290};
constexpr Chromaticity kDciWhite{0.314, 0.351};

double ClampKelvin(double kelvin);

Chromaticity PlanckianChromaticity(double kelvin);   // any temperature above 0
Chromaticity DaylightChromaticity(double kelvin);    // CIE daylight, 4000..25000 K

// The white for a temperature (clamped), with 6500 K exactly at D65.
Chromaticity WhiteForTemperature(double kelvin);

}  // namespace lumora
