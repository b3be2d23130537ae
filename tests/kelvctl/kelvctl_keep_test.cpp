// kelvctl keep with the real siblings: the ramp KELVAPI returns stored by
// the profile library as a vcgt table and as MHC2 LUTs, read back here from
// the raw tags; the composition with a calibration already in the profile;
// undo; load-vcgt's refusals that need no display. Natively and under Wine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "keep_fixture.h"
#include "kelvctl_fixture.h"
#include "siblings/ravoprofyle/ravoprofyle.h"
#include "support/log_file.h"
#include "support/test_files.h"
#include "tools/kelvctl/library/profile_library.h"

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

// kelvctl declares the entry points from their documented signature; they
// must be the library's own types.
static_assert(std::is_same<ProfyleCurveEditFn, RavoProfyleWriteVcgtFn>::value, "writeVcgt type");
static_assert(std::is_same<ProfyleCurveEditFn, RavoProfyleWriteMhc2CurvesFn>::value, "writeMHC2Curves type");
static_assert(kProfyleCurvesAfterCalibration == RAVOPROFYLE_CURVES_AFTER_CALIBRATION, "flag value");

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");

class KelvctlKeep : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built in " << kelvapi::test::BinFolder();
        kelvapi::test::EnsureLogFolder();
        folder_ = kelvapi::test::FreshFolder("kelvctl_keep");
        profile_ = folder_ / "laptop.icc";
        ASSERT_EQ(RunBuilt({"make-profile", "--panel", kLaptop, ArgPath(profile_)}).exitCode, 0);
    }
    ProcessResult Keep(std::vector<std::string> extra) const {
        std::vector<std::string> args = {"keep", "--kelvin", "4500", "--panel", kLaptop, "--profile", ArgPath(profile_)};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunBuilt(args);
    }
    std::string Bytes() const { return kelvapi::test::ReadFileBytes(profile_); }
    ScratchBackupStore store_{"kelvctl_keep_store"};
    fs::path folder_;
    fs::path profile_;
};

TEST_F(KelvctlKeep, BothFormsHoldTheLibraryRampAndUndoPutsTheProfileBack) {
    const std::string before = Bytes();
    const ProcessResult result = Keep({"--json"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const JsonValue json = ParseOutput(result);
    EXPECT_EQ(At(json, "status.name").text, "OK");
    ASSERT_EQ(At(json, "forms").items.size(), 2u);
    EXPECT_EQ(At(At(json, "forms").items[0], "export").text, "writeMHC2Curves");
    EXPECT_EQ(At(At(json, "forms").items[1], "export").text, "writeVcgt");
    EXPECT_FALSE(At(json, "edit.backup").text.empty());

    const Curves ramp = LibraryCurves("4500", kLaptop);
    ASSERT_EQ(ramp.size(), 768u);
    EXPECT_LT(ramp[767], ramp[255]) << "warmer: blue ends below red";
    const std::string after = Bytes();
    EXPECT_EQ(VcgtTableEntries(RawTag(after, "vcgt")), ramp);

    const std::string mhc2 = RawTag(after, "MHC2");
    ASSERT_GE(mhc2.size(), 84u + 3 * (8 + 4 * 256));
    EXPECT_EQ(BigU32(mhc2, 8), 256u);
    EXPECT_EQ(BigU32(mhc2, 16), BigU32(RawTag(before, "lumi"), 12)) << "peak: the Y of lumi";
    const uint32_t matrix = BigU32(mhc2, 20);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(BigU32(mhc2, matrix + 4 * i), i % 5 == 0 && i < 11 ? 0x10000u : 0u) << i;
    for (int c = 0; c < 3; ++c) {
        const uint32_t lut = BigU32(mhc2, 24 + 4 * c);
        EXPECT_EQ(mhc2.compare(lut, 4, "sf32"), 0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(BigU32(mhc2, lut + 8 + 4 * i), static_cast<uint32_t>(std::lround(ramp[c * 256 + i] / 65535.0 * 65536.0)))
                << "channel " << c << " entry " << i;
    }
    // Every tag the profile had is there as it was.
    for (const char* tag : {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"}) {
        char sig[5] = {tag[0], tag[1], tag[2], tag[3], 0};
        EXPECT_EQ(RawTag(after, reinterpret_cast<const char(&)[5]>(sig)), RawTag(before, reinterpret_cast<const char(&)[5]>(sig))) << tag;
    }

    const ProcessResult undo = RunBuilt({"undo", ArgPath(profile_)});
    ASSERT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_EQ(Bytes(), before) << "one backup covers both edits";
}

// A calibration already in the vcgt is applied after the temperature.
TEST_F(KelvctlKeep, OverAnExistingVcgtTheCalibrationComesAfterTheTemperature) {
    ASSERT_EQ(RunBuilt({"keep", "--kelvin", "3000", "--panel", kLaptop, "--profile", ArgPath(profile_), "--form", "vcgt",
                        "--no-backup"}).exitCode, 0);
    const Curves calibration = VcgtTableEntries(RawTag(Bytes(), "vcgt"));
    ASSERT_EQ(calibration, LibraryCurves("3000", kLaptop));
    const Curves temperature = LibraryCurves("4500", kLaptop);

    ASSERT_EQ(Keep({"--form", "vcgt"}).exitCode, 0);
    const Curves stored = VcgtTableEntries(RawTag(Bytes(), "vcgt"));
    ASSERT_EQ(stored.size(), 768u);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const double at = temperature[c * 256 + i] / 65535.0 * 255.0;
            const int below = std::min(254, static_cast<int>(at));
            const double cal = calibration[c * 256 + below] +
                               (calibration[c * 256 + below + 1] - calibration[c * 256 + below]) * (at - below);
            ASSERT_NEAR(stored[c * 256 + i], cal, 1.0) << "channel " << c << " entry " << i;
        }
    EXPECT_EQ(RawTag(Bytes(), "MHC2"), "") << "--form vcgt adds no MHC2";

    ASSERT_EQ(Keep({"--form", "vcgt", "--temperature-only"}).exitCode, 0);
    EXPECT_EQ(VcgtTableEntries(RawTag(Bytes(), "vcgt")), temperature);
}

TEST_F(KelvctlKeep, RefusalsLeaveTheProfile) {
    const std::string before = Bytes();
    struct Row {
        std::vector<std::string> args;
        int exitCode;
    };
    const Row rows[] = {
        {{"keep", "--kelvin", "4500", "--panel", kLaptop, "--profile", ArgPath(profile_), "--form", "lut"}, 2},
        {{"keep", "--kelvin", "90000", "--panel", kLaptop, "--profile", ArgPath(profile_)}, 2},
        {{"keep", "--kelvin", "4500", "--panel", kLaptop}, 2},
        {{"load-vcgt", ArgPath(profile_)}, 3},  // no vcgt yet: the display is never reached
        {{"load-vcgt", ArgPath(folder_ / "missing.icc")}, 3},
        {{"load-vcgt"}, 2},
    };
    for (const Row& row : rows) {
        const ProcessResult result = RunBuilt(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.args[0] << " " << row.args.back() << ": " << result.err;
    }
    EXPECT_EQ(Bytes(), before);
    // Not a profile: the library's status, exit 1, the file as it was.
    kelvapi::test::WriteFileBytes(profile_, std::string(300, 'x'));
    const ProcessResult notProfile = Keep({"--json"});
    EXPECT_EQ(notProfile.exitCode, 1) << notProfile.out << notProfile.err;
    EXPECT_EQ(At(ParseOutput(notProfile), "status.name").text, "RAVOPROFYLE_ERR_NOT_A_PROFILE");
    EXPECT_EQ(Bytes(), std::string(300, 'x'));
}

TEST_F(KelvctlKeep, CopyAndDryRunLeaveTheProfile) {
    const std::string before = Bytes();
    const fs::path copy = folder_ / "copy.icc";
    ASSERT_EQ(Keep({"--out", ArgPath(copy)}).exitCode, 0);
    EXPECT_EQ(Bytes(), before);
    const std::string copied = kelvapi::test::ReadFileBytes(copy);
    EXPECT_EQ(VcgtTableEntries(RawTag(copied, "vcgt")), LibraryCurves("4500", kLaptop));
    EXPECT_NE(RawTag(copied, "MHC2"), "");
    const ProcessResult dry = Keep({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("vcgt"), std::string::npos) << dry.out;
    EXPECT_EQ(Bytes(), before);
}

}  // namespace
}  // namespace kelvctl::test
