// The panel's transfer function between ramp values and linear light, on the
// 0..1 scale: the sRGB curve (IEC 61966-2-1) unless the caller names a pure
// power gamma for the panel.
#pragma once

namespace lumora {

double SrgbDecode(double encoded);  // ramp value -> linear light
double SrgbEncode(double linear);   // linear light -> ramp value

struct Transfer {
    double gamma = 0.0;  // 0: the sRGB curve; else a pure power v^gamma

    bool IsSrgb() const { return gamma == 0.0; }
    double Decode(double encoded) const;
    double Encode(double linear) const;
};

}  // namespace lumora
