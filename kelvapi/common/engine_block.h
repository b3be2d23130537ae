// Packing the host's settings into the engine block.
#pragma once

#include "kelvapi.h"

namespace kelvapi {

// Writes the complete block: the fields taken from the settings, RDLevels,
// Interval and index, zeros everywhere else. Logs its five records.
EngineBlock* BuildEngineBlock(EngineBlock* destination, const ColorSettings* settings);

}  // namespace kelvapi
