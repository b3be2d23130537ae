#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvapi/common/status.h"
#include "kelvapi/gamut/icm_header_check.h"
#include "gamut_test_support.h"
#include "support/test_files.h"

namespace kelvapi::test {
namespace {

struct HeaderCase {
    const char* name;
    std::string bytes;
    int32_t status;
    std::string message;  // with %s standing for the path; "" for no line
};

std::string Fill(const std::string& message, const std::string& path) {
    const std::size_t at = message.find("%s");
    if (at == std::string::npos) return message;
    return message.substr(0, at) + path + message.substr(at + 2);
}

class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCheck, StatusAndOnlyLogLine) {
    const HeaderCase& c = GetParam();
    const std::string path = NarrowPath(FreshFolder(std::string("header_") + c.name) / "profile.icc");
    WriteNarrow(path, c.bytes);
    ClearLog();

    EXPECT_EQ(CheckIcmHeaderFile(path.c_str()), c.status);

    const std::vector<std::string> messages = LogMessages();
    if (c.message.empty()) {
        EXPECT_TRUE(messages.empty());
    } else {
        EXPECT_EQ(messages, std::vector<std::string>{Fill(c.message, path)});
    }
}

const char kTooSmall[] = "[%s] File is too small to be a valid ICC profile.\n";
const char kBadSignature[] = "[%s] Invalid ICC signature. The file is not a valid ICC profile.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderCheck,
    ::testing::Values(
        HeaderCase{"exact128", IccBytes(128, 128), STATUS_OK, ""},
        HeaderCase{"withTags", IccBytes(4096, 4096), STATUS_OK, ""},
        HeaderCase{"only127", IccBytes(127, 127), ERR_PROFILE_HEADER, kTooSmall},
        HeaderCase{"empty", std::string(), ERR_PROFILE_HEADER, kTooSmall},
        HeaderCase{"declaredOneMore", IccBytes(200, 201), ERR_PROFILE_HEADER,
                   "Declared file size [201] does not match actual file size [200].\n"},
        HeaderCase{"declaredOneLess", IccBytes(200, 199), ERR_PROFILE_HEADER,
                   "Declared file size [199] does not match actual file size [200].\n"},
        // 200 = 0x000000C8 stored little-endian reads back as 0xC8000000.
        HeaderCase{"littleEndianSize", IccBytes(200, 0xC8000000u), ERR_PROFILE_HEADER,
                   "Declared file size [3355443200] does not match actual file size [200].\n"},
        HeaderCase{"upperCaseSignature", IccBytes(128, 128, "ACSP"), ERR_PROFILE_HEADER, kBadSignature},
        HeaderCase{"noSignature", IccBytes(128, 128, "\0\0\0\0"), ERR_PROFILE_HEADER, kBadSignature},
        // The size field is only looked at once the signature matched.
        HeaderCase{"badSignatureAndSize", IccBytes(300, 5, "psca"), ERR_PROFILE_HEADER, kBadSignature}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(HeaderCheckMissing, MissingFileGivesOnlyTheOpenLine) {
    const std::string path = NarrowPath(FreshFolder("header_missing") / "absent.icc");
    ClearLog();
    EXPECT_EQ(CheckIcmHeaderFile(path.c_str()), ERR_FILE_ACCESS);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Open file failed with path [" + path + "]\n"});
}

TEST(HeaderCheckMissing, NullPathIsAnAccessFailure) {
    ClearLog();
    EXPECT_EQ(CheckIcmHeaderFile(nullptr), ERR_FILE_ACCESS);
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"Open file failed with path [(null)]\n"});
}

TEST(HeaderCheckMissing, ExportRunsTheSameCheck) {
    const std::string path = NarrowPath(FreshFolder("header_export") / "p.icc");
    WriteNarrow(path, IccBytes(128, 128));
    EXPECT_EQ(CheckIcmHeader(path.c_str()), STATUS_OK);
    WriteNarrow(path, IccBytes(128, 129));
    EXPECT_EQ(CheckIcmHeader(path.c_str()), ERR_PROFILE_HEADER);
}

}  // namespace
}  // namespace kelvapi::test
