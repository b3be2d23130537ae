// The MHC2 stage: the conversion matrix for the target gamut, refined against
// the output ramps for the Qualcomm gamut pass, written into the profile as
// an MHC2 tag by the profile library.
#pragma once

#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

// The record as the stage starts it: 1.0 on the diagonal, 0.0 elsewhere.
MHC2Matrix IdentityMhc2Matrix();

// The primaries the stage converts from: the engine-adjusted ones when the
// block marks them valid, else the panel's (twelve doubles).
const double* StagePrimaries(const EngineBlock& block);

// mode 1 writes nothing (ERR_GENERAL). A null icmPath gives ERR_FILE_ACCESS.
// Otherwise the result of the library's addMHC2 (ERR_LIBRARY_UNAVAILABLE
// without the library or the entry point); copyOut, when given, receives the
// 48-byte record whatever addMHC2 returned. When the refinement cannot fit
// the ramps it logs why and returns ERR_GENERAL with the profile and copyOut
// untouched.
int32_t AddMHC2tag(int32_t mode, const EngineBlock* block, const ColorSettings* settings, MHC2Matrix* copyOut);

}  // namespace kelvapi
