// The entry points of the three sibling libraries, as this library calls them.
#pragma once

#include <cstdint>

#include "kelvapi.h"

extern "C" {

// Engine, "RavoLumora.dll"
typedef int32_t(KELVAPI_CALL* KelvapiEngineFn)(int32_t mode, EngineBlock* block);
typedef int32_t(KELVAPI_CALL* KelvapiEngineGvFn)(int32_t mode, EngineBlock* block, void* gvData);

// Profile library, "RavoProfyle.dll"
typedef int32_t(KELVAPI_CALL* PreOpenIcmFn)(const char* path);
typedef int32_t(KELVAPI_CALL* ChangeDescriptionFn)(const char* path, const char* description);
typedef int32_t(KELVAPI_CALL* AddMhc2Fn)(const char* path, const MHC2Matrix* matrix);

// Colour kernel, "RavoChromat.dll": source and target chromaticities
// (xR yR xG yG xB yB xW yW), three 3x3 side areas, the 3x3 result (row-major).
typedef int32_t(KELVAPI_CALL* GetCscMatrixAllFn)(const double* source, const double* target, double* area3,
                                                 double* area4, double* area5, double* conversion);
}

namespace kelvapi {
// The areas the kernel writes are 80 bytes each (a 3x3 matrix of doubles fits).
constexpr int kKernelAreaDoubles = 10;
}
