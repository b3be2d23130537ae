// The little colour arithmetic kelvctl needs: the shared 3x3 matrices and
// chromaticities (kelvapi_colour3) with kelvctl's own singularity rule, the
// panel's RGB-to-XYZ matrix, Bradford adaptation and a CCT estimate.
#pragma once

#include <array>
#include <optional>

#include "colorimetry/colour3.h"
#include "tools/kelvctl/panel/panel.h"

namespace kelvctl {

using kelvapi::colour3::Chromaticity;
using kelvapi::colour3::Mat3;  // row-major
using kelvapi::colour3::Vec3;

using kelvapi::colour3::Multiply;
using kelvapi::colour3::XyzFromChromaticity;

// Empty when the matrix is singular: |det| below 1e-12, or not finite.
std::optional<Mat3> Inverse(const Mat3& m);

// (0, 0) when X + Y + Z is not above 0.
Chromaticity ToChromaticity(const Xyz& xyz);

// The panel's RGB-to-XYZ matrix (columns: red, green, blue) from the
// chromaticities of its primaries and white, scaled so that the white has
// Y = 1; empty when the primaries are collinear.
std::optional<Mat3> PanelMatrix(const Panel& panel);

// Bradford adaptation from one white (Y = 1) to another; empty when a cone
// response of the source white is 0.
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
