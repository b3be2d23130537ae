#include "siblings/ravolumora/reachable_white.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {
// Gains this close to 1 are rounding noise of a panel whose white already
// is the target; they are snapped so that such a panel gets the identity.
constexpr double kUnitSnap = 1e-9;
// A boundary point lights at most two primaries; the third one's gain comes
// out of the solve as rounding noise of this size and is snapped to 0.
constexpr double kZeroSnap = 1e-12;

Chromaticity PrimaryChromaticity(const Panel& panel, int channel) {
    return ChromaticityOf(Vec3{panel.rgbToXyz[0][channel], panel.rgbToXyz[1][channel], panel.rgbToXyz[2][channel]});
}

// The point of segment a-b nearest to p.
Uv NearestOnSegment(Uv a, Uv b, Uv p) {
    const double du = b.u - a.u;
    const double dv = b.v - a.v;
    const double length2 = du * du + dv * dv;
    double t = length2 > 0.0 ? ((p.u - a.u) * du + (p.v - a.v) * dv) / length2 : 0.0;
    t = std::min(std::max(t, 0.0), 1.0);
    return Uv{a.u + t * du, a.v + t * dv};
}

double Distance2(Uv a, Uv b) { return (a.u - b.u) * (a.u - b.u) + (a.v - b.v) * (a.v - b.v); }

bool Reachable(const Vec3& gains) { return gains[0] >= 0.0 && gains[1] >= 0.0 && gains[2] >= 0.0; }
}  // namespace

Uv UvOf(Chromaticity c) {
    const double d = -2.0 * c.x + 12.0 * c.y + 3.0;
    return Uv{4.0 * c.x / d, 6.0 * c.y / d};
}

Chromaticity ChromaticityOfUv(Uv uv) {
    const double d = 2.0 * uv.u - 8.0 * uv.v + 4.0;
    return Chromaticity{3.0 * uv.u / d, 2.0 * uv.v / d};
}

Chromaticity NearestReachable(const Panel& panel, Chromaticity c) {
    if (Reachable(Multiply(panel.xyzToRgb, XyzFromChromaticity(c)))) return c;
    const Uv target = UvOf(c);
    Uv corner[3];
    for (int p = 0; p < 3; ++p) corner[p] = UvOf(PrimaryChromaticity(panel, p));
    Uv best = corner[0];
    for (int edge = 0; edge < 3; ++edge) {
        const Uv candidate = NearestOnSegment(corner[edge], corner[(edge + 1) % 3], target);
        if (edge == 0 || Distance2(candidate, target) < Distance2(best, target)) best = candidate;
    }
    return ChromaticityOfUv(best);
}

Vec3 GainsForTarget(const Panel& panel, const Vec3& targetXyz) {
    Vec3 g = Multiply(panel.xyzToRgb, targetXyz);
    if (!Reachable(g)) g = Multiply(panel.xyzToRgb, XyzFromChromaticity(NearestReachable(panel, ChromaticityOf(targetXyz))));
    for (double& v : g) v = v > 0.0 ? v : 0.0;
    const double largest = std::fmax(g[0], std::fmax(g[1], g[2]));
    for (double& v : g) {
        v /= largest;
        if (std::fabs(v - 1.0) < kUnitSnap) v = 1.0;
        if (v < kZeroSnap) v = 0.0;
    }
    return g;
}

}  // namespace lumora
