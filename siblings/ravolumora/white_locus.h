// The white chromaticity for a correlated colour temperature: the shared
// locus of colorimetry/white_locus.h, which kelvctl measures against too,
// and the DCI white of the neutral-white mode.
#pragma once

#include "colorimetry/white_locus.h"
#include "siblings/ravolumora/colour_math.h"

namespace lumora {

using kelvapi::colour3::ClampKelvin;
using kelvapi::colour3::DaylightChromaticity;
using kelvapi::colour3::kD65;
using kelvapi::colour3::PlanckianChromaticity;
using kelvapi::colour3::WhiteForTemperature;

constexpr Chromaticity kDciWhite{0.314, 0.351};

}  // namespace lumora
