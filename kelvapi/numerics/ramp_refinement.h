// Refits the 3x3 conversion coefficients of an MHC2 matrix against the output
// ramps the engine produced, for panels whose ramps are applied after the
// matrix (the Qualcomm gamut pass).
#pragma once

#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

// Number of 16-bit entries per channel in the engine's output ramps, and of
// the whole red, green, blue run the refinement reads.
constexpr int kRefinementRampEntries = 256;
constexpr int kRefinementRampRun = 3 * kRefinementRampEntries;

// record: read and rewritten in place, columns 0..2 of each row only; column 3
//   is neither read nor written.
// vendor: the caller's vendor code (5); not used.
// outputRamps: 768 entries, red, green, blue tables of 256 each.
// Returns 0 once the record holds the refined coefficients, ERR_GENERAL (-1)
// when record or outputRamps is null (nothing read or written). When the fit is
// singular (an end value of 0, or all three very small) std::logic_error
// "Can't invert matrix  (determinant=0)" propagates and the record is left as
// it was.
int32_t RefineCscMatrixWithRamp(MHC2Matrix* record, int32_t vendor, const uint16_t* outputRamps);

}  // namespace kelvapi
