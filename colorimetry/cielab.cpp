#include "colorimetry/cielab.h"

#include <cmath>

namespace kelvapi::colour3 {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEpsilon = 216.0 / 24389.0;  // (6/29)^3: where the cube root meets the line
constexpr double kKappa = 24389.0 / 27.0;

double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

double Degrees(double radians) { return radians * 180.0 / kPi; }
double Radians(double degrees) { return degrees * kPi / 180.0; }

// The hue angle in degrees, 0 to 360; 0 for a neutral, as the formula asks.
double HueDegrees(double b, double a) {
    if (a == 0.0 && b == 0.0) return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
}

double Pow7(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

}  // namespace

Lab LabFromXyz(const Vec3& xyz, const Vec3& referenceWhite) {
    const double fx = LabF(xyz[0] / referenceWhite[0]);
    const double fy = LabF(xyz[1] / referenceWhite[1]);
    const double fz = LabF(xyz[2] / referenceWhite[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double DeltaE2000(const Lab& first, const Lab& second) {
    const double pow25to7 = 6103515625.0;  // 25^7
    const double c1 = std::hypot(first.a, first.b), c2 = std::hypot(second.a, second.b);
    const double meanC7 = Pow7((c1 + c2) / 2.0);
    const double g = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + pow25to7)));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double cp1 = std::hypot(a1, first.b), cp2 = std::hypot(a2, second.b);
    const double hp1 = HueDegrees(first.b, a1), hp2 = HueDegrees(second.b, a2);

    const double deltaL = second.L - first.L;
    const double deltaC = cp2 - cp1;
    double deltaHue = 0.0;
    if (cp1 * cp2 != 0.0) {
        deltaHue = hp2 - hp1;
        if (deltaHue > 180.0) deltaHue -= 360.0;
        else if (deltaHue < -180.0) deltaHue += 360.0;
    }
    const double deltaH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(Radians(deltaHue / 2.0));

    const double meanL = (first.L + second.L) / 2.0;
    const double meanCp = (cp1 + cp2) / 2.0;
    double meanHue = hp1 + hp2;
    if (cp1 * cp2 != 0.0) {
        if (std::fabs(hp1 - hp2) <= 180.0) meanHue = (hp1 + hp2) / 2.0;
        else if (hp1 + hp2 < 360.0) meanHue = (hp1 + hp2 + 360.0) / 2.0;
        else meanHue = (hp1 + hp2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(Radians(meanHue - 30.0)) + 0.24 * std::cos(Radians(2.0 * meanHue)) +
                     0.32 * std::cos(Radians(3.0 * meanHue + 6.0)) - 0.20 * std::cos(Radians(4.0 * meanHue - 63.0));
    const double deltaTheta = 30.0 * std::exp(-std::pow((meanHue - 275.0) / 25.0, 2.0));
    const double meanCp7 = Pow7(meanCp);
    const double rc = 2.0 * std::sqrt(meanCp7 / (meanCp7 + pow25to7));
    const double l50 = (meanL - 50.0) * (meanL - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * meanCp;
    const double sh = 1.0 + 0.015 * meanCp * t;
    const double rt = -std::sin(Radians(2.0 * deltaTheta)) * rc;

    const double tl = deltaL / sl, tc = deltaC / sc, th = deltaH / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

}  // namespace kelvapi::colour3
