// Loading the siblings from the library's own folder: a missing one at each
// position, the reports of a failed load, and the set's references across a
// failed and a successful call.
#include <cstring>
#include <vector>

#include "kelvapi/spine/export_fixture.h"

namespace kelvapi::test {
namespace {

constexpr int32_t kUnavailable = KELVAPI_ERR_LIBRARY_UNAVAILABLE;

struct MissingSiblingCase {
    const char* name;
    SiblingChoice siblings;
    std::vector<std::string> loaded;  // the siblings left loaded by the failed call
    std::vector<std::string> notLoaded;
};

class LibraryLoadingTest : public ExportTest {};

TEST_F(LibraryLoadingTest, AMissingSiblingStopsTheLoadAtItsPlace) {
    const std::vector<MissingSiblingCase> cases = {
        {"engine missing", {"", "fake_RavoProfyle", "fake_RavoChromat"}, {}, {"RavoProfyle", "RavoChromat"}},
        {"profile library missing", {"fake_RavoLumora", "", "fake_RavoChromat"}, {"RavoLumora"}, {"RavoChromat"}},
        {"kernel missing", {"fake_RavoLumora", "fake_RavoProfyle", ""}, {"RavoLumora", "RavoProfyle"}, {}},
    };
    int scenario = 0;
    for (const MissingSiblingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EnsureLogFolder();
        // The library alone is loaded by the test; the siblings only by it.
        ScratchInstall scratch("missing-" + std::to_string(scenario++), c.siblings);
        ASSERT_TRUE(scratch.Library().loaded());
        ColorSettings settings = MakeHostSettings();
        RampResultU16 result;
        std::memset(&result, 0xAB, sizeof(result));

        testing::internal::CaptureStdout();
        const int32_t status = scratch.Library().Get<KelvapiRampFn>("KELVAPI_WIN")(2, &settings, &result.header, nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ(status, kUnavailable);
        EXPECT_NE(printed.find("Load library failed with: [0x200002]...\n"), std::string::npos) << printed;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&result);
        for (std::size_t i = 0; i < sizeof(result); ++i) ASSERT_EQ(bytes[i], 0xAB) << "result byte " << i;
        for (const std::string& name : c.loaded) EXPECT_TRUE(IsModuleLoaded(scratch.SiblingPath(name))) << name;
        for (const std::string& name : c.notLoaded) EXPECT_FALSE(IsModuleLoaded(scratch.SiblingPath(name))) << name;
        // Only the reset's record: KELVAPI_WIN prints the failure instead.
        EXPECT_EQ(ReadLogMessages(), std::vector<std::string>{"[LowerFilePermission] File exists!!!\n"});
    }
}

TEST_F(LibraryLoadingTest, CuiWritesTheLoadFailureIntoTheLog) {
    Install("cui-missing", {"fake_RavoLumora", "fake_RavoProfyle", ""});
    ColorSettings settings = MakeHostSettings();
    RampResultU16 result;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Ramp("KELVAPI_CUI")(2, &settings, &result.header, nullptr), kUnavailable);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Load library failed"), std::string::npos) << printed;
    EXPECT_EQ(ReadLogMessages().back(), "Load library failed with: [0x200002]...\n");
}

TEST_F(LibraryLoadingTest, MissingEntryPointsCountAsAnUnavailableLibrary) {
    struct Row {
        const char* engine;
        int32_t mode;
        bool withGvData;
        int32_t status;
        std::string lastLogLine;
    };
    const std::vector<Row> rows = {
        {"fake_RavoLumora_noKELVAPI", 2, true, kUnavailable, "KELVAPI_INIT_GAIN return code: 2097154\n"},
        {"fake_RavoLumora_noGV", 0x12, true, kUnavailable, "Process with param: [0x12]\n"},
        // The missing gvData is found before KELVAPI_GV is looked up.
        {"fake_RavoLumora_noGV", 0x12, false, KELVAPI_ERR_GV_DATA_MISSING, "Process with param: [0x12]\n"},
    };
    int scenario = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.engine);
        EnsureLogFolder();
        ScratchInstall scratch("no-entry-" + std::to_string(scenario++), {row.engine, "fake_RavoProfyle", "fake_RavoChromat"});
        ColorSettings settings = MakeHostSettings();
        RampResultU16 result;
        int gvData = 0;
        EXPECT_EQ(scratch.Library().Get<KelvapiRampFn>("KELVAPI_WIN")(row.mode, &settings, &result.header,
                                                                     row.withGvData ? &gvData : nullptr),
                  row.status);
        EXPECT_EQ(ReadLogMessages().back(), row.lastLogLine);
    }
}

// Every load takes one reference per sibling and a successful call drops one,
// so a failed call leaves its references behind and the set is reused.
TEST_F(LibraryLoadingTest, AFailedCallLeavesItsReferencesAndTheNextCallReusesTheSet) {
    struct Row {
        const char* name;
        bool failFirst;
        bool engineLoadedAfterwards;
    };
    const std::vector<Row> rows = {{"success only", false, false}, {"failure, then success", true, true}};
    int scenario = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EnsureLogFolder();
        ScratchInstall scratch("references-" + std::to_string(scenario++));
        const std::filesystem::path enginePath = scratch.SiblingPath("RavoLumora");
        {
            HostModule engine(enginePath);
            FakeEngineControl* control = engine.Get<FakeEngineControlFn>("FakeEngine_Control")();
            std::memset(control, 0, sizeof(*control));
            ColorSettings settings = MakeHostSettings();
            RampResultU16 result;
            auto win = scratch.Library().Get<KelvapiRampFn>("KELVAPI_WIN");
            if (row.failFirst) {
                control->statuses[0] = 3;
                EXPECT_EQ(win(2, &settings, &result.header, nullptr), 3);
                control->statuses[0] = 0;
                control->callCount = 0;
            }
            EXPECT_EQ(win(2, &settings, &result.header, nullptr), 0);
            EXPECT_EQ(control->callCount, 2);
        }
        EXPECT_EQ(IsModuleLoaded(enginePath), row.engineLoadedAfterwards);
    }
}

}  // namespace
}  // namespace kelvapi::test
