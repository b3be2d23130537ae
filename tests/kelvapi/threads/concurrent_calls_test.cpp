// Every export called from eight threads at once, beside the real siblings:
// each call must return what the same call returns alone, and nothing may
// crash or race (the ThreadSanitizer build runs this program).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kelvapi.h"
#include "support/log_file.h"
#include "support/scratch_install.h"
#include "support/test_files.h"

namespace kelvapi::test {
namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 200;

bool RealSiblingsBuilt() {
    for (const char* name : {"RavoLumora", "RavoProfyle", "RavoChromat"})
        if (!fs::exists(BinFolder() / ModuleFileName(name))) return false;
    return true;
}

const double kPanelXYZ[12] = {0.4866, 0.2290, 0.0000, 0.2657, 0.6917, 0.0451,
                              0.1982, 0.0793, 1.0439, 0.9505, 1.0000, 1.0890};

// The library's exports, looked up once.
struct Exports {
    explicit Exports(HostModule& library) {
        for (std::size_t i = 0; i < kRampNames.size(); ++i) ramps[i] = library.Get<KelvapiRampFn>(kRampNames[i]);
        factory = library.Get<KelvapiFactoryFn>("KELVAPI_Factory");
        createGamutMapping = library.Get<KelvapiCreateGamutMappingFn>("CreateGamutMapping");
        checkIcmHeader = library.Get<KelvapiCheckIcmHeaderFn>("CheckIcmHeader");
    }
    bool complete() const {
        for (KelvapiRampFn ramp : ramps)
            if (ramp == nullptr) return false;
        return factory != nullptr && createGamutMapping != nullptr && checkIcmHeader != nullptr;
    }

    static constexpr std::array<const char*, 6> kRampNames = {"KELVAPI_WIN", "KELVAPI_CUI", "KELVAPI_AMD",
                                                             "KELVAPI_NV",  "KELVAPI_IGCL", "KELVAPI_QCOM"};
    std::array<KelvapiRampFn, 6> ramps{};
    KelvapiFactoryFn factory = nullptr;
    KelvapiCreateGamutMappingFn createGamutMapping = nullptr;
    KelvapiCheckIcmHeaderFn checkIcmHeader = nullptr;
};

// Large enough for every vendor's payload.
struct AnyRampResult {
    RampResultNv storage;
};

// What one call gave: its status and the bytes it wrote for the host.
struct Outcome {
    int32_t status = 0;
    std::vector<unsigned char> output;
    bool operator==(const Outcome& other) const { return status == other.status && output == other.output; }
};

template <typename Record>
std::vector<unsigned char> BytesOf(const Record& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(bytes, bytes + sizeof(record));
}

// One kind of call per index: the six ramp exports without a gamut, WIN with
// the sRGB gamut on the thread's own profile, the factory entry, the direct
// gamut entry and the header check on that profile.
constexpr int kCallKinds = 10;

Outcome CallKind(const Exports& exports, int kind, const std::string& profile) {
    Outcome outcome;
    ColorSettings settings;
    std::memset(&settings, 0, sizeof(settings));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) settings.inputRamp[c][i] = static_cast<uint16_t>(i * 257);
    std::memcpy(settings.panelXYZ, kPanelXYZ, sizeof(kPanelXYZ));
    settings.UIGain = 4500.0;
    settings.lutDcModeScale = 1.0;
    settings.GamutMode = KELVAPI_GAMUT_NONE;
    settings.descriptionWord1 = "Panel";
    settings.descriptionWord2 = "A1";
    settings.icmPath = profile.c_str();

    if (kind < 6 || kind == 6) {
        if (kind == 6) settings.GamutMode = KELVAPI_GAMUT_SRGB;
        AnyRampResult result;
        std::memset(&result, 0, sizeof(result));
        KelvapiRampFn ramp = exports.ramps[kind == 6 ? 0 : static_cast<std::size_t>(kind)];
        outcome.status = ramp(2, &settings, &result.storage.header, nullptr);
        outcome.output = BytesOf(result);
    } else if (kind == 7) {
        uint16_t output[3][256] = {};
        outcome.status = exports.factory(&settings.inputRamp[0][0], kPanelXYZ, &output[0][0]);
        outcome.output = BytesOf(output);
    } else if (kind == 8) {
        MHC2Matrix matrix;
        std::memset(&matrix, 0, sizeof(matrix));
        outcome.status = exports.createGamutMapping(kPanelXYZ, profile.c_str(), KELVAPI_GAMUT_SRGB, &matrix);
        outcome.output = BytesOf(matrix);
    } else {
        outcome.status = exports.checkIcmHeader(profile.c_str());
    }
    return outcome;
}

struct Mismatch {
    int thread;
    int call;
    int kind;
    int32_t status;
};

TEST(ConcurrentCalls, EightThreadsCallingEveryExportGetWhatEachCallGetsAlone) {
    if (!RealSiblingsBuilt()) GTEST_SKIP() << "the real sibling libraries are not built";
    const fs::path original = fs::path(KELVAPI_TEST_ICC_DIR) / "colord" / "sRGB.icc";
    if (!fs::exists(original)) GTEST_SKIP() << original << " is not installed";
    EnsureLogFolder();
    ScratchInstall scratch("threads", {"RavoLumora", "RavoProfyle", "RavoChromat"});
    const Exports exports(scratch.Library());
    ASSERT_TRUE(exports.complete());

    // Each thread edits its own profile; the first edit gives the profile
    // its final content, so every later call sees the same file.
    std::vector<std::string> profiles;
    for (int t = 0; t < kThreads; ++t) {
        const fs::path copy = scratch.folder() / ("thread" + std::to_string(t) + ".icc");
        fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
        profiles.push_back(NarrowPath(copy));
    }
    std::vector<Outcome> expected;
    for (int kind = 0; kind < kCallKinds; ++kind) {
        for (const std::string& profile : profiles) CallKind(exports, kind, profile);
        expected.push_back(CallKind(exports, kind, profiles[0]));
        ASSERT_EQ(expected.back().status, 0) << "call kind " << kind;
    }

    // Assertions stay on this thread: the threads only record.
    std::vector<std::vector<Mismatch>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (int call = 0; call < kCallsPerThread; ++call) {
                const int kind = (call + t) % kCallKinds;
                const Outcome outcome = CallKind(exports, kind, profiles[static_cast<std::size_t>(t)]);
                if (!(outcome == expected[static_cast<std::size_t>(kind)]))
                    mismatches[static_cast<std::size_t>(t)].push_back({t, call, kind, outcome.status});
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (const std::vector<Mismatch>& list : mismatches) {
        EXPECT_TRUE(list.empty()) << list.size() << " calls differ; first: thread " << list.front().thread
                                  << " call " << list.front().call << " kind " << list.front().kind
                                  << " status 0x" << std::hex << list.front().status;
    }
}

}  // namespace
}  // namespace kelvapi::test
