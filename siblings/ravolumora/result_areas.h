// Writes the result area that the block's VendorCode names, from one set of
// per-channel curves: out = encode(gain * decode(base)) with the panel's
// transfer function, where base is the host's (or the factory's) ramp.
#pragma once

#include <cstdint>

#include "kelvapi.h"
#include "siblings/ravolumora/colour_math.h"
#include "siblings/ravolumora/panel.h"
#include "siblings/ravolumora/transfer.h"

namespace lumora {

// The areas a caller reads, by VendorCode.
enum class ResultArea {
    Ramp16,      // outputRamp: CUI, AMD, WIN (also the QCOM export's passes and the factory)
    IgclDoubles, // igclRamp: IGCL
    NvTables,    // nvTable1 and nvTable2: NV
    Every,       // a code the engine does not know: every area, as no caller can be told apart
};
ResultArea AreaForVendorCode(int32_t vendorCode);

struct Curves {
    Vec3 gains;         // linear gains, each 0..1
    Transfer transfer;  // the panel's transfer function
};

// One channel's curve on the 0..1 scale. A gain of exactly 1 passes the
// value through unchanged (no round trip through the transfer function).
double ApplyCurve(double gain, const Transfer& transfer, double encoded);

// The area of block.VendorCode (nvTable1: base resampled to 1024 levels,
// then the curve; nvTable2: the curve on the identity ramp), adjustedXYZ
// (the primaries scaled by the gains, white = rgbToXyz * gains, in the
// measured white's luminance) and both valid flags. Throws std::bad_alloc
// before it writes anything.
void WriteResultAreas(EngineBlock& block, const Panel& panel, const Curves& curves, const uint16_t (&base)[3][256]);

}  // namespace lumora
