// The profiles 'kelvctl make-profile' writes, read back by independent
// readers: Little CMS and exiftool.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "colorimetry.h"
#include "icc_writer.h"
#include "kelvctl_fixture.h"
#include "panel.h"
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
                         ::testing::Values("laptop-display-p3.json", "office-srgb.json", "wide-gamut-monitor.json"));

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

}  // namespace
}  // namespace kelvctl::test
