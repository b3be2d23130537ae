// The white the engine aims at for an asked temperature (clamped as the
// engine clamps it, and adapted to the panel's white in relative mode), and
// where a reached white lies against the Planckian locus. The loci
// themselves are in white_locus.h.
#pragma once

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/colour/white_locus.h"

namespace kelvctl {

// The range the engine clamps the asked temperature to.
constexpr double kEngineKelvinMin = 1000.0;
constexpr double kEngineKelvinMax = 25000.0;

double EngineKelvin(double asked);

// The engine's target for the asked temperature (EngineTargetWhite). With
// relativeToPanel the target is adapted from D65 to the panel's white.
Chromaticity TargetWhite(double kelvin, bool relativeToPanel, const Panel& panel);

// CIE 1960 uv of a chromaticity.
inline Uv ToUv1960(const Chromaticity& xy) { return UvFromXy(xy); }

// The temperature of the nearest point of the Planckian locus (1000 to
// 25000 K) and the signed distance to it (positive above the locus).
using LocusPosition = CctDuv;
inline LocusPosition PlanckianPosition(const Chromaticity& xy) { return CctAndDuv(xy); }

}  // namespace kelvctl
