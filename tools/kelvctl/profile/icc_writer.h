// Writes a minimal ICC v4.3 display profile for a panel: header, desc,
// cprt, wtpt, chad, rXYZ/gXYZ/bXYZ, rTRC/gTRC/bTRC and lumi, all big-endian.
// The profile ID is left zero ("not computed"), which v4 allows.
#pragma once

#include <ctime>
#include <string>

#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

// The profile's bytes; throws InputError when the panel's primaries do not
// span a gamut (collinear, or the white outside their triangle).
std::string BuildDisplayProfile(const Panel& panel, std::time_t created);

}  // namespace kelvctl
