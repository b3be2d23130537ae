#include "kelvapi/numerics/ramp_refinement.h"

#include <cmath>

#include "kelvapi/common/status.h"
#include "kelvapi/numerics/matrix.h"

namespace kelvapi {

namespace {
constexpr double kFullScale16 = 65280.0;  // 0xFF00 = 255 * 256
constexpr double kDecodeExponent = 2.2;
constexpr double kEncodeExponent = 0.45454545454545453;  // nearest double to 1 / 2.2
constexpr double kScale8 = 255.0;
constexpr int kLastEntry = kRefinementRampEntries - 1;

// The panel is modelled as a Display P3 (D65) display.
Matrix DisplayP3ToXyz() {
    return Matrix({{0.486571018, 0.265667629, 0.19821728},
                   {0.228974597, 0.691738495, 0.079286908},
                   {0.0, 0.045113381, 1.04394437}});
}

// Red, green, blue and white as the columns of a 3x4 matrix.
Matrix UnitColours() {
    return Matrix({{1.0, 0.0, 0.0, 1.0}, {0.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}});
}

// The unit colours at the ramps' end values, decoded with the 2.2 power law.
// The end values use all 16 bits of the last entry.
Matrix DecodedEndColours(const uint16_t* ramps) {
    const double r = ramps[0 * kRefinementRampEntries + kLastEntry];
    const double g = ramps[1 * kRefinementRampEntries + kLastEntry];
    const double b = ramps[2 * kRefinementRampEntries + kLastEntry];
    Matrix ends({{r, 0.0, 0.0, r}, {0.0, g, 0.0, g}, {0.0, 0.0, b, b}});
    for (uint32_t i = 0; i < ends.RowCount(); ++i) {
        for (uint32_t j = 0; j < ends.ColumnCount(); ++j) {
            ends(i, j) = std::pow(ends(i, j) / kFullScale16, kDecodeExponent);
        }
    }
    return ends;
}

Matrix Coefficients(const MHC2Matrix& record) {
    Matrix c(3, 3, 0.0);
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) c(i, j) = static_cast<double>(record.m[i][j]);
    }
    return c;
}

// Linear channel value -> 8-bit code -> the ramp's output for that code,
// decoded again. Only the high byte of the looked-up entry counts.
double ThroughRamp(const uint16_t* ramps, int channel, double linear) {
    // Each value is clamped to [0, 1] first, NaN counting as 0. Values just
    // below 0 come from rounding where the exact value is 0 (identity
    // coefficients give them), values above 1 from coefficients that push a
    // colour past full scale; the power of a negative value is undefined and
    // a value above 1 would index past the channel's 256 entries. Clamped,
    // the code stays within 0..255, so the index within its channel's table.
    const double v = (linear > 0.0) ? (linear < 1.0 ? linear : 1.0) : 0.0;
    const double code = std::round(kScale8 * std::pow(v, kEncodeExponent));  // halves away from zero
    const int index = static_cast<int>(code + kRefinementRampEntries * static_cast<double>(channel));
    const int highByte = ramps[index] >> 8;
    return std::pow(highByte / kScale8, kDecodeExponent);
}
}  // namespace

int32_t RefineCscMatrixWithRamp(MHC2Matrix* record, int32_t vendor, const uint16_t* outputRamps) {
    (void)vendor;
    if (record == nullptr || outputRamps == nullptr) return ERR_GENERAL;

    const Matrix p3 = DisplayP3ToXyz();
    const Matrix p3Inverse = Inverse(p3);
    const Matrix unit = UnitColours();
    const Matrix ends = DecodedEndColours(outputRamps);
    const Matrix coefficients = Coefficients(*record);

    const Matrix colours = Multiply(p3, unit);                   // XYZ of the primaries and white
    const Matrix converted = Multiply(coefficients, colours);    // after the current coefficients
    const Matrix linear = Multiply(p3Inverse, converted);        // back to linear panel RGB

    Matrix shown(3, 4, 0.0);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        for (uint32_t colour = 0; colour < 4; ++colour) {
            shown(channel, colour) = ThroughRamp(outputRamps, static_cast<int>(channel), linear(channel, colour));
        }
    }

    const Matrix shownXyz = Multiply(p3, shown);  // what the panel shows after the ramps
    const Matrix endXyz = Multiply(p3, ends);     // the colours at the ramps' end values
    const Matrix refined = LeastSquares(shownXyz, endXyz);  // throws when the end values make it singular

    // Written only now, so a failure above leaves the record as it was.
    for (uint32_t i = 0; i < 3; ++i) {
        for (uint32_t j = 0; j < 3; ++j) record->m[i][j] = static_cast<float>(refined(i, j));
    }
    return STATUS_OK;
}

}  // namespace kelvapi
