// KELVAPI_AMD: the plain 16-bit payload, seeded with the sRGB-encoded curve.
#pragma once

#include <cstdint>

namespace kelvapi {

// Entry `level` (0..255) of the initial AMD ramp: the sRGB encoding of
// level / 255, scaled to 16 bits and rounded half up.
uint16_t AmdSrgbLevel(int level);

}  // namespace kelvapi
