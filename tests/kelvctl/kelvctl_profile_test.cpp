// The profiles 'kelvctl make-profile' writes, read back by independent
// readers: Little CMS and exiftool.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "tools/kelvctl/colour/colorimetry.h"
#include "tools/kelvctl/profile/icc_writer.h"
#include "kelvctl_fixture.h"
#include "tools/kelvctl/panel/panel.h"
#include "support/test_files.h"

namespace kelvctl::test {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile Open(const std::string& bytes) {
    return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

std::string Description(cmsHPROFILE profile) {
    char text[256] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof(text));
    return text;
}

// RGB (0..1) through the profile to XYZ relative to D50.
cmsCIEXYZ ToXyz(cmsHPROFILE profile, double r, double g, double b) {
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double rgb[3] = {r, g, b};
    cmsCIEXYZ out = {};
    if (transform != nullptr) {
        cmsDoTransform(transform, rgb, &out, 1);
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(xyz);
    return out;
}

class MadeProfile : public ::testing::TestWithParam<const char*> {};

TEST_P(MadeProfile, LittleCmsReadsWhatThePanelSays) {
    const Panel panel = LoadPanel(ExampleFile(std::string("panels/") + GetParam()));
    const std::string bytes = BuildDisplayProfile(panel, std::time(nullptr));
    ASSERT_EQ(bytes.size() % 4, 0u);
    const Profile profile = Open(bytes);
    ASSERT_TRUE(profile) << "Little CMS refuses the profile";
    EXPECT_NEAR(cmsGetProfileVersion(profile.get()), 4.3, 1e-9);
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigXYZData);
    EXPECT_TRUE(cmsIsMatrixShaper(profile.get()));
    EXPECT_EQ(Description(profile.get()), panel.name);

    // White maps onto the PCS white, primaries onto the panel's own
    // chromaticities once adapted back from D50.
    const cmsCIEXYZ white = ToXyz(profile.get(), 1, 1, 1);
    EXPECT_NEAR(white.X, 0.9642, 2e-3);
    EXPECT_NEAR(white.Y, 1.0, 2e-3);
    EXPECT_NEAR(white.Z, 0.8249, 2e-3);
    const Chromaticity panelWhite = ToChromaticity(panel.white);
    const std::optional<Mat3> back = BradfordAdaptation(kD50, Vec3{panelWhite.x / panelWhite.y, 1.0,
                                                               (1 - panelWhite.x - panelWhite.y) / panelWhite.y});
    ASSERT_TRUE(back);
    const Xyz* primaries[3] = {&panel.red, &panel.green, &panel.blue};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const cmsCIEXYZ d50 = ToXyz(profile.get(), c == 0, c == 1, c == 2);
        const Vec3 adapted = Multiply(*back, Vec3{d50.X, d50.Y, d50.Z});
        const Chromaticity got = ToChromaticity({adapted[0], adapted[1], adapted[2]});
        const Chromaticity want = ToChromaticity(*primaries[c]);
        EXPECT_NEAR(got.x, want.x, 2e-3);
        EXPECT_NEAR(got.y, want.y, 2e-3);
    }
    // sRGB tone curve: 50 % drive is 21.4 % light.
    const cmsToneCurve* red = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(red, 0.5f), 0.2140f, 1e-3f);
    const cmsCIEXYZ* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigLuminanceTag));
    ASSERT_NE(lumi, nullptr);
    EXPECT_NEAR(lumi->Y, *panel.luminance, 0.01);
    for (cmsTagSignature colorant : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
        const cmsCIEXYZ* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), colorant));
        ASSERT_NE(xyz, nullptr);
        EXPECT_GE(xyz->Z, 0.0) << "Windows rejects negative colorants";
    }
}

INSTANTIATE_TEST_SUITE_P(ExamplePanels, MadeProfile,
                         ::testing::Values("laptop-display-p3.json", "office-srgb.json", "wide-gamut-monitor.json",
                                           "datasheet-xy.json"));

TEST(MadeProfileOptions, GammaPanelGetsAPowerCurveAndDefaultLuminance) {
    Panel panel = LoadPanel(ExampleFile("panels/office-srgb.json"));
    panel.gamma = 2.2;
    panel.luminance.reset();
    const Profile profile = Open(BuildDisplayProfile(panel, 0));
    ASSERT_TRUE(profile);
    const cmsToneCurve* green = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigGreenTRCTag));
    ASSERT_NE(green, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(green, 0.5f), std::pow(0.5f, 2.2f), 1e-3f);
    const cmsCIEXYZ* lumi = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigLuminanceTag));
    ASSERT_NE(lumi, nullptr);
    EXPECT_NEAR(lumi->Y, 80.0, 0.01);
}

// The file kelvctl writes, through the strictest packaged reader.
TEST(MadeProfileFile, ExiftoolReadsItWithoutWarnings) {
    const std::filesystem::path folder = kelvapi::test::FreshFolder("kelvctl_exiftool");
    const std::string file = (folder / "wide.icc").string();
    const ProcessResult made = RunBuilt({"make-profile", "--panel", ExampleFile("panels/wide-gamut-monitor.json"), file});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Profile profile(cmsOpenProfileFromFile(file.c_str(), "r"));
    ASSERT_TRUE(profile);

    const ProcessResult exif = RunProcess(KELVCTL_TEST_EXIFTOOL, {"-a", "-u", "-G1", "-s", file});
    ASSERT_EQ(exif.exitCode, 0) << exif.err;
    EXPECT_EQ(exif.out.find("Warning"), std::string::npos) << exif.out;
    for (const char* line : {"ProfileVersion                  : 4.3.0", "ProfileClass                    : Display Device Profile",
                             "ProfileDescription              : Wide-gamut monitor", "Luminance                       : 0 350 0",
                             "ProfileFileSignature            : acsp"})
        EXPECT_NE(exif.out.find(line), std::string::npos) << line << "\n" << exif.out;
}

// show and diff against Little CMS's reading of the same profile: a made
// profile after the library wrote the sRGB gamut into it.
class ProfileReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real siblings are not built";
        const std::filesystem::path folder = kelvapi::test::FreshFolder("kelvctl_read_back");
        made_ = (folder / "made.icc").string();
        edited_ = (folder / "edited.icc").string();
        const std::string panel = ExampleFile("panels/laptop-display-p3.json");
        ASSERT_EQ(RunBuilt({"make-profile", "--panel", panel, made_}).exitCode, 0);
        const ProcessResult gamut =
            RunBuilt({"gamut", "--panel", panel, "--profile", made_, "--gamut", "srgb", "--out", edited_, "--json"});
        ASSERT_EQ(gamut.exitCode, 0) << gamut.err;
        matrix_ = ParseOutput(gamut).Find("matrix") ? *ParseOutput(gamut).Find("matrix") : JsonValue();
    }
    ScratchBackupStore store_{"kelvctl_read_back_store"};
    std::string made_, edited_;
    JsonValue matrix_;
};

const JsonValue& Tag(const JsonValue& show, const std::string& signature) {
    for (const JsonValue& tag : At(show, "tags").items)
        if (At(tag, "signature").text == signature) return tag;
    ADD_FAILURE() << "no tag " << signature;
    static const JsonValue none;
    return none;
}

void ExpectXyz(const JsonValue& tag, const cmsCIEXYZ* xyz) {
    ASSERT_NE(xyz, nullptr);
    const JsonValue& numbers = At(tag, "fields.XYZ");
    ASSERT_EQ(numbers.items.size(), 3u);
    EXPECT_NEAR(numbers.items[0].number, xyz->X, 1e-6);
    EXPECT_NEAR(numbers.items[1].number, xyz->Y, 1e-6);
    EXPECT_NEAR(numbers.items[2].number, xyz->Z, 1e-6);
}

std::string Hex(const cmsUInt8Number* bytes) {
    char text[33] = {};
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

TEST_F(ProfileReadBack, ShowReadsWhatLittleCmsReads) {
    const ProcessResult result = RunBuilt({"show", edited_, "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const JsonValue show = ParseOutput(result);
    const Profile profile(cmsOpenProfileFromFile(edited_.c_str(), "r"));
    ASSERT_TRUE(profile);
    char version[16];
    std::snprintf(version, sizeof(version), "%.1f", cmsGetProfileVersion(profile.get()));
    EXPECT_EQ(At(show, "header.version").text.substr(0, 3), version);
    EXPECT_EQ(At(show, "header.class").text, "mntr");
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigDisplayClass);
    EXPECT_EQ(At(show, "header.colourSpace").text, "RGB ");
    EXPECT_EQ(At(show, "header.fileSize").number, static_cast<double>(kelvapi::test::ReadFileBytes(edited_).size()));
    EXPECT_EQ(At(show, "tags").items.size(), static_cast<std::size_t>(cmsGetTagCount(profile.get())));
    EXPECT_EQ(At(Tag(show, "desc"), "fields.en-US").text, Description(profile.get()));
    ExpectXyz(Tag(show, "wtpt"), static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigMediaWhitePointTag)));
    ExpectXyz(Tag(show, "lumi"), static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigLuminanceTag)));
    ExpectXyz(Tag(show, "rXYZ"), static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigRedColorantTag)));
    ExpectXyz(Tag(show, "gXYZ"), static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigGreenColorantTag)));
    ExpectXyz(Tag(show, "bXYZ"), static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigBlueColorantTag)));
    const cmsToneCurve* red = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(At(Tag(show, "rTRC"), "fields.value at 50%").number, cmsEvalToneCurveFloat(red, 0.5f), 1e-4);

    // The profile ID as Little CMS reads it, and the MD5 of the file with
    // flags, intent and ID zeroed as md5sum computes it (Little CMS's own
    // computation hashes its re-serialised profile, not the file).
    cmsUInt8Number id[16];
    cmsGetHeaderProfileID(profile.get(), id);
    EXPECT_EQ(At(show, "header.profileId").text, Hex(id));
    std::string zeroed = kelvapi::test::ReadFileBytes(edited_);
    for (std::size_t i : {44, 45, 46, 47, 64, 65, 66, 67}) zeroed[i] = '\0';
    for (std::size_t i = 84; i < 100; ++i) zeroed[i] = '\0';
    const std::string zeroedFile = edited_ + ".zeroed";
    kelvapi::test::WriteFileBytes(zeroedFile, zeroed);
    const ProcessResult md5 = RunProcess(KELVCTL_TEST_MD5SUM, {zeroedFile});
    ASSERT_EQ(md5.exitCode, 0) << md5.err;
    EXPECT_EQ(At(show, "header.computedId").text, md5.out.substr(0, 32));
    EXPECT_EQ(At(show, "header.profileIdState").text,
              At(show, "header.profileId").text == std::string(32, '0')            ? "not computed"
              : At(show, "header.profileId").text == At(show, "header.computedId").text ? "matches"
                                                                                         : "differs");

    // The MHC2 tag: Little CMS's raw bytes have the size shown, and the
    // matrix is the one CreateGamutMapping returned, to s15Fixed16 precision.
    const JsonValue& mhc2 = Tag(show, "MHC2");
    EXPECT_EQ(At(mhc2, "size").number, cmsReadRawTag(profile.get(), static_cast<cmsTagSignature>(0x4D484332), nullptr, 0));
    const JsonValue& matrix = At(mhc2, "fields.matrix");
    ASSERT_EQ(matrix.items.size(), 12u);
    ASSERT_EQ(matrix_.items.size(), 3u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(matrix.items[4 * r + c].number, matrix_.items[r].items[c].number, 1.0 / 65536);
    EXPECT_EQ(At(mhc2, "fields.red LUT size").number, 2);
    EXPECT_GT(At(mhc2, "fields.peak luminance").number, 0);
}

TEST_F(ProfileReadBack, DiffAgreesWithLittleCmsTagByTag) {
    const ProcessResult result = RunBuilt({"diff", made_, edited_, "--json"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const JsonValue diff = ParseOutput(result);
    EXPECT_FALSE(At(diff, "same").boolean);
    const Profile before(cmsOpenProfileFromFile(made_.c_str(), "r")), after(cmsOpenProfileFromFile(edited_.c_str(), "r"));
    ASSERT_TRUE(before && after);
    auto raw = [](cmsHPROFILE profile, cmsTagSignature signature) {
        const cmsUInt32Number size = cmsReadRawTag(profile, signature, nullptr, 0);
        std::string bytes(size, '\0');
        if (size > 0) cmsReadRawTag(profile, signature, &bytes[0], size);
        return bytes;
    };
    auto signatureText = [](cmsTagSignature signature) {
        const uint32_t s = static_cast<uint32_t>(signature);
        return std::string{static_cast<char>(s >> 24), static_cast<char>(s >> 16), static_cast<char>(s >> 8), static_cast<char>(s)};
    };
    std::map<std::string, std::string> expected;
    for (cmsInt32Number i = 0; i < cmsGetTagCount(before.get()); ++i) {
        const cmsTagSignature signature = cmsGetTagSignature(before.get(), static_cast<cmsUInt32Number>(i));
        expected[signatureText(signature)] = !cmsIsTag(after.get(), signature)                          ? "removed"
                                             : raw(before.get(), signature) == raw(after.get(), signature) ? "same"
                                                                                                           : "changed";
    }
    for (cmsInt32Number i = 0; i < cmsGetTagCount(after.get()); ++i) {
        const cmsTagSignature signature = cmsGetTagSignature(after.get(), static_cast<cmsUInt32Number>(i));
        if (!cmsIsTag(before.get(), signature)) expected[signatureText(signature)] = "added";
    }
    std::map<std::string, std::string> got;
    for (const JsonValue& tag : At(diff, "tags").items) got[At(tag, "signature").text] = At(tag, "change").text;
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got["MHC2"], "added");

    const ProcessResult self = RunBuilt({"diff", edited_, edited_});
    EXPECT_EQ(self.exitCode, 0);
    EXPECT_NE(self.out.find("the profiles are the same"), std::string::npos) << self.out;
}

// Every profile installed on the machine (v2 and v4, display and others)
// shown as Little CMS reads it.
TEST(InstalledProfiles, ShowAgreesWithLittleCms) {
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KELVCTL_TEST_ICC_DIR)) {
        if (entry.path().extension() != ".icc") continue;
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        const Profile profile(cmsOpenProfileFromFile(file.c_str(), "r"));
        if (!profile) continue;
        const ProcessResult result = RunBuilt({"show", file, "--json"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const JsonValue show = ParseOutput(result);
        EXPECT_EQ(At(show, "tags").items.size(), static_cast<std::size_t>(cmsGetTagCount(profile.get())));
        for (const JsonValue& tag : At(show, "tags").items) {
            const std::string& signature = At(tag, "signature").text;
            if (signature == "desc" && !At(tag, "fields").members.empty()) {
                const JsonValue& first = At(tag, "fields").members.front().second;
                EXPECT_EQ(first.text, Description(profile.get()));
            }
            if (signature == "wtpt") {
                ExpectXyz(tag, static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), cmsSigMediaWhitePointTag)));
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 10u) << "installed profiles in " << KELVCTL_TEST_ICC_DIR;
}

}  // namespace
}  // namespace kelvctl::test
