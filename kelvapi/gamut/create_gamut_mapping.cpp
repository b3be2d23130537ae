// CreateGamutMapping: the MHC2 stage alone, on primaries the host gives,
// without the engine, the checks, the restore or the description.
#include <cstring>
#include <memory>

#include "kelvapi/common/export_guard.h"
#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/dropped_tags.h"
#include "kelvapi/gamut/mhc2_stage.h"
#include "kelvapi/gamut/profile_guard.h"
#include "kelvapi.h"
#include "platform/platform.h"
#include "platform/profile_lock.h"

namespace kelvapi {

namespace {

// The stage's mode value for the direct entry: anything but 1 writes the matrix.
constexpr int32_t kDirectEntryMode = 8;

int32_t CreateGamutMappingBody(const double* primariesXYZ, const char* icmPath, uint32_t gamutMode,
                               MHC2Matrix* matrixOut) {
    const LogBoundForCall bounded(kLogBound);
    WriteLog("Entry CreateGamutMapping\n");
    // The primaries are the whole input of the conversion; without them
    // there is nothing to write.
    if (primariesXYZ == nullptr) {
        WriteLog("[CreateGamutMapping] Primaries missing\n");
        return ERR_GENERAL;
    }

    EnsureLibrarySet();
    WriteLog("LUM_LoadLibrary\n");
    const int32_t loaded = LoadColorLibraries();
    if (loaded != STATUS_OK) {
        WriteLog("LUM_LoadLibrary failed...\n");
        platform::PrintOut("Load library failed with: [0x%x]...\n", static_cast<unsigned>(loaded));
        return loaded;
    }
    WriteLog("LUM_LoadLibrary success!\n");

    // Both records zero-filled: VendorCode 0, so the matrix is not refined.
    auto block = std::make_unique<EngineBlock>();
    std::memcpy(block->adjustedXYZ, primariesXYZ, sizeof(block->adjustedXYZ));
    block->adjustedXYZValid = 1;
    ColorSettings settings{};
    settings.GamutMode = gamutMode;
    settings.icmPath = icmPath;

    platform::ProfileLock lock;
    if (icmPath != nullptr && icmPath[0] != '\0') {
        const int32_t held = HoldProfileForEdit(icmPath, lock);
        if (held != STATUS_OK) {
            UnloadColorLibraries();
            return held;
        }
    }
    const TagsPastTheEnd pastTheEnd = FindTagsPastTheEnd(icmPath);
    WriteLog("Call AddMHC2tag...\n");
    const int32_t status = AddMHC2tag(kDirectEntryMode, block.get(), &settings, matrixOut);
    if (status == STATUS_OK) LogDroppedTags(pastTheEnd);
    WriteLog("Success!\n");

    UnloadColorLibraries();
    WriteLog("Free lib success!\n");
    return status;
}

}  // namespace

}  // namespace kelvapi

extern "C" KELVAPI_API int32_t KELVAPI_CALL CreateGamutMapping(const double* primariesXYZ, const char* icmPath,
                                                               uint32_t gamutMode, MHC2Matrix* matrixOut) {
    return kelvapi::GuardExport(
        [&]() -> int32_t { return kelvapi::CreateGamutMappingBody(primariesXYZ, icmPath, gamutMode, matrixOut); });
}
