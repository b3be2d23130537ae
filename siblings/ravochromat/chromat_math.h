// The kernel's 3x3 arithmetic: the shared kelvapi_colour3 pieces, plus the
// kernel's own rule for a matrix too close to singular to use.
#pragma once

#include "colorimetry/colour3.h"

namespace ravochromat {

using kelvapi::colour3::Mat3;
using kelvapi::colour3::Vec3;

using kelvapi::colour3::AllFinite;
using kelvapi::colour3::Determinant;
using kelvapi::colour3::Multiply;

// True when |det| is tiny against the product of the row lengths (the
// largest the determinant can be), so the test does not depend on scale.
bool IsNearlySingular(const Mat3& a);

// The inverse; the caller has checked IsNearlySingular first.
Mat3 Inverse(const Mat3& a);

}  // namespace ravochromat
