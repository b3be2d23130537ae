#include "siblings/ravolumora/colour_math.h"

#include <cmath>

namespace lumora {

bool Invert(const Mat3& m, Mat3& inverse) {
    const double det = Determinant(m);
    const double scale = kelvapi::colour3::RowLengthProduct(m);
    if (!std::isfinite(det) || !(scale > 0.0) || !(std::fabs(det) > 1e-12 * scale)) return false;
    inverse = kelvapi::colour3::AdjugateOverDeterminant(m, det);
    return true;
}

}  // namespace lumora
