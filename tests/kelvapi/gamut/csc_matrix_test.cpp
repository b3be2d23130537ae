#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kelvapi/common/status.h"
#include "fakes_in_set.h"
#include "kelvapi/gamut/csc_matrix.h"
#include "gamut_test_support.h"

namespace kelvapi::test {
namespace {

// Primaries of a panel whose white is not any target's.
const double kPanel[12] = {0.45, 0.22, 0.02, 0.30, 0.65, 0.08, 0.17, 0.07, 0.95, 0.93, 1.0, 1.02};
const double kConversion[9] = {0.9, 0.1, 0.0, 0.05, 0.93, 0.02, -0.01, 0.03, 0.98};

struct TargetCase {
    uint32_t gamutMode;
    double target[8];
    bool keepsPanelWhite;
};

class CscTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CscTarget, KernelGetsTheTableAndThePanelPrimaries) {
    const TargetCase& c = GetParam();
    FakesInSet fakes;
    MHC2Matrix record = Identity();
    ClearLog();

    EXPECT_EQ(CalculateCscMatrix(&record, kPanel, c.gamutMode), STATUS_OK);

    ASSERT_EQ(fakes.kernel()->callCount, 1);
    const FakeKernelCall& call = fakes.kernel()->calls[0];
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(call.target[i], c.target[i]) << "target " << i;
    for (int colour = 0; colour < 3; ++colour) {
        double x = 0, y = 0;
        Chromaticity(kPanel + 3 * colour, x, y);
        EXPECT_DOUBLE_EQ(call.source[2 * colour], x);
        EXPECT_DOUBLE_EQ(call.source[2 * colour + 1], y);
    }
    double whiteX = c.target[6], whiteY = c.target[7];
    if (c.keepsPanelWhite) Chromaticity(kPanel + 9, whiteX, whiteY);
    EXPECT_DOUBLE_EQ(call.source[6], whiteX);
    EXPECT_DOUBLE_EQ(call.source[7], whiteY);

    // The dump: the heading, then x and y of each target pair and a line end.
    std::vector<std::string> expected = {"dst xy:\n"};
    for (int colour = 0; colour < 4; ++colour) {
        char text[64];
        std::snprintf(text, sizeof(text), "%f,", c.target[2 * colour]);
        expected.push_back(text);
        std::snprintf(text, sizeof(text), "%f,", c.target[2 * colour + 1]);
        expected.push_back(text);
        expected.push_back("\n");
    }
    std::vector<std::string> messages = LogMessages();
    messages.resize(expected.size());
    EXPECT_EQ(messages, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CscTarget,
    ::testing::Values(TargetCase{0, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.313, 0.329}, false},
                      TargetCase{1, {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.313, 0.329}, false},
                      TargetCase{2, {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.314, 0.351}, false},
                      TargetCase{3, {0.68, 0.32, 0.265, 0.69, 0.15, 0.06, 0.313, 0.329}, false},
                      TargetCase{4, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.313, 0.329}, true},
                      TargetCase{0xFFFF, {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.313, 0.329}, true}));

TEST(CscMatrix, SrgbRedIsDumpedWithSixDecimals) {
    FakesInSet fakes;
    MHC2Matrix record = Identity();
    ClearLog();
    CalculateCscMatrix(&record, kPanel, 0);
    const std::vector<std::string> messages = LogMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[1], "0.640000,");
}

TEST(CscMatrix, KernelMatrixFillsThreeColumnsAndIsLogged) {
    FakesInSet fakes;
    std::copy(kConversion, kConversion + 9, fakes.kernel()->conversion);
    MHC2Matrix record = Identity();
    for (int row = 0; row < 3; ++row) record.m[row][3] = 0.25f * static_cast<float>(row + 1);
    ClearLog();

    EXPECT_EQ(CalculateCscMatrix(&record, kPanel, 0), STATUS_OK);

    std::vector<std::string> expected;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(record.m[row][column], static_cast<float>(kConversion[3 * row + column]));
            char text[64];
            std::snprintf(text, sizeof(text), "%f, ", kConversion[3 * row + column]);
            expected.push_back(text);
        }
        expected.push_back("\n");
        EXPECT_EQ(record.m[row][3], 0.25f * static_cast<float>(row + 1)) << "offset column of row " << row;
    }
    const std::vector<std::string> messages = LogMessages();
    ASSERT_EQ(messages.size(), 13u + 12u);
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 13, messages.end()), expected);
}

struct FailureCase {
    const char* name;
    const char* kernelFake;
    int32_t kernelStatus;
    const double* primaries;
    uint32_t gamutMode;
    int32_t expected;
    int kernelCalls;
};

const double kBlackRed[12] = {0, 0, 0, 0.30, 0.65, 0.08, 0.17, 0.07, 0.95, 0.93, 1.0, 1.02};
const double kBlackWhite[12] = {0.45, 0.22, 0.02, 0.30, 0.65, 0.08, 0.17, 0.07, 0.95, 0, 0, 0};

class CscFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CscFailure, DiagonalBecomesOneAndTheRestIsKept) {
    const FailureCase& c = GetParam();
    FakesInSet fakes("fake_RavoProfyle", c.kernelFake);
    if (fakes.kernel() != nullptr) {
        fakes.kernel()->status = c.kernelStatus;
        std::copy(kConversion, kConversion + 9, fakes.kernel()->conversion);
    }
    MHC2Matrix record{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) record.m[row][column] = 0.5f;
    ClearLog();

    EXPECT_EQ(CalculateCscMatrix(&record, c.primaries, c.gamutMode), c.expected);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(record.m[row][column], row == column ? 1.0f : 0.5f) << row << "," << column;
    if (fakes.kernel() != nullptr) {
        EXPECT_EQ(fakes.kernel()->callCount, c.kernelCalls);
    }
    EXPECT_EQ(LogMessages().size(), 13u);  // the dump only
}

INSTANTIATE_TEST_SUITE_P(
    Table, CscFailure,
    ::testing::Values(FailureCase{"kernelFails", "fake_RavoChromat", 6, kPanel, 0, 6, 1},
                      FailureCase{"noEntryPoint", "fake_RavoChromat_noCsc", 0, kPanel, 0, ERR_LIBRARY_UNAVAILABLE, 0},
                      FailureCase{"noModule", "", 0, kPanel, 0, ERR_LIBRARY_UNAVAILABLE, 0},
                      FailureCase{"blackPrimary", "fake_RavoChromat", 0, kBlackRed, 0, ERR_GENERAL, 0},
                      // The panel's white reaches the kernel only for other gamut modes.
                      FailureCase{"blackWhiteKept", "fake_RavoChromat", 0, kBlackWhite, 7, ERR_GENERAL, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(CscMatrix, BlackWhiteIsFineWhenTheTargetWhiteReplacesIt) {
    FakesInSet fakes;
    MHC2Matrix record = Identity();
    EXPECT_EQ(CalculateCscMatrix(&record, kBlackWhite, 0), STATUS_OK);
    EXPECT_EQ(fakes.kernel()->callCount, 1);
}

TEST(CscMatrix, NullRecordWritesAndLogsNothing) {
    FakesInSet fakes;
    ClearLog();
    EXPECT_EQ(CalculateCscMatrix(nullptr, kPanel, 0), ERR_GENERAL);
    EXPECT_TRUE(LogMessages().empty());
    EXPECT_EQ(fakes.kernel()->callCount, 0);
}

}  // namespace
}  // namespace kelvapi::test
