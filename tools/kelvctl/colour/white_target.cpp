#include "tools/kelvctl/colour/white_target.h"

#include <algorithm>

namespace kelvctl {

namespace {
constexpr Chromaticity kD65{0.3127, 0.3290};
}  // namespace

double EngineKelvin(double asked) { return std::min(std::max(asked, kEngineKelvinMin), kEngineKelvinMax); }

Chromaticity TargetWhite(double kelvin, bool relativeToPanel, const Panel& panel) {
    const Chromaticity target = EngineTargetWhite(EngineKelvin(kelvin)).xy;
    if (!relativeToPanel) return target;
    const Chromaticity panelWhite = ToChromaticity(panel.white);
    if (!(panelWhite.y > 0)) return target;
    const std::optional<Mat3> adapt = BradfordAdaptation(XyzFromChromaticity(kD65), XyzFromChromaticity(panelWhite));
    if (!adapt) return target;
    const Vec3 xyz = Multiply(*adapt, XyzFromChromaticity(target));
    return ToChromaticity({xyz[0], xyz[1], xyz[2]});
}

}  // namespace kelvctl
