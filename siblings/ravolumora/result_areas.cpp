#include "siblings/ravolumora/result_areas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace lumora {

namespace {
constexpr int kRamp = KELVAPI_RAMP_ENTRIES;
constexpr int kNv = KELVAPI_NV_ENTRIES;
constexpr double kFullScale = 65535.0;
constexpr uint16_t kIdentityStep = 257;  // 65535 / 255

double Clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }

// Inputs and curve values of the three channels on one grid (256 or 1024
// levels).
struct Workspace {
    double input[3][kNv];
    double value[3][kNv];
};

// The sRGB curve's power segment: decode(v) = ((v + 0.055) / 1.055)^2.4
// above kSrgbDecodeKnee, encode(l) = 1.055 l^(1/2.4) - 0.055 above
// kSrgbEncodeKnee.
constexpr double kSrgbOffset = 0.055;
constexpr double kSrgbExponent = 2.4;
constexpr double kSrgbDecodeKnee = 0.04045;
// slope * (v + 0.055) above this puts g * decode(v) above the encode knee
// 0.0031308 (1.055 * 0.0031308^(1/2.4) = 0.0954499...), with room for
// rounding; between the two the full composition decides the segment.
constexpr double kSrgbEncodeKneeLine = 0.09545;

// One channel's curve, encode(g * decode(v)). A gain of 1 passes the value
// through. With a pure power transfer the composition is g^(1/gamma) * v, a
// straight line; with the sRGB curve it is g^(1/2.4) * (v + 0.055) - 0.055
// wherever both the input and the output lie on the power segment, so only
// values near black need the transfer computed.
class ChannelCurve {
public:
    ChannelCurve(double gain, const Transfer& transfer)
        : gain_(gain), transfer_(transfer),
          slope_(gain == 1.0 ? 1.0 : std::pow(gain, 1.0 / (transfer.IsSrgb() ? kSrgbExponent : transfer.gamma))) {}

    double At(double v) const {
        if (gain_ == 1.0) return v;
        if (!transfer_.IsSrgb()) return Clamp01(slope_ * v);
        const double line = slope_ * (v + kSrgbOffset);
        return OnPowerSegment(v, line) ? Clamp01(line - kSrgbOffset) : NearBlack(v);
    }

    // out[i] = At(in[i]) for i < count, each branch in a loop of its own; a
    // run of equal inputs near black reuses the first value of the run.
    void Evaluate(const double* in, double* out, int count) const {
        if (gain_ == 1.0) {
            std::memcpy(out, in, static_cast<std::size_t>(count) * sizeof(double));
        } else if (!transfer_.IsSrgb()) {
            for (int i = 0; i < count; ++i) out[i] = Clamp01(slope_ * in[i]);
        } else {
            for (int i = 0; i < count; ++i) {
                const double line = slope_ * (in[i] + kSrgbOffset);
                if (OnPowerSegment(in[i], line)) out[i] = Clamp01(line - kSrgbOffset);
                else out[i] = i > 0 && in[i] == in[i - 1] ? out[i - 1] : NearBlack(in[i]);
            }
        }
    }

private:
    static bool OnPowerSegment(double v, double line) { return v > kSrgbDecodeKnee && line > kSrgbEncodeKneeLine; }
    double NearBlack(double v) const { return Clamp01(transfer_.Encode(gain_ * transfer_.Decode(v))); }

    double gain_;
    Transfer transfer_;
    double slope_;
};

// ws.value[c][0..count) for every channel c in the mask, from ws.input.
void EvaluateCurves(const Curves& curves, int count, const bool (&channels)[3], Workspace& ws) {
    for (int c = 0; c < 3; ++c)
        if (channels[c]) ChannelCurve(curves.gains[c], curves.transfer).Evaluate(ws.input[c], ws.value[c], count);
}

// The base ramp at entry `level` of a `levels`-entry grid over the same 0..1
// input range, linearly interpolated between its 256 entries.
double BaseAt(const uint16_t (&plane)[kRamp], int level, int levels) {
    // level * 255 / (levels - 1) is exact on the grid points shared with the 256-level grid.
    const double position = static_cast<double>(level) * (kRamp - 1) / (levels - 1);
    const int lower = std::min(static_cast<int>(position), kRamp - 2);
    const double fraction = position - lower;
    const double a = plane[lower];
    const double b = plane[lower + 1];
    return (fraction == 0.0 ? a : a + fraction * (b - a)) / kFullScale;
}

bool IsIdentity(const uint16_t (&plane)[kRamp]) {
    for (int i = 0; i < kRamp; ++i)
        if (plane[i] != kIdentityStep * i) return false;
    return true;
}

// The curves on the base ramp's 256 entries, into ws.value.
void EvaluateOnRamp(const Curves& curves, const uint16_t (&base)[3][kRamp], Workspace& ws) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRamp; ++i) ws.input[c][i] = base[c][i] / kFullScale;
    EvaluateCurves(curves, kRamp, {true, true, true}, ws);
}

// std::lround(value * 65535) for a value in 0..1 (halves away from zero),
// without the library call: the sum with 0.5 rounds up at most, never
// below the integer it should reach, and r - scaled is exact this near r.
uint16_t ToFullScale(double value) {
    const double scaled = value * kFullScale;
    int r = static_cast<int>(scaled + 0.5);
    if (r - scaled > 0.5) --r;
    return static_cast<uint16_t>(r);
}

void WriteRamp16(EngineBlock& block, const Workspace& ws) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRamp; ++i) block.outputRamp[c][i] = ToFullScale(ws.value[c][i]);
}

void WriteIgcl(EngineBlock& block, const Workspace& ws) {
    for (int c = 0; c < 3; ++c) std::memcpy(block.igclRamp[c], ws.value[c], sizeof(block.igclRamp[c]));
}

// nvTable2 is the curve on the identity grid j / 1023, one curve per
// channel; nvTable1 is the curve on the base ramp resampled to that grid,
// which is nvTable2 itself for a channel whose base is the identity.
void WriteNvTables(EngineBlock& block, const Curves& curves, const uint16_t (&base)[3][kRamp], Workspace& ws) {
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < kNv; ++j) ws.input[c][j] = static_cast<double>(j) / (kNv - 1);
    EvaluateCurves(curves, kNv, {true, true, true}, ws);
    bool resample[3];
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < kNv; ++j) block.nvTable2[j][c] = static_cast<float>(ws.value[c][j]);
        resample[c] = !IsIdentity(base[c]);
        if (!resample[c])
            for (int j = 0; j < kNv; ++j) block.nvTable1[j][c] = block.nvTable2[j][c];
    }
    if (!resample[0] && !resample[1] && !resample[2]) return;
    for (int c = 0; c < 3; ++c)
        if (resample[c])
            for (int j = 0; j < kNv; ++j) ws.input[c][j] = BaseAt(base[c], j, kNv);
    EvaluateCurves(curves, kNv, resample, ws);
    for (int c = 0; c < 3; ++c)
        if (resample[c])
            for (int j = 0; j < kNv; ++j) block.nvTable1[j][c] = static_cast<float>(ws.value[c][j]);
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

ResultArea AreaForVendorCode(int32_t vendorCode) {
    switch (vendorCode) {
        case KELVAPI_VENDOR_CUI:
        case KELVAPI_VENDOR_AMD:
        case KELVAPI_VENDOR_WIN:
        case KELVAPI_VENDOR_QCOM_GAMUT: return ResultArea::Ramp16;
        case KELVAPI_VENDOR_IGCL: return ResultArea::IgclDoubles;
        case KELVAPI_VENDOR_NV: return ResultArea::NvTables;
        default: return ResultArea::Every;
    }
}

double ApplyCurve(double gain, const Transfer& transfer, double encoded) {
    return ChannelCurve(gain, transfer).At(Clamp01(encoded));
}

void WriteResultAreas(EngineBlock& block, const Panel& panel, const Curves& curves, const uint16_t (&base)[3][256]) {
    const std::unique_ptr<Workspace> ws(new Workspace);  // uninitialised: every read entry is written first
    const ResultArea area = AreaForVendorCode(block.VendorCode);
    if (area != ResultArea::NvTables) {
        EvaluateOnRamp(curves, base, *ws);
        if (area != ResultArea::IgclDoubles) WriteRamp16(block, *ws);
        if (area != ResultArea::Ramp16) WriteIgcl(block, *ws);
    }
    if (area == ResultArea::NvTables || area == ResultArea::Every) WriteNvTables(block, curves, base, *ws);
    block.outputRampValid = 1;
    WriteAdjustedXyz(block, panel, curves.gains);
}

}  // namespace lumora
