// KELVAPI_NV: two tables of 1024 RGB float triplets.
#pragma once

namespace kelvapi {

// Entry `level` (0..1023) of the initial NV tables: level / 1023 computed in
// double precision and narrowed to the nearest float.
float NvLinearLevel(int level);

}  // namespace kelvapi
