// Gamuts and reference results shared by the kernel's tests.
#pragma once

namespace ravochromat::test {

// xR yR xG yG xB yB xW yW
constexpr double kSrgb[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
constexpr double kDisplayP3[8] = {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.3127, 0.3290};
constexpr double kAdobeRgb[8] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290};

// The MHC2 matrix that makes an ideal Display P3 panel show sRGB.
constexpr double kDisplayP3ToSrgb[9] = {0.73815,  0.23246, 0.01507, -0.06042, 1.05705,
                                        0.00034, -0.01660, 0.11969, 0.90458};

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace ravochromat::test
