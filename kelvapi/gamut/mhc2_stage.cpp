/*
 * Builds the MHC2 record for a profile and has the profile library write it. The record starts as
 * an identity, receives the conversion matrix, is refined against the output ramps for one vendor
 * code, and then goes to addMHC2. The caller is expected to hold the profile lock and to have
 * loaded the libraries.
 */
#include "kelvapi/gamut/mhc2_stage.h"

#include <cstring>
#include <stdexcept>

#include "kelvapi/bridge/library_set.h"
#include "kelvapi/common/log.h"
#include "kelvapi/common/status.h"
#include "kelvapi/gamut/csc_matrix.h"
#include "kelvapi/numerics/ramp_refinement.h"
#include "platform/platform.h"

namespace kelvapi {

namespace {

constexpr int32_t kNoMatrixMode = 1;
constexpr int32_t kRefinedVendorCode = KELVAPI_VENDOR_QCOM_GAMUT;

}  // namespace

MHC2Matrix IdentityMhc2Matrix() {
    MHC2Matrix record{};
    for (int i = 0; i < 3; ++i) record.m[i][i] = 1.0f;
    return record;
}

const double* StagePrimaries(const EngineBlock& block) {
    // The pointer leads into the block itself and is valid only as long as the block is.
    return block.adjustedXYZValid != 0 ? block.adjustedXYZ : block.panelXYZ;
}

int32_t AddMHC2tag(int32_t mode, const EngineBlock* block, const ColorSettings* settings, MHC2Matrix* copyOut) {
    WriteLog("Entry AddMHC2tag...\n");
    if (settings == nullptr || settings->icmPath == nullptr) return ERR_FILE_ACCESS;
    if (block == nullptr) return ERR_GENERAL;
    double primaries[12];
    std::memcpy(primaries, StagePrimaries(*block), sizeof(primaries));
    // Tested after the null checks, so mode 1 with a null path gives ERR_FILE_ACCESS.
    if (mode == kNoMatrixMode) return ERR_GENERAL;

    // The identity start matters: CalculateCscMatrix never writes column 3, and on failure it sets
    // just the diagonal.
    MHC2Matrix record = IdentityMhc2Matrix();
    // The status is logged but does not end the stage; after a failure the identity record goes on
    // to the steps below.
    const int32_t cscStatus = CalculateCscMatrix(&record, primaries, settings->GamutMode);
    LogF("Calculate csc matrix with return code: %d\n", cscStatus);
    platform::PrintOut("Calculate csc matrix with return code: %d\n", cscStatus);

    if (block->VendorCode == kRefinedVendorCode) {
        // A fit that cannot be made leaves no matrix worth writing.
        try {
            RefineCscMatrixWithRamp(&record, kRefinedVendorCode, &block->outputRamp[0][0]);
        } catch (const std::logic_error& error) {
            LogF("Refine csc matrix failed: %s\n", error.what());
            return ERR_GENERAL;
        }
    }

    const char* path = settings->icmPath;
    LogF("Access icm file path :%s\n", path);
    const AddMhc2Fn addMHC2 = LookUpAddMhc2();
    const int32_t status = addMHC2 != nullptr ? addMHC2(path, &record) : ERR_LIBRARY_UNAVAILABLE;
    LogF("LUM_addMHC2 with return code: %d\n", status);

    if (copyOut != nullptr) std::memcpy(copyOut, &record, sizeof(record));
    return status;
}

}  // namespace kelvapi
