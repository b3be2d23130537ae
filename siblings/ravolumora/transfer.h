// The transfer function between ramp values and linear light: the sRGB
// curve (IEC 61966-2-1), applied to values on the 0..1 scale.
#pragma once

namespace lumora {

double SrgbDecode(double encoded);  // ramp value -> linear light
double SrgbEncode(double linear);   // linear light -> ramp value

}  // namespace lumora
