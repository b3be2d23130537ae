// The gamut stage that ends every ramp export.
#pragma once

#include <cstdint>

#include "kelvapi.h"

namespace kelvapi {

// Checks, restores, renames and gives the profile its MHC2 matrix for the
// settings' GamutMode. Returns at once for GamutMode 0xFFFF (0) or mode 1 (-1).
int32_t GamutMappingProcess(int32_t mode, const ColorSettings* settings, EngineBlock* block);

}  // namespace kelvapi
