#include "colorimetry.h"

#include <cmath>

namespace kelvctl {

Vec3 Multiply(const Mat3& m, const Vec3& v) {
    Vec3 out{};
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
    return out;
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    return out;
}

std::optional<Mat3> Inverse(const Mat3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    Mat3 inv{};
    inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return inv;
}

Chromaticity ToChromaticity(const Xyz& xyz) {
    const double sum = xyz.X + xyz.Y + xyz.Z;
    if (!(sum > 0)) return {};
    return {xyz.X / sum, xyz.Y / sum};
}

std::optional<Mat3> PanelMatrix(const Panel& panel) {
    const Xyz* primaries[3] = {&panel.red, &panel.green, &panel.blue};
    Mat3 p{};
    for (int c = 0; c < 3; ++c) {
        const Chromaticity xy = ToChromaticity(*primaries[c]);
        if (!(xy.y > 0)) return std::nullopt;
        p[0][c] = xy.x / xy.y;
        p[1][c] = 1.0;
        p[2][c] = (1.0 - xy.x - xy.y) / xy.y;
    }
    const Chromaticity w = ToChromaticity(panel.white);
    if (!(w.y > 0)) return std::nullopt;
    const Vec3 white = {w.x / w.y, 1.0, (1.0 - w.x - w.y) / w.y};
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
    const Mat3 b = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const std::optional<Mat3> bInverse = Inverse(b);
    if (!bInverse) return std::nullopt;
    const Vec3 source = Multiply(b, sourceWhite);
    const Vec3 destination = Multiply(b, destinationWhite);
    Mat3 gain{};
    for (int i = 0; i < 3; ++i) {
        if (source[i] == 0) return std::nullopt;
        gain[i][i] = destination[i] / source[i];
    }
    return Multiply(*bInverse, Multiply(gain, b));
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
