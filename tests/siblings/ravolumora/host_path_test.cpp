// The engine behind KELVAPI's exports, as a host runs them: one settings
// record through the WIN, AMD, NV and IGCL exports gives the same curves in
// each vendor's format; the init-gain-only mode, the GV mode and the factory
// entry reach the engine as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>

#include "engine_harness.h"
#include "kelvapi.h"
#include "siblings/ravolumora/ravolumora.h"
#include "support/log_file.h"
#include "support/scratch_install.h"
#include "support/test_files.h"

namespace lumora_test {
namespace {

using kelvapi::test::ScratchInstall;

ColorSettings LaptopSettings(double kelvin) {
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) settings.inputRamp[c][i] = static_cast<uint16_t>(257 * i);
    const std::array<double, 12> xyz = PanelXyz(LaptopPanel());
    std::memcpy(settings.panelXYZ, xyz.data(), sizeof(settings.panelXYZ));
    settings.UIGain = kelvin;  // becomes the block's Interval: the temperature in kelvin
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = KELVAPI_GAMUT_NONE;
    return settings;
}

// One scratch folder for the suite: after a refused call KELVAPI keeps the
// engine loaded (by design), and Windows does not let a loaded module's file
// be replaced.
class HostPath : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kelvapi::test::EnsureLogFolder();
        scratch_ = new ScratchInstall("lumora-host-path",
                                      kelvapi::test::SiblingChoice{"RavoLumora", "fake_RavoProfyle", "fake_RavoChromat"});
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(scratch_->Library().loaded()); }
    KelvapiRampFn Ramp(const char* name) { return scratch_->Library().Get<KelvapiRampFn>(name); }

    static ScratchInstall* scratch_;
};
ScratchInstall* HostPath::scratch_ = nullptr;

TEST_F(HostPath, EveryVendorFormatCarriesTheSameCurves) {
    ColorSettings settings = LaptopSettings(3400);
    RampResultU16 win{};
    RampResultU16 amd{};
    auto nv = std::make_unique<RampResultNv>();
    RampResultIgcl igcl{};
    ASSERT_EQ(Ramp("KELVAPI_WIN")(2, &settings, &win.header, nullptr), 0);
    ASSERT_EQ(Ramp("KELVAPI_AMD")(3, &settings, &amd.header, nullptr), 0);  // 3 reaches the engine as 2
    ASSERT_EQ(Ramp("KELVAPI_NV")(2, &settings, &nv->header, nullptr), 0);
    ASSERT_EQ(Ramp("KELVAPI_IGCL")(2, &settings, &igcl.header, nullptr), 0);

    EXPECT_EQ(std::memcmp(win.ramp, amd.ramp, sizeof(win.ramp)), 0);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) ASSERT_EQ(win.ramp[c][i], std::lround(igcl.ramp[c][i] * 65535.0)) << c << i;
        for (int k = 0; k <= 3; ++k) ASSERT_EQ(nv->table1[341 * k][c], static_cast<float>(igcl.ramp[c][85 * k]));
    }
    // The white the host is told about is the 3400 K one.
    for (const RampResult* header : {&win.header, &nv->header, &igcl.header}) {
        EXPECT_EQ(header->adjustedXYZValid, 1);
        EXPECT_EQ(header->outputRampValid, 1);
        const Xy white = ChromaticityOf(header->adjustedXYZ + 9);
        const Xy target = KrystekPlanckian(3400);
        EXPECT_NEAR(white.x, target.x, 5e-4);
        EXPECT_NEAR(white.y, target.y, 5e-4);
    }
}

TEST_F(HostPath, ModeOneIsTheInitGainAloneAndGivesBackTheHostRamp) {
    ColorSettings settings = LaptopSettings(3400);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) settings.inputRamp[c][i] = static_cast<uint16_t>(250 * i);
    RampResultU16 win{};
    ASSERT_EQ(Ramp("KELVAPI_WIN")(1, &settings, &win.header, nullptr), 0);
    EXPECT_EQ(std::memcmp(win.ramp, settings.inputRamp, sizeof(win.ramp)), 0);
    EXPECT_EQ(win.header.outputRampValid, 1);
}

TEST_F(HostPath, GvModeTakesTheUserGainsAndItsRefusalPassesThrough) {
    ColorSettings settings = LaptopSettings(5000);
    RampResultU16 plain{};
    RampResultU16 user{};
    LumoraGvGains gv{LUMORA_GV_TAG, sizeof(LumoraGvGains), {1.0, 0.5, 1.0}};
    ASSERT_EQ(Ramp("KELVAPI_WIN")(2, &settings, &plain.header, nullptr), 0);
    ASSERT_EQ(Ramp("KELVAPI_WIN")(0x12, &settings, &user.header, &gv), 0);
    EXPECT_LT(user.ramp[1][255], plain.ramp[1][255]);
    EXPECT_EQ(user.ramp[0][255], plain.ramp[0][255]);

    gv.gain[1] = 2.0;
    RampResultU16 refused{};
    EXPECT_EQ(Ramp("KELVAPI_WIN")(0x12, &settings, &refused.header, &gv), LUMORA_ERR_BAD_GV_DATA);
    EXPECT_EQ(refused.ramp[0][255], 65280);  // the export's neutral ramp is left in place
}

TEST_F(HostPath, BadPrimariesAreRefusedByTheInitGain) {
    ColorSettings settings = LaptopSettings(3400);
    settings.panelXYZ[4] = std::nan("");
    RampResultU16 win{};
    EXPECT_EQ(Ramp("KELVAPI_WIN")(2, &settings, &win.header, nullptr), LUMORA_ERR_BAD_PRIMARIES);
    EXPECT_EQ(win.header.outputRampValid, 0);
}

// A display profile for the gamut stage to work on (the fake profile library
// leaves it alone).
std::string ScratchProfile() {
    const std::filesystem::path folder = kelvapi::test::FreshFolder("lumora-host-path-profile");
#if defined(_WIN32)
    const std::filesystem::path source = "Z:\\usr\\share\\color\\icc\\colord\\sRGB.icc";
#else
    const std::filesystem::path source = "/usr/share/color/icc/colord/sRGB.icc";
#endif
    kelvapi::test::WriteFileBytes(folder / "panel.icc", kelvapi::test::ReadFileBytes(source));
    return kelvapi::test::NarrowPath(folder / "panel.icc");
}

TEST_F(HostPath, DciGamutMakesTheDciWhiteTheNeutralWhite) {
    // GamutMode 2 makes KELVAPI send the 0x80 flag. The neutral-white mode
    // (the host's 5) then aims at the DCI white: a panel whose white is the
    // DCI white is left as it is, and an sRGB panel moves onto it. A
    // temperature stays its own chromaticity: 6500 K leaves the sRGB panel alone.
    const std::string profile = ScratchProfile();
    ColorSettings dci = LaptopSettings(6500);
    const std::array<double, 12> dciXyz = PanelXyz(DciP3Panel());
    std::memcpy(dci.panelXYZ, dciXyz.data(), sizeof(dci.panelXYZ));
    dci.GamutMode = KELVAPI_GAMUT_DCI_P3;
    dci.icmPath = profile.c_str();
    RampResultU16 same{};
    ASSERT_EQ(Ramp("KELVAPI_WIN")(5, &dci, &same.header, nullptr), 0);
    EXPECT_EQ(std::memcmp(same.ramp, dci.inputRamp, sizeof(same.ramp)), 0);

    ColorSettings srgb = dci;
    const std::array<double, 12> srgbXyz = PanelXyz(SrgbPanel());
    std::memcpy(srgb.panelXYZ, srgbXyz.data(), sizeof(srgb.panelXYZ));
    RampResultU16 moved{};
    ASSERT_EQ(Ramp("KELVAPI_WIN")(5, &srgb, &moved.header, nullptr), 0);
    const Xy white = ChromaticityOf(moved.header.adjustedXYZ + 9);
    EXPECT_NEAR(white.x, 0.314, 1e-9);
    EXPECT_NEAR(white.y, 0.351, 1e-9);

    RampResultU16 neutral{};
    ASSERT_EQ(Ramp("KELVAPI_WIN")(2, &srgb, &neutral.header, nullptr), 0);
    EXPECT_EQ(std::memcmp(neutral.ramp, srgb.inputRamp, sizeof(neutral.ramp)), 0);
}

TEST_F(HostPath, FactoryBalancesOntoD65) {
    auto factory = scratch_->Library().Get<KelvapiFactoryFn>("KELVAPI_Factory");
    ASSERT_NE(factory, nullptr);
    uint16_t input[3][256];
    uint16_t output[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) input[c][i] = static_cast<uint16_t>(257 * i);
    const std::array<double, 12> srgb = PanelXyz(SrgbPanel());
    ASSERT_EQ(factory(&input[0][0], srgb.data(), &output[0][0]), 0);
    EXPECT_EQ(std::memcmp(output, input, sizeof(input)), 0);  // already D65

    const std::array<double, 12> laptop = PanelXyz(LaptopPanel());
    ASSERT_EQ(factory(&input[0][0], laptop.data(), &output[0][0]), 0);
    // The laptop's white is bluish: red stays at full scale, blue comes down.
    EXPECT_EQ(output[0][255], 65535);
    EXPECT_LT(output[2][255], 65000);
}

}  // namespace
}  // namespace lumora_test
