#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvapi/common/status.h"
#include "fakes_in_set.h"
#include "kelvapi/gamut/profile_description.h"
#include "gamut_test_support.h"

namespace kelvapi::test {
namespace {

const char kPath[] = "C:\\profiles\\panel.icm";

ColorSettings SettingsWith(const char* word1, const char* word2, uint32_t gamutMode, const char* path = kPath) {
    ColorSettings settings{};
    settings.descriptionWord1 = word1;
    settings.descriptionWord2 = word2;
    settings.GamutMode = gamutMode;
    settings.icmPath = path;
    return settings;
}

struct DescriptionCase {
    const char* word1;
    const char* word2;
    int32_t vendorCode;
    uint32_t gamutMode;
    const char* description;
};

class Description : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(Description, ComposedAndHandedToTheLibrary) {
    const DescriptionCase& c = GetParam();
    FakesInSet fakes;
    const ColorSettings settings = SettingsWith(c.word1, c.word2, c.gamutMode);
    ClearLog();

    EXPECT_EQ(ChangeDes(c.vendorCode, &settings), STATUS_OK);

    ASSERT_EQ(fakes.profile()->callCount, 1);
    EXPECT_EQ(fakes.profile()->calls[0].function, kFakeChangeDescription);
    EXPECT_STREQ(fakes.profile()->calls[0].path, kPath);
    EXPECT_STREQ(fakes.profile()->calls[0].description, c.description);
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{std::string("Gamut icm path : ") + kPath + "\n",
                                                       std::string("Description: ") + c.description + "\n",
                                                       "changeDescription() return with error code 0\n"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Description,
                         ::testing::Values(DescriptionCase{"A", "B", 1, 0, "Ravo_A_1002_B_sRGB"},
                                           DescriptionCase{"A", "B", 5, 3, "Ravo_AB_Display_P3"},
                                           DescriptionCase{"A", "B", 0, 9, "Ravo_A_8086_B_"},
                                           DescriptionCase{"", "", 2, 2, "Ravo__10DE__DCIP3"},
                                           DescriptionCase{"A", "B", 3, 1, "Ravo_A_8086_B_AdobeRGB"},
                                           DescriptionCase{"A", "B", 4, 0xFFFF, "Ravo_A_8086_B_"},
                                           DescriptionCase{"A", "B", -1, 0, "Ravo_AB_sRGB"},
                                           DescriptionCase{nullptr, nullptr, 3, 0, "Ravo__8086__sRGB"},
                                           DescriptionCase{"Only", nullptr, 1, 2, "Ravo_Only_1002__DCIP3"}));

TEST(DescriptionFailure, NullPathIsAnAccessFailureWithoutALogLine) {
    FakesInSet fakes;
    const ColorSettings settings = SettingsWith("A", "B", 0, nullptr);
    ClearLog();
    EXPECT_EQ(ChangeDes(3, &settings), ERR_FILE_ACCESS);
    EXPECT_TRUE(LogMessages().empty());
    EXPECT_EQ(fakes.profile()->callCount, 0);
}

TEST(DescriptionFailure, EmptyPathStopsAfterThePathLine) {
    FakesInSet fakes;
    const ColorSettings settings = SettingsWith("A", "B", 0, "");
    ClearLog();
    EXPECT_EQ(ChangeDes(3, &settings), ERR_GENERAL);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Gamut icm path : \n"});
    EXPECT_EQ(fakes.profile()->callCount, 0);
}

struct LibraryCase {
    const char* name;
    const char* profileFake;  // "" for no profile module
    int32_t libraryStatus;
    int32_t expected;
};

class DescriptionLibrary : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(DescriptionLibrary, ResultIsLoggedAndReturned) {
    const LibraryCase& c = GetParam();
    FakesInSet fakes(c.profileFake);
    if (fakes.profile() != nullptr) fakes.profile()->changeDescriptionStatus = c.libraryStatus;
    const ColorSettings settings = SettingsWith("A", "B", 0);
    ClearLog();

    EXPECT_EQ(ChangeDes(3, &settings), c.expected);
    EXPECT_EQ(LastLogMessage(), "changeDescription() return with error code " + std::to_string(c.expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, DescriptionLibrary,
                         ::testing::Values(LibraryCase{"fails", "fake_RavoProfyle", 0x7001, 0x7001},
                                           LibraryCase{"negative", "fake_RavoProfyle", -3, -3},
                                           LibraryCase{"noEntryPoint", "fake_RavoProfyle_noDescription", 0,
                                                       ERR_LIBRARY_UNAVAILABLE},
                                           LibraryCase{"noModule", "", 0, ERR_LIBRARY_UNAVAILABLE}),
                         [](const ::testing::TestParamInfo<LibraryCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvapi::test
