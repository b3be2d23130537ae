// The white locus against tabulated CIE whites, its continuity across the
// Planckian-daylight blend, the transfer functions' round trips and the
// nearest reachable white.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "siblings/ravolumora/colour_math.h"
#include "siblings/ravolumora/panel.h"
#include "siblings/ravolumora/reachable_white.h"
#include "siblings/ravolumora/transfer.h"
#include "siblings/ravolumora/white_locus.h"

namespace lumora {
namespace {

using kelvapi::colour3::PlanckianFromTable;

TEST(WhiteLocus, TabulatedWhites) {
    struct Row {
        const char* name;
        double kelvin;
        Chromaticity expected;
        double tolerance;
    };
    const Row rows[] = {
        {"illuminant A", 2856, {0.44757, 0.40745}, 5e-4},
        {"D65, exact at the neutral", 6500, {0.3127, 0.3290}, 0.0},
        {"D75", 7504, {0.29902, 0.31485}, 5e-4},
    };
    for (const Row& row : rows) {
        const Chromaticity c = WhiteForTemperature(row.kelvin);
        EXPECT_NEAR(c.x, row.expected.x, row.tolerance) << row.name;
        EXPECT_NEAR(c.y, row.expected.y, row.tolerance) << row.name;
    }
}

TEST(WhiteLocus, ContinuousAndMonotoneAcrossTheBlend) {
    Chromaticity previous = WhiteForTemperature(4000);
    for (double t = 4010; t <= 8000; t += 10) {
        const Chromaticity c = WhiteForTemperature(t);
        ASSERT_LT(c.x, previous.x) << t;  // whiter as it gets hotter
        ASSERT_LT(std::hypot(c.x - previous.x, c.y - previous.y), 1e-3) << t;
        previous = c;
    }
}

TEST(WhiteLocus, PlanckianTableWithinItsStatedError) {
    double worst = 0.0;
    for (double t = kelvapi::colour3::kMinKelvin; t <= kelvapi::colour3::kNeutralKelvin; t += 0.73) {
        const Chromaticity table = PlanckianFromTable(t), law = PlanckianChromaticity(t);
        worst = std::max(worst, std::max(std::fabs(table.x - law.x), std::fabs(table.y - law.y)));
    }
    EXPECT_LE(worst, kelvapi::colour3::kPlanckianTableError);
    for (double t : {1000.0, 2856.0, 4999.5, 5000.0}) {
        const Chromaticity white = WhiteForTemperature(t), table = PlanckianFromTable(t);
        EXPECT_EQ(white.x, table.x) << t;
        EXPECT_EQ(white.y, table.y) << t;
    }
}

double UvDistance(Chromaticity a, Chromaticity b);

// The CIE 15 formula at the D illuminants' scale, written out here.
Chromaticity NamedDaylightFormula(double kelvin) {
    const double t = kelvin * 1.4388 / 1.4380;
    const double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                               : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    return Chromaticity{x, -3.0 * x * x + 2.87 * x - 0.275};
}

TEST(WhiteLocus, DaylightExactFrom7000K) {
    double worst = 0.0;
    for (double t = 7000; t <= 25000; t += 1.7) worst = std::max(worst, UvDistance(WhiteForTemperature(t), NamedDaylightFormula(t)));
    EXPECT_LE(worst, 2e-5);
    std::printf("daylight from 7000 K: max delta uv %.2e from the formula at T * 1.4388/1.4380\n", worst);
}

// Across both blends, 4800 K to 7200 K, in 0.25 K steps: the slope's
// change from one step to the next stays at the size the curvature gives.
// A step of 1e-6 in the white would show as 1.6e-5 per K^2, a kink of 6e-8
// per K in its slope (the formula's own at its 7000 K) as 2.4e-7.
TEST(WhiteLocus, AnchorFadesOutSmoothly) {
    const double h = 0.25;
    double worstSlopeChange = 0.0;
    Chromaticity before = WhiteForTemperature(4800 - h), at = WhiteForTemperature(4800);
    for (double t = 4800 + h; t <= 7200; t += h) {
        const Chromaticity next = WhiteForTemperature(t);
        const double ddx = (next.x - at.x) - (at.x - before.x), ddy = (next.y - at.y) - (at.y - before.y);
        worstSlopeChange = std::max(worstSlopeChange, std::hypot(ddx, ddy) / (h * h));
        before = at;
        at = next;
    }
    EXPECT_LE(worstSlopeChange, 1e-7);
    std::printf("4800..7200 K: largest change of the slope %.2e per K^2\n", worstSlopeChange);
}

TEST(WhiteLocus, ClampsToItsRange) {
    EXPECT_EQ(ClampKelvin(10), 1000);
    EXPECT_EQ(ClampKelvin(1e9), 25000);
    EXPECT_EQ(ClampKelvin(3400), 3400);
    const Chromaticity hot = WhiteForTemperature(25000);
    EXPECT_NEAR(hot.x, 0.2505, 2e-3);  // the bluest white of the daylight locus
}

TEST(Transfer, RoundTripAndBranchEdges) {
    for (int i = 0; i <= 1000; ++i) {
        const double v = i / 1000.0;
        ASSERT_NEAR(SrgbEncode(SrgbDecode(v)), v, 1e-12) << v;
    }
    EXPECT_NEAR(SrgbDecode(0.04045), 0.04045 / 12.92, 1e-15);
    EXPECT_NEAR(SrgbDecode(0.5), 0.21404114048223255, 1e-12);
    EXPECT_DOUBLE_EQ(SrgbDecode(1.0), 1.0);
}

TEST(Transfer, PanelGammaRoundTrip) {
    for (double gamma : {1.0, 1.8, 2.2, 4.0}) {
        const Transfer transfer{gamma};
        EXPECT_FALSE(transfer.IsSrgb());
        for (int i = 0; i <= 100; ++i) ASSERT_NEAR(transfer.Encode(transfer.Decode(i / 100.0)), i / 100.0, 1e-12) << gamma;
        EXPECT_NEAR(transfer.Decode(0.5), std::pow(0.5, gamma), 1e-15);
    }
    EXPECT_EQ(Transfer{}.Decode(0.5), SrgbDecode(0.5));
}

Panel SrgbModel() {
    double xyz[12];
    const Chromaticity corners[4] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, kD65};
    for (int p = 0; p < 4; ++p)
        for (int r = 0; r < 3; ++r) xyz[3 * p + r] = XyzFromChromaticity(corners[p])[r];
    Panel panel{};
    EXPECT_TRUE(BuildPanel(xyz, panel));
    return panel;
}

double UvDistance(Chromaticity a, Chromaticity b) {
    const Uv p = UvOf(a), q = UvOf(b);
    return std::hypot(p.u - q.u, p.v - q.v);
}

TEST(ReachableWhite, InsideStaysOutsideGoesToTheNearestEdgePoint) {
    const Panel panel = SrgbModel();
    const Chromaticity inside{0.40, 0.39};
    const Chromaticity same = NearestReachable(panel, inside);
    EXPECT_EQ(same.x, inside.x);
    EXPECT_EQ(same.y, inside.y);

    // Beyond the red-green edge (x + y > 0.97 there): the point lands on the
    // edge, and the step to it in uv is square to the edge.
    const Chromaticity outside{0.56, 0.44};
    const Chromaticity edge = NearestReachable(panel, outside);
    const Uv red = UvOf({0.64, 0.33}), green = UvOf({0.30, 0.60}), p = UvOf(edge), q = UvOf(outside);
    const double cross = (green.u - red.u) * (p.v - red.v) - (green.v - red.v) * (p.u - red.u);
    EXPECT_NEAR(cross, 0.0, 1e-12);
    EXPECT_NEAR((green.u - red.u) * (q.u - p.u) + (green.v - red.v) * (q.v - p.v), 0.0, 1e-12);
    const Vec3 gains = GainsForTarget(panel, XyzFromChromaticity(outside));
    EXPECT_EQ(gains[2], 0.0);
    EXPECT_EQ(std::fmax(gains[0], gains[1]), 1.0);
    // No other point of the edge is nearer.
    for (double t = 0; t <= 1; t += 0.01) {
        const Chromaticity other = ChromaticityOfUv(Uv{red.u + t * (green.u - red.u), red.v + t * (green.v - red.v)});
        ASSERT_GE(UvDistance(other, outside) + 1e-15, UvDistance(edge, outside)) << t;
    }

    // Far past the red corner the corner itself is nearest: only red lights.
    const Vec3 corner = GainsForTarget(panel, XyzFromChromaticity(Chromaticity{0.72, 0.27}));
    EXPECT_EQ(corner[0], 1.0);
    EXPECT_EQ(corner[1], 0.0);
    EXPECT_EQ(corner[2], 0.0);
}

TEST(ColourMath, BradfordMapsTheSourceWhiteOntoTheTarget) {
    const Vec3 d65 = XyzFromChromaticity(kD65);
    const Vec3 dci = XyzFromChromaticity(kDciWhite);
    const Vec3 adapted = BradfordAdapt(d65, d65, dci);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(adapted[i], dci[i], 1e-12);
}

TEST(ColourMath, SingularMatricesAreNotInverted) {
    Mat3 inverse{};
    EXPECT_FALSE(Invert(Mat3{{{1, 2, 3}, {2, 4, 6}, {0, 1, 0}}}, inverse));
    EXPECT_FALSE(Invert(Mat3{}, inverse));
    EXPECT_TRUE(Invert(Mat3{{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}}}, inverse));
    EXPECT_DOUBLE_EQ(inverse[2][2], 0.125);
}

}  // namespace
}  // namespace lumora
