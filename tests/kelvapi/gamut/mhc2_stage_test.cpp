#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelvapi/common/status.h"
#include "fakes_in_set.h"
#include "kelvapi/gamut/mhc2_stage.h"
#include "gamut_test_support.h"
#include "kelvapi/numerics/ramp_refinement.h"

namespace kelvapi::test {
namespace {

const char kPath[] = "/profiles/panel.icm";
const double kConversion[9] = {0.74, 0.23, 0.02, -0.06, 1.06, 0.0, -0.02, 0.12, 0.9};

// A block after an engine call: adjusted primaries valid, a gentle ramp.
std::unique_ptr<EngineBlock> Block(int32_t vendorCode) {
    auto block = std::make_unique<EngineBlock>();
    std::memset(block.get(), 0, sizeof(EngineBlock));
    std::memcpy(block->adjustedXYZ, kDisplayP3PanelXYZ, sizeof(block->adjustedXYZ));
    block->adjustedXYZValid = 1;
    block->VendorCode = vendorCode;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i) block->outputRamp[channel][i] = static_cast<uint16_t>(i * 250 + channel * 3);
    return block;
}

ColorSettings Settings(const char* path = kPath, uint32_t gamutMode = 0) {
    ColorSettings settings{};
    settings.icmPath = path;
    settings.GamutMode = gamutMode;
    return settings;
}

class Mhc2Stage : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLog();
        std::copy(kConversion, kConversion + 9, fakes_.kernel()->conversion);
    }
    FakesInSet fakes_;
};

TEST_F(Mhc2Stage, WritesTheKernelMatrixAndCopiesIt) {
    auto block = Block(3);
    const ColorSettings settings = Settings();
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(AddMHC2tag(2, block.get(), &settings, &copy), STATUS_OK);

    ASSERT_EQ(fakes_.profile()->callCount, 1);
    EXPECT_EQ(fakes_.profile()->calls[0].function, kFakeAddMhc2);
    EXPECT_STREQ(fakes_.profile()->calls[0].path, kPath);
    EXPECT_TRUE(SameRecord(fakes_.profile()->calls[0].matrix, RecordWithConversion(kConversion)));
    EXPECT_TRUE(SameRecord(copy, RecordWithConversion(kConversion)));

    const std::vector<std::string> messages = LogMessages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front(), "Entry AddMHC2tag...\n");
    EXPECT_EQ(std::vector<std::string>(messages.end() - 3, messages.end()),
              (std::vector<std::string>{"Calculate csc matrix with return code: 0\n",
                                        std::string("Access icm file path :") + kPath + "\n",
                                        "LUM_addMHC2 with return code: 0\n"}));
}

TEST_F(Mhc2Stage, PanelPrimariesWhenTheAdjustedOnesAreNotValid) {
    auto block = Block(3);
    block->adjustedXYZValid = 0;
    const double panel[12] = {0.5, 0.25, 0.01, 0.3, 0.6, 0.1, 0.2, 0.1, 1.0, 0.95, 1.0, 1.09};
    std::memcpy(block->panelXYZ, panel, sizeof(panel));
    const ColorSettings settings = Settings(kPath, 7);

    EXPECT_EQ(AddMHC2tag(2, block.get(), &settings, nullptr), STATUS_OK);

    ASSERT_EQ(fakes_.kernel()->callCount, 1);
    for (int colour = 0; colour < 4; ++colour) {
        double x = 0, y = 0;
        Chromaticity(panel + 3 * colour, x, y);
        EXPECT_DOUBLE_EQ(fakes_.kernel()->calls[0].source[2 * colour], x) << colour;
        EXPECT_DOUBLE_EQ(fakes_.kernel()->calls[0].source[2 * colour + 1], y) << colour;
    }
}

TEST_F(Mhc2Stage, RefinesForTheQualcommGamutPassOnly) {
    auto block = Block(KELVAPI_VENDOR_QCOM_GAMUT);
    MHC2Matrix refined = RecordWithConversion(kConversion);
    RefineCscMatrixWithRamp(&refined, 5, &block->outputRamp[0][0]);
    ASSERT_FALSE(SameRecord(refined, RecordWithConversion(kConversion)));
    const ColorSettings settings = Settings();
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(AddMHC2tag(2, block.get(), &settings, &copy), STATUS_OK);
    EXPECT_TRUE(SameRecord(fakes_.profile()->calls[0].matrix, refined));
    EXPECT_TRUE(SameRecord(copy, refined));

    for (int32_t vendorCode : {0, 1, 2, 3, 4, 6}) {
        fakes_.profile()->callCount = 0;
        auto other = Block(vendorCode);
        EXPECT_EQ(AddMHC2tag(2, other.get(), &settings, &copy), STATUS_OK);
        EXPECT_TRUE(SameRecord(copy, RecordWithConversion(kConversion))) << "VendorCode " << vendorCode;
    }
}

TEST_F(Mhc2Stage, RefinementThatCannotFitWritesNothing) {
    auto block = Block(KELVAPI_VENDOR_QCOM_GAMUT);
    block->outputRamp[1][255] = 0;  // a zero end value makes the fit singular
    const ColorSettings settings = Settings();
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(AddMHC2tag(2, block.get(), &settings, &copy), ERR_GENERAL);

    EXPECT_EQ(fakes_.profile()->callCount, 0);
    EXPECT_TRUE(SameRecord(copy, MarkerRecord()));
    EXPECT_EQ(LastLogMessage(), "Refine csc matrix failed: Can't invert matrix  (determinant=0)\n");
}

TEST_F(Mhc2Stage, IdentityIsWrittenWhenTheKernelFails) {
    fakes_.kernel()->status = 0x33;
    auto block = Block(3);
    const ColorSettings settings = Settings();
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(AddMHC2tag(2, block.get(), &settings, &copy), STATUS_OK);

    EXPECT_TRUE(SameRecord(fakes_.profile()->calls[0].matrix, Identity()));
    EXPECT_TRUE(SameRecord(copy, Identity()));
    const std::vector<std::string> messages = LogMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Calculate csc matrix with return code: 51\n"), messages.end());
}

struct EarlyCase {
    const char* name;
    int32_t mode;
    const char* path;
    int32_t expected;
};

class Mhc2Early : public Mhc2Stage, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(Mhc2Early, NothingButTheEntryLine) {
    const EarlyCase& c = GetParam();
    auto block = Block(3);
    const ColorSettings settings = Settings(c.path);
    MHC2Matrix copy = MarkerRecord();

    EXPECT_EQ(AddMHC2tag(c.mode, block.get(), &settings, &copy), c.expected);

    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Entry AddMHC2tag...\n"});
    EXPECT_EQ(fakes_.profile()->callCount, 0);
    EXPECT_EQ(fakes_.kernel()->callCount, 0);
    EXPECT_TRUE(SameRecord(copy, MarkerRecord()));
}

INSTANTIATE_TEST_SUITE_P(Table, Mhc2Early,
                         ::testing::Values(EarlyCase{"nullPath", 2, nullptr, ERR_FILE_ACCESS},
                                           EarlyCase{"nullPathModeOne", 1, nullptr, ERR_FILE_ACCESS},
                                           EarlyCase{"modeOne", 1, kPath, ERR_GENERAL}),
                         [](const ::testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });

struct LibraryCase {
    const char* name;
    const char* profileFake;
    int32_t addStatus;
    int32_t expected;
};

class Mhc2Library : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(Mhc2Library, StatusIsLoggedAndTheRecordStillCopied) {
    const LibraryCase& c = GetParam();
    FakesInSet fakes(c.profileFake);
    std::copy(kConversion, kConversion + 9, fakes.kernel()->conversion);
    if (fakes.profile() != nullptr) fakes.profile()->addMhc2Status = c.addStatus;
    auto block = Block(3);
    const ColorSettings settings = Settings();
    MHC2Matrix copy = MarkerRecord();
    ClearLog();

    EXPECT_EQ(AddMHC2tag(2, block.get(), &settings, &copy), c.expected);

    EXPECT_EQ(LastLogMessage(), "LUM_addMHC2 with return code: " + std::to_string(c.expected) + "\n");
    EXPECT_TRUE(SameRecord(copy, RecordWithConversion(kConversion)));
}

INSTANTIATE_TEST_SUITE_P(Table, Mhc2Library,
                         ::testing::Values(LibraryCase{"addFails", "fake_RavoProfyle", 0x4242, 0x4242},
                                           LibraryCase{"noEntryPoint", "fake_RavoProfyle_noAddMHC2", 0,
                                                       ERR_LIBRARY_UNAVAILABLE},
                                           LibraryCase{"noModule", "", 0, ERR_LIBRARY_UNAVAILABLE}),
                         [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvapi::test
