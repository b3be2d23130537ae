// kelvctl chart and verify as a user runs them: readings Argyll's fakeread
// made through a stand-in for a display driven with KELVAPI's ramp (the
// committed fixtures everywhere, and made afresh where Argyll is installed)
// against sweep's prediction for the same panel and temperature; a display
// that misses the target; Argyll's colverify on the same readings; and
// readings files that must be refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kelvctl_fixture.h"
#include "support/log_file.h"
#include "support/test_files.h"
#include "tools/kelvctl/colour/white_locus.h"
#include "tools/kelvctl/measure/cgats.h"

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

const std::string kMeasureFolder = std::string(KELVAPI_TEST_SOURCE_DIR) + "/tests/kelvctl/measure";

std::string MeasureFile(const std::string& relative) { return kelvapi::test::HostPathOf(kMeasureFolder + "/" + relative); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ReadingsCase {
    const char* fixture;  // the .ti3's name without the extension
    std::string panel;
    const char* kelvin;
};

const ReadingsCase kOnTarget[] = {
    {"office-5000", ExampleFile("panels/office-srgb.json"), "5000"},
    {"gamma-3000", MeasureFile("gamma-panel.json"), "3000"},
};

class KelvctlVerify : public ::testing::Test {
protected:
    void SetUp() override {
        kelvapi::test::EnsureLogFolder();
        folder_ = kelvapi::test::FreshFolder("kelvctl_verify");
    }
    std::string Write(const std::string& name, const std::string& text) {
        kelvapi::test::WriteFileBytes(folder_ / name, text);
        return ArgPath(folder_ / name);
    }
    fs::path folder_;
};

double UvApart(const JsonValue& a, const JsonValue& b) {
    return UvDistance(UvFromXy({At(a, "x").number, At(a, "y").number}), UvFromXy({At(b, "x").number, At(b, "y").number}));
}

// verify's white and greys against sweep's prediction for the same panel and
// temperature: the readings come from the ramp the engine computes, through
// Argyll's calibration and profile lookup.
void ExpectVerifyMatchesSweep(const std::string& readings, const ReadingsCase& c) {
    SCOPED_TRACE(readings);
    const ProcessResult verify = RunBuilt({"verify", "--kelvin", c.kelvin, "--panel", c.panel, "--measurements", readings,
                                           "--tolerance", "0.001", "--delta-e", "0.5", "--json"});
    ASSERT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    const ProcessResult sweep = RunBuilt({"sweep", "--panel", c.panel, "--from", c.kelvin, "--to", c.kelvin, "--json"});
    ASSERT_EQ(sweep.exitCode, 0) << sweep.out << sweep.err;
    const JsonValue measured = ParseOutput(verify), predicted = ParseOutput(sweep);
    const JsonValue& row = At(predicted, "rows").items.at(0);

    EXPECT_LT(UvApart(At(measured, "white"), At(row, "white")), 1e-4);
    EXPECT_LT(UvApart(At(measured, "target"), At(row, "target")), 1e-12) << "the same target code";
    EXPECT_NEAR(At(measured, "white.deltaUv").number, At(row, "deltaUv").number, 1e-4);
    EXPECT_NEAR(At(measured, "white.Y").number / 100, At(row, "white.luminance").number, 1e-4);
    EXPECT_EQ(At(measured, "failed").number, 0);

    // The greys, level by level (the chart's default greys are sweep's).
    std::map<long, double> predictedGreys;
    for (const JsonValue& grey : At(row, "greys").items)
        predictedGreys[std::lround(At(grey, "drive").number * 1e4)] = At(grey, "deltaE2000").number;
    int greys = 0;
    for (const JsonValue& patch : At(measured, "patches").items) {
        if (At(patch, "kind").text != "grey") continue;
        ++greys;
        const double drive = At(patch, "rgb").items.at(0).number / 100;
        SCOPED_TRACE("grey " + std::to_string(drive));
        ASSERT_EQ(predictedGreys.count(std::lround(drive * 1e4)), 1u);
        EXPECT_NEAR(At(patch, "deltaE2000").number, predictedGreys[std::lround(drive * 1e4)], 0.1);
        EXPECT_NEAR(At(patch, "relativeLuminance").number, At(patch, "panelLuminance").number, 0.01);
    }
    EXPECT_EQ(greys, 17);
}

TEST_F(KelvctlVerify, CommittedReadingsMatchSweepsPrediction) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "sweep needs the real siblings in the bin folder";
    for (const ReadingsCase& c : kOnTarget) ExpectVerifyMatchesSweep(MeasureFile(std::string("fixtures/") + c.fixture + ".ti3"), c);
}

TEST_F(KelvctlVerify, EffectiveGammaOfAPowerPanel) {
    const ProcessResult result = RunBuilt({"verify", "--kelvin", "3000", "--panel", MeasureFile("gamma-panel.json"),
                                           "--measurements", MeasureFile("fixtures/gamma-3000.ti3"), "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const JsonValue json = ParseOutput(result);
    EXPECT_FALSE(At(json, "judged").boolean);
    for (const JsonValue& patch : At(json, "patches").items) {
        const std::string kind = At(patch, "kind").text;
        SCOPED_TRACE(At(patch, "id").text + " " + kind);
        if (kind == "grey" && At(patch, "rgb").items[0].number > 10) {
            EXPECT_NEAR(At(patch, "effectiveGamma").number, 2.2, 0.01);
        }
        if (kind == "red" || kind == "green" || kind == "blue") {
            EXPECT_LT(At(patch, "deltaUv").number, 1e-4) << "the stand-in has the panel's primaries";
            EXPECT_TRUE(At(patch, "cct").is(JsonValue::Kind::Null));
        }
        EXPECT_TRUE(At(patch, "pass").is(JsonValue::Kind::Null)) << "nothing judged without --tolerance";
    }
}

// A display 0.004 in uv off: its white fails at 0.002 and passes at 0.006,
// in all three outputs.
TEST_F(KelvctlVerify, WhiteOffTheTargetFailsWithinATighterTolerance) {
    const std::string readings = MeasureFile("fixtures/office-5000-off.ti3"), panel = ExampleFile("panels/office-srgb.json");
    struct Case {
        const char* tolerance;
        bool whitePasses;
    };
    for (const Case& c : {Case{"0.002", false}, Case{"0.006", true}}) {
        SCOPED_TRACE(c.tolerance);
        const ProcessResult result = RunBuilt({"verify", "--kelvin", "5000", "--panel", panel, "--measurements", readings,
                                               "--tolerance", c.tolerance, "--json"});
        const JsonValue json = ParseOutput(result);
        EXPECT_NEAR(At(json, "white.deltaUv").number, 0.004, 2e-4);
        const JsonValue& white = At(json, "patches").items.at(0);
        EXPECT_EQ(At(white, "kind").text, "white");
        EXPECT_EQ(At(white, "pass").boolean, c.whitePasses);
        // The greys carry the same cast: about 5 in CIEDE2000, over the default 2.
        EXPECT_GT(At(At(json, "patches").items.at(10), "deltaE2000").number, 3);
        EXPECT_EQ(result.exitCode, 1) << "a grey fails either way";
    }
    const std::string svg = ArgPath(folder_ / "off.svg");
    const ProcessResult text = RunBuilt({"verify", "--kelvin", "5000", "--panel", panel, "--measurements", readings,
                                         "--tolerance", "0.006", "--delta-e", "6", "--svg", svg});
    EXPECT_EQ(text.exitCode, 0) << text.out << text.err;
    EXPECT_TRUE(Contains(text.out, "0.00400 from the target in uv")) << text.out;
    EXPECT_TRUE(Contains(text.out, ": 19 pass, 0 fail")) << text.out;
    const ProcessResult tight = RunBuilt({"verify", "--kelvin", "5000", "--panel", panel, "--measurements", readings,
                                          "--tolerance", "0.002", "--delta-e", "6", "--svg", svg});
    EXPECT_EQ(tight.exitCode, 1);
    EXPECT_TRUE(Contains(tight.out, "FAIL")) << tight.out;
    EXPECT_TRUE(Contains(tight.out, ": 18 pass, 1 fail")) << tight.out;
    const std::string plot = kelvapi::test::ReadFileBytes(folder_ / "off.svg");
    EXPECT_EQ(XmlProblem(plot), "");
    for (const char* part : {"id=\"spectral-locus\"", "id=\"panel-gamut\"", "class=\"white fail\"", "class=\"target\"",
                             "id=\"bars\"", "class=\"bar pass\"", "id=\"limit\""})
        EXPECT_TRUE(Contains(plot, part)) << part;
}

TEST_F(KelvctlVerify, ChartHasWhiteBlackGreysAndPrimaries) {
    struct Case {
        std::vector<std::string> options;
        std::size_t patches;
    };
    for (const Case& c : {Case{{}, 19}, Case{{"--primaries"}, 22}, Case{{"--greys", "0"}, 2}, Case{{"--greys=3"}, 5}}) {
        const std::string out = ArgPath(folder_ / "chart.ti1");
        std::vector<std::string> args = {"chart", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult result = RunBuilt(args);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        const std::vector<CgatsTable> tables = ParseCgats(kelvapi::test::ReadFileBytes(folder_ / "chart.ti1"), out);
        ASSERT_EQ(tables.size(), 1u);
        const CgatsTable& chart = tables[0];
        EXPECT_EQ(chart.identifier, "CTI1");
        EXPECT_EQ(chart.Keyword("COLOR_REP").value_or(""), "RGB");
        ASSERT_EQ(chart.rows.size(), c.patches);
        EXPECT_EQ(chart.rows[0], (std::vector<std::string>{"1", "100.0000", "100.0000", "100.0000"}));
        EXPECT_EQ(chart.rows[1], (std::vector<std::string>{"2", "0.0000", "0.0000", "0.0000"}));
        if (c.patches == 5) {
            EXPECT_EQ(chart.rows[3][1], "50.0000");
        }
        if (c.patches == 22) {
            EXPECT_EQ(chart.rows[21], (std::vector<std::string>{"22", "0.0000", "0.0000", "100.0000"}));
        }
    }
    for (const char* greys : {"-1", "1001", "many"}) {
        const ProcessResult bad = RunBuilt({"chart", ArgPath(folder_ / "bad.ti1"), "--greys", greys});
        EXPECT_EQ(bad.exitCode, 2) << greys;
        EXPECT_FALSE(fs::exists(folder_ / "bad.ti1"));
    }
}

const char kGoodHead[] =
    "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nDEVICE_CLASS \"DISPLAY\"\n"
    "COLOR_REP \"RGB_XYZ\"\n\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z\n"
    "END_DATA_FORMAT\n\nNUMBER_OF_SETS 3\nBEGIN_DATA\n";

const char kNoXyzZHead[] =
    "CTI3\n\nNUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y\nEND_DATA_FORMAT\n\n"
    "NUMBER_OF_SETS 3\nBEGIN_DATA\n";

std::string Readings(const std::string& rows, const std::string& head = kGoodHead) { return head + rows + "END_DATA\n"; }

const char kGoodRows[] = "1 100 100 100 95.0 100.0 108.9\n2 0 0 0 0.1 0.1 0.1\n3 50 50 50 20.3 21.4 23.3\n";

TEST_F(KelvctlVerify, BadReadingsAreRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"missing field", Readings("1 100 100 100 95.0 100.0\n2 0 0 0 0.1 0.1\n3 50 50 50 20.3 21.4\n", kNoXyzZHead),
         "lacks XYZ_Z"},
        {"fewer rows than declared", Readings("1 100 100 100 95.0 100.0 108.9\n2 0 0 0 0.1 0.1 0.1\n"),
         "declares NUMBER_OF_SETS 3 but holds 2 rows"},
        {"short row", Readings("1 100 100 100 95.0 100.0 108.9\n2 0 0 0 0.1 0.1\n3 50 50 50 20.3 21.4 23.3\n"),
         ":15: a row has 6 values where the format names 7 fields"},
        {"NaN", Readings("1 100 100 100 95.0 100.0 108.9\n2 0 0 0 0.1 nan 0.1\n3 50 50 50 20.3 21.4 23.3\n"),
         "patch 2: XYZ_Y is not a finite number"},
        {"negative XYZ", Readings("1 100 100 100 95.0 100.0 108.9\n2 0 0 0 -0.1 0.1 0.1\n3 50 50 50 20.3 21.4 23.3\n"),
         "patch 2: XYZ_X is negative"},
        {"no white", Readings("1 90 90 90 80.0 84.0 92.0\n2 0 0 0 0.1 0.1 0.1\n3 50 50 50 20.3 21.4 23.3\n"),
         "no white patch (RGB 100 100 100)"},
        {"white at black", Readings("1 100 100 100 0 0 0\n2 0 0 0 0 0 0\n3 50 50 50 0 0 0\n"), "the white reads Y = 0"},
        {"RGB out of range", Readings("1 100 100 100 95.0 100.0 108.9\n2 0 0 0 0.1 0.1 0.1\n3 255 255 255 20.3 21.4 23.3\n"),
         "patch 3: RGB_R is 255, outside 0 to 100"},
        {"field twice", Readings(kGoodRows, std::string(kGoodHead).replace(std::string(kGoodHead).find("XYZ_Z"), 5, "XYZ_Y")),
         ":9: the data format names XYZ_Y twice"},
        {"unterminated data", std::string(kGoodHead) + kGoodRows, "the file ends inside BEGIN_DATA"},
        {"not CGATS", "\x89PNG\r\n", "expected a CGATS file identifier"},
        {"empty", "", "not a CGATS file (it is empty)"},
    };
    const std::string svg = ArgPath(folder_ / "report.svg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Write("readings.ti3", c.text);
        const ProcessResult result = RunBuilt({"verify", "--kelvin", "5000", "--panel", ExampleFile("panels/office-srgb.json"),
                                               "--measurements", file, "--tolerance", "0.002", "--svg", svg});
        EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        EXPECT_TRUE(Contains(result.err, "readings.ti3")) << "the message names the file: " << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(folder_ / "report.svg"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "no temporary file left";
    }
    // The same readings with their rows right are accepted.
    const ProcessResult good = RunBuilt({"verify", "--kelvin", "6500", "--panel", ExampleFile("panels/office-srgb.json"),
                                         "--measurements", Write("readings.ti3", Readings(kGoodRows))});
    EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
}

TEST_F(KelvctlVerify, BadCommandLines) {
    const std::string panel = ExampleFile("panels/office-srgb.json"), readings = MeasureFile("fixtures/office-5000.ti3");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"verify", "--panel", panel, "--measurements", readings}, "needs --kelvin"},
        {{"verify", "--kelvin", "5000", "--panel", panel}, "needs --measurements"},
        {{"verify", "--kelvin", "500", "--panel", panel, "--measurements", readings}, "from 1000 to 25000"},
        {{"verify", "--kelvin", "5000", "--measurements", readings}, "panel"},
        {{"verify", "--kelvin", "5000", "--panel", panel, "--measurements", readings, "--tolerance", "-1"}, "not be negative"},
        {{"verify", "--kelvin", "5000", "--panel", panel, "--measurements", readings, "--delta-e", "1"}, "needs --tolerance"},
        {{"verify", "--kelvin", "5000", "--panel", panel, "--measurements", readings, "extra"}, "unexpected argument"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunBuilt(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.message << ": " << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
    }
}

#if defined(KELVCTL_TEST_MAKE_FIXTURES)
// The readings made now by Argyll's fakeread from a chart this kelvctl writes,
// through the ramp this build's engine computes.
TEST_F(KelvctlVerify, FreshArgyllReadingsMatchSweepsPrediction) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "the ramp needs the real siblings in the bin folder";
    const ProcessResult made = RunProcess(KELVCTL_TEST_MAKE_FIXTURES,
                                          {ArgPath(kelvapi::test::BinFolder() / KelvctlFileName()), ArgPath(folder_)});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    for (const ReadingsCase& c : kOnTarget) ExpectVerifyMatchesSweep(ArgPath(folder_ / (std::string(c.fixture) + ".ti3")), c);
}
#endif

#if defined(KELVCTL_TEST_COLVERIFY)
// Argyll's own CIELAB and CIEDE2000 on the same readings. colverify compares
// two files patch by patch against the Lab white D50 at Y = 1 (-D), so both
// are rescaled by D50 over the target white (taken at the measured white's
// Y): Lab against that white becomes Lab against D50. The reference file is
// each patch's neutral of the same L*.
TEST_F(KelvctlVerify, ColverifyFindsTheSameGreyBalance) {
    const std::string readings = MeasureFile("fixtures/office-5000-off.ti3");
    const ProcessResult verify = RunBuilt({"verify", "--kelvin", "5000", "--panel", ExampleFile("panels/office-srgb.json"),
                                           "--measurements", readings, "--json"});
    ASSERT_EQ(verify.exitCode, 0) << verify.err;
    const JsonValue json = ParseOutput(verify);
    const double tx = At(json, "target.x").number, ty = At(json, "target.y").number, whiteY = At(json, "white.Y").number;
    const double reference[3] = {tx / ty * whiteY, whiteY, (1 - tx - ty) / ty * whiteY};
    const double d50[3] = {0.9642029, 1.0, 0.8249054};  // Argyll's D50, at Y = 1 for -D
    std::ostringstream measured, neutral;
    measured.precision(10);
    neutral.precision(10);
    std::vector<double> deltaE;
    for (const JsonValue& patch : At(json, "patches").items) {
        if (At(patch, "lab").is(JsonValue::Kind::Null)) continue;
        const auto& xyz = At(patch, "xyz").items;
        const std::string id = std::to_string(deltaE.size() + 1);
        measured << id << " 50 50 50";
        neutral << id << " 50 50 50";
        for (int i = 0; i < 3; ++i) {
            measured << " " << xyz[i].number * d50[i] / reference[i];
            neutral << " " << xyz[1].number / whiteY * d50[i];  // the same Y, so the same L*
        }
        measured << "\n";
        neutral << "\n";
        deltaE.push_back(At(patch, "deltaE2000").number);
    }
    auto file = [&](const std::string& name, const std::string& rows) {
        std::string head = kGoodHead;
        head.replace(head.find("NUMBER_OF_SETS 3"), 16, "NUMBER_OF_SETS " + std::to_string(deltaE.size()));
        return Write(name, Readings(rows, head));
    };
    const std::string measuredFile = file("measured.ti3", measured.str()), neutralFile = file("neutral.ti3", neutral.str());
    const ProcessResult argyll = RunProcess(KELVCTL_TEST_COLVERIFY, {"-D", "-k", "-v2", neutralFile, measuredFile});
    ASSERT_EQ(argyll.exitCode, 0) << argyll.out << argyll.err;
    // "<n>: L a b <=> L a b  de <dE>" for every patch.
    std::istringstream lines(argyll.out);
    std::string line;
    std::size_t compared = 0;
    while (std::getline(lines, line)) {
        const std::size_t colon = line.find(": "), de = line.find(" de ");
        if (colon == std::string::npos || de == std::string::npos || line.find("<=>") == std::string::npos) continue;
        const std::size_t index = std::stoul(line.substr(0, colon)) - 1;
        ASSERT_LT(index, deltaE.size()) << line;
        EXPECT_NEAR(std::stod(line.substr(de + 4)), deltaE[index], 1e-4) << line;
        ++compared;
    }
    EXPECT_EQ(compared, deltaE.size()) << argyll.out;
}
#endif

}  // namespace
}  // namespace kelvctl::test
