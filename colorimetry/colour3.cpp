#include "colorimetry/colour3.h"

#include <cmath>

namespace kelvapi::colour3 {

Vec3 Multiply(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    }
    return r;
}

double Determinant(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

namespace {
double RowLength(const Vec3& row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }
}  // namespace

double RowLengthProduct(const Mat3& m) { return RowLength(m[0]) * RowLength(m[1]) * RowLength(m[2]); }

Mat3 AdjugateOverDeterminant(const Mat3& m, double det) {
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

bool AllFinite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

bool AllFinite(const Mat3& m) { return AllFinite(m[0]) && AllFinite(m[1]) && AllFinite(m[2]); }

Vec3 XyzFromChromaticity(Chromaticity c) { return Vec3{c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

Chromaticity ChromaticityOf(const Vec3& xyz) {
    const double sum = xyz[0] + xyz[1] + xyz[2];
    return Chromaticity{xyz[0] / sum, xyz[1] / sum};
}

const Mat3& BradfordInverse() {
    static const Mat3 inverse = AdjugateOverDeterminant(kBradford, Determinant(kBradford));
    return inverse;
}

Vec3 BradfordAdapt(const Vec3& xyz, const Vec3& sourceWhite, const Vec3& targetWhite) {
    const Vec3 cone = Multiply(kBradford, xyz);
    const Vec3 coneSource = Multiply(kBradford, sourceWhite);
    const Vec3 coneTarget = Multiply(kBradford, targetWhite);
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) adapted[i] = cone[i] * coneTarget[i] / coneSource[i];
    return Multiply(BradfordInverse(), adapted);
}

Mat3 BradfordMatrix(const Vec3& sourceWhite, const Vec3& targetWhite) {
    const Vec3 source = Multiply(kBradford, sourceWhite);
    const Vec3 target = Multiply(kBradford, targetWhite);
    Mat3 gain{};
    for (int i = 0; i < 3; ++i) gain[i][i] = target[i] / source[i];
    return Multiply(BradfordInverse(), Multiply(gain, kBradford));
}

}  // namespace kelvapi::colour3
