#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "kelvapi/common/engine_block.h"
#include "kelvapi/common/records.h"
#include "support/log_file.h"

namespace {

using kelvapi::BuildEngineBlock;

ColorSettings MakeSettings() {
    ColorSettings settings;
    std::memset(&settings, 0x5A, sizeof(settings));  // unused bytes must not leak into the block
    settings.engineFlag = 0xC3;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) settings.inputRamp[c][i] = static_cast<uint16_t>(c * 1000 + i);
    settings.vendorCodeIn = 7;
    for (int i = 0; i < 12; ++i) settings.panelXYZ[i] = 0.1 * (i + 1);
    settings.UIGain = 2.0;
    settings.engineWord = 0xDEADBEEF;
    settings.engineValue1 = 0x0123456789ABCDEFull;
    settings.engineValue2 = 0xFFF8000000000001ull;  // a NaN pattern: copied bit for bit
    settings.lutDcModeScale = 0.75;
    settings.GamutMode = 2;
    return settings;
}

struct ZeroRange {
    std::size_t begin;
    std::size_t end;
};

TEST(BuildEngineBlock, CopiesTheSettingsFieldsAndDerivesTheRest) {
    const ColorSettings settings = MakeSettings();
    auto block = std::make_unique<EngineBlock>();
    std::memset(block.get(), 0xEE, sizeof(EngineBlock));
    EXPECT_EQ(BuildEngineBlock(block.get(), &settings), block.get());

    EXPECT_EQ(std::memcmp(block->panelXYZ, settings.panelXYZ, sizeof(block->panelXYZ)), 0);
    EXPECT_EQ(std::memcmp(block->inputRamp, settings.inputRamp, sizeof(block->inputRamp)), 0);
    EXPECT_EQ(block->engineFlag, 0xC3u);
    EXPECT_EQ(block->engineWord, 0xDEADBEEFu);
    EXPECT_EQ(block->engineValue1, 0x0123456789ABCDEFull);
    EXPECT_EQ(block->engineValue2, 0xFFF8000000000001ull);
    EXPECT_EQ(block->VendorCode, 7);
    EXPECT_EQ(block->lutDcModeScale, 0.75);
    EXPECT_EQ(block->RDLevels, 5.0);
    EXPECT_EQ(block->Interval, 2.0);
    EXPECT_EQ(block->index, 0.5);
}

TEST(BuildEngineBlock, LeavesEveryUnnamedByteZero) {
    const ColorSettings settings = MakeSettings();
    auto block = std::make_unique<EngineBlock>();
    std::memset(block.get(), 0xEE, sizeof(EngineBlock));
    BuildEngineBlock(block.get(), &settings);
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
    const std::vector<ZeroRange> zeros = {{0, 8}, {112, 212}, {1748, 9552}, {9568, 11116}, {11152, 35728}};
    for (const ZeroRange& range : zeros)
        for (std::size_t at = range.begin; at < range.end; ++at)
            ASSERT_EQ(bytes[at], 0) << "byte " << at;
}

TEST(BuildEngineBlock, LogsItsFiveRecordsInOrder) {
    kelvapi::test::EnsureLogFolder();
    std::filesystem::remove(kelvapi::test::LogFilePath());
    ColorSettings settings = MakeSettings();
    auto block = std::make_unique<EngineBlock>();
    BuildEngineBlock(block.get(), &settings);

    const std::vector<std::string> expected = {
        "[LowerFilePermission] File exists!!!\n",  // the first record of a new log file
        "UIGain: 2.000000\n",   "lutDcModeScale: 0.750000\n", "Interval: 2.000000\n",
        "RDLevels: 5.000000\n", "index: 0.500000\n",
    };
    EXPECT_EQ(kelvapi::test::ReadLogMessages(), expected);
}

}  // namespace
