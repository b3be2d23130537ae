#include "siblings/ravolumora/panel.h"

#include <cmath>

namespace lumora {

namespace {
bool ValidTriplet(const double* xyz) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(xyz[i])) return false;
    return xyz[1] > 0.0 && xyz[0] + xyz[1] + xyz[2] > 0.0;
}
}  // namespace

bool PanelFromMatrix(const Mat3& rgbToXyz, double whiteLuminance, Panel& panel) {
    for (const auto& row : rgbToXyz)
        for (double v : row)
            if (!std::isfinite(v)) return false;
    if (!std::isfinite(whiteLuminance) || !(whiteLuminance > 0.0)) return false;
    Mat3 inverse{};
    if (!Invert(rgbToXyz, inverse)) return false;
    panel.rgbToXyz = rgbToXyz;
    panel.xyzToRgb = inverse;
    panel.nativeWhite = Multiply(rgbToXyz, Vec3{1.0, 1.0, 1.0});
    panel.whiteLuminance = whiteLuminance;
    return panel.nativeWhite[1] > 0.0;
}

bool BuildPanel(const double panelXYZ[12], Panel& panel) {
    for (int p = 0; p < 4; ++p)
        if (!ValidTriplet(panelXYZ + 3 * p)) return false;

    // Columns of primaries at unit Y; then scale each so they add up to the white.
    Mat3 unitPrimaries{};
    for (int c = 0; c < 3; ++c) {
        const Vec3 xyz{panelXYZ[3 * c], panelXYZ[3 * c + 1], panelXYZ[3 * c + 2]};
        const Vec3 unit = XyzFromChromaticity(ChromaticityOf(xyz));
        for (int r = 0; r < 3; ++r) unitPrimaries[r][c] = unit[r];
    }
    Mat3 inverse{};
    if (!Invert(unitPrimaries, inverse)) return false;
    const Vec3 white{panelXYZ[9], panelXYZ[10], panelXYZ[11]};
    const Vec3 share = Multiply(inverse, XyzFromChromaticity(ChromaticityOf(white)));
    // A white outside the triangle would need a negative primary.
    for (double s : share)
        if (!std::isfinite(s) || !(s > 1e-9)) return false;

    Mat3 rgbToXyz{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rgbToXyz[r][c] = unitPrimaries[r][c] * share[c];
    return PanelFromMatrix(rgbToXyz, panelXYZ[10], panel);
}

}  // namespace lumora
