// The shared colour arithmetic against identities and a published Bradford
// matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "colorimetry/colour3.h"

namespace kelvapi::colour3 {
namespace {

void ExpectMatrixNear(const Mat3& got, const Mat3& want, double tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[r][c], want[r][c], tolerance) << "(" << r << ", " << c << ")";
}

constexpr Mat3 kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

TEST(Colour3, AdjugateOverDeterminantInvertsBothWays) {
    const Mat3 cases[] = {
        {{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}},
        {{{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}},  // sRGB to XYZ
        {{{0, 0, 2}, {0, -3, 0}, {0.5, 0, 0}}},                                            // zero diagonal
        kBradford,
    };
    for (const Mat3& m : cases) {
        const Mat3 inverse = AdjugateOverDeterminant(m, Determinant(m));
        ExpectMatrixNear(Multiply(inverse, m), kIdentity, 1e-12);
        ExpectMatrixNear(Multiply(m, inverse), kIdentity, 1e-12);
    }
    ExpectMatrixNear(BradfordInverse(), AdjugateOverDeterminant(kBradford, Determinant(kBradford)), 0.0);
}

TEST(Colour3, DeterminantAndItsRowLengthBound) {
    EXPECT_EQ(Determinant(Mat3{{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}}), 1.0);
    EXPECT_EQ(Determinant(Mat3{{{1, 2, 3}, {2, 4, 6}, {0, 1, 0}}}), 0.0);
    // Orthogonal rows reach the bound; others stay below it.
    EXPECT_EQ(RowLengthProduct(Mat3{{{0, 2, 0}, {4, 0, 0}, {0, 0, -8}}}), 64.0);
    EXPECT_NEAR(RowLengthProduct(Mat3{{{3, 4, 0}, {0, 0, 1}, {1, 1, 1}}}), 5.0 * std::sqrt(3.0), 1e-15);
    const Mat3 m{{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}};
    EXPECT_LT(std::fabs(Determinant(m)), RowLengthProduct(m));
}

TEST(Colour3, ChromaticityRoundTrip) {
    const Vec3 d65 = XyzFromChromaticity({0.3127, 0.3290});
    EXPECT_EQ(d65[1], 1.0);
    EXPECT_NEAR(d65[0], 0.95045592705167, 1e-12);
    EXPECT_NEAR(d65[2], 1.08905775075988, 1e-12);
    const Chromaticity back = ChromaticityOf(Vec3{2 * d65[0], 2 * d65[1], 2 * d65[2]});
    EXPECT_NEAR(back.x, 0.3127, 1e-15);
    EXPECT_NEAR(back.y, 0.3290, 1e-15);
}

// The Bradford D65 to D50 matrix as published (7 decimals), for the whites
// (0.95047, 1, 1.08883) and (0.96422, 1, 0.82521).
TEST(Colour3, BradfordD65ToD50MatchesThePublishedMatrix) {
    const Vec3 d65{0.95047, 1.0, 1.08883};
    const Vec3 d50{0.96422, 1.0, 0.82521};
    const Mat3 published{{{1.0478112, 0.0228866, -0.0501270},
                          {0.0295424, 0.9904844, -0.0170491},
                          {-0.0092345, 0.0150436, 0.7521316}}};
    const Mat3 adaptation = BradfordMatrix(d65, d50);
    ExpectMatrixNear(adaptation, published, 5e-8);
    // The one-colour form is the same map.
    const Vec3 colours[] = {d65, {0.4124, 0.2126, 0.0193}, {0.1805, 0.0722, 0.9505}, {0.2, 0.5, 0.1}};
    for (const Vec3& xyz : colours) {
        const Vec3 byMatrix = Multiply(adaptation, xyz);
        const Vec3 adapted = BradfordAdapt(xyz, d65, d50);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(adapted[i], byMatrix[i], 1e-14);
    }
    const Vec3 white = BradfordAdapt(d65, d65, d50);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(white[i], d50[i], 1e-14);
}

TEST(Colour3, AllFiniteSeesEveryEntry) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            Mat3 m = kIdentity;
            m[r][c] = r == c ? HUGE_VAL : std::nan("");
            EXPECT_FALSE(AllFinite(m)) << r << ", " << c;
            EXPECT_FALSE(AllFinite(m[r]));
        }
    }
    EXPECT_TRUE(AllFinite(kIdentity));
}

}  // namespace
}  // namespace kelvapi::colour3
