// KELVAPI_WIN with GamutMode 0 beside the real sibling libraries, on copies
// of real profiles: the profile comes out described and carrying the
// kernel's matrix, and a profile the profile library rejects is first
// replaced from the backup folder. A calibrated MHC2 tag keeps its LUTs and
// luminances, entries past the end are dropped and logged, and a profile
// that is not RGB gets no MHC2 tag.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "kelvapi/bridge/sibling_api.h"
#include "kelvapi/common/status.h"
#include "gamut_export_fixture.h"
#include "icc_test_reader.h"
#include "siblings/ravoprofyle/profile_fixture.h"
#include "siblings/ravoprofyle/ravoprofyle.h"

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

using ravoprofyle::test::Bytes;

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The profile with one more tag at the end of its table and its data.
std::string WithTagAdded(const std::string& profile, uint32_t signature, const Bytes& data) {
    Bytes b = AsBytes(profile);
    const uint32_t count = ravoprofyle::test::GetU32(b, 128);
    for (uint32_t i = 0; i < count; ++i)
        ravoprofyle::test::SetU32(&b, 136 + 12 * i, ravoprofyle::test::GetU32(b, 136 + 12 * i) + 12);
    b.insert(b.begin() + 132 + 12 * count, 12, 0);
    b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    ravoprofyle::test::SetU32(&b, 132 + 12 * count, signature);
    ravoprofyle::test::SetU32(&b, 136 + 12 * count, static_cast<uint32_t>(b.size()));
    ravoprofyle::test::SetU32(&b, 140 + 12 * count, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    ravoprofyle::test::SetU32(&b, 128, count + 1);
    ravoprofyle::test::SetU32(&b, 0, static_cast<uint32_t>(b.size()));
    return AsText(b);
}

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

// A calibration tool's MHC2 tag (1,024-entry LUTs that are not the
// identity, 0.43 and 465 cd/m2): the ramp call writes the kernel's matrix
// into it and changes nothing else of the tag.
TEST_P(GamutEndToEnd, CalibratedMhc2TagKeepsItsLutsAndLuminances) {
    InstallReal("e2e_mhc2");
    const Bytes calibrated = ravoprofyle::test::CalibratedMhc2Tag(1024, 0.43, 465);
    WriteNarrow(profilePath_, WithTagAdded(ReadFileBytes(source_), 0x4D484332, calibrated));
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);
    RampResultU16 result{};

    ASSERT_EQ(RunWinOnProfile(settings, result), STATUS_OK) << LastLogMessage();

    const std::string profile = ReadNarrow(profilePath_);
    ExpectKernelMatrixIn(profile, result, settings);
    ExpectLittleCmsReads(profilePath_, profile);
    std::string tag;
    ASSERT_TRUE(FindTag(profile, "MHC2", tag));
    ASSERT_EQ(tag.size(), calibrated.size());
    const std::size_t matrixAt = 36;
    EXPECT_EQ(tag.substr(0, matrixAt), AsText(calibrated).substr(0, matrixAt)) << "count, luminances, offsets";
    EXPECT_EQ(tag.substr(matrixAt + 48), AsText(calibrated).substr(matrixAt + 48)) << "the LUTs";
}

// Entries whose data lies past the end (a monitor profile's DevD and CIED):
// the ramp call edits the profile without them, names each in the log, and
// keeps every other tag as it was.
TEST_P(GamutEndToEnd, TagsPastTheEndAreDroppedAndLogged) {
    InstallReal("e2e_pastend");
    const std::string original = ReadFileBytes(source_);
    Bytes damaged = AsBytes(original);
    ravoprofyle::test::AddEntriesPastTheEnd(&damaged, {"DevD", "CIED"}, 16, 300);
    WriteNarrow(profilePath_, AsText(damaged));
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);
    RampResultU16 result{};

    ASSERT_EQ(RunWinOnProfile(settings, result), STATUS_OK) << LastLogMessage();

    const std::vector<std::string> messages = ReadLogMessages();
    for (const char* signature : {"DevD", "CIED"}) {
        char line[160];
        std::snprintf(line, sizeof(line),
                      "Tag '%s' (offset %u, 300 bytes) lay past the end of the %u-byte profile: the edit dropped it\n",
                      signature, static_cast<unsigned>(damaged.size() + 16), static_cast<unsigned>(damaged.size()));
        EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
    }
    const std::string profile = ReadNarrow(profilePath_);
    std::string ignored;
    EXPECT_FALSE(FindTag(profile, "DevD", ignored));
    EXPECT_FALSE(FindTag(profile, "CIED", ignored));
    for (const ravoprofyle::test::TableEntry& entry : ravoprofyle::test::ReadTagTable(AsBytes(original))) {
        if (entry.signature == ravoprofyle::test::Sig("desc")) continue;
        EXPECT_EQ(AsText(ravoprofyle::test::TagData(AsBytes(profile), entry.signature)),
                  AsText(ravoprofyle::test::TagData(AsBytes(original), entry.signature)))
            << std::hex << entry.signature;
    }
    ExpectKernelMatrixIn(profile, result, settings);
    ExpectLittleCmsReads(profilePath_, profile);
}

// An MHC2 matrix converts RGB: the same profile marked CMYK or Gray gets the
// library's own refusal from CreateGamutMapping and stays byte-identical.
TEST_P(GamutEndToEnd, ProfileThatIsNotRgbGetsNoMhc2Tag) {
    InstallReal("e2e_not_rgb");
    for (const char* space : {"CMYK", "GRAY"}) {
        std::string profile = ReadFileBytes(source_);
        profile.replace(16, 4, space);
        WriteNarrow(profilePath_, profile);
        const double primaries[12] = {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192,
                                      0.1805, 0.0722, 0.9505, 0.9505, 1.0,    1.089};
        MHC2Matrix matrix{};
        EXPECT_EQ(Export<KelvapiCreateGamutMappingFn>("CreateGamutMapping")(primaries, profilePath_.c_str(),
                                                                            KELVAPI_GAMUT_SRGB, &matrix),
                  RAVOPROFYLE_ERR_NOT_RGB)
            << space;
        EXPECT_EQ(ReadNarrow(profilePath_), profile) << space;
    }
}

// A v2 profile with a 'desc' description and a v4 one with 'mluc'.
INSTANTIATE_TEST_SUITE_P(RealProfiles, GamutEndToEnd, ::testing::Values("sRGB.icc", "colord/Rec709.icc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return fs::path(info.param).stem().string();
                         });

}  // namespace
}  // namespace kelvapi::test
