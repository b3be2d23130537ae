// The panel sources, the loci and the gamma-state file of kelvctl, in
// process: EDID and ICC fixtures written by the tests' own writers, the
// installed real profiles, malformed inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kelvctl/colour/cie_observer.h"
#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/display/display_gamma.h"
#include "tools/kelvctl/panel/edid.h"
#include "tools/kelvctl/panel/edid_source.h"
#include "edid_writer.h"
#include "tools/kelvctl/display/gamma_state.h"
#include "icc_fixture.h"
#include "tools/kelvctl/panel/icc_panel.h"
#include "tools/kelvctl/profile/icc_reader.h"
#include "tools/kelvctl/profile/profile_view.h"
#include "tools/kelvctl/panel/panel.h"
#include "tools/kelvctl/panel/panel_source.h"
#include "tools/kelvctl/io/safe_files.h"
#include "tools/kelvctl/library/kelvapi_library.h"
#include "support/test_files.h"
#include "tools/kelvctl/colour/white_locus.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace kelvctl::test {
namespace {

struct Primaries {
    const char* name;
    double rgbw[4][2];
};

const Primaries kPanels[] = {
    {"sRGB", {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}}},
    {"Display P3", {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}}},
    {"wide, warm white", {{0.7079, 0.2920}, {0.1702, 0.7965}, {0.1314, 0.0459}, {0.3457, 0.3585}}},
    {"odd codes", {{0.6523, 0.3389}, {0.2871, 0.6113}, {0.1523, 0.0635}, {0.3135, 0.3291}}},
};

EdidFixture FixtureOf(const Primaries& p) {
    EdidFixture f{};
    for (int i = 0; i < 2; ++i) {
        f.red[i] = p.rgbw[0][i];
        f.green[i] = p.rgbw[1][i];
        f.blue[i] = p.rgbw[2][i];
        f.white[i] = p.rgbw[3][i];
    }
    return f;
}

void ExpectXy(const Xyz& xyz, const double (&xy)[2], double tolerance, const char* what) {
    const Chromaticity c = ToChromaticity(xyz);
    EXPECT_NEAR(c.x, xy[0], tolerance) << what;
    EXPECT_NEAR(c.y, xy[1], tolerance) << what;
}

// sumTolerance: how far stored numbers (s15Fixed16 in profiles) let the
// primaries' sum stray from the white.
void ExpectPanel(const Panel& panel, const Primaries& p, double tolerance, double sumTolerance = 1e-9) {
    ExpectXy(panel.red, p.rgbw[0], tolerance, "red");
    ExpectXy(panel.green, p.rgbw[1], tolerance, "green");
    ExpectXy(panel.blue, p.rgbw[2], tolerance, "blue");
    ExpectXy(panel.white, p.rgbw[3], tolerance, "white");
    // The record's convention: white at Y = 1, the primaries summing to it.
    EXPECT_NEAR(panel.white.Y, 1.0, 1e-9);
    EXPECT_NEAR(panel.red.Y + panel.green.Y + panel.blue.Y, 1.0, sumTolerance);
    EXPECT_NEAR(panel.red.X + panel.green.X + panel.blue.X, panel.white.X, sumTolerance);
}

std::string InputErrorOf(const std::vector<uint8_t>& bytes) {
    try {
        PanelFromEdidBytes(bytes, "fixture.edid");
    } catch (const InputError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(KelvctlEdid, DecodesThePrimariesWithinTheTenBitQuantisation) {
    for (const Primaries& p : kPanels) {
        SCOPED_TRACE(p.name);
        const PanelSource source = PanelFromEdidBytes(WriteEdid(FixtureOf(p)), "fixture.edid");
        ExpectPanel(source.panel, p, 1e-3);
        EXPECT_EQ(source.kind, "edid");
    }
}

TEST(KelvctlEdid, GammaNamesAndExtensions) {
    struct Row {
        uint8_t gammaByte;
        std::optional<double> gamma;
        std::string monitorName;
        std::string expectedName;
        int extensions;
    };
    const Row rows[] = {
        {120, 2.2, "Kelv 27Q", "Kelv 27Q", 0},
        {0, 1.0, "", "KLV 1234", 1},
        {254, 3.54, "exactly13chrs", "exactly13chrs", 2},
        {0xFF, std::nullopt, "", "KLV 1234", 1},  // the gamma is given in an extension
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expectedName + " " + std::to_string(row.gammaByte));
        EdidFixture f = FixtureOf(kPanels[0]);
        f.gammaByte = row.gammaByte;
        f.monitorName = row.monitorName;
        f.extensionBlocks = row.extensions;
        const std::vector<uint8_t> bytes = WriteEdid(f);
        const EdidInfo info = ParseEdid(bytes, "fixture.edid");
        EXPECT_EQ(info.DisplayName(), row.expectedName);
        EXPECT_EQ(info.extensionBlocks, row.extensions);
        ASSERT_EQ(info.gamma.has_value(), row.gamma.has_value());
        if (row.gamma) {
            EXPECT_NEAR(*info.gamma, *row.gamma, 1e-12);
        }
        EXPECT_EQ(PanelFromEdidBytes(bytes, "x").panel.gamma.has_value(), row.gamma.has_value());
    }
}

TEST(KelvctlEdid, MalformedBlocksAreRefusedByField) {
    const std::vector<uint8_t> good = WriteEdid(FixtureOf(kPanels[0]));
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Row> rows;
    rows.push_back({"short", std::vector<uint8_t>(good.begin(), good.begin() + 100), "a base block needs 128"});
    std::vector<uint8_t> odd = good;
    odd.resize(200);
    rows.push_back({"not whole blocks", odd, "not a whole number of 128-byte blocks"});
    std::vector<uint8_t> header = good;
    header[3] = 0x00;
    FixChecksum(header);
    rows.push_back({"header", header, "bytes 0-7"});
    std::vector<uint8_t> checksum = good;
    checksum[30] ^= 0x10;
    rows.push_back({"checksum", checksum, "checksum (byte 127)"});
    EdidFixture zero = FixtureOf(kPanels[0]);
    zero.white[1] = 0;
    rows.push_back({"white y 0", WriteEdid(zero), "white chromaticity"});
    EdidFixture outside = FixtureOf(kPanels[0]);
    outside.white[0] = 0.70;
    outside.white[1] = 0.25;
    rows.push_back({"white outside", WriteEdid(outside), "not a usable EDID: the white x 0.7002 y 0.2500 lies outside the triangle"});
    EdidFixture collinear = FixtureOf(kPanels[0]);
    collinear.green[0] = 0.395;
    collinear.green[1] = 0.195;
    rows.push_back({"collinear", WriteEdid(collinear), "not a usable EDID: the primaries (bytes 25-34) are collinear: red x 0.6396"});
    EdidFixture twoSteps = FixtureOf(kPanels[0]);
    twoSteps.green[0] = 0.2930;
    twoSteps.green[1] = 0.7090;  // codes 300 and 726: two steps past the line
    rows.push_back({"x + y two steps over 1", WriteEdid(twoSteps), "x + y = 1.0020 > 1, which no colour has"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string message = InputErrorOf(row.bytes);
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_NE(message.find("fixture.edid"), std::string::npos) << message;
    }
}

// What real displays send that the standard does not foresee is read, with
// a warning that says what was taken.
TEST(KelvctlEdid, ReadsWhatDisplaysReallySend) {
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        Primaries expected;
        const char* warning;
    };
    std::vector<Row> rows;
    const std::vector<uint8_t> good = WriteEdid(FixtureOf(kPanels[1]));
    std::vector<uint8_t> doubled = good;
    doubled.insert(doubled.end(), good.begin(), good.end());
    rows.push_back({"dumped twice", doubled, kPanels[1], "byte 126 announces 0 extension blocks, the file holds 1: the blocks past them are ignored"});
    EdidFixture withOne = FixtureOf(kPanels[1]);
    withOne.extensionBlocks = 2;
    std::vector<uint8_t> short1 = WriteEdid(withOne);
    short1.resize(256);
    rows.push_back({"fewer blocks than announced", short1, kPanels[1], "byte 126 announces 2 extension blocks, the file holds 1"});
    Primaries swapped = kPanels[1];
    std::swap(swapped.rgbw[1], swapped.rgbw[2]);
    rows.push_back({"green and blue swapped", WriteEdid(FixtureOf(swapped)), kPanels[1],
                    "the primaries run clockwise in the EDID (red x 0.6797 y 0.3203, green x 0.1504 y 0.0596, blue x 0.2646 "
                    "y 0.6904): taken by their chromaticities, green from the blue slot, blue from the green slot"});
    Primaries edge = kPanels[0];
    edge.rgbw[1][0] = 0.2930;
    edge.rgbw[1][1] = 0.7080;  // codes 300 and 725: one step past the line
    Primaries onLine = edge;
    onLine.rgbw[1][0] = 300.0 / 1025;
    onLine.rgbw[1][1] = 725.0 / 1025;
    rows.push_back({"x + y one step over 1", WriteEdid(FixtureOf(edge)), onLine,
                    "the green primary lies one 10-bit step past x + y = 1; taken as x 0.2927 y 0.7073, on the line"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const PanelSource source = PanelFromEdidBytes(row.bytes, "fixture.edid");
        ExpectPanel(source.panel, row.expected, 1e-3);
        ASSERT_EQ(source.warnings.size(), 1u);
        EXPECT_EQ(source.warnings[0], row.warning);
    }
    EXPECT_TRUE(PanelFromEdidBytes(good, "fixture.edid").warnings.empty());
}

TEST(KelvctlPanelFile, PrimariesRunningClockwiseAreRefused) {
    try {
        ParsePanel(R"({"red": [0.41, 0.21, 0.02], "green": [0.18, 0.07, 0.95], "blue": [0.36, 0.72, 0.12],
                       "white": [0.95, 1, 1.09]})",
                   "p.json");
        ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("p.json: the primaries run clockwise in xy (red x 0.6406 y 0.3281, green x 0.1500"), std::string::npos)
            << error.what();
    }
}

TEST(KelvctlIcc, ColorantsAreTakenBackToThePanelsWhite) {
    for (const Primaries& p : kPanels)
        for (bool v4 : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (v4 ? " v4 with chad" : " v2 without chad"));
            IccFixture fixture = PanelIcc(p.rgbw, v4);
            fixture.luminance = 320;
            const IccPanel icc = PanelFromIcc(WriteIcc(fixture), "fixture.icc");
            ExpectPanel(icc.panel, p, 1e-4, 1e-4);
            EXPECT_EQ(icc.chadUsed, v4);
            ASSERT_TRUE(icc.panel.luminance.has_value());
            EXPECT_NEAR(*icc.panel.luminance, 320, 1e-3);
        }
}

TEST(KelvctlIcc, GammaOnlyForPurePowerCurves) {
    struct Row {
        TrcKind trc;
        double gamma;
        std::optional<double> expected;
    };
    const Row rows[] = {
        {TrcKind::CurvGamma, 2.2, 563 / 256.0},  // u8.8 rounds 2.2
        {TrcKind::CurvGamma, 1.8, 461 / 256.0},
        {TrcKind::ParaGamma, 2.4, 2.4},
        {TrcKind::ParaSrgb, 0, std::nullopt},
        {TrcKind::CurvTable, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.trc));
        IccFixture fixture = PanelIcc(kPanels[0].rgbw, true);
        fixture.trc = row.trc;
        fixture.gamma = row.gamma;
        const Panel panel = PanelFromIcc(WriteIcc(fixture), "fixture.icc").panel;
        ASSERT_EQ(panel.gamma.has_value(), row.expected.has_value());
        if (row.expected) {
            EXPECT_NEAR(*panel.gamma, *row.expected, 2e-5);
        }
        EXPECT_FALSE(panel.luminance.has_value());
    }
}

TEST(KelvctlIcc, MalformedProfilesAreRefused) {
    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const IccFixture base = PanelIcc(kPanels[0].rgbw, true);
    std::vector<Row> rows;
    std::vector<uint8_t> noSignature = WriteIcc(base);
    noSignature[36] = 'x';
    rows.push_back({"signature", noSignature, "'acsp'"});
    IccFixture noGreen = base;
    noGreen.omitGreen = true;
    rows.push_back({"no gXYZ", WriteIcc(noGreen), "no gXYZ tag"});
    IccFixture lab = base;
    lab.pcs = "Lab ";
    rows.push_back({"Lab PCS", WriteIcc(lab), "connection space is not XYZ"});
    IccFixture cmyk = base;
    cmyk.colourSpace = "CMYK";
    rows.push_back({"CMYK", WriteIcc(cmyk), "colour space is not RGB"});
    std::vector<uint8_t> truncated = WriteIcc(base);
    truncated.resize(truncated.size() - 40);
    rows.push_back({"truncated", truncated, "size field"});
    std::vector<uint8_t> pastEnd = WriteIcc(base);
    pastEnd[128 + 4 + 4] = 0x7F;  // the first tag's offset
    rows.push_back({"tag past the end", pastEnd, "outside the profile"});
    rows.push_back({"short", std::vector<uint8_t>(64, 0), "shorter than an ICC header"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            PanelFromIcc(row.bytes, "fixture.icc");
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
}

// Profiles made by others: icc-profiles-free (v2) and colord (v4).
TEST(KelvctlIcc, InstalledProfilesGiveTheirStandardPrimaries) {
    struct Row {
        const char* file;
        Primaries primaries;
        std::optional<double> gamma;
    };
    const Row rows[] = {
        {"/sRGB.icc", kPanels[0], std::nullopt},
        {"/colord/AdobeRGB1998.icc", {"Adobe RGB", {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, {0.3127, 0.3290}}}, 563 / 256.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = std::string(KELVCTL_TEST_ICC_DIR) + row.file;
        if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed";
        const Panel panel = PanelFromIccFile(path).panel;
        ExpectPanel(panel, row.primaries, 2e-3, 2e-3);
        ASSERT_EQ(panel.gamma.has_value(), row.gamma.has_value());
        if (row.gamma) {
            EXPECT_NEAR(*panel.gamma, *row.gamma, 1e-3);
        }
    }
}

// show and diff read any file that has a header and 'acsp'; a size field
// that ends inside the header must not take the ID computation outside the
// bytes it copies.
TEST(KelvctlIccReader, SizeFieldInsideTheHeaderIsReadWithoutOverrun) {
    for (uint32_t declared : {0u, 40u, 60u, 90u, 132u, 5000u}) {
        SCOPED_TRACE(declared);
        std::string bytes(132, '\0');
        for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(declared >> (24 - 8 * i));
        bytes.replace(36, 4, "acsp");
        const IccProfile profile = ReadIccProfile(bytes, "short.icc");
        EXPECT_EQ(profile.declaredSize, declared);
        EXPECT_EQ(profile.computedId.size(), 32u);
        EXPECT_TRUE(profile.tags.empty());
    }
}

void PutBe32(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A profile whose one tag is an mluc of ASCII texts, each with its
// language and country ("enUS").
std::string MlucProfile(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string tag = "mluc" + std::string(12, '\0');
    PutBe32(tag, 8, static_cast<uint32_t>(records.size()));
    PutBe32(tag, 12, 12);
    std::string texts;
    const std::size_t textsStart = 16 + 12 * records.size();
    for (const auto& record : records) {
        std::string entry = record.first + std::string(8, '\0');
        PutBe32(entry, 4, static_cast<uint32_t>(2 * record.second.size()));
        PutBe32(entry, 8, static_cast<uint32_t>(textsStart + texts.size()));
        tag += entry;
        for (char c : record.second) texts += std::string(1, '\0') + c;
    }
    tag += texts;
    std::string bytes(144, '\0');
    PutBe32(bytes, 0, static_cast<uint32_t>(bytes.size() + tag.size()));
    bytes.replace(36, 4, "acsp");
    PutBe32(bytes, 128, 1);
    bytes.replace(132, 4, "desc");
    PutBe32(bytes, 136, 144);
    PutBe32(bytes, 140, static_cast<uint32_t>(tag.size()));
    return bytes + tag;
}

// Field names are the keys of show's JSON and what diff matches: two
// records of one language keep a name each, so neither hides the other.
TEST(KelvctlIccReader, RepeatedLanguageRecordsKeepANameEach) {
    const IccProfile profile =
        ReadIccProfile(MlucProfile({{"enUS", "Office"}, {"deDE", "Buero"}, {"enUS", "Laptop"}}), "mluc.icc");
    ASSERT_EQ(profile.tags.size(), 1u);
    const std::vector<TagField>& fields = profile.tags[0].fields;
    ASSERT_EQ(fields.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {{"en-US", "Office"}, {"de-DE", "Buero"}, {"en-US 2", "Laptop"}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].first);
        EXPECT_EQ(fields[i].text, expected[i].second);
    }
}

// A profile of one tag, for the readers of single tag types.
std::string OneTagProfile(const std::string& signature, const std::string& tag) {
    std::string bytes(144, '\0');
    PutBe32(bytes, 0, static_cast<uint32_t>(bytes.size() + tag.size()));
    bytes.replace(8, 4, std::string("\x04\x30\x00\x00", 4));
    bytes.replace(36, 4, "acsp");
    PutBe32(bytes, 24, 2026u << 16 | 12u);  // 2026-12-31 10:20:30
    PutBe32(bytes, 28, 31u << 16 | 10u);
    PutBe32(bytes, 32, 20u << 16 | 30u);
    PutBe32(bytes, 128, 1);
    bytes.replace(132, 4, signature);
    PutBe32(bytes, 136, 144);
    PutBe32(bytes, 140, static_cast<uint32_t>(tag.size()));
    return bytes + tag;
}

std::string Utf16Be(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string(1, '\0') + c;
    return out;
}

// diff names every header field whose bytes differ, even where the decoded
// values read alike; show prints them all.
TEST(KelvctlIccReader, EveryHeaderFieldIsShownAndCompared) {
    const std::string base = MlucProfile({{"enUS", "Office"}});
    struct Row {
        const char* field;
        std::size_t at;
        std::string bytes;
        const char* shown;  // in show's line of that field
    };
    const Row rows[] = {
        {"rendering intent", 64, std::string("\0\0\0\1", 4), "media-relative colorimetric (1)"},
        {"flags", 44, std::string("\0\0\0\3", 4), "0x00000003: embedded, not to be used independently"},
        {"device manufacturer", 48, "KELV", "KELV"},
        {"device model", 52, "P314", "P314"},
        {"creator", 80, "ravo", "ravo"},
        {"preferred CMM", 4, "lcms", "lcms"},
        {"primary platform", 40, "MSFT", "MSFT"},
        {"device attributes", 56, std::string("\0\0\0\0\0\0\0\2", 8), "reflective, matte"},
        {"PCS illuminant", 68, std::string("\0\0\xF6\xD6", 4), "0.9642"},
        {"reserved", 120, "junk", "6a756e6b"},
        {"device manufacturer", 48, std::string("AP\1L", 4), "AP?L"},
    };
    const IccProfile before = ReadIccProfile(base, "a.icc");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.field) + " " + row.shown);
        std::string changed = base;
        changed.replace(row.at, row.bytes.size(), row.bytes);
        const IccProfile after = ReadIccProfile(changed, "b.icc");
        const ProfileDifference difference = CompareProfiles(before, after);
        EXPECT_FALSE(difference.same());
        ASSERT_EQ(difference.header.size(), 1u);
        EXPECT_EQ(difference.header[0].name, row.field);
        const std::string report = ShowReport(after, "b.icc");
        const std::size_t line = report.find(std::string("\n") + row.field + ": ");
        ASSERT_NE(line, std::string::npos) << report;
        EXPECT_NE(report.substr(line, report.find('\n', line + 1) - line).find(row.shown), std::string::npos) << report;
    }
    // The same byte changed in one and then in both: only differences count.
    std::string manufacturer = base;
    manufacturer.replace(48, 4, std::string("AP\2L", 4));
    std::string otherManufacturer = base;
    otherManufacturer.replace(48, 4, std::string("AP\1L", 4));
    const ProfileDifference unprintable =
        CompareProfiles(ReadIccProfile(manufacturer, "a.icc"), ReadIccProfile(otherManufacturer, "b.icc"));
    ASSERT_EQ(unprintable.header.size(), 1u);
    EXPECT_EQ(unprintable.header[0].before->text, "4150024c");
    EXPECT_TRUE(CompareProfiles(before, ReadIccProfile(base, "c.icc")).same());
}

TEST(KelvctlIccReader, DatesTagPlacesChrmAndMetaAreReadForWhatTheyAre) {
    const IccProfile dated = ReadIccProfile(OneTagProfile("desc", MlucProfile({}).substr(144)), "d.icc");
    EXPECT_TRUE(dated.dateValid);
    EXPECT_EQ(dated.created, "2026-12-31 10:20:30");
    std::string badDate = OneTagProfile("desc", MlucProfile({}).substr(144));
    PutBe32(badDate, 24, 2560u << 16 | 4299u);
    const IccProfile undated = ReadIccProfile(badDate, "d.icc");
    EXPECT_FALSE(undated.dateValid);
    EXPECT_EQ(undated.created.rfind("not a valid date (year 2560, month 4299", 0), 0u) << undated.created;

    std::string inHeader = OneTagProfile("desc", MlucProfile({}).substr(144));
    PutBe32(inHeader, 136, 40);
    const IccProfile header = ReadIccProfile(inHeader, "h.icc");
    ASSERT_EQ(header.tags.size(), 1u);
    EXPECT_EQ(header.tags[0].problem, "the tag's data starts inside the 128-byte header");

    std::string chrm = "chrm" + std::string(4, '\0') + std::string("\0\3\0\1", 4);
    for (double value : {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}) {
        std::string number(4, '\0');
        PutBe32(number, 0, static_cast<uint32_t>(std::lround(value * 65536)));
        chrm += number;
    }
    const IccProfile colorants = ReadIccProfile(OneTagProfile("chrm", chrm), "c.icc");
    ASSERT_EQ(colorants.tags.size(), 1u);
    const std::vector<TagField>& c = colorants.tags[0].fields;
    ASSERT_EQ(c.size(), 4u) << colorants.tags[0].problem;
    EXPECT_EQ(c[0].text, "ITU-R BT.709");
    EXPECT_EQ(c[2].name, "channel 2 xy");
    EXPECT_NEAR(c[2].numbers[0], 0.30, 1e-4);
    EXPECT_NEAR(c[2].numbers[1], 0.60, 1e-4);

    // dict: two records of 16 bytes, strings after them.
    std::string dict = "dict" + std::string(4, '\0');
    std::string count(8, '\0');
    PutBe32(count, 0, 2);
    PutBe32(count, 4, 16);
    dict += count;
    const std::pair<std::string, std::string> entries[] = {{"MODEL", "P314"}, {"CALIBRATED", "2026"}};
    std::string strings;
    const std::size_t stringsAt = 16 + 2 * 16;
    std::string records;
    for (const auto& entry : entries) {
        std::string record(16, '\0');
        PutBe32(record, 0, static_cast<uint32_t>(stringsAt + strings.size()));
        PutBe32(record, 4, static_cast<uint32_t>(2 * entry.first.size()));
        strings += Utf16Be(entry.first);
        PutBe32(record, 8, static_cast<uint32_t>(stringsAt + strings.size()));
        PutBe32(record, 12, static_cast<uint32_t>(2 * entry.second.size()));
        strings += Utf16Be(entry.second);
        records += record;
    }
    const IccProfile meta = ReadIccProfile(OneTagProfile("meta", dict + records + strings), "m.icc");
    ASSERT_EQ(meta.tags.size(), 1u);
    const std::vector<TagField>& m = meta.tags[0].fields;
    ASSERT_EQ(m.size(), 2u) << meta.tags[0].problem;
    EXPECT_EQ(m[0].name, "MODEL");
    EXPECT_EQ(m[0].text, "P314");
    EXPECT_EQ(m[1].name, "CALIBRATED");
    EXPECT_EQ(m[1].text, "2026");
}

TEST(KelvctlPanelFile, XyYAndTransfer) {
    const Panel xyY = ParsePanel(
        R"({"red": {"x": 0.64, "y": 0.33, "Y": 0.2126}, "green": [0.3576, 0.7152, 0.1192],
            "blue": {"X": 0.1805, "Y": 0.0722, "Z": 0.9505}, "white": {"x": 0.3127, "y": 0.3290, "Y": 1},
            "transfer": 2.4})",
        "p.json");
    EXPECT_NEAR(xyY.red.X, 0.64 / 0.33 * 0.2126, 1e-12);
    EXPECT_NEAR(xyY.red.Z, 0.03 / 0.33 * 0.2126, 1e-12);
    EXPECT_NEAR(xyY.white.Z, 0.3583 / 0.3290, 1e-12);
    ASSERT_TRUE(xyY.gamma.has_value());
    EXPECT_EQ(*xyY.gamma, 2.4);

    const std::string colours = R"("green": [0.36, 0.72, 0.12], "blue": [0.18, 0.07, 0.95], "white": [0.95, 1, 1.09])";
    EXPECT_FALSE(ParsePanel(R"({"red": [0.41, 0.21, 0.02], "transfer": "srgb", )" + colours + "}", "p").gamma.has_value());
    struct Bad {
        std::string red;
        std::string extra;
        const char* message;
    };
    const Bad bad[] = {
        {R"({"x": 0.64, "y": 0.33})", "", "missing member Y"},
        {R"({"x": 0.8, "y": 0.33, "Y": 0.2})", "", "must be a chromaticity"},
        {R"({"x": 0.64, "y": 0.33, "Y": 0})", "", "Y must be greater than 0"},
        {R"({"x": 0.64, "y": 0.33, "Y": 0.2, "Z": 1})", "", "unknown member"},
        {"[0.41, 0.21, 0.02]", R"("transfer": "pq", )", "expected \"srgb\" or a gamma from 1.0 to 4.0"},
        {"[0.41, 0.21, 0.02]", R"("transfer": 9, )", "from 1.0 to 4.0"},
        {"[0.41, 0.21, 0.02]", R"("transfer": 2.2, "gamma": 2.2, )", "not both"},
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.message);
        try {
            ParsePanel("{\"red\": " + row.red + ", " + row.extra + colours + "}", "p.json");
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
}

// Primaries as on a datasheet, chromaticity alone: their Y are those that
// add up to the white (sRGB's are the familiar 0.2126, 0.7152, 0.0722).
TEST(KelvctlPanelFile, PrimariesAsXyTakeTheirYFromTheWhite) {
    const std::string srgb = R"("red": {"x": 0.64, "y": 0.33}, "green": {"x": 0.30, "y": 0.60}, "blue": {"x": 0.15, "y": 0.06})";
    const Panel panel = ParsePanel("{" + srgb + R"(, "white": {"x": 0.3127, "y": 0.3290, "Y": 1}})", "p.json");
    EXPECT_NEAR(panel.red.Y, 0.2126, 5e-4);
    EXPECT_NEAR(panel.green.Y, 0.7152, 5e-4);
    EXPECT_NEAR(panel.blue.Y, 0.0722, 5e-4);
    EXPECT_NEAR(panel.red.X + panel.green.X + panel.blue.X, panel.white.X, 1e-12);
    EXPECT_NEAR(panel.red.Z + panel.green.Z + panel.blue.Z, panel.white.Z, 1e-12);
    EXPECT_NEAR(panel.red.X / (panel.red.X + panel.red.Y + panel.red.Z), 0.64, 1e-12);

    struct Bad {
        std::string text;
        const char* message;
    };
    const Bad bad[] = {
        {R"({"red": {"x": 0.64, "y": 0.33}, "green": [0.36, 0.72, 0.12], "blue": {"x": 0.15, "y": 0.06},
            "white": [0.95, 1, 1.09]})",
         "p.json:1: field \"red\": missing member Y"},
        {"{" + srgb + R"(, "white": {"x": 0.3127, "y": 0.3290}})", "field \"white\": missing member Y (the white needs its Y"},
        {"{" + srgb + R"(,
            "white": {"x": 0.15, "y": 0.5, "Y": 1}})", "white lies outside the triangle"},
        {R"({"red": {"x": 0.2, "y": 0.2}, "green": {"x": 0.3, "y": 0.3}, "blue": {"x": 0.4, "y": 0.4},
            "white": [0.95, 1, 1.09]})",
         "collinear"},
        {"{\"red\": [0.41, 0.21, 0.02],\n \"red\": [0.41, 0.21, 0.02]}", "p.json:2:2: malformed JSON: duplicate member \"red\""},
        {"{\"red\": {\"X\": 0.41, \"X\": 0.2}}", "duplicate member \"X\""},
        {"{\"red\": \"\xff\"}", "malformed JSON"},
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.message);
        try {
            ParsePanel(row.text, "p.json");
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
    }
}

#if defined(_WIN32)
// This test program runs with the system's ANSI code page (no UTF-8 manifest,
// unlike kelvctl.exe): a name that code page cannot spell reaches the library
// by its short name, or is refused with a reason.
TEST(KelvctlLibraryPath, LegacyCodePageGetsTheShortName) {
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8 here";
    const fs::path folder = kelvapi::test::FreshFolder("kelvctl_library_path");
    const fs::path file = folder / fs::u8path(u8"\u0436.icc");
    kelvapi::test::WriteFileBytes(file, "x");
    const std::string utf8 = file.u8string();
    const std::string handed = LibraryPathArgument(utf8);
    EXPECT_NE(handed, utf8);
    for (char c : handed) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << handed;
    const DWORD attributes = GetFileAttributesA(handed.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << handed << " does not name the file";
    EXPECT_EQ(LibraryPathArgument((folder / "plain.icc").u8string()), (folder / "plain.icc").u8string());
    try {
        LibraryPathArgument((folder / fs::u8path(u8"\u0436-missing.icc")).u8string());
        ADD_FAILURE() << "a name without a short name was handed on";
    } catch (const InputError& error) {
        EXPECT_NE(std::string(error.what()).find("ANSI code page"), std::string::npos) << error.what();
    }
}
#endif

TEST(KelvctlLocus, CctAndDuvOfKnownWhites) {
    for (double kelvin : {1000.0, 1850.0, 2700.0, 4000.0, 6500.0, 9300.0, 14000.0}) {
        SCOPED_TRACE(kelvin);
        const CctDuv onLocus = CctAndDuv(PlanckianXy(kelvin));
        EXPECT_NEAR(onLocus.cct, kelvin, kelvin * 1e-4);
        EXPECT_NEAR(onLocus.duv, 0.0, 1e-6);
        // Moved off the locus at a right angle, towards larger v (u falls as
        // the temperature rises): the distance comes back with its sign.
        const Uv uv = PlanckianUv(kelvin), ahead = PlanckianUv(kelvin * 1.001);
        const double tu = ahead.u - uv.u, tv = ahead.v - uv.v, length = std::hypot(tu, tv);
        const Uv above = {uv.u + 0.004 * tv / length, uv.v - 0.004 * tu / length};
        const CctDuv off = CctAndDuv(XyFromUv(above));
        EXPECT_NEAR(off.duv, 0.004, 2e-5);
        EXPECT_NEAR(off.cct, kelvin, kelvin * 2e-3);
    }
    // D65 is about 6504 K, 0.0032 above the locus.
    const CctDuv d65 = CctAndDuv({0.3127, 0.3290});
    EXPECT_NEAR(d65.cct, 6504, 5);
    EXPECT_NEAR(d65.duv, 0.0032, 2e-4);
}

TEST(KelvctlLocus, EngineTargetIsContinuousAndHitsD65) {
    const TargetWhite d65 = EngineTargetWhite(6500);
    EXPECT_DOUBLE_EQ(d65.xy.x, 0.3127);
    EXPECT_DOUBLE_EQ(d65.xy.y, 0.3290);
    for (double edge : {5000.0, 6500.0}) {
        SCOPED_TRACE(edge);
        const Uv below = UvFromXy(EngineTargetWhite(edge - 0.01).xy), above = UvFromXy(EngineTargetWhite(edge + 0.01).xy);
        EXPECT_LT(UvDistance(below, above), 1e-6);
    }
    EXPECT_STREQ(EngineTargetWhite(3000).locus, "planckian");
    EXPECT_STREQ(EngineTargetWhite(5800).locus, "blend");
    EXPECT_STREQ(EngineTargetWhite(9000).locus, "daylight");
    EXPECT_NEAR(UvDistance(UvFromXy(EngineTargetWhite(500).xy), PlanckianUv(1000)), 0.0, 1e-12);  // clamped
}

TEST(KelvctlLocus, SpectralLocusFromTheObserver) {
    EXPECT_EQ(Cie1931Observer().size(), 95u);
    struct Row {
        int nm;
        double x, y;
    };
    // Chromaticities of the CIE 1931 tables.
    const Row rows[] = {{380, 0.1741, 0.0050}, {480, 0.0913, 0.1327}, {520, 0.0743, 0.8338}, {580, 0.5125, 0.4866}, {700, 0.7347, 0.2653}};
    const std::vector<SpectralPoint> locus = SpectralLocus(380, 700);
    ASSERT_EQ(locus.size(), 65u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nm);
        const SpectralPoint& p = locus[static_cast<std::size_t>((row.nm - 380) / 5)];
        EXPECT_EQ(p.nm, row.nm);
        EXPECT_NEAR(p.xy.x, row.x, 1e-4);
        EXPECT_NEAR(p.xy.y, row.y, 1e-4);
    }
}

TEST(KelvctlGammaState, CsvRoundTripAndDamagedFiles) {
    GammaRamp ramp = IdentityGammaRamp(1024);
    ramp.channel[2][1023] = 40000;
    EXPECT_EQ(MaxGammaDifference(ParseGammaCsv(GammaCsv(ramp), "s.csv"), ramp), 0);
    for (const char* text : {"index,red,green,blue\n0,0,0,0\n2,1,1,1\n", "0,0,0,0\n1,70000,0,0\n", "0,0,0\n1,1,1\n",
                             "0,0,0,0\n1,1,1,x\n", ""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseGammaCsv(text, "s.csv"), InputError);
    }
}

TEST(KelvctlGammaState, ResamplingKeepsTheShape) {
    const GammaRamp identity256 = IdentityGammaRamp(256);
    for (std::size_t size : {1024u, 4096u, 17u}) {
        SCOPED_TRACE(size);
        EXPECT_LE(MaxGammaDifference(ResampleGammaRamp(identity256, size), IdentityGammaRamp(size)), 1);
    }
    EXPECT_EQ(SafeFileKey("x11-:0.0/../eDP-1"), "x11-_0.0_.._eDP-1");
    EXPECT_EQ(SafeFileKey(".."), "_..");
}

#if !defined(_WIN32)
// A connector folder as the kernel lays it out: status and edid.
void Connector(const fs::path& root, const std::string& name, const std::string& status, const std::vector<uint8_t>& edid) {
    fs::create_directories(root / name);
    kelvapi::test::WriteFileBytes(root / name / "status", status + "\n");
    kelvapi::test::WriteFileBytes(root / name / "edid", std::string(edid.begin(), edid.end()));
}

TEST(KelvctlEdidSource, ConnectedDisplaysOfTheDrmFolder) {
    const fs::path root = kelvapi::test::FreshFolder("kelvctl_drm");
    Connector(root, "card0-eDP-1", "connected", WriteEdid(FixtureOf(kPanels[1])));
    Connector(root, "card0-HDMI-A-1", "disconnected", WriteEdid(FixtureOf(kPanels[0])));
    Connector(root, "card0-DP-1", "connected", {});  // a connector that reports nothing
    fs::create_directories(root / "card0-DP-2");
    ASSERT_EQ(mkfifo((root / "card0-DP-2" / "edid").c_str(), 0600), 0);  // never read: it would block
    kelvapi::test::WriteFileBytes(root / "card0-DP-2" / "status", "connected\n");
    Connector(root, "card1-DP-3", "connected", WriteEdid(FixtureOf(kPanels[2])));

    const std::vector<ConnectedEdid> found = FindConnectedEdidsIn(root.string());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].connector, "card0-eDP-1");
    EXPECT_EQ(found[1].connector, "card1-DP-3");
    ExpectPanel(PanelFromEdidBytes(found[1].bytes, found[1].origin).panel, kPanels[2], 1e-3);
}

// X drivers name the kernel's connectors their own way; an output finds its
// DRM EDID under each spelling, and no guess is made between two cards.
TEST(KelvctlDrmFolder, OutputNamesFindTheirConnector) {
    const std::vector<ConnectedEdid> found = {
        {"card0-eDP-1", "a", {}}, {"card1-HDMI-A-1", "b", {}}, {"card0-DP-2", "c", {}}, {"card1-DP-2", "d", {}}};
    const struct {
        const char* output;
        const char* origin;  // empty: none
    } rows[] = {
        {"eDP-1", "a"}, {"eDP1", "a"}, {"HDMI-A-1", "b"}, {"HDMI-1", "b"}, {"HDMI1", "b"},
        {"DP-2", "c"},  // an exact name: the first card's
        {"DP2", ""},    // loose, and on two cards
        {"DP-3", ""},   {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        const std::optional<ConnectedEdid> match = MatchConnectedEdid(found, row.output);
        EXPECT_EQ(match ? match->origin : std::string(), row.origin);
    }
}

TEST(KelvctlRegularFile, RefusesWhatIsNotARegularFile) {
    const fs::path folder = kelvapi::test::FreshFolder("kelvctl_regular");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const fs::path& path : {folder / "fifo", folder}) {
        SCOPED_TRACE(path.string());
        try {
            ReadRegularFile(path.string(), 1024);
            ADD_FAILURE() << "accepted";
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
        }
    }
    kelvapi::test::WriteFileBytes(folder / "big", std::string(2000, 'x'));
    EXPECT_THROW(ReadRegularFile((folder / "big").string(), 1024), InputError);
    kelvapi::test::WriteFileBytes(folder / "exact", std::string(1024, 'x'));
    EXPECT_EQ(ReadRegularFile((folder / "exact").string(), 1024).size(), 1024u);
}

// Files of /sys and /proc report a size other than what they hold (an EDID
// file says 0 or 4096): they are read to their end.
TEST(KelvctlRegularFile, ReadsToTheEndWhateverSizeIsReported) {
    struct stat info {};
    ASSERT_EQ(stat("/proc/self/status", &info), 0);
    ASSERT_EQ(info.st_size, 0) << "this system's /proc reports sizes";
    const std::string status = ReadRegularFile("/proc/self/status", 1 << 20);
    EXPECT_NE(status.find("Pid:"), std::string::npos) << status;
}
#endif

}  // namespace
}  // namespace kelvctl::test
