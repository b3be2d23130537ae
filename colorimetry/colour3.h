// Fixed-size colour arithmetic: 3-vectors, row-major 3x3 matrices, their
// products, determinant and adjugate inverse, CIE 1931 chromaticities and
// Bradford chromatic adaptation.
//
// Nothing here decides whether a matrix is too close to singular to invert,
// or what to do about it: every user has its own rule and reports a failure
// its own way, so this library only supplies the pieces those rules are made
// of (the determinant, the row-length bound, the adjugate).
#pragma once

#include <array>

namespace kelvapi::colour3 {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // row-major: m[row][column]

struct Chromaticity {
    double x = 0.0;
    double y = 0.0;
};

Vec3 Multiply(const Mat3& m, const Vec3& v);
// Each entry is summed from +0.0, so an exact zero comes out as +0.0.
Mat3 Multiply(const Mat3& a, const Mat3& b);

double Determinant(const Mat3& m);

// The product of the three row lengths: Hadamard's bound on |det|. A
// determinant compared with it gives a singularity test independent of scale.
double RowLengthProduct(const Mat3& m);

// The adjugate divided by det: the inverse of m when det is its determinant.
// No check of det is made; that is the caller's rule.
Mat3 AdjugateOverDeterminant(const Mat3& m, double det);

bool AllFinite(const Vec3& v);
bool AllFinite(const Mat3& m);

// XYZ with Y = 1 of a chromaticity; y must not be 0.
Vec3 XyzFromChromaticity(Chromaticity c);
// The chromaticity of an XYZ triplet; X + Y + Z must not be 0.
Chromaticity ChromaticityOf(const Vec3& xyz);

// XYZ to the Bradford cone responses.
constexpr Mat3 kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
// Cone responses back to XYZ, computed once.
const Mat3& BradfordInverse();

// One colour adapted from sourceWhite to targetWhite: each cone response
// scaled by target over source. A source white with a zero cone response
// gives infinities or NaN.
Vec3 BradfordAdapt(const Vec3& xyz, const Vec3& sourceWhite, const Vec3& targetWhite);

// The same adaptation as a matrix, Bradford^-1 * diag(target / source) *
// Bradford; infinities or NaN when a cone response of sourceWhite is 0.
Mat3 BradfordMatrix(const Vec3& sourceWhite, const Vec3& targetWhite);

}  // namespace kelvapi::colour3
