// Statuses of the colour kernel's GetCscMatrixAll. 0 is success; every
// failure has a code of its own in 0x430001..0x430005, apart from the
// caller's own codes (0x200001..0x200005, -1, -9), so a caller that passes a
// kernel status through keeps it recognisable.
#pragma once

#include <cstdint>

#include "siblings/ravochromat/ravochromat.h"

namespace ravochromat {

constexpr int32_t kOk = RAVOCHROMAT_OK;
// The source, target or conversion address is null. Nothing is written.
constexpr int32_t kErrNullArgument = RAVOCHROMAT_ERR_NULL_ARGUMENT;
// A chromaticity is NaN or infinite. Nothing is written.
constexpr int32_t kErrNotFinite = RAVOCHROMAT_ERR_NOT_FINITE;
// A y chromaticity (of a primary or the white) is 0 or negative, so X/Y and
// Z/Y are undefined. Nothing is written.
constexpr int32_t kErrNonPositiveY = RAVOCHROMAT_ERR_NON_POSITIVE_Y;
// A matrix is singular or nearly so: the three primaries are (close to)
// collinear, or the white lies on a side of their triangle so that one
// primary gets no weight. Nothing is written.
constexpr int32_t kErrSingular = RAVOCHROMAT_ERR_SINGULAR;
// An intermediate or the result overflowed to infinity or became NaN
// (extreme but finite chromaticities). Nothing is written.
constexpr int32_t kErrOverflow = RAVOCHROMAT_ERR_OVERFLOW;

}  // namespace ravochromat
