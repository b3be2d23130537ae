/*
 * Multiplies, inverts and tests 3x3 matrices without keeping any state. IsNearlySingular and
 * Inverse both start from Determinant, but Inverse divides by it unchecked, so the singularity
 * test has to come first. Products and inverses don't report overflow themselves; AllFinite is the
 * separate check for that.
 */
#include "ravochromat/chromat_math.h"

#include <cmath>

namespace ravochromat {

namespace {
// A determinant below this fraction of its largest possible value (Hadamard's
// bound) counts as singular: the rows are then parallel to about 1e-9.
constexpr double kRelativeSingularity = 1e-9;

// Squaring overflows to infinity for elements beyond about 1e154; IsNearlySingular then reports
// the matrix as singular.
double RowLength(const Mat3& a, int row) {
    return std::sqrt(a.m[row][0] * a.m[row][0] + a.m[row][1] * a.m[row][1] + a.m[row][2] * a.m[row][2]);
}
}  // namespace

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

Vec3 Multiply(const Mat3& a, const Vec3& x) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r.v[i] = a.m[i][0] * x.v[0] + a.m[i][1] * x.v[1] + a.m[i][2] * x.v[2];
    return r;
}

double Determinant(const Mat3& a) {
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

bool IsNearlySingular(const Mat3& a) {
    const double bound = RowLength(a, 0) * RowLength(a, 1) * RowLength(a, 2);
    const double determinant = Determinant(a);
    if (!std::isfinite(bound) || !std::isfinite(determinant)) return true;
    // The comparison is strict and negated so that a zero row, where both sides are 0, counts as
    // singular. Rows (1,0,0), (1,1e-10,0), (0,0,1) give a determinant of 1e-10 against a bound of
    // about 1, so they are singular too, while 1e-6 times the identity passes because its
    // determinant equals its bound.
    return !(std::fabs(determinant) > kRelativeSingularity * bound);
}

Mat3 Inverse(const Mat3& a) {
    const double d = Determinant(a);
    Mat3 r{};
    // Each element is a cofactor with row and column swapped, over d. For diag(2, 4, 5), d is 40
    // and this element is 20 / 40 = 0.5.
    r.m[0][0] = (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) / d;
    r.m[0][1] = (a.m[0][2] * a.m[2][1] - a.m[0][1] * a.m[2][2]) / d;
    r.m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) / d;
    r.m[1][0] = (a.m[1][2] * a.m[2][0] - a.m[1][0] * a.m[2][2]) / d;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) / d;
    r.m[1][2] = (a.m[0][2] * a.m[1][0] - a.m[0][0] * a.m[1][2]) / d;
    r.m[2][0] = (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]) / d;
    r.m[2][1] = (a.m[0][1] * a.m[2][0] - a.m[0][0] * a.m[2][1]) / d;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) / d;
    return r;
}

bool AllFinite(const Mat3& a) {
    for (const auto& row : a.m) {
        for (double e : row) {
            if (!std::isfinite(e)) return false;
        }
    }
    return true;
}

bool AllFinite(const Vec3& x) {
    return std::isfinite(x.v[0]) && std::isfinite(x.v[1]) && std::isfinite(x.v[2]);
}

}  // namespace ravochromat
