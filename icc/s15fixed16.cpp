#include "icc/s15fixed16.h"

#include <cmath>

namespace kelvapi::icc {

bool EncodeS15Fixed16(double value, int32_t* out) {
    if (!std::isfinite(value)) return false;
    // Scaling by a power of two is exact, so the only rounding is std::round,
    // which takes halves away from zero.
    const double rounded = std::round(value * 65536.0);
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return false;
    *out = static_cast<int32_t>(static_cast<int64_t>(rounded));
    return true;
}

double DecodeS15Fixed16(int32_t raw) { return static_cast<double>(raw) / 65536.0; }

}  // namespace kelvapi::icc
