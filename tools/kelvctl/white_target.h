// The white the engine aims at for a temperature, and how far a reached
// white is from it: CIE 1960 uv, correlated colour temperature from the
// Planckian locus, Duv and the uv distance to the target.
#pragma once

#include "colorimetry.h"

namespace kelvctl {

// The range the engine clamps the asked temperature to.
constexpr double kEngineKelvinMin = 1000.0;
constexpr double kEngineKelvinMax = 25000.0;

double EngineKelvin(double asked);

// The engine's target: the Planckian locus up to 5000 K, the daylight locus
// anchored on D65 from 6500 K, blended in between; 6500 K is D65. With
// relativeToPanel the target is adapted from D65 to the panel's white.
Chromaticity TargetWhite(double kelvin, bool relativeToPanel, const Panel& panel);

struct Uv {
    double u = 0.0, v = 0.0;
};
Uv ToUv1960(const Chromaticity& xy);
double UvDistance(const Uv& a, const Uv& b);

// The temperature of the nearest point of the Planckian locus (1000 to
// 25000 K) and the signed distance to it (positive above the locus).
struct LocusPosition {
    double cct = 0.0;
    double duv = 0.0;
};
LocusPosition PlanckianPosition(const Chromaticity& xy);

}  // namespace kelvctl
