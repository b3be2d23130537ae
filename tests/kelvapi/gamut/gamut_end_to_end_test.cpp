// KELVAPI_WIN with GamutMode 0 beside the real sibling libraries, on copies
// of real profiles: the profile comes out described and carrying the
// kernel's matrix, a profile the profile library rejects is first replaced
// from the backup folder, two processes' calls never mix, and a full disk
// between the two edits leaves the profile as it was. A calibrated MHC2 tag
// keeps its LUTs and luminances, entries past the end are dropped and logged,
// and a profile that is not RGB gets no MHC2 tag.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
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

#if !defined(_WIN32)
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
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

#if !defined(_WIN32)

// ---- Two processes, one profile -----------------------------------------------

// What a call leaves in the profile: its description and its MHC2 tag.
struct Result {
    std::string description;
    std::string mhc2;
    bool operator==(const Result& other) const { return description == other.description && mhc2 == other.mhc2; }
};

Result ResultIn(const std::string& profile) {
    Result result{DescriptionText(profile), std::string()};
    FindTag(profile, "MHC2", result.mhc2);
    return result;
}

TEST_P(GamutEndToEnd, PairedCallsInTwoProcessesNeverMixTheirResults) {
    InstallReal("e2e_paired");
    const std::string original = ReadFileBytes(source_);
    const uint32_t gamuts[2] = {KELVAPI_GAMUT_SRGB, KELVAPI_GAMUT_DCI_P3};
    // Each call alone, for what its result looks like.
    Result alone[2];
    for (int i = 0; i < 2; ++i) {
        WriteNarrow(profilePath_, original);
        ColorSettings settings = HostSettings(gamuts[i]);
        RampResultU16 result{};
        ASSERT_EQ(RunWinOnProfile(settings, result), STATUS_OK) << LastLogMessage();
        alone[i] = ResultIn(ReadNarrow(profilePath_));
    }
    ASSERT_FALSE(alone[0] == alone[1]);

    for (int round = 0; round < 20; ++round) {
        WriteNarrow(profilePath_, original);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            if (children[i] == 0) {
                ColorSettings settings = HostSettings(gamuts[i]);
                for (int call = 0; call < 3; ++call) {
                    RampResultU16 result{};
                    if (RunWinOnProfile(settings, result) != STATUS_OK) _exit(1);
                }
                _exit(0);
            }
        }
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": a call failed";
        }
        const Result now = ResultIn(ReadNarrow(profilePath_));
        ASSERT_TRUE(now == alone[0] || now == alone[1])
            << "round " << round << ": the description '" << now.description << "' with another call's matrix";
    }
}

// ---- A full disk between the two edits -----------------------------------------

// A small tmpfs mounted on a fresh folder for the object's lifetime.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& folder) : folder_(folder) {
        mounted_ = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Fills the disk until `pages` pages of 4096 bytes are free.
    bool LeaveFree(uint64_t pages) {
        struct statvfs info {};
        if (statvfs(folder_.c_str(), &info) != 0) return false;
        const uint64_t free = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
        if (free < pages * 4096) return false;
        WriteFileBytes(folder_ / "filler", std::string(static_cast<std::size_t>(free - pages * 4096), 'f'));
        return statvfs(folder_.c_str(), &info) == 0 && static_cast<uint64_t>(info.f_bavail) * info.f_frsize == pages * 4096;
    }

private:
    fs::path folder_;
    bool mounted_ = false;
};

uint64_t Pages(std::size_t bytes) { return (bytes + 4095) / 4096; }

TEST_P(GamutEndToEnd, FullDiskInTheMatrixEditPutsTheDescriptionBack) {
    InstallReal("e2e_full");
    const std::string original = ReadFileBytes(source_);
    auto changeDescription = scratch_->Sibling("RavoProfyle").Get<ChangeDescriptionFn>("changeDescription");
    auto addMhc2 = scratch_->Sibling("RavoProfyle").Get<AddMhc2Fn>("addMHC2");
    ASSERT_NE(changeDescription, nullptr);
    ASSERT_NE(addMhc2, nullptr);

    // A first word that puts the described profile just below a page's end,
    // so that the matrix needs one page more: measured on a copy.
    const fs::path trial = FreshFolder("e2e_full_trial") / "trial.icm";
    const MHC2Matrix identity = Identity();
    // The sizes after each edit for a first word of `length` characters.
    auto measure = [&](std::size_t length, std::size_t* described, std::size_t* finished) {
        WriteFileBytes(trial, original);
        const std::string text = "Ravo_" + std::string(length, 'w') + "_8086_W2_sRGB";
        if (changeDescription(NarrowPath(trial).c_str(), text.c_str()) != 0) return false;
        *described = ReadFileBytes(trial).size();
        if (addMhc2(NarrowPath(trial).c_str(), &identity) != 0) return false;
        *finished = ReadFileBytes(trial).size();
        return true;
    };
    std::size_t base = 0, grown = 0, finished = 0;
    ASSERT_TRUE(measure(1, &base, &finished));
    ASSERT_TRUE(measure(401, &grown, &finished));
    const double perCharacter = static_cast<double>(grown - base) / 400.0;
    const std::size_t pageEnd = Pages(std::max(base, original.size()) + 200) * 4096;
    const auto guess = static_cast<long>((static_cast<double>(pageEnd) - 8 - static_cast<double>(base)) / perCharacter) + 1;
    std::string word;
    std::size_t described = 0;
    for (long length = std::max(1L, guess - 12); length < guess + 12 && word.empty(); ++length) {
        if (!measure(static_cast<std::size_t>(length), &described, &finished)) continue;
        if (Pages(finished) > Pages(described) && Pages(described) >= Pages(original.size()))
            word.assign(static_cast<std::size_t>(length), 'w');
    }
    ASSERT_FALSE(word.empty()) << "no description length puts the profile at a page's end";

    const struct {
        const char* name;
        bool hardLinked;  // both edits in place
    } cases[] = {{"replace", false}, {"in place", true}};
    for (const auto& c : cases) {
        const fs::path folder = FreshFolder(std::string("e2e_full_disk_") + (c.hardLinked ? "in_place" : "replace"));
        SmallDisk disk(folder);
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        const std::string profile = NarrowPath(folder / "full.icm");
        WriteNarrow(profile, original);
        if (c.hardLinked) {
            std::error_code error;
            fs::create_hard_link(profile, profile + ".link", error);
            ASSERT_FALSE(error);
        }
        // Room for the described profile (its temporary file, or its growth
        // in place) and not for the matrix after it.
        const uint64_t room = c.hardLinked ? Pages(described) - Pages(original.size()) : Pages(described);
        ASSERT_TRUE(disk.LeaveFree(room)) << c.name;
        ColorSettings settings = GamutHostSettings(KELVAPI_GAMUT_SRGB, profile.c_str());
        settings.descriptionWord1 = word.c_str();
        RampResultU16 result{};

        const int32_t status = RunWinOnProfile(settings, result);

        const int32_t expected = c.hardLinked ? RAVOPROFYLE_ERR_REPLACE : RAVOPROFYLE_ERR_TEMP_WRITE;
        EXPECT_EQ(status, expected) << c.name << "\n" << LastLogMessage();
        EXPECT_EQ(ReadNarrow(profile), original) << c.name << ": the profile kept the new description";
        const std::vector<std::string> messages = ReadLogMessages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], "AddMHC2tag with return code: " + std::to_string(expected) + "\n") << c.name;
        EXPECT_EQ(messages.back(), "Description put back, the profile is as before the call: " + profile + "\n") << c.name;
    }
}

#endif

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
