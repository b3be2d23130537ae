// KELVAPI_Factory: one engine call in the factory mode on the caller's ramps
// and primaries, with the ramp exports' library lifecycle around it. It has
// no settings record, no result header and no gamut stage, and writes no log
// line of its own.
#include <cstring>
#include <memory>

#include "kelvapi/common/export_guard.h"
#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/records.h"
#include "kelvapi/common/status.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

constexpr int32_t kFactoryMode = KELVAPI_FACTORY_MODE;
constexpr std::size_t kRampPlanesBytes = sizeof(EngineBlock::inputRamp);
constexpr std::size_t kPrimariesBytes = sizeof(EngineBlock::panelXYZ);
static_assert(kRampPlanesBytes == 1536, "three planes of 256 u16");
static_assert(sizeof(EngineBlock::outputRamp) == kRampPlanesBytes, "output planes");
static_assert(sizeof(EngineBlock::factoryRamp) == kRampPlanesBytes, "factory planes");

// Everything zero but the fields the factory mode reads.
void FillFactoryBlock(EngineBlock& block, const uint16_t* inputRamps, const double* panelXYZ) {
    std::memset(&block, 0, sizeof(block));
    block.Interval = 1.0;
    std::memcpy(block.panelXYZ, panelXYZ, kPrimariesBytes);
    std::memcpy(block.adjustedXYZ, panelXYZ, kPrimariesBytes);
    block.adjustedXYZValid = 1;
    std::memcpy(block.inputRamp, inputRamps, kRampPlanesBytes);
    block.outputRampValid = 1;
    std::memcpy(block.factoryRamp, inputRamps, kRampPlanesBytes);
    block.VendorCode = KELVAPI_VENDOR_WIN;
    block.lutDcModeScale = 1.0;
}

void WriteIdentityRamps(uint16_t* outputRamps) {
    for (int channel = 0; channel < 3; ++channel)
        for (int k = 0; k < 256; ++k) outputRamps[channel * 256 + k] = static_cast<uint16_t>(k * 256);
}

int32_t RunFactory(const uint16_t* inputRamps, const double* panelXYZ, uint16_t* outputRamps) {
    EnsureLibrarySet();
    if (ResetLogFile() != STATUS_OK) return ERR_LIBRARY_UNAVAILABLE;

    const int32_t loaded = LoadColorLibraries();
    if (loaded != STATUS_OK) {
        platform::PrintOut("Load library failed with: [0x%x]...\n", static_cast<unsigned>(loaded));
        return loaded;
    }

    // The block takes its copies of the caller's inputs before the output is
    // touched, so a caller that passes one buffer as both still gets its own
    // ramps to the engine.
    auto block = std::make_unique<EngineBlock>();
    FillFactoryBlock(*block, inputRamps, panelXYZ);
    WriteIdentityRamps(outputRamps);

    KelvapiEngineFn kelvapi = LookUpKelvapi();
    if (kelvapi == nullptr) return ERR_LIBRARY_UNAVAILABLE;
    const int32_t status = kelvapi(kFactoryMode, block.get());
    if (status != STATUS_OK) return status;

    std::memcpy(outputRamps, block->outputRamp, kRampPlanesBytes);
    UnloadColorLibraries();
    return STATUS_OK;
}

}  // namespace
}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL KELVAPI_Factory(const uint16_t* inputRamps, const double* panelXYZ,
                                                            uint16_t* outputRamps) {
    return kelvapi::GuardExport([&]() -> int32_t {
        // Without its buffers the call could only crash the host.
        if (inputRamps == nullptr || panelXYZ == nullptr || outputRamps == nullptr) return kelvapi::ERR_GENERAL;
        return kelvapi::RunFactory(inputRamps, panelXYZ, outputRamps);
    });
}
