// The video card gamma tag ('vcgt'), the calibration curves a loader puts
// into a display's gamma ramp: the table form (channels x entries of 1 or 2
// bytes) and the formula form (per channel gamma, minimum and maximum).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvapi::icc {

constexpr uint32_t kVcgtTableType = 0;
constexpr uint32_t kVcgtFormulaType = 1;

struct VcgtCurves {
    // Table form: each channel's entries scaled to 0..1 (a one-channel table
    // is copied to all three). Empty for the formula form.
    std::vector<double> table[3];
    // Formula form: output = minimum + (maximum - minimum) * x^gamma.
    bool formula = false;
    double gamma[3] = {1.0, 1.0, 1.0};
    double minimum[3] = {0.0, 0.0, 0.0};
    double maximum[3] = {1.0, 1.0, 1.0};

    // The curve of `channel` at x in 0..1 (clamped), linear between table
    // entries; the result is clamped to 0..1.
    double Evaluate(int channel, double x) const;
};

// Decodes the tag data (from its type signature on). False for another type,
// an unknown gamma type, a table with other than 1 or 3 channels, fewer than
// two entries, an entry size other than 1 or 2, or data shorter than it says.
bool DecodeVcgt(const uint8_t* data, std::size_t size, VcgtCurves* out);

}  // namespace kelvapi::icc
