// KELVAPI_WIN with GamutMode 0 beside the real sibling libraries, on copies
// of real profiles: the profile comes out described and carrying the
// kernel's matrix, and a profile the profile library rejects is first
// replaced from the backup folder.
#include <cmath>
#include <filesystem>

#include "kelvapi/bridge/sibling_api.h"
#include "kelvapi/common/status.h"
#include "gamut_export_fixture.h"
#include "icc_test_reader.h"

#if defined(KELVAPI_TEST_WITH_LCMS)
#include <lcms2.h>
#endif

namespace kelvapi::test {
namespace {

namespace fs = std::filesystem;

const char kDescription[] = "Ravo_W1_8086_W2_sRGB";

bool RealSiblingsBuilt() {
    for (const char* name : {"RavoLumora", "RavoProfyle", "RavoChromat"})
        if (!fs::exists(BuildOutputPath(name))) return false;
    return true;
}

fs::path RealProfile(const std::string& relative) { return fs::path(KELVAPI_TEST_ICC_DIR) / relative; }

class GamutEndToEnd : public GamutExportTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real sibling libraries are not built";
        source_ = RealProfile(GetParam());
        if (!fs::exists(source_)) GTEST_SKIP() << source_ << " is not installed";
    }

    void InstallReal(const std::string& scenario) {
        std::string name = scenario + "_" + source_.stem().string();
        Install(name, SiblingChoice{"RavoLumora", "RavoProfyle", "RavoChromat"});
    }

    // The matrix the real kernel gives for the primaries the stage used and
    // the sRGB target, to compare with the profile's tag.
    void ExpectKernelMatrixIn(const std::string& profile, const RampResultU16& result, const ColorSettings& settings) {
        const double* xyz = result.header.adjustedXYZValid != 0 ? result.header.adjustedXYZ : settings.panelXYZ;
        const double target[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.313, 0.329};
        double source[8] = {};
        for (int colour = 0; colour < 3; ++colour) Chromaticity(xyz + 3 * colour, source[2 * colour], source[2 * colour + 1]);
        source[6] = 0.313;
        source[7] = 0.329;
        double a3[10] = {}, a4[10] = {}, a5[10] = {}, conversion[10] = {};
        auto kernel = scratch_->Sibling("RavoChromat").Get<GetCscMatrixAllFn>("GetCscMatrixAll");
        ASSERT_NE(kernel, nullptr);
        ASSERT_EQ(kernel(source, target, a3, a4, a5, conversion), 0);

        double written[12] = {};
        ASSERT_TRUE(Mhc2MatrixOf(profile, written));
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(written[4 * row + column], static_cast<float>(conversion[3 * row + column]), 1.0 / 65536)
                    << row << "," << column;
            EXPECT_EQ(written[4 * row + 3], 0.0);
        }
        // A panel that is not sRGB gets a real conversion, not the identity.
        EXPECT_GT(std::fabs(written[0] - 1.0), 1e-3);
    }

    void ExpectLittleCmsReads(const std::string& path, const std::string& profile) {
#if defined(KELVAPI_TEST_WITH_LCMS)
        cmsHPROFILE handle = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(handle, nullptr);
        char text[256] = {};
        cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", text, sizeof(text));
        EXPECT_STREQ(text, kDescription);
        std::string tag;
        ASSERT_TRUE(FindTag(profile, "MHC2", tag));
        std::string raw(tag.size(), '\0');
        EXPECT_EQ(cmsReadRawTag(handle, static_cast<cmsTagSignature>(0x4D484332), &raw[0],
                                static_cast<cmsUInt32Number>(raw.size())),
                  tag.size());
        EXPECT_EQ(raw, tag);
        cmsCloseProfile(handle);
#else
        (void)path;
        (void)profile;
#endif
    }

    int32_t RunWinOnProfile(ColorSettings& settings, RampResultU16& result) {
        settings.UIGain = 6500.0;
        return Export<KelvapiRampFn>("KELVAPI_WIN")(2, &settings, &result.header, nullptr);
    }

    fs::path source_;
};

TEST_P(GamutEndToEnd, ProfileIsDescribedAndCarriesTheKernelMatrix) {
    InstallReal("e2e");
    WriteNarrow(profilePath_, ReadFileBytes(source_));
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);
    RampResultU16 result{};

    ASSERT_EQ(RunWinOnProfile(settings, result), STATUS_OK) << LastLogMessage();

    const std::string profile = ReadNarrow(profilePath_);
    EXPECT_EQ(Export<KelvapiCheckIcmHeaderFn>("CheckIcmHeader")(profilePath_.c_str()), STATUS_OK);
    EXPECT_EQ(DescriptionText(profile), kDescription);
    ExpectKernelMatrixIn(profile, result, settings);
    ExpectLittleCmsReads(profilePath_, profile);
    EXPECT_EQ(LastLogMessage(), "Gamut mapping process exit with return code 0\n");
}

TEST_P(GamutEndToEnd, RejectedProfileIsRestoredFromTheBackupFolder) {
    InstallReal("e2e_restore");
    const std::string fileName = fs::path(profilePath_).filename().string();
    const std::string original = ReadFileBytes(source_);
    WriteFileBytes(BackupFolder() / fileName, original);
    // The header still passes, but the tag table claims more entries than
    // the file holds.
    std::string broken = original;
    broken[128] = 0x7F;
    broken[129] = broken[130] = broken[131] = static_cast<char>(0xFF);
    WriteNarrow(profilePath_, broken);
    ASSERT_EQ(Export<KelvapiCheckIcmHeaderFn>("CheckIcmHeader")(profilePath_.c_str()), STATUS_OK);
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);
    RampResultU16 result{};

    ASSERT_EQ(RunWinOnProfile(settings, result), STATUS_OK) << LastLogMessage();

    const std::vector<std::string> messages = ReadLogMessages();
    bool rejected = false;
    for (const std::string& message : messages)
        rejected = rejected || message.rfind("Preopen icm return with error code: [0x", 0) == 0;
    EXPECT_TRUE(rejected);
    const std::string profile = ReadNarrow(profilePath_);
    EXPECT_EQ(DescriptionText(profile), kDescription);
    ExpectKernelMatrixIn(profile, result, settings);
    ExpectLittleCmsReads(profilePath_, profile);
    EXPECT_EQ(ReadFileBytes(BackupFolder() / fileName), original);  // the backup itself is left alone
    std::error_code ignored;
    fs::remove(BackupFolder() / fileName, ignored);
}

// A v2 profile with a 'desc' description and a v4 one with 'mluc'.
INSTANTIATE_TEST_SUITE_P(RealProfiles, GamutEndToEnd, ::testing::Values("sRGB.icc", "colord/Rec709.icc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return fs::path(info.param).stem().string();
                         });

}  // namespace
}  // namespace kelvapi::test
