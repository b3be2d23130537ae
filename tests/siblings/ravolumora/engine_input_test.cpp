// What the engine refuses: every row answers its own status and leaves the
// block byte for byte as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "engine_harness.h"

namespace lumora_test {
namespace {

// NaN compares false with every number, so a range test of the form "below the minimum or above
// the maximum" lets it pass. The NaN rows need a check that holds for NaN too.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

enum class Export { Kelvapi, KelvapiGv };

// Rows fill this by position, so the order of the fields matters. The two record pointers come
// last and default to null, which lets the plain rows leave them out.
struct BadInput {
    const char* name;
    bool initFirst;                          // run the init gain before spoiling the block
    // Runs after the optional init gain and before the snapshot, so its own edits do not count as
    // a change made by the engine.
    std::function<void(EngineBlock&)> spoil;
    Export function;
    int32_t mode;
    int32_t status;
    const LumoraGvGains* gv = nullptr;
    const void* rawGv = nullptr;             // overrides gv when set
};

// A valid record for rows whose fault lies elsewhere, so that the gains cannot be the cause of the
// refusal. Rows keep the address of these records, which is why they live at namespace scope.
const LumoraGvGains kGoodGv{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, 0.9, 0.8}};
const LumoraGvGains kWrongTag{0x12345678u, sizeof(LumoraGvGains), {1.0, 1.0, 1.0}};
const LumoraGvGains kWrongSize{LUMORA_GV_TAG, 24, {1.0, 1.0, 1.0}};
// The bad gain sits in the second or third place in these three records. A check that looked at
// the first gain alone would accept them all.
const LumoraGvGains kGainAboveOne{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, 1.5, 1.0}};
const LumoraGvGains kGainNegative{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, -0.1, 1.0}};
const LumoraGvGains kGainNaN{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, 1.0, kNaN}};
// The second word gives the record's own length, 2 * 4 = 8 bytes. Gains read from it would lie
// past the end of the array, so the refusal has to come from these two words.
const uint32_t kShortRecord[2] = {0x41414141u, 8};  // an 8-byte record of another kind

// For rows where the mode, the gains argument or the missing init gain is the fault, and the block
// itself stays good.
void NoChange(EngineBlock&) {}

// engineFlag's panel-gamma bit with engineValue1 holding `gamma`.
std::function<void(EngineBlock&)> PanelGamma(double gamma) {
    // Captures by value because the returned function outlives the parameter.
    return [=](EngineBlock& b) {
        b.engineFlag = LUMORA_OPTION_PANEL_GAMMA;
        // Copies the bits of the double into the integer field. A plain assignment would convert
        // the value, turning 0.9 into 0.
        std::memcpy(&b.engineValue1, &gamma, sizeof(gamma));
    };
}

std::vector<BadInput> Rows() {
    // panelXYZ holds four XYZ triples: red at 0, green at 3, blue at 6 and white at 9. Index 4 is
    // therefore green's Y and index 10 is white's Y.
    const auto primary = [](int index, double value) { return [=](EngineBlock& b) { b.panelXYZ[index] = value; }; };
    return {
        {"NaNInPrimaries", false, primary(4, kNaN), Export::Kelvapi, LUMORA_MODE_INIT_GAIN, LUMORA_ERR_BAD_PRIMARIES},
        {"InfiniteWhite", false, primary(10, kInf), Export::Kelvapi, 0x81, LUMORA_ERR_BAD_PRIMARIES},
        {"ZeroPrimaries", false, [](EngineBlock& b) { std::memset(b.panelXYZ, 0, sizeof(b.panelXYZ)); },
         Export::Kelvapi, LUMORA_MODE_INIT_GAIN, LUMORA_ERR_BAD_PRIMARIES},
        {"ZeroBluePrimary", false, [](EngineBlock& b) { b.panelXYZ[6] = b.panelXYZ[7] = b.panelXYZ[8] = 0; },
         Export::Kelvapi, LUMORA_MODE_INIT_GAIN, LUMORA_ERR_BAD_PRIMARIES},
        {"CollinearPrimaries", false,
         [](EngineBlock& b) {  // green halfway between red and blue
             // Green becomes a mix of the other two, so the matrix of primaries has no inverse
             // although each entry is finite and looks plausible. Rounding can leave a tiny
             // determinant instead of an exact zero.
             for (int r = 0; r < 3; ++r) b.panelXYZ[3 + r] = 0.5 * (b.panelXYZ[r] + b.panelXYZ[6 + r]);
         },
         Export::Kelvapi, LUMORA_MODE_INIT_GAIN, LUMORA_ERR_BAD_PRIMARIES},
        {"WhiteOutsideTheTriangle", false,
         [](EngineBlock& b) {  // a deep red "white"
             // The three values add up to 1, so they are also the chromaticity: x = 0.7, y = 0.25.
             // Reaching it would take a negative amount of one primary.
             b.panelXYZ[9] = 0.7;
             b.panelXYZ[10] = 0.25;
             b.panelXYZ[11] = 0.05;
         },
         Export::Kelvapi, LUMORA_MODE_INIT_GAIN, LUMORA_ERR_BAD_PRIMARIES},
        {"FactoryWithNaNPrimaries", false, primary(0, kNaN), Export::Kelvapi, LUMORA_MODE_FACTORY,
         LUMORA_ERR_BAD_PRIMARIES},
        {"TemperatureNaN", true, [](EngineBlock& b) { b.Interval = kNaN; }, Export::Kelvapi, 0x02,
         LUMORA_ERR_BAD_TEMPERATURE},
        {"TemperatureZero", true, [](EngineBlock& b) { b.Interval = 0; }, Export::Kelvapi, 0x02,
         LUMORA_ERR_BAD_TEMPERATURE},
        {"TemperatureNegative", true, [](EngineBlock& b) { b.Interval = -3400; }, Export::Kelvapi, 0x02,
         LUMORA_ERR_BAD_TEMPERATURE},
        {"TemperatureInfinite", true, [](EngineBlock& b) { b.Interval = kInf; }, Export::KelvapiGv, 0x12,
         LUMORA_ERR_BAD_TEMPERATURE, &kGoodGv},
        {"ScaleNaN", true, [](EngineBlock& b) { b.lutDcModeScale = kNaN; }, Export::Kelvapi, 0x02,
         LUMORA_ERR_BAD_SCALE},
        {"ScaleZero", true, [](EngineBlock& b) { b.lutDcModeScale = 0; }, Export::Kelvapi, 0x08, LUMORA_ERR_BAD_SCALE},
        {"ScaleNegative", true, [](EngineBlock& b) { b.lutDcModeScale = -0.5; }, Export::Kelvapi, 0x07,
         LUMORA_ERR_BAD_SCALE},
        {"MainWithoutInitGain", false, NoChange, Export::Kelvapi, 0x02, LUMORA_ERR_NOT_PREPARED},
        {"GvWithoutInitGain", false, NoChange, Export::KelvapiGv, 0x12, LUMORA_ERR_NOT_PREPARED, &kGoodGv},
        {"PanelChangedAfterInitGain", true, primary(9, 0.95), Export::Kelvapi, 0x02, LUMORA_ERR_NOT_PREPARED},
        {"PreparedRecordDamaged", true, [](EngineBlock& b) { b.reserved2[20] ^= 0xFF; }, Export::Kelvapi, 0x02,
         LUMORA_ERR_NOT_PREPARED},
        {"GamutFlagDiffersFromInitGain", true, NoChange, Export::Kelvapi, 0x82, LUMORA_ERR_GAMUT_FLAG_MISMATCH},
        {"UnknownEngineFlagBit", true, [](EngineBlock& b) { b.engineFlag = 0x04; }, Export::Kelvapi, 0x02,
         LUMORA_ERR_BAD_OPTION},
        {"PanelGammaBelowOne", true, PanelGamma(0.9), Export::Kelvapi, 0x02, LUMORA_ERR_BAD_TRANSFER},
        {"PanelGammaAboveFour", true, PanelGamma(4.01), Export::Kelvapi, 0x07, LUMORA_ERR_BAD_TRANSFER},
        {"PanelGammaZero", true, PanelGamma(0.0), Export::Kelvapi, 0x08, LUMORA_ERR_BAD_TRANSFER},
        {"PanelGammaNaN", true, PanelGamma(kNaN), Export::KelvapiGv, 0x12, LUMORA_ERR_BAD_TRANSFER, &kGoodGv},
        {"PanelGammaInfinite", true, PanelGamma(kInf), Export::Kelvapi, 0x02, LUMORA_ERR_BAD_TRANSFER},
        {"PanelGammaBitsOfAnInteger", true,
         [](EngineBlock& b) {  // 2 as a 64-bit integer is a denormal double, not 2.0
             b.engineFlag = LUMORA_OPTION_PANEL_GAMMA;
             // Read as a double these bits are about 1e-323, far below the lowest gamma accepted,
             // so the status is the one for a bad transfer and not for a bad option.
             b.engineValue1 = 2;
         },
         Export::Kelvapi, 0x02, LUMORA_ERR_BAD_TRANSFER},
        {"UnknownBitBesideTheGammaBit", true,
         [](EngineBlock& b) {
             // Sets a good gamma first, which leaves the extra bit as the one fault. The |= below
             // keeps the gamma bit, while UnknownEngineFlagBit sends 0x04 alone.
             PanelGamma(2.2)(b);
             b.engineFlag |= 0x04;
         },
         Export::Kelvapi, 0x02, LUMORA_ERR_BAD_OPTION},
        {"GvNull", true, NoChange, Export::KelvapiGv, 0x12, LUMORA_ERR_BAD_GV_DATA},
        {"GvWrongTag", true, NoChange, Export::KelvapiGv, 0x12, LUMORA_ERR_BAD_GV_DATA, &kWrongTag},
        {"GvWrongSize", true, NoChange, Export::KelvapiGv, 0x17, LUMORA_ERR_BAD_GV_DATA, &kWrongSize},
        {"GvShortRecordOfAnotherKind", true, NoChange, Export::KelvapiGv, 0x18, LUMORA_ERR_BAD_GV_DATA, nullptr,
         kShortRecord},
        {"GvGainAboveOne", true, NoChange, Export::KelvapiGv, 0x12, LUMORA_ERR_BAD_GV_DATA, &kGainAboveOne},
        {"GvGainNegative", true, NoChange, Export::KelvapiGv, 0x12, LUMORA_ERR_BAD_GV_DATA, &kGainNegative},
        {"GvGainNaN", true, NoChange, Export::KelvapiGv, 0x12, LUMORA_ERR_BAD_GV_DATA, &kGainNaN},
        {"ModeZero", false, NoChange, Export::Kelvapi, 0x00, LUMORA_ERR_UNKNOWN_MODE},
        {"ModeThreeNotRemapped", true, NoChange, Export::Kelvapi, 0x03, LUMORA_ERR_UNKNOWN_MODE},
        {"ModeFive", true, NoChange, Export::Kelvapi, 0x05, LUMORA_ERR_UNKNOWN_MODE},
        {"GvModeThroughKelvapi", true, NoChange, Export::Kelvapi, 0x12, LUMORA_ERR_UNKNOWN_MODE},
        {"FactoryWithoutItsHighBit", false, NoChange, Export::Kelvapi, 0x42, LUMORA_ERR_UNKNOWN_MODE},
        {"ModeAboveAByte", true, NoChange, Export::Kelvapi, 0x102, LUMORA_ERR_UNKNOWN_MODE},
        {"NegativeMode", true, NoChange, Export::Kelvapi, -1, LUMORA_ERR_UNKNOWN_MODE},
        {"PlainModeThroughGv", true, NoChange, Export::KelvapiGv, 0x02, LUMORA_ERR_UNKNOWN_MODE, &kGoodGv},
        {"InitGainThroughGv", false, NoChange, Export::KelvapiGv, 0x01, LUMORA_ERR_UNKNOWN_MODE, &kGoodGv},
        {"GvModeWithGamutFlag", true, NoChange, Export::KelvapiGv, 0x92, LUMORA_ERR_UNKNOWN_MODE, &kGoodGv},
        {"FactoryThroughGv", false, NoChange, Export::KelvapiGv, 0xC2, LUMORA_ERR_UNKNOWN_MODE, &kGoodGv},
    };
}

class EngineRefuses : public ::testing::TestWithParam<BadInput> {};

// The order is fixed: build a good block, prepare it if asked, spoil it, take the snapshot, make
// the call, compare.
TEST_P(EngineRefuses, WithItsStatusAndTheBlockUntouched) {
    const BadInput& row = GetParam();
    ASSERT_TRUE(Engine::Get().loaded());
    auto block = MakeBlock(DisplayP3Panel(), 3400);
    if (row.initFirst) {
        // A failed init gain ends the row here. Otherwise a refusal for an unprepared block could
        // be mistaken for the one under test.
        ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_INIT_GAIN, block.get()), 0);
    }
    // Has to follow the init gain: PanelChangedAfterInitGain, for one, needs the preparation to
    // have seen the old panel.
    row.spoil(*block);
    auto before = std::make_unique<EngineBlock>();
    // Copies the whole block, padding included, so the byte comparison below cannot trip over
    // padding. Comparing bytes also lets a planted NaN match itself, which == would not.
    std::memcpy(before.get(), block.get(), sizeof(EngineBlock));

    // With both pointers null the engine receives null, which is the case GvNull tests.
    const void* gv = row.rawGv != nullptr ? row.rawGv : row.gv;
    const int32_t status = row.function == Export::Kelvapi
                               ? Engine::Get().Call(row.mode, block.get())
                               : Engine::Get().CallGv(row.mode, block.get(), const_cast<void*>(gv));
    // Both checks are EXPECT, so a wrong status does not hide a changed block.
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(std::memcmp(before.get(), block.get(), sizeof(EngineBlock)), 0) << "the block changed";
}

// The row's name becomes part of the test's name, so it must be unique and hold letters and digits
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(BadInputs, EngineRefuses, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

TEST(EngineStatus, NullBlockIsRefusedByBothExports) {
    EXPECT_EQ(Engine::Get().Call(LUMORA_MODE_INIT_GAIN, nullptr), LUMORA_ERR_NULL_BLOCK);
    EXPECT_EQ(Engine::Get().Call(LUMORA_MODE_FACTORY, nullptr), LUMORA_ERR_NULL_BLOCK);
    // A non-const copy can be passed without a cast. Its contents are valid, so the null block is
    // the one fault.
    LumoraGvGains gv = kGoodGv;
    EXPECT_EQ(Engine::Get().CallGv(LUMORA_MODE_GV_TEMPERATURE, nullptr, &gv), LUMORA_ERR_NULL_BLOCK);
}

TEST(EngineStatus, CodesAreDistinctFromKelvapisOwn) {
    // The 0 at the end stands for success, so an engine error equal to 0 fails as well.
    const std::set<int32_t> kelvapi{KELVAPI_ERR_FILE_ACCESS,     KELVAPI_ERR_LIBRARY_UNAVAILABLE,
                                    KELVAPI_ERR_PROFILE_HEADER,  KELVAPI_ERR_PROFILE_DELETE,
                                    KELVAPI_ERR_PROFILE_RESTORE, KELVAPI_ERR_GENERAL,
                                    KELVAPI_ERR_GV_DATA_MISSING, 0};
    const int32_t engine[] = {LUMORA_ERR_NULL_BLOCK,          LUMORA_ERR_UNKNOWN_MODE, LUMORA_ERR_BAD_PRIMARIES,
                              LUMORA_ERR_BAD_TEMPERATURE,     LUMORA_ERR_BAD_SCALE,    LUMORA_ERR_NOT_PREPARED,
                              LUMORA_ERR_GAMUT_FLAG_MISMATCH, LUMORA_ERR_BAD_GV_DATA,  LUMORA_ERR_BAD_OPTION,
                              LUMORA_ERR_INTERNAL,           LUMORA_ERR_BAD_TRANSFER};
    std::set<int32_t> seen;
    for (int32_t code : engine) {
        EXPECT_EQ(kelvapi.count(code), 0u) << std::hex << code;
        // insert reports false in second when the code is already in the set, which catches two
        // engine errors that share a value.
        EXPECT_TRUE(seen.insert(code).second) << std::hex << code;
    }
}

TEST(EngineStatus, ARefusedMainCallLeavesTheInitGainResult) {
    // After a good init gain a bad temperature keeps the neutral result the init gain wrote.
    auto block = MakeBlock(SrgbPanel(), kNaN);
    // Succeeds although Interval is NaN: the init gain does not refuse a bad temperature, the main
    // call after it does.
    ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_INIT_GAIN, block.get()), 0);
    ASSERT_EQ(Engine::Get().Call(LUMORA_MODE_TEMPERATURE, block.get()), LUMORA_ERR_BAD_TEMPERATURE);
    EXPECT_EQ(block->outputRampValid, 1);
    EXPECT_EQ(std::memcmp(block->outputRamp, block->inputRamp, sizeof(block->inputRamp)), 0);
}

}  // namespace
}  // namespace lumora_test
