// The gamut stage at the end of a ramp export, row by row of its outcomes.
#include <algorithm>
#include <filesystem>

#include "kelvapi/common/status.h"
#include "gamut_export_fixture.h"
#include "platform/durable_replace.h"

namespace kelvapi::test {
namespace {

namespace fs = std::filesystem;

const double kConversion[9] = {0.74, 0.23, 0.02, -0.06, 1.06, 0.0, -0.02, 0.12, 0.9};

std::string ExitLine(int32_t status) {
    return "Gamut mapping process exit with return code " + std::to_string(status) + "\n";
}

class GamutStage : public GamutExportTest {};

TEST_F(GamutStage, NoGamutOrModeOneEndsBeforeTheProfile) {
    struct Row {
        int32_t mode;
        uint32_t gamutMode;
        int32_t status;
        const char* param;
    };
    Install("early");
    for (const Row& row : {Row{2, KELVAPI_GAMUT_NONE, STATUS_OK, "Param: 2, Gamut mode: FFFF\n"},
                           Row{1, KELVAPI_GAMUT_DCI_P3, ERR_GENERAL, "Param: 1, Gamut mode: 2\n"},
                           Row{1, KELVAPI_GAMUT_NONE, STATUS_OK, "Param: 1, Gamut mode: FFFF\n"}}) {
        profile_->callCount = 0;
        ColorSettings settings = HostSettings(row.gamutMode);
        settings.icmPath = "no such profile";
        EXPECT_EQ(RunWin(row.mode, settings), row.status) << row.param;
        EXPECT_EQ(StageMessages(), (std::vector<std::string>{row.param, ExitLine(row.status)}));
        EXPECT_EQ(profile_->callCount, 0);
    }
}

TEST_F(GamutStage, MissingProfileIsAnAccessFailure) {
    Install("missing");
    ColorSettings settings = HostSettings(0);
    EXPECT_EQ(RunWin(2, settings), ERR_FILE_ACCESS);
    EXPECT_EQ(StageMessages(), (std::vector<std::string>{"Param: 2, Gamut mode: 0\n",
                                                         "Gamut icm path : " + profilePath_ + "\n",
                                                         "Open file failed with path [" + profilePath_ + "]\n"}));

    settings.icmPath = nullptr;
    EXPECT_EQ(RunWin(2, settings), ERR_FILE_ACCESS);
    EXPECT_EQ(StageMessages().back(), "Open file failed with path [(null)]\n");
    EXPECT_EQ(profile_->callCount, 0);
}

TEST_F(GamutStage, BadHeaderIsAHeaderFailureWhateverTheCheckSaid) {
    Install("badheader");
    WriteNarrow(profilePath_, IccBytes(127, 127));
    ColorSettings settings = HostSettings(0);
    EXPECT_EQ(RunWin(2, settings), ERR_PROFILE_HEADER);
    const std::vector<std::string> messages = StageMessages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2], "[" + profilePath_ + "] File is too small to be a valid ICC profile.\n");
    EXPECT_EQ(messages[3], "Check icm header failed with path [" + profilePath_ + "]\n");
    EXPECT_EQ(profile_->callCount, 0);
}

TEST_F(GamutStage, SuccessDescribesThenWritesTheKernelMatrix) {
    Install("success");
    WriteNarrow(profilePath_, ValidIccBytes());
    std::copy(kConversion, kConversion + 9, kernel_->conversion);
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);

    EXPECT_EQ(RunWin(2, settings), STATUS_OK);

    EXPECT_EQ(ProfileCalls(), (std::vector<int32_t>{kFakePreOpenIcm, kFakeChangeDescription, kFakeAddMhc2}));
    EXPECT_STREQ(profile_->calls[1].description, "Ravo_W1_8086_W2_sRGB");
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(profile_->calls[2].matrix.m[row][column], static_cast<float>(kConversion[3 * row + column]));
        EXPECT_EQ(profile_->calls[2].matrix.m[row][3], 0.0f);
    }

    const std::string path = profilePath_;
    const std::vector<std::string> messages = StageMessages();
    const std::vector<std::string> head = {"Param: 2, Gamut mode: 0\n",
                                           "Gamut icm path : " + path + "\n",
                                           "Gamut icm path : " + path + "\n",
                                           "Description: Ravo_W1_8086_W2_sRGB\n",
                                           "changeDescription() return with error code 0\n",
                                           "ChangeDes with return code: 0\n",
                                           "Entry AddMHC2tag...\n",
                                           "dst xy:\n"};
    const std::vector<std::string> tail = {"Calculate csc matrix with return code: 0\n",
                                           "Access icm file path :" + path + "\n",
                                           "LUM_addMHC2 with return code: 0\n",
                                           "AddMHC2tag with return code: 0\n",
                                           ExitLine(0)};
    ASSERT_EQ(messages.size(), head.size() + 12 + 12 + tail.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + head.size()), head);
    EXPECT_EQ(std::vector<std::string>(messages.end() - tail.size(), messages.end()), tail);
}

TEST_F(GamutStage, RejectedProfileIsRestoredBeforeItIsDescribed) {
    Install("restored");
    const std::string fileName = "restored.icm";
    WriteNarrow(profilePath_, ValidIccBytes(132));
    const std::string backup = ValidIccBytes(256);
    PutBackup(fileName, backup);
    profile_->preOpenStatus = 7;
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_DISPLAY_P3);

    EXPECT_EQ(RunWin(2, settings), STATUS_OK);

    EXPECT_EQ(ReadNarrow(profilePath_), backup);
    EXPECT_EQ(ProfileCalls(), (std::vector<int32_t>{kFakePreOpenIcm, kFakeChangeDescription, kFakeAddMhc2}));
    EXPECT_EQ(profile_->calls[1].fileSize, 256);
    const std::vector<std::string> messages = StageMessages();
    ASSERT_GE(messages.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 2, messages.begin() + 7),
              (std::vector<std::string>{"Preopen icm return with error code: [0x7]\n",
                                        "icm file exist but failed when trying to open with path [" + profilePath_ + "]\n",
                                        "File deleted successfully: " + profilePath_ + "\n",
                                        "[LowerFilePermission] File exists!!!\n",
                                        "Gamut icm path : " + profilePath_ + "\n"}));
    EXPECT_EQ(messages.back(), ExitLine(0));
    RemoveBackup(fileName);
}

// The way back from a failed matrix edit is the profile the edits started
// from: the backup that replaced the rejected one, never the rejected one.
TEST_F(GamutStage, MatrixFailureAfterARestoreLeavesTheBackup) {
    Install("restoredfails");
    WriteNarrow(profilePath_, ValidIccBytes(132));
    const std::string backup = ValidIccBytes(256);
    PutBackup("restoredfails.icm", backup);
    profile_->preOpenStatus = 7;
    profile_->addMhc2Status = 0x61;
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_DISPLAY_P3);

    EXPECT_EQ(RunWin(2, settings), 0x61);

    EXPECT_EQ(ReadNarrow(profilePath_), backup);
    RemoveBackup("restoredfails.icm");
}

TEST_F(GamutStage, RejectedProfileWithoutBackupStaysInPlace) {
    Install("nobackup");
    RemoveBackup("nobackup.icm");
    const std::string original = ValidIccBytes(140);
    WriteNarrow(profilePath_, original);
    profile_->preOpenStatus = 0x30;
    ColorSettings settings = HostSettings(0);

    EXPECT_EQ(RunWin(2, settings), ERR_PROFILE_RESTORE);

    EXPECT_EQ(ReadNarrow(profilePath_), original);
    EXPECT_EQ(ProfileCalls(), std::vector<int32_t>{kFakePreOpenIcm});
    EXPECT_EQ(StageMessages().back(), "Use backup icm failed with return code: 0x[200005]\n");
}

// Stands for a writer killed half-way through an in-place rewrite: the
// first 64 bytes of the file are the new ones, the journal holds the old.
struct Killed {};
std::string g_tornPath;
std::string g_newBytes;
bool TearAndDie(platform::RewriteStep step) {
    if (step != platform::RewriteStep::kInPlaceWrite) return false;
    WriteNarrow(g_tornPath, g_newBytes.substr(0, 64) + ReadNarrow(g_tornPath).substr(64));
    throw Killed();
}

TEST_F(GamutStage, TornProfileIsPutBackFromItsJournalBeforeTheBackupIsConsidered) {
    Install("torn");
    const std::string original = ValidIccBytes(256);
    WriteNarrow(profilePath_, original);
    std::error_code error;
    fs::create_hard_link(profilePath_, profilePath_ + ".link", error);  // an in-place rewrite
    if (error) GTEST_SKIP() << "no hard links here";
    PutBackup("torn.icm", ValidIccBytes(200));
    platform::NativePath native;
    ASSERT_TRUE(platform::NativePathFromNarrow(profilePath_.c_str(), &native));
    g_tornPath = profilePath_;
    const platform::RewriteHooks hooks{TearAndDie};
    const std::string fresh = ValidIccBytes(300);
    g_newBytes = fresh;
    EXPECT_THROW(platform::RewriteFileDurably(native, reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size(), &hooks),
                 Killed);
    ASSERT_NE(ReadNarrow(profilePath_), original);
    ColorSettings settings = HostSettings(0);

    EXPECT_EQ(RunWin(2, settings), STATUS_OK);

    EXPECT_EQ(ReadNarrow(profilePath_), original);
    const std::vector<std::string> messages = StageMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[2], "Interrupted profile edit undone from its journal: " + profilePath_ + "\n");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "File deleted successfully: " + profilePath_ + "\n"), 0);
    EXPECT_EQ(messages.back(), ExitLine(0));
    RemoveBackup("torn.icm");
}

TEST_F(GamutStage, MissingPreOpenCountsAsRejection) {
    SiblingChoice siblings;
    siblings.profile = "fake_RavoProfyle_noPreOpen";
    Install("nopreopen", siblings);
    WriteNarrow(profilePath_, ValidIccBytes());
    PutBackup("nopreopen.icm", ValidIccBytes(200));
    ColorSettings settings = HostSettings(0);

    EXPECT_EQ(RunWin(2, settings), STATUS_OK);

    const std::vector<std::string> messages = StageMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[2], "Preopen icm return with error code: [0x200002]\n");
    EXPECT_EQ(ReadNarrow(profilePath_).size(), 200u);
    RemoveBackup("nopreopen.icm");
}

TEST_F(GamutStage, DescriptionFailureEndsTheStageWithoutAMatrix) {
    Install("descfails");
    WriteNarrow(profilePath_, ValidIccBytes());
    profile_->changeDescriptionStatus = 0x51;
    ColorSettings settings = HostSettings(0);

    EXPECT_EQ(RunWin(2, settings), 0x51);

    EXPECT_EQ(ProfileCalls(), (std::vector<int32_t>{kFakePreOpenIcm, kFakeChangeDescription}));
    EXPECT_EQ(StageMessages().back(), "ChangeDes with return code: 81\n");
}

TEST_F(GamutStage, MatrixFailureIsTheExportsStatus) {
    Install("mhc2fails");
    WriteNarrow(profilePath_, ValidIccBytes());
    profile_->addMhc2Status = 0x61;
    ColorSettings settings = HostSettings(0);

    EXPECT_EQ(RunWin(2, settings), 0x61);
    EXPECT_EQ(StageMessages().back(), "AddMHC2tag with return code: 97\n");
}

// The engine's ramps for the Qualcomm gamut pass: linear, full scale 65280.
void WriteLinearRamps(int32_t, int32_t, EngineBlock* block, void*) {
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i) block->outputRamp[channel][i] = static_cast<uint16_t>(i * 256);
    block->outputRampValid = 1;
}

class GamutStageQcom : public GamutExportTest {
protected:
    int32_t RunQcom(ColorSettings& settings) {
        RampResultQcom result{};
        return Export<KelvapiRampFn>("KELVAPI_QCOM")(2, &settings, &result.header, nullptr);
    }
};

TEST_F(GamutStageQcom, RefinedMatrixIsWrittenForTheQualcommPass) {
    Install("qcom");
    WriteNarrow(profilePath_, ValidIccBytes());
    std::copy(kConversion, kConversion + 9, kernel_->conversion);
    engine_->onCall = &WriteLinearRamps;
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);

    EXPECT_EQ(RunQcom(settings), STATUS_OK);

    ASSERT_EQ(ProfileCalls(), (std::vector<int32_t>{kFakePreOpenIcm, kFakeChangeDescription, kFakeAddMhc2}));
    EXPECT_STREQ(profile_->calls[1].description, "Ravo_W1W2_sRGB");
    // Refitted against the ramps, so no longer the kernel's coefficients.
    EXPECT_NE(profile_->calls[2].matrix.m[0][0], static_cast<float>(kConversion[0]));
}

TEST_F(GamutStageQcom, RampsThatCannotBeFittedEndTheExportWithTheGeneralStatus) {
    Install("qcom_singular");
    WriteNarrow(profilePath_, ValidIccBytes());
    ColorSettings settings = HostSettings(KELVAPI_GAMUT_SRGB);  // the fake engine leaves the ramps at 0

    EXPECT_EQ(RunQcom(settings), ERR_GENERAL);

    EXPECT_EQ(ProfileCalls(), (std::vector<int32_t>{kFakePreOpenIcm, kFakeChangeDescription}));
    const std::vector<std::string> messages = StageMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
              (std::vector<std::string>{"Refine csc matrix failed: Can't invert matrix  (determinant=0)\n",
                                        "AddMHC2tag with return code: -1\n"}));
}

}  // namespace
}  // namespace kelvapi::test
