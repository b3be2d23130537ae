// The luminance range a new MHC2 tag declares, taken from the profile's own
// tags where it has them.
#pragma once

#include "siblings/ravoprofyle/icc_profile.h"

namespace ravoprofyle {

// Windows' assumption for an SDR display without a luminance tag.
constexpr double kDefaultPeakLuminance = 80.0;

// The largest 'bkpt' Y read as a black relative to white (white Y = 1): a
// contrast of 100:1, the least any display has. A larger Y is either a
// black stored in cd/m2 (as some Windows tools write it, Y 0.5 beside a
// 'lumi' of 450) or no display's black; neither is a relative one.
constexpr double kMaxRelativeBlack = 0.01;

struct LuminanceRange {
    double minimum;  // cd/m2
    double peak;     // cd/m2
};

// Peak: Y of the 'lumi' tag (absolute cd/m2) when it is a readable XYZ tag
// with Y > 0, else 80. Minimum: Y of the 'bkpt' media black point times the
// peak when it is a readable XYZ tag with 0 <= Y <= kMaxRelativeBlack,
// else 0; never above a tenth of the peak.
LuminanceRange ReadLuminanceRange(const IccProfile& profile);

}  // namespace ravoprofyle
