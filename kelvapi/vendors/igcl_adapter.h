// KELVAPI_IGCL: three planes of 256 doubles.
#pragma once

namespace kelvapi {

// Entry `level` (0..255) of the initial IGCL ramp: level / 255 in double
// precision.
double IgclLinearLevel(int level);

}  // namespace kelvapi
