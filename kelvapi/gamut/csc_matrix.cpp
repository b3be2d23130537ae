/*
 * Turns XYZ primaries and a gamut mode into a 3x3 conversion matrix. The mode picks the target
 * chromaticities, the XYZ triples are reduced to x, y pairs, and the colour kernel computes the
 * matrix from the two sets. The result is narrowed to float in the caller's record. The kernel
 * function comes from the library set, which the exports load before they get here.
 */
#include "kelvapi/gamut/csc_matrix.h"

#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"

namespace kelvapi {

namespace {

constexpr Chromaticities kSrgb = {{0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.313, 0.329}};
constexpr Chromaticities kAdobeRgb = {{0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.313, 0.329}};
// Same primaries as kDisplayP3; the two sets differ in the white pair alone.
constexpr Chromaticities kDciP3 = {{0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.314, 0.351}};
constexpr Chromaticities kDisplayP3 = {{0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.313, 0.329}};

constexpr int kColours = 4;
// Index of white among the four colours, so its x and y sit at xy[6] and xy[7].
constexpr int kWhite = 3;

// x, y of one XYZ triple; false when X + Y + Z is 0 and the chromaticity
// does not exist.
bool ToChromaticity(const double* xyz, double& x, double& y) {
    // For example, XYZ 0.9505, 1.0, 1.089 sums to 3.0395 and gives x = 0.3127, y = 0.3290.
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (sum == 0.0) return false;
    x = xyz[0] / sum;
    y = xyz[1] / sum;
    return true;
}

void LogTarget(const Chromaticities& target) {
    WriteLog("dst xy:\n");
    for (int colour = 0; colour < kColours; ++colour) {
        LogF("%f,", target.xy[2 * colour]);
        LogF("%f,", target.xy[2 * colour + 1]);
        WriteLog("\n");
    }
}

// Leaves the other elements as they are, so the result is an identity only if the caller's record
// held zeros there, as the one from IdentityMhc2Matrix does.
void SetDiagonalToOne(MHC2Matrix& record) {
    for (int i = 0; i < 3; ++i) record.m[i][i] = 1.0f;
}

void StoreConversion(MHC2Matrix& record, const double* conversion) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The kernel's result is read row by row: row 1, column 2 comes from element 5.
            const double value = conversion[3 * row + column];
            LogF("%f, ", value);
            record.m[row][column] = static_cast<float>(value);
        }
        WriteLog("\n");
    }
}

}  // namespace

Chromaticities TargetChromaticities(uint32_t gamutMode) {
    switch (gamutMode) {
        case KELVAPI_GAMUT_ADOBE_RGB: return kAdobeRgb;
        case KELVAPI_GAMUT_DCI_P3: return kDciP3;
        case KELVAPI_GAMUT_DISPLAY_P3: return kDisplayP3;
        default: return kSrgb;
    }
}

// Relies on the known modes being 0 to 3. A larger mode still gets the sRGB target, but keeps the
// white computed from the fourth triple.
bool TargetReplacesSourceWhite(uint32_t gamutMode) { return gamutMode <= KELVAPI_GAMUT_DISPLAY_P3; }

int32_t CalculateCscMatrix(MHC2Matrix* record, const double* primariesXYZ, uint32_t gamutMode) {
    if (record == nullptr) return ERR_GENERAL;
    if (primariesXYZ == nullptr) {
        SetDiagonalToOne(*record);
        return ERR_GENERAL;
    }

    const Chromaticities target = TargetChromaticities(gamutMode);
    const bool replaceWhite = TargetReplacesSourceWhite(gamutMode);
    Chromaticities source = {};
    bool defined = true;
    for (int colour = 0; colour < kColours; ++colour) {
        // Here the fourth triple is not read at all, so a white of all zeros does not make the
        // conversion undefined.
        if (colour == kWhite && replaceWhite) {
            source.xy[2 * colour] = target.xy[2 * colour];
            source.xy[2 * colour + 1] = target.xy[2 * colour + 1];
        } else if (!ToChromaticity(primariesXYZ + 3 * colour, source.xy[2 * colour], source.xy[2 * colour + 1])) {
            defined = false;
        }
    }

    LogTarget(target);

    // Without a chromaticity for every colour there is nothing to convert
    // from; the record then carries no conversion, as after a kernel failure.
    if (!defined) {
        SetDiagonalToOne(*record);
        return ERR_GENERAL;
    }

    const GetCscMatrixAllFn getCscMatrixAll = LookUpGetCscMatrixAll();
    if (getCscMatrixAll == nullptr) {
        SetDiagonalToOne(*record);
        return ERR_LIBRARY_UNAVAILABLE;
    }
    // Four separate output areas for the kernel; conversion is the one read afterwards.
    double area3[kKernelAreaDoubles] = {};
    double area4[kKernelAreaDoubles] = {};
    double area5[kKernelAreaDoubles] = {};
    double conversion[kKernelAreaDoubles] = {};
    const int32_t status = getCscMatrixAll(source.xy, target.xy, area3, area4, area5, conversion);
    if (status != STATUS_OK) {
        SetDiagonalToOne(*record);
        return status;
    }
    StoreConversion(*record, conversion);
    return STATUS_OK;
}

}  // namespace kelvapi
