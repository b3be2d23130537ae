#include "least_maths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kelvbench {

namespace {

using Mat3 = double[3][3];

const char* const kVendors[] = {"WIN", "CUI", "AMD", "NV", "IGCL", "QCOM"};

// Kim et al.'s cubic fit of the Planckian locus, 1667 K to 25000 K.
void PlanckianXy(double t, double& x, double& y) {
    const double k = 1e3 / t;
    x = t <= 4000.0 ? -0.2661239 * k * k * k - 0.2343589 * k * k + 0.8776956 * k + 0.179910
                    : -3.0258469 * k * k * k + 2.1070379 * k * k + 0.2226347 * k + 0.240390;
    if (t <= 2222.0)
        y = -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683;
    else if (t <= 4000.0)
        y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
}

// Cramer's rule: m * out = rhs.
bool Solve3(const Mat3& m, const double (&rhs)[3], double (&out)[3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (std::fabs(det) < 1e-12) return false;
    for (int column = 0; column < 3; ++column) {
        Mat3 replaced;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) replaced[r][c] = c == column ? rhs[r] : m[r][c];
        out[column] = (replaced[0][0] * (replaced[1][1] * replaced[2][2] - replaced[1][2] * replaced[2][1]) -
                       replaced[0][1] * (replaced[1][0] * replaced[2][2] - replaced[1][2] * replaced[2][0]) +
                       replaced[0][2] * (replaced[1][0] * replaced[2][1] - replaced[1][1] * replaced[2][0])) /
                      det;
    }
    return true;
}

// The gains that move the panel's white to the temperature's white at the
// brightest level the panel can reach.
bool ChannelGains(const double (&xyz)[12], double kelvin, double (&gains)[3]) {
    Mat3 primaries;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) primaries[r][c] = xyz[3 * c + r];
    double x = 0.0;
    double y = 0.0;
    PlanckianXy(kelvin, x, y);
    const double target[3] = {x / y, 1.0, (1.0 - x - y) / y};
    if (!Solve3(primaries, target, gains)) return false;
    const double top = std::max(gains[0], std::max(gains[1], gains[2]));
    for (double& g : gains) g /= top;
    return true;
}

double Decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double Encode(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }

// levels entries per channel over 0..1: one decode per entry, one encode
// per entry and channel.
template <typename Store>
void FillCurve(int levels, const double (&gains)[3], Store store) {
    for (int i = 0; i < levels; ++i) {
        const double linear = Decode(static_cast<double>(i) / (levels - 1));
        for (int c = 0; c < 3; ++c) store(c, i, std::min(std::max(Encode(gains[c] * linear), 0.0), 1.0));
    }
}

}  // namespace

ResultArea AreaOfVendor(const std::string& vendor) {
    if (vendor == "NV") return ResultArea::NvTables;
    if (vendor == "IGCL") return ResultArea::IgclDoubles;
    return ResultArea::Ramp16;
}

const char* AreaLabel(ResultArea area) {
    switch (area) {
        case ResultArea::Ramp16: return "ramp16";
        case ResultArea::IgclDoubles: return "igcl-doubles";
        case ResultArea::NvTables: return "nv-tables";
    }
    return "?";
}

std::string LeastMathsName(ResultArea area) { return std::string("least-maths/") + AreaLabel(area); }

double ComputeLeastMaths(ResultArea area, const double (&panelXyz)[12], double kelvin) {
    double gains[3] = {};
    if (!ChannelGains(panelXyz, kelvin, gains)) return -1.0;
    static uint16_t ramp16[3][256];
    static double igcl[3][256];
    static float nv[2][1024][3];
    double sum = 0.0;
    switch (area) {
        case ResultArea::Ramp16:
            FillCurve(256, gains,
                      [](int c, int i, double v) { ramp16[c][i] = static_cast<uint16_t>(std::lround(v * 65535.0)); });
            for (int c = 0; c < 3; ++c) sum += ramp16[c][255];
            break;
        case ResultArea::IgclDoubles:
            FillCurve(256, gains, [](int c, int i, double v) { igcl[c][i] = v; });
            for (int c = 0; c < 3; ++c) sum += igcl[c][255];
            break;
        case ResultArea::NvTables:
            // With the identity base ramp the first table equals the second.
            FillCurve(1024, gains, [](int c, int i, double v) { nv[1][i][c] = static_cast<float>(v); });
            std::copy(&nv[1][0][0], &nv[1][0][0] + 1024 * 3, &nv[0][0][0]);
            for (int c = 0; c < 3; ++c) sum += nv[0][1023][c];
            break;
    }
    return sum;
}

double ComputeGamutMatrix(const double (&panelXyz)[12]) {
    // sRGB: x, y of red, green, blue; D65 white.
    const double xy[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    const double white[3] = {0.3127 / 0.3290, 1.0, (1.0 - 0.3127 - 0.3290) / 0.3290};
    Mat3 unscaled;
    for (int c = 0; c < 3; ++c) {
        unscaled[0][c] = xy[c][0] / xy[c][1];
        unscaled[1][c] = 1.0;
        unscaled[2][c] = (1.0 - xy[c][0] - xy[c][1]) / xy[c][1];
    }
    double scale[3] = {};
    if (!Solve3(unscaled, white, scale)) return -1.0;
    Mat3 panel;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) panel[r][c] = panelXyz[3 * c + r];
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double column[3] = {unscaled[0][c] * scale[c], unscaled[1][c] * scale[c], unscaled[2][c] * scale[c]};
        double solved[3] = {};
        if (!Solve3(panel, column, solved)) return -1.0;
        sum += solved[0] + solved[1] + solved[2];
    }
    return sum;
}

void PrintNoGamutBounds(const Timings& timings) {
    std::printf("\n%-12s %12s %12s %14s %12s %12s %11s\n", "call", "ours us", "floor us", "least maths us",
                "bound us", "ours/bound", "ours/floor");
    for (const char* vendor : kVendors) {
        const std::string call = std::string(vendor) + "/none";
        const auto ours = timings.find("ours/" + call);
        const auto floor = timings.find("floor/" + call);
        const auto maths = timings.find(LeastMathsName(AreaOfVendor(vendor)));
        if (ours == timings.end() || floor == timings.end() || maths == timings.end()) {
            std::printf("%-12s %12s %12s %14s %12s %12s %11s\n", call.c_str(), "-", "-", "-", "-", "-", "-");
            continue;
        }
        const double bound = floor->second + maths->second;
        std::printf("%-12s %12.1f %12.1f %14.1f %12.1f %12.2f %11.2f\n", call.c_str(), ours->second / 1000.0,
                    floor->second / 1000.0, maths->second / 1000.0, bound / 1000.0, ours->second / bound,
                    ours->second / floor->second);
    }
}

}  // namespace kelvbench
