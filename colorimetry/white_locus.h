// The white chromaticity for a correlated colour temperature, as the engine
// aims at it and as kelvctl measures against it.
//
// Up to 5000 K the Planckian locus: Planck's law integrated over the CIE 1931
// 2-degree colour-matching functions (1 nm, c2 = 1.4388e-2 m K), read from a
// compiled table of it (planckian_table.inc) by interpolation whose error is
// below kPlanckianTableError. From 7000 K up the CIE daylight locus (CIE 15)
// on the scale the D illuminants are named on, the formula taken at
// T * 1.4388 / 1.4380, so 6500 K is the D65 of the formula. 6500 K itself is
// exactly D65 (0.3127, 0.3290); the constant that puts the formula there
// fades out between 6500 K and 7000 K. Between 5000 K and 6500 K a blend of
// the Planckian and that anchored daylight. Every blend is a smoothstep, so
// the curve and its slope are continuous. Temperatures are clamped to
// 1000..25000 K.
#pragma once

#include "colorimetry/colour3.h"

namespace kelvapi::colour3 {

constexpr double kMinKelvin = 1000.0;
constexpr double kMaxKelvin = 25000.0;
constexpr double kNeutralKelvin = 6500.0;
constexpr double kBlendLowKelvin = 5000.0;        // Planckian into daylight from here to kNeutralKelvin
constexpr double kDaylightExactKelvin = 7000.0;   // the D65 anchor is gone from here up
constexpr double kDaylightScale = 1.4388 / 1.4380; // the D illuminants' named temperatures to today's c2
constexpr Chromaticity kD65{0.3127, 0.3290};

// The grid of the compiled Planckian table: mired (1e6 / T) from the first
// node in equal steps, three nodes beyond each end of 1000..6500 K so every
// point there has the six nodes its interpolation reads.
constexpr double kPlanckianTableFirstMired = 135.0;
constexpr double kPlanckianTableStepMired = 5.0;
constexpr int kPlanckianTableNodes = 177;
// Largest error in x or y of the table's interpolation against Planck's law,
// from 1000 K to 6500 K (measured: 6.5e-12).
constexpr double kPlanckianTableError = 1e-11;

double ClampKelvin(double kelvin);

Chromaticity PlanckianChromaticity(double kelvin);   // Planck's law itself, any temperature above 0
Chromaticity PlanckianFromTable(double kelvin);      // the compiled table, 1000..6500 K
Chromaticity DaylightChromaticity(double kelvin);    // the CIE 15 formula at its own T, 4000..25000 K

// The white for a temperature (clamped), with 6500 K exactly at D65.
Chromaticity WhiteForTemperature(double kelvin);

}  // namespace kelvapi::colour3
