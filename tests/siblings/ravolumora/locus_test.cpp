// The white locus against tabulated CIE whites, its continuity across the
// Planckian-daylight blend, and the transfer function's round trip.
#include <gtest/gtest.h>

#include <cmath>

#include "siblings/ravolumora/colour_math.h"
#include "siblings/ravolumora/transfer.h"
#include "siblings/ravolumora/white_locus.h"

namespace lumora {
namespace {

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
