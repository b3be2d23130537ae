// KELVAPI_Factory as a host sees it: the block the engine receives, the
// output for every outcome, the log and the library lifecycle.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_harness.h"
#include "support/log_file.h"
#include "support/test_files.h"

namespace kelvapi::test {
namespace {

constexpr uint16_t kUntouched = 0xCDCD;

struct FactoryInputs {
    FactoryInputs() {
        for (int k = 0; k < 256; ++k) {
            ramps[0][k] = static_cast<uint16_t>(3 * k + 1);
            ramps[1][k] = static_cast<uint16_t>(65535 - 7 * k);
            ramps[2][k] = static_cast<uint16_t>(200 * k);
        }
        for (int i = 0; i < 12; ++i) primaries[i] = 0.05 + 0.0625 * i;
        for (auto& plane : output)
            for (uint16_t& entry : plane) entry = kUntouched;
    }
    uint16_t ramps[3][256];
    double primaries[12];
    uint16_t output[3][256];
};

bool OutputUntouched(const FactoryInputs& in) {
    for (const auto& plane : in.output)
        for (uint16_t entry : plane)
            if (entry != kUntouched) return false;
    return true;
}

bool OutputIsIdentity(const FactoryInputs& in) {
    for (const auto& plane : in.output)
        for (int k = 0; k < 256; ++k)
            if (plane[k] != 256 * k) return false;
    return true;
}

// The block as the factory mode must hand it over, built field by field.
EngineBlock ExpectedFactoryBlock(const FactoryInputs& in) {
    EngineBlock block;
    std::memset(&block, 0, sizeof(block));
    block.Interval = 1.0;
    std::memcpy(block.panelXYZ, in.primaries, sizeof(in.primaries));
    std::memcpy(block.adjustedXYZ, in.primaries, sizeof(in.primaries));
    block.adjustedXYZValid = 1;
    std::memcpy(block.inputRamp, in.ramps, sizeof(in.ramps));
    block.outputRampValid = 1;
    std::memcpy(block.factoryRamp, in.ramps, sizeof(in.ramps));
    block.VendorCode = 3;
    block.lutDcModeScale = 1.0;
    return block;
}

void FillEngineOutput(EngineBlock& block) {
    for (int channel = 0; channel < 3; ++channel)
        for (int k = 0; k < 256; ++k) block.outputRamp[channel][k] = static_cast<uint16_t>(1000 * channel + 11 * k);
}

int32_t CallFactory(Install install, const uint16_t* ramps, const double* primaries, uint16_t* output) {
    KelvapiFactoryFn fn = InstallOf(install).Library().Get<KelvapiFactoryFn>("KELVAPI_Factory");
    EXPECT_NE(fn, nullptr);
    return fn == nullptr ? -12345 : fn(ramps, primaries, output);
}

class FactoryExport : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureLogFolder();
        SetEngineFill(nullptr);
    }
    void TearDown() override { SetEngineFill(nullptr); }
};

TEST_F(FactoryExport, OneEngineCallInMode194OnTheHandFilledBlock) {
    FakeEngineControl& engine = ResetEngine(InstallOf(Install::Fakes));
    SetEngineFill(FillEngineOutput);
    FactoryInputs in;
    ASSERT_EQ(CallFactory(Install::Fakes, &in.ramps[0][0], in.primaries, &in.output[0][0]), 0);

    ASSERT_EQ(engine.callCount, 1);  // no init-gain call, no KELVAPI_GV
    EXPECT_EQ(engine.calls[0].function, kFakeKelvapi);
    EXPECT_EQ(engine.calls[0].mode, 194);
    const EngineBlock expected = ExpectedFactoryBlock(in);
    EXPECT_EQ(BytesOf(&engine.calls[0].block, sizeof(EngineBlock)), BytesOf(&expected, sizeof(EngineBlock)));

    EngineBlock produced{};
    FillEngineOutput(produced);
    EXPECT_EQ(BytesOf(in.output, sizeof(in.output)), BytesOf(produced.outputRamp, sizeof(produced.outputRamp)));

    // The reset's own record and nothing from the factory.
    EXPECT_EQ(ReadLogMessages(), std::vector<std::string>{"[LowerFilePermission] File exists!!!\n"});
}

TEST_F(FactoryExport, OneBufferAsInputAndOutputStillFeedsTheCallersRamps) {
    FakeEngineControl& engine = ResetEngine(InstallOf(Install::Fakes));
    SetEngineFill(FillEngineOutput);
    FactoryInputs in;
    std::memcpy(in.output, in.ramps, sizeof(in.ramps));
    ASSERT_EQ(CallFactory(Install::Fakes, &in.output[0][0], in.primaries, &in.output[0][0]), 0);
    ASSERT_EQ(engine.callCount, 1);
    EXPECT_EQ(std::memcmp(engine.calls[0].block.inputRamp, in.ramps, sizeof(in.ramps)), 0);
    EXPECT_EQ(std::memcmp(engine.calls[0].block.factoryRamp, in.ramps, sizeof(in.ramps)), 0);
}

TEST_F(FactoryExport, FailuresAndWhatTheOutputHolds) {
    enum class Output { Untouched, Identity };
    const struct {
        const char* name;
        Install install;
        bool logFolderMissing;
        int32_t engineStatus;
        int32_t status;
        Output output;
        int engineCalls;
        std::vector<std::string> lines;
    } cases[] = {
        {"log cannot be reset", Install::Fakes, true, 0, KELVAPI_ERR_LIBRARY_UNAVAILABLE, Output::Untouched, 0,
         {"Create log file failed...\n"}},
        {"libraries missing", Install::NoEngine, false, 0, KELVAPI_ERR_LIBRARY_UNAVAILABLE, Output::Untouched, 0,
         {"Load library failed with: [0x200002]...\n"}},
        {"KELVAPI missing", Install::NoKelvapi, false, 0, KELVAPI_ERR_LIBRARY_UNAVAILABLE, Output::Identity, 0, {}},
        {"engine fails", Install::Fakes, false, 0x4321, 0x4321, Output::Identity, 1, {}},
        {"engine fails negative", Install::Fakes, false, -5, -5, Output::Identity, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEngineControl* engine = nullptr;
        if (c.install != Install::NoEngine) {
            engine = &ResetEngine(InstallOf(c.install));
            engine->statuses[0] = c.engineStatus;
        }
        SetEngineFill(FillEngineOutput);  // must not reach the output on failure
        FactoryInputs in;
        int32_t status = 0;
        ::testing::internal::CaptureStdout();
        {
            std::unique_ptr<LogFolderMissing> missing;
            if (c.logFolderMissing) missing = std::make_unique<LogFolderMissing>();
            status = CallFactory(c.install, &in.ramps[0][0], in.primaries, &in.output[0][0]);
        }
        const std::vector<std::string> lines = ProgressLines(::testing::internal::GetCapturedStdout());
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(c.output == Output::Untouched ? OutputUntouched(in) : OutputIsIdentity(in));
        if (engine != nullptr) {
            EXPECT_EQ(engine->callCount, c.engineCalls);
        }
    }
}

TEST_F(FactoryExport, NullArgumentsAreRefusedBeforeAnythingElse) {
    FakeEngineControl& engine = ResetEngine(InstallOf(Install::Fakes));
    FactoryInputs in;
    const struct {
        const char* name;
        const uint16_t* ramps;
        const double* primaries;
        uint16_t* output;
    } cases[] = {
        {"no input ramps", nullptr, in.primaries, &in.output[0][0]},
        {"no primaries", &in.ramps[0][0], nullptr, &in.output[0][0]},
        {"no output", &in.ramps[0][0], in.primaries, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(LogFilePath(), "earlier call\n");
        EXPECT_EQ(CallFactory(Install::Fakes, c.ramps, c.primaries, c.output), KELVAPI_ERR_GENERAL);
        EXPECT_EQ(ReadLogBytes(), "earlier call\n");  // not even the log was reset
        EXPECT_EQ(engine.callCount, 0);
        EXPECT_TRUE(OutputUntouched(in));
    }
}

TEST_F(FactoryExport, LibrariesStayAfterAFailureAndGoAfterSuccess) {
    // An install of its own, so that no earlier call has loaded anything.
    ScratchInstall install("factory_lifecycle");
    const std::filesystem::path profileLibrary = install.SiblingPath("RavoProfyle");
    HostModule& engineModule = install.Sibling("RavoLumora");
    engineModule.Get<void (*)()>("FakeEngine_Reset")();
    FakeEngineControl& engine = *engineModule.Get<FakeEngineControlFn>("FakeEngine_Control")();
    KelvapiFactoryFn factory = install.Library().Get<KelvapiFactoryFn>("KELVAPI_Factory");
    ASSERT_NE(factory, nullptr);
    ASSERT_FALSE(IsModuleLoaded(profileLibrary));

    FactoryInputs in;
    ASSERT_EQ(factory(&in.ramps[0][0], in.primaries, &in.output[0][0]), 0);
    EXPECT_FALSE(IsModuleLoaded(profileLibrary));

    engine.statuses[1] = 0x77;
    EXPECT_EQ(factory(&in.ramps[0][0], in.primaries, &in.output[0][0]), 0x77);
    EXPECT_TRUE(IsModuleLoaded(profileLibrary));
}

}  // namespace
}  // namespace kelvapi::test
