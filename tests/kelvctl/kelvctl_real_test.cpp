// kelvctl from the build's bin folder with the real engine, profile library
// and colour kernel: the path a new user takes. Skipped while a sibling is
// not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvctl_fixture.h"
#include "platform/durable_replace.h"
#include "tools/kelvctl/library/status_names.h"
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
    ScratchBackupStore store_{"kelvctl_real_store"};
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

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> GamutRamp(const std::string& profile, std::vector<std::string> extra) {
    std::vector<std::string> args = {"ramp", "--vendor", "win", "--kelvin", "5000", "--gamut", "srgb",
                                     "--profile", profile, "--panel", kLaptop};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

TEST_F(KelvctlReal, BadOutputPathLeavesTheProfileUnedited) {
    const std::string before = kelvapi::test::ReadFileBytes(profile_);
    const ProcessResult result = RunBuilt(GamutRamp(profile_, {"--csv", ArgPath(folder_ / "nodir" / "o.csv")}));
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_EQ(kelvapi::test::ReadFileBytes(profile_), before);
    // The same call with a good path edits it, and says so.
    const ProcessResult good = RunBuilt(GamutRamp(profile_, {"--csv", ArgPath(folder_ / "o.csv")}));
    EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
    EXPECT_NE(kelvapi::test::ReadFileBytes(profile_), before);
    EXPECT_TRUE(Contains(good.out, "wrote the ramps (CSV)")) << good.out;
}

// A profile whose name the ANSI code page cannot spell (on Windows the
// arguments arrive as UTF-16 and reach the library as it takes them): made,
// edited in place, listed and put back.
TEST_F(KelvctlReal, ProfileWithACyrillicName) {
    const std::string profile = ArgPath(folder_ / fs::u8path(u8"\u0436.icc"));
    ASSERT_EQ(RunBuilt({"make-profile", "--panel", kLaptop, profile}).exitCode, 0);
    ASSERT_TRUE(fs::exists(folder_ / fs::u8path(u8"\u0436.icc")));
    const std::string before = kelvapi::test::ReadFileBytes(folder_ / fs::u8path(u8"\u0436.icc"));
    const ProcessResult ramp = RunBuilt(GamutRamp(profile, {"--json"}));
    EXPECT_EQ(ramp.exitCode, 0) << ramp.out << ramp.err;
    const JsonValue json = ParseOutput(ramp);
    EXPECT_EQ(At(json, "status.name").text, "OK");
    EXPECT_EQ(At(json, "profile").text, profile);
    EXPECT_NE(kelvapi::test::ReadFileBytes(folder_ / fs::u8path(u8"\u0436.icc")), before);
    EXPECT_EQ(At(ParseOutput(RunBuilt({"history", profile, "--json"})), "backups").items.size(), 1u);
    EXPECT_EQ(RunBuilt({"undo", profile}).exitCode, 0);
    EXPECT_EQ(kelvapi::test::ReadFileBytes(folder_ / fs::u8path(u8"\u0436.icc")), before);
}

// Each in-place edit is undoable, back to byte-identical bytes.
TEST_F(KelvctlReal, UndoRestoresTheBytesOfEachEdit) {
    const std::string original = kelvapi::test::ReadFileBytes(profile_);
    ASSERT_EQ(RunBuilt(GamutRamp(profile_, {})).exitCode, 0);
    const std::string afterRamp = kelvapi::test::ReadFileBytes(profile_);
    ASSERT_NE(afterRamp, original);
    ASSERT_EQ(RunBuilt({"gamut", "--panel", kLaptop, "--profile", profile_, "--gamut", "dci-p3"}).exitCode, 0);
    ASSERT_NE(kelvapi::test::ReadFileBytes(profile_), afterRamp);

    const JsonValue history = ParseOutput(RunBuilt({"history", profile_, "--json"}));
    ASSERT_EQ(At(history, "backups").items.size(), 2u);
    EXPECT_EQ(At(At(history, "backups").items[0], "size").number, static_cast<double>(afterRamp.size()));
#if !defined(_WIN32)
    // The store is the user's alone.
    const fs::path newest = At(At(history, "backups").items[0], "file").text;
    EXPECT_EQ(fs::status(newest).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(newest.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif

    const ProcessResult undo = RunBuilt({"undo", profile_});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(kelvapi::test::ReadFileBytes(profile_), afterRamp);
    ASSERT_EQ(RunBuilt({"gamut", "--panel", kLaptop, "--profile", profile_, "--gamut", "adobe-rgb"}).exitCode, 0);
    const ProcessResult twoBack = RunBuilt({"undo", profile_, "--steps=2", "--json"});
    EXPECT_EQ(twoBack.exitCode, 0) << twoBack.err;
    EXPECT_EQ(At(ParseOutput(twoBack), "backupsLeft").number, 0);
    EXPECT_EQ(kelvapi::test::ReadFileBytes(profile_), original);
    EXPECT_EQ(RunBuilt({"undo", profile_}).exitCode, 3) << "every backup was used";
}

namespace platform = kelvapi::platform;
using kelvapi::test::ReadFileBytes;
using kelvapi::test::WriteFileBytes;

// The newest backup kelvctl keeps of a profile, as history names it.
fs::path NewestBackup(const std::string& profile) {
    const JsonValue history = ParseOutput(RunBuilt({"history", profile, "--json"}));
    const auto& backups = At(history, "backups").items;
    return backups.empty() ? fs::path() : fs::path(At(backups.front(), "file").text);
}

// Stands for the writer being killed half-way through an in-place rewrite:
// the hook tears the file and throws, leaving the journal where it was.
struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};
fs::path g_tornFile;
std::string g_newBytes;
bool TearAndDie(platform::RewriteStep step) {
    if (step != platform::RewriteStep::kInPlaceWrite) return false;
    // The new bytes got half-way over the old ones.
    std::string torn = ReadFileBytes(g_tornFile);
    torn.replace(0, torn.size() / 2, g_newBytes, 0, torn.size() / 2);
    WriteFileBytes(g_tornFile, torn);
    throw Killed();
}

// A killed in-place edit leaves a torn profile and its journal; the next
// edit's backup is the whole profile from before, so undo gives that back.
TEST_F(KelvctlReal, UndoAfterAKilledEditRestoresTheWholeProfile) {
    const fs::path profile = folder_ / "laptop.icc";
    const std::string profileBytes = ReadFileBytes(profile);
    // A second name makes every rewrite go in place, behind a journal.
    const fs::path second = folder_ / "second-name.icc";
    std::error_code error;
    fs::create_hard_link(profile, second, error);
    if (error) GTEST_SKIP() << "no hard links here";
    g_tornFile = profile;
    const platform::RewriteHooks hooks{&TearAndDie};
    const std::string newBytes(profileBytes.size() + 100, 'n');
    g_newBytes = newBytes;
    EXPECT_THROW(platform::RewriteFileDurably(profile.native(), reinterpret_cast<const uint8_t*>(newBytes.data()),
                                              newBytes.size(), &hooks),
                 Killed);
    // The writer is gone: its journal names a process that no longer runs.
    platform::NativePath journal;
    ASSERT_TRUE(platform::JournalPathFor(platform::ResolvedPath(profile.native()), &journal));
    std::string record = ReadFileBytes(fs::path(journal));
    ASSERT_GE(record.size(), 72u);
    // The header's writer: its start time (at 56, 0 for "unknown") and its
    // process id (at 68).
    const uint32_t gone = static_cast<uint32_t>(kelvapi::test::GoneProcessId());
    const uint64_t unknownStart = 0;
    record.replace(56, 8, reinterpret_cast<const char*>(&unknownStart), 8);
    record.replace(68, 4, reinterpret_cast<const char*>(&gone), 4);
    WriteFileBytes(fs::path(journal), record);
    ASSERT_NE(ReadFileBytes(profile), profileBytes) << "the profile is torn";

    const ProcessResult edit = RunBuilt({"gamut", "--panel", kLaptop, "--profile", profile_, "--gamut", "srgb"});
    ASSERT_EQ(edit.exitCode, 0) << edit.out << edit.err;
    EXPECT_EQ(ReadFileBytes(NewestBackup(profile_)), profileBytes) << "the backup is the torn file";
    const ProcessResult undo = RunBuilt({"undo", profile_});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_EQ(ReadFileBytes(profile), profileBytes);
    EXPECT_EQ(ReadFileBytes(second), profileBytes) << "the second name holds the restored bytes too";
}

TEST_F(KelvctlReal, NoBackupOutAndDryRun) {
    const std::string original = kelvapi::test::ReadFileBytes(profile_);
    // --out: the copy carries the edit, the original keeps its bytes.
    const std::string copy = ArgPath(folder_ / "copy.icc");
    const ProcessResult out = RunBuilt(GamutRamp(profile_, {"--out", copy}));
    EXPECT_EQ(out.exitCode, 0) << out.out << out.err;
    EXPECT_EQ(kelvapi::test::ReadFileBytes(profile_), original);
    EXPECT_NE(kelvapi::test::ReadFileBytes(folder_ / "copy.icc"), original);
    EXPECT_EQ(RunBuilt({"diff", profile_, copy}).exitCode, 1);
    EXPECT_TRUE(Contains(out.out, "profile: " + profile_ + " is unchanged; the copy " + copy + " carries the sRGB"))
        << out.out;
    EXPECT_FALSE(Contains(out.out, "now carries")) << out.out;

    // --dry-run: the difference is reported, nothing is written.
    const ProcessResult dry = RunBuilt({"gamut", "--panel", kLaptop, "--profile", profile_, "--gamut", "srgb", "--dry-run", "--json"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_EQ(kelvapi::test::ReadFileBytes(profile_), original);
    const JsonValue json = ParseOutput(dry);
    EXPECT_EQ(At(json, "edit.mode").text, "dry-run");
    EXPECT_FALSE(At(json, "edit.diff.same").boolean);
    bool mhc2Added = false;
    for (const JsonValue& tag : At(json, "edit.diff.tags").items)
        mhc2Added = mhc2Added || (At(tag, "signature").text == "MHC2" && At(tag, "change").text == "added");
    EXPECT_TRUE(mhc2Added);
    const ProcessResult dryText = RunBuilt(GamutRamp(profile_, {"--dry-run"}));
    EXPECT_TRUE(Contains(dryText.out, "the edit would make these changes:")) << dryText.out;
    EXPECT_TRUE(Contains(dryText.out, "added  MHC2")) << dryText.out;
    EXPECT_TRUE(Contains(dryText.out, " is unchanged; the dry run's temporary copy received the sRGB")) << dryText.out;
    EXPECT_FALSE(Contains(dryText.out, "now carries")) << dryText.out;
    EXPECT_EQ(kelvapi::test::ReadFileBytes(profile_), original);

    // --no-backup: edited, nothing kept.
    EXPECT_EQ(RunBuilt(GamutRamp(profile_, {"--no-backup"})).exitCode, 0);
    EXPECT_NE(kelvapi::test::ReadFileBytes(profile_), original);
    EXPECT_EQ(At(ParseOutput(RunBuilt({"history", profile_, "--json"})), "backups").items.size(), 0u);
}

// The summary says what was reached against the engine's target.
TEST_F(KelvctlReal, SummaryComparesTheWhiteWithTheTarget) {
    const ProcessResult good = RunBuilt({"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", kLaptop, "--json"});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    const JsonValue json = ParseOutput(good);
    EXPECT_EQ(At(json, "kelvinUsed").number, 4500);
    EXPECT_LT(At(json, "deltaUvToTarget").number, 0.001);
    EXPECT_LT(std::fabs(At(json, "whiteReached.duv").number), 0.002);
    EXPECT_TRUE(At(json, "warnings").items.empty());

    // 1000 K lies outside a P3 panel's gamut: blue is clamped to 0.
    const ProcessResult cold = RunBuilt({"ramp", "--vendor", "win", "--kelvin", "1000", "--panel", kLaptop});
    EXPECT_EQ(cold.exitCode, 0) << cold.err;
    EXPECT_TRUE(Contains(cold.out, "temperature: asked 1000 K; the engine used 1000 K")) << cold.out;
    EXPECT_TRUE(Contains(cold.out, "warning: the blue channel ends at 0")) << cold.out;
    EXPECT_TRUE(Contains(cold.out, "delta uv to the target: ")) << cold.out;
}

// What gamut none does, as its help says: the white moves off the panel's
// own (an sRGB target keeps it).
TEST_F(KelvctlReal, GamutNoneMovesThePanelsWhite) {
    struct Row {
        const char* gamut;
        bool keepsWhite;
    };
    for (const Row& row : {Row{"none", false}, Row{"srgb", true}}) {
        SCOPED_TRACE(row.gamut);
        const ProcessResult result =
            RunBuilt({"gamut", "--panel", kLaptop, "--profile", profile_, "--gamut", row.gamut, "--no-backup", "--json"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const double offset = At(ParseOutput(result), "whiteShown.deltaUvToPanelWhite").number;
        if (row.keepsWhite) {
            EXPECT_LT(offset, 1e-4);
        } else {
            EXPECT_GT(offset, 5e-4);
        }
    }
}

TEST_F(KelvctlReal, DegeneratePanelIsRefusedAndNamed) {
    kelvapi::test::WriteFileBytes(folder_ / "same.json",
                                  "{\"red\": [0.4, 0.2, 0.02], \"green\": [0.4, 0.2, 0.02], \"blue\": [0.18, 0.07, 0.95],"
                                  " \"white\": [0.95, 1, 1.09]}");
    const ProcessResult result =
        RunBuilt({"ramp", "--vendor", "win", "--kelvin", "5000", "--panel", ArgPath(folder_ / "same.json"), "--json"});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    const JsonValue json = ParseOutput(result);
    EXPECT_EQ(At(json, "status.value").number, 0x4C0003);
    EXPECT_EQ(At(json, "status.name").text, DescribeStatus(0x4C0003).name);
    EXPECT_TRUE(Contains(At(json, "whiteProblem").text, "red and green have the same chromaticity"));
}

}  // namespace
}  // namespace kelvctl::test
