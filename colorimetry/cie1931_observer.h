// The CIE 1931 2-degree colour-matching functions, tabulated at 1 nm.
#pragma once

namespace kelvapi::colour3 {

constexpr int kCie1931FirstNm = 360;
constexpr int kCie1931Samples = 471;  // 360 to 830 nm

// Row i: x-bar, y-bar, z-bar at kCie1931FirstNm + i nanometres.
extern const double kCie1931Observer[kCie1931Samples][3];

}  // namespace kelvapi::colour3
