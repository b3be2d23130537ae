// Writes every result area of the block from one set of per-channel curves:
// out = encode(gain * decode(base)), with the sRGB transfer function, where
// base is the host's (or the factory's) ramp.
#pragma once

#include <cstdint>

#include "kelvapi.h"
#include "siblings/ravolumora/colour_math.h"
#include "siblings/ravolumora/panel.h"

namespace lumora {

// One channel's curve on the 0..1 scale. A gain of exactly 1 passes the
// value through unchanged (no round trip through the transfer function).
double ApplyGain(double gain, double encoded);

// outputRamp, igclRamp, nvTable1 (base resampled to 1024 levels, then the
// curve), nvTable2 (the curve on the identity ramp), adjustedXYZ (the
// primaries scaled by the gains, white = rgbToXyz * gains, in the measured
// white's luminance) and both valid flags. gains are within 0..1.
void WriteResultAreas(EngineBlock& block, const Panel& panel, const Vec3& gains, const uint16_t (&base)[3][256]);

}  // namespace lumora
