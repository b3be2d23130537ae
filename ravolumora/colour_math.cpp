/*
 * Provides matrix and chromaticity arithmetic, with BradfordAdapt built on top of the rest. It
 * moves colours into the cone space of kBradford, scales them there and returns through an inverse
 * obtained from Invert. The only state kept between calls is that cached inverse.
 */
#include "ravolumora/colour_math.h"

#include <cmath>

namespace lumora {

Vec3 Multiply(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

double Determinant(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// On false, inverse is left untouched. It must not be the same object as m, whose elements are
// still read after the first results are written.
bool Invert(const Mat3& m, Mat3& inverse) {
    const double det = Determinant(m);
    double scale = 1.0;
    for (const auto& row : m) scale *= std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    // Written as negated comparisons so that NaN is rejected as well. A zero row makes scale 0 and
    // fails the second test.
    if (!std::isfinite(det) || !(scale > 0.0) || !(std::fabs(det) > 1e-12 * scale)) return false;
    // Adjugate over the determinant.
    inverse[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inverse[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inverse[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// For x = 0.3127, y = 0.3290 this gives about (0.9505, 1, 1.0891).
Vec3 XyzFromChromaticity(Chromaticity c) { return Vec3{c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

// Dividing by the sum drops the luminance, so scaled copies of one colour give the same result.
Chromaticity ChromaticityOf(const Vec3& xyz) {
    const double sum = xyz[0] + xyz[1] + xyz[2];
    return Chromaticity{xyz[0] / sum, xyz[1] / sum};
}

namespace {
constexpr Mat3 kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
}

Vec3 BradfordAdapt(const Vec3& xyz, const Vec3& sourceWhite, const Vec3& targetWhite) {
    // Computed on the first call and reused; C++ makes this initialisation thread-safe.
    static const Mat3 inverse = [] {
        Mat3 inv{};
        Invert(kBradford, inv);
        return inv;
    }();
    const Vec3 cone = Multiply(kBradford, xyz);
    const Vec3 coneSource = Multiply(kBradford, sourceWhite);
    const Vec3 coneTarget = Multiply(kBradford, targetWhite);
    Vec3 adapted{};
    // Each cone response is scaled by the ratio of the whites, so sourceWhite itself lands on
    // targetWhite up to rounding. No cone response of sourceWhite may be 0.
    for (int i = 0; i < 3; ++i) adapted[i] = cone[i] * coneTarget[i] / coneSource[i];
    return Multiply(inverse, adapted);
}

}  // namespace lumora
