// KELVAPI_WIN beside the three real sibling libraries, as a host runs it.
#include <filesystem>
#include <vector>

#include "kelvapi/spine/export_fixture.h"

namespace kelvapi::test {
namespace {

bool RealSiblingsBuilt() {
    for (const char* name : {"RavoLumora", "RavoProfyle", "RavoChromat"})
        if (!std::filesystem::exists(BinFolder() / ModuleFileName(name))) return false;
    return true;
}

TEST(RealSiblings, WinWithoutGamutReturnsTheEngineRampsAndTheLogInOrder) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real sibling libraries are not built";
    EnsureLogFolder();
    ScratchInstall scratch("real-win", {"RavoLumora", "RavoProfyle", "RavoChromat"});
    auto win = scratch.Library().Get<KelvapiRampFn>("KELVAPI_WIN");
    ASSERT_NE(win, nullptr);

    ColorSettings settings = MakeHostSettings(KELVAPI_GAMUT_NONE);
    settings.UIGain = 4500.0;  // the engine reads the temperature in kelvin from Interval
    RampResultU16 result{};
    ASSERT_EQ(win(2, &settings, &result.header, nullptr), 0);

    EXPECT_EQ(result.header.adjustedXYZValid, 1);
    EXPECT_EQ(result.header.outputRampValid, 1);
    for (int c = 0; c < 3; ++c)
        for (int i = 1; i < 256; ++i) ASSERT_GE(result.ramp[c][i], result.ramp[c][i - 1]) << c << " " << i;
    // A warm white keeps red at full scale and takes blue down.
    EXPECT_EQ(result.ramp[0][255], 65535);
    EXPECT_LT(result.ramp[2][255], result.ramp[1][255]);

    const std::vector<std::string> log = {
        "[LowerFilePermission] File exists!!!\n",
        "UIGain: 4500.000000\n",
        "lutDcModeScale: 1.000000\n",
        "Interval: 4500.000000\n",
        "RDLevels: 5.000000\n",
        "index: 1125.000000\n",
        "Process with param: [0x2]\n",
        "Param: 2, Gamut mode: FFFF\n",
        "Gamut mapping process exit with return code 0\n",
    };
    EXPECT_EQ(ReadLogMessages(), log);
}

}  // namespace
}  // namespace kelvapi::test
