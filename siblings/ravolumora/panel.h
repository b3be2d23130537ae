// The panel model: its RGB-to-XYZ matrix built from the chromaticities of
// the four measured XYZ triplets in panelXYZ (SMPTE RP 177), so that the
// luminances of the measured primaries need not add up to the measured white.
#pragma once

#include "siblings/ravolumora/colour_math.h"

namespace lumora {

struct Panel {
    Mat3 rgbToXyz;       // columns: red, green, blue at full drive; white Y = 1
    Mat3 xyzToRgb;
    Vec3 nativeWhite;    // rgbToXyz * (1, 1, 1)
    double whiteLuminance;  // Y of the measured white, the scale of adjustedXYZ
};

// False for a non-finite value, a triplet whose Y or X + Y + Z is not above
// 0, collinear primaries, or a white outside the primaries' triangle.
bool BuildPanel(const double panelXYZ[12], Panel& panel);

// The same model from a matrix kept by an earlier call; false when the
// matrix is not finite or not invertible.
bool PanelFromMatrix(const Mat3& rgbToXyz, double whiteLuminance, Panel& panel);

}  // namespace lumora
