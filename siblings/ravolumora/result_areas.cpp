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
// levels), and the linear light of the last channel decoded.
struct Workspace {
    double input[3][kNv];
    double value[3][kNv];
    double linear[kNv];
};

// One channel's curve. A gain of 1 passes the value through; with a pure
// power transfer, encode(g * decode(v)) = g^(1/gamma) * v, a straight line
// that needs no transfer value at all.
class ChannelCurve {
public:
    ChannelCurve(double gain, const Transfer& transfer)
        : gain_(gain), transfer_(transfer),
          powerSlope_(transfer.IsSrgb() || gain == 1.0 ? 1.0 : std::pow(gain, 1.0 / transfer.gamma)) {}
    bool NeedsLinear() const { return gain_ != 1.0 && transfer_.IsSrgb(); }
    double Direct(double v) const { return gain_ == 1.0 ? v : Clamp01(powerSlope_ * v); }
    double FromLinear(double linear) const { return Clamp01(transfer_.Encode(gain_ * linear)); }

private:
    double gain_;
    Transfer transfer_;
    double powerSlope_;
};

// ws.value[c][0..count) for every channel c in the mask, from ws.input.
// Each transfer value is computed once per distinct input: a channel whose
// inputs equal the channel decoded last reuses its linear light, and a run
// of equal inputs reuses the first value of the run.
void EvaluateCurves(const Curves& curves, int count, const bool (&channels)[3], Workspace& ws) {
    int decoded = -1;
    for (int c = 0; c < 3; ++c) {
        if (!channels[c]) continue;
        const ChannelCurve curve(curves.gains[c], curves.transfer);
        const double* in = ws.input[c];
        double* out = ws.value[c];
        if (!curve.NeedsLinear()) {
            for (int i = 0; i < count; ++i) out[i] = curve.Direct(in[i]);
            continue;
        }
        if (decoded < 0 || std::memcmp(in, ws.input[decoded], count * sizeof(double)) != 0) {
            for (int i = 0; i < count; ++i)
                ws.linear[i] = i > 0 && in[i] == in[i - 1] ? ws.linear[i - 1] : curves.transfer.Decode(in[i]);
            decoded = c;
        }
        for (int i = 0; i < count; ++i) out[i] = i > 0 && in[i] == in[i - 1] ? out[i - 1] : curve.FromLinear(ws.linear[i]);
    }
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

void WriteRamp16(EngineBlock& block, const Workspace& ws) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kRamp; ++i) block.outputRamp[c][i] = static_cast<uint16_t>(std::lround(ws.value[c][i] * kFullScale));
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
    const ChannelCurve curve(gain, transfer);
    const double v = Clamp01(encoded);
    return curve.NeedsLinear() ? curve.FromLinear(transfer.Decode(v)) : curve.Direct(v);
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
