// The entry points of the three sibling libraries, as this library calls
// them: the types come from each sibling's own public header, so the caller
// and the callee share one declaration.
#pragma once

#include <cstdint>

#include "kelvapi.h"
#include "siblings/ravochromat/ravochromat.h"
#include "siblings/ravolumora/ravolumora.h"
#include "siblings/ravoprofyle/ravoprofyle.h"

extern "C" {

// Engine, "RavoLumora.dll"
typedef LumoraEngineFn KelvapiEngineFn;
typedef LumoraEngineGvFn KelvapiEngineGvFn;

// Profile library, "RavoProfyle.dll"
typedef RavoProfylePreOpenIcmFn PreOpenIcmFn;
typedef RavoProfyleChangeDescriptionFn ChangeDescriptionFn;
typedef RavoProfyleAddMhc2Fn AddMhc2Fn;

// Colour kernel, "RavoChromat.dll": source and target chromaticities
// (xR yR xG yG xB yB xW yW), three 3x3 side areas, the 3x3 result (row-major).
typedef RavoChromatGetCscMatrixAllFn GetCscMatrixAllFn;
}

namespace kelvapi {
// The areas the kernel writes are 80 bytes each (a 3x3 matrix of doubles fits).
constexpr int kKernelAreaDoubles = RAVOCHROMAT_AREA_DOUBLES;
}
