// The little colour arithmetic kelvctl needs: 3x3 matrices, chromaticities,
// the panel's RGB-to-XYZ matrix, Bradford adaptation and a CCT estimate.
#pragma once

#include <array>
#include <optional>

#include "panel.h"

namespace kelvctl {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // row-major

Vec3 Multiply(const Mat3& m, const Vec3& v);
Mat3 Multiply(const Mat3& a, const Mat3& b);
// Empty when the matrix is singular.
std::optional<Mat3> Inverse(const Mat3& m);

struct Chromaticity {
    double x = 0.0, y = 0.0;
};
Chromaticity ToChromaticity(const Xyz& xyz);

// The panel's RGB-to-XYZ matrix (columns: red, green, blue) from the
// chromaticities of its primaries and white, scaled so that the white has
// Y = 1; empty when the primaries are collinear.
std::optional<Mat3> PanelMatrix(const Panel& panel);

// Bradford adaptation from one white (Y = 1) to another.
std::optional<Mat3> BradfordAdaptation(const Vec3& sourceWhite, const Vec3& destinationWhite);

// The ICC PCS white, D50.
constexpr Vec3 kD50 = {0.9642, 1.0, 0.8249};

// McCamy's correlated colour temperature estimate, in kelvin (good to a few
// kelvin from 2856 to 6504 K, rougher outside).
double McCamyCct(const Chromaticity& c);

// Linear light of a panel drive value in 0..1: the sRGB curve, or a plain
// power curve when the panel names its gamma.
double PanelDecode(double drive, const std::optional<double>& gamma);

}  // namespace kelvctl
