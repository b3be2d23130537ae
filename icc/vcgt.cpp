#include "icc/vcgt.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "icc/byte_order.h"
#include "icc/s15fixed16.h"

namespace kelvapi::icc {
namespace {

constexpr std::size_t kGammaTypeOffset = 8;
constexpr std::size_t kTableHeaderEnd = 18;   // channels, entry count, entry size
constexpr std::size_t kFormulaSize = 12 + 36;  // three (gamma, minimum, maximum)

double Clamp01(double value) { return std::isfinite(value) ? std::min(1.0, std::max(0.0, value)) : 0.0; }

bool DecodeTable(const ByteReader& reader, VcgtCurves* out) {
    uint16_t channels = 0, entries = 0, entrySize = 0;
    if (!reader.U16(12, &channels) || !reader.U16(14, &entries) || !reader.U16(16, &entrySize)) return false;
    if ((channels != 1 && channels != 3) || entries < 2 || (entrySize != 1 && entrySize != 2)) return false;
    const uint64_t bytes = uint64_t{channels} * entries * entrySize;
    if (!reader.Contains(kTableHeaderEnd, bytes)) return false;
    const double fullScale = entrySize == 1 ? 255.0 : 65535.0;
    VcgtCurves curves;
    uint64_t offset = kTableHeaderEnd;
    for (int c = 0; c < channels; ++c) {
        curves.table[c].reserve(entries);
        for (uint32_t i = 0; i < entries; ++i, offset += entrySize) {
            uint16_t value = 0;
            if (entrySize == 1) {
                uint8_t narrow = 0;
                reader.U8(offset, &narrow);
                value = narrow;
            } else {
                reader.U16(offset, &value);
            }
            curves.table[c].push_back(value / fullScale);
        }
    }
    if (channels == 1) curves.table[1] = curves.table[2] = curves.table[0];
    *out = std::move(curves);
    return true;
}

bool DecodeFormula(const ByteReader& reader, VcgtCurves* out) {
    if (!reader.Contains(0, kFormulaSize)) return false;
    VcgtCurves curves;
    curves.formula = true;
    for (int c = 0; c < 3; ++c) {
        int32_t gamma = 0, minimum = 0, maximum = 0;
        reader.S32(12 + 12 * c, &gamma);
        reader.S32(16 + 12 * c, &minimum);
        reader.S32(20 + 12 * c, &maximum);
        curves.gamma[c] = DecodeS15Fixed16(gamma);
        curves.minimum[c] = DecodeS15Fixed16(minimum);
        curves.maximum[c] = DecodeS15Fixed16(maximum);
    }
    *out = curves;
    return true;
}

}  // namespace

double VcgtCurves::Evaluate(int channel, double x) const {
    x = Clamp01(x);
    if (formula) return Clamp01(minimum[channel] + (maximum[channel] - minimum[channel]) * std::pow(x, gamma[channel]));
    const std::vector<double>& entries = table[channel];
    if (entries.empty()) return x;
    const double position = x * static_cast<double>(entries.size() - 1);
    const std::size_t below = std::min(static_cast<std::size_t>(position), entries.size() - 2);
    const double fraction = position - static_cast<double>(below);
    return Clamp01(entries[below] + (entries[below + 1] - entries[below]) * fraction);
}

bool DecodeVcgt(const uint8_t* data, std::size_t size, VcgtCurves* out) {
    const ByteReader reader(data, size);
    uint32_t type = 0, gammaType = 0;
    if (!reader.U32(0, &type) || type != FourCC("vcgt") || !reader.U32(kGammaTypeOffset, &gammaType)) return false;
    if (gammaType == kVcgtTableType) return DecodeTable(reader, out);
    if (gammaType == kVcgtFormulaType) return DecodeFormula(reader, out);
    return false;
}

}  // namespace kelvapi::icc
