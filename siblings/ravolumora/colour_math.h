// The engine's 3x3 colour arithmetic: the shared kelvapi_colour3 pieces,
// plus the engine's own rule for refusing a matrix it cannot invert well.
#pragma once

#include "colorimetry/colour3.h"

namespace lumora {

using kelvapi::colour3::Chromaticity;
using kelvapi::colour3::Mat3;
using kelvapi::colour3::Vec3;

using kelvapi::colour3::BradfordAdapt;
using kelvapi::colour3::ChromaticityOf;
using kelvapi::colour3::Determinant;
using kelvapi::colour3::Multiply;
using kelvapi::colour3::XyzFromChromaticity;

// False when the matrix is singular or too badly conditioned to invert:
// |det| below 1e-12 of the product of its row norms.
bool Invert(const Mat3& m, Mat3& inverse);

}  // namespace lumora
