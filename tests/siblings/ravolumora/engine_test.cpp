// The engine's results: panels x temperatures, agreement of the result
// areas, the published blackbody gains, and the modes beside the plain
// colour temperature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

#include "engine_harness.h"

namespace lumora_test {
namespace {

// Used where a temperature is compared with the harness's own locus formulas. Tests elsewhere that
// aim at the fixed D65 or DCI white use 1e-9.
constexpr double kChromaTolerance = 5e-4;
// Compared with == against a panel's white further down, so a panel counts as D65 when its white
// has exactly these values.
constexpr Xy kD65{0.3127, 0.3290};
constexpr Xy kDciWhite{0.314, 0.351};

// The white a temperature should give: the blackbody locus up to 5000 K, the daylight locus above.
// The tested temperatures jump from 5000 to 6500; one added between them would be compared with
// daylight.
Xy TargetWhite(double kelvin) {
    if (kelvin <= 5000) return KrystekPlanckian(kelvin);
    // The daylight formula at a nominal 6500 K gives a point slightly off D65, so the neutral has
    // its own case. The exact comparison works because 6500 is representable as a double.
    if (kelvin == 6500) return kD65;
    return CieDaylight(kelvin);  // from 6500 K up
}

// The white is the fourth XYZ triple, after the three primaries.
Xy WhiteOf(const EngineBlock& block) { return ChromaticityOf(block.adjustedXYZ + 9); }

// The stride lets one check serve both layouts: 1 for ramps stored channel by channel, 3 for the
// NV tables, where entry i of channel c lies 3 * i values after that channel's first. A failed
// ASSERT leaves this helper, not the calling test.
template <typename T>
void ExpectNonDecreasing(const T* values, int count, int stride, const std::string& what) {
    // Equal neighbours are allowed, since a channel whose gain is zero stays flat at 0.
    for (int i = 1; i < count; ++i)
        ASSERT_LE(values[(i - 1) * stride], values[i * stride]) << what << " entry " << i;
}

// Every area holds the same three curves.
void ExpectAreasAgree(const EngineBlock& block) {
    // The block must have been run through the harness's every-area calls first. A single call
    // with one vendor's code fills that vendor's area and leaves the others with old contents.
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            ASSERT_GE(block.igclRamp[c][i], 0.0);
            ASSERT_LE(block.igclRamp[c][i], 1.0);
            // The 16-bit ramp must be the double ramp rounded to nearest, with halves going up:
            // 0.5 * 65535 = 32767.5 gives 32768. Truncating would fail here.
            ASSERT_EQ(block.outputRamp[c][i], std::lround(block.igclRamp[c][i] * 65535.0)) << c << "/" << i;
        }
        // The 1024-entry grid meets the 256-entry one at every 341st entry.
        for (int k = 0; k <= 3; ++k)
            ASSERT_EQ(block.nvTable1[341 * k][c], static_cast<float>(block.igclRamp[c][85 * k])) << c << "/" << k;
        for (int j = 0; j < 1024; ++j) {
            // Maps entry j of 1024 onto the 256-entry grid. For j = 512 the position is about
            // 127.62, so the expected value lies 62% of the way from entry 127 to entry 128.
            const double position = j * 255.0 / 1023.0;
            // At j = 1023 the position is exactly 255. Capping at 254 makes f equal to 1, which
            // picks entry 255 without reading entry 256.
            const int lower = std::min(static_cast<int>(position), 254);
            const double f = position - lower;
            const double between = block.igclRamp[c][lower] * (1 - f) + block.igclRamp[c][lower + 1] * f;
            // The curve bends between two entries, so a straight line between them is an estimate
            // and the tolerance is wide.
            ASSERT_NEAR(block.nvTable1[j][c], between, 2e-3) << c << "/" << j;
        }
        ExpectNonDecreasing(&block.outputRamp[c][0], 256, 1, "outputRamp");
        ExpectNonDecreasing(&block.igclRamp[c][0], 256, 1, "igclRamp");
        ExpectNonDecreasing(&block.nvTable1[0][c], 1024, 3, "nvTable1");
        // Only the order is checked for this table, because it leaves out the host ramp and need
        // not match the other areas. ExpectIdentity and the panel gamma test check its values.
        ExpectNonDecreasing(&block.nvTable2[0][c], 1024, 3, "nvTable2");
    }
    // adjustedXYZ: white = sum of the scaled primaries.
    for (int r = 0; r < 3; ++r) {
        const double sum = block.adjustedXYZ[r] + block.adjustedXYZ[3 + r] + block.adjustedXYZ[6 + r];
        // The relative part follows the size of the luminance, and the small absolute part keeps
        // the check usable when the sum is close to zero.
        ASSERT_NEAR(block.adjustedXYZ[9 + r], sum, 1e-9 * std::fabs(sum) + 1e-12);
    }
    EXPECT_EQ(block.adjustedXYZValid, 1);
    EXPECT_EQ(block.outputRampValid, 1);
}

// The gains read back from adjustedXYZ are the ones in the ramps' top entries.
void ExpectGainsInRamps(const TestPanel& panel, const EngineBlock& block) {
    // Holds for blocks with the default sRGB curve, a host ramp that ends at full scale and a
    // brightness scale of 1. The top entry is then the encoded gain itself.
    const std::array<double, 3> g = GainsFromAdjusted(panel, block);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(block.igclRamp[c][255], SrgbEncode(g[c]), 1e-9) << c;
    // The strongest channel stays at full and the others come down to it. A scale of 0.5 would
    // make this maximum 0.5.
    EXPECT_NEAR(std::fmax(g[0], std::fmax(g[1], g[2])), 1.0, 1e-12);
}

// The neutral result: the host ramp comes back exactly, not just closely. The second NV table is a
// straight line whatever the host ramp holds, because it carries the correction alone.
void ExpectIdentity(const TestPanel& panel, const EngineBlock& block) {
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(block.outputRamp[c][i], block.inputRamp[c][i]);
            ASSERT_EQ(block.igclRamp[c][i], block.inputRamp[c][i] / 65535.0);
        }
        for (int j = 0; j < 1024; ++j) ASSERT_EQ(block.nvTable2[j][c], static_cast<float>(j / 1023.0));
    }
    // The primaries as the panel's matrix has them, the measured white.
    const std::array<double, 9> m = RgbToXyz(panel);
    // The matrix is stored by rows and adjustedXYZ by primaries, so the indices swap. Green's Z (c
    // = 1, r = 2) is adjustedXYZ[5] but m[7].
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(block.adjustedXYZ[3 * c + r], m[3 * r + c] * panel.luminance[3], 1e-9 * panel.luminance[3]);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(block.adjustedXYZ[9 + r], block.panelXYZ[9 + r], 1e-9 * panel.luminance[3]);
}

// The parameter holds a pointer to the panel, so the panel functions must return references to
// objects that outlive the tests.
class PanelTemperature : public ::testing::TestWithParam<std::tuple<const TestPanel*, double>> {};

TEST_P(PanelTemperature, WhiteLandsOnTheTargetAndTheAreasAgree) {
    ASSERT_TRUE(Engine::Get().loaded());
    const TestPanel& panel = *std::get<0>(GetParam());
    const double kelvin = std::get<1>(GetParam());
    auto block = MakeBlock(panel, kelvin);
    // ASSERT stops here on an error, since the checks below would otherwise read areas that were
    // not filled.
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, block.get()), 0);

    const Xy white = WhiteOf(*block);
    const Xy target = TargetWhite(kelvin);
    EXPECT_NEAR(white.x, target.x, kChromaTolerance);
    EXPECT_NEAR(white.y, target.y, kChromaTolerance);
    ExpectAreasAgree(*block);
    ExpectGainsInRamps(panel, *block);
    // The panel's white was D65 already: 6500 K changes nothing.
    if (kelvin == 6500 && panel.white.x == kD65.x && panel.white.y == kD65.y) ExpectIdentity(panel, *block);
}

std::string PanelTemperatureName(const ::testing::TestParamInfo<PanelTemperature::ParamType>& info) {
    // The cast drops the decimals: to_string of the double would give 1900.000000, and a dot is
    // not allowed in a test name.
    return std::string(std::get<0>(info.param)->name) + "_" + std::to_string(static_cast<int>(std::get<1>(info.param)));
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelTemperature,
                         ::testing::Combine(::testing::Values(&SrgbPanel(), &DisplayP3Panel(), &LaptopPanel()),
                                            ::testing::Values(1900.0, 2700.0, 3400.0, 4500.0, 5000.0, 6500.0, 9300.0)),
                         PanelTemperatureName);

TEST(EngineTemperature, LaptopPanelMovesOntoD65AtTheNeutral) {
    // Absolute by default: a panel whose own white is near 7000 K is pulled to D65.
    auto block = MakeBlock(LaptopPanel(), 6500);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, block.get()), 0);
    // Moving a bluish white onto D65 means taking blue away. Red is the strongest channel here and
    // stays at full scale.
    EXPECT_LT(block->outputRamp[2][255], 65535);
    EXPECT_EQ(block->outputRamp[0][255], 65535);
}

TEST(EngineTemperature, RelativeOptionKeepsTheNativeWhiteAtTheNeutral) {
    auto neutral = MakeBlock(LaptopPanel(), 6500);
    neutral->engineFlag = LUMORA_OPTION_RELATIVE;
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, neutral.get()), 0);
    // The same panel at the same temperature loses blue without the option, as the test above
    // shows, so the identity here comes from the option.
    ExpectIdentity(LaptopPanel(), *neutral);

    auto warm = MakeBlock(LaptopPanel(), 3400);
    warm->engineFlag = LUMORA_OPTION_RELATIVE;
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, warm.get()), 0);
    auto absolute = MakeBlock(LaptopPanel(), 3400);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, absolute.get()), 0);
    // Warmer than the native white, but bluer than the absolute 3400 K, since
    // the native white is bluer than D65.
    const Xy native = LaptopPanel().white;
    // The margin of 0.05 in x rules out a result that barely moved from the native white.
    EXPECT_GT(WhiteOf(*warm).x, native.x + 0.05);
    EXPECT_LT(WhiteOf(*warm).x, WhiteOf(*absolute).x);
    ExpectAreasAgree(*warm);
}

// Redshift's published blackbody table: sRGB-encoded gains for sRGB primaries.
TEST(EngineTemperature, SrgbGainsMatchTheBlackbodyTable) {
    struct Row {
        double kelvin;
        double rgb[3];
    };
    // The 6500 K row has to come out neutral, and the others pin green and blue while red stays at
    // 1.
    const Row rows[] = {{2000, {1.0, 0.5436, 0.0868}}, {3000, {1.0, 0.7198, 0.4286}}, {4500, {1.0, 0.8686, 0.7369}},
                        {6500, {1.0, 1.0, 1.0}}};
    for (const Row& row : rows) {
        auto block = MakeBlock(SrgbPanel(), row.kelvin);
        ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, block.get()), 0);
        // The top ramp entry is the encoded gain. At 4500 K the blue entry should lie near 0.7369
        // * 65535, about 48293, and 0.01 allows roughly 655 steps either way.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(block->outputRamp[c][255] / 65535.0, row.rgb[c], 0.01) << row.kelvin;
    }
}

TEST(EngineTemperature, ClampedTo1000And25000Kelvin) {
    // Each pair is a temperature and the limit it should act as. 1 and 1e300 are extreme but
    // positive and finite, so they are clamped, while zero, negative and infinite values are
    // refused with an error.
    const double pairs[][2] = {{500, 1000}, {1, 1000}, {40000, 25000}, {1e300, 25000}};
    for (const auto& pair : pairs) {
        auto outside = MakeBlock(DisplayP3Panel(), pair[0]);
        auto edge = MakeBlock(DisplayP3Panel(), pair[1]);
        ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, outside.get()), 0);
        ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, edge.get()), 0);
        EXPECT_EQ(std::memcmp(outside->outputRamp, edge->outputRamp, sizeof(edge->outputRamp)), 0) << pair[0];
    }
}

TEST(EngineTemperature, TargetOutsideThePanelGamutLandsOnItsRedGreenEdge) {
    // 1000 K lies beyond sRGB's red-green edge: the nearest white the panel
    // can show has no blue.
    auto block = MakeBlock(SrgbPanel(), 1000);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, block.get()), 0);
    // Blue must be exactly 0: the gain is cut off at zero and does not go negative. Red stays at
    // full, so the result is still as bright as the panel allows.
    EXPECT_EQ(block->outputRamp[2][255], 0);
    EXPECT_EQ(block->outputRamp[0][255], 65535);
    ExpectAreasAgree(*block);
}

TEST(EngineTemperature, ComposedWithTheHostRamp) {
    // A host ramp that maps level i to level i / 2 of the identity: the
    // result at i is the identity's result at i / 2.
    auto identity = MakeBlock(DisplayP3Panel(), 3400);
    auto halved = MakeBlock(DisplayP3Panel(), 3400);
    // Integer division makes entries 2k and 2k + 1 equal. Entry 255 becomes 257 * 127 = 32639,
    // which is the identity's entry 127, so the two results can be compared exactly.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) halved->inputRamp[c][i] = static_cast<uint16_t>(257 * (i / 2));
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, identity.get()), 0);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, halved.get()), 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(halved->outputRamp[c][i], identity->outputRamp[c][i / 2]);
    // The second NV table is the temperature curve alone, the same for both.
    EXPECT_EQ(std::memcmp(halved->nvTable2, identity->nvTable2, sizeof(identity->nvTable2)), 0);
}

TEST(EngineTemperature, BrightnessScaleDimsWithoutMovingTheWhite) {
    auto full = MakeBlock(SrgbPanel(), 4500);
    auto dimmed = MakeBlock(SrgbPanel(), 4500);
    dimmed->lutDcModeScale = 0.5;
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, full.get()), 0);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, dimmed.get()), 0);
    // Index 10 is the Y of the white, its luminance. The scale acts on linear light, so 0.5 halves
    // it and leaves x where it was.
    EXPECT_NEAR(dimmed->adjustedXYZ[10], 0.5 * full->adjustedXYZ[10], 1e-9);
    EXPECT_NEAR(WhiteOf(*dimmed).x, WhiteOf(*full).x, 1e-12);
    // Red has gain 1 at this temperature, so its top entry shows the scale after encoding: about
    // 0.735, not 0.5.
    EXPECT_NEAR(dimmed->igclRamp[0][255], SrgbEncode(0.5), 1e-9);
    ExpectAreasAgree(*dimmed);

    auto above = MakeBlock(SrgbPanel(), 4500);
    above->lutDcModeScale = 3.0;  // no brighter than full scale
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, above.get()), 0);
    // Scales above 1 act as 1, so the ramp must match the full one byte for byte.
    EXPECT_EQ(std::memcmp(above->outputRamp, full->outputRamp, sizeof(full->outputRamp)), 0);
}

TEST(EngineGamutFlag, DciWhiteIsTheNeutralWhiteAndTemperaturesStayTemperatures) {
    // Mode 7 under the flag: the DCI white, on any panel; a DCI panel is left as it is.
    auto dci = MakeBlock(DciP3Panel(), 6500);
    // The flag goes to the harness along with the mode. A main call whose flag differs from the
    // init gain's is refused.
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_NEUTRAL_WHITE, dci.get(), LUMORA_FLAG_DCI_NEUTRAL), 0);
    ExpectIdentity(DciP3Panel(), *dci);
    auto srgb = MakeBlock(SrgbPanel(), 6500);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_NEUTRAL_WHITE, srgb.get(), LUMORA_FLAG_DCI_NEUTRAL), 0);
    EXPECT_NEAR(WhiteOf(*srgb).x, kDciWhite.x, 1e-9);
    EXPECT_NEAR(WhiteOf(*srgb).y, kDciWhite.y, 1e-9);

    // Mode 2 under the flag: the temperature's own chromaticity, as without it.
    for (double kelvin : {3000.0, 6500.0, 9300.0}) {
        // Two blocks with the same input, one run with the flag and one without. Comparing their
        // bytes shows that the flag does not touch the path of a temperature, not even in
        // rounding.
        auto with = MakeBlock(DisplayP3Panel(), kelvin);
        auto without = MakeBlock(DisplayP3Panel(), kelvin);
        ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, with.get(), LUMORA_FLAG_DCI_NEUTRAL), 0);
        ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, without.get()), 0);
        EXPECT_EQ(std::memcmp(with->adjustedXYZ, without->adjustedXYZ, sizeof(with->adjustedXYZ)), 0) << kelvin;
        EXPECT_EQ(std::memcmp(with->outputRamp, without->outputRamp, sizeof(with->outputRamp)), 0) << kelvin;
        ExpectAreasAgree(*with);
    }
    auto d65 = MakeBlock(DciP3Panel(), 6500);
    // Unlike mode 7 above, which left a DCI panel alone, mode 2 moves the same panel off its own
    // white and onto D65.
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, d65.get(), LUMORA_FLAG_DCI_NEUTRAL), 0);
    EXPECT_NEAR(WhiteOf(*d65).x, kD65.x, 1e-9);
    EXPECT_NEAR(WhiteOf(*d65).y, kD65.y, 1e-9);
}

TEST(EngineModes, InitGainAloneReturnsTheHostRampUnchanged) {
    for (int32_t flag : {0, LUMORA_FLAG_DCI_NEUTRAL}) {
        auto block = MakeBlock(LaptopPanel(), 3400);
        // Each channel gets a different ramp that peaks at 200 * 255 + 80 = 51080. Swapped
        // channels, or a ramp built by the engine instead of taken from the host, would show.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) block->inputRamp[c][i] = static_cast<uint16_t>(200 * i + 40 * c);
        // Runs the init gain with no main call after it. The 3400 K in the block must have no
        // effect yet.
        ASSERT_EQ(EveryArea(block.get(), [&](EngineBlock* b) { return Engine::Get().Call(flag | LUMORA_MODE_INIT_GAIN, b); }),
                  0);
        ExpectIdentity(LaptopPanel(), *block);
        ExpectAreasAgree(*block);
    }
}

TEST(EngineModes, NeutralWhiteAndNativeWhite) {
    // 7: the white moves onto D65 whatever Interval holds.
    auto neutral = MakeBlock(LaptopPanel(), 2000);
    // Interval says 2000 K, which would give a deep orange white if this mode read it.
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_NEUTRAL_WHITE, neutral.get()), 0);
    EXPECT_NEAR(WhiteOf(*neutral).x, kD65.x, 1e-9);
    EXPECT_NEAR(WhiteOf(*neutral).y, kD65.y, 1e-9);
    ExpectAreasAgree(*neutral);

    // 8: the panel's own white; only the brightness scale applies.
    auto native = MakeBlock(LaptopPanel(), 2000);
    // The temperature modes refuse NaN, so a status of 0 below shows that the value was not looked
    // at.
    native->Interval = std::nan("");  // not read in this mode
    native->lutDcModeScale = 0.8;
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_NATIVE_WHITE, native.get()), 0);
    EXPECT_NEAR(WhiteOf(*native).x, LaptopPanel().white.x, 1e-9);
    // All three channels share one value, about 0.906, because equal gains dim the panel without a
    // change of colour.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(native->igclRamp[c][255], SrgbEncode(0.8), 1e-9);
    ExpectAreasAgree(*native);
}

TEST(EngineModes, GvModesApplyTheUserGains) {
    LumoraGvGains gv{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, 0.5, 0.25}};
    auto plain = MakeBlock(DisplayP3Panel(), 4500);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, plain.get()), 0);
    // KELVAPI sends the GV mode without the gamut flag; the init gain's neutral holds.
    for (int32_t flag : {0, LUMORA_FLAG_DCI_NEUTRAL}) {
        auto user = MakeBlock(DisplayP3Panel(), 4500);
        ASSERT_EQ(EveryArea(user.get(),
                            [&](EngineBlock* b) {
                                // The flag goes to the init gain alone. The GV call gets its bare
                                // mode, since a GV mode combined with the flag is an unknown mode
                                // to the engine.
                                const int32_t init = Engine::Get().Call(flag | LUMORA_MODE_INIT_GAIN, b);
                                // Hands a failed init gain's status back at once, so the assertion
                                // reports that error and not the one the GV call would give
                                // afterwards.
                                return init != 0 ? init : Engine::Get().CallGv(LUMORA_MODE_GV_TEMPERATURE, b, &gv);
                            }),
                  0);
        ExpectAreasAgree(*user);
        // The plain block was run without the flag, so the gains are compared for that case. The
        // agreement of the areas is checked for both.
        if (flag != 0) continue;
        const std::array<double, 3> base = GainsFromAdjusted(DisplayP3Panel(), *plain);
        const std::array<double, 3> got = GainsFromAdjusted(DisplayP3Panel(), *user);
        // User gains multiply the temperature's gains in linear light, channel by channel, with no
        // rescaling afterwards: green ends at half its plain gain, blue at a quarter.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], base[c] * gv.gain[c], 1e-12) << c;
    }
    auto native = MakeBlock(SrgbPanel(), 4500, KELVAPI_VENDOR_IGCL);
    ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_INIT_GAIN, native.get()), 0);
    ASSERT_EQ(Engine::Get().CallGv(LUMORA_MODE_GV_NATIVE_WHITE, native.get(), &gv), 0);
    // At the native white the panel's own gains are 1, so the top green entry is the user's 0.5
    // after encoding. The IGCL vendor code makes igclRamp the area to read.
    EXPECT_NEAR(native->igclRamp[1][255], SrgbEncode(0.5), 1e-9);
}

// Which area each VendorCode gets; the others keep what they held.
TEST(EngineAreas, OnlyTheAreaOfTheVendorCodeIsWritten) {
    struct Row {
        int32_t vendorCode;
        bool ramp16, igcl, nv;
    };
    // Which areas each code should fill. The code 9 in the last row gets all of them.
    const Row rows[] = {{KELVAPI_VENDOR_CUI, true, false, false},  {KELVAPI_VENDOR_AMD, true, false, false},
                        {KELVAPI_VENDOR_WIN, true, false, false},  {KELVAPI_VENDOR_QCOM_GAMUT, true, false, false},
                        {KELVAPI_VENDOR_IGCL, false, true, false}, {KELVAPI_VENDOR_NV, false, false, true},
                        {9, true, true, true}};
    constexpr unsigned char kMark = 0xA5;
    // True when each byte still holds the mark. One changed byte is enough to count the area as
    // written.
    const auto marked = [&](const void* area, std::size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(area);
        return std::all_of(bytes, bytes + size, [&](unsigned char b) { return b == kMark; });
    };
    // Touches the four result areas and nothing else, so the preparation that the init gain stored
    // in the block survives for the main call.
    const auto mark = [&](EngineBlock& b) {
        std::memset(b.outputRamp, kMark, sizeof(b.outputRamp));
        std::memset(b.igclRamp, kMark, sizeof(b.igclRamp));
        std::memset(b.nvTable1, kMark, sizeof(b.nvTable1));
        std::memset(b.nvTable2, kMark, sizeof(b.nvTable2));
    };
    const auto check = [&](const EngineBlock& b, const Row& row, const char* call) {
        EXPECT_EQ(!marked(b.outputRamp, sizeof(b.outputRamp)), row.ramp16) << row.vendorCode << " " << call;
        EXPECT_EQ(!marked(b.igclRamp, sizeof(b.igclRamp)), row.igcl) << row.vendorCode << " " << call;
        EXPECT_EQ(!marked(b.nvTable1, sizeof(b.nvTable1)), row.nv) << row.vendorCode << " " << call;
        EXPECT_EQ(!marked(b.nvTable2, sizeof(b.nvTable2)), row.nv) << row.vendorCode << " " << call;
        // Both flags are expected for each vendor code, whichever area was filled.
        EXPECT_EQ(b.adjustedXYZValid, 1);
        EXPECT_EQ(b.outputRampValid, 1);
    };
    for (const Row& row : rows) {
        auto block = MakeBlock(LaptopPanel(), 3400, row.vendorCode);
        mark(*block);
        ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_INIT_GAIN, block.get()), 0);
        check(*block, row, "init gain");
        // The marks are renewed before each call. Without this an area filled by the init gain
        // would count as written by the main call.
        mark(*block);
        ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_TEMPERATURE, block.get()), 0);
        check(*block, row, "main call");
        // adjustedXYZ is filled for each vendor code too, so the shift to a warmer white can be
        // checked even where a ramp was left alone.
        EXPECT_GT(WhiteOf(*block).x, LaptopPanel().white.x + 0.05);
        mark(*block);
        ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_FACTORY, block.get()), 0);
        check(*block, row, "factory");
    }
}

// engineFlag bit 1: the panel follows v^gamma, so encode(g * decode(v)) is
// the straight line g^(1/gamma) * v, composed with the host's ramp.
TEST(EnginePanelGamma, CurvesFollowThePanelsPowerLaw) {
    const double gamma = 2.2;
    const auto withGamma = [&](double kelvin) {
        auto block = MakeBlock(DisplayP3Panel(), kelvin);
        block->engineFlag = LUMORA_OPTION_PANEL_GAMMA;
        // The field is an integer that carries the bits of a double, so the value is copied and
        // not assigned.
        std::memcpy(&block->engineValue1, &gamma, sizeof(gamma));
        return block;
    };
    auto neutral = withGamma(6500);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, neutral.get()), 0);
    ExpectIdentity(DisplayP3Panel(), *neutral);

    auto warm = withGamma(3000);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) warm->inputRamp[c][i] = static_cast<uint16_t>(200 * i + 40 * c);
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, warm.get()), 0);
    const std::array<double, 3> g = GainsFromAdjusted(DisplayP3Panel(), *warm);
    for (int c = 0; c < 3; ++c) {
        // With a pure power law, encoding and decoding cancel out and leave a constant factor. A
        // gain of 0.5 gives 0.5^(1/2.2), about 0.73, so each host value is multiplied by 0.73.
        const double slope = std::pow(g[c], 1 / gamma);
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(warm->igclRamp[c][i], slope * warm->inputRamp[c][i] / 65535.0, 1e-12) << c << "/" << i;
        // This table has no host ramp in it, so the line runs over j / 1023. Its entries are
        // floats, hence the wider tolerance than for the double ramp above.
        for (int j = 0; j < 1024; ++j) ASSERT_NEAR(warm->nvTable2[j][c], slope * j / 1023.0, 1e-6) << c << "/" << j;
    }
    ExpectAreasAgree(*warm);

    // Relative mode and the gamma bit together.
    auto relative = withGamma(6500);
    // The |= keeps the gamma bit that withGamma set. A plain assignment would drop it and test the
    // relative option alone.
    relative->engineFlag |= LUMORA_OPTION_RELATIVE;
    ASSERT_EQ(Engine::Get().InitAndRunEveryArea(LUMORA_MODE_TEMPERATURE, relative.get()), 0);
    ExpectIdentity(DisplayP3Panel(), *relative);
}

// The factory entry's block: the caller's ramps at inputRamp and factoryRamp,
// its primaries at panelXYZ and adjustedXYZ, both flags 1, VendorCode 3.
std::unique_ptr<EngineBlock> FactoryBlock(const TestPanel& panel, const uint16_t (&ramps)[3][256]) {
    auto block = MakeBlock(panel, 1.0);
    block->RDLevels = 0;
    block->index = 0;
    // The parameter is a reference to the whole array, so sizeof gives all 3 * 256 * 2 = 1536
    // bytes. A pointer parameter would copy just the size of a pointer.
    std::memcpy(block->inputRamp, ramps, sizeof(ramps));
    std::memcpy(block->factoryRamp, ramps, sizeof(ramps));
    std::memcpy(block->adjustedXYZ, block->panelXYZ, sizeof(block->panelXYZ));
    // Both flags are 1 before the call, so in these tests they do not tell whether the engine
    // wrote anything. The checks rely on the ramps and the white instead.
    block->adjustedXYZValid = 1;
    block->outputRampValid = 1;
    return block;
}

TEST(EngineFactory, BalancesTheFactoryRampOntoD65) {
    uint16_t ramps[3][256];
    // Steps of 256 end at 65280, short of the identity ramp's 65535, so a plain identity ramp
    // returned in its place would be noticed.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ramps[c][i] = static_cast<uint16_t>(256 * i);
    auto laptop = FactoryBlock(LaptopPanel(), ramps);
    // The factory mode is called with no init gain before it, as it does not need a prepared
    // block.
    ASSERT_EQ(EveryArea(laptop.get(), [](EngineBlock* b) { return Engine::Get().Call(LUMORA_MODE_FACTORY, b); }), 0);
    EXPECT_NEAR(WhiteOf(*laptop).x, kD65.x, 1e-9);
    EXPECT_NEAR(WhiteOf(*laptop).y, kD65.y, 1e-9);
    ExpectAreasAgree(*laptop);
    // A D65 panel is already balanced: the factory ramp comes back as it was.
    auto srgb = FactoryBlock(SrgbPanel(), ramps);
    std::memset(srgb->inputRamp, 0, sizeof(srgb->inputRamp));  // the factory works on factoryRamp
    ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_FACTORY, srgb.get()), 0);
    // The output must match the ramp passed in, which by now survives in the block only as
    // factoryRamp. Had the engine used inputRamp, the result would be all zeros.
    EXPECT_EQ(std::memcmp(srgb->outputRamp, ramps, sizeof(ramps)), 0);
}

}  // namespace
}  // namespace lumora_test
