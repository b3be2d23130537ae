// The kernel's sources linked in: GetCscMatrixAll called directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "kelvapi/bridge/sibling_api.h"
#include "siblings/ravochromat/csc_kernel.h"
#include "siblings/ravochromat/ravochromat_status.h"
#include "tests/siblings/ravochromat/kernel_cases.h"

extern "C" int32_t KELVAPI_CALL GetCscMatrixAll(const double* source, const double* target, double* area3,
                                                double* area4, double* area5, double* conversion);

namespace ravochromat::test {
namespace {

constexpr double kSentinel = -12345.5;
using Area = std::array<double, kelvapi::kKernelAreaDoubles>;

struct Areas {
    Area a3, a4, a5, a6;
    Areas() {
        a3.fill(kSentinel);
        a4.fill(kSentinel);
        a5.fill(kSentinel);
        a6.fill(kSentinel);
    }
    int32_t Run(const double* source, const double* target) {
        return GetCscMatrixAll(source, target, a3.data(), a4.data(), a5.data(), a6.data());
    }
};

void ExpectMatrixNear(const double* actual, const double* expected, double tolerance) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i / 3 << "," << i % 3;
}

void ExpectUntouched(const Area& area) {
    for (double value : area) EXPECT_EQ(value, kSentinel);
}

// Row-major 3x3 product.
std::array<double, 9> Product(const double* a, const double* b) {
    std::array<double, 9> r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
        }
    }
    return r;
}

TEST(CscKernel, DisplayP3PanelWithSrgbTargetGivesTheReference) {
    Areas areas;
    ASSERT_EQ(areas.Run(kDisplayP3, kSrgb), kOk);
    ExpectMatrixNear(areas.a6.data(), kDisplayP3ToSrgb, 1e-4);
    EXPECT_EQ(areas.a6[9], kSentinel);  // only 9 of the 10 doubles are written
}

TEST(CscKernel, SameGamutGivesTheIdentity) {
    for (const double* gamut : {kSrgb, kDisplayP3, kAdobeRgb}) {
        Areas areas;
        ASSERT_EQ(areas.Run(gamut, gamut), kOk);
        ExpectMatrixNear(areas.a6.data(), kIdentity, 1e-12);
    }
}

// Published RGB-to-XYZ matrices (D65) against areas 3 and 4.
TEST(CscKernel, SideAreasHoldPanelTargetAndPanelInverse) {
    const double srgb[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
    const double displayP3[9] = {0.486571018, 0.265667629, 0.19821728, 0.228974597, 0.691738495,
                                 0.079286908, 0.0,         0.045113381, 1.04394437};
    const double adobe[9] = {0.5767, 0.1856, 0.1882, 0.2973, 0.6274, 0.0753, 0.0270, 0.0707, 0.9911};

    Areas areas;
    ASSERT_EQ(areas.Run(kDisplayP3, kAdobeRgb), kOk);
    ExpectMatrixNear(areas.a3.data(), displayP3, 1e-6);
    ExpectMatrixNear(areas.a4.data(), adobe, 5e-4);  // published to four digits
    const auto panelTimesInverse = Product(areas.a3.data(), areas.a5.data());
    ExpectMatrixNear(panelTimesInverse.data(), kIdentity, 1e-12);

    ASSERT_EQ(areas.Run(kSrgb, kDisplayP3), kOk);
    ExpectMatrixNear(areas.a3.data(), srgb, 2e-4);
}

// What the pipeline does with M: linear sRGB -> S -> M -> S^-1 -> the panel,
// which must then show the target: Ps * S^-1 * M * S = Pt.
TEST(CscKernel, PanelShowsTheTargetThroughThePipeline) {
    struct Case {
        const char* name;
        const double* panel;
        const double* target;
    };
    const Case cases[] = {{"P3 panel, Adobe target", kDisplayP3, kAdobeRgb},
                          {"sRGB panel, P3 target", kSrgb, kDisplayP3},
                          {"Adobe panel, sRGB target", kAdobeRgb, kSrgb}};
    Areas srgbAreas;
    ASSERT_EQ(srgbAreas.Run(kSrgb, kSrgb), kOk);
    const double* s = srgbAreas.a3.data();
    const double* sInverse = srgbAreas.a5.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Areas areas;
        ASSERT_EQ(areas.Run(c.panel, c.target), kOk);
        const auto shown = Product(Product(Product(areas.a3.data(), sInverse).data(), areas.a6.data()).data(), s);
        ExpectMatrixNear(shown.data(), areas.a4.data(), 1e-12);
    }
}

TEST(CscKernel, NullSideAreasAreSkipped) {
    Area conversion;
    conversion.fill(kSentinel);
    ASSERT_EQ(GetCscMatrixAll(kDisplayP3, kSrgb, nullptr, nullptr, nullptr, conversion.data()), kOk);
    ExpectMatrixNear(conversion.data(), kDisplayP3ToSrgb, 1e-4);
}

// One or two values of the panel (Display P3) or target (sRGB) gamut replaced.
struct Edit {
    int gamut;  // 0 source, 1 target, -1 none
    int index;  // which of the eight values
    double value;
};

struct DegenerateCase {
    const char* name;
    Edit edits[2];
    int32_t status;
};

TEST(CscKernel, DegenerateInputIsRefusedAndNothingWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Blue on the line through the sRGB red and green.
    const double collinearBlueY = 0.33 + (0.60 - 0.33) * (0.15 - 0.64) / (0.30 - 0.64);
    const Edit none = {-1, 0, 0.0};
    const DegenerateCase cases[] = {
        {"source red y = 0", {{0, 1, 0.0}, none}, kErrNonPositiveY},
        {"source green y < 0", {{0, 3, -0.2}, none}, kErrNonPositiveY},
        {"target white y = 0", {{1, 7, 0.0}, none}, kErrNonPositiveY},
        {"target blue y = -0", {{1, 5, -0.0}, none}, kErrNonPositiveY},
        {"source blue x NaN", {{0, 4, nan}, none}, kErrNotFinite},
        {"target red y infinite", {{1, 1, inf}, none}, kErrNotFinite},
        {"source white x -infinite", {{0, 6, -inf}, none}, kErrNotFinite},
        {"NaN wins over y = 0", {{0, 1, 0.0}, {1, 2, nan}}, kErrNotFinite},
        {"target primaries collinear", {{1, 5, collinearBlueY}, none}, kErrSingular},
        {"target white on the red-green side, blue weightless", {{1, 6, 0.47}, {1, 7, 0.465}}, kErrSingular},
        {"source white far outside", {{0, 6, 1e300}, {0, 7, 1e-300}}, kErrOverflow},
    };
    for (const DegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        double gamuts[2][8];
        std::memcpy(gamuts[0], kDisplayP3, sizeof(gamuts[0]));
        std::memcpy(gamuts[1], kSrgb, sizeof(gamuts[1]));
        for (const Edit& edit : c.edits) {
            if (edit.gamut >= 0) gamuts[edit.gamut][edit.index] = edit.value;
        }
        Areas areas;
        EXPECT_EQ(areas.Run(gamuts[0], gamuts[1]), c.status);
        ExpectUntouched(areas.a3);
        ExpectUntouched(areas.a4);
        ExpectUntouched(areas.a5);
        ExpectUntouched(areas.a6);
    }
}

TEST(CscKernel, NullAddressesAreRefused) {
    Areas areas;
    EXPECT_EQ(GetCscMatrixAll(nullptr, kSrgb, areas.a3.data(), areas.a4.data(), areas.a5.data(), areas.a6.data()),
              kErrNullArgument);
    EXPECT_EQ(GetCscMatrixAll(kSrgb, nullptr, areas.a3.data(), areas.a4.data(), areas.a5.data(), areas.a6.data()),
              kErrNullArgument);
    EXPECT_EQ(GetCscMatrixAll(kSrgb, kSrgb, areas.a3.data(), areas.a4.data(), areas.a5.data(), nullptr),
              kErrNullArgument);
    ExpectUntouched(areas.a3);
    ExpectUntouched(areas.a6);
}

TEST(CscKernel, StatusesStayClearOfTheCallersCodes) {
    const int32_t ours[] = {kErrNullArgument, kErrNotFinite, kErrNonPositiveY, kErrSingular, kErrOverflow};
    for (int32_t status : ours) {
        EXPECT_NE(status, 0);
        EXPECT_FALSE(status >= 0x200001 && status <= 0x200005) << status;
        EXPECT_NE(status, -1);
        EXPECT_NE(status, -9);
    }
}

}  // namespace
}  // namespace ravochromat::test
