#include "siblings/ravochromat/chromat_math.h"

#include <cmath>

namespace ravochromat {

namespace {
// A determinant below this fraction of its largest possible value (Hadamard's
// bound) counts as singular: the rows are then parallel to about 1e-9.
constexpr double kRelativeSingularity = 1e-9;
}  // namespace

bool IsNearlySingular(const Mat3& a) {
    const double bound = kelvapi::colour3::RowLengthProduct(a);
    const double determinant = Determinant(a);
    if (!std::isfinite(bound) || !std::isfinite(determinant)) return true;
    return !(std::fabs(determinant) > kRelativeSingularity * bound);
}

Mat3 Inverse(const Mat3& a) { return kelvapi::colour3::AdjugateOverDeterminant(a, Determinant(a)); }

}  // namespace ravochromat
