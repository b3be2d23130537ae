#include "siblings/ravochromat/csc_kernel.h"

#include <cmath>

#include "siblings/ravochromat/ravochromat_status.h"

namespace ravochromat {

const double kSrgbD65[kGamutValues] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};

namespace {

bool AllValuesFinite(const double* gamut) {
    for (int i = 0; i < kGamutValues; ++i) {
        if (!std::isfinite(gamut[i])) return false;
    }
    return true;
}

bool AllYPositive(const double* gamut) {
    for (int i = 1; i < kGamutValues; i += 2) {
        if (!(gamut[i] > 0.0)) return false;
    }
    return true;
}

// NaN and infinity in any of the gamuts first, then the y values, so that
// input with several faults always reports the same one.
int32_t CheckChromaticities(const double* first, const double* second) {
    if (!AllValuesFinite(first) || !AllValuesFinite(second)) return kErrNotFinite;
    if (!AllYPositive(first) || !AllYPositive(second)) return kErrNonPositiveY;
    return kOk;
}

}  // namespace

int32_t RgbToXyzMatrix(const double* gamut, Mat3* out) {
    const int32_t status = CheckChromaticities(gamut, gamut);
    if (status != kOk) return status;

    // Columns: x, y, z = 1 - x - y of red, green and blue.
    Mat3 primaries{};
    for (int c = 0; c < 3; ++c) {
        const double x = gamut[2 * c];
        const double y = gamut[2 * c + 1];
        primaries[0][c] = x;
        primaries[1][c] = y;
        primaries[2][c] = 1.0 - x - y;
    }
    if (!AllFinite(primaries)) return kErrOverflow;
    if (IsNearlySingular(primaries)) return kErrSingular;  // collinear primaries

    const double xw = gamut[6];
    const double yw = gamut[7];
    const Vec3 white = kelvapi::colour3::XyzFromChromaticity({xw, yw});
    if (!AllFinite(white)) return kErrOverflow;

    // The weight of each primary that adds up to the white.
    const Vec3 weights = Multiply(Inverse(primaries), white);
    if (!AllFinite(weights)) return kErrOverflow;

    Mat3 npm{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) npm[r][c] = primaries[r][c] * weights[c];
    }
    if (!AllFinite(npm)) return kErrOverflow;
    // A weight of (nearly) 0: the white lies on a side of the triangle.
    if (IsNearlySingular(npm)) return kErrSingular;
    *out = npm;
    return kOk;
}

int32_t ComputeCscMatrices(const double* source, const double* target, CscMatrices* out) {
    // Both gamuts' input is checked before either matrix is built.
    int32_t status = CheckChromaticities(source, target);
    if (status != kOk) return status;

    CscMatrices result{};
    status = RgbToXyzMatrix(source, &result.source);
    if (status == kOk) status = RgbToXyzMatrix(target, &result.target);
    if (status != kOk) return status;

    Mat3 srgb{};
    status = RgbToXyzMatrix(kSrgbD65, &srgb);
    if (status != kOk) return status;  // constant input; cannot fail

    result.sourceInverse = Inverse(result.source);
    const Mat3 srgbInverse = Inverse(srgb);
    result.conversion = Multiply(Multiply(Multiply(srgb, result.sourceInverse), result.target), srgbInverse);
    if (!AllFinite(result.sourceInverse) || !AllFinite(result.conversion)) return kErrOverflow;

    *out = result;
    return kOk;
}

}  // namespace ravochromat
