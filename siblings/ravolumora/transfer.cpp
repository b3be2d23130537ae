#include "siblings/ravolumora/transfer.h"

#include <cmath>

namespace lumora {

double SrgbDecode(double v) {
    if (v <= 0.04045) return v / 12.92;
    return std::pow((v + 0.055) / 1.055, 2.4);
}

double SrgbEncode(double l) {
    if (l <= 0.0031308) return 12.92 * l;
    return 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

double Transfer::Decode(double v) const { return IsSrgb() ? SrgbDecode(v) : std::pow(v, gamma); }

double Transfer::Encode(double l) const { return IsSrgb() ? SrgbEncode(l) : std::pow(l, 1.0 / gamma); }

}  // namespace lumora
