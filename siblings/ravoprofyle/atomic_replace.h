// Replaces a file's contents so that readers see either the old file or the
// new one, never a mix: the new bytes go to a temporary file in the same
// folder, are flushed to the disk and the temporary file then takes the
// original's place in one step.
#pragma once

#include <cstdint>
#include <vector>

#include "siblings/ravoprofyle/file_io.h"
#include "siblings/ravoprofyle/status.h"

namespace ravoprofyle {

// kErrTempCreate, kErrTempWrite or kErrReplace on failure; the original is
// then untouched and the temporary file removed.
Status ReplaceFileAtomically(const NativePath& target, const std::vector<uint8_t>& bytes);

}  // namespace ravoprofyle
