// How far a grey is from neutral: its CIELAB against the target white taken
// at the white's luminance, and the CIEDE2000 to the neutral of the same L*.
// Measured (verify) and predicted (sweep) greys are judged the same way.
#pragma once

#include "colorimetry/cielab.h"
#include "tools/kelvctl/colour/colorimetry.h"

namespace kelvctl {

struct GreyBalance {
    kelvapi::colour3::Lab lab;
    double deltaE2000 = 0.0;
};

// whiteLuminance is the Y of the white in the grey's units; it must be
// above 0, and the target must have y above 0.
GreyBalance GreyBalanceOf(const Xyz& grey, const Chromaticity& targetWhite, double whiteLuminance);

}  // namespace kelvctl
