// Colour accuracy against references this test works out for itself, from
// first principles and not from the engine's code: Planck's law over its own
// copy of the CIE 1931 2-degree observer (5 nm), the CIE 15 daylight formula
// (at the D illuminants' scale, 6500 K itself exactly D65),
// and, for targets a panel cannot show, the point of the panel's gamut
// boundary nearest in CIE 1960 uv, found by search. Panels x transfer
// functions x temperatures: the white the ramps reach, the greys' chromaticity
// and the ramps' order, in every vendor's area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>

#include "engine_harness.h"

namespace lumora_test {
namespace {

// x-bar, y-bar, z-bar from 360 to 830 nm in 5 nm steps (CIE 15).
const double kObserver5nm[95][3] = {
    {0.0001299, 0.000003917, 0.0006061},  // 360 nm
    {0.0002321, 0.000006965, 0.001086},  // 365 nm
    {0.0004149, 0.00001239, 0.001946},  // 370 nm
    {0.0007416, 0.00002202, 0.003486},  // 375 nm
    {0.001368, 0.000039, 0.006450001},  // 380 nm
    {0.002236, 0.000064, 0.01054999},  // 385 nm
    {0.004243, 0.00012, 0.02005001},  // 390 nm
    {0.00765, 0.000217, 0.03621},  // 395 nm
    {0.01431, 0.000396, 0.06785001},  // 400 nm
    {0.02319, 0.00064, 0.1102},  // 405 nm
    {0.04351, 0.00121, 0.2074},  // 410 nm
    {0.07763, 0.00218, 0.3713},  // 415 nm
    {0.13438, 0.004, 0.6456},  // 420 nm
    {0.21477, 0.0073, 1.0390501},  // 425 nm
    {0.2839, 0.0116, 1.3856},  // 430 nm
    {0.3285, 0.01684, 1.62296},  // 435 nm
    {0.34828, 0.023, 1.74706},  // 440 nm
    {0.34806, 0.0298, 1.7826},  // 445 nm
    {0.3362, 0.038, 1.77211},  // 450 nm
    {0.3187, 0.048, 1.7441},  // 455 nm
    {0.2908, 0.06, 1.6692},  // 460 nm
    {0.2511, 0.0739, 1.5281},  // 465 nm
    {0.19536, 0.09098, 1.28764},  // 470 nm
    {0.1421, 0.1126, 1.0419},  // 475 nm
    {0.09564, 0.13902, 0.8129501},  // 480 nm
    {0.05795001, 0.1693, 0.6162},  // 485 nm
    {0.03201, 0.20802, 0.46518},  // 490 nm
    {0.0147, 0.2586, 0.3533},  // 495 nm
    {0.0049, 0.323, 0.272},  // 500 nm
    {0.0024, 0.4073, 0.2123},  // 505 nm
    {0.0093, 0.503, 0.1582},  // 510 nm
    {0.0291, 0.6082, 0.1117},  // 515 nm
    {0.06327, 0.71, 0.07824999},  // 520 nm
    {0.1096, 0.7932, 0.05725001},  // 525 nm
    {0.1655, 0.862, 0.04216},  // 530 nm
    {0.2257499, 0.9148501, 0.02984},  // 535 nm
    {0.2904, 0.954, 0.0203},  // 540 nm
    {0.3597, 0.9803, 0.0134},  // 545 nm
    {0.4334499, 0.9949501, 0.008749999},  // 550 nm
    {0.5120501, 1.0, 0.005749999},  // 555 nm
    {0.5945, 0.995, 0.0039},  // 560 nm
    {0.6784, 0.9786, 0.002749999},  // 565 nm
    {0.7621, 0.952, 0.0021},  // 570 nm
    {0.8425, 0.9154, 0.0018},  // 575 nm
    {0.9163, 0.87, 0.001650001},  // 580 nm
    {0.9786, 0.8163, 0.0014},  // 585 nm
    {1.0263, 0.757, 0.0011},  // 590 nm
    {1.0567, 0.6949, 0.001},  // 595 nm
    {1.0622, 0.631, 0.0008},  // 600 nm
    {1.0456, 0.5668, 0.0006},  // 605 nm
    {1.0026, 0.503, 0.00034},  // 610 nm
    {0.9384, 0.4412, 0.00024},  // 615 nm
    {0.8544499, 0.381, 0.00019},  // 620 nm
    {0.7514, 0.321, 0.0001},  // 625 nm
    {0.6424, 0.265, 0.00004999999},  // 630 nm
    {0.5419, 0.217, 0.00003},  // 635 nm
    {0.4479, 0.175, 0.00002},  // 640 nm
    {0.3608, 0.1382, 0.00001},  // 645 nm
    {0.2835, 0.107, 0.0},  // 650 nm
    {0.2187, 0.0816, 0.0},  // 655 nm
    {0.1649, 0.061, 0.0},  // 660 nm
    {0.1212, 0.04458, 0.0},  // 665 nm
    {0.0874, 0.032, 0.0},  // 670 nm
    {0.0636, 0.0232, 0.0},  // 675 nm
    {0.04677, 0.017, 0.0},  // 680 nm
    {0.0329, 0.01192, 0.0},  // 685 nm
    {0.0227, 0.00821, 0.0},  // 690 nm
    {0.01584, 0.005723, 0.0},  // 695 nm
    {0.01135916, 0.004102, 0.0},  // 700 nm
    {0.008110916, 0.002929, 0.0},  // 705 nm
    {0.005790346, 0.002091, 0.0},  // 710 nm
    {0.004109457, 0.001484, 0.0},  // 715 nm
    {0.002899327, 0.001047, 0.0},  // 720 nm
    {0.00204919, 0.00074, 0.0},  // 725 nm
    {0.001439971, 0.00052, 0.0},  // 730 nm
    {0.0009999493, 0.0003611, 0.0},  // 735 nm
    {0.0006900786, 0.0002492, 0.0},  // 740 nm
    {0.0004760213, 0.0001719, 0.0},  // 745 nm
    {0.0003323011, 0.00012, 0.0},  // 750 nm
    {0.0002348261, 0.0000848, 0.0},  // 755 nm
    {0.0001661505, 0.00006, 0.0},  // 760 nm
    {0.000117413, 0.0000424, 0.0},  // 765 nm
    {0.00008307527, 0.00003, 0.0},  // 770 nm
    {0.00005870652, 0.0000212, 0.0},  // 775 nm
    {0.00004150994, 0.00001499, 0.0},  // 780 nm
    {0.00002935326, 0.0000106, 0.0},  // 785 nm
    {0.00002067383, 0.0000074657, 0.0},  // 790 nm
    {0.00001455977, 0.0000052578, 0.0},  // 795 nm
    {0.00001025398, 0.0000037029, 0.0},  // 800 nm
    {0.000007221456, 0.0000026078, 0.0},  // 805 nm
    {0.000005085868, 0.0000018366, 0.0},  // 810 nm
    {0.000003581652, 0.0000012934, 0.0},  // 815 nm
    {0.000002522525, 0.00000091093, 0.0},  // 820 nm
    {0.000001776509, 0.00000064153, 0.0},  // 825 nm
    {0.000001251141, 0.00000045181, 0.0},  // 830 nm
};

constexpr double kC2 = 1.4388e-2;  // second radiation constant, m K
constexpr Xy kD65{0.3127, 0.3290};
constexpr double kWhiteTolerance = 2e-5;  // delta uv of the white from its reference
constexpr double kGreyTolerance = 1e-4;   // delta uv of a grey from the white
constexpr int kFirstGrey = 16;

struct Uv {
    double u;
    double v;
};
Uv ToUv(Xy c) { return Uv{4 * c.x / (-2 * c.x + 12 * c.y + 3), 6 * c.y / (-2 * c.x + 12 * c.y + 3)}; }
Xy FromUv(Uv p) { return Xy{3 * p.u / (2 * p.u - 8 * p.v + 4), 2 * p.v / (2 * p.u - 8 * p.v + 4)}; }
double DeltaUv(Xy a, Xy b) {
    const Uv p = ToUv(a), q = ToUv(b);
    return std::hypot(p.u - q.u, p.v - q.v);
}

Xy Planck(double kelvin) {
    double xyz[3] = {0, 0, 0};
    for (int i = 0; i < 95; ++i) {
        const double lambda = (360 + 5 * i) * 1e-9;
        const double radiance = std::pow(lambda, -5) / (std::exp(kC2 / (lambda * kelvin)) - 1);
        for (int k = 0; k < 3; ++k) xyz[k] += radiance * kObserver5nm[i][k];
    }
    return ChromaticityOf(xyz);
}

// The CIE daylight locus on the scale the D illuminants are named on:
// the formula at T * 1.4388 / 1.4380 (today's c2 over the one of their naming).
Xy Daylight(double kelvin) { return CieDaylight(kelvin * 1.4388 / 1.4380); }

// Between 5000 K and 7000 K (6500 K aside) the white is a blend, with no
// reference of its own; the kelvins below stay off that span.
Xy ReferenceWhite(double kelvin) {
    if (kelvin <= 5000) return Planck(kelvin);
    if (kelvin == 6500) return kD65;
    return Daylight(kelvin);
}

// The panel's transfer: gamma 0 is the sRGB curve.
double Decode(double gamma, double v) {
    if (gamma != 0) return std::pow(v, gamma);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::array<double, 3> Times(const std::array<double, 9>& m, const double (&v)[3]) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The chromaticity the panel shows for drive values (0..1) of red, green, blue.
Xy Shown(const TestPanel& panel, double gamma, const double (&drive)[3]) {
    const double linear[3] = {Decode(gamma, drive[0]), Decode(gamma, drive[1]), Decode(gamma, drive[2])};
    const std::array<double, 3> xyz = Times(RgbToXyz(panel), linear);
    return ChromaticityOf(xyz.data());
}

// Inside the primaries' triangle: the same side of every edge as the third primary.
bool InGamut(const TestPanel& panel, Xy c) {
    const Xy p[3] = {panel.red, panel.green, panel.blue};
    for (int e = 0; e < 3; ++e) {
        const Xy a = p[e], b = p[(e + 1) % 3], o = p[(e + 2) % 3];
        const double side = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double inner = (b.x - a.x) * (o.y - a.y) - (b.y - a.y) * (o.x - a.x);
        if (side * inner < 0) return false;
    }
    return true;
}

// The boundary point nearest to c in uv: a ternary search along each edge
// (the distance to a point is convex along a line).
Xy NearestOnBoundary(const TestPanel& panel, Xy c) {
    const Xy p[3] = {panel.red, panel.green, panel.blue};
    Xy best = p[0];
    for (int e = 0; e < 3; ++e) {
        const Uv a = ToUv(p[e]), b = ToUv(p[(e + 1) % 3]);
        const auto at = [&](double t) { return FromUv(Uv{a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)}); };
        double lo = 0, hi = 1;
        for (int i = 0; i < 200; ++i) {
            const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (DeltaUv(at(m1), c) < DeltaUv(at(m2), c)) hi = m2;
            else lo = m1;
        }
        if (DeltaUv(at(lo), c) < DeltaUv(best, c)) best = at(lo);
    }
    return best;
}

// A wide-gamut panel whose own white is greenish-warm of D65, measured.
const TestPanel& WideGamutPanel() {
    static const TestPanel p{"WideGamut", {0.7080, 0.2920}, {0.1700, 0.7970}, {0.1310, 0.0460}, {0.3230, 0.3390},
                             {0, 0, 0, 350.0}};
    return p;
}
const TestPanel& AdobeRgbPanel() {
    static const TestPanel p{"AdobeRGB", {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, {0.3127, 0.3290}, {0, 0, 0, 160.0}};
    return p;
}

struct Transfer {
    const char* name;
    double gamma;  // 0: the sRGB curve
};
void PrintTo(const Transfer& transfer, std::ostream* out) { *out << transfer.name; }
const Transfer kTransfers[] = {{"srgb", 0}, {"gamma18", 1.8}, {"gamma22", 2.2}, {"gamma24", 2.4}};
const double kKelvins[] = {1000, 1200, 1500, 1900, 2300, 2700, 3000, 3400, 4000, 4500,
                           5000, 6500, 7000, 7500, 9300, 12000, 16000, 20000, 25000};

std::unique_ptr<EngineBlock> RunTemperature(const TestPanel& panel, double gamma, double kelvin, int32_t vendorCode) {
    auto block = MakeBlock(panel, kelvin, vendorCode);
    if (gamma != 0) {
        block->engineFlag = LUMORA_OPTION_PANEL_GAMMA;
        std::memcpy(&block->engineValue1, &gamma, sizeof(gamma));
    }
    EXPECT_EQ(Engine::Get().InitAndRun(LUMORA_MODE_TEMPERATURE, block.get()), 0) << kelvin;
    return block;
}

// The largest delta uv of a grey (levels 16..255) from the white, for drive values read by `at`.
template <typename DriveAt>
double WorstGrey(const TestPanel& panel, double gamma, Xy white, DriveAt at) {
    double worst = 0;
    for (int level = kFirstGrey; level < 256; ++level) {
        const double drive[3] = {at(0, level), at(1, level), at(2, level)};
        worst = std::max(worst, DeltaUv(Shown(panel, gamma, drive), white));
    }
    return worst;
}

class Accuracy : public ::testing::TestWithParam<std::tuple<const TestPanel*, Transfer>> {};

TEST_P(Accuracy, WhiteGreysAndOrderAcrossTheTemperatureScale) {
    ASSERT_TRUE(Engine::Get().loaded());
    const TestPanel& panel = *std::get<0>(GetParam());
    const double gamma = std::get<1>(GetParam()).gamma;
    double worstWhite = 0, worstGrey = 0, worstGrey16 = 0;
    for (double kelvin : kKelvins) {
        const Xy target = ReferenceWhite(kelvin);
        const Xy expected = InGamut(panel, target) ? target : NearestOnBoundary(panel, target);
        auto igcl = RunTemperature(panel, gamma, kelvin, KELVAPI_VENDOR_IGCL);
        auto win = RunTemperature(panel, gamma, kelvin, KELVAPI_VENDOR_WIN);
        auto nv = RunTemperature(panel, gamma, kelvin, KELVAPI_VENDOR_NV);

        const double top[3] = {igcl->igclRamp[0][255], igcl->igclRamp[1][255], igcl->igclRamp[2][255]};
        const Xy white = Shown(panel, gamma, top);
        EXPECT_LE(DeltaUv(white, expected), kWhiteTolerance) << kelvin << " K";
        EXPECT_LE(DeltaUv(ChromaticityOf(igcl->adjustedXYZ + 9), white), 1e-9) << kelvin << " K";
        EXPECT_EQ(std::max(top[0], std::max(top[1], top[2])), 1.0) << kelvin << " K: not the brightest such white";
        worstWhite = std::max(worstWhite, DeltaUv(white, expected));

        const double grey = WorstGrey(panel, gamma, white, [&](int c, int i) { return igcl->igclRamp[c][i]; });
        const double grey16 =
            WorstGrey(panel, gamma, white, [&](int c, int i) { return win->outputRamp[c][i] / 65535.0; });
        EXPECT_LE(grey, kGreyTolerance) << kelvin << " K";
        EXPECT_LE(grey16, kGreyTolerance) << kelvin << " K, 16-bit ramp";
        worstGrey = std::max(worstGrey, grey);
        worstGrey16 = std::max(worstGrey16, grey16);

        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(win->outputRamp[c][i], std::lround(igcl->igclRamp[c][i] * 65535.0)) << kelvin << " " << c;
                if (i > 0) {
                    ASSERT_LE(igcl->igclRamp[c][i - 1], igcl->igclRamp[c][i]) << kelvin << " " << c;
                }
            }
            for (int j = 0; j < 1024; ++j) {
                ASSERT_EQ(nv->nvTable1[j][c], nv->nvTable2[j][c]) << kelvin;  // identity host ramp
                if (j > 0) {
                    ASSERT_LE(nv->nvTable2[j - 1][c], nv->nvTable2[j][c]) << kelvin << " " << c;
                }
            }
            for (int k = 0; k <= 3; ++k)
                ASSERT_EQ(nv->nvTable1[341 * k][c], static_cast<float>(igcl->igclRamp[c][85 * k])) << kelvin;
        }
    }
    std::printf("%-10s %-8s white max delta uv %.2e, greys %.2e (doubles) %.2e (16-bit)\n", panel.name,
                std::get<1>(GetParam()).name, worstWhite, worstGrey, worstGrey16);
}

INSTANTIATE_TEST_SUITE_P(PanelsAndTransfers, Accuracy,
                         ::testing::Combine(::testing::Values(&SrgbPanel(), &DisplayP3Panel(), &AdobeRgbPanel(),
                                                              &WideGamutPanel(), &LaptopPanel()),
                                            ::testing::ValuesIn(kTransfers)),
                         [](const ::testing::TestParamInfo<Accuracy::ParamType>& info) {
                             return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace lumora_test
