#include "gamut/gamut_process.h"

#include "common/log.h"
#include "common/records.h"
#include "common/status.h"

namespace kelvapi {

namespace {
int32_t ExitGamutStage(int32_t status) {
    LogF("Gamut mapping process exit with return code %d\n", status);
    return status;
}
}  // namespace

int32_t GamutMappingProcess(int32_t mode, const ColorSettings* settings, EngineBlock* block) {
    (void)block;
    LogF("Param: %d, Gamut mode: %X\n", mode, settings->GamutMode);
    if (settings->GamutMode == kGamutNone) return ExitGamutStage(STATUS_OK);
    if (mode == 1) return ExitGamutStage(ERR_GENERAL);
    // The profile work of the stage follows here.
    return ExitGamutStage(STATUS_OK);
}

}  // namespace kelvapi
