// Small fixed-size linear algebra and chromaticity helpers for the engine.
#pragma once

#include <array>

namespace lumora {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;  // row-major

struct Chromaticity {
    double x;
    double y;
};

Vec3 Multiply(const Mat3& m, const Vec3& v);
Mat3 Multiply(const Mat3& a, const Mat3& b);
double Determinant(const Mat3& m);

// False when the matrix is singular or too badly conditioned to invert:
// |det| below 1e-12 of the product of its row norms.
bool Invert(const Mat3& m, Mat3& inverse);

// XYZ with Y = 1 for a chromaticity (y must be above 0).
Vec3 XyzFromChromaticity(Chromaticity c);
// Chromaticity of an XYZ triplet (X + Y + Z must be above 0).
Chromaticity ChromaticityOf(const Vec3& xyz);

// Bradford chromatic adaptation of an XYZ colour from one white to another.
Vec3 BradfordAdapt(const Vec3& xyz, const Vec3& sourceWhite, const Vec3& targetWhite);

}  // namespace lumora
