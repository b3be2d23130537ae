#include "siblings/ravolumora/result_areas.h"

#include <algorithm>
#include <cmath>

#include "siblings/ravolumora/transfer.h"

namespace lumora {

namespace {
constexpr int kRamp = 256;
constexpr int kNv = 1024;
constexpr double kFullScale = 65535.0;

double Clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }

// The base ramp at entry `level` of a `levels`-entry grid over the same 0..1
// input range, linearly interpolated between its 256 entries.
double BaseAt(const uint16_t (&plane)[256], int level, int levels) {
    // level * 255 / (levels - 1) is exact on the grid points shared with the 256-level grid.
    const double position = static_cast<double>(level) * (kRamp - 1) / (levels - 1);
    const int lower = std::min(static_cast<int>(position), kRamp - 2);
    const double fraction = position - lower;
    const double a = plane[lower];
    const double b = plane[lower + 1];
    return (fraction == 0.0 ? a : a + fraction * (b - a)) / kFullScale;
}

void WriteAdjustedXyz(EngineBlock& block, const Panel& panel, const Vec3& gains) {
    const double scale = panel.whiteLuminance;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) block.adjustedXYZ[3 * c + r] = panel.rgbToXyz[r][c] * gains[c] * scale;
    const Vec3 white = Multiply(panel.rgbToXyz, gains);
    for (int r = 0; r < 3; ++r) block.adjustedXYZ[9 + r] = white[r] * scale;
    block.adjustedXYZValid = 1;
}
}  // namespace

double ApplyGain(double gain, double encoded) {
    const double v = Clamp01(encoded);
    if (gain == 1.0) return v;
    return Clamp01(SrgbEncode(gain * SrgbDecode(v)));
}

void WriteResultAreas(EngineBlock& block, const Panel& panel, const Vec3& gains, const uint16_t (&base)[3][256]) {
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < kRamp; ++i) {
            const double value = ApplyGain(gains[c], base[c][i] / kFullScale);
            block.igclRamp[c][i] = value;
            block.outputRamp[c][i] = static_cast<uint16_t>(std::lround(value * kFullScale));
        }
        for (int j = 0; j < kNv; ++j) {
            block.nvTable1[j][c] = static_cast<float>(ApplyGain(gains[c], BaseAt(base[c], j, kNv)));
            block.nvTable2[j][c] = static_cast<float>(ApplyGain(gains[c], static_cast<double>(j) / (kNv - 1)));
        }
    }
    block.outputRampValid = 1;
    WriteAdjustedXyz(block, panel, gains);
}

}  // namespace lumora
