// Conversion matrices from chromaticities.
//
// A gamut is given as eight doubles xR yR xG yG xB yB xW yW (CIE 1931 x, y of
// its red, green and blue primaries and of its white). Its RGB-to-XYZ matrix
// follows SMPTE RP 177: the primaries' (x, y, 1-x-y) as columns, each scaled
// so that RGB (1, 1, 1) gives the white at Y = 1.
//
// Windows' SDR pipeline takes content as linear sRGB, converts it to XYZ with
// the sRGB (D65) matrix S, applies the profile's MHC2 matrix M (XYZ to XYZ)
// and converts back with S^-1 before the panel shows it. For a panel Ps to
// show a target Pt, S^-1 * M * S must equal Ps^-1 * Pt, so
//     M = S * Ps^-1 * Pt * S^-1
// which is S * Ps^-1 when the target is sRGB itself, and the identity when the
// panel already is the target.
#pragma once

#include <cstdint>

#include "siblings/ravochromat/chromat_math.h"

namespace ravochromat {

constexpr int kGamutValues = 8;

// The sRGB primaries with the D65 white (0.3127, 0.3290): the matrix S.
extern const double kSrgbD65[kGamutValues];

struct CscMatrices {
    Mat3 source;         // Ps: the panel's RGB-to-XYZ matrix
    Mat3 target;         // Pt: the target's RGB-to-XYZ matrix
    Mat3 sourceInverse;  // Ps^-1: XYZ to the panel's linear RGB
    Mat3 conversion;     // M = S * Ps^-1 * Pt * S^-1
};

// The RGB-to-XYZ matrix of one gamut. Returns kOk or one of the statuses of
// ravochromat_status.h; out is written only on kOk.
int32_t RgbToXyzMatrix(const double* gamut, Mat3* out);

// All four matrices for a panel (source) and a target gamut. Returns kOk or a
// status of ravochromat_status.h; out is written only on kOk.
int32_t ComputeCscMatrices(const double* source, const double* target, CscMatrices* out);

}  // namespace ravochromat
