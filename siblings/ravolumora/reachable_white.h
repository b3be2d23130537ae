// The gains that put a panel's white on a target, or, when the panel cannot
// show the target, on the nearest chromaticity it can show.
#pragma once

#include "siblings/ravolumora/colour_math.h"
#include "siblings/ravolumora/panel.h"

namespace lumora {

// CIE 1960 UCS coordinates of a chromaticity, and back.
struct Uv {
    double u = 0.0;
    double v = 0.0;
};
Uv UvOf(Chromaticity c);
Chromaticity ChromaticityOfUv(Uv uv);

// The point of the panel's gamut triangle nearest to c in CIE 1960 uv: c
// itself when it lies inside. Projective maps keep lines straight, so the
// triangle's edges in uv are the images of its edges in xy.
Chromaticity NearestReachable(const Panel& panel, Chromaticity c);

// Linear gains, largest exactly 1, that put the panel's white on the target
// (any Y), or on its nearest reachable point at the largest luminance the
// panel gives there. Gains within 1e-9 of 1 are snapped to 1, so a panel
// whose white already is the target gets exactly the identity, and gains
// below 1e-12 (the unlit primary of a boundary point) to 0.
Vec3 GainsForTarget(const Panel& panel, const Vec3& targetXyz);

}  // namespace lumora
