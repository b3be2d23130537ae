// CIE 1976 L*a*b* and the CIEDE2000 colour difference (CIE 142-2001), for
// judging how far a measured or predicted colour is from the one aimed at.
#pragma once

#include "colorimetry/colour3.h"

namespace kelvapi::colour3 {

struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// XYZ to L*a*b* against a reference white in the same units (the white's Y
// gives L* = 100). Every component of the white must be above 0.
Lab LabFromXyz(const Vec3& xyz, const Vec3& referenceWhite);

// CIEDE2000 with the parametric factors kL = kC = kH = 1; symmetric in its
// arguments.
double DeltaE2000(const Lab& first, const Lab& second);

}  // namespace kelvapi::colour3
