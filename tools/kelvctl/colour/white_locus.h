// The loci a white is measured against: the Planckian locus (Planck's law
// over the CIE 1931 observer, in CIE 1960 uv), the CIE daylight locus, the white the
// engine aims at for a temperature, and CCT with Duv of any white.
#pragma once

#include <string>

#include "colorimetry/colour3.h"

namespace kelvctl {

using kelvapi::colour3::Chromaticity;

struct Uv {
    double u = 0.0, v = 0.0;  // CIE 1960 UCS
};

Uv UvFromXy(const Chromaticity& xy);
Chromaticity XyFromUv(const Uv& uv);
double UvDistance(const Uv& a, const Uv& b);

// From Planck's law over the CIE 1931 2-degree observer (the shared locus
// of colorimetry/white_locus.h, the one the engine aims at).
Uv PlanckianUv(double kelvin);
Chromaticity PlanckianXy(double kelvin);

// The CIE daylight locus, defined from 4000 to 25000 K.
Chromaticity DaylightXy(double kelvin);

// The white RavoLumora aims at for a temperature (clamped to 1000-25000 K):
// Planckian up to 5000 K, the daylight locus shifted onto D65 from 6500 K,
// a smoothstep blend in between; 6500 K is D65 itself.
struct TargetWhite {
    Chromaticity xy;
    const char* locus;  // "planckian", "blend" or "daylight"
};
TargetWhite EngineTargetWhite(double kelvin);

// The correlated colour temperature (the nearest point of the Planckian
// locus in uv, searched from 1000 to 25000 K) and the signed distance to it,
// positive above the locus (towards green).
struct CctDuv {
    double cct = 0.0;
    double duv = 0.0;
};
CctDuv CctAndDuv(const Chromaticity& xy);

}  // namespace kelvctl
