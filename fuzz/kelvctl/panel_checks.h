// The ranges every panel record kelvctl reads must keep, whatever its
// source: finite XYZ with a positive Y, a luminance in (0, 10000] cd/m2 and
// a gamma in [1, 4] when given.
#pragma once

#include <cmath>

#include "tools/kelvctl/panel/panel.h"
#include "scratch_file.h"

namespace kelvfuzz {

inline void CheckPanelXyz(const kelvctl::Xyz& xyz) {
    Check(std::isfinite(xyz.X) && std::isfinite(xyz.Y) && std::isfinite(xyz.Z), "an XYZ component is not finite");
    Check(xyz.X >= 0 && xyz.Y > 0 && xyz.Z >= 0, "an XYZ component is out of range");
}

inline void CheckPanelRanges(const kelvctl::Panel& panel) {
    for (const kelvctl::Xyz* xyz : {&panel.red, &panel.green, &panel.blue, &panel.white}) CheckPanelXyz(*xyz);
    if (panel.luminance) Check(*panel.luminance > 0 && *panel.luminance <= 10000, "the luminance is out of range");
    if (panel.gamma) Check(*panel.gamma >= 1 && *panel.gamma <= 4, "the gamma is out of range");
}

}  // namespace kelvfuzz
