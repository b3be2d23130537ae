// The kernel's only export, as the caller looks it up by name.
#include <type_traits>

#include "siblings/ravochromat/csc_kernel.h"
#include "siblings/ravochromat/ravochromat.h"
#include "siblings/ravochromat/ravochromat_status.h"

#if defined(_WIN32)
#define RAVOCHROMAT_EXPORT extern "C" __declspec(dllexport)
#else
#define RAVOCHROMAT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
void StoreRowMajor(const ravochromat::Mat3& matrix, double* area) {
    if (area == nullptr) return;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) area[3 * r + c] = matrix[r][c];
    }
}
}  // namespace

// source, target: xR yR xG yG xB yB xW yW of the panel and of the target.
// area3: Ps, the panel's RGB-to-XYZ matrix; area4: Pt, the target's;
// area5: Ps^-1; conversion: M = S * Ps^-1 * Pt * S^-1. Each a 3x3 matrix of
// doubles, row-major (9 of the 10 doubles the caller provides). Areas 3 to 5
// may be null and are then skipped; source, target and conversion may not.
// Nothing is written unless the result is 0 (statuses: ravochromat_status.h).
RAVOCHROMAT_EXPORT int32_t KELVAPI_CALL GetCscMatrixAll(const double* source, const double* target, double* area3,
                                                        double* area4, double* area5, double* conversion) {
    if (source == nullptr || target == nullptr || conversion == nullptr) return ravochromat::kErrNullArgument;
    ravochromat::CscMatrices matrices{};
    const int32_t status = ravochromat::ComputeCscMatrices(source, target, &matrices);
    if (status != ravochromat::kOk) return status;
    StoreRowMajor(matrices.source, area3);
    StoreRowMajor(matrices.target, area4);
    StoreRowMajor(matrices.sourceInverse, area5);
    StoreRowMajor(matrices.conversion, conversion);
    return ravochromat::kOk;
}

static_assert(std::is_same<decltype(&GetCscMatrixAll), RavoChromatGetCscMatrixAllFn>::value,
              "GetCscMatrixAll matches the type the caller looks it up as");
