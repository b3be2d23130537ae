// The two-call protocol with the engine: an init-gain call, then the main
// call (KELVAPI, or KELVAPI_GV for the modes with bit 0x10).
#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"

namespace kelvapi {

namespace {

constexpr int32_t kInitGainMode = 0x01;
constexpr int32_t kGvModeBit = 0x10;

int32_t CallKelvapi(int32_t mode, EngineBlock* block) {
    KelvapiEngineFn kelvapi = LookUpKelvapi();
    if (kelvapi == nullptr) return ERR_LIBRARY_UNAVAILABLE;
    return kelvapi(mode, block);
}

int32_t CallKelvapiGv(int32_t mode, EngineBlock* block, void* gvData) {
    if (gvData == nullptr) return ERR_GV_DATA_MISSING;
    KelvapiEngineGvFn kelvapiGv = LookUpKelvapiGv();
    if (kelvapiGv == nullptr) return ERR_LIBRARY_UNAVAILABLE;
    return kelvapiGv(mode, block, gvData);
}

}  // namespace

int32_t InvokeEngine(int32_t mode, uint8_t gamutFlag, EngineBlock* block, void* gvData) {
    LogF("Process with param: [0x%x]\n", static_cast<unsigned>(mode));

    const int32_t initGain = CallKelvapi(gamutFlag | kInitGainMode, block);
    if (initGain != STATUS_OK) {
        LogF("KELVAPI_INIT_GAIN return code: %d\n", initGain);
        return initGain;
    }
    if (mode == kInitGainMode) return STATUS_OK;
    if ((mode & kGvModeBit) != 0) return CallKelvapiGv(mode, block, gvData);
    return CallKelvapi(gamutFlag | mode, block);
}

}  // namespace kelvapi
