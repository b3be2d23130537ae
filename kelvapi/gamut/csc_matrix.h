// The 3x3 colour-space-conversion matrix from the panel's primaries to the
// target gamut, obtained from the colour kernel's GetCscMatrixAll.
#pragma once

#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

// Eight chromaticities: xR yR xG yG xB yB xW yW.
struct Chromaticities {
    double xy[8];
};

// The target set for GamutMode (sRGB with its white for unknown values), and
// whether the target's white also replaces the panel's white.
Chromaticities TargetChromaticities(uint32_t gamutMode);
bool TargetReplacesSourceWhite(uint32_t gamutMode);

// primariesXYZ: X, Y, Z of red, green, blue and white (twelve doubles).
// Writes the kernel's matrix into columns 0..2 of the record's rows (column 3
// is never touched). 0 on success; ERR_GENERAL for a null record (nothing
// logged or written). On a missing kernel or entry point
// (ERR_LIBRARY_UNAVAILABLE), a kernel failure (its status) or a colour the
// kernel would get whose X + Y + Z is 0 (ERR_GENERAL, kernel not called), the
// record's diagonal is set to 1.0.
int32_t CalculateCscMatrix(MHC2Matrix* record, const double* primariesXYZ, uint32_t gamutMode);

}  // namespace kelvapi
