// CreateGamutMapping: the MHC2 stage alone on the host's primaries.
#include <algorithm>

#include "kelvapi/common/status.h"
#include "gamut_export_fixture.h"

namespace kelvapi::test {
namespace {

const double kConversion[9] = {0.8, 0.15, 0.05, 0.02, 0.97, 0.01, 0.0, 0.04, 0.96};

class CreateGamutMappingTest : public GamutExportTest {
protected:
    void Install(const std::string& scenario, const SiblingChoice& siblings = SiblingChoice()) {
        GamutExportTest::Install("direct_" + scenario, siblings);
        if (kernel_ != nullptr) std::copy(kConversion, kConversion + 9, kernel_->conversion);
        create_ = Export<KelvapiCreateGamutMappingFn>("CreateGamutMapping");
        ClearLog();
    }
    KelvapiCreateGamutMappingFn create_ = nullptr;
};

TEST_F(CreateGamutMappingTest, WritesAndCopiesTheKernelMatrixWithoutTruncatingTheLog) {
    Install("buffer");
    WriteFileBytes(LogFilePath(), "[2024-03-05 14:07:09] earlier call\n");
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(create_(kDisplayP3PanelXYZ, profilePath_.c_str(), KELVAPI_GAMUT_SRGB, &copy), STATUS_OK);

    EXPECT_TRUE(SameRecord(copy, RecordWithConversion(kConversion)));
    ASSERT_EQ(profile_->callCount, 1);  // neither PreOpenICM nor changeDescription
    EXPECT_EQ(profile_->calls[0].function, kFakeAddMhc2);
    EXPECT_STREQ(profile_->calls[0].path, profilePath_.c_str());
    EXPECT_TRUE(SameRecord(profile_->calls[0].matrix, RecordWithConversion(kConversion)));

    const std::vector<std::string> messages = LogMessages();
    const std::vector<std::string> head = {"earlier call\n", "Entry CreateGamutMapping\n", "LUM_LoadLibrary\n",
                                           "LUM_LoadLibrary success!\n", "Call AddMHC2tag...\n",
                                           "Entry AddMHC2tag...\n", "dst xy:\n"};
    const std::vector<std::string> tail = {"Calculate csc matrix with return code: 0\n",
                                           "Access icm file path :" + profilePath_ + "\n",
                                           "LUM_addMHC2 with return code: 0\n", "Success!\n", "Free lib success!\n"};
    ASSERT_EQ(messages.size(), head.size() + 12 + 12 + tail.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + head.size()), head);
    EXPECT_EQ(std::vector<std::string>(messages.end() - tail.size(), messages.end()), tail);
}

TEST_F(CreateGamutMappingTest, ProfileNeedNotExistAndNoBufferIsFine) {
    Install("nobuffer");
    EXPECT_EQ(create_(kDisplayP3PanelXYZ, profilePath_.c_str(), KELVAPI_GAMUT_DCI_P3, nullptr), STATUS_OK);
    ASSERT_EQ(profile_->callCount, 1);
    EXPECT_TRUE(SameRecord(profile_->calls[0].matrix, RecordWithConversion(kConversion)));
}

TEST_F(CreateGamutMappingTest, FailingAddMhc2StillFillsTheBufferAndUnloads) {
    Install("addfails");
    profile_->addMhc2Status = 0x71;
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(create_(kDisplayP3PanelXYZ, profilePath_.c_str(), KELVAPI_GAMUT_SRGB, &copy), 0x71);

    EXPECT_TRUE(SameRecord(copy, RecordWithConversion(kConversion)));
    const std::vector<std::string> messages = LogMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(messages.end() - 3, messages.end()),
              (std::vector<std::string>{"LUM_addMHC2 with return code: 113\n", "Success!\n", "Free lib success!\n"}));
}

TEST_F(CreateGamutMappingTest, FailingKernelWritesTheIdentity) {
    Install("kernelfails");
    kernel_->status = 9;
    MHC2Matrix copy = MarkerRecord();
    EXPECT_EQ(create_(kDisplayP3PanelXYZ, profilePath_.c_str(), KELVAPI_GAMUT_SRGB, &copy), STATUS_OK);
    EXPECT_TRUE(SameRecord(copy, Identity()));
    EXPECT_TRUE(SameRecord(profile_->calls[0].matrix, Identity()));
}

TEST_F(CreateGamutMappingTest, NullPathIsAnAccessFailureAfterTheLoad) {
    Install("nullpath");
    MHC2Matrix copy = MarkerRecord();
    EXPECT_EQ(create_(kDisplayP3PanelXYZ, nullptr, KELVAPI_GAMUT_SRGB, &copy), ERR_FILE_ACCESS);
    EXPECT_TRUE(SameRecord(copy, MarkerRecord()));
    EXPECT_EQ(profile_->callCount, 0);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Entry CreateGamutMapping\n", "LUM_LoadLibrary\n",
                                                       "LUM_LoadLibrary success!\n", "Call AddMHC2tag...\n",
                                                       "Entry AddMHC2tag...\n", "Success!\n", "Free lib success!\n"}));
}

TEST_F(CreateGamutMappingTest, NullPrimariesAreRefused) {
    Install("nullprimaries");
    EXPECT_EQ(create_(nullptr, profilePath_.c_str(), KELVAPI_GAMUT_SRGB, nullptr), ERR_GENERAL);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Entry CreateGamutMapping\n",
                                                       "[CreateGamutMapping] Primaries missing\n"}));
    EXPECT_EQ(profile_->callCount, 0);
}

TEST_F(CreateGamutMappingTest, MissingKernelFileIsALoadFailure) {
    SiblingChoice siblings;
    siblings.kernel.clear();
    Install("nokernel", siblings);
    MHC2Matrix copy = MarkerRecord();
    EXPECT_EQ(create_(kDisplayP3PanelXYZ, profilePath_.c_str(), KELVAPI_GAMUT_SRGB, &copy), ERR_LIBRARY_UNAVAILABLE);
    EXPECT_TRUE(SameRecord(copy, MarkerRecord()));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{"Entry CreateGamutMapping\n", "LUM_LoadLibrary\n",
                                                       "LUM_LoadLibrary failed...\n"}));
}

TEST_F(CreateGamutMappingTest, NoGamutIsTheSrgbTargetWithTheHostsWhite) {
    Install("nogamut");
    EXPECT_EQ(create_(kDisplayP3PanelXYZ, profilePath_.c_str(), KELVAPI_GAMUT_NONE, nullptr), STATUS_OK);
    ASSERT_EQ(kernel_->callCount, 1);
    const double srgb[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.313, 0.329};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(kernel_->calls[0].target[i], srgb[i]);
    double x = 0, y = 0;
    Chromaticity(kDisplayP3PanelXYZ + 9, x, y);
    EXPECT_DOUBLE_EQ(kernel_->calls[0].source[6], x);
    EXPECT_DOUBLE_EQ(kernel_->calls[0].source[7], y);
    EXPECT_EQ(profile_->callCount, 1);
}

}  // namespace
}  // namespace kelvapi::test
