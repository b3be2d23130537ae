// The process-wide set of sibling libraries and the engine dispatch.
#pragma once

#include <cstdint>

#include "kelvapi/bridge/sibling_api.h"
#include "platform/platform.h"

namespace kelvapi {

struct LibrarySet {
    platform::ModuleHandle engineModule = nullptr;
    platform::ModuleHandle profileModule = nullptr;
    platform::ModuleHandle kernelModule = nullptr;
    KelvapiEngineFn KELVAPI = nullptr;
    KelvapiEngineGvFn KELVAPI_GV = nullptr;
    ChangeDescriptionFn changeDescription = nullptr;
    AddMhc2Fn addMHC2 = nullptr;
    PreOpenIcmFn PreOpenICM = nullptr;
    GetCscMatrixAllFn GetCscMatrixAll = nullptr;
};

// The set, or null while none exists. Created by any entry that needs one,
// released only by UnloadColorLibraries.
LibrarySet* CurrentLibrarySet();
LibrarySet& EnsureLibrarySet();

// Loads the three siblings from this library's own folder into the set (one
// more reference each). 0, or ERR_LIBRARY_UNAVAILABLE at the first missing
// one, keeping the ones before it loaded.
int32_t LoadColorLibraries();

// Drops one reference per module, releases the set and clears the pointer.
void UnloadColorLibraries();

// Looks an entry point up in its module at every use and records it in the
// set. Null when the set, the module or the name is missing.
KelvapiEngineFn LookUpKelvapi();
KelvapiEngineGvFn LookUpKelvapiGv();
PreOpenIcmFn LookUpPreOpenIcm();
ChangeDescriptionFn LookUpChangeDescription();
AddMhc2Fn LookUpAddMhc2();
GetCscMatrixAllFn LookUpGetCscMatrixAll();

// The init-gain call and the main call (KELVAPI or KELVAPI_GV).
int32_t InvokeEngine(int32_t mode, uint8_t gamutFlag, EngineBlock* block, void* gvData);

}  // namespace kelvapi
