// The call sequence shared by the six ramp exports.
#include "kelvapi/api/ramp_sequence.h"

#include <cstring>
#include <memory>

#include "kelvapi/common/export_guard.h"
#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/engine_block.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/records.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/gamut_process.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

constexpr uint8_t kGamutFlag = 0x80;

void ReportLoadFailure(const VendorAdapter& adapter, int32_t status) {
    if (adapter.ReportsLoadFailureInLog())
        LogF("Load library failed with: [0x%x]...\n", static_cast<unsigned>(status));
    else
        platform::PrintOut("Load library failed with: [0x%x]...\n", static_cast<unsigned>(status));
}

void FillResultHeader(const EngineBlock& block, RampResult& result) {
    result.adjustedXYZValid = block.adjustedXYZValid != 0 ? 1 : 0;
    result.outputRampValid = block.outputRampValid != 0 ? 1 : 0;
    std::memcpy(result.adjustedXYZ, block.adjustedXYZ, sizeof(result.adjustedXYZ));
}

int32_t RunSequence(const VendorAdapter& adapter, int32_t mode, ColorSettings& settings, RampResult& result,
                    void* gvData) {
    EnsureLibrarySet();
    if (ResetLogFile() != STATUS_OK) return ERR_LIBRARY_UNAVAILABLE;

    int32_t status = LoadColorLibraries();
    if (status != STATUS_OK) {
        ReportLoadFailure(adapter, status);
        return status;
    }
    adapter.OnLibrariesLoaded(settings);

    unsigned char* payload = PayloadOf(&result);
    adapter.WriteInitialPayload(payload);

    const int32_t remapped = RemapMode(mode);
    platform::PrintOut("Get para= [0x%x]\n", static_cast<unsigned>(remapped));

    auto block = std::make_unique<EngineBlock>();
    BuildEngineBlock(block.get(), &settings);
    block->VendorCode = adapter.EngineVendorCode();
    adapter.OnBlockBuilt();

    status = InvokeEngine(remapped, GamutFlagFor(settings), block.get(), gvData);
    if (status != STATUS_OK) return status;
    adapter.OnEngineSucceeded(status);

    adapter.ConvertEngineResult(*block, payload);
    FillResultHeader(*block, result);
    adapter.BeforeGamutStage(*block);

    status = GamutMappingProcess(remapped, &settings, block.get());
    if (status != STATUS_OK) return status;

    UnloadColorLibraries();
    return STATUS_OK;
}

}  // namespace

int32_t RemapMode(int32_t mode) {
    switch (mode) {
        case 3: return 2;
        case 5: return 7;
        case 6: return 8;
        default: return mode;
    }
}

uint8_t GamutFlagFor(const ColorSettings& settings) {
    return settings.GamutMode == kGamutDciP3 ? kGamutFlag : 0;
}

int32_t RunRampSequence(const VendorAdapter& adapter, int32_t mode, ColorSettings* settings, RampResult* result,
                        void* gvData) {
    return GuardExport([&]() -> int32_t {
        adapter.OnEnter(mode);
        // Without its records the call could only crash the host.
        if (settings == nullptr || result == nullptr) return ERR_GENERAL;
        return RunSequence(adapter, mode, *settings, *result, gvData);
    });
}

}  // namespace kelvapi
