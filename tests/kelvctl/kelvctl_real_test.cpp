// kelvctl from the build's bin folder with the real engine, profile library
// and colour kernel: the path a new user takes. Skipped while a sibling is
// not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "kelvctl_fixture.h"
#include "support/log_file.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");

class KelvctlReal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built in " << kelvapi::test::BinFolder();
        kelvapi::test::EnsureLogFolder();
        folder_ = kelvapi::test::FreshFolder("kelvctl_real");
        profile_ = ArgPath(folder_ / "laptop.icc");
        ASSERT_EQ(RunBuilt({"make-profile", "--panel", kLaptop, profile_}).exitCode, 0);
    }
    fs::path folder_;
    std::string profile_;
};

// The demo's call: 4500 K with the sRGB gamut written into the profile.
TEST_F(KelvctlReal, RampAt4500KelvinWithSrgbGamut) {
    const std::string csv = ArgPath(folder_ / "ramp.csv"), svg = ArgPath(folder_ / "ramp.svg");
    const ProcessResult result = RunBuilt({"ramp", "--vendor", "win", "--kelvin", "4500", "--gamut", "srgb", "--profile",
                                           profile_, "--panel", kLaptop, "--json", "--csv", csv, "--svg", svg});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const JsonValue json = ParseOutput(result);
    EXPECT_EQ(At(json, "status.name").text, "OK");
    EXPECT_TRUE(At(json, "header.adjustedXYZValid").boolean);
    EXPECT_TRUE(At(json, "header.outputRampValid").boolean);
    EXPECT_NEAR(At(json, "whiteReached.cct").number, 4500, 60);
    EXPECT_NEAR(At(json, "adjustedWhite.cct").number, 4500, 60);
    // Warmer than the panel's white: blue is cut most, red least.
    const JsonValue& end = At(json, "tables").items.at(0).members.back().second;
    EXPECT_GT(At(end, "red").number, At(end, "green").number);
    EXPECT_GT(At(end, "green").number, At(end, "blue").number);
    EXPECT_EQ(XmlProblem(kelvapi::test::ReadFileBytes(folder_ / "ramp.svg")), "");
    const std::string ramps = kelvapi::test::ReadFileBytes(folder_ / "ramp.csv");
    EXPECT_EQ(std::count(ramps.begin(), ramps.end(), '\n'), 257);

    // The profile the gamut stage rewrote still passes the header check.
    const ProcessResult check = RunBuilt({"check", profile_});
    EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST_F(KelvctlReal, EveryVendorReachesTheTemperature) {
    for (const char* vendor : {"win", "cui", "amd", "nv", "igcl", "qcom"}) {
        SCOPED_TRACE(vendor);
        const ProcessResult result =
            RunBuilt({"ramp", "--vendor", vendor, "--kelvin", "3000", "--panel", kLaptop, "--json"});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const JsonValue json = ParseOutput(result);
        // QCOM's 12-bit tables pass through an 8-bit rescale, so allow more.
        EXPECT_NEAR(At(json, "whiteReached.cct").number, 3000, std::string(vendor) == "qcom" ? 120 : 40);
    }
}

TEST_F(KelvctlReal, EngineStatusIsPassedOnWithItsName) {
    const ProcessResult result = RunBuilt({"ramp", "--vendor", "win", "--kelvin", "4500", "--mode", "9", "--panel", kLaptop});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("status: LUMORA_ERR_UNKNOWN_MODE (0x4c0002"), std::string::npos) << result.out;
    // The engine refuses a brightness scale of 0.
    const ProcessResult dark =
        RunBuilt({"ramp", "--vendor", "win", "--kelvin", "4500", "--dc-scale", "0", "--panel", kLaptop, "--json"});
    EXPECT_EQ(dark.exitCode, 1);
    EXPECT_EQ(At(ParseOutput(dark), "status.name").text, "LUMORA_ERR_BAD_SCALE");
}

// engineFlag reaches the engine: relative mode keeps the panel's own white
// at the neutral temperature, absolute mode moves it onto D65.
TEST_F(KelvctlReal, EngineFlagReachesTheEngine) {
    const ProcessResult relative =
        RunBuilt({"ramp", "--vendor", "win", "--kelvin", "6500", "--engine-flag", "1", "--panel", kLaptop, "--json"});
    ASSERT_EQ(relative.exitCode, 0) << relative.err;
    const JsonValue relativeJson = ParseOutput(relative);
    EXPECT_NEAR(At(relativeJson, "whiteReached.x").number, 0.3110, 5e-4);
    EXPECT_NEAR(At(relativeJson, "whiteReached.y").number, 0.3280, 5e-4);
    const ProcessResult absolute = RunBuilt({"ramp", "--vendor", "win", "--kelvin", "6500", "--panel", kLaptop, "--json"});
    ASSERT_EQ(absolute.exitCode, 0) << absolute.err;
    const JsonValue absoluteJson = ParseOutput(absolute);
    EXPECT_NEAR(At(absoluteJson, "whiteReached.x").number, 0.3127, 5e-4);
    EXPECT_NEAR(At(absoluteJson, "whiteReached.y").number, 0.3290, 5e-4);
}

// A panel's "transfer" reaches the engine: on a pure-power panel the
// temperature's curve is a straight line through 0 (g^(1/gamma) * v); on the
// sRGB curve it is not.
TEST_F(KelvctlReal, PanelTransferReachesTheEngine) {
    std::string text = kelvapi::test::ReadFileBytes(ExampleFile("panels/office-srgb.json"));
    text.insert(text.rfind('}'), ", \"transfer\": 2.2");
    const fs::path gammaPanel = folder_ / "gamma-panel.json";
    kelvapi::test::WriteFileBytes(gammaPanel, text);
    const auto greenAt = [](const JsonValue& json, int i) {
        return json.Find("tables")->items.at(0).Find("green")->items.at(i).number;
    };
    const ProcessResult power =
        RunBuilt({"ramp", "--vendor", "win", "--kelvin", "3000", "--panel", ArgPath(gammaPanel), "--json"});
    ASSERT_EQ(power.exitCode, 0) << power.out << power.err;
    const JsonValue powerJson = ParseOutput(power);
    EXPECT_NEAR(greenAt(powerJson, 64) / greenAt(powerJson, 255), 64.0 / 255.0, 2e-5);
    EXPECT_NEAR(At(powerJson, "whiteReached.cct").number, 3000, 40);
    const ProcessResult srgb = RunBuilt(
        {"ramp", "--vendor", "win", "--kelvin", "3000", "--panel", ExampleFile("panels/office-srgb.json"), "--json"});
    ASSERT_EQ(srgb.exitCode, 0) << srgb.out << srgb.err;
    EXPECT_GT(std::fabs(greenAt(ParseOutput(srgb), 64) / greenAt(ParseOutput(srgb), 255) - 64.0 / 255.0), 1e-3);
}

TEST_F(KelvctlReal, FactoryAndGamutCommands) {
    const fs::path out = folder_ / "factory.csv";
    const ProcessResult factory = RunBuilt(
        {"factory", "--panel", kLaptop, "--ramps", ExampleFile("ramps/identity.csv"), "--out", ArgPath(out), "--json"});
    ASSERT_EQ(factory.exitCode, 0) << factory.out << factory.err;
    EXPECT_EQ(At(ParseOutput(factory), "output.red").items.size(), 256u);
    EXPECT_TRUE(fs::exists(out));

    const fs::path matrix = folder_ / "matrix.txt";
    const ProcessResult gamut = RunBuilt({"gamut", "--panel", kLaptop, "--profile", profile_, "--gamut", "srgb",
                                          "--matrix-out", ArgPath(matrix), "--json"});
    ASSERT_EQ(gamut.exitCode, 0) << gamut.out << gamut.err;
    const JsonValue json = ParseOutput(gamut);
    const JsonValue& rows = At(json, "matrix");
    // A P3 panel shown as sRGB: the diagonal shrinks below 1, rows stay
    // normalised to about 1.
    ASSERT_EQ(rows.items.size(), 3u);
    for (const JsonValue& row : rows.items) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) sum += row.items[c].number;
        EXPECT_NEAR(sum, 1.0, 0.02);
    }
    EXPECT_LT(rows.items[0].items[0].number, 0.95);
    EXPECT_TRUE(fs::exists(matrix));
}

}  // namespace
}  // namespace kelvctl::test
