// KELVAPI_WIN and KELVAPI_CUI through the library as a host loads it, with
// the fake siblings: mode remapping, the gamut flag, the engine dispatch,
// every failure's status and what the result record then holds, the log.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "kelvapi/spine/export_fixture.h"
#include "support/test_files.h"

namespace kelvapi::test {
namespace {

constexpr int32_t kUnavailable = KELVAPI_ERR_LIBRARY_UNAVAILABLE;

// The engine's answer in the fake: recognisable ramps, primaries and flags.
void WriteEngineResults(int32_t, int32_t, EngineBlock* block, void*) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) block->outputRamp[c][i] = static_cast<uint16_t>(65535 - i * 100 - c);
    for (int i = 0; i < 12; ++i) block->adjustedXYZ[i] = 0.5 + i;
    block->adjustedXYZValid = 7;
    block->outputRampValid = 1;
}

bool IsNeutralPayload(const RampResultU16& result) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            if (result.ramp[c][i] != i * 256) return false;
    return true;
}

RampResultU16 PrefilledResult() {
    RampResultU16 result;
    std::memset(&result, 0xAB, sizeof(result));
    return result;
}

class RampExportTest : public ExportTest {};

TEST_F(RampExportTest, SuccessReturnsTheEngineRampsAndHeaderAndLogsEveryStep) {
    Install("win-success");
    engine_->onCall = WriteEngineResults;
    ColorSettings settings = MakeHostSettings();
    RampResultU16 result = PrefilledResult();

    testing::internal::CaptureStdout();
    const int32_t status = Ramp("KELVAPI_WIN")(3, &settings, &result.header, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();

    ASSERT_EQ(status, 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(result.ramp[c][i], 65535 - i * 100 - c);
    EXPECT_EQ(result.header.adjustedXYZValid, 1);
    EXPECT_EQ(result.header.outputRampValid, 1);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(result.header.adjustedXYZ[i], 0.5 + i);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(result.header.reserved[i], 0xAB) << "bytes 2 to 7 are never written";

    const std::vector<std::string> log = {
        "[LowerFilePermission] File exists!!!\n",
        "UIGain: 2.000000\n",
        "lutDcModeScale: 1.000000\n",
        "Interval: 2.000000\n",
        "RDLevels: 5.000000\n",
        "index: 0.500000\n",
        "Process with param: [0x2]\n",
        "Param: 2, Gamut mode: FFFF\n",
        "Gamut mapping process exit with return code 0\n",
    };
    EXPECT_EQ(ReadLogMessages(), log);
    // The folder is the library's own path up to its last separator.
    const std::string path = NarrowPath(scratch_->LibraryPath());
    EXPECT_NE(printed.find("Get dll path: [" + path + "]\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Get dll folder: [" + NarrowPath(scratch_->folder()) + "]\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Get para= [0x2]\n"), std::string::npos) << printed;
}

TEST_F(RampExportTest, EachLogLineEndsInThePlatformLineEnd) {
    Install("win-line-ends");
    ColorSettings settings = MakeHostSettings();
    RampResultU16 result = PrefilledResult();
    ASSERT_EQ(Ramp("KELVAPI_WIN")(2, &settings, &result.header, nullptr), 0);
    const std::string raw = ReadLogBytes();
#if defined(_WIN32)
    for (std::size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1))
        ASSERT_EQ(raw[at - 1], '\r') << "line end at " << at;
#else
    EXPECT_EQ(raw.find('\r'), std::string::npos);
#endif
}

struct DispatchCase {
    int32_t mode;
    uint32_t gamutMode;
    bool withGvData;
    std::vector<int32_t> functions;  // kFakeKelvapi / kFakeKelvapiGv, in call order
    std::vector<int32_t> modes;
    int32_t status;
    const char* printedMode;
};

TEST_F(RampExportTest, ModesReachTheEngineRemappedFlaggedAndDispatched) {
    const std::vector<DispatchCase> cases = {
        {3, 0xFFFF, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x02}, 0, "Get para= [0x2]\n"},
        {5, 0xFFFF, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x07}, 0, "Get para= [0x7]\n"},
        {6, 0xFFFF, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x08}, 0, "Get para= [0x8]\n"},
        {2, 0xFFFF, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x02}, 0, "Get para= [0x2]\n"},
        {7, 0xFFFF, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x07}, 0, "Get para= [0x7]\n"},
        {4, 0xFFFF, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x04}, 0, "Get para= [0x4]\n"},
        // DCI-P3 sets the gamut flag on both engine calls; other gamuts do not.
        {2, 2, false, {kFakeKelvapi, kFakeKelvapi}, {0x81, 0x82}, KELVAPI_ERR_FILE_ACCESS, "Get para= [0x2]\n"},
        {2, 0, false, {kFakeKelvapi, kFakeKelvapi}, {0x01, 0x02}, KELVAPI_ERR_FILE_ACCESS, "Get para= [0x2]\n"},
        // Mode 1 is the init-gain call alone; its gamut stage ends with -1
        // when a gamut is asked for, with 0 when none is.
        {1, 0xFFFF, false, {kFakeKelvapi}, {0x01}, 0, "Get para= [0x1]\n"},
        {1, 2, false, {kFakeKelvapi}, {0x81}, -1, "Get para= [0x1]\n"},
        // GV modes go to KELVAPI_GV without the flag, and need gvData.
        {0x12, 2, true, {kFakeKelvapi, kFakeKelvapiGv}, {0x81, 0x12}, KELVAPI_ERR_FILE_ACCESS, "Get para= [0x12]\n"},
        {0x12, 0xFFFF, true, {kFakeKelvapi, kFakeKelvapiGv}, {0x01, 0x12}, 0, "Get para= [0x12]\n"},
        {0x12, 0xFFFF, false, {kFakeKelvapi}, {0x01}, KELVAPI_ERR_GV_DATA_MISSING, "Get para= [0x12]\n"},
    };
    Install("win-dispatch");
    int gvData = 0;
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " gamut " << c.gamutMode);
        std::memset(engine_, 0, sizeof(*engine_));
        ColorSettings settings = MakeHostSettings(c.gamutMode);
        // The gamut stage is not the point here: a gamut request without a
        // profile path ends it with the file-access status.
        RampResultU16 result = PrefilledResult();
        testing::internal::CaptureStdout();
        const int32_t status = Ramp("KELVAPI_WIN")(c.mode, &settings, &result.header, c.withGvData ? &gvData : nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        ASSERT_EQ(engine_->callCount, static_cast<int32_t>(c.functions.size()));
        for (std::size_t n = 0; n < c.functions.size(); ++n) {
            EXPECT_EQ(engine_->calls[n].function, c.functions[n]) << "call " << n;
            EXPECT_EQ(engine_->calls[n].mode, c.modes[n]) << "call " << n;
            EXPECT_EQ(engine_->calls[n].block.VendorCode, KELVAPI_VENDOR_WIN);
        }
        if (c.withGvData && c.functions.size() == 2) {
            EXPECT_EQ(engine_->calls[1].gvData, &gvData);
        }
        EXPECT_NE(printed.find(c.printedMode), std::string::npos) << printed;
    }
}

TEST_F(RampExportTest, ModeOneWithAGamutEndsTheCallWithTheGeneralStatus) {
    Install("win-mode-one");
    ColorSettings settings = MakeHostSettings(2);
    RampResultU16 result = PrefilledResult();
    EXPECT_EQ(Ramp("KELVAPI_WIN")(1, &settings, &result.header, nullptr), KELVAPI_ERR_GENERAL);
    const std::vector<std::string> log = ReadLogMessages();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Param: 1, Gamut mode: 2\n");
    EXPECT_EQ(log.back(), "Gamut mapping process exit with return code -1\n");
}

struct EngineFailureCase {
    const char* name;
    int32_t initGainStatus;
    int32_t mainStatus;
    std::string lastLogLine;
};

TEST_F(RampExportTest, EngineFailureKeepsTheNeutralPayloadAndTheHeader) {
    const std::vector<EngineFailureCase> cases = {
        {"init gain fails", 5, 0, "KELVAPI_INIT_GAIN return code: 5\n"},
        {"init gain fails with a large code", 0x200002, 0, "KELVAPI_INIT_GAIN return code: 2097154\n"},
        {"main call fails", 0, 77, "Process with param: [0x2]\n"},
    };
    Install("win-engine-failure");
    for (const EngineFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(engine_, 0, sizeof(*engine_));
        engine_->statuses[0] = c.initGainStatus;
        engine_->statuses[1] = c.mainStatus;
        engine_->onCall = WriteEngineResults;
        ColorSettings settings = MakeHostSettings();
        RampResultU16 result = PrefilledResult();
        const int32_t status = Ramp("KELVAPI_WIN")(2, &settings, &result.header, nullptr);
        EXPECT_EQ(status, c.initGainStatus != 0 ? c.initGainStatus : c.mainStatus);
        EXPECT_TRUE(IsNeutralPayload(result));
        EXPECT_EQ(result.ramp[0][255], 65280);
        const auto* header = reinterpret_cast<const unsigned char*>(&result.header);
        for (std::size_t i = 0; i < sizeof(RampResult); ++i) ASSERT_EQ(header[i], 0xAB) << "header byte " << i;
        EXPECT_EQ(ReadLogMessages().back(), c.lastLogLine);
        EXPECT_EQ(engine_->callCount, c.initGainStatus != 0 ? 1 : 2);
    }
}

TEST_F(RampExportTest, CuiIsWinWithVendorCodeZero) {
    Install("cui-success");
    engine_->onCall = WriteEngineResults;
    ColorSettings settings = MakeHostSettings();
    settings.vendorCodeIn = 9;  // the export's own code wins
    RampResultU16 result = PrefilledResult();
    ASSERT_EQ(Ramp("KELVAPI_CUI")(2, &settings, &result.header, nullptr), 0);
    ASSERT_EQ(engine_->callCount, 2);
    EXPECT_EQ(engine_->calls[0].block.VendorCode, KELVAPI_VENDOR_CUI);
    EXPECT_EQ(result.ramp[2][10], 65535 - 1000 - 2);
}

TEST_F(RampExportTest, NullRecordsAreRefusedBeforeTheLogIsTouched) {
    Install("win-null");
    ColorSettings settings = MakeHostSettings();
    RampResultU16 result = PrefilledResult();
    WriteFileBytes(LogFilePath(), "sentinel");
    for (const char* name : {"KELVAPI_WIN", "KELVAPI_CUI"}) {
        EXPECT_EQ(Ramp(name)(2, nullptr, &result.header, nullptr), KELVAPI_ERR_GENERAL) << name;
        EXPECT_EQ(Ramp(name)(2, &settings, nullptr, nullptr), KELVAPI_ERR_GENERAL) << name;
    }
    EXPECT_EQ(engine_->callCount, 0);
    EXPECT_EQ(ReadLogBytes(), "sentinel");
}

TEST_F(RampExportTest, ALinkAtTheLogPathEndsTheCallAsALogThatCannotBeCreated) {
    Install("win-log-link");
    const std::filesystem::path target = FreshFolder("win-log-link-target") / "other.txt";
    using MakeLink = void (*)(const std::filesystem::path&, const std::filesystem::path&, std::error_code&);
    const struct {
        const char* name;
        MakeLink make;
    } links[] = {
        {"symbolic link", [](const std::filesystem::path& to, const std::filesystem::path& at,
                             std::error_code& error) { std::filesystem::create_symlink(to, at, error); }},
        {"hard link", [](const std::filesystem::path& to, const std::filesystem::path& at,
                         std::error_code& error) { std::filesystem::create_hard_link(to, at, error); }},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        WriteFileBytes(target, "not the log");
        std::error_code error;
        std::filesystem::remove(LogFilePath(), error);
        link.make(target, LogFilePath(), error);
        if (error) {
            std::cout << "skipped (cannot be made here): " << link.name << "\n";
            continue;
        }
        std::memset(engine_, 0, sizeof(*engine_));
        ColorSettings settings = MakeHostSettings();
        RampResultU16 result = PrefilledResult();

        testing::internal::CaptureStdout();
        const int32_t status = Ramp("KELVAPI_WIN")(2, &settings, &result.header, nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::filesystem::remove(LogFilePath(), error);

        EXPECT_EQ(status, kUnavailable);
        EXPECT_EQ(printed, "Create log file failed...\n");
        EXPECT_EQ(engine_->callCount, 0);
        EXPECT_EQ(ReadFileBytes(target), "not the log");
    }
}

}  // namespace
}  // namespace kelvapi::test
