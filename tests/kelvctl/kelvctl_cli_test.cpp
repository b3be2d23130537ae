// kelvctl end to end against KELVAPI with the sibling test doubles: every
// export reached, statuses reported by name and value, bad invocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvctl_fixture.h"
#include "support/log_file.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using kelvapi::test::SiblingChoice;
using kelvapi::test::WriteFileBytes;

namespace kelvctl::test {
namespace {

const std::string kLaptop = ExampleFile("panels/laptop-display-p3.json");

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class KelvctlCli : public ::testing::Test {
protected:
    void SetUp() override { kelvapi::test::EnsureLogFolder(); }
    // Profile edits keep their backups in a scratch store, not the user's.
    ScratchBackupStore store_{"kelvctl_cli_store"};
};

TEST_F(KelvctlCli, HelpForEveryCommand) {
    KelvctlInstall install("kelvctl_help");
    const ProcessResult top = install.Run({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    for (const char* command : {"ramp", "factory", "gamut", "check", "make-profile"}) {
        EXPECT_TRUE(Contains(top.out, command)) << command;
        const ProcessResult help = install.Run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_TRUE(Contains(help.out, std::string("usage: kelvctl ") + command)) << help.out;
    }
}

// Each vendor's payload comes back in its own shape.
TEST_F(KelvctlCli, EveryRampExportReportsItsPayloadAsJson) {
    struct Row {
        const char* vendor;
        const char* exportName;
        std::size_t tables;
        std::size_t entries;
        double fullScale;
    };
    const Row rows[] = {
        {"win", "KELVAPI_WIN", 1, 256, 65535}, {"cui", "KELVAPI_CUI", 1, 256, 65535},
        {"amd", "KELVAPI_AMD", 1, 256, 65535}, {"nv", "KELVAPI_NV", 2, 1024, 1.0},
        {"igcl", "KELVAPI_IGCL", 1, 256, 1.0}, {"qcom", "KELVAPI_QCOM", 1, 257, 4095},
    };
    KelvctlInstall install("kelvctl_vendors");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vendor);
        const ProcessResult result =
            install.Run({"ramp", "--vendor", row.vendor, "--kelvin", "4500", "--panel", kLaptop, "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const JsonValue json = ParseOutput(result);
        EXPECT_EQ(At(json, "export").text, row.exportName);
        EXPECT_EQ(At(json, "status.value").number, 0);
        EXPECT_EQ(At(json, "status.name").text, "OK");
        EXPECT_EQ(At(json, "kelvin").number, 4500);
        EXPECT_EQ(At(json, "gamutMode").number, 0xFFFF);
        const JsonValue& tables = At(json, "tables");
        ASSERT_EQ(tables.items.size(), row.tables);
        for (const JsonValue& table : tables.items) {
            EXPECT_EQ(At(table, "red").items.size(), row.entries);
            EXPECT_EQ(At(table, "blue").items.size(), row.entries);
            EXPECT_EQ(At(table, "fullScale").number, row.fullScale);
        }
        const JsonValue& xyz = At(json, "panel.panelXYZ");
        ASSERT_EQ(xyz.items.size(), 12u);
        EXPECT_DOUBLE_EQ(xyz.items[0].number, 0.479724);   // red X
        EXPECT_DOUBLE_EQ(xyz.items[11].number, 1.100610);  // white Z
    }
}

struct StatusRow {
    const char* scenario;
    SiblingChoice siblings;
    std::vector<std::string> args;  // after "ramp --vendor win --kelvin 4500 --panel <laptop>"
    long long value;
    const char* name;
    const char* text;  // how the human summary shows it
};

TEST_F(KelvctlCli, StatusesAreReportedByNameAndValue) {
    const fs::path files = kelvapi::test::FreshFolder("kelvctl_status_files");
    const std::string goodProfile = ArgPath(files / "good.icc");
    const std::string badHeader = ArgPath(files / "bad-header.icc");
    WriteFileBytes(files / "bad-header.icc", std::string(200, 'x'));
    const std::string noBackup = ArgPath(files / "kelvctl_profile_without_backup.icc");
    {
        KelvctlInstall maker("kelvctl_status_maker");
        ASSERT_EQ(maker.Run({"make-profile", "--panel", kLaptop, goodProfile}).exitCode, 0);
        ASSERT_EQ(maker.Run({"make-profile", "--panel", kLaptop, noBackup}).exitCode, 0);
    }
    const StatusRow rows[] = {
        {"kelvctl_st_engine", {"fake_RavoLumora_noKELVAPI"}, {}, 0x200002, "ERR_LIBRARY_UNAVAILABLE",
         "ERR_LIBRARY_UNAVAILABLE (0x200002, 2097154)"},
        {"kelvctl_st_kernel", {"fake_RavoLumora", "fake_RavoProfyle", ""}, {}, 0x200002, "ERR_LIBRARY_UNAVAILABLE",
         "ERR_LIBRARY_UNAVAILABLE (0x200002"},
        {"kelvctl_st_access", {}, {"--gamut", "srgb", "--profile", ArgPath(files / "missing.icc")}, 0x200001,
         "ERR_FILE_ACCESS", "ERR_FILE_ACCESS (0x200001"},
        {"kelvctl_st_header", {}, {"--gamut", "srgb", "--profile", badHeader}, 0x200003, "ERR_PROFILE_HEADER",
         "ERR_PROFILE_HEADER (0x200003"},
        {"kelvctl_st_restore", {"fake_RavoLumora", "fake_RavoProfyle_noPreOpen"}, {"--gamut", "srgb", "--profile", noBackup},
         0x200005, "ERR_PROFILE_RESTORE", "ERR_PROFILE_RESTORE (0x200005"},
        {"kelvctl_st_mode1", {}, {"--mode", "1", "--gamut", "dci-p3", "--profile", goodProfile}, -1, "ERR_GENERAL",
         "ERR_GENERAL (-1)"},
        {"kelvctl_st_gv", {}, {"--mode", "0x12"}, -9, "ERR_GV_DATA_MISSING", "ERR_GV_DATA_MISSING (-9)"},
    };
    for (const StatusRow& row : rows) {
        SCOPED_TRACE(row.scenario);
        KelvctlInstall install(row.scenario, row.siblings);
        std::vector<std::string> args = {"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", kLaptop};
        args.insert(args.end(), row.args.begin(), row.args.end());

        std::vector<std::string> human = args;
        const fs::path csv = install.folder() / "ramps.csv", svg = install.folder() / "ramps.svg";
        human.insert(human.end(), {"--csv", ArgPath(csv), "--svg", ArgPath(svg)});
        const ProcessResult text = install.Run(human);
        EXPECT_EQ(text.exitCode, 1) << text.out << text.err;
        EXPECT_TRUE(Contains(text.out, std::string("status: ") + row.text)) << text.out;
        EXPECT_TRUE(Contains(text.out, "log file: ")) << text.out;
        EXPECT_FALSE(fs::exists(csv)) << "a failed call leaves no CSV";
        EXPECT_FALSE(fs::exists(svg)) << "a failed call leaves no SVG";
        if (row.value == 0x200005) {
            EXPECT_TRUE(Contains(text.out, "from its own backup folder")) << "the restore is explained:\n" << text.out;
        }

        args.push_back("--json");
        const ProcessResult json = install.Run(args);
        EXPECT_EQ(json.exitCode, 1);
        const JsonValue parsed = ParseOutput(json);
        EXPECT_EQ(At(parsed, "status.value").number, static_cast<double>(row.value));
        EXPECT_EQ(At(parsed, "status.name").text, row.name);
        EXPECT_TRUE(At(parsed, "files.csv").is(JsonValue::Kind::Null));
    }
}

// A refused profile's explanation names what kelvctl finds damaged in it.
TEST_F(KelvctlCli, RestoreExplanationNamesTheDamagedTag) {
    const fs::path files = kelvapi::test::FreshFolder("kelvctl_restore_damage_files");
    const fs::path profile = files / "damaged.icc";
    {
        KelvctlInstall maker("kelvctl_restore_maker");
        ASSERT_EQ(maker.Run({"make-profile", "--panel", kLaptop, ArgPath(profile)}).exitCode, 0);
    }
    std::string bytes = kelvapi::test::ReadFileBytes(profile);
    ASSERT_EQ(bytes.compare(132, 4, "desc"), 0);
    for (int i = 0; i < 4; ++i) bytes[136 + i] = static_cast<char>(i == 2 ? 0x40 : 0);  // desc at 16384
    WriteFileBytes(profile, bytes);
    KelvctlInstall install("kelvctl_restore_damage", {"fake_RavoLumora", "fake_RavoProfyle_noPreOpen"});
    const ProcessResult text = install.Run(
        {"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", kLaptop, "--gamut", "srgb", "--profile", ArgPath(profile)});
    EXPECT_EQ(text.exitCode, 1) << text.out << text.err;
    EXPECT_TRUE(Contains(text.out, "(the 'desc' tag (")) << text.out;
    EXPECT_TRUE(Contains(text.out, "lies outside the file")) << text.out;
    EXPECT_TRUE(Contains(text.out, "from its own backup folder")) << text.out;
}

// An RGB profile that is not a display's gets its MHC2 matrix with a warning.
TEST_F(KelvctlCli, RgbProfilesOfAnotherClassAreWarnedOf) {
    KelvctlInstall install("kelvctl_class_warning");
    const fs::path profile = install.folder() / "input.icc";
    ASSERT_EQ(install.Run({"make-profile", "--panel", kLaptop, ArgPath(profile)}).exitCode, 0);
    for (const char* deviceClass : {"scnr", "mntr"}) {
        SCOPED_TRACE(deviceClass);
        std::string bytes = kelvapi::test::ReadFileBytes(profile);
        bytes.replace(12, 4, deviceClass);
        WriteFileBytes(profile, bytes);
        const ProcessResult run =
            install.Run({"gamut", "--panel", kLaptop, "--profile", ArgPath(profile), "--gamut", "srgb", "--dry-run"});
        EXPECT_EQ(Contains(run.err, "is an RGB profile of class 'scnr', not a display profile (mntr)"),
                  std::string(deviceClass) == "scnr")
            << run.err;
    }
}

TEST_F(KelvctlCli, CheckAndGamutReachTheirExports) {
    KelvctlInstall install("kelvctl_check_gamut");
    const fs::path profile = install.folder() / "laptop.icc";
    ASSERT_EQ(install.Run({"make-profile", "--panel", kLaptop, ArgPath(profile)}).exitCode, 0);

    const ProcessResult good = install.Run({"check", ArgPath(profile)});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_TRUE(Contains(good.out, "status: OK (0x0)")) << good.out;

    WriteFileBytes(install.folder() / "short.icc", std::string(100, 'a'));
    const ProcessResult shortFile = install.Run({"check", ArgPath(install.folder() / "short.icc"), "--json"});
    EXPECT_EQ(shortFile.exitCode, 1);
    EXPECT_EQ(At(ParseOutput(shortFile), "status.name").text, "ERR_PROFILE_HEADER");

    const ProcessResult missing = install.Run({"check", ArgPath(install.folder() / "none.icc"), "--json"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(At(ParseOutput(missing), "status.value").number, 0x200001);

    // The colour kernel's test double answers with an all-zero conversion.
    const fs::path matrix = install.folder() / "matrix.txt";
    const ProcessResult gamut = install.Run({"gamut", "--panel", kLaptop, "--profile", ArgPath(profile), "--gamut",
                                             "srgb", "--matrix-out", ArgPath(matrix), "--json"});
    EXPECT_EQ(gamut.exitCode, 0) << gamut.err;
    const JsonValue json = ParseOutput(gamut);
    EXPECT_EQ(At(json, "export").text, "CreateGamutMapping");
    ASSERT_EQ(At(json, "matrix").items.size(), 3u);
    EXPECT_EQ(At(json, "matrix").items[0].items.size(), 4u);
    EXPECT_EQ(At(json, "matrix").items[1].items[1].number, 0.0);
    EXPECT_EQ(kelvapi::test::ReadFileBytes(matrix), "0 0 0 0\n0 0 0 0\n0 0 0 0\n");
}

TEST_F(KelvctlCli, FactoryReadsAndWritesRampCsv) {
    KelvctlInstall install("kelvctl_factory");
    const fs::path out = install.folder() / "out.csv";
    const ProcessResult result = install.Run(
        {"factory", "--panel", kLaptop, "--ramps", ExampleFile("ramps/identity.csv"), "--out", ArgPath(out)});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(Contains(result.out, "input ramps end at:  red 65535")) << result.out;
    const std::string csv = kelvapi::test::ReadFileBytes(out);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "index,red,green,blue");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 257);
}

TEST_F(KelvctlCli, PlotIsWellFormedSvg) {
    KelvctlInstall install("kelvctl_svg");
    const fs::path svg = install.folder() / "nv.svg";
    // Two tables, and a title with characters XML must escape.
    WriteFileBytes(install.folder() / "panel.json",
                   kelvapi::test::ReadFileBytes(ExampleFile("panels/office-srgb.json")));
    std::string panel = kelvapi::test::ReadFileBytes(install.folder() / "panel.json");
    panel.replace(panel.find("sRGB office monitor"), 19, "R&D <lab> \\\"A\\\"");
    WriteFileBytes(install.folder() / "panel.json", panel);
    const ProcessResult result = install.Run({"ramp", "--vendor", "nv", "--kelvin", "3000", "--panel",
                                              ArgPath(install.folder() / "panel.json"), "--svg", ArgPath(svg)});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string text = kelvapi::test::ReadFileBytes(svg);
    EXPECT_EQ(XmlProblem(text), "");
    EXPECT_TRUE(Contains(text, "R&amp;D &lt;lab&gt; &quot;A&quot;"));
    EXPECT_EQ(text.find("<svg"), text.find('\n') + 1);
    std::size_t polylines = 0;
    for (std::size_t at = text.find("<polyline"); at != std::string::npos; at = text.find("<polyline", at + 1)) ++polylines;
    EXPECT_EQ(polylines, 7u) << "three curves per table and the identity";
#if defined(KELVCTL_TEST_XMLLINT)
    const ProcessResult lint = RunProcess(KELVCTL_TEST_XMLLINT, {"--noout", ArgPath(svg)});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
#endif
}

TEST(KelvctlXmlCheck, CatchesBrokenDocuments) {
    EXPECT_EQ(XmlProblem("<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>t &amp; u</a>\n"), "");
    for (const char* bad : {"<a><b></a></b>", "<a>", "<a/><b/>", "<a x=1/>", "<a>&nope;</a>", "text<a/>", ""})
        EXPECT_NE(XmlProblem(bad), "") << bad;
}

struct BadInvocation {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // part of standard error
};

TEST_F(KelvctlCli, BadInvocationsFailClearly) {
    KelvctlInstall install("kelvctl_bad");
    const fs::path folder = install.folder();
    auto write = [&](const char* name, const std::string& text) {
        WriteFileBytes(folder / name, text);
        return ArgPath(folder / name);
    };
    const std::string goodPanel = kelvapi::test::ReadFileBytes(ExampleFile("panels/office-srgb.json"));
    const std::string comma = write("comma.json", "{\n  \"name\": \"x\"\n  \"red\": [1, 2, 3]\n}\n");
    std::string noWhite = goodPanel;
    noWhite.erase(noWhite.find("  \"white\""), noWhite.find("  \"luminance\"") - noWhite.find("  \"white\""));
    const std::string missingWhite = write("no-white.json", noWhite);
    std::string stringY = goodPanel;
    stringY.replace(stringY.find("\"Y\": 0.211316"), 13, "\"Y\": \"0.21\"");
    const std::string textY = write("text-y.json", stringY);
    std::string typo = goodPanel;
    typo.replace(typo.find("\"luminance\""), 11, "\"luminence\"");
    const std::string unknownField = write("typo.json", typo);
    const std::string collinear = write("collinear.json",
                                        "{\"red\": [0.3, 0.3, 0.3], \"green\": [0.3, 0.3, 0.3], \"blue\": [0.1, 0.2, 0.3],"
                                        " \"white\": [0.95, 1, 1.09]}");
    const std::string array = write("array.json", "[1, 2]");
    const auto withTransfer = [&](const char* name, const std::string& member) {
        std::string text = goodPanel;
        text.insert(text.rfind('}'), ", " + member);
        return write(name, text);
    };
    const std::string pqTransfer = withTransfer("pq.json", "\"transfer\": \"pq\"");
    const std::string steepTransfer = withTransfer("steep.json", "\"transfer\": 5");
    const std::string twoTransfers = withTransfer("two.json", "\"gamma\": 2.2, \"transfer\": 2.2");
    std::string shortCsv = "index,red,green,blue\n";
    for (int i = 0; i < 10; ++i) shortCsv += std::to_string(i) + ",0,0,0\n";
    const std::string fewRows = write("short.csv", shortCsv);
    const std::string badValue = write("bad-value.csv", "index,red,green,blue\n0,0,0,0\n1,70000,0,0\n");
    const std::string panel = ExampleFile("panels/office-srgb.json");
    const std::string unwritable = ArgPath(folder / "no-such-folder" / "out.svg");
    const std::vector<std::string> ramp = {"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", panel};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = ramp;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };

    const BadInvocation rows[] = {
        {"no command", {}, 2, "usage: kelvctl"},
        {"unknown command", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {"missing vendor", {"ramp", "--kelvin", "4500", "--panel", panel}, 2, "needs --vendor"},
        {"unknown vendor", {"ramp", "--vendor", "xyz", "--kelvin", "4500", "--panel", panel}, 2, "--vendor must be one of"},
        {"missing kelvin", {"ramp", "--vendor", "win", "--panel", panel}, 2, "needs --kelvin"},
        {"kelvin not a number", {"ramp", "--vendor", "win", "--kelvin", "warm", "--panel", panel}, 2,
         "--kelvin expects a number, found \"warm\""},
        {"kelvin negative", {"ramp", "--vendor", "win", "--kelvin", "-5", "--panel", panel}, 2, "--kelvin must be from 1000 to 25000 K (the engine's range), found -5"},
        {"mode not a number", with({"--mode", "two"}), 2, "--mode expects a whole number"},
        {"engine flag above a byte", with({"--engine-flag", "300"}), 2, "--engine-flag is one byte"},
        {"dc scale not a number", with({"--dc-scale", "dim"}), 2, "--dc-scale expects a number"},
        {"gamut without profile", with({"--gamut", "srgb"}), 2, "give it with --profile FILE"},
        {"unknown gamut", with({"--gamut", "rec2020", "--profile", "x.icc"}), 2, "--gamut must be one of"},
        {"unknown option", with({"--colour", "red"}), 2, "unknown option --colour"},
        {"option twice", with({"--json", "--json"}), 2, "given twice"},
        {"words needs two", with({"--words", "one"}), 2, "--words needs 2 values"},
        {"value looks like an option", with({"--csv", "--json"}), 2, "--csv needs 1 value, found --json"},
        {"empty value", with({"--csv="}), 2, "option --csv needs 1 value"},
        {"flag given a value", with({"--no-backup=1"}), 2, "option --no-backup takes no value"},
        {"stray argument", with({"extra"}), 2, "unexpected argument \"extra\""},
        {"panel missing", {"ramp", "--vendor", "win", "--kelvin", "4500", "--panel", ArgPath(folder / "none.json")}, 3,
         "none.json: cannot open the file"},
        {"panel malformed", {"make-profile", "--panel", comma, "x.icc"}, 3, "comma.json:3:3: malformed JSON: syntax error while parsing object - unexpected string literal"},
        {"panel without white", {"make-profile", "--panel", missingWhite, "x.icc"}, 3, "field \"white\": missing"},
        {"panel Y is text", {"make-profile", "--panel", textY, "x.icc"}, 3, "text-y.json:4: field \"red.Y\": expected a number, found string"},
        {"panel unknown field", {"make-profile", "--panel", unknownField, "x.icc"}, 3, ":8: field \"luminence\": unknown field"},
        {"panel not an object", {"make-profile", "--panel", array, "x.icc"}, 3, "must be a JSON object, found array"},
        {"panel transfer unknown", {"make-profile", "--panel", pqTransfer, "x.icc"}, 3,
         "field \"transfer\": expected \"srgb\" or a gamma from 1.0 to 4.0, found \"pq\""},
        {"panel transfer too steep", {"make-profile", "--panel", steepTransfer, "x.icc"}, 3,
         "field \"transfer\": expected a number from 1.0 to 4.0"},
        {"panel gamma and transfer", {"make-profile", "--panel", twoTransfers, "x.icc"}, 3, "not both"},
        {"panel collinear", {"make-profile", "--panel", collinear, "x.icc"}, 3, "do not span a gamut"},
        {"make-profile without output", {"make-profile", "--panel", panel}, 2, "exactly one OUT.icc"},
        {"check without file", {"check"}, 2, "exactly one FILE"},
        {"check two files", {"check", "a", "b"}, 2, "exactly one FILE"},
        {"factory short csv", {"factory", "--panel", panel, "--ramps", fewRows, "--out", "o.csv"}, 3,
         "short.csv:11: expected 256 ramp rows"},
        {"factory bad value", {"factory", "--panel", panel, "--ramps", badValue, "--out", "o.csv"}, 3,
         "bad-value.csv:3: red value \"70000\" is not a whole number from 0 to 65535"},
        {"factory missing out", {"factory", "--panel", panel, "--ramps", fewRows}, 2, "needs --out"},
        {"gamut missing gamut", {"gamut", "--panel", panel, "--profile", "x.icc"}, 2, "needs --gamut"},
        {"svg not writable", with({"--svg", unwritable}), 3, "out.svg: cannot create the file"},
    };
    for (const BadInvocation& row : rows) {
        SCOPED_TRACE(row.label);
        const ProcessResult result = install.Run(row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, row.message)) << "standard error:\n" << result.err;
    }
    EXPECT_FALSE(fs::exists(folder / "x.icc")) << "a failed make-profile writes nothing";
}

TEST_F(KelvctlCli, MissingLibraryIsReported) {
    const fs::path folder = kelvapi::test::FreshFolder("kelvctl_alone");
    fs::copy_file(kelvapi::test::BinFolder() / KelvctlFileName(), folder / KelvctlFileName());
    const ProcessResult result = RunProcess(folder / KelvctlFileName(), {"check", "x.icc"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(Contains(result.err, "cannot load")) << result.err;
    EXPECT_TRUE(Contains(result.err, "from its own folder")) << result.err;
}

}  // namespace
}  // namespace kelvctl::test
