// The white chromaticity for a correlated colour temperature, as the engine
// aims at it and as kelvctl measures against it.
//
// Up to 5000 K the Planckian locus: Planck's law integrated over the CIE 1931
// 2-degree colour-matching functions (1 nm, c2 = 1.4388e-2 m K). From 6500 K
// up the CIE daylight locus (CIE 15), shifted by a constant so that 6500 K is
// exactly D65 (the formula alone gives 0.31278, 0.32918 there). In between a
// smoothstep blend of the two, so the curve and its slope are continuous.
// Temperatures are clamped to 1000..25000 K.
#pragma once

#include "colorimetry/colour3.h"

namespace kelvapi::colour3 {

constexpr double kMinKelvin = 1000.0;
constexpr double kMaxKelvin = 25000.0;
constexpr double kNeutralKelvin = 6500.0;
constexpr double kBlendLowKelvin = 5000.0;  // the blend runs from here to kNeutralKelvin
constexpr Chromaticity kD65{0.3127, 0.3290};

double ClampKelvin(double kelvin);

Chromaticity PlanckianChromaticity(double kelvin);   // any temperature above 0
Chromaticity DaylightChromaticity(double kelvin);    // CIE daylight, 4000..25000 K

// The white for a temperature (clamped), with 6500 K exactly at D65.
Chromaticity WhiteForTemperature(double kelvin);

}  // namespace kelvapi::colour3
