// The luminance range an MHC2 tag declares, taken from the profile's own
// tags where it has them.
#pragma once

#include "siblings/ravoprofyle/icc_profile.h"

namespace ravoprofyle {

// Windows' assumption for an SDR display without a luminance tag.
constexpr double kDefaultPeakLuminance = 80.0;

struct LuminanceRange {
    double minimum;  // cd/m2
    double peak;     // cd/m2
};

// Peak: Y of the 'lumi' tag (absolute cd/m2) when it is a readable XYZ tag
// with 0 < Y <= 32767, else 80. Minimum: Y of the 'bkpt' media black point,
// which is relative to white (white Y = 1), times the peak, when it is a
// readable XYZ tag with 0 <= Y < 1; else 0.
LuminanceRange ReadLuminanceRange(const IccProfile& profile);

}  // namespace ravoprofyle
