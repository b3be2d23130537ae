// kelvctl panel, panels, sweep and apply as a user runs them: panels written
// from EDID and ICC fixtures and used by the other commands, the sweep's
// report, CSV and chromaticity diagram, and apply's refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kelvctl/colour/colorimetry.h"
#include "edid_writer.h"
#include "kelvctl_fixture.h"
#include "tools/kelvctl/panel/panel.h"
#include "support/log_file.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");
const std::string kOffice = ExampleFile("panels/office-srgb.json");

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An environment variable set for the life of the object (children inherit it).
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        if (old != nullptr) old_ = old;
        Set(value);
    }
    ~ScopedEnvironment() { old_ ? Set(*old_) : Unset(); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const std::string& value) {
#if defined(_WIN32)
        _putenv_s(name_, value.c_str());
#else
        setenv(name_, value.c_str(), 1);
#endif
    }
    void Unset() {
#if defined(_WIN32)
        _putenv_s(name_, "");
#else
        unsetenv(name_);
#endif
    }
    const char* name_;
    std::optional<std::string> old_;
};

class KelvctlDisplayCli : public ::testing::Test {
protected:
    void SetUp() override {
        kelvapi::test::EnsureLogFolder();
        folder_ = kelvapi::test::FreshFolder("kelvctl_display_cli");
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        kelvapi::test::WriteFileBytes(folder_ / name, std::string(bytes.begin(), bytes.end()));
        return ArgPath(folder_ / name);
    }
    fs::path folder_;
};

EdidFixture P3Edid() {
    EdidFixture f;
    const double rgbw[4][2] = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};
    for (int i = 0; i < 2; ++i) {
        f.red[i] = rgbw[0][i];
        f.green[i] = rgbw[1][i];
        f.blue[i] = rgbw[2][i];
        f.white[i] = rgbw[3][i];
    }
    f.monitorName = "Kelv P3 14";
    f.gammaByte = 120;
    return f;
}

TEST_F(KelvctlDisplayCli, PanelFileFromAnEdidServesEveryCommand) {
    KelvctlInstall install("kelvctl_panel_edid");
    const std::string edid = Write("panel.edid", WriteEdid(P3Edid()));
    const std::string panelFile = ArgPath(folder_ / "panel.json");
    const ProcessResult written = install.Run({"panel", "--from-edid", edid, "--out", panelFile});
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    EXPECT_TRUE(Contains(written.out, "\"Kelv P3 14\"")) << written.out;

    const Panel panel = LoadPanel(ArgPath(folder_ / "panel.json"));
    EXPECT_EQ(panel.name, "Kelv P3 14");
    ASSERT_TRUE(panel.gamma.has_value());
    EXPECT_DOUBLE_EQ(*panel.gamma, 2.2);
    EXPECT_NEAR(ToChromaticity(panel.green).x, 0.265, 1e-3);
    EXPECT_NEAR(ToChromaticity(panel.white).y, 0.3290, 1e-3);

    // The file and the EDID give the library the same record.
    const ProcessResult fromFile = install.Run({"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", panelFile, "--json"});
    const ProcessResult fromEdid = install.Run({"ramp", "--vendor", "win", "--kelvin", "4500", "--panel-edid", edid, "--json"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    ASSERT_EQ(fromEdid.exitCode, 0) << fromEdid.err;
    const JsonValue fileJson = ParseOutput(fromFile), edidJson = ParseOutput(fromEdid);
    const JsonValue& a = At(fileJson, "panel.panelXYZ");
    const JsonValue& b = At(edidJson, "panel.panelXYZ");
    ASSERT_EQ(a.items.size(), 12u);
    ASSERT_EQ(b.items.size(), 12u);
    // The file keeps 7 significant digits.
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(a.items[i].number, b.items[i].number, 1e-6) << i;
}

// A primary on the line x + y = 1 (green at x 2/1024, y 1022/1024): at 7
// digits both numbers round up, yet the file written must read back.
TEST_F(KelvctlDisplayCli, PanelFileWithAPrimaryWhereXPlusYIsOneReadsBack) {
    KelvctlInstall install("kelvctl_panel_locus");
    EdidFixture fixture = P3Edid();
    fixture.green[0] = 2.0 / 1024;
    fixture.green[1] = 1022.0 / 1024;
    const std::string edid = Write("locus.edid", WriteEdid(fixture));
    const std::string panelFile = ArgPath(folder_ / "locus.json");
    const ProcessResult written = install.Run({"panel", "--from-edid", edid, "--out", panelFile});
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;
    const Panel panel = LoadPanel(ArgPath(folder_ / "locus.json"));
    EXPECT_NEAR(ToChromaticity(panel.green).x, 2.0 / 1024, 1e-6);
    EXPECT_NEAR(ToChromaticity(panel.green).y, 1022.0 / 1024, 1e-6);
}

TEST_F(KelvctlDisplayCli, PanelFileFromAProfileMatchesThePanelItWasMadeFor) {
    KelvctlInstall install("kelvctl_panel_icc");
    const std::string profile = ArgPath(folder_ / "laptop.icc");
    ASSERT_EQ(install.Run({"make-profile", "--panel", kLaptop, profile}).exitCode, 0);
    const std::string panelFile = ArgPath(folder_ / "laptop.json");
    const ProcessResult written = install.Run({"panel", "--from-icc", profile, "--out", panelFile, "--name", "again"});
    ASSERT_EQ(written.exitCode, 0) << written.out << written.err;

    const Panel original = LoadPanel(kLaptop), back = LoadPanel(ArgPath(folder_ / "laptop.json"));
    EXPECT_EQ(back.name, "again");
    EXPECT_FALSE(back.gamma.has_value());  // the made profile has the sRGB curve
    ASSERT_TRUE(back.luminance.has_value());
    EXPECT_NEAR(*back.luminance, 500, 0.01);
    // make-profile stores the hair-below-zero components of the adapted red
    // as 0, which moves red by about 1e-3.
    const Xyz Panel::*colours[4] = {&Panel::red, &Panel::green, &Panel::blue, &Panel::white};
    for (const auto colour : colours) {
        const Chromaticity want = ToChromaticity(original.*colour), got = ToChromaticity(back.*colour);
        EXPECT_NEAR(got.x, want.x, 2e-3);
        EXPECT_NEAR(got.y, want.y, 2e-3);
    }
}

TEST_F(KelvctlDisplayCli, BadPanelSources) {
    KelvctlInstall install("kelvctl_panel_bad");
    const std::string edid = Write("good.edid", WriteEdid(P3Edid()));
    std::vector<uint8_t> damagedBytes = WriteEdid(P3Edid());
    damagedBytes[40] ^= 1;
    const std::string damaged = Write("damaged.edid", damagedBytes);
    const std::string missing = ArgPath(folder_ / "missing.edid");
    const std::string out = ArgPath(folder_ / "out.json");
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Row rows[] = {
        {{"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", kLaptop, "--panel-edid", edid}, 2, "not several"},
        {{"sweep", "--from", "3000"}, 2, "needs a panel"},
        {{"panel", "--out", out}, 2, "takes one source"},
        {{"panel", "--from-edid", edid, "--from-icc", edid, "--out", out}, 2, "takes one source"},
        {{"panel", "--from-edid", edid}, 2, "needs --out"},
        {{"panel", "--from-edid", missing, "--out", out}, 3, "cannot open"},
        {{"panel", "--from-edid", damaged, "--out", out}, 3, "checksum"},
        {{"panel", "--from-icc", edid, "--out", out}, 3, "not a usable display profile"},
        {{"apply", "--panel", kLaptop}, 2, "needs --kelvin"},
        {{"apply", "--reset", "--kelvin", "4500"}, 2, "--reset takes only"},
        {{"apply", "--kelvin", "4500", "--vendor", "qcom", "--panel", kLaptop}, 2, "linear light"},
        {{"apply", "--kelvin", "400", "--panel", kLaptop}, 2, "from 1000 to 25000 K (the engine's range)"},
        {{"ramp", "--vendor", "win", "--kelvin", "99999", "--panel", kLaptop}, 2, "from 1000 to 25000 K (the engine's range)"},
        {{"sweep", "--panel", kLaptop, "--to", "30000"}, 2, "from 1000 to 25000 K (the engine's range)"},
        {{"apply", "--kelvin", "4500", "--fade", "1.5"}, 2, "whole milliseconds"},
        {{"apply", "--kelvin", "4500", "--output", "DUMMY0,"}, 2, "--output needs output names"},
        {{"apply", "--reset", "--watch"}, 2, "--reset takes only"},
        {{"sweep", "--panel", kLaptop, "--from", "5000", "--to", "4000"}, 2, "--to must not be below"},
        {{"sweep", "--panel", kLaptop, "--step", "0"}, 2, "--step must be greater"},
        {{"sweep", "--panel", kLaptop, "--vendor", "any"}, 2, "or all"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        const ProcessResult result = install.Run(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, row.message)) << result.err;
    }
    EXPECT_FALSE(fs::exists(folder_ / "out.json"));
}

TEST_F(KelvctlDisplayCli, PanelsListsWithoutFailing) {
    KelvctlInstall install("kelvctl_panels");
    const ProcessResult result = install.Run({"panels", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const JsonValue json = ParseOutput(result);
    EXPECT_EQ(At(json, "command").text, "panels");
    EXPECT_TRUE(At(json, "edids").is(JsonValue::Kind::Array));
}

#if defined(_WIN32)
// Wine 8 sets a display's gamma through the X server's XFree86-VidMode
// extension, which neither a display-less Wine nor Xvfb has: both gamma
// calls fail there, so this shows the refusals are reported and nothing is
// kept for a reset.
TEST_F(KelvctlDisplayCli, WindowsGammaRefusalsAreReported) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built";
    const ScopedEnvironment state("LOCALAPPDATA", ArgPath(folder_ / "state"));
    const ProcessResult apply = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop});
    if (apply.exitCode == 0) GTEST_SKIP() << "this Windows sets gamma ramps: " << apply.out;
    EXPECT_EQ(apply.exitCode, 6) << apply.out << apply.err;
    EXPECT_TRUE(Contains(apply.err, "GetDeviceGammaRamp failed")) << apply.err;
    EXPECT_FALSE(fs::exists(folder_ / "state" / "kelvctl"));
    const ProcessResult reset = RunBuilt({"apply", "--reset"});
    EXPECT_EQ(reset.exitCode, 6) << reset.out << reset.err;
    EXPECT_TRUE(Contains(reset.err, "SetDeviceGammaRamp failed")) << reset.err;
}
#else
TEST_F(KelvctlDisplayCli, ApplyWithoutAnXServerSaysSo) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built";
    const ScopedEnvironment display("DISPLAY", ":65000");
    const ScopedEnvironment state("XDG_STATE_HOME", ArgPath(folder_ / "state"));
    const ProcessResult apply = RunBuilt({"apply", "--kelvin", "4500", "--panel", kLaptop});
    EXPECT_EQ(apply.exitCode, 6) << apply.out << apply.err;
    EXPECT_TRUE(Contains(apply.err, "cannot open the X display \":65000\"") || Contains(apply.err, "without X11 RandR"))
        << apply.err;
    EXPECT_FALSE(fs::exists(folder_ / "state" / "kelvctl"));
    // The display's error is one JSON document like every other error.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"apply", "--reset", "--json"}, {"apply", "--kelvin", "4500", "--watch", "--json"}}) {
        const ProcessResult result = RunBuilt(args);
        EXPECT_EQ(result.exitCode, 6) << result.out << result.err;
        const JsonValue json = ParseOutput(result);
        EXPECT_EQ(At(json, "exit").number, 6);
        EXPECT_TRUE(Contains(At(json, "error").text, ":65000") || Contains(At(json, "error").text, "without X11 RandR"));
    }
}
#endif

class KelvctlSweep : public KelvctlDisplayCli {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built in " << kelvapi::test::BinFolder();
        KelvctlDisplayCli::SetUp();
    }
};

TEST_F(KelvctlSweep, PanelInsideItsGamutPasses) {
    const std::string csv = ArgPath(folder_ / "sweep.csv"), svg = ArgPath(folder_ / "sweep.svg");
    const ProcessResult result =
        RunBuilt({"sweep", "--panel", kLaptop, "--from", "3000", "--to", "6500", "--step", "500", "--vendor", "all",
                  "--tolerance", "0.002", "--json", "--csv", csv, "--svg", svg});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const JsonValue json = ParseOutput(result);
    const JsonValue& rows = At(json, "rows");
    ASSERT_EQ(rows.items.size(), 48u);  // 8 temperatures x 6 vendors
    EXPECT_EQ(At(json, "failed").number, 0);
    const JsonValue& first = rows.items.front();
    EXPECT_EQ(At(first, "kelvin").number, 3000);
    EXPECT_NEAR(At(first, "white.cct").number, 3000, 10);
    EXPECT_NEAR(At(first, "white.duv").number, 0, 2e-4);  // Planckian below 5000 K
    EXPECT_LT(At(first, "deltaUv").number, 2e-4);
    EXPECT_EQ(At(first, "target.locus").text, "planckian");
    const JsonValue& d65 = rows.items[7];
    EXPECT_EQ(At(d65, "kelvin").number, 6500);
    EXPECT_NEAR(At(d65, "white.duv").number, 0.0032, 3e-4);  // D65 sits above the locus
    EXPECT_GT(At(d65, "white.luminance").number, 0.9);

    const std::string table = kelvapi::test::ReadFileBytes(folder_ / "sweep.csv");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 49);
    const std::string plot = kelvapi::test::ReadFileBytes(folder_ / "sweep.svg");
    EXPECT_EQ(XmlProblem(plot), "");
    for (const char* part : {"id=\"spectral-locus\"", "id=\"planckian-locus\"", "id=\"daylight-locus\"", "id=\"panel-gamut\"",
                             "id=\"target-gamut\"", "class=\"white pass\"", "class=\"planckian-mark\"", "6500 K",
                             "id=\"distance-chart\"", "ramps at 3000 K"})
        EXPECT_TRUE(Contains(plot, part)) << part;
    EXPECT_FALSE(Contains(plot, "class=\"white fail\""));
}

TEST_F(KelvctlSweep, TargetsOutsideThePanelFailTheSweep) {
    const std::string svg = ArgPath(folder_ / "fail.svg");
    const ProcessResult result = RunBuilt({"sweep", "--panel", kOffice, "--from", "1000", "--to", "3000", "--step", "1000",
                                           "--svg", svg, "--gamut", "display-p3"});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, "FAIL")) << result.out;
    EXPECT_TRUE(Contains(result.out, "3 rows: ")) << result.out;
    EXPECT_FALSE(Contains(result.out, "Get para")) << "the library's lines are not shown";
    const std::string plot = kelvapi::test::ReadFileBytes(folder_ / "fail.svg");
    EXPECT_TRUE(Contains(plot, "class=\"white fail\""));
    EXPECT_TRUE(Contains(plot, "target: Display P3"));
#if defined(KELVCTL_TEST_RSVG)
    // The diagram renders: rsvg-convert gives a PNG of the document's size.
    const fs::path png = folder_ / "fail.png";
    const ProcessResult render = RunProcess(KELVCTL_TEST_RSVG, {"-o", png.string(), svg});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const std::string bytes = kelvapi::test::ReadFileBytes(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    const auto be32 = [&](std::size_t at) {
        return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
               (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
    };
    EXPECT_GT(be32(16), 1200u);  // width: the diagram and the ramps side by side
    EXPECT_GT(be32(20), 600u);
    EXPECT_GT(bytes.size(), 30000u) << "a nearly empty picture";
#endif
}

}  // namespace
}  // namespace kelvctl::test
