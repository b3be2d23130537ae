#include "kelvapi/gamut/gamut_process.h"


#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/records.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/profile_path.h"
#include "kelvapi/gamut/backup_restore.h"
#include "kelvapi/gamut/icm_header_check.h"
#include "kelvapi/gamut/mhc2_stage.h"
#include "kelvapi/gamut/profile_guard.h"
#include "kelvapi/gamut/profile_description.h"
#include "platform/profile_lock.h"

namespace kelvapi {

namespace {

int32_t ExitGamutStage(int32_t status) {
    LogF("Gamut mapping process exit with return code %d\n", status);
    return status;
}

// When the profile library cannot open the profile, the backup of the same
// name takes its place (`replaced` then says so); the library is not asked
// a second time.
int32_t EnsureProfileOpens(const char* path, bool* replaced) {
    *replaced = false;
    const PreOpenIcmFn preOpenIcm = LookUpPreOpenIcm();
    const int32_t status = preOpenIcm != nullptr ? preOpenIcm(path) : ERR_LIBRARY_UNAVAILABLE;
    if (status == STATUS_OK) return STATUS_OK;
    *replaced = true;
    LogF("Preopen icm return with error code: [0x%x]\n", static_cast<unsigned>(status));
    LogF("icm file exist but failed when trying to open with path [%s]\n", path);
    const int32_t restored = CopyFileAndLowerPermission(path);
    if (restored != STATUS_OK)
        LogF("Use backup icm failed with return code: 0x[%x]\n", static_cast<unsigned>(restored));
    return restored;
}

}  // namespace

int32_t GamutMappingProcess(int32_t mode, const ColorSettings* settings, EngineBlock* block) {
    if (settings == nullptr || block == nullptr) return ERR_GENERAL;
    LogF("Param: %d, Gamut mode: %X\n", mode, settings->GamutMode);
    if (settings->GamutMode == kGamutNone) return ExitGamutStage(STATUS_OK);
    if (mode == 1) return ExitGamutStage(ERR_GENERAL);

    const char* path = settings->icmPath;
    LogF("Gamut icm path : %s\n", PrintablePath(path));
    if (!CanOpenForReading(path)) {
        LogF("Open file failed with path [%s]\n", PrintablePath(path));
        return ERR_FILE_ACCESS;
    }
    // Held to the end of the stage: the description and the matrix are one edit.
    platform::ProfileLock lock;
    int32_t status = HoldProfileForEdit(path, lock);
    if (status != STATUS_OK) return status;
    // One whole read serves the header check, the entries the first edit
    // drops, and the way back should the second edit fail: a matrix edit
    // that fails must not leave the new description on a profile that
    // carries no matrix for it.
    ProfileSnapshot before = TakeSnapshot(path);
    const int32_t header =
        before.taken ? CheckIcmHeaderBytes(path, before.bytes.get(), before.size) : CheckIcmHeaderFile(path);
    if (header != STATUS_OK) {
        LogF("Check icm header failed with path [%s]\n", path);
        return ERR_PROFILE_HEADER;
    }

    EnsureLibrarySet();
    status = LoadColorLibraries();
    if (status != STATUS_OK) {
        LogF("Load library failed with: [0x%x]...\n", static_cast<unsigned>(status));
        return status;
    }

    bool replaced = false;
    status = EnsureProfileOpens(path, &replaced);
    if (status != STATUS_OK) return status;
    if (replaced) before = TakeSnapshot(path);  // the backup's bytes now

    status = ChangeDes(block->VendorCode, settings, &before);
    LogF("ChangeDes with return code: %d\n", status);
    if (status != STATUS_OK) return status;

    status = AddMHC2tag(mode, block, settings, nullptr);
    LogF("AddMHC2tag with return code: %d\n", status);
    if (status != STATUS_OK) {
        PutSnapshotBack(path, before);
        return status;
    }

    return ExitGamutStage(STATUS_OK);
}

}  // namespace kelvapi
