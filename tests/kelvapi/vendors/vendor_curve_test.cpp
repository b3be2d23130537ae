// The initial curves and the QCOM conversion, exact to the last bit.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "kelvapi/vendors/amd_adapter.h"
#include "kelvapi/vendors/igcl_adapter.h"
#include "kelvapi/vendors/nv_adapter.h"
#include "kelvapi/vendors/qcom_adapter.h"

namespace kelvapi {
namespace {

struct LevelCase {
    int level;
    unsigned expected;
};

TEST(AmdCurve, SrgbEncodedLevels) {
    // Level 0 is the only one on the linear branch; 255 sits just under
    // 65535.5 before truncation.
    const LevelCase cases[] = {{0, 0}, {1, 3266}, {2, 5567}, {128, 48276}, {254, 65422}, {255, 65535}};
    for (const LevelCase& c : cases) EXPECT_EQ(AmdSrgbLevel(c.level), c.expected) << "level " << c.level;
}

TEST(AmdCurve, RisesStrictlyOverTheWholeRange) {
    for (int i = 1; i < 256; ++i) EXPECT_LT(AmdSrgbLevel(i - 1), AmdSrgbLevel(i)) << "level " << i;
}

TEST(NvCurve, LinearLevelsInSinglePrecision) {
    EXPECT_EQ(NvLinearLevel(0), 0.0f);
    EXPECT_EQ(NvLinearLevel(1), static_cast<float>(1.0 / 1023.0));
    EXPECT_EQ(NvLinearLevel(1023), 1.0f);
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(NvLinearLevel(i), static_cast<float>(i / 1023.0)) << "level " << i;
}

TEST(IgclCurve, LinearLevelsInDoublePrecision) {
    EXPECT_EQ(IgclLinearLevel(0), 0.0);
    EXPECT_EQ(IgclLinearLevel(128), 0.5019607843137255);
    EXPECT_EQ(IgclLinearLevel(255), 1.0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(IgclLinearLevel(i), i / 255.0) << "level " << i;
}

TEST(QcomDecode, TwelveBitLinearLight) {
    // 10 is the last level on the linear branch, 11 the first on the power
    // branch; everything above full scale (256) clamps.
    const LevelCase cases[] = {{0, 0},      {1, 1},      {10, 12},    {11, 13},    {64, 208},   {128, 876},
                               {192, 2139}, {255, 4058}, {256, 4095}, {257, 4095}, {259, 4095}, {65535, 4095}};
    for (const LevelCase& c : cases)
        EXPECT_EQ(QcomDecode(static_cast<uint16_t>(c.level)), c.expected) << "value " << c.level;
}

// A constant engine ramp: every entry, the extrapolated one included, is the
// decode of the rescaled value.
TEST(QcomConversion, EngineValueToFinalEntry) {
    const LevelCase cases[] = {{0, 0},        {254, 0},      {255, 1},      {32768, 876},
                               {65279, 4058}, {65280, 4095}, {65535, 4095}};
    for (const LevelCase& c : cases) {
        uint16_t engine[256];
        uint16_t table[kQcomEntries];
        for (uint16_t& e : engine) e = static_cast<uint16_t>(c.level);
        QcomConvertEngineRamp(engine, table);
        for (int k = 0; k < kQcomEntries; ++k)
            ASSERT_EQ(table[k], c.expected) << "engine value " << c.level << ", entry " << k;
    }
}

struct EndCase {
    const char* name;
    unsigned entry254;
    unsigned entry255;
    unsigned final254;
    unsigned final255;
    unsigned final256;
};

TEST(QcomConversion, ExtrapolatedEntryWrapsInSixteenBits) {
    const EndCase cases[] = {
        // 257 i: rescaled 255 and 257, extrapolated 259; the last two clamp.
        {"full linear ramp", 254u * 257u, 255u * 257u, 4058, 4095, 4095},
        // 2 x 50 - 200 wraps to 65436: above full scale, so 4095, not 0.
        {"falling end", 200u * 255u, 50u * 255u, 2344, 129, 4095},
        // 2 x 0 - 257 wraps to 65279.
        {"drop to zero", 65535u, 0u, 4095, 0, 4095},
        // 2 x 100 - 200 is exactly 0: no wrap.
        {"flat to zero", 200u * 255u, 100u * 255u, 2344, 517, 0},
    };
    for (const EndCase& c : cases) {
        uint16_t engine[256] = {};
        engine[254] = static_cast<uint16_t>(c.entry254);
        engine[255] = static_cast<uint16_t>(c.entry255);
        uint16_t table[kQcomEntries];
        QcomConvertEngineRamp(engine, table);
        EXPECT_EQ(table[254], c.final254) << c.name;
        EXPECT_EQ(table[255], c.final255) << c.name;
        EXPECT_EQ(table[256], c.final256) << c.name;
    }
}

}  // namespace
}  // namespace kelvapi
