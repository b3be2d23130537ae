#include "tools/kelvctl/colour/colorimetry.h"

#include <cmath>

namespace kelvctl {

std::optional<Mat3> Inverse(const Mat3& m) {
    const double det = kelvapi::colour3::Determinant(m);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    return kelvapi::colour3::AdjugateOverDeterminant(m, det);
}

Chromaticity ToChromaticity(const Xyz& xyz) {
    const double sum = xyz.X + xyz.Y + xyz.Z;
    if (!(sum > 0)) return {};
    return kelvapi::colour3::ChromaticityOf(Vec3{xyz.X, xyz.Y, xyz.Z});
}

std::optional<Mat3> PanelMatrix(const Panel& panel) {
    const Xyz* primaries[3] = {&panel.red, &panel.green, &panel.blue};
    Mat3 p{};
    for (int c = 0; c < 3; ++c) {
        const Chromaticity xy = ToChromaticity(*primaries[c]);
        if (!(xy.y > 0)) return std::nullopt;
        // The primary's own ratios, not its chromaticity's: one on the line
        // x + y = 1 (Z = 0) keeps a Z of exactly 0, where x and y taken
        // back to XYZ leave a rounding below it.
        const Xyz& primary = *primaries[c];
        const Vec3 unit{primary.X / primary.Y, 1.0, primary.Z / primary.Y};
        for (int r = 0; r < 3; ++r) p[r][c] = unit[r];
    }
    const Chromaticity w = ToChromaticity(panel.white);
    if (!(w.y > 0)) return std::nullopt;
    const Vec3 white = XyzFromChromaticity(w);
    const std::optional<Mat3> inverse = Inverse(p);
    if (!inverse) return std::nullopt;
    const Vec3 scale = Multiply(*inverse, white);
    for (int c = 0; c < 3; ++c) {
        if (!(scale[c] > 0)) return std::nullopt;  // white outside the primaries' triangle
        for (int r = 0; r < 3; ++r) p[r][c] *= scale[c];
    }
    return p;
}

std::optional<Mat3> BradfordAdaptation(const Vec3& sourceWhite, const Vec3& destinationWhite) {
    const Vec3 source = Multiply(kelvapi::colour3::kBradford, sourceWhite);
    for (double cone : source)
        if (cone == 0) return std::nullopt;
    return kelvapi::colour3::BradfordMatrix(sourceWhite, destinationWhite);
}

double McCamyCct(const Chromaticity& c) {
    const double n = (c.x - 0.3320) / (0.1858 - c.y);
    return 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33;
}

double PanelDecode(double drive, const std::optional<double>& gamma) {
    if (drive <= 0) return 0.0;
    if (gamma) return std::pow(drive, *gamma);
    return drive <= 0.04045 ? drive / 12.92 : std::pow((drive + 0.055) / 1.055, 2.4);
}

}  // namespace kelvctl
