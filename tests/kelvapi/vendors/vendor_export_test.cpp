// KELVAPI_AMD, KELVAPI_NV, KELVAPI_IGCL and KELVAPI_QCOM as a host sees them:
// the payload before and after the engine, the codes the engine and the
// gamut stage receive, and IGCL's progress lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export_harness.h"
#include "kelvapi/numerics/ramp_refinement.h"
#include "support/log_file.h"
#include "support/test_files.h"

namespace kelvapi::test {
namespace {

constexpr unsigned char kUntouched = 0xCD;
constexpr std::size_t kSlack = 16;  // bytes past the record the library must not write
constexpr int32_t kEngineFailure = 0x5A5A;

struct ExportInfo {
    const char* name;
    std::size_t recordSize;
    int32_t vendorCode;
};

const ExportInfo kAmd{"KELVAPI_AMD", 1640, 1};
const ExportInfo kNv{"KELVAPI_NV", 24680, 2};
const ExportInfo kIgcl{"KELVAPI_IGCL", 6248, 4};
const ExportInfo kQcom{"KELVAPI_QCOM", 1646, 3};

// A result record of the export's minimum size with sentinel bytes past it.
struct HostRecord {
    explicit HostRecord(std::size_t size) : size(size), bytes(size + kSlack, kUntouched) {}
    RampResult* result() { return reinterpret_cast<RampResult*>(bytes.data()); }
    template <typename T>
    T At(std::size_t offset) const {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
    bool HeaderUntouched() const {
        for (std::size_t i = 0; i < 104; ++i)
            if (bytes[i] != kUntouched) return false;
        return true;
    }
    bool SlackUntouched() const {
        for (std::size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kUntouched) return false;
        return true;
    }
    std::size_t size;
    std::vector<unsigned char> bytes;
};

class VendorExports : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureLogFolder();
        SetEngineFill(nullptr);
        engine_ = &ResetEngine(InstallOf(Install::Fakes));
    }
    void TearDown() override { SetEngineFill(nullptr); }

    static int32_t Call(const ExportInfo& info, int32_t mode, ColorSettings& settings, HostRecord& record,
                        Install install = Install::Fakes) {
        KelvapiRampFn fn = InstallOf(install).Library().Get<KelvapiRampFn>(info.name);
        EXPECT_NE(fn, nullptr) << info.name;
        if (fn == nullptr) return -12345;
        return fn(mode, &settings, record.result(), nullptr);
    }

    FakeEngineControl* engine_ = nullptr;
};

// ---- Initial payloads: what a failing engine leaves ----------------------

void ExpectAmdInitial(const HostRecord& record) {
    const struct {
        int level;
        uint16_t value;
    } spots[] = {{0, 0}, {1, 3266}, {2, 5567}, {128, 48276}, {254, 65422}, {255, 65535}};
    for (const auto& spot : spots)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(record.At<uint16_t>(104 + 512 * channel + 2 * spot.level), spot.value)
                << "channel " << channel << ", level " << spot.level;
    EXPECT_EQ(std::memcmp(&record.bytes[104], &record.bytes[616], 512), 0);
    EXPECT_EQ(std::memcmp(&record.bytes[104], &record.bytes[1128], 512), 0);
}

void ExpectNvInitial(const HostRecord& record) {
    for (std::size_t table : {std::size_t{104}, std::size_t{12392}})
        for (int i = 0; i < 1024; ++i)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(record.At<float>(table + 12 * i + 4 * channel), static_cast<float>(i / 1023.0))
                    << "table at +" << table << ", entry " << i << ", channel " << channel;
    EXPECT_EQ(record.At<float>(104 + 12 * 1023), 1.0f);
    EXPECT_EQ(record.At<float>(24668), 1.0f);
}

void ExpectIgclInitial(const HostRecord& record) {
    for (int channel = 0; channel < 3; ++channel) {
        const std::size_t plane = 104 + 2048 * channel;
        for (int i = 0; i < 256; ++i) ASSERT_EQ(record.At<double>(plane + 8 * i), i / 255.0) << "entry " << i;
        EXPECT_EQ(record.At<double>(plane + 8 * 128), 0.5019607843137255);
        EXPECT_EQ(record.At<double>(plane + 8 * 255), 1.0);
    }
}

void ExpectQcomInitial(const HostRecord& record) {
    const struct {
        int entry;
        uint16_t value;
    } spots[] = {{0, 0},      {1, 1},       {10, 12},     {11, 13},   {64, 208},
                 {128, 876},  {192, 2139},  {255, 4058},  {256, 4095}};
    for (const auto& spot : spots)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(record.At<uint16_t>(104 + 514 * channel + 2 * spot.entry), spot.value)
                << "channel " << channel << ", entry " << spot.entry;
    EXPECT_EQ(std::memcmp(&record.bytes[104], &record.bytes[618], 514), 0);
    EXPECT_EQ(std::memcmp(&record.bytes[104], &record.bytes[1132], 514), 0);
}

struct InitialCase {
    const ExportInfo* info;
    void (*expect)(const HostRecord&);
};

TEST_F(VendorExports, FailingEngineLeavesTheInitialPayloadAndNoHeader) {
    const InitialCase cases[] = {
        {&kAmd, ExpectAmdInitial}, {&kNv, ExpectNvInitial}, {&kIgcl, ExpectIgclInitial}, {&kQcom, ExpectQcomInitial}};
    for (const InitialCase& c : cases) {
        SCOPED_TRACE(c.info->name);
        engine_ = &ResetEngine(InstallOf(Install::Fakes));
        engine_->statuses[1] = kEngineFailure;  // the main call, after init-gain
        ColorSettings settings = PlainSettings();
        HostRecord record(c.info->recordSize);
        EXPECT_EQ(Call(*c.info, 2, settings, record), kEngineFailure);
        EXPECT_EQ(engine_->callCount, 2);
        EXPECT_TRUE(record.HeaderUntouched());
        EXPECT_TRUE(record.SlackUntouched());
        c.expect(record);
    }
}

// ---- Engine results: copied bit for bit ---------------------------------

// Fills an area of the block with bytes that, read as floats or doubles,
// hold NaNs with many payloads, infinities and values far outside 0..1.
void FillPattern(unsigned char* area, std::size_t size, uint32_t seed) {
    uint32_t x = seed;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        area[i] = static_cast<unsigned char>(x >> 24);
    }
}

void PlantSpecialFloats(unsigned char* area, std::size_t size) {
    const uint32_t specials[] = {0x7F800001u /* signalling NaN */, 0xFFC12345u /* negative quiet NaN */,
                                 0x7F800000u /* +inf */, 0x80000000u /* -0 */, 0x3FC00000u /* 1.5 */,
                                 0xC0000000u /* -2 */};
    std::memcpy(area, specials, sizeof(specials));
    std::memcpy(area + size - sizeof(specials), specials, sizeof(specials));
}

void PlantSpecialDoubles(unsigned char* area, std::size_t size) {
    const uint64_t specials[] = {0x7FF0000000000001ull /* signalling NaN */, 0xFFF8DEADBEEF0001ull,
                                 0x7FF0000000000000ull /* +inf */, 0x4000000000000000ull /* 2.0 */,
                                 0xBFF0000000000000ull /* -1.0 */};
    std::memcpy(area, specials, sizeof(specials));
    std::memcpy(area + size - sizeof(specials), specials, sizeof(specials));
}

struct CopyCase {
    const ExportInfo* info;
    std::size_t blockOffset;
    std::size_t size;
    void (*plant)(unsigned char*, std::size_t);
};

TEST_F(VendorExports, EngineAreaArrivesBitForBitWithTheHeader) {
    const CopyCase cases[] = {
        {&kAmd, 1748, 1536, nullptr},
        {&kNv, 11152, 24576, PlantSpecialFloats},
        {&kIgcl, 3288, 6144, PlantSpecialDoubles},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.info->name);
        engine_ = &ResetEngine(InstallOf(Install::Fakes));
        std::vector<unsigned char> area(c.size);
        FillPattern(area.data(), area.size(), 0x1234u + static_cast<uint32_t>(c.size));
        if (c.plant != nullptr) c.plant(area.data(), area.size());
        double adjusted[12];
        for (int i = 0; i < 12; ++i) adjusted[i] = 0.125 * (i + 1);
        SetEngineFill([&](EngineBlock& block) {
            unsigned char* bytes = reinterpret_cast<unsigned char*>(&block);
            std::memcpy(bytes + c.blockOffset, area.data(), area.size());
            block.adjustedXYZValid = 7;
            block.outputRampValid = 0;
            std::memcpy(block.adjustedXYZ, adjusted, sizeof(adjusted));
        });

        ColorSettings settings = PlainSettings();
        HostRecord record(c.info->recordSize);
        ASSERT_EQ(Call(*c.info, 2, settings, record), 0);
        EXPECT_EQ(std::vector<unsigned char>(record.bytes.begin() + 104, record.bytes.begin() + 104 + c.size), area);
        EXPECT_EQ(record.bytes[0], 1);
        EXPECT_EQ(record.bytes[1], 0);
        for (int i = 2; i < 8; ++i) EXPECT_EQ(record.bytes[i], kUntouched) << "header byte " << i;
        EXPECT_EQ(std::memcmp(&record.bytes[8], adjusted, sizeof(adjusted)), 0);
        EXPECT_TRUE(record.SlackUntouched());
    }
}

// ---- VendorCode for the engine ------------------------------------------

TEST_F(VendorExports, EngineReceivesTheExportsVendorCodeOnBothCalls) {
    for (const ExportInfo* info : {&kAmd, &kNv, &kIgcl, &kQcom}) {
        SCOPED_TRACE(info->name);
        engine_ = &ResetEngine(InstallOf(Install::Fakes));
        ColorSettings settings = PlainSettings();
        settings.vendorCodeIn = 7;  // overwritten before the engine sees it
        HostRecord record(info->recordSize);
        ASSERT_EQ(Call(*info, 2, settings, record), 0);
        ASSERT_EQ(engine_->callCount, 2);
        EXPECT_EQ(engine_->calls[0].block.VendorCode, info->vendorCode);
        EXPECT_EQ(engine_->calls[1].block.VendorCode, info->vendorCode);
    }
}

// ---- QCOM: the 12-bit conversion -----------------------------------------

uint16_t QcomEntry(const HostRecord& record, int channel, int entry) {
    return record.At<uint16_t>(104 + 514 * channel + 2 * entry);
}

TEST_F(VendorExports, QcomEngineValueToFinalEntry) {
    // Red carries the value under test; green and blue the two ends, which
    // also shows each table lands at its own offset.
    const struct {
        uint16_t engineValue;
        uint16_t entry;
    } cases[] = {{0, 0}, {254, 0}, {255, 1}, {32768, 876}, {65279, 4058}, {65280, 4095}, {65535, 4095}};
    for (const auto& c : cases) {
        SCOPED_TRACE("engine value " + std::to_string(c.engineValue));
        ResetEngine(InstallOf(Install::Fakes));
        SetEngineFill([&](EngineBlock& block) {
            for (int k = 0; k < 256; ++k) {
                block.outputRamp[0][k] = c.engineValue;
                block.outputRamp[1][k] = 0;
                block.outputRamp[2][k] = 65535;
            }
        });
        ColorSettings settings = PlainSettings();
        HostRecord record(kQcom.recordSize);
        ASSERT_EQ(Call(kQcom, 2, settings, record), 0);
        for (int k = 0; k < 257; ++k) {
            ASSERT_EQ(QcomEntry(record, 0, k), c.entry) << "red entry " << k;
            ASSERT_EQ(QcomEntry(record, 1, k), 0) << "green entry " << k;
            ASSERT_EQ(QcomEntry(record, 2, k), 4095) << "blue entry " << k;
        }
        EXPECT_TRUE(record.SlackUntouched());
    }
}

TEST_F(VendorExports, QcomExtrapolatedEntryWrapsAndClamps) {
    SetEngineFill([](EngineBlock& block) {
        for (int k = 0; k < 256; ++k) {
            block.outputRamp[0][k] = static_cast<uint16_t>(257 * k);  // full linear ramp
            block.outputRamp[1][k] = static_cast<uint16_t>(200 * 255);
            block.outputRamp[2][k] = static_cast<uint16_t>(128 * 255);
        }
        block.outputRamp[1][255] = static_cast<uint16_t>(50 * 255);  // falling end: 2 x 50 - 200 wraps
        block.outputRamp[2][255] = 0;                                  // 2 x 0 - 128 wraps
    });
    ColorSettings settings = PlainSettings();
    HostRecord record(kQcom.recordSize);
    ASSERT_EQ(Call(kQcom, 2, settings, record), 0);
    EXPECT_EQ(QcomEntry(record, 0, 254), 4058);
    EXPECT_EQ(QcomEntry(record, 0, 255), 4095);
    EXPECT_EQ(QcomEntry(record, 0, 256), 4095);
    EXPECT_EQ(QcomEntry(record, 1, 254), 2344);
    EXPECT_EQ(QcomEntry(record, 1, 255), 129);
    EXPECT_EQ(QcomEntry(record, 1, 256), 4095);
    EXPECT_EQ(QcomEntry(record, 2, 254), 876);
    EXPECT_EQ(QcomEntry(record, 2, 255), 0);
    EXPECT_EQ(QcomEntry(record, 2, 256), 4095);
}

// ---- QCOM: the host's vendorCodeIn ---------------------------------------

TEST_F(VendorExports, QcomWritesVendorCodeInOnceTheLibrariesLoaded) {
    const struct {
        const char* name;
        Install install;
        int32_t engineStatus;
        int32_t status;
        uint8_t vendorCodeIn;
    } cases[] = {
        {"success", Install::Fakes, 0, 0, 3},
        {"engine fails", Install::Fakes, kEngineFailure, kEngineFailure, 3},
        {"libraries missing", Install::NoEngine, 0, KELVAPI_ERR_LIBRARY_UNAVAILABLE, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.install == Install::Fakes) {
            ResetEngine(InstallOf(Install::Fakes)).statuses[1] = c.engineStatus;
        }
        ColorSettings settings = PlainSettings();
        settings.vendorCodeIn = 7;
        HostRecord record(kQcom.recordSize);
        EXPECT_EQ(Call(kQcom, 2, settings, record, c.install), c.status);
        EXPECT_EQ(settings.vendorCodeIn, c.vendorCodeIn);
        if (c.install == Install::NoEngine) {
            EXPECT_TRUE(std::all_of(record.bytes.begin(), record.bytes.end(),
                                    [](unsigned char b) { return b == kUntouched; }));
        }
    }
}

// ---- QCOM: the gamut pass ------------------------------------------------

// The profile the gamut stage edits: a copy of a display profile, since the
// fake profile library leaves the file alone.
std::string ScratchProfile() {
    const std::filesystem::path folder = FreshFolder("vendor_exports_profile");
    const std::filesystem::path profile = folder / "panel.icc";
    WriteFileBytes(profile, ReadFileBytes(HostPathOf("/usr/share/color/icc/colord/sRGB.icc")));
    return NarrowPath(profile);
}

void FillCurvedRamps(EngineBlock& block) {
    for (int k = 0; k < 256; ++k) {
        const double x = k / 255.0;
        block.outputRamp[0][k] = static_cast<uint16_t>(std::lround(65280.0 * std::pow(x, 1.1)));
        block.outputRamp[1][k] = static_cast<uint16_t>(std::lround(62000.0 * x));
        block.outputRamp[2][k] = static_cast<uint16_t>(std::lround(60000.0 * std::pow(x, 0.9)));
    }
}

struct GamutPassOutcome {
    int32_t status = 0;
    int32_t engineCodes[2] = {-1, -1};
    std::string description;
    bool matrixWritten = false;
    MHC2Matrix matrix{};
};

GamutPassOutcome RunWithGamut(const ExportInfo& info, const std::string& profile) {
    ScratchInstall& install = InstallOf(Install::Fakes);
    FakeEngineControl& engine = ResetEngine(install);
    FakeProfileControl& profiles = ResetProfile(install);
    FakeKernelControl& kernel = ResetKernel(install);
    const double conversion[9] = {0.92, 0.06, 0.02, 0.03, 0.95, 0.02, 0.01, 0.04, 0.95};
    std::memcpy(kernel.conversion, conversion, sizeof(conversion));
    SetEngineFill(FillCurvedRamps);

    ColorSettings settings = PlainSettings();
    settings.GamutMode = KELVAPI_GAMUT_SRGB;
    settings.icmPath = profile.c_str();
    for (int i = 0; i < 12; ++i) settings.panelXYZ[i] = 0.1 + 0.05 * i;
    HostRecord record(info.recordSize);
    KelvapiRampFn fn = install.Library().Get<KelvapiRampFn>(info.name);
    GamutPassOutcome outcome;
    outcome.status = fn(2, &settings, record.result(), nullptr);
    for (int n = 0; n < 2 && n < engine.callCount; ++n) outcome.engineCodes[n] = engine.calls[n].block.VendorCode;
    for (int n = 0; n < profiles.callCount && n < kFakeMaxCalls; ++n) {
        const FakeProfileCall& call = profiles.calls[n];
        if (call.function == kFakeChangeDescription) outcome.description = call.description;
        if (call.function == kFakeAddMhc2) {
            outcome.matrixWritten = true;
            outcome.matrix = call.matrix;
        }
    }
    return outcome;
}

TEST_F(VendorExports, QcomGamutPassRefinesAgainstTheEngineRamps) {
    const std::string profile = ScratchProfile();
    const GamutPassOutcome plain = RunWithGamut({"KELVAPI_WIN", 1640, 3}, profile);
    ASSERT_TRUE(plain.matrixWritten);
    const GamutPassOutcome qcom = RunWithGamut(kQcom, profile);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(qcom.status, 0);

    // The engine pass runs as KELVAPI_WIN's, the gamut pass with code 5: no
    // vendor id in the description, and the matrix refined before addMHC2.
    EXPECT_EQ(qcom.engineCodes[0], 3);
    EXPECT_EQ(qcom.engineCodes[1], 3);
    EXPECT_EQ(plain.description, "Ravo_A_8086_B_sRGB");
    EXPECT_EQ(qcom.description, "Ravo_AB_sRGB");
    ASSERT_TRUE(qcom.matrixWritten);

    EngineBlock ramps{};
    FillCurvedRamps(ramps);
    MHC2Matrix expected = plain.matrix;
    ASSERT_EQ(RefineCscMatrixWithRamp(&expected, 5, &ramps.outputRamp[0][0]), 0);
    EXPECT_EQ(BytesOf(&qcom.matrix, sizeof(MHC2Matrix)), BytesOf(&expected, sizeof(MHC2Matrix)));
    EXPECT_NE(BytesOf(&qcom.matrix, sizeof(MHC2Matrix)), BytesOf(&plain.matrix, sizeof(MHC2Matrix)));
}

// ---- IGCL: standard output -----------------------------------------------

TEST_F(VendorExports, IgclProgressLinesForEachOutcome) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        int32_t mode;
        uint32_t gamutMode;
        Install install;
        bool logFolderMissing;
        int32_t engineStatus;
        int32_t status;
        Lines lines;
    } cases[] = {
        {"log cannot be reset", 5, KELVAPI_GAMUT_NONE, Install::Fakes, true, 0, KELVAPI_ERR_LIBRARY_UNAVAILABLE,
         {"[Enter KELVAPI] param=[0x5]\n", "Create log file failed...\n"}},
        {"libraries missing", 5, KELVAPI_GAMUT_NONE, Install::NoEngine, false, 0, KELVAPI_ERR_LIBRARY_UNAVAILABLE,
         {"[Enter KELVAPI] param=[0x5]\n", "Load library failed with: [0x200002]...\n"}},
        {"engine fails", 5, KELVAPI_GAMUT_NONE, Install::Fakes, false, kEngineFailure, kEngineFailure,
         {"[Enter KELVAPI] param=[0x5]\n", "Get para= [0x7]\n", "Processing w/ Gamma ramp...\n"}},
        // Mode 1 with a gamut asked for: the gamut stage refuses with -1.
        {"gamut stage fails", 1, KELVAPI_GAMUT_SRGB, Install::Fakes, false, 0, KELVAPI_ERR_GENERAL,
         {"[Enter KELVAPI] param=[0x1]\n", "Get para= [0x1]\n", "Processing w/ Gamma ramp...\n",
          "Gamma Ramp Process return: 0\n", "Processing w/ Gamut mapping...\n"}},
        {"success", 5, KELVAPI_GAMUT_NONE, Install::Fakes, false, 0, 0,
         {"[Enter KELVAPI] param=[0x5]\n", "Get para= [0x7]\n", "Processing w/ Gamma ramp...\n",
          "Gamma Ramp Process return: 0\n", "Processing w/ Gamut mapping...\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.install == Install::Fakes) {
            ResetEngine(InstallOf(Install::Fakes)).statuses[1] = c.engineStatus;
        }
        ColorSettings settings = PlainSettings();
        settings.GamutMode = c.gamutMode;
        HostRecord record(kIgcl.recordSize);
        int32_t status = 0;
        ::testing::internal::CaptureStdout();
        {
            std::unique_ptr<LogFolderMissing> missing;
            if (c.logFolderMissing) missing = std::make_unique<LogFolderMissing>();
            status = Call(kIgcl, c.mode, settings, record, c.install);
        }
        const std::string captured = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ProgressLines(captured), c.lines) << captured;
    }
    // None of the four lines reaches the log.
    for (const std::string& message : ReadLogMessages()) {
        EXPECT_EQ(message.find("Processing w/"), std::string::npos) << message;
        EXPECT_EQ(message.find("Enter KELVAPI"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace kelvapi::test
